// The G5/4 assessment's set-up on the fixture network: line L1 runs from busbar 1 (11 kV) to
// busbar 2, whose rated kV each case sets; shunt F1 on busbar 2 is the non-linear load, its
// rating sqrt(R3^2 + R4^2) a of its key (shunt type 19). Line L2, also from busbar 1 to busbar 2
// but not drawn, is the PCC connection of the checks that need an energised one.
#include "harmonics/studies/StudyG54.h"

#include "components/listings/Frm_StudyListing.h"
#include "components/qvGrid.h"
#include "foundation/BlobRoutines.h"
#include "foundation/MessageTable.h"
#include "network/StudyData.h"
#include "platform/base/Folders.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/StudyFormFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QTextEdit>

namespace {

constexpr int G54HarmonicKeyId = 5;
constexpr int G54ShuntKeyId = 7;
constexpr int G54DistortionKeyId = 8;

QString SetupMessage(int number, const QStringList &values) {
  int placed = 0;
  return FormatMessageText(5, 8030, number, values, placed);
}

class StudyG54Test : public StudyFormTest {
protected:
  void SetUp() override {
    StudyFormTest::SetUp();
    AddLoadFlow(0);
    QByteArray spectrum;
    WriteIntegerToBlob(spectrum, 1, 0);
    WriteSingleToBlob(spectrum, 5, 4);
    WriteSingleToBlob(spectrum, 4, 8);
    WriteSingleToBlob(spectrum, 0, 12);
    HarmonicKey = AddLibraryRecord(G54HarmonicKeyId, tcHarmonicData, 0,
                                   {{"INTVAL1", 0}, {"REALVAL1", 100.0}, {"EXTRADATA1", spectrum}});
    DistortionKey = AddLibraryRecord(G54DistortionKeyId, tcHarmonicData, 0, {{"INTVAL1", 1}});
  }
  // Busbar 2's rated kV, shunt F1 on it rated at the amperes given.
  void Network(double kv, double amperes) {
    SetRow(WorkingTableName(TNetworkTableKind::ED, Net, State), {Net, State, tcBusbar, 2}, {{"REALVAL1", kv}});
    const int32_t shuntKey = AddLibraryRecord(G54ShuntKeyId, tcShunt, 0, {{"REALVAL3", amperes}, {"REALVAL4", 0.0}});
    AddElement(tcLine, 2, "L2", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
    AddElement(tcShunt, 1, "F1",
               {{"BUSBAR1", 2}, {"INTVAL1", 1}, {"INTVAL3", 19}, {"REALVAL1", 1.0}, {"KEY1LIB", 1}, {"KEY1CODE", shuntKey}});
  }
  TFrm_StudyG54 *OpenG54(int stage) {
    auto *form = new TFrm_StudyG54(Window);
    ShowStudyForm(*Window, NewStudySeq, form);
    EnterText(*form->DBEd_StudyTitle, QStringLiteral("G5/4"));
    form->Cbo_StageChange(stage);
    EXPECT_NE(form->Sources().AddSource(tcShunt, 1, false, 0, 1.0f, HarmonicKey, 1), nullptr);
    form->RefreshSourceGrid();
    return form;
  }
  int32_t HarmonicKey = 0;
  int32_t DistortionKey = 0;
};

// Each PCC voltage against its stage: refused at once with its message (the PCC is then none),
// or taken, after a notice for stage 3 below 33 kV.
TEST_F(StudyG54Test, PCCVoltageSuitsTheStage) {
  struct Case {
    int Stage;
    int End; // 201 busbar 1 at 11 kV, 202 busbar 2
    double KV;
    int Message; // 0 none
    QStringList Values;
    bool Taken;
  };
  const Case cases[] = {
      {0, 202, 0.44, 0, {}, true},
      {0, 202, 0.45, 9, {"0.45", "400", "10"}, false},
      {1, 202, 33, 12, {"33", "0.36", "33"}, false},
      {1, 202, 22, 0, {}, true},
      {2, 201, 0.4, 15, {"11", "33"}, true},
      {2, 202, 0.44, 13, {"0.44", "0.44"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("stage index %1 at %2 kV").arg(c.Stage).arg(c.KV).toStdString());
    SetRow(WorkingTableName(TNetworkTableKind::ED, Net, State), {Net, State, tcBusbar, 2}, {{"REALVAL1", c.KV}});
    auto *form = new TFrm_StudyG54(Window);
    ShowStudyForm(*Window, NewStudySeq, form);
    form->Cbo_StageChange(c.Stage);
    TRecordedMessageBoxes boxes;
    form->SelectPCC(c.End, 1);
    const std::vector<QString> expected =
        c.Message ? std::vector<QString>{SetupMessage(c.Message, c.Values)} : std::vector<QString>{};
    EXPECT_EQ(boxes.Texts(), expected);
    EXPECT_EQ(form->Settings().PccTypeCode, c.Taken ? c.End : TG54Settings::NoElement);
    EXPECT_EQ(form->PCCBusbar(), c.Taken ? c.End - 200 : TG54Settings::NoElement);
    form->close();
  }
}

// Stage 1 needs more than 16 A of non-linear loads: shunts of 16 A and of 16.5 A.
TEST_F(StudyG54Test, Stage1TotalRating) {
  Network(0.415, 16);
  const int32_t key = AddLibraryRecord(G54ShuntKeyId + 2, tcShunt, 0, {{"REALVAL3", 16.5}, {"REALVAL4", 0.0}});
  AddElement(tcShunt, 2, "F2", {{"BUSBAR1", 2}, {"INTVAL1", 1}, {"INTVAL3", 19}, {"REALVAL1", 1.0}, {"KEY1LIB", 1}, {"KEY1CODE", key}});
  for (const auto &[shunt, amperes, refused] : {std::tuple{1, 16.0, true}, std::tuple{2, 16.5, false}}) {
    SCOPED_TRACE(amperes);
    auto *form = new TFrm_StudyG54(Window);
    ShowStudyForm(*Window, NewStudySeq, form);
    EnterText(*form->DBEd_StudyTitle, QStringLiteral("G5/4"));
    form->Cbo_StageChange(0);
    ASSERT_NE(form->Sources().AddSource(tcShunt, shunt, false, 0, 1.0f, HarmonicKey, 1), nullptr);
    form->RefreshSourceGrid();
    form->SelectPCC(202, 2);
    EXPECT_DOUBLE_EQ(form->TotalRating(), amperes);
    EXPECT_EQ(form->Sg_InjSum->GetCellText(TFrm_StudyG54::RatingColumn, 1), QString::number(amperes));
    const std::optional<QString> refusal = Refusal(*form);
    if (refused)
      EXPECT_EQ(refusal, SetupMessage(11, {"16"}));
    else
      EXPECT_EQ(refusal, std::nullopt);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A PCC busbar with its own measured distortion key gives it to stages 2 and 3, fixed; stage 1
// clears it.
TEST_F(StudyG54Test, PCCBusbarOwnKey) {
  Network(11, 20);
  SetRow(WorkingTableName(TNetworkTableKind::ED, Net, State), {Net, State, tcBusbar, 2},
         {{"KEY1LIB", 1}, {"KEY1CODE", DistortionKey}});
  TFrm_StudyG54 *form = OpenG54(1);
  form->SelectPCC(202, 1);
  EXPECT_EQ(form->Settings().KeyCode, DistortionKey);
  EXPECT_EQ(form->Settings().KeyLibrary, 1);
  EXPECT_FALSE(form->But_LibSelect->isEnabled());
  form->Cbo_StageChange(0);
  EXPECT_EQ(form->Settings().KeyCode, 0);
  EXPECT_EQ(form->Settings().KeyLibrary, 0);
  EXPECT_TRUE(form->Gb_MeasVoltDest->isHidden());
}

// The engine's set-up names study 8 and the PCC: its busbar, the connection's base type code and
// number; the stored set-up keeps the busbar and the total rating.
TEST_F(StudyG54Test, SetupRecordNamesThePCC) {
  Network(11, 20);
  TFrm_StudyG54 *form = OpenG54(1);
  form->SelectPCC(202, 2);
  const TInjectionSetupRec setup = form->BuildSetupRecord();
  EXPECT_EQ(setup.StudyType, 8);
  EXPECT_EQ(setup.PccBusbar, 2);
  EXPECT_EQ(setup.PccTypeCode, 2);
  EXPECT_EQ(setup.PccSeqno, 2);
  form->StoreSetupData();
  EXPECT_EQ(form->Settings().PccBusbar, 2);
  EXPECT_DOUBLE_EQ(form->Settings().TotalRating, 20);
  EXPECT_EQ(Refusal(*form), form->Lab_MeasVoltDist->text()) << "stage 2 needs a measured distortion key";
}

TEST_F(StudyG54Test, AssessmentBusbarsToggleAndStore) {
  Network(11, 20);
  SetRow(WorkingTableName(TNetworkTableKind::ED, Net, State), {Net, State, tcBusbar, 2},
         {{"KEY1LIB", 1}, {"KEY1CODE", DistortionKey}});
  TFrm_StudyG54 *form = OpenG54(2);
  EXPECT_TRUE(form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->Tab_AddData)));
  form->AssessmentBusbars().AddBusbar(2, DistortionKey, 1);
  form->ToggleAssessmentBusbar(2);
  EXPECT_EQ(form->AssessmentBusbars().Count(), 0) << "a listed busbar is taken off";
  form->AssessmentBusbars().AddBusbar(2, DistortionKey, 1);
  form->StoreSetupData();
  TG54AssessBusbarColl stored;
  stored.LoadFromRecord(form->StudySetupTable());
  ASSERT_EQ(stored.Count(), 1);
  EXPECT_EQ(stored.GetItem(0)->BusbarSeqNo, 2);
  EXPECT_EQ(stored.GetItem(0)->KeyCode, DistortionKey);
}

// Stage 3 Details shows the notes shipped in the installation folder as a document, not as the
// rich-text file's source; without the file the user is told it was not found.
TEST_F(StudyG54Test, Stage3DetailsShowTheShippedNotes) {
  Network(11, 20);
  TFrm_StudyG54 *form = OpenG54(2);
  ASSERT_TRUE(form->But_Stage3Details->isVisibleTo(form));
  QString title, text;
  const auto shown = [&](QDialog &dialog) {
    title = dialog.windowTitle();
    if (auto *listing = qobject_cast<TFrm_StudyListing *>(&dialog)) {
      text = listing->RichEdit1->toPlainText();
      QDir().mkpath(QString::fromLatin1(sourcepaths::RenderDir()));
      listing->grab().save(QString::fromLatin1(sourcepaths::RenderDir()) + "/g54_stage3_details.png");
    }
  };
  {
    TRecordedMessageBoxes boxes;
    TModalDialogAnswerer answerer(shown);
    form->But_Stage3Details->click();
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Failed to find G5/4 Stage 3 Details."});
    EXPECT_TRUE(answerer.Seen.isEmpty());
  }
  const QString shipped = QFileInfo(QString::fromUtf8(sourcepaths::MessagesTxt())).dir().filePath("G5_4_Stage3Details.rtf");
  ASSERT_TRUE(QDir().mkpath(Folders::InstallDataFolder()));
  ASSERT_TRUE(QFile::copy(shipped, Folders::InstallDataFolder() + "/G5_4_Stage3Details.rtf"));
  TModalDialogAnswerer answerer(shown);
  form->But_Stage3Details->click();
  EXPECT_EQ(title, "G5/4 Stage 3 Details");
  EXPECT_TRUE(text.startsWith("G5/4 Stage 3 Assessment")) << text.left(80).toStdString();
  EXPECT_TRUE(text.contains("the dominant order", Qt::CaseInsensitive));
  EXPECT_FALSE(text.contains("\\rtf"));
}

} // namespace
