#include "arcflash/FrmArcFlashResult_Main.h"

#include "arcflash/common/ArcFlashCommonMessages.h"
#include "diagram/ResultForms.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/RecordedShell.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// The fixture network's window with a stored arc-flash study of the first edition.
class ArcFlashResultOutputsTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    FedFixtureNetwork();
    Window = Open();
    ASSERT_NE(Window, nullptr);
    InstallShippedArcFlashMessages();
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net), {{"NETID", Net}, {"STATEID", State}, {"RECTYPE", 2}, {"FREQ", 50}});
    AddRow(WorkingTableName(TNetworkTableKind::SS, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 9}, {"STUDYSEQ", 1}, {"RECTYPE", 0}, {"INTVAL6", 1}});
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 9}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 0}, {"RECTYPE", 0}});
    InstallArcFlashResultWindows();
  }
  void TearDown() override {
    RegisterResultForm(stArcFlash, {});
    FreeArcFlashCommonMessages();
    DiagramWindowTest::TearDown();
  }
  static QStringList WorkFiles() {
    return QDir(Folders::UserWorkFolder()).entryList({"ArcFlash*"}, QDir::Files);
  }
  TNetDiagWin *Window = nullptr;
};

} // namespace

// Loading writes the listing and the result file; View Listings shows the window's listing,
// the spreadsheet command opens its result file, and leaving the results takes both away.
TEST_F(ArcFlashResultOutputsTest, LoadingWritesTheListingAndResultFileAndExitDeletesThem) {
  Window->ShowResults(9, 1, 0);
  const auto forms = Window->findChildren<TFrm_ArcFlashResult_Main *>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(forms.size(), 1);
  TFrm_ArcFlashResult_Main *shown = forms.first();
  EXPECT_EQ(WorkFiles(), (QStringList{"ArcFlashHazardListing1.lst", "ArcFlashResults1.csv"}));
  EXPECT_EQ(shown->property(ResultFormListingNumber).toInt(), 1);

  shown->findChild<QAction *>("actViewListings")->trigger();
  ASSERT_NE(Window->StudyListingForm(), nullptr);
  EXPECT_EQ(Window->StudyListingForm()->windowTitle(), "Arc Flash Risk Assessment Study Listing");
  const QTextEdit *text = Window->StudyListingForm()->findChild<QTextEdit *>();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->toPlainText().contains("Study Name: ")) << "the window's own listing";

  TRecordedShell shell;
  shown->findChild<QAction *>("actExportResults")->trigger();
  EXPECT_EQ(shell.Opened, QStringList{shown->ResultFilePath()});

  shown->findChild<QAction *>("actExit")->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(WorkFiles().isEmpty());
}
