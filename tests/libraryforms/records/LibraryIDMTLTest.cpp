/*
 * Checks the relay forms of three kinds: standard curves (subclass 4), an equation (400) and
 * multi-point curves (4000). The tests tick elements, choose or enter curves, press Accept and
 * read back the rows of the new version. For a multi-point relay, row 0 holds the settings and
 * each further row one curve with its time multiplier. Changes made in a form show in its open
 * table before they are saved, and some checks look there and not in the library.
 */
#include "libraryforms/records/LibraryIDMTL.h"

#include "library/core/LibraryTables.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/models/core/RelayEquation.h"
#include "components/qvGrid.h"
#include "tests/support/CurveListClicks.h"
#include "tests/support/RecordFormFixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

namespace {

// These numbers are both the button's id in CurveButtons and the value stored in INTVAL2.
constexpr int VeryInverse = 1;
constexpr int UserDefined = 4;

// A relay of the standard curves with phase and earth elements that passes every check.
const RecordFormTest::TEntries GoodIecRelay = {
    {"DBEdit_KeyName", "VI-RELAY"}, {"NoElemsDBEdit", "4"},     {"RatingDBEdit", "1"},
    {"MinPSMDBEdit", "1.3"},        {"MaxPSMDBEdit", "20"},     {"ContPSMDBEdit", "1.3"},
    {"Ph_MinPSDBEdit", "0.1"},      {"Ph_MaxPSDBEdit", "2.5"},  {"Ph_PSIntDBEdit", "0.1"},
    {"Ph_minTMDBEdit", "0.05"},     {"Ph_MaxTMDBEdit", "1"},    {"Ph_TMIntDBEdit", "0.05"},
    {"Eth_MinPSDBEdit", "0.1"},     {"Eth_MaxPSDBEdit", "0.8"}, {"Eth_PSIntDBEdit", "0.05"},
    {"Eth_minTMDBEdit", "0.05"},    {"Eth_MaxTMDBEdit", "1"},   {"Eth_TMIntDBEdit", "0.05"}};

// A curve of the multi-point relay: three points in multiples of setting and seconds.
TMpCurveBlock Curve() {
  // Count says how many entries of the X and Y arrays are in use; only the first three are filled
  // here.
  TMpCurveBlock block;
  block.Count = 3;
  const float x[] = {2, 5, 10}, y[] = {10, 4.3f, 3};
  std::copy(std::begin(x), std::end(x), block.X);
  std::copy(std::begin(y), std::end(y), block.Y);
  return block;
}

class LibraryIDMTLTest : public RecordFormTest {
protected:
  // The mode comes before the key id, and the id can be left out when a key is added.
  template <class TForm> std::unique_ptr<TForm> Open(int subClass, int mode, int keyId = 0) {
    return Load<TForm>(tcProtectionDevice, subClass, mode, keyId);
  }
  // Gives a new relay with both elements present, so a test that wants only one of them must
  // untick the other.
  std::unique_ptr<TLibraryIDMTLForm_IEC> NewIec() {
    auto form = Open<TLibraryIDMTLForm_IEC>(4, TLibraryForm::emAdd);
    Tick(form->PhaseCheckBox, true);
    Tick(form->EarthCheckBox, true);
    return form;
  }
  // Clicks the box into the state, clicking it at least once so that its state is written.
  static void Tick(QCheckBox *box, bool ticked) {
    // A box that already has the wanted state is clicked twice, away and back. Setting the state
    // directly could leave the column unwritten, because nothing would have been clicked.
    box->click();
    if (box->isChecked() != ticked)
      box->click();
  }
  static void ChooseCurve(TLibraryIDMTLForm_IEC &form, int curve) { form.CurveButtons->button(curve)->click(); }
  // Reads the row the most recently loaded form is working on, including values that have not been
  // accepted yet.
  double Value(const char *column) { return Libraries.back()->DataTable().FieldByName(column).AsFloat(); }
};

TEST_F(LibraryIDMTLTest, ACurveWritesItsConstantsIntoBothElements) {
  auto form = NewIec();
  ChooseCurve(*form, VeryInverse);
  // The very inverse curve has the constants 13.5 and 1. They go into the phase and earth edits
  // alike, and the edits are locked because the curve fixes them.
  EXPECT_EQ(form->Ph_KDBEdit->text(), "13.5");
  EXPECT_EQ(form->Eth_KDBEdit->text(), "13.5");
  EXPECT_EQ(form->Ph_nDBEdit->text(), "1");
  EXPECT_EQ(form->Eth_nDBEdit->text(), "1");
  EXPECT_FALSE(form->Ph_KDBEdit->isEnabled());
  EXPECT_TRUE(Accept(*form, GoodIecRelay));
  // The id of the key just saved, needed to reopen it below.
  const int keyId = NextKeyId;
  EXPECT_EQ(DataValue(keyId, 1, "INTVAL2").toInt(), VeryInverse);
  EXPECT_DOUBLE_EQ(DataValue(keyId, 1, "REALVAL4").toDouble(), 13.5);
  EXPECT_DOUBLE_EQ(DataValue(keyId, 1, "REALVAL5").toDouble(), 1);
  EXPECT_DOUBLE_EQ(DataValue(keyId, 1, "REALVAL29").toDouble(), 1);
  EXPECT_EQ(DataValue(keyId, 1, "INTVAL5").toInt(), 1);

  // Reopened, it shows what was saved, and Accept without a change writes no version.
  auto edit = Open<TLibraryIDMTLForm_IEC>(4, TLibraryForm::emEdit, keyId);
  EXPECT_TRUE(edit->CurveButtons->button(VeryInverse)->isChecked());
  EXPECT_TRUE(edit->PhaseCheckBox->isChecked());
  EXPECT_TRUE(edit->EarthCheckBox->isChecked());
  EXPECT_FALSE(edit->RecordHasChanged());
  EXPECT_TRUE(Accept(*edit, {}));
  EXPECT_EQ(KeyValue(keyId, "CURRENT_VERSION").toInt(), 1);
}

TEST_F(LibraryIDMTLTest, AUserDefinedCurveStartsFromNothingForThePresentElements) {
  auto form = NewIec();
  // A curve with known constants is chosen first, so that there is something for the user-defined
  // curve to clear.
  ChooseCurve(*form, VeryInverse);
  // Earth is taken away before the curve changes: its constants must still be cleared, but its
  // edits must stay locked while those of the phase element open.
  Tick(form->EarthCheckBox, false);
  ChooseCurve(*form, UserDefined);
  for (TDBEdit *edit : {form->Ph_KDBEdit, form->Ph_nDBEdit, form->Eth_KDBEdit, form->Eth_nDBEdit})
    EXPECT_EQ(edit->text(), "0") << edit->objectName().toStdString();
  EXPECT_TRUE(form->Ph_KDBEdit->isEnabled());
  EXPECT_TRUE(form->Ph_nDBEdit->isEnabled());
  EXPECT_FALSE(form->Eth_KDBEdit->isEnabled());
  EXPECT_FALSE(form->Eth_MinPSDBEdit->isEnabled());
}

TEST_F(LibraryIDMTLTest, TheElementsAndSettingsAreChecked) {
  // Built from the captions of the maximum, minimum and step edits, each without its last
  // character, as the form's message quotes them.
  const QString tooMany = "There are too many plug setting values for the phase element. The equation (" +
                          GetMessageText(5, 8017, 63).chopped(1) + " - " + GetMessageText(5, 8017, 62).chopped(1) +
                          ") / " + GetMessageText(5, 8017, 64).chopped(1) + " + 1 must be less than 1000";
  // An empty Refusal stands for a relay that must be accepted. The third case gives (2.5 - 0.1) /
  // 0.0025 + 1 = 961 settings, below the limit of 1000; a step of 0.002 gives 1201 and is refused.
  const struct {
    const char *What;
    TEntries Entries;
    bool EarthOnly;
    QString Refusal;
  } cases[] = {
      {"an earth-only relay of two elements", {{"NoElemsDBEdit", "2"}}, true, Message(8017, 80)},
      {"an earth-only relay of one element", {{"NoElemsDBEdit", "1"}}, true, ""},
      {"0.1 to 2.5 in steps of 0.0025: 961 settings", {{"Ph_PSIntDBEdit", "0.0025"}}, false, ""},
      {"0.1 to 2.5 in steps of 0.002: 1201 settings", {{"Ph_PSIntDBEdit", "0.002"}}, false, tooMany},
      {"continuous multiple equal to the minimum", {{"ContPSMDBEdit", "1.3"}}, false, ""},
      {"continuous multiple below 1", {{"ContPSMDBEdit", "0.99"}}, false,
       [] {
         // FormatMessageText takes a variable as its last argument, so the text is built in a
         // lambda that is called on the spot, inside the table.
         int count = 0;
         return FormatMessageText(5, 8017, 81,
                                  {GetMessageText(5, 8017, 49).chopped(1), "1", GetMessageText(5, 8017, 50).chopped(1)},
                                  count);
       }()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    // An accepted case leaves a key named VI-RELAY behind, so each case starts with a new library.
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    auto form = NewIec();
    ChooseCurve(*form, VeryInverse);
    if (c.EarthOnly)
      Tick(form->PhaseCheckBox, false);
    // The case's entries come after the good ones, so a value for the same edit is typed last and
    // replaces the good one.
    TEntries entries = GoodIecRelay;
    entries.insert(entries.end(), c.Entries.begin(), c.Entries.end());
    EXPECT_EQ(Accept(*form, entries), c.Refusal.isEmpty());
    EXPECT_EQ(OnlyMessage(), c.Refusal);
  }
}

TEST_F(LibraryIDMTLTest, SettingStepsRoundHalvesToEven) {
  // (max - min) / step + 1 exactly 999.5 rounds to 1000 (even): too many; 998.5 to 998.
  EXPECT_TRUE(TLibraryIDMTLForm::TooManySettingSteps(1, 0, 998.5));
  // 997.5 + 1 = 998.5 rounds to 998, and 998 + 1 = 999 is exact; both stay below 1000.
  EXPECT_FALSE(TLibraryIDMTLForm::TooManySettingSteps(1, 0, 997.5));
  EXPECT_FALSE(TLibraryIDMTLForm::TooManySettingSteps(1, 0, 998));
}

TEST_F(LibraryIDMTLTest, ClearingMultipleCurvesKeepsTheCurveOfUnitMultiplier) {
  // Left lists the multipliers that must remain after the box is unticked, and Ticked tells
  // whether the box must be ticked afterwards. Without a curve at multiplier 1 there is none to
  // keep, so the form refuses, leaves both curves and ticks the box again.
  const struct {
    const char *What;
    std::vector<double> Multipliers;
    std::vector<double> Left;
    QString Message;
    bool Ticked;
  } cases[] = {
      {"0.5, 1 and 2, Yes", {0.5, 1, 2}, {1}, Message(8017, 152), false},
      {"0.5 and 2", {0.5, 2}, {0.5, 2}, Message(8017, 151), true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    auto form = Open<TLibraryIDMTLForm_MP>(4000, TLibraryForm::emAdd);
    // The starting state of the box is not assumed; it is ticked only where needed, because
    // several curves call for it.
    if (!form->MultTMCheckBox->isChecked())
      form->MultTMCheckBox->click();
    ASSERT_TRUE(form->MultTMCheckBox->isChecked());
    for (double tm : c.Multipliers)
      form->CurveRecords().AddRecord(Curve(), tm);
    // Drops whatever the setup has shown, so that OnlyMessage sees just the message of the next
    // click.
    Boxes.Clear();
    // The answer must be waiting before the click, because the question is asked while the click
    // is being handled.
    Boxes.QueueAnswer(mbYes);
    form->MultTMCheckBox->click();
    EXPECT_EQ(OnlyMessage(), c.Message);
    EXPECT_EQ(form->MultTMCheckBox->isChecked(), c.Ticked);
    std::vector<double> left;
    for (int i = 0; i < form->CurveRecords().GetCount(); ++i)
      left.push_back(form->CurveRecords().GetRecord(i)->Key);
    EXPECT_EQ(left, c.Left);
    // Once the box is cleared, the open row must hold 1 in REALVAL5, the mark of a single scaled
    // curve in the present layout.
    if (!c.Ticked)
      EXPECT_DOUBLE_EQ(Value("REALVAL5"), 1);
  }
}

TEST_F(LibraryIDMTLTest, CurvesPerTimeMultiplierAreAddedEditedAndDeletedByHand) {
  auto form = Open<TLibraryIDMTLForm_MP>(4000, TLibraryForm::emAdd);
  Tick(form->PhaseCheckBox, true);
  if (!form->MultTMCheckBox->isChecked())
    form->MultTMCheckBox->click();
  // The multipliers are entered out of order on purpose. The list sorts them, so below row 1 is
  // 0.5, row 2 is 1 and row 3 is 2, with row 0 as the heading. Each addition opens two windows,
  // first the one for the multiplier and then the one for the points.
  for (const char *tm : {"2", "0.5", "1"})
    EXPECT_EQ(AddCurveByHand(*form->TMList, *form->Button_Add, tm, Curve()),
              QStringList({"AddCurveForm", "MPCurveForm"}));
  // A multiplier the relay has is refused in the new-curve window.
  EXPECT_EQ(AddCurveByHand(*form->TMList, *form->Button_Add, "1", Curve()), QStringList{"AddCurveForm"});
  // Only the first window opened, so the duplicate was stopped before any points could be entered.
  EXPECT_EQ(OnlyMessage(), "Value already exists. Please enter a unique value.");
  EXPECT_EQ(form->TMList->GetCellFloat(0, 1), 0.5);
  EXPECT_EQ(form->TMList->GetCellFloat(0, 3), 2);
  TMpCurveBlock edited = Curve();
  edited.X[0] = 3;
  // Row 2 is the curve of multiplier 1, which is why the text returned by the edit below names 1.
  form->TMList->MoveTo(0, 2);
  EXPECT_EQ(EditCurveByHand(*form->Button_MPCurve, edited), Message(8017, 153, {"1"}));
  // Row 3 is the curve of multiplier 2; deleting it leaves 0.5 and 1 to be saved.
  form->TMList->MoveTo(0, 3);
  form->Button_Delete->click();
  ASSERT_TRUE(Accept(*form, {{"DBEdit_KeyName", "MP-RELAY"},
                             {"NoElemsDBEdit", "1"},
                             {"MinPSDBEdit1", "0.5"},
                             {"MaxPSDBEdit1", "2"},
                             {"PSIntDBEdit1", "0.25"}}));
  EXPECT_EQ(OnlyMessage(), QString());
  const int keyId = NextKeyId;
  // INTVAL1 holds the number of curves, and the curves lie in rows 1 and 2 in the order of their
  // multipliers.
  EXPECT_EQ(DataValue(keyId, 1, "INTVAL1").toInt(), 2);
  EXPECT_DOUBLE_EQ(DataValue(keyId, 1, "REALVAL1", 1).toDouble(), 0.5);
  EXPECT_DOUBLE_EQ(DataValue(keyId, 1, "REALVAL1", 2).toDouble(), 1);
  // The changed first point, 3 where it was 2, must be in the second curve row.
  EXPECT_EQ(TMpCurveBlock::FromBytes(DataValue(keyId, 1, "EXTRADATA1", 2).toByteArray()).X[0], 3.0f);
  // Row 3 must not exist, or the deleted curve would still have been written.
  EXPECT_FALSE(DataValue(keyId, 1, "KEYID", 3).isValid());
}

TEST_F(LibraryIDMTLTest, OneCurveScaledByTheMultiplierIsAddedUnasked) {
  auto form = Open<TLibraryIDMTLForm_MP>(4000, TLibraryForm::emAdd);
  if (form->MultTMCheckBox->isChecked())
    form->MultTMCheckBox->click();
  ASSERT_FALSE(form->MultTMCheckBox->isChecked());
  // With the box unticked no multiplier is asked for, so only the window for the points opens.
  EXPECT_EQ(AddCurveByHand(*form->TMList, *form->Button_Add, QString(), Curve()), QStringList{"MPCurveForm"});
  ASSERT_EQ(form->CurveRecords().GetCount(), 1);
  // The curve gets multiplier 1 by itself, and since one curve is all this kind of relay holds,
  // the Add button is then disabled.
  EXPECT_EQ(form->CurveRecords().GetRecord(0)->Key, 1.0);
  EXPECT_FALSE(form->Button_Add->isEnabled());
}

// The box "one curve per time multiplier" shows what the stored key holds, read by the rule of
// the row's own layout as the grading graph reads it, and a new version written from the form
// holds it in the present layout. Case one: a key ticked that has a single curve at TM 0.5
// (its step from an earlier untick); three: an older layout, where REALVAL5 = 1 of a key's
// second version meant several curves.
TEST_F(LibraryIDMTLTest, ReopenedKeyShowsItsCurvesPerMultiplierAsTheGradingGraphReadsThem) {
  // REALVAL5 cannot be read alone: 0 means several curves in layout 13 but one curve in the first
  // version of a layout 3 key, while 1 means one curve in layout 13 and several in a second
  // version of layout 3.
  const struct {
    const char *What;
    double Version;
    int KeyVersion;
    double RealVal5;
    double RealVal8;
    double Multiplier;
    bool Multiple;
  } cases[] = {
      {"present layout, ticked, one curve", 13, 1, 0, 1, 0.5, true},
      {"present layout, one scaled curve", 13, 1, 1, 1, 1, false},
      {"older layout of a second version, several curves", 3, 2, 1, 1, 0.5, true},
      {"oldest layout, one curve with a multiplier step", 3, 1, 0, 0.5, 1, false},
  };
  // The library is kept through the loop, so each case gets a key of its own, 11 to 14.
  int keyId = 10;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    ++keyId;
    AddKey(LibFolder(), "Lib", keyId, QString("MP%1").arg(keyId), tcProtectionDevice, 4000, c.KeyVersion);
    // Row 0 carries the relay's settings; the next call adds row 1 with its only curve.
    AddData(LibFolder(), "Lib", keyId, c.KeyVersion, 0, tcProtectionDevice, 4000,
            {{"VERSION", c.Version}, {"INTVAL1", 1}, {"INTVAL2", 2}, {"INTVAL3", 1}, {"REALVAL29", 1},
             {"REALVAL1", 0.5}, {"REALVAL2", 2}, {"REALVAL3", 0.25}, {"REALVAL5", c.RealVal5},
             {"REALVAL6", 1}, {"REALVAL7", 10}, {"REALVAL8", c.RealVal8}});
    AddData(LibFolder(), "Lib", keyId, c.KeyVersion, 1, tcProtectionDevice, 4000,
            {{"REALVAL1", c.Multiplier}, {"EXTRADATA1", Curve().ToBytes()}});
    {
      // Checks first that the seeded row itself is read as the case says, so a failure further
      // down points to the form. The braces close this table before the form opens the library.
      TTable stored(TDatabase(LibFolder()), "Lib_LD.DB");
      stored.Open();
      ASSERT_TRUE(stored.FindKey({keyId, c.KeyVersion, 0}));
      ASSERT_EQ(IsMultiTmRelayRecord(stored), c.Multiple);
    }
    auto form = Open<TLibraryIDMTLForm_MP>(4000, TLibraryForm::emEdit, keyId);
    EXPECT_EQ(form->MultTMCheckBox->isChecked(), c.Multiple);
    // The step changes from 0.25 to 0.5, since without a change Accept would write no new version.
    ASSERT_TRUE(Accept(*form, {{"PSIntDBEdit1", "0.5"}})) << OnlyMessage().toStdString();
    TTable written(TDatabase(LibFolder()), "Lib_LD.DB");
    written.Open();
    // The new version is one above the seeded one, so the third case is looked for in version 3.
    ASSERT_TRUE(written.FindKey({keyId, c.KeyVersion + 1, 0}));
    EXPECT_EQ(IsMultiTmRelayRecord(written), c.Multiple);
  }
}

TEST_F(LibraryIDMTLTest, AnEquationIsCheckedAndKeptToItsStoredLength) {
  auto form = Open<TLibraryIDMTLForm_Equ>(400, TLibraryForm::emAdd);
  // These are typed at the first Accept only; they stay in the form after a refusal, so the later
  // calls pass no entries.
  const TEntries ranges = {{"DBEdit_KeyName", "EQ"},   {"NoElemsDBEdit", "3"}, {"DbEd_MinPS", "0.1"},
                           {"DbEd_MaxPS", "2"},        {"DbEd_IntPS", "0.1"},  {"DbEd_MinTM", "0.1"},
                           {"DbEd_MaxTM", "1"},        {"DbEd_IntTM", "0.1"},  {"DbEd_MinM", "1.1"},
                           {"DbEd_MaxM", "20"}};
  Tick(form->PhaseCheckBox, true);
  // Without the time setting the equation is refused and the caret stays in the edit.
  Type(*form, "Ed_Eq", "0.14/(M^0.02-1)");
  EXPECT_FALSE(Accept(*form, ranges));
  EXPECT_EQ(OnlyMessage(), "Expression does not contain the Time Setting symbol \"TS\".");
  EXPECT_EQ(Shown(*form), form->Tab_DataEqu);
  // An unknown character: the caret stands before it.
  form->Ed_Eq->setText("TS*0.14/(M^0.02-1)#");
  EXPECT_FALSE(Accept(*form, {}));
  // The equation before the unknown character is 18 characters long, so position 18 is just in
  // front of it.
  EXPECT_EQ(form->Ed_Eq->cursorPosition(), 18);
  // Clears the messages of the two refusals, so the check after the last Accept can expect none.
  Boxes.Clear();
  // A text of 100 characters put in at once, as a paste puts it, keeps the 80 that are stored.
  const QString longText = "TS*0.14/(M^0.02-1)" + QString(" ").repeated(82);
  form->Ed_Eq->clear();
  form->Ed_Eq->insert(longText);
  EXPECT_EQ(form->Ed_Eq->text(), longText.left(80));
  form->But_Calc->click();
  // Points 0 to 49; the last one lies at the largest multiple, M = 20, where the expected time is
  // worked out below.
  EXPECT_EQ(form->GraphPoints().Count, 50);
  // The standard inverse time at M = 20 and TS = 1: 0.14 / (20^0.02 - 1) = 2.267 s.
  EXPECT_NEAR(form->GraphPoints().Y[49], 0.14 / (std::pow(20.0, 0.02) - 1), 1e-4);
  EXPECT_TRUE(Accept(*form, {}));
  EXPECT_EQ(OnlyMessage(), QString());
  const QByteArray blob = DataValue(NextKeyId, 1, "EXTRADATA2").toByteArray();
  // The field holds 80 characters and a closing zero byte, 81 in all; only these are compared.
  EXPECT_EQ(blob.left(81), longText.left(80).toLatin1() + QByteArray(1, '\0'));
}

} // namespace
