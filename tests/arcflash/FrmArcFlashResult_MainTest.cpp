#include "arcflash/FrmArcFlashResult_Main.h"

#include "arcflash/ArcFlashFaultColl_Main.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "diagram/ResultForms.h"
#include "office/qvTableGrid.h"
#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/Throws.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The fixture network's window with an arc-flash study 1 of the given edition stored, its
// results row only when asked for, and the hazard label options of a first-edition study.
class ArcFlashResultMainTest : public OpenDiagramWindowTest {
protected:
  void SetUp() override {
    OpenDiagramWindowTest::SetUp();
    InstallShippedArcFlashMessages();
    FSaved = {ProgramSettings.ArcFlashLabelFormat, ProgramSettings.ArcFlashLabelTemplate.Text(),
              ProgramSettings.TemplateFolder.Text()};
    ProgramSettings.TemplateFolder = Root() + "/templates";
    ProgramSettings.ArcFlashLabelFormat = 0;
    ProgramSettings.ArcFlashLabelTemplate = Root() + "/templates/ArcFlashHazardLabels_European.dotx";
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net), {{"NETID", Net}, {"STATEID", State}, {"RECTYPE", 2}, {"FREQ", 50}});
    InstallArcFlashResultWindows();
  }
  void TearDown() override {
    ProgramSettings.ArcFlashLabelFormat = std::get<0>(FSaved);
    ProgramSettings.ArcFlashLabelTemplate = std::get<1>(FSaved);
    ProgramSettings.TemplateFolder = std::get<2>(FSaved);
    RegisterResultForm(stArcFlash, {});
    FreeArcFlashCommonMessages();
    OpenDiagramWindowTest::TearDown();
  }
  void StoreStudy(int edition, bool withResults) {
    AddRow(WorkingTableName(TNetworkTableKind::SS, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 9}, {"STUDYSEQ", 1}, {"RECTYPE", 0}, {"INTVAL6", edition}});
    if (withResults)
      AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State),
             {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 9}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 0}, {"RECTYPE", 0}});
  }
  QList<TFrm_ArcFlashResult_Main *> ResultWindows() const {
    return Window->findChildren<TFrm_ArcFlashResult_Main *>(QString(), Qt::FindDirectChildrenOnly);
  }
  std::tuple<int, QString, QString> FSaved;
};

} // namespace

TEST(ArcFlashResultMain, TheOwnerMustBeADiagramWindow) {
  QWidget owner;
  EXPECT_EQ(ExceptionText([&] { TFrm_ArcFlashResult_Main window(&owner); }),
            "TFrm_ArcFlashResult_Main.Create: AOwner must be TNetDiagWin");
}

// Showing the study's results brings up its window, the same one each time; Close only hides
// it, Exit leaves the results display and takes the window with it.
TEST_F(ArcFlashResultMainTest, TheDiagramWindowKeepsOneResultsWindowUntilExit) {
  StoreStudy(1, true);
  Window->ShowResults(9, 1, 0);
  ASSERT_EQ(ResultWindows().size(), 1);
  const QPointer<TFrm_ArcFlashResult_Main> shown = ResultWindows().first();
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->windowTitle(), "Arc Flash Risk Assessment Report");
  ASSERT_NE(shown->Grid(), nullptr);
  EXPECT_EQ(shown->Grid()->ColCount(), 17);

  shown->findChild<QPushButton *>("But_Close")->click();
  EXPECT_FALSE(shown->isVisible());
  Window->ShowResults(9, 1, 0);
  EXPECT_EQ(ResultWindows().size(), 1);
  EXPECT_TRUE(shown->isVisible()) << "the window kept comes up again";

  shown->findChild<QAction *>("actExit")->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shown.isNull());
  EXPECT_EQ(Window->ShownStudyType(), 0);
}

// A later edition's study publishes with the later template of the chosen shipped format.
TEST_F(ArcFlashResultMainTest, ALaterEditionsStudyTakesTheLaterTemplate) {
  StoreStudy(2, true);
  Window->ShowResults(9, 1, 0);
  ASSERT_EQ(ResultWindows().size(), 1);
  const QString later = Root() + "/templates/ArcFlashHazardLabels_European_2015.dotx";
  EXPECT_EQ(ProgramSettings.ArcFlashLabelTemplate.Text(), later);
  EXPECT_EQ(ResultWindows().first()->GetLabelTemplate(), later);
  EXPECT_EQ(ResultWindows().first()->Grid()->ColCount(), 15);
}

// Without the study's summary-result row the window stays empty.
TEST_F(ArcFlashResultMainTest, AStudyWithoutItsResultsRowLeavesAnEmptyWindow) {
  StoreStudy(1, false);
  Window->ShowResults(9, 1, 0);
  EXPECT_TRUE(ResultWindows().isEmpty());
  ASSERT_EQ(Window->ShownStudySeq(), 1);
  TFrm_ArcFlashResult_Main window(Window);
  window.LoadWindow(nullptr);
  EXPECT_EQ(window.Grid(), nullptr);
  EXPECT_EQ(window.FaultList().Count(), 0);
}
