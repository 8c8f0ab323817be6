#include "components/reports/UserListPrintForm.h"
#include "components/reports/qvQRPreviewForm.h"
#include "foundation/OpenDatabasesForm.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/PdfTools.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ReportPreviews.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class UserListPrintFormTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    List.setColumnCount(5);
    for (const QStringList &row : {QStringList{"WS-ENG-01", "jbloggs", "Supervisor", "14/12/2026 09:12", "3"},
                                   QStringList{"WS-ENG-07", "asmith", "Guest", "14/12/2026 10:40", "1"}})
      List.addTopLevelItem(new QTreeWidgetItem(row));
  }
  void TearDown() override {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TempEnvTest::TearDown();
  }
  QTreeWidget List;
};

TEST_F(UserListPrintFormTest, OneLinePerRowUnderTheHeadingsAndFooter) {
  TUserListPrintForm form;
  EXPECT_EQ(CurrentReportForm(), &form);
  EXPECT_EQ(CurrentReportName(), "UserList");
  form.SetUserListSource(&List, "User List for Database: Plant");
  form.QuickRep->Prepare();
  EXPECT_EQ(form.RecordCount, 2);
  EXPECT_EQ(form.CurrentRecord, 2);
  form.QuickRep->Prepare(); // printing again starts at the first row
  EXPECT_EQ(form.CurrentRecord, 2);
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  QTemporaryDir dir;
  form.QuickRep->QRPrinter()->SaveAsPdf(dir.filePath("users.pdf"));
  const QString text = PdfText(dir.filePath("users.pdf"));
  for (const char *expected : {"User List for Database: Plant", "Computer Name", "Date & Time Opened", "WS-ENG-01",
                               "jbloggs", "WS-ENG-07", "14/12/2026 10:40", "Printed on", "Page number 1",
                               "Produced on KAVRO Software from", "Quarnel"})
    EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}

TEST_F(UserListPrintFormTest, OpenDatabasesListPrintsThroughThePreview) {
  InstallUserListReports();
  TOpenDatabasesForm databases;
  ConnectOpenDatabasesForm(databases);
  SetOpenDatabasesFormHook({});
  auto *print = databases.findChild<QPushButton *>("But_Print");
  ASSERT_NE(print, nullptr);
  EXPECT_TRUE(print->isEnabled());
  EXPECT_TRUE(databases.findChild<QPushButton *>("But_ViewUser")->isEnabled());
  auto *list = databases.findChild<QTreeWidget *>("List_Users");
  list->addTopLevelItem(new QTreeWidgetItem(QStringList{"WS-ENG-01", "jbloggs", "Supervisor", "", "1"}));
  databases.setWindowTitle("User List for Database: Plant");
  const TShownPreview shown = ShownPreview([print] { print->click(); });
  EXPECT_EQ(shown.Caption, "Print Preview - User List for Database: Plant");
  EXPECT_EQ(shown.Pages, 1);
}

} // namespace
