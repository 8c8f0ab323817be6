#include "foundation/AppInstanceControl.h"
#include "tests/support/SecondCopy.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

namespace {
const QString InstanceName = QStringLiteral("KAVRO_InstanceTest_%1").arg(QCoreApplication::applicationPid());
} // namespace

class AppInstanceControlTest : public TempEnvTest {};

TEST_F(AppInstanceControlTest, DefaultNameIsTheProgramPathWithoutSeparatorsOrBlanks) {
  const struct {
    QString Path;
    QString Name;
  } cases[] = {
      {"/opt/Kavro Suite/bin/kavro", "optKavroSuitebinkavro"},
      {"C:\\Program Files\\App\\app.exe", "C:ProgramFilesAppapp.exe"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TqvAppInstanceControl::NameFromProgramPath(c.Path), c.Name);
  TqvAppInstanceControl control;
  EXPECT_EQ(control.ResolvedName(), TqvAppInstanceControl::NameFromProgramPath(QCoreApplication::applicationFilePath()));
  control.MappingName = TqvAppInstanceControl::MainProgramMappingName;
  EXPECT_EQ(control.ResolvedName(), "SVQLZ_YjjllQMM_23530521");
}

TEST_F(AppInstanceControlTest, OnlyOneControlPerProgram) {
  TqvAppInstanceControl first;
  first.MappingName = InstanceName;
  first.Loaded();
  TqvAppInstanceControl second;
  second.MappingName = InstanceName + "x";
  EXPECT_EQ(ThrownMessage<EAppInstanceControl>([&] { second.Loaded(); }),
            "TqvAppInstanceControl: Only one instance of this component is allowed in an application!");
  TqvAppInstanceControl disabled;
  disabled.Enabled = false;
  disabled.Loaded(); // does nothing
  EXPECT_FALSE(disabled.Registered());
}

// The second copy of the program, given the name of the first copy.
KAVRO_SECOND_COPY(InstanceControlSecondCopy, firstName) {
  QWidget window;
  TqvAppInstanceControl control(&window);
  control.MappingName = firstName;
  bool reached = false;
  control.OnMaxInstancesReached = [&](TqvAppInstanceControl *) { reached = true; };
  control.Loaded();
  if (control.Registered())
    return SecondCopyFailure("the second copy registered itself");
  if (!reached)
    return SecondCopyFailure("the second copy was not told the first runs");
  if (window.isVisible())
    return SecondCopyFailure("the second copy showed its window");
  // The program is asked to end as soon as its event loop runs.
  return QCoreApplication::exec();
}

TEST_F(AppInstanceControlTest, SecondCopyHandsOverToTheFirstAndEnds) {
  QWidget window;
  window.showMinimized();
  TqvAppInstanceControl first(&window);
  first.MappingName = InstanceName;
  first.Loaded();
  ASSERT_TRUE(first.Registered());
  int activations = 0;
  QObject::connect(&first, &TqvAppInstanceControl::ActivationRequested, [&] { ++activations; });

  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KAVRO_WORK_DIR", WorkDir());
  second.setProcessEnvironment(env);
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  second.start(QCoreApplication::applicationFilePath(), SecondCopyArguments("InstanceControlSecondCopy", InstanceName));
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 1; }, 10000));
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(first.Registered());
}
