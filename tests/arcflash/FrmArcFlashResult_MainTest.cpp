#include "arcflash/FrmArcFlashResult_Main.h"

#include "arcflash/ArcFlashDiagramWindow.h"
#include "arcflash/ArcFlashFaultColl_Main.h"
#include "arcflash/ArcFlashFilterOptions.h"
#include "arcflash/ArcFlashGroundingThreshold.h"
#include "arcflash/ArcFlashHighlighting.h"
#include "arcflash/FrmArcFlashLabelPagePosition.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "components/FlowToolBar.h"
#include "diagram/ResultForms.h"
#include "components/foundation/ColourConversions.h"
#include "office/qvTableGrid.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/ReportPreviews.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/Throws.h"
#include "tests/support/ToolBarCommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The fixture network's window with an arc-flash study 1 of the given edition stored, its
// results row only when asked for, and the hazard label options of a first-edition study.
class ArcFlashResultMainTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    FedFixtureNetwork();
    Window = Open();
    ASSERT_NE(Window, nullptr);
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
    DiagramWindowTest::TearDown();
  }
  void StoreStudy(int edition, bool withResults, int seq = 1) {
    AddRow(WorkingTableName(TNetworkTableKind::SS, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 9}, {"STUDYSEQ", seq}, {"RECTYPE", 0}, {"INTVAL6", edition}});
    if (withResults)
      AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State),
             {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 9}, {"STUDYSEQ", seq}, {"STUDYSTAGE", 0}, {"RECTYPE", 0}});
  }
  // The fixture's busbars stored as the study's locations (busbar 2, dead behind its open
  // switch, is left out when the study is loaded), cleared in 0.1 s at 20 kA bolted, 12 kA
  // arcing and 10 kA reduced, with the highlighting options given.
  void StoreLocations(int edition, int seq, const TArcFlashFilterOptions_Main &options) {
    TArcFlashDiagramWindow studyWindow(*Window);
    TArcFlashFaultColl_Main list(&studyWindow, NewArcFlashThresholds(*Window));
    list.SetEdition(edition);
    list.AddBusbars({1, 2});
    for (int k = 0; k < list.Count(); ++k) {
      list.GetItem(k).SetBoltedResult(true, false, 0.1, 20, false);
      list.GetItem(k).SetArcingResult(true, false, 0.1, 12, false);
      list.GetItem(k).SetReducedArcingResult(true, false, 0.1, 10, false);
    }
    const QVariantList key{Net, State, 9, seq};
    for (TNetworkTableKind kind : {TNetworkTableKind::SS, TNetworkTableKind::SR}) {
      TTable t(TDatabase(Folder()), WorkingTableName(kind, Net, State));
      t.Open();
      ASSERT_TRUE(t.Locate("NETID;STATEID;STUDYTYPE;STUDYSEQ", key));
      if (kind == TNetworkTableKind::SS)
        list.SaveToSetup(t);
      else
        list.SaveResults(t);
      t.Post();
      if (kind == TNetworkTableKind::SS)
        options.Save(t);
    }
  }
  // The set-up row's control flag and stored options.
  std::pair<int, QByteArray> StoredOptions(int seq) const {
    TTable t(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
    t.Open();
    if (!t.Locate("NETID;STATEID;STUDYTYPE;STUDYSEQ", QVariantList{Net, State, 9, seq}))
      return {};
    return {t.FieldByName("CONTROL").AsInteger(), t.FieldByName("EXTRADATA2").AsBytes()};
  }
  QList<TFrm_ArcFlashResult_Main *> ResultWindows() const {
    return Window->findChildren<TFrm_ArcFlashResult_Main *>(QString(), Qt::FindDirectChildrenOnly);
  }
  std::tuple<int, QString, QString> FSaved;
  TNetDiagWin *Window = nullptr;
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

// Without the study's set-up row, or with it but without its summary-result row, the window
// stays empty and says the stored results were not found.
TEST_F(ArcFlashResultMainTest, AStudyWithoutItsResultsRowLeavesAnEmptyWindow) {
  TRecordedMessageBoxes boxes;
  for (bool setUp : {false, true}) {
    if (setUp)
      StoreStudy(1, false);
    Window->ShowResults(9, 1, 0);
    EXPECT_TRUE(ResultWindows().isEmpty());
    ASSERT_EQ(Window->ShownStudySeq(), 1);
    boxes.Clear();
    TFrm_ArcFlashResult_Main window(Window);
    window.LoadWindow(nullptr);
    EXPECT_EQ(window.Grid(), nullptr) << setUp;
    EXPECT_EQ(window.FaultList().Count(), 0);
    ASSERT_EQ(boxes.Requests().size(), 1u) << setUp;
    EXPECT_EQ(boxes.Requests().front().Kind, TMessageKind::Information);
    EXPECT_TRUE(boxes.Texts().front().contains("were not found")) << boxes.Texts().front();
  }
  EXPECT_EQ(StoredOptions(1).first, 0) << "nothing written back";
  EXPECT_EQ(QDir(Folders::UserWorkFolder()).entryList({"ArcFlash*"}, QDir::Files), QStringList())
      << "no listing or result file";
}

// Results of the study of either edition open the window with its location's row, highlighted
// by the thresholds stored with the study (bolted 20 kA over 5 kA) in the user's colours; the
// options go back into the set-up row.
TEST_F(ArcFlashResultMainTest, TheWindowShowsEveryLocationHighlightedByTheStoredOptions) {
  for (int edition : {1, 2}) {
    TArcFlashFilterOptions_Main stored;
    stored.SetFaultCurrent(5);
    stored.SetArcingCurrent(ArcFlashCriterionOff);
    stored.CheckDefaults();
    StoreStudy(edition, true, edition);
    StoreLocations(edition, edition, stored);
    Window->ShowResults(9, edition, 0);
    ASSERT_EQ(ResultWindows().size(), 1) << edition;
    TFrm_ArcFlashResult_Main *shown = ResultWindows().first();
    ASSERT_NE(shown->Grid(), nullptr);
    ASSERT_EQ(shown->Grid()->NumberOfRows(), 1);
    EXPECT_EQ(shown->Grid()->GetCellAsString(TFrm_ArcFlashResult::LocationCol, shown->Grid()->FixedRows()), "BB1");
    EXPECT_EQ(shown->Grid()->ColCount(), edition == 1 ? 17 : 15);
    for (int row = shown->Grid()->FixedRows(); row < shown->Grid()->RowCount(); ++row) {
      EXPECT_EQ(shown->Grid()->GetCellColour(TFrm_ArcFlashResult::BoltedCol, row), ArcFlashDefaultHighlightingColour(0));
      EXPECT_EQ(shown->Grid()->GetCellColour(TFrm_ArcFlashResult::ArcingCol, row), clInfoBk);
    }
    EXPECT_FLOAT_EQ(shown->FilterOptions().FaultCurrent(), 5);
    EXPECT_EQ(StoredOptions(edition), std::make_pair(1, stored.ToBlob()));

    // Options given to the window (as the highlighting form gives them) recolour the table
    // and are kept with the study: arcing 12 kA over 10 kA in colour 7, bolted no longer.
    TArcFlashFilterOptions_Main changed;
    changed.Assign(stored);
    changed.SetFaultCurrent(ArcFlashCriterionOff);
    changed.SetArcingCurrent(10);
    changed.SetColour(TArcFlashFilterOptions::crArcingCurrent, 7);
    shown->ApplyHighlightingOptions(changed);
    const int row = shown->Grid()->FixedRows();
    EXPECT_EQ(shown->Grid()->GetCellColour(TFrm_ArcFlashResult::ArcingCol, row), 7);
    EXPECT_EQ(shown->Grid()->GetCellColour(TFrm_ArcFlashResult::BoltedCol, row), clInfoBk);
    EXPECT_FALSE(shown->FilterOptions().Exceeded(TArcFlashFilterOptions::crFaultCurrent));
    EXPECT_TRUE(shown->FilterOptions().Exceeded(TArcFlashFilterOptions::crArcingCurrent));
    EXPECT_EQ(StoredOptions(edition), std::make_pair(1, changed.ToBlob()));
    shown->findChild<QAction *>("actExit")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// At the window's first width the bound window's tool bar shows every command, the export
// to the calculator after the save command and a new study run before Exit.
TEST_F(ArcFlashResultMainTest, TheToolBarShowsEveryCommandInItsPlace) {
  StoreStudy(1, true);
  Window->ShowResults(9, 1, 0);
  ASSERT_EQ(ResultWindows().size(), 1);
  TFrm_ArcFlashResult_Main *shown = ResultWindows().first();
  QApplication::processEvents();
  auto *bar = shown->findChild<TFlowToolBar *>("ToolBar1");
  ASSERT_NE(bar, nullptr);
  const QStringList commands = ToolBarCommands(*bar);
  EXPECT_EQ(commands.mid(commands.indexOf("TBut_SaveAs"), 2), (QStringList{"TBut_SaveAs", "actExportToDrevant"}));
  EXPECT_EQ(commands.mid(commands.indexOf("TBut_Help")),
            (QStringList{"TBut_Help", "|", "Tbut_ArcFlashStudy", "|", "actExit"}));
  EXPECT_EQ(commands.size() - commands.count("|"), 16);
  EXPECT_EQ(ToolBarCommandsNotShown(*bar), QStringList());
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(shown->grab().save(QDir(sourcepaths::RenderDir()).filePath("ArcFlashResultMainWindow.png")));
}

// The labels of every location, and of the selected one at the place picked (bottom right),
// printed to a PDF file through the preview, for a study of either edition; closing the place
// dialog prints nothing. The PDF files are left in build/renders to look at.
TEST_F(ArcFlashResultMainTest, TheLabelCommandsPrintEveryLabelOrTheSelectedOne) {
  const QString shipped = QCoreApplication::applicationDirPath() + "/../data/templates/";
  QDir().mkpath(Root() + "/templates");
  for (const char *symbol : {"Symbol_EuroMandatory.png", "Symbol_EuroProhibited.png"})
    ASSERT_TRUE(QFile::copy(shipped + symbol, Root() + "/templates/" + symbol)) << symbol;
  QDir().mkpath(sourcepaths::RenderDir());
  QStringList written;
  for (int edition : {1, 2}) {
    StoreStudy(edition, true, edition);
    StoreLocations(edition, edition, TArcFlashFilterOptions_Main());
    Window->ShowResults(9, edition, 0);
    ASSERT_EQ(ResultWindows().size(), 1);
    TFrm_ArcFlashResult_Main *shown = ResultWindows().first();
    const QString all = QDir(sourcepaths::RenderDir()).filePath(QString("ArcFlashWindowLabels_%1.pdf").arg(edition));
    const QString one = QDir(sourcepaths::RenderDir()).filePath(QString("ArcFlashWindowLabel_%1.pdf").arg(edition));
    QFile::remove(all);
    QFile::remove(one);
    written << all << one;

    const TShownPreview labels = ShownPreview([&] { shown->findChild<QAction *>("actPrintPreviewLabels")->trigger(); }, all);
    EXPECT_EQ(labels.Pages, 1) << edition;
    EXPECT_TRUE(labels.Caption.contains("Warning Labels")) << labels.Caption;

    shown->Grid()->SelectRow(shown->Grid()->FixedRows());
    const auto pick = [](const char *place) {
      return [place](QDialog &dialog) {
        dialog.findChild<QToolButton *>(place)->click();
        dialog.findChild<QPushButton *>("But_OK")->click();
      };
    };
    {
      TModalDialogAnswerer answerer(pick("SBut_BottomRight"));
      const TShownPreview label = ShownPreview([&] { shown->findChild<QAction *>("actPrintPreviewLabel")->trigger(); }, one);
      EXPECT_EQ(label.Pages, 1) << edition;
      EXPECT_EQ(answerer.Seen, QStringList{"Frm_ArcFlashLabelPagePosition"});
    }
    {
      TModalDialogAnswerer closer([](QDialog &dialog) { dialog.close(); });
      const TShownPreview none = ShownPreview([&] { shown->findChild<QAction *>("actPrintPreviewLabel")->trigger(); });
      EXPECT_EQ(none.Pages, 0) << "closed: nothing printed";
    }
    shown->findChild<QAction *>("actExit")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  for (const QString &pdf : written)
    EXPECT_TRUE(PdfText(pdf).contains(": BB1")) << pdf;
}

// Without the symbol pictures in the templates folder a label command ends with the picture
// reader's error, printed or previewed, and leaves no preview behind.
TEST_F(ArcFlashResultMainTest, AMissingSymbolPictureEndsTheLabelCommandWithItsError) {
  StoreStudy(1, true);
  StoreLocations(1, 1, TArcFlashFilterOptions_Main());
  Window->ShowResults(9, 1, 0);
  ASSERT_EQ(ResultWindows().size(), 1);
  TFrm_ArcFlashResult_Main *shown = ResultWindows().first();
  TRecordedMessageBoxes boxes;
  for (const char *command : {"actPrintLabels", "actPrintPreviewLabels"}) {
    boxes.Clear();
    shown->findChild<QAction *>(command)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(boxes.Requests().size(), 1u) << command;
    EXPECT_EQ(boxes.Requests().front().Kind, TMessageKind::Error);
    EXPECT_TRUE(boxes.Texts().front().contains("Symbol_Euro")) << boxes.Texts().front();
    for (QWidget *w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->isVisible() && w->inherits("TFrm_qvQRPreview")) << command;
  }
}
