/*
 * Checks the motor form from two sides: editing stored motors, and converting DOS records into
 * library keys. The editing tests seed key 2 with AddMotor, open the form with Load and read the
 * result from messages, controls or the stored row. The conversion tests build record bytes at
 * fixed offsets, hand them to a form that has been given the library and the names already in it,
 * and follow the key codes it leaves behind to the rows written. A motor can bring a second key,
 * its mechanical load, and tests cover when that key is made, shared or left out.
 */
#include "libraryforms/records/LibraryMotors.h"

#include "foundation/ProgramSettings.h"
#include "harmonics/controls/IMChart.h"
#include "harmonics/controls/IMChartPanel.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "protection/models/core/MpCurveData.h"
#include "library/core/DosLibRecords.h"
#include "tests/support/DosRecordBytes.h"
#include "tests/support/RecordFormFixture.h"
#include "tests/support/SourcePaths.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

class LibraryMotorsTest : public RecordFormTest {
protected:
  // Key 2, a 1 MVA 11 kV induction motor in per unit: Rs 0.01, Xs 0.1, Xm 3, rotor 0.05 + j0.1
  // at standstill and 0.02 + j0.1 running, H 0.5; the rotor model and data VERSION as given,
  // with a rotor resistance curve from 0.05 to 0.02 when asked, laid out as that VERSION
  // lays curves out.
  void AddMotor(int rotorModel = 0, double version = 13, bool curve = false) {
    AddKey(LibFolder(), "Lib", 2, "IM", 7, 1, 1);
    TTable t(TDatabase(LibFolder()), "Lib_LD.DB");
    t.Open();
    t.Append();
    const TValues values = {{"KEYID", 2},        {"KEYVERSION", 1},     {"RECNUMBER", 0},     {"STATUS", 1},
                            {"TYPECODE", 7},     {"SUBCLASS", 1},       {"INTVAL1", 1},       {"INTVAL2", 1},
                            {"INTVAL3", 1},      {"INTVAL4", rotorModel}, {"REALVAL1", 1.0},  {"REALVAL2", 0.9},
                            {"REALVAL3", 11.0},  {"REALVAL4", 50.0},    {"REALVAL5", 0.01},   {"REALVAL6", 0.1},
                            {"REALVAL7", 3.0},   {"REALVAL8", 0.05},    {"REALVAL9", 0.1},   {"REALVAL10", 0.02},
                            {"REALVAL11", 0.1},  {"REALVAL13", 0.5},    {"VERSION", version}};
    for (const auto &[name, value] : values)
      t.FieldByName(name).SetValue(value);
    // VERSION decides how the blob is laid out: from 13 on the chart class writes it, below that
    // it is a plain curve block. Row and blob must agree, or the form would read the curve in the
    // wrong layout.
    if (curve && version >= 13) {
      TMpChartData_RR points;
      points.AddPoint(0, 0.05);
      points.AddPoint(100, 0.02);
      points.SaveToField(t, "EXTRADATA1");
    } else if (curve) {
      // X[0] is not set, so the first point keeps the position the block starts with; the second
      // lies at 100.
      TMpCurveBlock block;
      block.Count = 2;
      block.X[1] = 100;
      block.Y[0] = 0.05f;
      block.Y[1] = 0.02f;
      t.FieldByName("EXTRADATA1").SetAsBytes(block.ToBytes());
    }
    t.Post();
  }
  QByteArray Blob(int version, const char *field) { return DataValue(2, version, field).toByteArray(); }
  static QString Caption(int number) { return GetMessageText(5, 8007, number).remove('&'); }
};

TEST_F(LibraryMotorsTest, TheRatedValuesEquivalentCircuitAndInertiaMustBeGiven) {
  // The power may lie anywhere from 0 up to the MVA rating, both ends included: with 1 MVA stored,
  // 0 and 1 pass while -0.1 and 1.1 are refused with the same message. The MVA rating, Xm, running
  // Xr and inertia must be above 0, so 0 itself is refused.
  const struct {
    const char *What;
    TEntries Entries;
    QString Message;
    const char *Focus;
  } cases[] = {
      {"as stored", {}, "", nullptr},
      {"MW = MVA", {{"DBEdit2", "1"}}, "", nullptr},
      {"MW = 0", {{"DBEdit2", "0"}}, "", nullptr},
      {"negative MW", {{"DBEdit2", "-0.1"}}, Message(8001, 46, {Caption(3), "0", Caption(2)}), "DBEdit2"},
      {"MW above MVA", {{"DBEdit2", "1.1"}}, Message(8001, 46, {Caption(3), "0", Caption(2)}), "DBEdit2"},
      {"MVA 0", {{"DBEdit1", "0"}}, Message(8001, 17, {Caption(2), "0"}), "DBEdit1"},
      {"Xm 0", {{"DBEdit7", "0"}}, Message(8001, 17, {Caption(16), "0"}), "DBEdit7"},
      {"Xr running 0", {{"DBEdit11", "0"}}, Message(8001, 17, {Caption(42), "0"}), "DBEdit11"},
      {"inertia 0", {{"DBEdit12", "0"}}, Message(8001, 17, {Caption(88), "0"}), "DBEdit12"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    // An accepted case stores a new version, so each case starts from a new library holding just
    // the seeded motor.
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddMotor();
    auto form = Load<TLibraryMotorForm>(7, 1, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(Loaded);
    EXPECT_EQ(Accept(*form, c.Entries), c.Message.isEmpty());
    EXPECT_EQ(OnlyMessage(), c.Message);
    if (c.Focus)
      EXPECT_EQ(form->focusWidget(), Control<QWidget>(*form, c.Focus));
  }
  // The inertia sits on the second page, which is shown for it.
  auto form = Load<TLibraryMotorForm>(7, 1, TLibraryForm::emEdit, 2);
  // The last case of the table was refused, so key 2 is still as seeded and can be opened again
  // without another AddMotor.
  EXPECT_FALSE(Accept(*form, {{"DBEdit12", "-1"}}));
  EXPECT_EQ(Shown(*form), form->TabSheet2);
}

TEST_F(LibraryMotorsTest, ARunningRotorAboveItsStandstillValuesSavesAfterOneWarning) {
  // The stored pairs are 0.05 against 0.02 for the resistances and 0.1 against 0.1 for the
  // reactances. Typing 0.06 puts the running resistance above standstill, and 0.08 puts the
  // running reactance below it. When both hold, the resistance warning is the one shown.
  const struct {
    const char *What;
    TEntries Entries;
    const char *Warning;
  } cases[] = {
      {"Rrr above Rrs", {{"DBEdit10", "0.06"}}, " is greater than "},
      {"and Xrr below Xrs", {{"DBEdit10", "0.06"}, {"DBEdit11", "0.08"}}, " is greater than "},
      {"Xrr below Xrs", {{"DBEdit11", "0.08"}}, " is less than "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddMotor();
    auto form = Load<TLibraryMotorForm>(7, 1, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(Loaded);
    // The message is a warning, not a refusal, so Accept succeeds although a box has appeared.
    EXPECT_TRUE(Accept(*form, c.Entries));
    EXPECT_TRUE(OnlyMessage().contains(c.Warning));
  }
}

TEST_F(LibraryMotorsTest, TheCurveModelNeedsWholeCurvesAndEitherModelWritesBothBlobs) {
  // Only the resistance curve is seeded, which leaves the motor on the curve model with one of its
  // two curves missing.
  AddMotor(1, 13, true);
  {
    auto form = Load<TLibraryMotorForm>(7, 1, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(Loaded);
    EXPECT_TRUE(form->ResMPBtn->isEnabled());
    // With the curve model chosen, the single rotor values cannot be typed.
    EXPECT_FALSE(form->DBEdit8->isEnabled());
    // The reactance curve has no points: fewer than a curve needs.
    EXPECT_FALSE(Accept(*form, {{"DBEdit4", "60"}}));
    EXPECT_FALSE(OnlyMessage().isEmpty());
    // The refused save has stored no new version, so the next accepted one becomes version 2.
    EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1);
    // The two-value model saves, writing the resistance curve and the empty reactance curve.
    Control<QRadioButton>(*form, "RadioGroup_Rotorind_Item0")->click();
    EXPECT_TRUE(form->DBEdit8->isEnabled());
    ASSERT_TRUE(Accept(*form, {}));
  }
  EXPECT_EQ(DataValue(2, 2, "INTVAL4").toInt(), 0);
  TTable rows(TDatabase(LibFolder()), "Lib_LD.DB");
  rows.Open();
  // FindKey also moves the table to the found row, and both curves below are loaded from that row.
  ASSERT_TRUE(rows.FindKey({2, 2, 0}));
  TMPCurveData resistance, reactance;
  resistance.LoadFromField(rows, "EXTRADATA1");
  reactance.LoadFromField(rows, "EXTRADATA2");
  EXPECT_EQ(resistance.GetCount(), 2);
  EXPECT_EQ(reactance.GetCount(), 0);
  // A curve without points is still written as a blob with content, which sets it apart from a
  // field left unwritten.
  EXPECT_FALSE(Blob(2, "EXTRADATA2").isEmpty());
}

TEST_F(LibraryMotorsTest, ChoosingTheCurvesCopiesTheirEndsIntoTheRotorValues) {
  AddMotor(1, 13, true);
  auto form = Load<TLibraryMotorForm>(7, 1, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  // The two-value model has to be chosen first, because DBEdit8 is disabled under the curve model.
  Control<QRadioButton>(*form, "RadioGroup_Rotorind_Item0")->click();
  Type(*form, "DBEdit8", "0.5");
  Control<QRadioButton>(*form, "RadioGroup_Rotorind_Item1")->click();
  // The curve runs from 0.05 at 0 to 0.02 at 100. Its first point replaces the 0.5 just typed into
  // the standstill value and its last point fills the running value.
  EXPECT_EQ(form->DBEdit8->text(), "0.05");
  EXPECT_EQ(form->DBEdit10->text(), "0.02");
  EXPECT_EQ(form->DBEdit9->text(), "0.1") << "no reactance curve: the stored value stays";
}

TEST_F(LibraryMotorsTest, AnEditOfACurveAloneIsAChangeAndADuplicateKeepsTheCurvesLayout) {
  // VERSION 8 makes AddMotor store the resistance curve as a plain block, the layout used below
  // 13.
  AddMotor(1, 8, true);
  auto form = Load<TLibraryMotorForm>(7, 1, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  // Reading a curve in the older layout must not count as an edit, or merely opening such a motor
  // would lead to a new version.
  EXPECT_FALSE(form->RecordHasChanged());
  form->Curves().Reactance.AddPoint(50, 0.12);
  EXPECT_TRUE(form->RecordHasChanged());

  // The copy reads its curves in the layout of the row it was copied from.
  auto copy = Load<TLibraryMotorForm>(7, 1, TLibraryForm::emDuplicate, 2);
  ASSERT_TRUE(Loaded);
  ASSERT_EQ(copy->Curves().Resistance.GetCount(), 2);
  // The block holds single precision, so the value read is 0.02 rounded to a float and then
  // widened; comparing with the double 0.02 would fail.
  EXPECT_DOUBLE_EQ(copy->Curves().Resistance.GetY(1), double(0.02f));
  // The copy keeps rotor model 1, which needs both curves, and the seeded motor has none for the
  // reactance.
  copy->Curves().Reactance.AddPoint(0, 0.1);
  copy->Curves().Reactance.AddPoint(100, 0.1);
  Type(*copy, "DBEdit_KeyName", "IM2");
  ASSERT_TRUE(Accept(*copy, {}));
  TTable rows(TDatabase(LibFolder()), "Lib_LD.DB");
  rows.Open();
  // A duplicate is stored under a new key, so its row is the first version of that key and not
  // version 2 of key 2.
  ASSERT_TRUE(rows.FindKey({NextKeyId, 1, 0}));
  TMPCurveData saved;
  saved.LoadFromField(rows, "EXTRADATA1");
  EXPECT_EQ(saved.GetCount(), 2) << "saved in the layout its VERSION names";
}

TEST_F(LibraryMotorsTest, TheCharacteristicsPageDrawsTheProfilesOfWhatIsTyped) {
  AddMotor();
  auto form = Load<TLibraryMotorForm>(7, 1, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  form->resize(700, 560);
  form->show();
  Type(*form, "DBEdit10", "0.03");
  // Changing the page is what makes the form work out the profiles, so the value has to be typed
  // before this line.
  Control<QTabWidget>(*form, "PageControl1")->setCurrentWidget(form->Tabsheet3);
  TIMChart &chart = form->ChartPanel().Chart();
  ASSERT_EQ(chart.LineSeries()->Count(), TIMProfiles::PointCount);
  EXPECT_TRUE(chart.LeftAxis().LabelsVisible);
  // Typed, not yet posted: the running rotor resistance of the profiles is the text's.
  EXPECT_DOUBLE_EQ(form->ChartPanel().Profiles().RotorImpedance(TIMProfiles::PointCount).Real(), 0.03);
  // Drawn in the graph options' usual colours, to be looked at.
  const qint32 background = std::exchange(ProgramSettings.GraphBgColour, 0xFFFFFF);
  const qint32 line = std::exchange(ProgramSettings.GraphLineColours[0], 0x0000FF);
  // The chart was set up before the settings changed, so its colours are also set directly.
  chart.SetBackgroundColour(Qt::white);
  chart.LineSeries()->LinePen.setColor(Qt::red);
  // Saving an image does not create directories, so the target has to exist first.
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(form->grab().save(QDir(sourcepaths::RenderDir()).filePath("LibraryMotorCharacteristics.png")));
  Control<QTabWidget>(*form, "PageControl1")->setCurrentWidget(form->TabSheet1);
  EXPECT_TRUE(form->grab().save(QDir(sourcepaths::RenderDir()).filePath("LibraryMotorData.png")));
  ProgramSettings.GraphBgColour = background;
  ProgramSettings.GraphLineColours[0] = line;
  // A text that is no number is reported and leaves the chart as it was.
  Control<QTabWidget>(*form, "PageControl1")->setCurrentWidget(form->TabSheet1);
  Type(*form, "DBEdit7", "x");
  // The data page is in front at this point, so this is a real page change and the text in DBEdit7
  // is read again.
  Control<QTabWidget>(*form, "PageControl1")->setCurrentWidget(form->Tabsheet3);
  EXPECT_TRUE(OnlyMessage().contains("TLibraryMotorForm.PageControl1Change"));
  EXPECT_EQ(chart.LineSeries()->Count(), TIMProfiles::PointCount);
}

TEST_F(LibraryMotorsTest, TheToolBarOffersBothCalculators) {
  AddMotor();
  auto form = Load<TLibraryMotorForm>(7, 1, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  QStringList hints;
  // The tips are gathered in a list so that count can tell a calculator offered twice from one
  // offered once.
  for (const QToolButton *b : form->findChildren<QToolButton *>())
    hints << b->toolTip();
  EXPECT_EQ(hints.count("Inertia Constant Calculator"), 1);
  EXPECT_EQ(hints.count("Induction Machine Data Calculator"), 1);
  EXPECT_EQ(form->HelpTopic(), "Library_Data_InductionMachine");
}

TEST(DosInertiaUnitsTest, EvenCodesNameTheirUnitsAndAnyOtherIsTheFirst) {
  // Even codes from 2 to 10 give their own number, and those from 1002 to 1010 give the number
  // after taking off 999: 1004 becomes 5. Odd codes, 0 and the even code 12 fall back to 1. A
  // fraction does not spoil a match, so 1004.2 still gives 5.
  const struct {
    double Code;
    int Units;
  } cases[] = {{0, 1}, {2, 2}, {10, 10}, {1002, 3}, {1004, 5}, {1010, 11}, {3, 1}, {1003, 1}, {12, 1}, {1004.2, 5}};
  for (const auto &c : cases)
    EXPECT_EQ(DosInertiaUnits(c.Code), c.Units) << c.Code;
}

namespace {

// A DOS library record of an induction motor: 1 MVA, 0.9 MW, 11 kV, 50 Hz, units code 3 (per
// unit), Rs 0.01 ... Xr running 0.1, inertia 0.5 in code 1004, a mechanical load of the model
// with values 0.1 to 0.5, the rotor model, and the link to its curves.
TDosRecordBytes DosMotor(int unitsCode = 3, float loadModel = 0, int rotorModel = 0, int link = 0) {
  TDosRecordBytes record;
  record.Single(32, 1.0f).Single(36, 0.9f).Single(40, 11.0f).Single(44, 50.0f).Int32(48, unitsCode);
  // Nine values, four bytes apart, from offset 52 to 84. The last of them, 0.5, is the inertia,
  // and its unit code follows at 88 as a floating-point number.
  const float circuit[] = {0.01f, 0.1f, 3.0f, 0.05f, 0.1f, 0.02f, 0.1f, 0.0f, 0.5f};
  for (int i = 0; i < 9; ++i)
    record.Single(52 + 4 * i, circuit[i]);
  record.Single(88, 1004.0f).Single(92, loadModel);
  // The load values fill offsets 96 to 112 with 0.1, 0.2 and so on up to 0.5.
  for (int i = 0; i < 5; ++i)
    record.Single(96 + 4 * i, 0.1f * float(i + 1));
  record.Int32(120, rotorModel).Link(link);
  return record;
}

// A curve record of three points against speed, linked on.
TDosRecordBytes DosRotorCurve(float first, float last, int link) {
  TDosRecordBytes record;
  record.Single(0, 1.0f).Int32(4, 3);
  const float x[] = {0, 50, 100}, y[] = {first, (first + last) / 2, last};
  for (int i = 0; i < 3; ++i) {
    record.Value(2 + i, x[i]);
    record.Value(5 + i, y[i]);
  }
  record.Link(link);
  return record;
}

} // namespace

TEST_F(LibraryMotorsTest, DosMotorsBecomeKeysWithTheirMechanicalLoadOnce) {
  auto library = OpenForConversion();
  const TDosKeyDescriptor key{"IM1", 7, 0};
  // Each call uses a new form and reads the key names afresh. What one conversion learns from an
  // earlier one therefore comes from the library and not from state left in a form.
  const auto convert = [&](const TDosRecordBytes &record, const TDosLibFile &file) {
    TLibraryMotorForm form;
    form.SetLibrary(library.get());
    form.TypeCode = 7;
    form.KeyNames = KeyNames(*library);
    const bool converted = form.ConvertDosLibRecord(key, TDosBytes(record.Bytes()), file, "ABC");
    return std::tuple{converted, form.LibCode, form.SecondKeyCode, form.SecondKeyShortName};
  };
  const TDosLibFile plain(DosLibFileBytes({DosMotor(3, 7)}));
  const auto [converted, code, load, loadName] = convert(DosMotor(3, 7), plain);
  ASSERT_TRUE(converted) << OnlyMessage().toStdString();
  // LibCode carries more than the key number, so the id needed to find rows is taken out of it
  // first.
  const int id = TqvLibCode::GetKeyId(code);
  EXPECT_EQ(DataValue(id, 1, "INTVAL1").toInt(), 1);
  EXPECT_EQ(DataValue(id, 1, "INTVAL2").toInt(), 1) << "code 3 less 2: per unit";
  EXPECT_EQ(DataValue(id, 1, "INTVAL3").toInt(), 5) << "inertia code 1004";
  EXPECT_FLOAT_EQ(DataValue(id, 1, "REALVAL13").toFloat(), 0.5f);
  EXPECT_EQ(loadName, "Mech.Load001");
  const int loadId = TqvLibCode::GetKeyId(load);
  EXPECT_EQ(KeyValue(loadId, "TYPECODE").toInt(), 18);
  EXPECT_EQ(DataValue(loadId, 1, "INTVAL1").toInt(), 1) << "a library load model 7 is the first";
  EXPECT_FLOAT_EQ(DataValue(loadId, 1, "REALVAL5").toFloat(), 0.5f);

  // The same key again is the key converted before, with no load key of its own.
  const auto [again, againCode, againLoad, againLoadName] = convert(DosMotor(3, 7), plain);
  EXPECT_TRUE(again);
  EXPECT_EQ(againCode, code);
  EXPECT_EQ(againLoad, 0);
  EXPECT_EQ(StoredRows("KT"), 3);

  // Units code 5 would give units 3, which no profile reads: not converted.
  EXPECT_FALSE(std::get<0>(convert(DosMotor(5), plain)));
  EXPECT_TRUE(OnlyMessage().contains("TLibraryMotorForm.FillLibRecords"));
  EXPECT_EQ(StoredRows("KT"), 3);

  // The curve model takes its two curves from the records the key links, one after the other;
  // a changed motor with an equal load shares the load key converted before.
  const std::vector<TDosRecordBytes> chained = {DosMotor(4, 7, 1, 2), DosRotorCurve(0.05f, 0.02f, 3),
                                                DosRotorCurve(0.15f, 0.1f, 0)};
  const auto [withCurves, curvesCode, curvesLoad, curvesLoadName] =
      convert(chained[0], TDosLibFile(DosLibFileBytes(chained)));
  ASSERT_TRUE(withCurves) << OnlyMessage().toStdString();
  const int curvesId = TqvLibCode::GetKeyId(curvesCode);
  EXPECT_EQ(DataValue(curvesId, 1, "INTVAL2").toInt(), 2) << "code 4: ohms";
  // The units code and rotor model differ, so the motor is a new key, but load model 7 with values
  // 0.1 to 0.5 is the same as before.
  EXPECT_EQ(curvesLoad, load);
  TTable rows(TDatabase(LibFolder()), "Lib_LD.DB");
  rows.Open();
  ASSERT_TRUE(rows.FindKey({curvesId, 1, 0}));
  TMpChartData_RX reactance;
  reactance.LoadFromField(rows, "EXTRADATA2");
  ASSERT_EQ(reactance.GetCount(), 3);
  // 0.15 is the start of the second curve record, which shows that the two curves were not swapped
  // or read from the same record.
  EXPECT_FLOAT_EQ(float(reactance.GetY(0)), 0.15f);
}

TEST_F(LibraryMotorsTest, DosNetworkMachinesBecomeMotorsWithLoadsOrGeneratorsWithout) {
  auto library = OpenForConversion();
  // A network element keeps its values at other offsets than a library record: the rating starts
  // at 48, the nine circuit values at 64, the inertia code sits at 100, the five load values start
  // at 104, and the frequency and load model follow at 124 and 128. The sign of the value at 24
  // decides between motor and generator.
  const auto element = [](float direction) {
    TDosRecordBytes record(DosNetRecordSize);
    record.Int16(6, 7).Single(24, direction).Single(48, 2.0f).Single(52, 1.8f).Single(56, 6.6f).Int32(60, 3);
    for (int i = 0; i < 9; ++i)
      record.Single(64 + 4 * i, 0.1f);
    record.Single(100, 3.0f).Single(124, 60.0f).Single(128, 7.0f);
    for (int i = 0; i < 5; ++i)
      record.Single(104 + 4 * i, 0.2f);
    return record;
  };
  TLibraryMotorForm motor;
  motor.SetLibrary(library.get());
  motor.KeyNames = KeyNames(*library);
  // No key descriptor is passed here, unlike for a library record, so the form makes up the name
  // itself.
  ASSERT_TRUE(motor.ConvertDosDataRecord(TDosBytes(element(1).Bytes()))) << OnlyMessage().toStdString();
  EXPECT_EQ(motor.KeyName, "Motor001");
  const int id = TqvLibCode::GetKeyId(motor.LibCode);
  EXPECT_FLOAT_EQ(DataValue(id, 1, "REALVAL4").toFloat(), 60.0f);
  // Code 3 is odd and so falls back to the first units.
  EXPECT_EQ(DataValue(id, 1, "INTVAL3").toInt(), 1) << "inertia code 3";
  EXPECT_EQ(DataValue(TqvLibCode::GetKeyId(motor.SecondKeyCode), 1, "INTVAL1").toInt(), 7)
      << "an element's load model stays as it is";

  TLibraryMotorForm generator;
  generator.SetLibrary(library.get());
  // The names are read again after the first conversion, so Motor001 is known to be taken and the
  // next machine becomes Motor002.
  generator.KeyNames = KeyNames(*library);
  ASSERT_TRUE(generator.ConvertDosDataRecord(TDosBytes(element(-1).Bytes())));
  EXPECT_EQ(generator.KeyName, "Motor002");
  // A negative direction stores machine type 2, and no load key is made although the record holds
  // the same load values.
  EXPECT_EQ(DataValue(TqvLibCode::GetKeyId(generator.LibCode), 1, "INTVAL1").toInt(), 2);
  EXPECT_EQ(generator.SecondKeyCode, 0);
  EXPECT_TRUE(generator.SecondKeyShortName.isEmpty());
}
