// The fault study of the shipped sample, run as a user runs it (Calculate, Fault, a three-phase
// fault at every busbar) on the real engine, against the fault currents worked out by hand from
// the sample's data.

#include "studies/FaultStudy.h"

#include "components/ValidatedEdits.h"
#include "components/foundation/ColourConversions.h"
#include "components/foundation/qvPanels.h"

#include "components/pictures/qvDialogs.h"
#include "network/core/ElementRecords.h"
#include "network/core/HotspotCollection.h"
#include "office/qvTableGrid.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ResultsTablePages.h"
#include "tests/support/SampleLoadFlow.h"
#include "tests/support/SourcePaths.h"

#include <QApplication>
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

using Complex = std::complex<double>;

constexpr double BaseMva = 100;
constexpr double HvKv = 11, LvKv = 0.4;

// Per unit on the study base of an impedance in ohms at a voltage.
Complex PerUnit(Complex ohms, double kv) { return ohms / (kv * kv / BaseMva); }
double BaseKa(double kv) { return BaseMva / (std::sqrt(3.0) * kv); }

// The grid infeed: 250 MVA at X/R 10 behind PRIMARY.
Complex GridImpedance() { return std::polar(BaseMva / 250, std::atan(10.0)); }
// OHL-A, 4.5 km of 0.30 + j0.33 ohm/km, and CAB-B, 2.2 km of 0.164 + j0.09 ohm/km, in
// parallel from PRIMARY to the node SUB-A 11 and SUB-B 11 share through the closed section.
Complex FeederImpedance() {
  const Complex line = PerUnit(4.5 * Complex(0.30, 0.33), HvKv);
  const Complex cable = PerUnit(2.2 * Complex(0.164, 0.09), HvKv);
  return line * cable / (line + cable);
}
// TX-A: 1 + j5.92 % on 1 MVA, rated 11/0.415 kV against the 0.4 kV busbar: seen from its LV
// busbar in per unit of 0.4 kV it is scaled by the square of 0.415/0.4, as is all behind it.
Complex TransformerImpedance() { return Complex(1.0, 5.92) / 100.0 * BaseMva / 1.0; }
constexpr double LvRatio = 0.415 / LvKv;

class SampleFaultStudyTest : public SampleLoadFlowTest {
protected:
  TFaultStudyForm *FaultForm() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TFaultStudyForm *>(w); form && form->isVisible())
        return form;
    return nullptr;
  }
  // Calculate > Fault: a study of the title, fault type (combo index) and fault option given,
  // at a busbar for the first option, run from the form. False with the failure recorded when
  // the form did not close.
  bool RunFaultStudy(const QString &title, int faultType, int option, int busbar = 0) {
    Boxes.Clear();
    Main->RunCommand(QStringLiteral("m_5_2"));
    TFaultStudyForm *form = FaultForm();
    if (!form) {
      ADD_FAILURE() << "no fault study form: " << BoxTexts(Boxes);
      return false;
    }
    form->DBEdit_Title->setText(title);
    emit form->DBEdit_Title->textEdited(form->DBEdit_Title->text());
    form->ComboBox_FaultType->setCurrentIndex(faultType);
    emit form->ComboBox_FaultType->activated(faultType);
    form->FaultOptionItems->button(option)->click();
    if (busbar > 0)
      form->GetLocationPickCallback()(tcBusbar, busbar, true);
    form->Button_Run->click();
    Settle();
    for (const QString &text : Boxes.Texts())
      ADD_FAILURE() << "message shown: " << text.toStdString();
    return FaultForm() == nullptr;
  }
  // The busbar's stored result of fault study 1.
  double FaultReal(int seqNo, int column) {
    TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, SampleNet, SampleState));
    er.SetReadOnly(true);
    er.Open();
    EXPECT_TRUE(er.FindKey({SampleNet, SampleState, stFault, 1, 0, tcBusbar, seqNo, 0, 0})) << "busbar " << seqNo;
    return er.FieldByName(QStringLiteral("REALVAL%1").arg(column)).AsFloat();
  }
  // The current (kA) a three-phase fault draws at a busbar of the voltage and Thevenin
  // impedance given, from the pre-fault voltage the busbar's row holds.
  double ExpectedKa(int seqNo, Complex thevenin, double kv) {
    return FaultReal(seqNo, 10) / std::abs(thevenin) * BaseKa(kv);
  }
};

// The sample shows after each study what a network shows by default: after a fault study its
// fault values, without the user ticking them first.
TEST_F(SampleFaultStudyTest, TheSampleShowsTheDefaultResultItemsOfEveryStudy) {
  ASSERT_NE(RunLoadFlow(), nullptr);
  TTable vo(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::VO, SampleNet));
  vo.SetReadOnly(true);
  vo.Open();
  TResultSelection shown, defaults;
  shown.LoadFromRecord(vo);
  defaults.LoadDefaults();
  std::vector<TResultItem> stored = shown.Items(), expected = defaults.Items();
  std::sort(stored.begin(), stored.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(stored, expected);
  EXPECT_TRUE(shown.Contains(stFault, tcBusbar, 1));
}

TEST_F(SampleFaultStudyTest, AThreePhaseSurveyDrawsTheSourceVoltageOverTheTheveninImpedance) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  // A survey's busbars show the items of kind 130; those of kind 1 are a single fault's.
  SelectResultItems({{stFault, 130, 11}, {stFault, 130, 12}, {stFault, tcBusbar, 1}});
  Boxes.Clear();
  Main->RunCommand(QStringLiteral("m_5_2"));
  TFaultStudyForm *form = FaultForm();
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  form->DBEdit_Title->setText(QStringLiteral("Three-phase survey"));
  emit form->DBEdit_Title->textEdited(form->DBEdit_Title->text());
  form->ComboBox_FaultType->setCurrentIndex(3);
  emit form->ComboBox_FaultType->activated(3);
  form->FaultOptionItems->button(1)->click();
  EXPECT_FALSE(form->GroupBox_Location->isVisibleTo(form));
  form->Button_Run->click();
  Settle();
  ASSERT_EQ(FaultForm(), nullptr);
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << "message shown: " << text.toStdString();

  // PRIMARY: the infeed, 13.12 kA at 1 pu; its X/R of 10 lowered by the loads' conductance,
  // 0.72 MW at 0.95 pf in all, drawing as admittances in parallel (about 9.73).
  EXPECT_NEAR(FaultReal(1, 11), ExpectedKa(1, GridImpedance(), HvKv), 0.01 * FaultReal(1, 11));
  const Complex primary = 1.0 / (1.0 / GridImpedance() + Complex(0.72, -0.72 * std::tan(std::acos(0.95))) / BaseMva);
  EXPECT_NEAR(FaultReal(1, 13), primary.imag() / primary.real(), 0.01 * primary.imag() / primary.real());
  // SUB-A 11 and SUB-B 11, one node: the infeed and both feeders in parallel.
  const Complex hv = GridImpedance() + FeederImpedance();
  for (int busbar : {2, 3}) {
    SCOPED_TRACE(busbar);
    EXPECT_NEAR(FaultReal(busbar, 11), ExpectedKa(busbar, hv, HvKv), 0.01 * FaultReal(busbar, 11));
    EXPECT_NEAR(FaultReal(busbar, 13), hv.imag() / hv.real(), 0.05 * hv.imag() / hv.real());
  }
  // SUB-A LV: behind TX-A, with LOAD-A (600 kW at 0.95 pf) drawing as an admittance at the
  // pre-fault voltage in parallel.
  const double v = FaultReal(4, 10);
  const Complex load = Complex(0.6, -0.6 * std::tan(std::acos(0.95))) / BaseMva / (v * v);
  const Complex lv = 1.0 / (1.0 / ((hv + TransformerImpedance()) * LvRatio * LvRatio) + load);
  EXPECT_NEAR(FaultReal(4, 11), ExpectedKa(4, lv, LvKv), 0.015 * FaultReal(4, 11));

  // Shown on the diagram as study 2, its listing kept with the summary.
  EXPECT_EQ(window->ShownStudyType(), stFault);
  EXPECT_EQ(window->ShownStudySeq(), 1);
  const TElementHeaderRec *primaryLabel = window->Headers().FindElement(tcBusbar, 1);
  ASSERT_NE(primaryLabel, nullptr);
  ASSERT_TRUE(primaryLabel->ResultTexts[0]);
  EXPECT_EQ(primaryLabel->ResultTexts[0]->size(), 2);
  TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, SampleNet, SampleState));
  sr.SetReadOnly(true);
  sr.Open();
  ASSERT_TRUE(sr.FindKey({SampleNet, SampleState, stFault, 1, 0}));
  EXPECT_FALSE(sr.FieldByName(QStringLiteral("LISTING_1")).AsBytes().isEmpty());
  EXPECT_FALSE(sr.FieldByName(QStringLiteral("CSVLIST_1")).AsBytes().isEmpty());
  // Every busbar faulted in turn.
  EXPECT_FLOAT_EQ(sr.FieldByName(QStringLiteral("REALVAL19")).AsFloat(), 6);

  // Export Data / Results Listing > Study Results saves the listing as it was stored.
  QTemporaryDir out;
  TModalDialogAnswerer answer([&out](QDialog &dialog) {
    if (auto *save = qobject_cast<TqvSaveDialog *>(&dialog)) {
      EXPECT_EQ(save->Filter(), "Fault Study Results Files (*.csv)|*.csv");
      save->setDirectory(out.path());
      save->SetTypedName(QStringLiteral("survey"));
      QMetaObject::invokeMethod(save, "accept");
    }
  });
  Main->RunCommand(QStringLiteral("m_6_82"));
  QFile saved(out.filePath("survey.csv"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), sr.FieldByName(QStringLiteral("CSVLIST_1")).AsBytes());
}

// A phase-to-earth fault at SUB-A LV, worked by hand with the engine's conventions: the
// pre-fault state of tests/data/loadflow/eastfield (hand-solved there), loads drawing as
// admittances at their pre-fault voltages. Per unit on 100 MVA, the 0.4 kV side seen from
// its busbar (t = 0.415 / 0.4, an impedance behind the winding scaled by t²):
//   TX-A, TX-B: the library's 0.49967809 + j2.95809429 % per winding, 0.9993562 + j5.9161886 pu;
//   the 11 kV node: infeed and feeders, 0.281144 + j0.548546; in parallel with TX-B, CAB-P
//   (25.625 + j11.71875 on 0.4 kV) and LOAD-P (yP = 0.12 MW at 0.95 pf / 0.99588878²);
//   Z1 = Z2 = 1 / (1 / (t² (ZT + that)) + yA), yA = 0.6 MW at 0.95 pf / 1.01596213²:
//   1.599859 + j6.753829; Z0 = t² ZT = 1.075713 + j6.368222 (the delta keeps the rest out);
//   Ia = 3 × 1.01596213 / |2 Z1 + Z0| = 3.04788639 / 20.330517 = 0.149916 pu = 21.6386 kA,
// with the line charging (3.5e-4 pu in all), which the engine keeps; 21.6388 kA without it.
TEST_F(SampleFaultStudyTest, AnEarthFaultAtTheLowVoltageBoardIsTheHandValue) {
  ASSERT_NE(RunLoadFlow(), nullptr);
  ASSERT_TRUE(RunFaultStudy(QStringLiteral("Earth faults"), 0, 1));

  const double v4 = 1.01596213, v6 = 0.99588878;
  const double tanPhi = std::tan(std::acos(0.95));
  const Complex zt(0.9993562, 5.9161886);
  const Complex loadA = Complex(0.6, -0.6 * tanPhi) / BaseMva / (v4 * v4);
  const Complex loadP = Complex(0.12, -0.12 * tanPhi) / BaseMva / (v6 * v6);
  const Complex pillar = zt + (PerUnit(0.25 * Complex(0.164, 0.075), LvKv) + 1.0 / loadP) / (LvRatio * LvRatio);
  const Complex hv = 1.0 / (1.0 / (GridImpedance() + FeederImpedance()) + 1.0 / pillar);
  const Complex z1 = 1.0 / (1.0 / ((zt + hv) * LvRatio * LvRatio) + loadA);
  const Complex z0 = zt * LvRatio * LvRatio;
  const double handKa = 3.0 * v4 / std::abs(2.0 * z1 + z0) * BaseKa(LvKv);
  EXPECT_NEAR(handKa, 21.6388, 1e-4);
  EXPECT_NEAR(FaultReal(4, 11), handKa, 0.001 * handKa);
}

// A three-phase fault at SUB-A LV alone, then Results > Results Table: the fault table's
// columns show what their headings say. By hand, on 100 MVA with the loads left out (they
// draw under 1 % of the fault current): the fault current Vpre / |Zg + Zf + ZT| flows from the
// infeed through both feeders and TX-A, so PRIMARY keeps V1 = |Zf + ZT| / |Zg + Zf + ZT| of
// its voltage, OHL-A carries the share Zcable / (Zline + Zcable) of the 11 kV current, and the
// fault level at SUB-A LV is its pre-fault voltage over its Thevenin impedance.
TEST_F(SampleFaultStudyTest, TheResultsTableShowsAFaultsVoltagesCurrentsAndLevelUnderTheirHeadings) {
  ASSERT_NE(RunLoadFlow(), nullptr);
  ASSERT_TRUE(RunFaultStudy(QStringLiteral("At SUB-A LV"), 3, 0, 4));
  Main->RunCommand(QStringLiteral("m_6_900"));
  Settle();
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << "message shown: " << text.toStdString();

  TqvTableGrid *busbars = resultstables::Page("Frm_FaultResults", "Busbars");
  TqvTableGrid *lines = resultstables::Page("Frm_FaultResults", "Lines");
  ASSERT_NE(busbars, nullptr);
  ASSERT_NE(lines, nullptr);
  const Complex zt(0.9993562, 5.9161886);
  const Complex source = GridImpedance() + FeederImpedance() + zt;
  const double primaryV1 = FaultReal(1, 10) * std::abs(FeederImpedance() + zt) / std::abs(source);
  EXPECT_NEAR(resultstables::Cell(busbars, "PRIMARY", "V1"), primaryV1, 0.01 * primaryV1);
  EXPECT_NEAR(resultstables::Cell(busbars, "PRIMARY", "Va"), primaryV1, 0.01 * primaryV1);
  EXPECT_NEAR(resultstables::Cell(busbars, "SUB-A LV", "V1"), 0, 0.001);

  const double hvKa = FaultReal(1, 10) / std::abs(source) * BaseKa(HvKv);
  const Complex line = PerUnit(4.5 * Complex(0.30, 0.33), HvKv), cable = PerUnit(2.2 * Complex(0.164, 0.09), HvKv);
  const double lineKa = hvKa * std::abs(cable / (line + cable));
  EXPECT_NEAR(resultstables::Cell(lines, "OHL-A", "Ia"), lineKa, 0.02 * lineKa);
  EXPECT_NEAR(resultstables::Cell(lines, "OHL-A", "I1"), lineKa, 0.02 * lineKa);
  EXPECT_NEAR(resultstables::Cell(lines, "OHL-A", "3I0"), 0, 0.001);

  // As the survey's hand value: LOAD-A drawing as an admittance beside the source.
  const double v = FaultReal(4, 10);
  const Complex loadA = Complex(0.6, -0.6 * std::tan(std::acos(0.95))) / BaseMva / (v * v);
  const double lvMva = v * std::abs(1.0 / (source * LvRatio * LvRatio) + loadA) * BaseMva;
  EXPECT_NEAR(resultstables::Cell(busbars, "SUB-A LV", "Fault level"), lvMva, 0.02 * lvMva);

  // Highlighting Options: a rule "Fault level Greater Than 10 MVA in red" colours the faulted
  // busbar's level and no other. The dialog lives in the results table's library: driven through its widgets' names.
  TModalDialogAnswerer answer([](QDialog &dialog) {
    ASSERT_EQ(dialog.objectName(), "Frm_HighlightingOptions");
    dialog.findChild<QPushButton *>(QStringLiteral("But_Add"))->click();
    QGroupBox *rule = nullptr;
    for (QGroupBox *box : dialog.findChildren<QGroupBox *>())
      if (box->isVisible())
        rule = box;
    ASSERT_NE(rule, nullptr);
    const QList<QComboBox *> combos = rule->findChildren<QComboBox *>();
    ASSERT_EQ(combos.size(), 2);
    combos[0]->setCurrentIndex(combos[0]->findText(QStringLiteral("Fault level (MVA)")));
    combos[1]->setCurrentIndex(combos[1]->findText(QStringLiteral("Greater Than")));
    rule->findChild<TqvFloatEdit *>()->SetValue(10.0);
    rule->findChild<TzrSelectColourPanel *>()->SetColour(clRed);
    dialog.findChild<QPushButton *>(QStringLiteral("But_Ok"))->click();
  });
  busbars = resultstables::Page("Frm_FaultResults", "Busbars");
  QWidget *window = busbars->window();
  auto *highlighting = window->findChild<QAction *>(QStringLiteral("ActHighlighting"));
  ASSERT_NE(highlighting, nullptr);
  ASSERT_TRUE(highlighting->isEnabled());
  window->resize(900, 400);
  highlighting->trigger();
  Settle();
  EXPECT_EQ(answer.Seen.size(), 1);
  const int levelColumn = resultstables::Column(busbars, QStringLiteral("Fault level"));
  ASSERT_GE(levelColumn, 0);
  int red = 0;
  for (int r = busbars->FixedRows(); r < busbars->RowCount(); ++r) {
    const bool faulted = busbars->GetCellAsString(0, r) == QLatin1String("SUB-A LV");
    EXPECT_EQ(busbars->GetCellColour(levelColumn, r) == clRed, faulted) << busbars->GetCellAsString(0, r).toStdString();
    red += faulted;
  }
  EXPECT_EQ(red, 1);

  QDir().mkpath(QString::fromUtf8(sourcepaths::RenderDir()));
  EXPECT_TRUE(window->grab().save(QString::fromUtf8(sourcepaths::RenderDir()) + "/fault-results-table.png"));
}

} // namespace
