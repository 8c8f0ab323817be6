#include "libraryforms/records/LibraryTransformerForm.h"

#include "foundation/ProgramSettings.h"
#include "library/core/DosLibRecords.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "libraryforms/records/DosTransformerRecords.h"
#include "tests/support/DosRecordBytes.h"
#include "tests/support/HeldReadLock.h"
#include "tests/support/LibraryFormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <cmath>

namespace {

// One winding's values as the edits take them: MVA, kV, R, X, R0, X0.
struct TWindingValues {
  double MVA, KV, R, X, R0, X0;
  int Connection; // 1 YN, 2 Y, 3 D, 4 Z, 5 ZN
  double Angle;
};

// Picks an item of a list as a person would.
void Pick(QComboBox &list, int index) {
  list.setCurrentIndex(index);
  emit list.activated(index);
}
void PickText(QComboBox &list, const QString &text) {
  const int index = list.findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  Pick(list, index);
}

} // namespace

class LibraryTransformerFormTest : public LibraryFormTest {
protected:
  void TearDown() override {
    ProgramSettings.TxClassicAndNameplate = false;
    Library.reset();
    LibraryFormTest::TearDown();
  }

  // A classic key: the main record with the conversion indicator and its winding records.
  void AddTransformerKey(int id, const QString &name, const std::vector<TWindingValues> &windings, int indicator = 2,
                         const TValues &main = {}) {
    const int n = int(windings.size());
    AddKey(LibFolder(), "Lib", id, name, 4, n, 1);
    TValues mainValues = main;
    mainValues["INTVAL1"] = indicator;
    if (!mainValues.count("INTVAL4"))
      mainValues["INTVAL4"] = 0;
    AddData(LibFolder(), "Lib", id, 1, 0, 4, n, mainValues);
    for (int w = 1; w <= n; ++w) {
      const TWindingValues &v = windings[size_t(w - 1)];
      AddData(LibFolder(), "Lib", id, 1, w, 4, n,
              {{"REALVAL1", v.MVA}, {"REALVAL2", v.KV}, {"REALVAL3", v.Angle}, {"REALVAL4", v.R}, {"REALVAL5", v.X},
               {"REALVAL6", v.R0}, {"REALVAL7", v.X0}, {"INTVAL1", v.Connection}, {"INTVAL2", 3}});
    }
  }

  std::unique_ptr<TLibraryTransformerForm> Load(int windings, int mode, int keyId = 0, int entryMethod = 0) {
    Library.reset();
    Library = OpenLibrary(keyId);
    auto form = std::make_unique<TLibraryTransformerForm>(windings);
    form->SetLibrary(Library.get());
    form->TypeCode = 4;
    form->SubClass = windings;
    form->EditMode = mode;
    form->LibCode = keyId ? TqvLibCode::Make(keyId, 2) : 0;
    form->NewKeyId = NextKeyId;
    form->SetEntryMethod(entryMethod);
    EXPECT_TRUE(form->LoadWindow());
    return form;
  }

  static QComboBox &List(QWidget &form, const QString &name) { return *Control<QComboBox>(form, name); }
  static void SetWinding(QWidget &form, int w, const TWindingValues &v) {
    const double values[] = {v.MVA, v.KV, v.R, v.X, v.R0, v.X0};
    for (int e = 0; e < 6; ++e)
      Type(form, qPrintable(QString("E%1_%2").arg(w).arg(e + 1)), QString::number(values[e]));
    // The connection list runs D, Y, YN, Z, ZN.
    const int index[] = {-1, 2, 1, 0, 3, 4};
    Pick(List(form, QString("ComboBox_W%1_wType").arg(w)), index[v.Connection]);
  }
  // Types into an edit of the nameplate page and leaves it.
  static void Enter(QWidget &form, const char *edit, const QString &text) {
    Type(form, edit, text);
    emit Control<QLineEdit>(form, edit)->editingFinished();
  }
  static QString Shown(QWidget &form, const QString &name) { return Control<QLineEdit>(form, name)->text(); }
  bool Saved(const TLibraryForm &form) { return form.Saved() && form.result() == QDialog::Accepted; }
  int StoredWindingRows(int keyId, int version) {
    int rows = 0;
    for (int rec = 1; rec <= 4; ++rec)
      rows += DataValue(keyId, version, "KEYID", rec).isValid() ? 1 : 0;
    return rows;
  }

  std::unique_ptr<TLibDBTables> Library;
};

// The two ways of turning a clock number into winding angles give the same clock back, each
// angle being one of the lists', and the LV winding lagging by 30 degrees an hour.
TEST_F(LibraryTransformerFormTest, BothClockTablesKeepTheClockRule) {
  const double listed[] = {-180, -90, -30, -7.5, 0, 7.5, 30, 90, 180};
  const auto isListed = [&](double a) { return std::find(std::begin(listed), std::end(listed), a) != std::end(listed); };
  for (int clock = 0; clock < 12; ++clock) {
    const TClockAngles form = NameplateClockAngles(clock);
    const TWindingAngles model = PhaseShiftToWindingAngles(clock);
    EXPECT_EQ(PhaseShiftFromAngles(form.HV, form.LV), clock) << clock;
    EXPECT_EQ(PhaseShiftFromAngles(model.HV, model.LV), clock) << clock;
    EXPECT_EQ(std::fmod(form.LV - form.HV + 720, 360), std::fmod(30.0 * clock, 360)) << clock;
    EXPECT_TRUE(isListed(form.HV) && isListed(form.LV)) << clock;
  }
  EXPECT_EQ(NameplateClockAngles(11).HV, 30);
  EXPECT_EQ(NameplateClockAngles(11).LV, 0);
}

// 1 MVA 11/0.415 kV Dyn11 from its nameplate: Z = 6 % at X/R 5.92 gives by hand
// R = 6 / sqrt(1 + 5.92^2) = 0.99936 % and X = sqrt(36 - R^2) = 5.91619 %, shared evenly.
TEST_F(LibraryTransformerFormTest, ANameplateKeySavesItsMainRecordAndTwoWindings) {
  auto form = Load(2, TLibraryForm::emAdd);
  ASSERT_EQ(form->EntryMethod(), TLibraryTransformerForm::emNameplate);
  auto *pages = Control<QTabWidget>(*form, "PageControl1");
  EXPECT_TRUE(pages->isTabVisible(pages->indexOf(form->Tab_Nameplate)));
  EXPECT_FALSE(pages->isTabVisible(pages->indexOf(form->TabSheet1)));
  // With the option off the choice is not offered.
  EXPECT_FALSE(form->Rad_Nameplate->isVisibleTo(form.get()));
  Type(*form, "DBEdit_KeyName", "TX1000");
  Pick(List(*form, "ComboBox_WdgConnHV"), 0);
  Pick(List(*form, "ComboBox_WdgConnLV"), 2);
  Pick(List(*form, "ComboBox_PhaseShift"), 11);
  EXPECT_TRUE(Control<QGroupBox>(*form, "Grp_VectorGroup")->title().endsWith("(Dyn11)"));
  Enter(*form, "Ed_PowerRating", "1");
  Enter(*form, "Ed_HVVoltageRating", "11");
  Enter(*form, "Ed_LVVoltageRating", "0.415");
  Pick(List(*form, "ComboBox_PosSeqImpedanceEntryMethod"), 2);
  Enter(*form, "Ed_PosSeqImpedance", "6");
  Enter(*form, "Ed_PosSeqXtoRRatio", "5.92");
  Pick(List(*form, "ComboBox_ZeroSeqImpedanceEntryMethod"), 0);
  Click(*form, "OKBtn");
  ASSERT_TRUE(Saved(*form)) << (Boxes.Texts().empty() ? "" : Boxes.Texts().back().toStdString());

  const int id = TqvLibCode::GetKeyId(form->LibCode);
  const double r = 6 / std::sqrt(1 + 5.92 * 5.92), x = std::sqrt(36 - r * r);
  EXPECT_EQ(DataValue(id, 1, "INTVAL4").toInt(), 1);
  EXPECT_EQ(DataValue(id, 1, "INTVAL1").toInt(), 2);
  EXPECT_EQ(DataValue(id, 1, "REALVAL5").toDouble(), 6.0);
  EXPECT_EQ(DataValue(id, 1, "REALVAL6").toDouble(), 5.92);
  EXPECT_EQ(DataValue(id, 1, "REALVAL13").toDouble(), 2.0);
  EXPECT_EQ(StoredWindingRows(id, 1), 2);
  const struct {
    int Rec;
    double KV, Angle;
    int Connection;
  } windings[] = {{1, 11, 30, 3}, {2, 0.415, 0, 1}};
  for (const auto &w : windings) {
    SCOPED_TRACE(w.Rec);
    EXPECT_EQ(DataValue(id, 1, "REALVAL1", w.Rec).toDouble(), 1.0);
    EXPECT_NEAR(DataValue(id, 1, "REALVAL2", w.Rec).toDouble(), w.KV, 1e-12);
    EXPECT_EQ(DataValue(id, 1, "REALVAL3", w.Rec).toDouble(), w.Angle);
    EXPECT_EQ(DataValue(id, 1, "INTVAL1", w.Rec).toInt(), w.Connection);
    EXPECT_NEAR(DataValue(id, 1, "REALVAL4", w.Rec).toDouble(), r / 2, 1e-9);
    EXPECT_NEAR(DataValue(id, 1, "REALVAL5", w.Rec).toDouble(), x / 2, 1e-9);
    EXPECT_NEAR(DataValue(id, 1, "REALVAL6", w.Rec).toDouble(), r / 2, 1e-9);
    EXPECT_NEAR(DataValue(id, 1, "REALVAL7", w.Rec).toDouble(), x / 2, 1e-9);
    EXPECT_EQ(DataValue(id, 1, "SUBCLASS", w.Rec).toInt(), 2);
  }
  EXPECT_NEAR(r, 0.99936, 5e-6);
  EXPECT_NEAR(x, 5.91619, 5e-6);

  // Reopened as classic, the windings show what was saved.
  auto classic = Load(2, TLibraryForm::emEdit, id, TLibraryTransformerForm::emClassic);
  EXPECT_EQ(Shown(*classic, "E1_1"), "1");
  EXPECT_EQ(Shown(*classic, "E1_2"), "11");
  EXPECT_EQ(Shown(*classic, "E2_2"), "0.415");
  EXPECT_EQ(List(*classic, "ComboBox_W1_Angle").currentText(), "+30");
  EXPECT_EQ(List(*classic, "ComboBox_W2_Angle").currentText(), "0");
  EXPECT_EQ(List(*classic, "ComboBox_W1_wType").currentIndex(), 0);
  EXPECT_EQ(List(*classic, "ComboBox_W2_wType").currentIndex(), 2);
  EXPECT_NEAR(Shown(*classic, "E1_4").toDouble(), x / 2, 1e-9);
}

TEST_F(LibraryTransformerFormTest, AThreeWindingKeySavesThreeWindingRows) {
  auto form = Load(3, TLibraryForm::emAdd);
  EXPECT_EQ(form->EntryMethod(), TLibraryTransformerForm::emClassic);
  auto *pages = Control<QTabWidget>(*form, "PageControl1");
  EXPECT_FALSE(pages->isTabVisible(pages->indexOf(form->Tab_Nameplate)));
  EXPECT_FALSE(pages->isTabVisible(pages->indexOf(form->findChild<QWidget *>("TabSheet4"))));
  Type(*form, "DBEdit_KeyName", "T3");
  Pick(List(*form, "ComboBox_Convind"), 1);
  SetWinding(*form, 1, {30, 132, 0.3, 12, 0.3, 10, 1, 0});
  SetWinding(*form, 2, {30, 33, 0.2, -0.1, 0.2, 1, 1, 0});
  SetWinding(*form, 3, {10, 11, 0.1, 4, 0, 0, 3, 0});
  Click(*form, "OKBtn");
  ASSERT_TRUE(Saved(*form)) << (Boxes.Texts().empty() ? "" : Boxes.Texts().back().toStdString());
  const int id = TqvLibCode::GetKeyId(form->LibCode);
  EXPECT_EQ(StoredWindingRows(id, 1), 3);
  EXPECT_EQ(KeyValue(id, "SUBCLASS").toInt(), 3);
  // A negative branch reactance of the three-winding equivalent is kept.
  EXPECT_EQ(DataValue(id, 1, "REALVAL5", 2).toDouble(), -0.1);
  EXPECT_EQ(DataValue(id, 1, "REALVAL2", 3).toDouble(), 11.0);
  EXPECT_EQ(DataValue(id, 1, "INTVAL1", 3).toInt(), 3);
  EXPECT_EQ(DataValue(id, 1, "INTVAL2", 3).toInt(), 2);
  EXPECT_EQ(DataValue(id, 1, "SUBCLASS", 3).toInt(), 3);
}

// The checks of the windings in edit mode: what is changed, and the message the save gives
// (none: saved).
TEST_F(LibraryTransformerFormTest, WindingChecks) {
  const struct TCase {
    const char *What;
    int Windings;
    int Indicator;
    std::function<void(TLibraryTransformerForm &)> Change;
    const char *Message; // a part of the box's text; nullptr: saved
  } cases[] = {
      {"delta at 7.5", 2, 2,
       [](TLibraryTransformerForm &f) {
         PickText(List(f, "ComboBox_W2_Angle"), QString("+7") + DecimalSeparator() + "5");
         Pick(List(f, "ComboBox_W2_wType"), 0);
       },
       "does not suit the winding's connection"},
      {"star at 7.5", 2, 2,
       [](TLibraryTransformerForm &f) { PickText(List(f, "ComboBox_W2_Angle"), QString("+7") + DecimalSeparator() + "5"); },
       nullptr},
      {"zigzag at 181", 2, 2,
       [](TLibraryTransformerForm &f) {
         Pick(List(f, "ComboBox_W2_wType"), 4);
         List(f, "ComboBox_W2_Angle").setEditText("181");
       },
       "greater than -180 and less than 180"},
      {"X -0.1 of two windings", 2, 2, [](TLibraryTransformerForm &f) { Type(f, "E1_4", "-0.1"); }, "must be at least 0.0"},
      {"X -0.1 of three windings", 3, 2, [](TLibraryTransformerForm &f) { Type(f, "E1_4", "-0.1"); }, nullptr},
      {"R 0 and X 0.000005 on the study base", 2, 3,
       [](TLibraryTransformerForm &f) {
         Type(f, "E1_3", "0");
         Type(f, "E1_4", "0.000005");
       },
       "R (p.u.) + X (p.u.) must be at least 0.00001"},
      {"R 0 and X 0.00001 on the study base", 2, 3,
       [](TLibraryTransformerForm &f) {
         Type(f, "E1_3", "0");
         Type(f, "E1_4", "0.00001");
       },
       nullptr},
      {"no rating", 2, 2, [](TLibraryTransformerForm &f) { Type(f, "E2_1", "0"); }, "Rating (MVA) must be greater than 0"},
      {"negative R0", 2, 2, [](TLibraryTransformerForm &f) { Type(f, "E2_5", "-1"); }, "R0 (%) must be at least 0"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    std::vector<TWindingValues> windings = {{10, 11, 0.5, 3, 0.5, 3, 3, 0}, {10, 0.4, 0.5, 3, 0.5, 3, 2, 0}};
    if (c.Windings == 3)
      windings.push_back({5, 3.3, 0.5, 3, 0.5, 3, 3, 0});
    AddTransformerKey(2, "T1", windings, c.Indicator);
    auto form = Load(c.Windings, TLibraryForm::emEdit, 2);
    Boxes.Clear();
    c.Change(*form);
    Click(*form, "OKBtn");
    if (!c.Message) {
      EXPECT_TRUE(Saved(*form)) << (Boxes.Texts().empty() ? "" : Boxes.Texts().back().toStdString());
      EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 2);
      EXPECT_EQ(StoredWindingRows(2, 2), c.Windings);
      continue;
    }
    EXPECT_FALSE(form->Saved());
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_TRUE(Boxes.Texts()[0].contains(c.Message)) << Boxes.Texts()[0].toStdString();
    EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1);
  }
}

TEST_F(LibraryTransformerFormTest, DifferentRatingsAskAndNoKeepsTheWindow) {
  AddTransformerKey(2, "T1", {{10, 11, 0.5, 3, 0.5, 3, 3, 0}, {12, 0.4, 0.5, 3, 0.5, 3, 1, 0}});
  auto form = Load(2, TLibraryForm::emEdit, 2);
  Type(*form, "E1_3", "0.6");
  Boxes.QueueAnswer(mbNo);
  Click(*form, "OKBtn");
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], GetMessageText(5, 8012, 25));
  EXPECT_FALSE(form->Saved());
  EXPECT_NE(form->result(), QDialog::Accepted);
  EXPECT_EQ(Shown(*form, "E1_3"), "0.6");
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1);
  Boxes.QueueAnswer(mbYes);
  Click(*form, "OKBtn");
  EXPECT_TRUE(Saved(*form));
  EXPECT_EQ(DataValue(2, 2, "REALVAL4", 1).toDouble(), 0.6);
}

// INTVAL2 of a winding follows its impedances, except that zero-sequence values alone leave it.
TEST_F(LibraryTransformerFormTest, SequenceDataOfTheWindings) {
  AddTransformerKey(2, "T1", {{10, 11, 0.5, 3, 0.5, 3, 3, 0}, {10, 0.4, 0.5, 3, 0.5, 3, 2, 0}});
  auto form = Load(2, TLibraryForm::emEdit, 2);
  for (const char *edit : {"E1_3", "E1_4"})
    Type(*form, edit, "0");
  Type(*form, "E1_5", "0.1");
  Type(*form, "E2_5", "0");
  Type(*form, "E2_6", "0");
  Click(*form, "OKBtn");
  ASSERT_TRUE(Saved(*form));
  EXPECT_EQ(DataValue(2, 2, "INTVAL2", 1).toInt(), 3);
  EXPECT_EQ(DataValue(2, 2, "INTVAL2", 2).toInt(), 2);
}

TEST_F(LibraryTransformerFormTest, AnAngleAloneSavesANewVersion) {
  AddTransformerKey(2, "T1", {{10, 11, 0.5, 3, 0.5, 3, 3, 0}, {10, 0.4, 0.5, 3, 0.5, 3, 1, 0}});
  {
    auto form = Load(2, TLibraryForm::emEdit, 2);
    Click(*form, "OKBtn");
    EXPECT_TRUE(Saved(*form));
    EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1);
  }
  auto form = Load(2, TLibraryForm::emEdit, 2);
  PickText(List(*form, "ComboBox_W1_Angle"), "+30");
  Click(*form, "OKBtn");
  ASSERT_TRUE(Saved(*form));
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 2);
  EXPECT_EQ(DataValue(2, 2, "REALVAL3", 1).toDouble(), 30.0);
  EXPECT_EQ(DataValue(2, 2, "REALVAL3", 2).toDouble(), 0.0);
  EXPECT_EQ(StoredWindingRows(2, 2), 2);
  EXPECT_EQ(StoredWindingRows(2, 1), 2);
}

// A duplicate is a key of its own with the windings of the key it came from.
TEST_F(LibraryTransformerFormTest, ADuplicateTakesTheWindings) {
  AddTransformerKey(2, "T1", {{10, 11, 0.5, 3, 0.5, 3, 3, 30}, {10, 0.4, 0.4, 2, 0.3, 1, 1, 0}});
  auto form = Load(2, TLibraryForm::emDuplicate, 2);
  Type(*form, "DBEdit_KeyName", "T2");
  Click(*form, "OKBtn");
  ASSERT_TRUE(Saved(*form)) << (Boxes.Texts().empty() ? "" : Boxes.Texts().back().toStdString());
  const int id = TqvLibCode::GetKeyId(form->LibCode);
  ASSERT_NE(id, 2);
  EXPECT_EQ(KeyValue(id, "KEYNAME").toString(), "T2");
  EXPECT_EQ(StoredWindingRows(id, 1), 2);
  EXPECT_EQ(DataValue(id, 1, "REALVAL3", 1).toDouble(), 30.0);
  EXPECT_EQ(DataValue(id, 1, "REALVAL4", 2).toDouble(), 0.4);
  EXPECT_EQ(DataValue(id, 1, "REALVAL7", 2).toDouble(), 1.0);
  // The key it came from is as it was.
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1);
  EXPECT_EQ(StoredWindingRows(2, 1), 2);
}

// Star on winding 1 and grounded star on winding 2 give the core page.
class TransformerCoreTest : public LibraryTransformerFormTest {
protected:
  std::unique_ptr<TLibraryTransformerForm> CoreKey(int indicator, const TValues &main = {}) {
    AddTransformerKey(2, "T1", {{1, 11, 0.5, 3, 0.5, 3, 2, 0}, {1, 0.415, 0.5, 3, 0.5, 3, 1, 0}}, indicator, main);
    return Load(2, TLibraryForm::emEdit, 2);
  }
};

TEST_F(TransformerCoreTest, NoPseudoImpedanceIsRefusedOnTheCorePage) {
  auto form = CoreKey(2, {{"INTVAL3", 1}});
  auto *pages = Control<QTabWidget>(*form, "PageControl1");
  ASSERT_TRUE(pages->isTabVisible(pages->indexOf(form->Tab_Core)));
  EXPECT_TRUE(form->Chk_CoreConst->isChecked());
  Type(*form, "E1_3", "0.6");
  Click(*form, "OKBtn");
  EXPECT_FALSE(form->Saved());
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("Pseudo delta tertiary impedance must be greater than 0.0")) << Boxes.Texts()[0].toStdString();
  EXPECT_EQ(pages->currentWidget(), form->Tab_Core);
}

TEST_F(TransformerCoreTest, ASmallPseudoImpedanceAsks) {
  // 0.3 per unit on the grounded-star winding's own rating.
  auto form = CoreKey(1, {{"INTVAL3", 1}, {"REALVAL3", 0.0}, {"REALVAL4", 0.3}});
  Type(*form, "E1_3", "0.6");
  Boxes.QueueAnswer(mbNo);
  Click(*form, "OKBtn");
  EXPECT_FALSE(form->Saved());
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], GetMessageText(5, 8012, 26));
}

TEST_F(TransformerCoreTest, UntickingBlanksThePseudoImpedance) {
  auto form = CoreKey(2, {{"INTVAL3", 1}, {"REALVAL3", 1.0}, {"REALVAL4", 10.0}});
  form->Chk_CoreConst->click();
  EXPECT_EQ(form->Lab_Fault_kA_val->text(), "0 kA");
  EXPECT_TRUE(form->DBEd_PseudoR->text().isEmpty());
  Click(*form, "OKBtn");
  ASSERT_TRUE(Saved(*form));
  EXPECT_EQ(DataValue(2, 2, "INTVAL3").toInt(), 0);
  EXPECT_TRUE(DataValue(2, 2, "REALVAL3").isNull());
  EXPECT_TRUE(DataValue(2, 2, "REALVAL4").isNull());
}

// Per cent on the own rating of 1 MVA is per unit on 100 MVA unchanged: Z1 = Z2 = 0.5 + j3,
// Zp = 1 + j10, so Zsum = 2 Z1 + 2 Z2 + Zp = 3 + j22, |I| = 3 / 22.2036 = 0.135113 p.u., and
// at 0.415 kV the base current is 100 / (sqrt(3) x 0.415) = 139.1205 kA: 18.797 kA.
TEST_F(TransformerCoreTest, TheFaultCurrentEstimateAgreesWithAHandCalculation) {
  auto form = CoreKey(2, {{"INTVAL3", 1}, {"REALVAL3", 1.0}, {"REALVAL4", 10.0}});
  form->Tab_CoreShow();
  EXPECT_EQ(form->Lab_Fault_kA_val->text(), "18.797 kA");
  TWindingImpedance w1{0.5, 3, 1, 11}, w2{0.5, 3, 1, 0.415}, pseudo{1, 10, 1, 0.415};
  EXPECT_NEAR(*PseudoTertiaryFaultKA(2, w1, w2, pseudo), 18.797, 5e-4);
  // In ohms (indicator 5) at 0.415 kV: 100 / 0.415^2 = 580.64 p.u. per ohm on 100 MVA.
  const double ohm = 0.415 * 0.415 / 100;
  TWindingImpedance o1{0.5 * ohm, 3 * ohm, 1, 0.415}, o2 = o1, op{ohm, 10 * ohm, 1, 0.415};
  EXPECT_NEAR(*PseudoTertiaryFaultKA(5, o1, o2, op), 18.797, 5e-4);
  EXPECT_FALSE(PseudoTertiaryFaultKA(2, {0, 0, 1, 11}, {0, 0, 1, 0.4}, {0, 0, 1, 0.4}));
}

class TransformerNameplateTest : public LibraryTransformerFormTest {};

TEST_F(TransformerNameplateTest, AClassicKeyOpensClassic) {
  AddTransformerKey(2, "T1", {{10, 11, 0.5, 3, 0.5, 3, 3, 0}, {10, 0.4, 0.5, 3, 0.5, 3, 1, 0}});
  auto form = Load(2, TLibraryForm::emEdit, 2);
  EXPECT_EQ(form->EntryMethod(), TLibraryTransformerForm::emClassic);
  auto *pages = Control<QTabWidget>(*form, "PageControl1");
  EXPECT_FALSE(pages->isTabVisible(pages->indexOf(form->Tab_Nameplate)));
  EXPECT_TRUE(pages->isTabVisible(pages->indexOf(form->TabSheet1)));
}

TEST_F(TransformerNameplateTest, UnequalRatingsRefuseTheSwitch) {
  ProgramSettings.TxClassicAndNameplate = true;
  AddTransformerKey(2, "T1", {{10, 11, 0.5, 3, 0.5, 3, 3, 0}, {12, 0.4, 0.5, 3, 0.5, 3, 1, 0}});
  auto form = Load(2, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(form->Rad_Nameplate->isVisibleTo(form.get()));
  form->Rad_Nameplate->click();
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], GetMessageText(5, 8012, 291));
  EXPECT_TRUE(form->Rad_Classic->isChecked());
  EXPECT_EQ(form->EntryMethod(), TLibraryTransformerForm::emClassic);
}

// Switched to nameplate, the windings' angles give the clock number: -180 and +180 are the
// same phase, clock 0.
TEST_F(TransformerNameplateTest, TheSwitchReadsTheWindings) {
  ProgramSettings.TxClassicAndNameplate = true;
  AddTransformerKey(2, "T1", {{10, 11, 0.5, 3, 0.5, 3, 1, -180}, {10, 0.4, 0.3, 2, 1, 4, 1, 180}});
  auto form = Load(2, TLibraryForm::emEdit, 2);
  form->Rad_Nameplate->click();
  ASSERT_TRUE(Boxes.Texts().empty()) << Boxes.Texts()[0].toStdString();
  EXPECT_EQ(form->EntryMethod(), TLibraryTransformerForm::emNameplate);
  EXPECT_EQ(List(*form, "ComboBox_PhaseShift").currentIndex(), 0);
  EXPECT_EQ(form->Nameplate()->PhaseShift(), 0);
  // R+ = 0.5 + 0.3, X+ = 3 + 2; the zero sequence differs, so it is given as R0 and X0.
  EXPECT_EQ(Shown(*form, "Ed_PosSeqResistance"), "0.8");
  EXPECT_EQ(Shown(*form, "Ed_PosSeqReactance"), "5");
  EXPECT_EQ(List(*form, "ComboBox_PosSeqImpedanceEntryMethod").currentIndex(), 3);
  EXPECT_EQ(List(*form, "ComboBox_ZeroSeqImpedanceEntryMethod").currentIndex(), 2);
  EXPECT_EQ(Shown(*form, "Ed_ZeroSeqResistance"), "1.5");
  EXPECT_EQ(Shown(*form, "Ed_ZeroSeqReactance"), "7");
}

TEST_F(TransformerNameplateTest, RatingUnitsAndTheTypicalXToRMethod) {
  auto form = Load(2, TLibraryForm::emAdd);
  Enter(*form, "Ed_PowerRating", "10");
  Pick(List(*form, "ComboBox_RatingUnits"), 1);
  // The number is read again in the new units, not converted.
  EXPECT_EQ(Shown(*form, "Ed_PowerRating"), "10");
  EXPECT_EQ(form->Nameplate()->PowerRatingKVA(), 10.0);
  Enter(*form, "Ed_PowerRating", "400");
  Pick(List(*form, "ComboBox_PosSeqImpedanceEntryMethod"), 2);
  Pick(List(*form, "ComboBox_PosSeqImpedanceEntryMethod"), 1);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("must be at least 500")) << Boxes.Texts()[0].toStdString();
  EXPECT_EQ(List(*form, "ComboBox_PosSeqImpedanceEntryMethod").currentIndex(), 2);
  EXPECT_EQ(form->Nameplate()->PosSeqEntryMethod(), 2);
}

TEST_F(TransformerNameplateTest, ClockElevenSetsTheWindingAngles) {
  auto form = Load(2, TLibraryForm::emAdd);
  Enter(*form, "Ed_HVVoltageRating", "11");
  Enter(*form, "Ed_LVVoltageRating", "0.4");
  Pick(List(*form, "ComboBox_WdgConnHV"), 0);
  Pick(List(*form, "ComboBox_WdgConnLV"), 1);
  Pick(List(*form, "ComboBox_PhaseShift"), 11);
  EXPECT_EQ(List(*form, "ComboBox_W1_Angle").currentText(), "+30");
  EXPECT_EQ(List(*form, "ComboBox_W2_Angle").currentText(), "0");
  EXPECT_TRUE(Control<QGroupBox>(*form, "Grp_VectorGroup")->title().endsWith("(Dy11)"));
}

TEST_F(TransformerNameplateTest, ZeroSequenceAsPositiveShowsThePositiveValues) {
  auto form = Load(2, TLibraryForm::emAdd);
  Enter(*form, "Ed_PowerRating", "1");
  Pick(List(*form, "ComboBox_PosSeqImpedanceEntryMethod"), 3);
  Enter(*form, "Ed_PosSeqResistance", "1");
  Enter(*form, "Ed_PosSeqReactance", "6");
  Pick(List(*form, "ComboBox_ZeroSeqImpedanceEntryMethod"), 0);
  EXPECT_EQ(Shown(*form, "Ed_ZeroSeqResistance"), "1");
  EXPECT_EQ(Shown(*form, "Ed_ZeroSeqReactance"), "6");
  EXPECT_EQ(Shown(*form, "Ed_ZeroSeqXtoRRatio"), "6");
  // Z = sqrt(1 + 36).
  EXPECT_NEAR(Shown(*form, "Ed_ZeroSeqImpedance").toDouble(), std::sqrt(37.0), 1e-5);
  EXPECT_FALSE(Control<QLineEdit>(*form, "Ed_ZeroSeqResistance")->isEnabled());
}

TEST_F(LibraryTransformerFormTest, ASaveThatFailsKeepsTheWindowAndItsEntries) {
  AddTransformerKey(2, "T1", {{10, 11, 0.5, 3, 0.5, 3, 3, 0}, {10, 0.4, 0.5, 3, 0.5, 3, 1, 0}});
  auto form = Load(2, TLibraryForm::emEdit, 2);
  Type(*form, "E2_4", "3.5");
  {
    THeldReadLock reader(LibFolder() + "Lib_LD.DB");
    Click(*form, "OKBtn");
  }
  EXPECT_FALSE(form->Saved());
  EXPECT_NE(form->result(), QDialog::Accepted);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("Error saving library data"));
  EXPECT_EQ(StoredRows("LD"), 3);
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1);
  EXPECT_EQ(Shown(*form, "E2_4"), "3.5");
  // Once the library can be written, Accept saves what was entered.
  Click(*form, "OKBtn");
  ASSERT_TRUE(Saved(*form));
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 2);
  EXPECT_EQ(DataValue(2, 2, "REALVAL5", 2).toDouble(), 3.5);
  EXPECT_EQ(StoredWindingRows(2, 2), 2);
}

// ---------------------------------------------------------------------------------------------
// The conversion of DOS transformers through the form.

class TransformerDosConversionTest : public LibraryTransformerFormTest {
protected:
  void SetUp() override {
    LibraryTransformerFormTest::SetUp();
    Library = OpenLibrary();
    Form = std::make_unique<TLibraryTransformerForm>(2);
    Form->SetLibrary(Library.get());
    Form->TypeCode = 4;
    Form->NewKeyId = NextKeyId;
  }
  void TearDown() override {
    Form.reset();
    LibraryTransformerFormTest::TearDown();
  }
  // A two-winding DOS library transformer: main record first, windings at records 2 and 3.
  static QByteArray DosLibrary(float x0, char letter = 'G') {
    const auto winding = [](float kv, char l, float r, float x, float r0, float x00, int32_t next) {
      TDosRecordBytes w;
      w.Single(0, 1).Single(4, kv).Int32(8, uchar(l)).Single(16, r).Single(20, x).Single(24, r0).Single(28, x00);
      return w.Link(next);
    };
    TDosRecordBytes main;
    main.Int32(32, 2).Int32(36, 2).Link(2);
    return DosLibFileBytes({main, winding(11, 'D', 0.5f, 3, 0.5f, 3, 3), winding(0.415f, letter, 0, 0, 0.1f, x0, 0)});
  }
  bool Convert(const QByteArray &bytes, const QString &name = "TX1") {
    const TDosLibFile file(bytes);
    Form->DosDescription.clear();
    return Form->ConvertDosLibRecord({name, 4, 0}, file.Record(0), file, "OLDLIB");
  }
  std::unique_ptr<TLibraryTransformerForm> Form;
};

TEST_F(TransformerDosConversionTest, TheSameKeyTwiceIsOneKeyAndAChangedOneASecond) {
  ASSERT_TRUE(Convert(DosLibrary(2)));
  Library->ApplyUpdates();
  EXPECT_EQ(KeyValue(2, "KEYNAME").toString(), "TX1");
  EXPECT_EQ(KeyValue(2, "SUBCLASS").toInt(), 2);
  EXPECT_EQ(KeyValue(2, "DOSLIBKEY").toString(), "TX1");
  EXPECT_EQ(DataValue(2, 1, "INTVAL1").toInt(), 2);
  EXPECT_EQ(DataValue(2, 1, "INTVAL2").toInt(), 2);
  EXPECT_EQ(DataValue(2, 1, "SUBCLASS").toInt(), 2);
  EXPECT_EQ(DataValue(2, 1, "SUBCLASS", 1).toInt(), 0);
  EXPECT_EQ(DataValue(2, 1, "REALVAL2", 2).toDouble(), double(0.415f));
  // R = X = 0 with R0 = 0.1: no positive sequence.
  EXPECT_EQ(DataValue(2, 1, "INTVAL2", 2).toInt(), 1);
  EXPECT_EQ(DataValue(2, 1, "INTVAL2", 1).toInt(), 3);
  Form->KeyNames = {"TX1"};
  const int keys = StoredRows("KT");
  ASSERT_TRUE(Convert(DosLibrary(2)));
  Library->ApplyUpdates();
  EXPECT_EQ(StoredRows("KT"), keys);
  EXPECT_EQ(TqvLibCode::GetKeyId(Form->LibCode), 2);
  EXPECT_EQ(Form->KeyName, "TX1");
  // One winding's X0 changed in the DOS file: a key of its own, with a name of its own.
  ASSERT_TRUE(Convert(DosLibrary(2.5f)));
  Library->ApplyUpdates();
  EXPECT_EQ(StoredRows("KT"), keys + 1);
  EXPECT_EQ(KeyValue(3, "KEYNAME").toString(), "TX1001");
  EXPECT_EQ(DataValue(3, 1, "REALVAL7", 2).toDouble(), 2.5);
  // Read back through the form, the DOS winding records (SUBCLASS 0) are found.
  Form.reset();
  auto view = Load(2, TLibraryForm::emView, 3, TLibraryTransformerForm::emClassic);
  EXPECT_EQ(Shown(*view, "E2_6"), "2.5");
}

TEST_F(TransformerDosConversionTest, AnUnknownLetterGivesConnectionZero) {
  ASSERT_TRUE(Convert(DosLibrary(2, 'Q')));
  Library->ApplyUpdates();
  EXPECT_EQ(DataValue(2, 1, "INTVAL1", 2).toInt(), 0);
  EXPECT_EQ(DataValue(2, 1, "INTVAL1", 1).toInt(), 3);
}

TEST_F(TransformerDosConversionTest, TwoNetworkTransformersAreNamedInTurn) {
  std::vector<TDosRecordBytes> records(4, TDosRecordBytes(144));
  for (int i : {2, 3}) {
    records[size_t(i)].Single(40, 1).Single(44, i == 2 ? 11 : 0.4f).Int32(48, uchar(i == 2 ? 'D' : 'G'));
    records[size_t(i)].Single(56, 0.5f).Single(60, 3);
  }
  records[2].Int32(140, 3);
  records[0].Int16(6, 4).Int32(20, 2).Int32(28, 2).Int32(140, 2);
  const TDosNetFile file(DosLibFileBytes(records));
  ASSERT_TRUE(Form->ConvertDosDataRecord(file.Record(0), 0, file));
  ASSERT_TRUE(Form->ConvertDosDataRecord(file.Record(0), 0, file));
  Library->ApplyUpdates();
  EXPECT_EQ(KeyValue(2, "KEYNAME").toString(), "Transform001");
  EXPECT_EQ(KeyValue(3, "KEYNAME").toString(), "Transform002");
  EXPECT_TRUE(KeyValue(3, "DOSLIBNAME").toString().isEmpty());
  EXPECT_EQ(DataValue(3, 1, "REALVAL2", 1).toDouble(), 11.0);
  EXPECT_EQ(DataValue(3, 1, "INTVAL1", 2).toInt(), 1);
}

TEST_F(TransformerDosConversionTest, ADamagedTransformerLeavesTheLibraryUnchanged) {
  const struct {
    const char *What;
    int32_t Windings;
    int32_t FirstWindingLink;  // record 2's link on
    int32_t SecondWindingLink; // record 3's
  } cases[] = {{"five windings", 5, 3, 0}, {"a link past the end", 2, 7, 0}, {"a two-record loop", 3, 3, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    QByteArray bytes = DosLibrary(2);
    TDosRecordBytes main;
    main.Int32(32, 2).Int32(36, c.Windings).Link(2);
    bytes.replace(0, DosLibRecordSize, main.Bytes());
    for (const auto &[record, link] : {std::pair{1, c.FirstWindingLink}, std::pair{2, c.SecondWindingLink}}) {
      TDosRecordBytes value;
      bytes.replace(record * DosLibRecordSize + DosLinkOffset, 4, value.Int32(0, link).Bytes().left(4));
    }
    Boxes.Clear();
    const int keys = StoredRows("KT"), rows = StoredRows("LD");
    EXPECT_FALSE(Convert(bytes));
    Library->ApplyUpdates();
    EXPECT_EQ(StoredRows("KT"), keys);
    EXPECT_EQ(StoredRows("LD"), rows);
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_TRUE(Boxes.Texts()[0].contains("TX1")) << Boxes.Texts()[0].toStdString();
  }
}

// A rating of -1000 asks once, from its own edit; answered No, the edit keeps what was typed.
// Accept then names the rating without asking again, and Cancel leaves the form without a word.
TEST_F(LibraryTransformerFormTest, AnInvalidRatingAsksOnceAndTheFormCanAlwaysBeLeft) {
  auto form = Load(2, TLibraryForm::emAdd);
  ASSERT_EQ(form->EntryMethod(), TLibraryTransformerForm::emNameplate);
  form->show();
  Type(*form, "DBEdit_KeyName", "TX1000");
  Pick(List(*form, "ComboBox_WdgConnHV"), 0);
  Pick(List(*form, "ComboBox_WdgConnLV"), 2);
  Pick(List(*form, "ComboBox_PhaseShift"), 11);
  Enter(*form, "Ed_HVVoltageRating", "11");
  Enter(*form, "Ed_LVVoltageRating", "0.415");
  Enter(*form, "Ed_PosSeqImpedance", "6");
  Boxes.Clear();
  Boxes.QueueAnswer(mbNo);
  Enter(*form, "Ed_PowerRating", "-1000");
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], GetMessageText(5, 8012, 256));
  EXPECT_EQ(Shown(*form, "Ed_PowerRating"), "-1000");
  Boxes.Clear();
  Enter(*form, "Ed_PosSeqImpedance", "6.5");
  Click(*form, "OKBtn");
  EXPECT_FALSE(form->Saved());
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("'Rating (MVA)'")) << Boxes.Texts()[0].toStdString();
  Boxes.Clear();
  Control<QLineEdit>(*form, "Ed_PowerRating")->setFocus();
  Click(*form, "CancelBtn");
  EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts()[0].toStdString();
  EXPECT_EQ(form->result(), QDialog::Rejected);
  EXPECT_FALSE(form->isVisible());
}
