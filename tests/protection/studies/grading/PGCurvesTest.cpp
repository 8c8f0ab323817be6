#include "protection/studies/grading/PGCurves.h"

#include "components/reports/FrmPdfSave.h"
#include "elementforms/DeviceSettingsOnGraph.h"
#include "foundation/BlobRoutines.h"
#include "foundation/KavroDBTables.h"
#include "platform/tables/Field.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/PgDiscriminationBox.h"
#include "protection/models/core/PgGrid.h"
#include "protection/studies/PGCurveFormState.h"
#include "protection/studies/PGText.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "tests/support/Controls.h"
#include "tests/support/GradingWindowFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

class PGCurvesTest : public GradingWindowTest {
protected:
  // The stored graph rows of the data state, by sequence.
  std::vector<int> StoredGraphs() {
    std::vector<int> seqs;
    TTable_SS table(Net, State);
    table.Open();
    for (table.First(); !table.Eof(); table.Next())
      if (table.FieldByName("STUDYTYPE").AsInteger() == pgStoredGraphStudyType)
        seqs.push_back(table.FieldByName("STUDYSEQ").AsInteger());
    return seqs;
  }
  // Shows the window offscreen and paints it, so that the curves have their pixels.
  static void Draw(TPGCurvesForm &form) {
    form.show();
    QApplication::processEvents();
    form.PaintBox()->grab();
  }
  TRecordedMessageBoxes Boxes;
};

QString RenderPath(const QString &name) {
  const QString dir = QString::fromUtf8(sourcepaths::RenderDir());
  QDir().mkpath(dir);
  return dir + "/" + name;
}

} // namespace

TEST_F(PGCurvesTest, AppliedSettingsReachOnlyTheFittedElementsOfEachRelay) {
  auto form = OpenWindow(1, {2, 3});
  ASSERT_TRUE(form);
  TpgGrid &grid = *form->Grid();
  // R2 phase stepped once by its library step (0.05), R2's and R3's earth settings changed.
  form->SetHoveredCurve(1);
  form->StartSettingChange();
  ASSERT_EQ(form->PanelState(), 1);
  form->HorzUpDownClick(false);
  form->OKButtonClick();
  grid.Graph(grid.GetCurveListIndex(11))->SetCurrentSetting(0.3);
  grid.Graph(grid.GetCurveListIndex(12))->SetCurrentSetting(0.4);
  form->actFileApplySettingsExecute();

  EXPECT_DOUBLE_EQ(ElementReal(2, 5), 1.05);
  EXPECT_DOUBLE_EQ(ElementReal(2, 6), 0.1);
  EXPECT_DOUBLE_EQ(ElementReal(2, 7), 0.3);
  EXPECT_DOUBLE_EQ(ElementReal(3, 5), 1.0) << "an earth-only relay keeps its phase settings";
  EXPECT_DOUBLE_EQ(ElementReal(3, 7), 0.4);
  EXPECT_EQ(ElementInt(2, "CONTROL"), 1);
  EXPECT_EQ(ElementInt(3, "CONTROL"), 1);
  EXPECT_FALSE(grid.AnySettingsChanged());
}

TEST_F(PGCurvesTest, ApplyingUnchangedSettingsWritesNothing) {
  auto form = OpenWindow(1, {1, 2, 3});
  ASSERT_TRUE(form);
  form->actFileApplySettingsExecute();
  for (int seq : {1, 2, 3})
    EXPECT_EQ(ElementInt(seq, "CONTROL"), 0) << seq;
  EXPECT_DOUBLE_EQ(ElementReal(1, 1), 100.0);
}

TEST_F(PGCurvesTest, ClosingWithChangedSettingsAsksButGoingBackToTheSelectionNever) {
  for (const bool retry : {false, true}) {
    SCOPED_TRACE(retry);
    Boxes.Clear();
    auto form = OpenWindow(1, {2});
    ASSERT_TRUE(form);
    form->Grid()->Graph(1)->SetCurrentSetting(1.5);
    Boxes.QueueAnswer(mbNo);
    if (retry)
      form->actEditCurveSelectionExecute();
    else
      form->actFileCloseExecute();
    EXPECT_EQ(form->result(), retry ? pgCloseRetry : pgCloseOK);
    EXPECT_EQ(Boxes.Texts().size(), retry ? 0u : 1u);
    EXPECT_DOUBLE_EQ(ElementReal(2, 5), 1.0) << "answered No";
  }
}

TEST_F(PGCurvesTest, ASingleDeviceChangeStartsAtItsOnlyCurve) {
  const std::pair<int, int> cases[] = {{2, 1}, {3, 11}, {1, 1}};
  for (const auto &[seq, curve] : cases) {
    auto form = OpenWindow(0, {seq});
    ASSERT_TRUE(form);
    EXPECT_EQ(form->CurveToChange(), curve) << seq;
  }
}

TEST_F(PGCurvesTest, TheRelayCurveFollowsTheStandardInverseFormula) {
  auto form = OpenWindow(1, {2});
  ASSERT_TRUE(form);
  // Pick-up 1.0 x 200 A; at 2000 A (10 x): 0.1 x 0.14 / (10^0.02 - 1) = 0.2971 s.
  EXPECT_NEAR(form->Grid()->GetCurveTime(1, 2000), 0.1 * 0.14 / (std::pow(10.0, 0.02) - 1), 1e-3);
  EXPECT_NEAR(form->Grid()->GetCurveTime(1, 2000), 0.2971, 1e-3);
}

TEST_F(PGCurvesTest, TheElementFormsChangeOpensASingleDeviceAndGetsItsSettingsBack) {
  InstallGradingWindow();
  const auto hits = Hits({2});
  TDeviceSettingsRequest request;
  request.NetId = Net;
  request.StateId = State;
  request.Mode = 0;
  request.Settings[0] = 1.0;
  request.Settings[1] = 0.1;
  request.BusbarVoltage = 11;
  request.Library1Data = Library.get();
  request.ElementTable = Elements.get();
  request.Hits = hits.get();
  TModalDialogAnswerer answerer([](QDialog &dialog) {
    auto &form = static_cast<TPGCurvesForm &>(dialog);
    ASSERT_EQ(form.Mode(), 0);
    form.SetHoveredCurve(1);
    form.StartSettingChange();
    form.VertUpDownClick(false);
    form.OKButtonClick();
  });
  ASSERT_TRUE(EditDeviceSettingsOnGraph(request));
  EXPECT_DOUBLE_EQ(request.Settings[0], 1.0);
  EXPECT_DOUBLE_EQ(request.Settings[1], 0.15);
  EXPECT_DOUBLE_EQ(ElementReal(2, 6), 0.1) << "the form writes the row, not the graph";
  SetDeviceSettingsOnGraph({});
}

TEST_F(PGCurvesTest, AGraphSavedTwiceIsOneRowAndSaveAsStartsTheNext) {
  auto form = OpenWindow(1, {1, 2, 3});
  ASSERT_TRUE(form);
  form->SetGraphName("Feeder grading");
  form->actFileSaveExecute();
  form->actFileSaveExecute();
  EXPECT_EQ(StoredGraphs(), std::vector<int>{1});
  {
    TTable_SS row(Net, State);
    row.LocateRecord(pgStoredGraphStudyType, 1, 1);
    EXPECT_EQ(row.FieldByName("INTVAL1").AsInteger(), -67);
    for (int n = 4; n <= 10; ++n)
      EXPECT_EQ(row.FieldByName(QStringLiteral("INTVAL%1").arg(n)).AsInteger(), 0) << n;
    EXPECT_EQ(row.FieldByName("CONTROL").AsInteger(), 1);
    EXPECT_EQ(row.FieldByName("STUDY_TITLE").AsString(), "Feeder grading");
    EXPECT_DOUBLE_EQ(row.FieldByName("REALVAL10").AsFloat(), 11.0);
  }
  TModalDialogAnswerer answerer([](QDialog &dialog) {
    Control<QLineEdit>(dialog, "Edit1")->setText("Copy");
    dialog.accept();
  });
  form->FileSaveAsClick();
  EXPECT_EQ(StoredGraphs(), (std::vector<int>{1, 2}));
  EXPECT_EQ(form->GraphSeq(), 2);
}

TEST_F(PGCurvesTest, AWindowClosedUnsavedLeavesNoRow) {
  OpenWindow(1, {2}).reset();
  EXPECT_TRUE(StoredGraphs().empty());
}

TEST_F(PGCurvesTest, AStoredGraphReopensWithItsTextsBoxesAndLines) {
  int seq = 0;
  {
    auto form = OpenWindow(1, {1, 2});
    ASSERT_TRUE(form);
    form->SetGraphName("Stored");
    auto text = std::make_unique<TpgText>(nullptr);
    text->Rec.Text = "Fault at Bus A";
    form->Texts().Add(std::move(text));
    form->Grid()->Title = "Grading of feeder A";
    form->DiscriminationBoxes().Add(form->Grid(), 12639424, 1, 2, 400, 400, true, true);
    form->FaultLines() = {5000, 0, 0, 0, 0};
    form->LoadLines() = {150, 0, 0, 0, 0};
    form->actFileSaveExecute();
    seq = form->GraphSeq();
  }
  TPGCurvesForm form;
  ASSERT_TRUE(form.LoadWindow(Elements.get(), Library.get(), Net, State, 1, nullptr));
  const auto hits = Hits({1, 2});
  ASSERT_TRUE(form.LoadStoredGraph(seq, *Devices({1, 2}), nullptr, nullptr, hits.get()));
  EXPECT_EQ(form.GraphName(), "Stored");
  ASSERT_EQ(form.Texts().Count(), 1);
  EXPECT_EQ(form.Texts().GetText(0)->Rec.Text, "Fault at Bus A");
  EXPECT_EQ(form.Grid()->Title, "Grading of feeder A");
  EXPECT_EQ(form.DiscriminationBoxes().Count(), 1);
  EXPECT_DOUBLE_EQ(form.FaultLines()[0], 5000);
  EXPECT_DOUBLE_EQ(form.LoadLines()[0], 150);
  EXPECT_TRUE(form.RowStored());
}

TEST_F(PGCurvesTest, AnOlderBlobIsReadByItsVersion) {
  QByteArray blob;
  {
    auto form = OpenWindow(1, {1, 2});
    ASSERT_TRUE(form);
    form->Grid()->AxisUnits = 0;
    form->Grid()->GridStyle = 0;
    auto text = std::make_unique<TpgText>(nullptr);
    text->Rec.Text = "Note";
    form->Texts().Add(std::move(text));
    form->LoadLines() = {120, 0, 0, 0, 0};
    form->DiscriminationBoxes().Add(form->Grid(), 255, 1, 2, 400, 400, true, true);
    form->GraphHidePhaseClick();
    blob = form->MakeGraphBlob();
  }
  struct Case {
    double Version;
    bool Lines, Units, Boxes;
  };
  for (const Case &c : {Case{4, false, false, false}, Case{5, true, false, false}, Case{12, true, true, true}}) {
    SCOPED_TRACE(c.Version);
    auto form = OpenWindow(1, {1, 2});
    ASSERT_TRUE(form);
    ASSERT_NE(form->Grid()->AxisUnits, 0) << "the installation's units differ from the stored ones";
    form->ReadGraphBlob(blob, c.Version);
    EXPECT_EQ(form->Texts().Count(), 1);
    EXPECT_EQ(form->LoadLines()[0], c.Lines ? 120 : 0);
    EXPECT_EQ(form->HidePhase(), c.Lines);
    EXPECT_EQ(form->Grid()->AxisUnits == 0, c.Units);
    EXPECT_EQ(form->DiscriminationBoxes().Count(), c.Boxes ? 1 : 0);
  }
}

TEST_F(PGCurvesTest, ATextCountBeyondTheBlobIsRefusedAndTheGraphStillOpens) {
  auto form = OpenWindow(1, {1, 2});
  ASSERT_TRUE(form);
  QByteArray blob;
  WriteIntegerToBlob(blob, 1000, 0);
  blob.append(QByteArray(300, '\0'));
  form->ReadGraphBlob(blob, 12);
  EXPECT_EQ(form->Texts().Count(), 0);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("The stored graph's texts and boxes could not be read"));
  EXPECT_EQ(form->Grid()->GetDeviceCount(), 2);
}

TEST_F(PGCurvesTest, OfTwoCurvesUnderTheMouseTheLaterDeviceWins) {
  // R2's and R3's earth elements have the same settings: their curves lie on one another.
  auto form = OpenWindow(1, {2, 3});
  ASSERT_TRUE(form);
  Draw(*form);
  TpgGraph *earth3 = form->Grid()->Graph(form->Grid()->GetCurveListIndex(12));
  ASSERT_GT(earth3->Points().Count(), 3);
  const TGraphPoint *point = earth3->Points().GetPoint(2);
  form->MouseMoveAt(point->X, point->Y);
  EXPECT_EQ(form->HoveredCurve(), 12);
  EXPECT_TRUE(form->StatusText(0).contains("R3"));
}

TEST_F(PGCurvesTest, ADiscriminationBoxNeedsTwoCurvesAndTwoCurrentsUnlessShared) {
  auto form = OpenWindow(1, {1, 2});
  ASSERT_TRUE(form);
  form->FormShow();
  form->actEditAddDiscriminationExecute();
  ASSERT_EQ(form->PanelState(), 4);
  auto *g1 = Control<QComboBox>(*form, "Cbo_DiscG1");
  auto *g2 = Control<QComboBox>(*form, "Cbo_DiscG2");
  auto *same = Control<QCheckBox>(*form, "Chk_UseSameCurrent");
  auto *current2 = Control<QLineEdit>(*form, "Ed_Curve2Current");
  g2->setCurrentIndex(g1->currentIndex());
  form->OKButtonClick();
  g2->setCurrentIndex(1);
  same->setChecked(false);
  form->OKButtonClick();
  current2->setText("500");
  form->OKButtonClick();
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{"Please ensure that \"Curve 1\" and \"Curve 2\" are different.",
                                                 "Please ensure that the current for \"Curve 1\" is not the same "
                                                 "as that for \"Curve 2\"."}));
  ASSERT_EQ(form->DiscriminationBoxes().Count(), 1);
  EXPECT_DOUBLE_EQ(form->DiscriminationBoxes().GetBox(0)->GetCurrent2(), 500);
  EXPECT_EQ(form->PanelState(), 0);
}

TEST_F(PGCurvesTest, ADiscriminationCurrentOfZeroOrLessTakesBackThePreviousValue) {
  auto form = OpenWindow(1, {1, 2});
  ASSERT_TRUE(form);
  form->FormShow();
  form->DiscriminationBoxes().Add(form->Grid(), 255, 1, 2, 400, 400, true, true);
  Draw(*form);
  const QRect box = form->DiscriminationBoxes().GetBox(0)->Rect;
  form->MouseMoveAt(box.center().x(), box.center().y());
  ASSERT_EQ(form->HoveredDiscBox(), 0);
  form->ShowSettingPanel(5);
  auto *current1 = Control<QLineEdit>(*form, "Ed_Curve1Current");
  for (const char *bad : {"0", "-5", "x"}) {
    current1->setText(bad);
    form->Ed_Curve1CurrentExit();
    EXPECT_EQ(current1->text(), "400") << bad;
    EXPECT_DOUBLE_EQ(form->DiscriminationBoxes().GetBox(0)->GetCurrent1(), 400);
  }
}

TEST_F(PGCurvesTest, TheWindowAndItsPrintedPageAreRendered) {
  auto form = OpenWindow(1, {1, 2, 4});
  ASSERT_TRUE(form);
  form->FaultLines() = {3000, 0, 0, 0, 0};
  form->LoadLines() = {150, 0, 0, 0, 0};
  form->DiscriminationBoxes().Add(form->Grid(), 12639424, 1, 2, 1500, 1500, true, true);
  Draw(*form);
  const QStringList key = form->GraphKeyLines();
  EXPECT_TRUE(key.contains("Device: 1"));
  EXPECT_TRUE(key.contains("Offset: 3")) << key.join("|").toStdString();
  EXPECT_TRUE(form->grab().save(RenderPath("grading_window.png")));
  QImage page(800, 1100, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter canvas(&page);
    form->PrintGraph(canvas, false, 1, QRect(2, 2, 796, 790));
    form->PrintLegend(canvas, false, false, 1, QRect(2, 800, 796, 298));
  }
  EXPECT_TRUE(page.save(RenderPath("grading_page.png")));
  // The plot and the legend are drawn: more than the background is on the page.
  int inked = 0;
  for (int y = 0; y < page.height(); y += 4)
    for (int x = 0; x < page.width(); x += 4)
      inked += page.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(inked, 1000);
}

TEST_F(PGCurvesTest, AStoredGraphClosedWithNoKeepsTheElementRows) {
  int seq = 0;
  {
    auto form = OpenWindow(1, {2});
    ASSERT_TRUE(form);
    form->SetGraphName("Stored");
    form->actFileSaveExecute();
    seq = form->GraphSeq();
  }
  const TpgGraphOpening opening = Opening({2});
  TpgCurveFormState state;
  int result = 0;
  Boxes.QueueAnswer(mbNo);
  TModalDialogAnswerer answerer([](QDialog &dialog) {
    auto &window = static_cast<TPGCurvesForm &>(dialog);
    window.Grid()->Graph(1)->SetCurrentSetting(1.5);
    window.actFileCloseExecute();
  });
  OpenStoredGraph(opening, seq, result, state);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_DOUBLE_EQ(ElementReal(2, 5), 1.0);
  EXPECT_EQ(ElementInt(2, "CONTROL"), 0);
}

TEST_F(PGCurvesTest, AWindowPreparedForOutputSavesAOnePagePdf) {
  InstallGradingWindow();
  TPGCurvesForm form;
  const auto hits = Hits({1, 2});
  ASSERT_TRUE(form.PrepareForOutput(Net, State, 3000, 11, Library.get(), nullptr, Elements.get(), nullptr, nullptr,
                                    hits.get(), *Devices({1, 2})));
  EXPECT_EQ(form.Mode(), 4);
  EXPECT_DOUBLE_EQ(form.FaultLines()[0], 3000);
  form.SetGraphName("Output");
  QTimer::singleShot(0, [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *save = qobject_cast<TFrm_PdfSave *>(w); save && save->isVisible()) {
        save->Cbo_PostSaveAction->setCurrentIndex(psaNothing);
        save->But_OK->click();
      }
  });
  form.SaveAsPdf(true);
  const QString file = Root() + "/home/Documents/Output.pdf";
  ASSERT_TRUE(QFileInfo::exists(file));
  if (PdfToolsAvailable())
    EXPECT_EQ(PdfInfoValue(file, "Pages"), "1");
}

TEST_F(PGCurvesTest, GoingBackToTheSelectionKeepsTheGraphForTheNextWindow) {
  const TpgGraphOpening opening = Opening({1, 2});
  TpgCurveFormState state;
  int result = 0;
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      auto &window = static_cast<TPGCurvesForm &>(dialog);
      auto text = std::make_unique<TpgText>(nullptr);
      text->Rec.Text = "Kept";
      window.Texts().Add(std::move(text));
      window.FaultLines() = {4000, 0, 0, 0, 0};
      window.Grid()->Graph(1)->SelectCurveRecord(0);
      window.actEditCurveSelectionExecute();
    });
    OpenGradingWindow(opening, result, state, 1, true);
  }
  EXPECT_EQ(result, 2);
  ASSERT_TRUE(state.Held);
  QStringList texts;
  double fault = 0, rating = 0;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    auto &window = static_cast<TPGCurvesForm &>(dialog);
    for (int i = 0; i < window.Texts().Count(); ++i)
      texts << window.Texts().GetText(i)->Rec.Text;
    fault = window.FaultLines()[0];
    rating = window.Grid()->Graph(1)->Rating;
    Boxes.QueueAnswer(mbNo);
    window.actFileCloseExecute();
  });
  OpenGradingWindow(opening, result, state, 1, true);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(texts, QStringList{"Kept"});
  EXPECT_DOUBLE_EQ(fault, 4000);
  EXPECT_DOUBLE_EQ(rating, 63) << "the fuse's changed rating comes back";
}
