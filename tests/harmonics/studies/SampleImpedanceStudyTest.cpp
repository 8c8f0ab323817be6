// The harmonic impedance study of the shipped sample, run as a user runs it (Calculate,
// Harmonic Impedance, a single point study at PRIMARY with two transfer busbars) on the real
// engine; the stored curves read back, drawn, and checked against the infeed's impedance
// worked out by hand from the sample's data.
#include "harmonics/studies/StudyImpedance.h"

#include "components/reports/GraphSaveAs.h"
#include "diagram/ResultForms.h"
#include "diagram/StudyQueue.h"
#include "harmonics/results/HarmImpedanceBlob.h"
#include "harmonics/studies/BusHarmImpedanceColl.h"
#include "harmonics/studies/HarmonicGraphs.h"
#include "harmonics/studies/zrHarmonicGraphBox.h"
#include "tests/support/SampleLoadFlow.h"
#include "tests/support/SourcePaths.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <QtEndian>

#include <cmath>
#include <complex>

namespace {

using Complex = std::complex<double>;

class SampleImpedanceStudyTest : public SampleLoadFlowTest {
protected:
  void SetUp() override {
    SampleLoadFlowTest::SetUp();
    InstallImpedanceStudyCommands();
  }
  void TearDown() override {
    RegisterStudyStarter(stHarmonicImpedance, nullptr);
    SampleLoadFlowTest::TearDown();
  }
  // A single point study at PRIMARY with transfer busbars SUB-A 11 and SUB-A LV from harmonic
  // 1 to 25 in steps of 0.5, run from the Calculate menu; false when it did not finish.
  bool RunPrimaryScan() {
    Boxes.Clear();
    Main->RunCommand(QStringLiteral("m_5_5"));
    TFrm_StudyImpedance *form = ImpedanceForm();
    if (!form)
      return false;
    form->DBEd_StudyTitle->setText(QStringLiteral("PRIMARY scan"));
    emit form->DBEd_StudyTitle->textEdited(form->DBEd_StudyTitle->text());
    if (!form->MakeInjectionBusbar(1, false) || !form->ToggleTransferBusbar(2, false) ||
        !form->ToggleTransferBusbar(4, false))
      return false;
    form->DBEdit_HarmMin->setText("1");
    form->DBEdit_HarmMax->setText("25");
    form->DBEdit_HarmInt->setText("0.5");
    QDir().mkpath(QString::fromUtf8(sourcepaths::RenderDir()));
    form->grab().save(QString::fromUtf8(sourcepaths::RenderDir()) + "/harmonic_impedance_setup.png");
    EXPECT_EQ(form->Label_TransBusbars->text(), "SUB-A 11, SUB-A LV");
    form->But_Run->click();
    Settle();
    if (ImpedanceForm())
      return false;
    for (const QString &text : Boxes.Texts())
      ADD_FAILURE() << "message shown: " << text.toStdString();
    return true;
  }
  static TFrm_StudyImpedance *ImpedanceForm() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TFrm_StudyImpedance *>(w); form && form->isVisible())
        return form;
    return nullptr;
  }
};

// The grid infeed behind PRIMARY: 250 MVA at X/R 10 on the 100 MVA base; the loads, 0.72 MW at
// 0.95 pf in all, draw as admittances in parallel.
Complex PrimaryImpedance() {
  const Complex grid = std::polar(100.0 / 250, std::atan(10.0));
  return 1.0 / (1.0 / grid + Complex(0.72, -0.72 * std::tan(std::acos(0.95))) / 100.0);
}

} // namespace

TEST_F(SampleImpedanceStudyTest, ASinglePointStudyStoresItsCurvesAndTheGraphBoxDrawsThem) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(RunPrimaryScan()) << BoxTexts(Boxes);
  constexpr int N = 49, T = 2;
  TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, SampleNet, SampleState));
  sr.SetReadOnly(true);
  sr.Open();
  ASSERT_TRUE(sr.FindKey({SampleNet, SampleState, stHarmonicImpedance, 1, 0, 0}));
  EXPECT_EQ(sr.FieldByName("INTVAL1").AsInteger(), N);
  EXPECT_FALSE(sr.FieldByName("LISTING_1").AsBytes().isEmpty());
  const QByteArray blob = sr.FieldByName("EXTRADATA1").AsBytes();
  ASSERT_EQ(blob.size(), 4 * N + 12 + 8 * N + 4 + T * (12 + 8 * N));
  const int busbars = sr.FieldByName("INTVAL2").AsInteger();
  EXPECT_GE(busbars, 4);

  // The curves as the graph window reads them back.
  std::vector<float> harmonics(N);
  int offset = 0;
  ReadSinglesFromBlob(blob, N, harmonics.data(), offset);
  EXPECT_FLOAT_EQ(harmonics[0], 1.0f);
  EXPECT_FLOAT_EQ(harmonics[N - 1], 25.0f);
  QStringList names;
  std::vector<std::vector<TImpedancePair>> curves;
  const auto readCurve = [&] {
    names << QString::fromLatin1(blob.mid(offset, 12));
    offset += 12;
    curves.emplace_back(N);
    ReadImpedancePairsFromBlob(blob, N, curves.back().data(), offset);
  };
  readCurve();
  ASSERT_EQ(qFromLittleEndian<int32_t>(blob.constData() + offset), T);
  offset += 4;
  for (int k = 0; k < T; ++k)
    readCurve();
  EXPECT_EQ(offset, blob.size());
  EXPECT_EQ(names[0].trimmed(), "PRIMARY");

  // At the fundamental PRIMARY sees the infeed and the loads in parallel; at the second
  // harmonic the infeed's reactance has doubled, its resistance not.
  const Complex z1 = PrimaryImpedance();
  EXPECT_NEAR(curves[0][0].Magnitude, std::abs(z1), 0.01 * std::abs(z1));
  EXPECT_NEAR(curves[0][0].Angle, std::arg(z1) * 180 / M_PI, 1.0);
  const Complex grid = std::polar(100.0 / 250, std::atan(10.0));
  const Complex grid2(grid.real(), 2 * grid.imag());
  EXPECT_NEAR(curves[0][2].Magnitude, std::abs(grid2), 0.05 * std::abs(grid2));

  // Every busbar's curve, read back whole; PRIMARY's is the injection curve.
  QWidget panel;
  QProgressBar bar(&panel);
  TBusHarmImpedanceColl coll(N);
  coll.Load(SampleNet, SampleState, 1, &bar);
  EXPECT_EQ(coll.Count(), busbars);
  bool primaryFound = false;
  for (int i = 0; i < coll.Count(); ++i)
    if (coll.GetItem(i)->SeqNo == 1) {
      primaryFound = true;
      EXPECT_FLOAT_EQ(coll.GetItem(i)->Pairs[0].Magnitude, curves[0][0].Magnitude);
    }
  EXPECT_TRUE(primaryFound);

  // The graph box fed the blob draws the three curves.
  panel.resize(900, 600);
  TzrHarmonicGraphBox box(&panel);
  box.SetupGraph(SampleNet, SampleState, 1 + T, N, harmonics.data(), "PRIMARY scan", GetMessageText(5, 8024, 18));
  for (size_t k = 0; k < curves.size(); ++k)
    box.AddImpedance(names[int(k)], curves[k].data());
  box.FinishCurves();
  panel.show();
  const QImage image = box.PaintBox()->grab().toImage();
  QDir().mkpath(QString::fromUtf8(sourcepaths::RenderDir()));
  image.save(QString::fromUtf8(sourcepaths::RenderDir()) + "/harmonic_impedance_sample.png");
  for (int n = 1; n <= 1 + T; ++n) {
    ASSERT_NE(box.GetCurve(n), nullptr);
    EXPECT_EQ(box.GetCurve(n)->Points().size(), size_t(N));
  }
}

// The display opens the graph window on the run's results: PRIMARY's curve is the infeed and
// the loads in parallel at the fundamental, the infeed with its reactance doubled at the second
// harmonic, as worked by hand; the window and its printed page are rendered.
TEST_F(SampleImpedanceStudyTest, TheGraphWindowShowsPrimarysCurveAsWorkedByHand) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(RunPrimaryScan()) << BoxTexts(Boxes);
  auto *form = qobject_cast<THGForm *>(FindResultForm(*window, stHarmonicImpedance));
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  ASSERT_EQ(form->CurveCount(), 3);
  EXPECT_EQ(form->Label_InjBus_val->text().trimmed(), "PRIMARY");
  EXPECT_EQ(form->Label_TransBus_val[0]->text().trimmed(), "SUB-A 11");
  const ThgGraph *primary = form->GraphBox()->GetCurve(1);
  ASSERT_NE(primary, nullptr);
  ASSERT_EQ(primary->Pairs.size(), 49u);
  const Complex z1 = PrimaryImpedance();
  EXPECT_NEAR(primary->Pairs[0].Magnitude, std::abs(z1), 0.01 * std::abs(z1));
  const Complex grid = std::polar(100.0 / 250, std::atan(10.0));
  const Complex grid2(grid.real(), 2 * grid.imag());
  EXPECT_NEAR(primary->Pairs[2].Magnitude, std::abs(grid2), 0.05 * std::abs(grid2));
  EXPECT_EQ(form->Label_MinHarm_val->text(), "1.00");
  EXPECT_EQ(form->Label_MaxHarm_val->text(), "25.00");

  form->resize(1000, 620);
  form->show();
  Settle();
  EXPECT_EQ(primary->Points().size(), 49u);
  const QString renders = QString::fromUtf8(sourcepaths::RenderDir());
  QDir().mkpath(renders);
  form->grab().save(renders + "/harmonic_impedance_graph_window.png");
  QImage page(GraphPageWidth, GraphPageHeight, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  TGraphSaveAs(*form, THGForm::GraphKind, true).CopyToCanvas(painter, false, 1.0);
  painter.end();
  page.save(renders + "/harmonic_impedance_graph_page.png");
}
