#include "components/viewers/ManualInterface.h"

#include "components/viewers/AdobeApp.h"
#include "components/viewers/PdfViewer.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "office/foundation/qvRegistry.h"
#include "tests/support/Controls.h"
#include "tests/support/ProductKey.h"
#include "tests/support/RecordedTrace.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

void WriteManualPdf(const QString &fileName, int pages) {
  QPdfWriter writer(fileName);
  QPainter painter(&writer);
  for (int page = 1; page <= pages; ++page) {
    if (page > 1)
      writer.newPage();
    painter.drawText(100, 100, QStringLiteral("Page %1").arg(page));
  }
}

// Answers the fallback question when it shows: ticks the box or not, then presses the button.
void AnswerManualQuestion(bool tick, const char *button) {
  QTimer::singleShot(0, [tick, button] {
    auto *form = qobject_cast<TFrm_ManualInterface *>(QApplication::activeModalWidget());
    ASSERT_TRUE(form);
    Control<QCheckBox>(*form, "Chk_DontShow")->setChecked(tick);
    Control<QPushButton>(*form, button)->click();
  });
}

} // namespace

class ManualInterfaceTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    OpenManualByDefault = false;
    const QString install = Root() + "/install/";
    const QString config = Root() + "/cfg/";
    QDir().mkpath(install + "Manuals");
    QDir().mkpath(config);
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey(ProductKey);
    reg.WriteString("Main Directory", install);
    reg.WriteString("Configuration Directory", config);
    QFile text(Root() + "/messages.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("8\t2\t100\t5,3\n"   // topic 100: manual 5, page 3
               "8\t2\t101\t6,2\n"   // manual 6 has no row
               "8\t2\t102\t7,4\n"   // manual 7 is not a readable PDF
               "8\t1\t5\tUserGuide\n"
               "8\t1\t7\tDamaged\n");
    text.close();
    WriteMessageCatalogue(Root() + "/messages.txt", config + "messages.db");
    WriteManualPdf(install + "Manuals/UserGuide.pdf", 4);
    QFile damaged(install + "Manuals/Damaged.pdf");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("%PDF-1.4 cut short");
  }
  void TearDown() override {
    OpenManualByDefault = false;
    TempEnvTest::TearDown();
  }
  QString Manual(const char *name) const { return Root() + "/install/Manuals/" + name; }
};

TEST_F(ManualInterfaceTest, CommandTextsLeaveOutBlankArguments) {
  const struct {
    const char *Command;
    const char *File;
    const char *Extra;
    const char *Text;
  } cases[] = {
      {"DocOpen", "", "", "[DocOpen()]"},
      {"DocOpen", "  ", " ", "[DocOpen()]"},
      {"DocGoTo", "/m/a.pdf", "0", "[DocGoTo(\"/m/a.pdf\",0)]"},
      {"FileOpenEx", "/m/a.pdf", "", "[FileOpenEx(\"/m/a.pdf\")]"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TAdobeApp::CommandText(c.Command, c.File, c.Extra), c.Text);
}

TEST_F(ManualInterfaceTest, ATopicOpensItsManualAtThePage) {
  TRecordedTrace trace;
  TManualInterface manual("KAVRO");
  manual.ShowManualPage(100);
  const TFrm_PdfViewer *viewer = manual.AdobeApp()->Viewer();
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->FileName(), Manual("UserGuide.pdf"));
  EXPECT_EQ(viewer->CurrentPage(), 2) << "page 3 counted from 0";
  EXPECT_TRUE(trace.Contains("[DocGoTo(\"" + Manual("UserGuide.pdf") + "\",2)]"));

  manual.AdobeApp()->GoToPage(Manual("UserGuide.pdf"), 1);
  EXPECT_EQ(viewer->CurrentPage(), 0);
}

TEST_F(ManualInterfaceTest, ATopicWithoutCatalogueRowsDoesNothing) {
  TRecordedShell shell;
  TManualInterface manual("KAVRO");
  for (const int topic : {999, 101})
    manual.ShowManualPage(topic);
  EXPECT_FALSE(manual.AdobeApp()->Viewer());
  EXPECT_TRUE(shell.Opened.isEmpty());
}

TEST_F(ManualInterfaceTest, AManualTheViewerCannotShowAsksOnceWhenTold) {
  TRecordedShell shell;
  TManualInterface manual("KAVRO");
  AnswerManualQuestion(false, "But_Yes");
  manual.ShowManualPage(102);
  EXPECT_EQ(shell.Opened, QStringList{Manual("Damaged.pdf")});
  EXPECT_FALSE(OpenManualByDefault);

  AnswerManualQuestion(true, "But_No");
  manual.ShowManualPage(102);
  EXPECT_EQ(shell.Opened.size(), 1) << "No opens nothing";
  EXPECT_TRUE(OpenManualByDefault);

  manual.ShowManualPage(102); // no question this time
  EXPECT_EQ(shell.Opened.size(), 2);
}
