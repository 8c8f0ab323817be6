#include "tools/common/KavroAboutForm.h"

#include "components/qvLabels.h"
#include "office/foundation/qvRegistry.h"
#include "platform/base/Folders.h"
#include "tests/support/ProductKey.h"
#include "tests/support/TestEnvironment.h"
#include "tools/mensor/FrmKavroAboutMensor.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMovie>

namespace {

class KavroAboutFormTest : public TempEnvTest {
protected:
  // The installation in the test's folder, with the logo the build wrote.
  void InstallWithLogo() {
    const QString install = Root() + "/install/";
    QDir().mkpath(install);
    ASSERT_TRUE(QFile::copy(Folders::ProgramFolder() + "/../data/Main/Kavro.gif", install + "Kavro.gif"));
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey(ProductKey);
    reg.WriteString("Main Directory", install);
  }
};

TEST(KavroAboutForm, MemoryIsShownInWholeKilobytesGroupedAsTheLocaleGroupsThem) {
  const quint64 twoGigabytes = quint64(2) << 30;
  EXPECT_EQ(TFrm_KavroAbout::MemoryText(twoGigabytes, QLocale::c()), "2,097,152 KB");
  EXPECT_EQ(TFrm_KavroAbout::MemoryText(twoGigabytes, QLocale(QLocale::German)), "2.097.152 KB");
  EXPECT_EQ(TFrm_KavroAbout::MemoryText(2047, QLocale::c()), "1 KB");
}

// Without an installed logo the logo area is hidden and the rest is filled; a program file
// without a version block (this test program) shows "<<<?>>>".
TEST_F(KavroAboutFormTest, WithoutTheLogoTheBoxStillShowsTheSystem) {
  TFrm_KavroAboutMensor box(nullptr);
  EXPECT_FALSE(box.Image1->isVisibleTo(&box));
  EXPECT_EQ(box.Logo(), nullptr);
  EXPECT_EQ(box.Lab_Version->text(), "<<<?>>>");
  EXPECT_TRUE(box.Lab_PhysMem->text().endsWith(" KB"));
  EXPECT_FALSE(box.Lab_OS->Caption().isEmpty());
  EXPECT_EQ(box.windowTitle(), "About Mensor");
  EXPECT_EQ(box.Label2->text(), "Mensor");
  EXPECT_EQ(box.Label2->palette().color(QPalette::WindowText), QColor(0, 71, 136));
}

TEST_F(KavroAboutFormTest, TheInstalledLogoPlaysAsALoopingAnimation) {
  InstallWithLogo();
  TFrm_KavroAbout box(nullptr);
  ASSERT_NE(box.Logo(), nullptr);
  EXPECT_TRUE(box.Image1->isVisibleTo(&box));
  EXPECT_TRUE(box.Logo()->isValid());
  EXPECT_GT(box.Logo()->frameCount(), 1);
  EXPECT_EQ(box.Logo()->state(), QMovie::Running);
  EXPECT_EQ(box.Image1->size(), QSize(60, 24));
}

} // namespace
