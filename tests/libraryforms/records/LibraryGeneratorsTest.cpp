/*
 * Drives the generator and motor record form from end to end. Each test puts a machine into a
 * scratch library or builds the bytes of a DOS record, lets the form load or convert it, and reads
 * the stored rows back. Key 2 is seeded as version 1, so an accepted edit is looked for in version
 * 2, while new, duplicated and converted keys start at version 1. Subclass 1 is the motor and
 * subclass 2 the generator, and the form's pages, curve buttons and checks depend on that and on
 * the chosen model.
 */
#include "libraryforms/records/LibraryGenerators.h"

#include "libraryforms/records/LibraryMotors.h"
#include "library/core/DosLibRecords.h"
#include "tests/support/DosRecordBytes.h"
#include "tests/support/RecordFormFixture.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QTabWidget>

class LibraryGeneratorsTest : public RecordFormTest {
protected:
  // Key 2, a 100 MVA 11 kV synchronous machine of the subclass with the dynamic model: sequence
  // impedances, Xs 0.15, X''d 0.2, X'd 0.3, Xd 1.8, X''q 0.2, X'q 0.5, Xq 1.7, field currents 1
  // and 1.3, H 3, T'd 1, T''d 0.03, T'q 0.5, T''q 0.05; the values given replace these.
  void AddMachine(int subClass, const TValues &changed = {}) {
    // The last argument is the key's version; the data row below is written for the same version
    // 1, so the form finds it as the present one.
    AddKey(LibFolder(), "Lib", 2, "SM", 8, subClass, 1);
    TValues values = {{"INTVAL1", subClass}, {"INTVAL2", 1},    {"INTVAL3", 4},     {"INTVAL4", 0},
                      {"INTVAL5", 2},        {"REALVAL1", 100.0}, {"REALVAL2", 90.0}, {"REALVAL3", 11.0},
                      {"REALVAL4", 50.0},    {"REALVAL5", 0.003}, {"REALVAL6", 0.2},  {"REALVAL7", 0.01},
                      {"REALVAL8", 0.15},    {"REALVAL9", 0.005}, {"REALVAL10", 0.1}, {"REALVAL11", 0.002},
                      {"REALVAL12", 0.15},   {"REALVAL13", 0.2},  {"REALVAL14", 0.3}, {"REALVAL15", 1.8},
                      {"REALVAL16", 0.2},    {"REALVAL17", 0.5},  {"REALVAL18", 1.7}, {"REALVAL19", 0.1},
                      {"REALVAL20", 1.0},    {"REALVAL21", 1.3},  {"REALVAL22", 3.0}, {"REALVAL23", 1.0},
                      {"REALVAL24", 0.03},   {"REALVAL25", 0.5},  {"REALVAL26", 0.05}};
    // Only columns already in the list above can be replaced. A name that is not there matches
    // nothing and is dropped without notice, so a test that needs a further column must add it to
    // the defaults first.
    for (const auto &[name, value] : changed)
      for (auto &[n, v] : values)
        if (n == name)
          v = value;
    AddData(LibFolder(), "Lib", 2, 1, 0, 8, subClass, values);
  }
  // Starts from an empty library on each call, so a loop over cases finds key 2 at version 1 again
  // and not at the version an earlier accepted case left behind. The folder must be removed before
  // the library is created, and the key must be there before the form loads it.
  std::unique_ptr<TLibraryGeneratorForm> Edit(int subClass, const TValues &changed = {}) {
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddMachine(subClass, changed);
    return Load<TLibraryGeneratorForm>(8, subClass, TLibraryForm::emEdit, 2);
  }
  // The ampersand marks the shortcut letter in a label; it is taken out here because the expected
  // messages quote the caption without it.
  static QString Caption(int number) { return GetMessageText(5, 8006, number).remove('&'); }
  // Names a reactance or time constant by axis and row: 38 is used for the d axis and 39 for the q
  // axis, so Axis(38, 33) stands for X''d.
  static QString Axis(int axis, int row) { return Caption(axis) + " " + Caption(row); }
};

TEST_F(LibraryGeneratorsTest, TheRatedValuesAndTheDynamicDataAreChecked) {
  // An empty Message stands for an entry that must be accepted. Message 17 goes with limits that
  // must be passed and 19 with limits that may be met: X'd 0.2 against X''d 0.2 is refused, while
  // T'd 0.03 against T''d 0.03 passes. MW may exceed MVA by a small tolerance, which lies between
  // 0.00005 and 0.001 on 100 MVA. The field ratio is taken against the seeded first current of 1,
  // so typing 1.2 gives exactly 1.2.
  const struct {
    const char *What;
    TEntries Entries;
    QString Message;
    const char *Focus;
  } cases[] = {
      {"MW = MVA + 0.00005", {{"DBEdit_MW", "100.00005"}}, "", nullptr},
      {"MW = 0", {{"DBEdit_MW", "0"}}, Message(8001, 42, {Caption(16), "0", Caption(15)}), "DBEdit_MW"},
      {"MW above MVA", {{"DBEdit_MW", "100.001"}}, Message(8001, 42, {Caption(16), "0", Caption(15)}), "DBEdit_MW"},
      {"negative X2", {{"DBEdit_Xn", "-0.1"}}, Message(8001, 17, {Caption(26), "0"}), "DBEdit_Xn"},
      {"T'd = T''d", {{"DBEdit_Ttd", "0.03"}}, "", nullptr},
      {"T'd below T''d", {{"DBEdit_Ttd", "0.02"}}, Message(8001, 19, {Axis(38, 37), Axis(38, 36)}), "DBEdit_Ttd"},
      {"X'd = X''d", {{"DBEdit_Xtd", "0.2"}}, Message(8001, 17, {Axis(38, 34), Axis(38, 33)}), "DBEdit_Xtd"},
      {"X''d at Xs", {{"DBEdit_Xttd", "0.15"}}, Message(8001, 17, {Axis(38, 33), Caption(31)}), "DBEdit_Xttd"},
      {"Xq below X'q", {{"DBEdit_Xsq", "0.4"}}, Message(8001, 17, {Axis(39, 35), Axis(39, 34)}), "DBEdit_Xsq"},
      {"X'q below X''q is not looked at", {{"DBEdit_Xtq", "0.1"}}, "", nullptr},
      {"field ratio 1.2", {{"DBEdit_I_field2", "1.2"}}, "", nullptr},
      {"field ratio 1.19", {{"DBEdit_I_field2", "1.19"}},
       Message(8001, 19, {Caption(52) + " / " + Caption(51), "1.2"}), "DBEdit_I_field2"},
      {"field current below 1", {{"DBEdit_I_field1", "0.9"}}, Message(8001, 19, {Caption(51), "1"}), "DBEdit_I_field1"},
      {"inertia 0", {{"DBEdit_Inertia", "0"}}, Message(8001, 17, {Caption(68), "0"}), "DBEdit_Inertia"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    // Subclass 2 with the seeded INTVAL5 of 2 has the dynamic model, without which the reactance
    // and time constant checks would have nothing to act on.
    auto form = Edit(2);
    ASSERT_TRUE(Loaded);
    EXPECT_EQ(Accept(*form, c.Entries), c.Message.isEmpty());
    EXPECT_EQ(OnlyMessage(), c.Message);
    // After a refusal the cursor must be in the edit at fault; accepted cases carry no focus name
    // and skip this.
    if (c.Focus)
      EXPECT_EQ(form->focusWidget(), Control<QWidget>(*form, c.Focus));
  }
}

TEST_F(LibraryGeneratorsTest, TheDataLevelFollowsTheSequenceImpedancesAndTheModel) {
  // The level counts the sequences from the positive one on: REALVAL5 and 6, then 7 and 8, then 9
  // and 10. In the second case the zero sequence still holds 0.005 and 0.1, but the missing
  // negative sequence ends the count at 1. Complete impedances give 3 with the simple model and 4
  // with the dynamic one. Where the positive sequence is missing, the stored level stays. The
  // first case also shows that inertia 0 is accepted with the simple model.
  const struct {
    const char *What;
    TValues Values;
    TEntries Entries;
    int Level;
  } cases[] = {
      {"simple, all zero", {{"INTVAL5", 1}, {"REALVAL5", 0.0}, {"REALVAL6", 0.0}, {"REALVAL7", 0.0},
                            {"REALVAL8", 0.0}, {"REALVAL9", 0.0}, {"REALVAL10", 0.0}, {"REALVAL22", 0.0}},
       {{"DBEdit_MW", "80"}}, 0},
      {"positive sequence", {{"REALVAL7", 0.0}, {"REALVAL8", 0.0}}, {{"DBEdit_MW", "80"}}, 1},
      {"positive and negative", {{"REALVAL9", 0.0}, {"REALVAL10", 0.0}}, {{"DBEdit_MW", "80"}}, 2},
      {"all three, simple", {{"INTVAL5", 1}}, {{"DBEdit_MW", "80"}}, 3},
      {"all three, dynamic", {{"INTVAL3", 0}}, {{"DBEdit_MW", "80"}}, 4},
      {"negative only keeps its level", {{"INTVAL3", 2}, {"REALVAL5", 0.0}, {"REALVAL6", 0.0}}, {{"DBEdit_MW", "80"}}, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    auto form = Edit(2, c.Values);
    ASSERT_TRUE(Loaded);
    // The MW of 80 differs from the seeded 90, so there is a change to save and a version 2 to
    // read below.
    ASSERT_TRUE(Accept(*form, c.Entries)) << OnlyMessage().toStdString();
    EXPECT_EQ(DataValue(2, 2, "INTVAL3").toInt(), c.Level);
  }
}

TEST_F(LibraryGeneratorsTest, TheDynamicPageShowsOnlyForTheDynamicModel) {
  // INTVAL5 holds the model as the button's index plus one: 1 is the simple model and 2 the
  // dynamic one.
  auto form = Edit(2, {{"INTVAL5", 1}});
  ASSERT_TRUE(Loaded);
  auto *pages = Control<QTabWidget>(*form, "PageControl1");
  EXPECT_FALSE(pages->isTabVisible(pages->indexOf(form->TabSheet3)));
  EXPECT_TRUE(form->RadioGroup_Rotorind.Box()->isHidden()) << "a generator has no rotor curves";
  // The second button selects the dynamic model; the page must appear at once, before anything is
  // saved.
  Control<QRadioButton>(*form, "RadioGroup_Model_Item1")->click();
  EXPECT_TRUE(pages->isTabVisible(pages->indexOf(form->TabSheet3)));
  ASSERT_TRUE(Accept(*form, {}));
  EXPECT_EQ(DataValue(2, 2, "INTVAL5").toInt(), 2);
  auto view = Load<TLibraryGeneratorForm>(8, 2, TLibraryForm::emView, 2);
  EXPECT_TRUE(pages->isTabVisible(pages->indexOf(form->TabSheet3)));
}

TEST_F(LibraryGeneratorsTest, AMotorsReactanceCurveAloneIsAChange) {
  // Subclass 1 with INTVAL4 at 1 is a motor with rotor curves, which is what enables the curve
  // button.
  auto form = Edit(1, {{"INTVAL4", 1}});
  ASSERT_TRUE(Loaded);
  EXPECT_FALSE(form->RadioGroup_Rotorind.Box()->isHidden());
  EXPECT_TRUE(form->ReactMPBtn->isEnabled());
  // The form must be unchanged before the first point is added, or the check after it would prove
  // nothing.
  EXPECT_FALSE(form->RecordHasChanged());
  form->Curves().Reactance.AddPoint(0, 0.2);
  EXPECT_TRUE(form->RecordHasChanged());
  form->Curves().Reactance.AddPoint(100, 0.1);
  form->Curves().Resistance.AddPoint(0, 0.05);
  form->Curves().Resistance.AddPoint(100, 0.01);
  ASSERT_TRUE(Accept(*form, {}));
  // The seeded row has no curve data, so two points here can only come from what Accept stored.
  auto again = Load<TLibraryGeneratorForm>(8, 1, TLibraryForm::emView, 2);
  EXPECT_EQ(again->Curves().Reactance.GetCount(), 2);
}

TEST_F(LibraryGeneratorsTest, ASynchronousKeyIsAddedEditedAndDuplicated) {
  AddMachine(2);
  {
    auto form = Load<TLibraryGeneratorForm>(8, 2, TLibraryForm::emAdd);
    ASSERT_TRUE(Loaded);
    // The first button is the simple model, so the new key can be accepted with its ratings alone
    // and no dynamic data.
    Control<QRadioButton>(*form, "RadioGroup_Model_Item0")->click();
    Type(*form, "DBEdit_KeyName", "NEW");
    ASSERT_TRUE(Accept(*form, {{"DBEdit_MVA", "10"}, {"DBEdit_MW", "8"}, {"DBEdit_kV", "11"}, {"DBEdit_Freq", "50"}}))
        << OnlyMessage().toStdString();
  }
  // Kept in a variable because the duplicate made further down gets an id of its own, which
  // NextKeyId then gives.
  const int added = NextKeyId;
  EXPECT_EQ(DataValue(added, 1, "INTVAL1").toInt(), 2);
  EXPECT_EQ(DataValue(added, 1, "INTVAL5").toInt(), 1);
  {
    auto form = Load<TLibraryGeneratorForm>(8, 2, TLibraryForm::emEdit, added);
    ASSERT_TRUE(Loaded);
    ASSERT_TRUE(Accept(*form, {{"DBEdit_MW", "9"}}));
  }
  EXPECT_EQ(DataValue(added, 2, "REALVAL2").toDouble(), 9);
  auto copy = Load<TLibraryGeneratorForm>(8, 2, TLibraryForm::emDuplicate, 2);
  ASSERT_TRUE(Loaded);
  Type(*copy, "DBEdit_KeyName", "COPY");
  ASSERT_TRUE(Accept(*copy, {}));
  // Xd was not typed into the copy, so 1.8 must have been carried over from key 2 into version 1
  // of the new key.
  EXPECT_EQ(DataValue(NextKeyId, 1, "REALVAL15").toDouble(), 1.8);
}

namespace {

// A DOS synchronous machine key: the main record (100 MVA ... with complete dynamic data
// and inertia code 2) linking its continuation (time constants, a mechanical load of model
// 7 with values 0.1 to 0.5, and the rotor model), which links two curve records when asked.
std::vector<TDosRecordBytes> DosMachine(int rotorModel, bool continued = true) {
  TDosRecordBytes main;
  // These stand in the order of REALVAL1 to REALVAL22 in AddMachine and hold the same numbers.
  const float values[22] = {100, 90, 11, 50, 0.003f, 0.2f, 0.01f, 0.15f, 0.005f, 0.1f, 0.002f,
                            0.15f, 0.2f, 0.3f, 1.8f, 0.2f, 0.5f, 1.7f, 0.1f, 1.0f, 1.3f, 3.0f};
  // The last value, i = 21, lies at offset 116, which leaves offset 120 for the inertia code.
  for (int i = 0; i < 22; ++i)
    main.Single(32 + 4 * i, values[i]);
  // A link is the number of a record counted from 1, and 0 ends the chain. The main record is 1,
  // the continuation 2 and the curves 3 and 4, so the records must be put into the vector in that
  // order. Without the link the continuation is still in the file but is not reached.
  main.Single(120, 2.0f).Link(continued ? 2 : 0);
  TDosRecordBytes continuation;
  continuation.Single(0, 1.0f).Single(4, 0.03f).Single(8, 0.5f).Single(12, 0.05f).Single(16, 7.0f);
  // Five values from offset 20 to 36, with the rotor model following at 40.
  for (int i = 0; i < 5; ++i)
    continuation.Single(20 + 4 * i, 0.1f * float(i + 1));
  continuation.Int32(40, rotorModel).Link(rotorModel == 1 ? 3 : 0);
  std::vector<TDosRecordBytes> records = {main, continuation};
  if (rotorModel == 1) {
    // The first record is the resistance curve starting at 0.05 and links to the reactance curve
    // starting at 0.15, which ends the chain.
    for (const auto &[first, link] : {std::pair{0.05f, 4}, std::pair{0.15f, 0}}) {
      TDosRecordBytes curve;
      curve.Single(0, 1.0f).Int32(4, 2).Value(2, 0).Value(3, 100).Value(4, first).Value(5, first / 2).Link(link);
      records.push_back(curve);
    }
  }
  return records;
}

} // namespace

TEST_F(LibraryGeneratorsTest, ADosSynchronousMotorBringsItsCurvesAndMechanicalLoad) {
  auto library = OpenForConversion();
  // Each conversion gets a new form and a fresh list of the key names, which by then includes the
  // keys converted before. Motor and generator are given the same descriptor apart from the name,
  // so the subclass found later must come from the records. The results are copied out before the
  // form goes.
  const auto convert = [&](const std::vector<TDosRecordBytes> &records, const char *name) {
    TLibraryGeneratorForm form;
    form.SetLibrary(library.get());
    form.TypeCode = 8;
    form.KeyNames = KeyNames(*library);
    const TDosLibFile file(DosLibFileBytes(records));
    const bool converted =
        form.ConvertDosLibRecord(TDosKeyDescriptor{name, 8, 0}, TDosBytes(records[0].Bytes()), file, "ABC");
    return std::tuple{converted, TqvLibCode::GetKeyId(form.LibCode), form.SecondKeyCode};
  };
  const auto [motor, motorId, load] = convert(DosMachine(1), "SM1");
  ASSERT_TRUE(motor) << OnlyMessage().toStdString();
  EXPECT_EQ(KeyValue(motorId, "SUBCLASS").toInt(), 1);
  EXPECT_EQ(DataValue(motorId, 1, "INTVAL3").toInt(), 4);
  EXPECT_EQ(DataValue(motorId, 1, "INTVAL5").toInt(), 2);
  EXPECT_EQ(DataValue(motorId, 1, "INTVAL2").toInt(), 2) << "inertia code 2";
  // T''d stands in the continuation record, so this value shows that the link was followed.
  EXPECT_FLOAT_EQ(DataValue(motorId, 1, "REALVAL24").toFloat(), 0.03f);
  TTable rows(TDatabase(LibFolder()), "Lib_LD.DB");
  rows.Open();
  ASSERT_TRUE(rows.FindKey({motorId, 1, 0}));
  TMPCurveData reactance;
  // EXTRADATA2 takes the second curve of the chain, whose first value is 0.15; 0.05 here would
  // mean that the two curves were swapped.
  reactance.LoadFromField(rows, "EXTRADATA2");
  ASSERT_EQ(reactance.GetCount(), 2);
  EXPECT_FLOAT_EQ(float(reactance.Points()[0].Y), 0.15f);
  ASSERT_NE(load, 0);
  EXPECT_EQ(DataValue(TqvLibCode::GetKeyId(load), 1, "INTVAL1").toInt(), 1) << "load model 7 is the first";

  // With rotor model 0 the same load data is still in the continuation, but the result is a
  // generator and no load key is made for it.
  const auto [generator, generatorId, noLoad] = convert(DosMachine(0), "SG1");
  ASSERT_TRUE(generator);
  EXPECT_EQ(KeyValue(generatorId, "SUBCLASS").toInt(), 2);
  EXPECT_EQ(noLoad, 0);

  // A key whose chain ends after its main record keeps the main record's values.
  const auto [shortKey, shortId, shortLoad] = convert(DosMachine(0, false), "SG2");
  ASSERT_TRUE(shortKey);
  EXPECT_FLOAT_EQ(DataValue(shortId, 1, "REALVAL22").toFloat(), 3.0f);
  EXPECT_EQ(shortLoad, 0);

  // A network element: a generator when the value at offset 36 is 0 or more.
  TDosRecordBytes element(DosNetRecordSize);
  element.Int16(6, 8).Single(36, 0.0f).Single(76, 50.0f).Single(96, 0.1f).Single(120, 2.5f).Single(124, 1004.0f);
  // A network element is converted from its own bytes alone, so this form gets neither a DOS
  // library file nor a key descriptor.
  TLibraryGeneratorForm form;
  form.SetLibrary(library.get());
  form.KeyNames = KeyNames(*library);
  ASSERT_TRUE(form.ConvertDosDataRecord(TDosBytes(element.Bytes())));
  // No name was passed in, so the form makes one itself.
  EXPECT_EQ(form.KeyName, "Generator001");
  const int id = TqvLibCode::GetKeyId(form.LibCode);
  EXPECT_EQ(DataValue(id, 1, "INTVAL1").toInt(), 2);
  EXPECT_EQ(DataValue(id, 1, "INTVAL2").toInt(), 5);
  EXPECT_EQ(DataValue(id, 1, "INTVAL3").toInt(), 1) << "positive sequence only";
  EXPECT_EQ(DataValue(id, 1, "INTVAL5").toInt(), 1);
}
