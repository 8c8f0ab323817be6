/*
 * Checks the forms for harmonic spectra, current injection as subclass 0 and measured voltage as
 * subclass 1 of type 102. A test seeds or creates a key, works the form's edits, buttons and grid,
 * and compares the stored spectrum byte for byte or through the grid's data object. Accepted edits
 * of key 2 land in version 2, while refused ones must leave version 1 as the present one.
 */
#include "libraryforms/records/LibraryHarmonicData.h"

#include "harmonics/controls/HarmonicControls.h"
#include "harmonics/controls/HarmonicGrid.h"
#include "harmonics/core/HarmonicData.h"
#include "libraryforms/records/LibraryRecordForms.h"
#include "tests/support/RecordFormFixture.h"
#include "tests/support/SpectrumBlobs.h"

#include <QRadioButton>
#include <QTest>

class LibraryHarmonicDataTest : public RecordFormTest {
protected:
  // Key 2: a current-injection spectrum in per cent, harmonics 5 and 7 at 20 % / 30° and
  // 14 % / 0°, group delay 0 and fundamental 1.
  void AddInjection(int units = 1) {
    AddKey(LibFolder(), "Lib", 2, "VSD", 102, 0, 1);
    // The spectrum is given as triples of harmonic, magnitude and angle. INTVAL1 holds the units
    // as the index of the radio button, 1 being per cent.
    AddData(LibFolder(), "Lib", 2, 1, 0, 102, 0,
            {{"INTVAL1", units}, {"REALVAL1", 0.0}, {"REALVAL2", 1.0}, {"VERSION", 13.0},
             {"EXTRADATA1", CurrentSpectrumBlob({5, 20, 30, 7, 14, 0})}});
  }
  std::unique_ptr<TLibraryHdCurrentInjectionForm> EditInjection() {
    return Load<TLibraryHdCurrentInjectionForm>(102, 0, TLibraryForm::emEdit, 2);
  }
  QByteArray StoredBlob(int version) { return DataValue(2, version, "EXTRADATA1").toByteArray(); }
  // A refused entry is told as it is, not as an internal error.
  static QString Refused(const QString &message) { return message; }
  // The cast is not checked at run time, so this may be used only with a form whose grid holds a
  // current spectrum, not with the measured voltage form.
  static const THarmonicData_CI &Spectrum(TLibraryHarmonicDataForm &form) {
    return static_cast<THarmonicData_CI &>(form.Controls().Grid().Spectrum());
  }
};

TEST_F(LibraryHarmonicDataTest, TheGroupDelayLiesWithinAWholeTurnEitherWay) {
  // The message quotes the edit's caption without its shortcut mark and without its last
  // character.
  const QString range =
      Message(8001, 46, {GetMessageText(5, 8026, 10).remove('&').chopped(1).trimmed(), "-360", "360"});
  const struct {
    const char *Delay;
    // Both ends of the range belong to it: 360 and -360 pass, and the first values beyond them are
    // refused.
    QString Message;
  } cases[] = {{"360", ""}, {"-360", ""}, {"360.5", Refused(range)}, {"-360.01", Refused(range)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Delay);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddInjection();
    auto form = EditInjection();
    ASSERT_TRUE(Loaded);
    // Leaves the page with the delay edit first, so a refusal has to bring that page back before
    // it can set the focus.
    Control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(1);
    EXPECT_EQ(Accept(*form, {{"DBEdit_GroupDelay", c.Delay}}), c.Message.isEmpty());
    EXPECT_EQ(OnlyMessage(), c.Message);
    if (!c.Message.isEmpty()) {
      EXPECT_EQ(Shown(*form), form->TabSheet1);
      EXPECT_EQ(form->focusWidget(), form->DBEdit_GroupDelay);
    }
  }
}

TEST_F(LibraryHarmonicDataTest, AnEmptiedSpectrumIsRefused) {
  AddInjection();
  auto form = EditInjection();
  ASSERT_TRUE(Loaded);
  Click(*form, "But_Clear");
  EXPECT_FALSE(Accept(*form, {}));
  EXPECT_EQ(OnlyMessage(), Refused("Please specify at least one harmonic."));
  // The refusal came before anything was written, so the key still stands at its first version.
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1);
}

TEST_F(LibraryHarmonicDataTest, TheViewNeitherEditsNorWritesTheRow) {
  AddInjection();
  auto form = Load<TLibraryHdCurrentInjectionForm>(102, 0, TLibraryForm::emView, 2);
  ASSERT_TRUE(Loaded);
  EXPECT_EQ(Spectrum(*form).Count(), 2);
  EXPECT_FALSE(form->But_Load->isEnabled());
  EXPECT_FALSE(form->But_Reset->isEnabled());
  // Validation must succeed in a view without putting the table into edit mode; the browse state
  // and the untouched bytes below show that it did not write.
  EXPECT_TRUE(form->ValidateRecord()) << "run before printing";
  EXPECT_EQ(Libraries.back()->DataTable().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(StoredBlob(1), CurrentSpectrumBlob({5, 20, 30, 7, 14, 0}));
}

TEST_F(LibraryHarmonicDataTest, TheUnitsAreTheUsersChoiceAndNotTheLoadingsOwn) {
  // The key is seeded with units 0, the choice that is not per cent, so a form that set its own
  // default on loading would be caught.
  AddInjection(0);
  auto form = EditInjection();
  ASSERT_TRUE(Loaded);
  EXPECT_EQ(form->RadioGroup_Units.ItemIndex(), 0);
  // The heading of the magnitude column follows the units: text 4 for the first choice and text 5
  // for the second.
  EXPECT_EQ(form->Controls().Grid().GetCellText(1, 0), Message(8026, 3, {GetMessageText(5, 8026, 4)}));
  form->findChild<QRadioButton *>("RadioGroup_Units_Item1")->click();
  EXPECT_EQ(form->Controls().Grid().GetCellText(1, 0), Message(8026, 3, {GetMessageText(5, 8026, 5)}));
  ASSERT_TRUE(Accept(*form, {}));
  EXPECT_EQ(DataValue(2, 2, "INTVAL1").toInt(), 1);
  // Changing the units relabels the magnitudes and does not convert them, so the stored spectrum
  // stays the same byte for byte.
  EXPECT_EQ(StoredBlob(2), StoredBlob(1));
}

// Each angle moves by the delay times its harmonic number: 30 + 5 x 10 and 0 + 7 x 10.
TEST_F(LibraryHarmonicDataTest, ApplyingTheGroupDelayShiftsEachAngleByItsHarmonic) {
  AddInjection();
  auto form = EditInjection();
  ASSERT_TRUE(Loaded);
  // The button is enabled only while a typed delay waits to be applied: off after loading, on
  // after typing, and off again once the angles have moved.
  EXPECT_FALSE(form->But_Update->isEnabled());
  Type(*form, "DBEdit_GroupDelay", "10");
  EXPECT_TRUE(form->But_Update->isEnabled());
  Click(*form, "But_Update");
  EXPECT_FALSE(form->But_Update->isEnabled());
  EXPECT_FLOAT_EQ(Spectrum(*form).Angle(0, 0), 80);
  EXPECT_FLOAT_EQ(Spectrum(*form).Angle(1, 0), 70);
  ASSERT_TRUE(Accept(*form, {}));
  EXPECT_EQ(StoredBlob(2), CurrentSpectrumBlob({5, 20, 80, 7, 14, 70}));
}

// The installation's default: the ideal six-pulse bridge, each characteristic harmonic h = 6k +/- 1
// at 100/h per cent of the fundamental.
TEST_F(LibraryHarmonicDataTest, ResetLoadsTheSixPulseSpectrumOfTheLibraryDefaults) {
  // Units, delay and fundamental are first moved away from the defaults, so that each one checked
  // below must have been put back by the reset.
  AddInjection(0);
  auto form = EditInjection();
  ASSERT_TRUE(Loaded);
  Type(*form, "DBEdit_GroupDelay", "15");
  Type(*form, "DBEd_FundMag", "40");
  Click(*form, "But_Reset");
  const THarmonicData_CI &spectrum = Spectrum(*form);
  const int harmonics[] = {5, 7, 11, 13, 17, 19, 23, 25};
  ASSERT_EQ(spectrum.Count(), int(std::size(harmonics)));
  for (int i = 0; i < spectrum.Count(); ++i) {
    EXPECT_EQ(spectrum.Harmonic(i), harmonics[i]);
    // Magnitudes such as 100 / 7 = 14.2857 have no exact binary form, so they are compared within
    // a tolerance.
    EXPECT_NEAR(spectrum.Magnitude(i, 0), 100.0 / harmonics[i], 1e-4) << harmonics[i];
    EXPECT_EQ(spectrum.Angle(i, 0), 0);
  }
  EXPECT_EQ(form->RadioGroup_Units.ItemIndex(), 1);
  EXPECT_EQ(form->DBEdit_GroupDelay->text(), "0");
  EXPECT_EQ(form->DBEd_FundMag->text(), "1");
  ASSERT_TRUE(Accept(*form, {}));
  EXPECT_EQ(DataValue(2, 2, "INTVAL1").toInt(), 1);
  EXPECT_EQ(DataValue(2, 2, "REALVAL2").toDouble(), 1.0);
}

TEST_F(LibraryHarmonicDataTest, NewKeysOfBothKindsAreCreatedAndReopened) {
  // Registers the form classes; CreateLibraryForm can choose by type and subclass only after this.
  InstallLibraryRecordForms();
  EXPECT_NE(dynamic_cast<TLibraryHdCurrentInjectionForm *>(CreateLibraryForm(102, 0).get()), nullptr);
  EXPECT_NE(dynamic_cast<TLibraryHdMeasuredVoltageForm *>(CreateLibraryForm(102, 1).get()), nullptr);
  const QString csv = Root() + "/spectrum.csv";
  {
    QFile file(csv);
    file.open(QIODevice::WriteOnly);
    // Each line holds the harmonic and then magnitude and angle for the three phases: harmonic 3
    // has 4, 5 and 6, harmonic 5 has 3, 12 and 0.
    file.write("3,4,0,5,0,6,0\n5,3,0,12,0,0,0\n");
  }
  int injection = 0;
  {
    auto form = Load<TLibraryHdCurrentInjectionForm>(102, 0, TLibraryForm::emAdd);
    ASSERT_TRUE(Loaded);
    injection = NextKeyId;
    EXPECT_EQ(Spectrum(*form).Count(), 0) << "a new key starts without harmonics";
    // An empty spectrum would be refused, so the defaults are loaded to give the new key its eight
    // harmonics.
    Click(*form, "But_Reset");
    ASSERT_TRUE(Accept(*form, {{"DBEdit_KeyName", "SIXPULSE"}})) << OnlyMessage().toStdString();
  }
  auto reopened = Load<TLibraryHdCurrentInjectionForm>(102, 0, TLibraryForm::emEdit, injection);
  ASSERT_TRUE(Loaded);
  EXPECT_EQ(Spectrum(*reopened).Count(), 8);

  // THD of phase 1: sqrt(4² + 3²) = 5; of phase 2: sqrt(5² + 12²) = 13; of phase 3: 6.
  int voltage = 0;
  {
    auto form = Load<TLibraryHdMeasuredVoltageForm>(102, 1, TLibraryForm::emAdd);
    ASSERT_TRUE(Loaded);
    voltage = NextKeyId;
    form->Controls().ImportFile(csv);
    // The labels may be filled after ImportFile has returned, so the test lets events run for up
    // to two seconds until the first THD appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Lab_THD1_val->text() == "5"; }, 2000));
    EXPECT_EQ(form->Lab_THD2_val->text(), "13");
    EXPECT_EQ(form->Lab_THD3_val->text(), "6");
    ASSERT_TRUE(Accept(*form, {{"DBEdit_KeyName", "BUSBAR 7"}})) << OnlyMessage().toStdString();
  }
  auto view = Load<TLibraryHdMeasuredVoltageForm>(102, 1, TLibraryForm::emView, voltage);
  ASSERT_TRUE(Loaded);
  // Two harmonics, one for each line of the imported file.
  EXPECT_EQ(view->Controls().Count(), 2);
  EXPECT_EQ(DataValue(voltage, 1, "EXTRADATA1").toByteArray(),
            VoltageSpectrumBlob({{3, {4, 0, 5, 0, 6, 0}}, {5, {3, 0, 12, 0, 0, 0}}}));
}
