/*
 * Checks the forms for electronic, thermal-magnetic and magnetic trip units: their start values,
 * the checks on leaving the device page, the limits on stages and the round trip through the
 * library. Electronic units carry a list of base current multipliers that stages may pick up from;
 * the other two carry a list of ratings and share one form, told apart by subclass. Several tests
 * change these lists directly in the device and then refresh the grid from them, so that the page
 * and the model agree before the form reads or saves them.
 */
#include "libraryforms/records/LibraryMStageTripUnitElectronic.h"
#include "libraryforms/records/LibraryMStageTripUnitThermalMagnetic.h"

#include "libraryforms/records/LibraryMStageRelay.h"
#include "libraryforms/records/LibraryRecordForms.h"

#include "components/ValidatedEdits.h"
#include "protection/models/DynamicGrid.h"
#include "protection/models/core/MsDevice.h"
#include "tests/support/MsDeviceFormFixture.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

// Opens new units with the phase element ticked, since a device without a phase or earth element
// is refused at accept.
class LibraryMStageTripUnitTest : public MsDeviceFormTest {
protected:
  std::unique_ptr<TLibraryMStageTripUnitElectronicForm> NewElectronic() {
    auto form = Open<TLibraryMStageTripUnitElectronicForm>(MsElectronicTripUnit, TLibraryForm::emAdd);
    form->Chk_Phase->setChecked(true);
    return form;
  }
  // One form serves two kinds: subClass decides whether it is a thermal-magnetic or a magnetic
  // unit, and with it the texts and the number of stages.
  std::unique_ptr<TLibraryMStageTripUnitThermalMagneticForm> NewThermalMagnetic(int subClass) {
    auto form = Open<TLibraryMStageTripUnitThermalMagneticForm>(subClass, TLibraryForm::emAdd);
    form->Chk_Phase->setChecked(true);
    return form;
  }
  // The cast is not checked at run time, so the form passed must be one whose device is a trip
  // unit.
  static TMsDevice_TripUnit &Unit(TLibraryMStageProtDeviceForm &form) {
    return static_cast<TMsDevice_TripUnit &>(form.Device());
  }
  // The user ticks the multipliers (the list holds 1 already) and adds the values.
  static void ListMultipliers(TLibraryMStageTripUnitElectronicForm &form, std::initializer_list<double> values) {
    // A click toggles the box and runs its handler, which setChecked would not do for the clicked
    // signal. The box must be unticked before, or the multipliers would be switched off.
    form.Chk_BCMActive->click();
    for (double v : values)
      Unit(form).BaseCurrentMultipliers.AddValue(v);
    // The values went straight into the device, so the grid is brought up to date afterwards.
    form.BCMGrid->RefreshFromColl();
  }
  static std::vector<double> Values(const TTuSettingColl &list) {
    std::vector<double> values;
    for (int i = 0; i < list.Count(); ++i)
      values.push_back(list.GetValue(i));
    return values;
  }
};

// The key management window opens each multi-stage kind in the form of that kind.
TEST_F(LibraryMStageTripUnitTest, EachMultiStageKindHasItsRecordForm) {
  InstallLibraryRecordForms();
  // The form made is a temporary that lives until the end of the statement, long enough for the
  // cast; a form of the wrong type gives null.
  const auto made = [](int subClass) { return CreateLibraryForm(tcProtectionDevice, subClass); };
  EXPECT_NE(dynamic_cast<TLibraryMStageTripUnitElectronicForm *>(made(MsElectronicTripUnit).get()), nullptr);
  EXPECT_NE(dynamic_cast<TLibraryMStageTripUnitThermalMagneticForm *>(made(MsThermalMagneticTripUnit).get()), nullptr);
  EXPECT_NE(dynamic_cast<TLibraryMStageTripUnitThermalMagneticForm *>(made(MsMagneticTripUnit).get()), nullptr);
  EXPECT_NE(dynamic_cast<TLibraryMStageRelayForm *>(made(MsRelaySubclass).get()), nullptr);
}

TEST_F(LibraryMStageTripUnitTest, ANewElectronicUnitStartsWithItsMultipliersOff) {
  auto form = NewElectronic();
  EXPECT_FALSE(form->Chk_BCMActive->isChecked());
  EXPECT_FALSE(form->Ed_BCMDefaultValue->isEnabled());
  EXPECT_FALSE(form->Cbo_BCMLabel->isEnabled());
  // Even while switched off the list is not empty: it holds the neutral multiplier 1, which is
  // also the default value.
  EXPECT_EQ(Values(Unit(*form).BaseCurrentMultipliers), std::vector<double>{1});
  EXPECT_EQ(Unit(*form).BaseCurrentMultipliers.Label, "Io");
  EXPECT_EQ(form->Cbo_BCMLabel->currentText(), "Io");
  EXPECT_DOUBLE_EQ(form->Ed_BCMDefaultValue->Value(), 1);
  EXPECT_EQ(Unit(*form).Ratings.Count(), 0);
  EXPECT_EQ(Unit(*form).Subclass(), MsElectronicTripUnit);
}

TEST_F(LibraryMStageTripUnitTest, UntickingTheMultipliersTurnsTheirPickupsIntoTheSensorRating) {
  auto form = NewElectronic();
  ListMultipliers(*form, {0.5, 0.8});
  form->actAddStage->trigger();
  // The sources are set in the device, both stages counted from 0; the root is then selected to
  // bring up the page with the box.
  form->Device().GetStage(0)->PickupSource = MsPickupBaseCurrentMultiplier;
  form->Device().GetStage(1)->PickupSource = MsPickupBaseCurrentMultiplier;
  ASSERT_TRUE(form->SelectNode(form->RootNode()));
  // The second click unticks the box. Stages may not keep a pickup from multipliers that are no
  // longer in use, so both fall back to the device, and the list and its label return to those of
  // a new unit.
  form->Chk_BCMActive->click();
  for (int s : {0, 1})
    EXPECT_EQ(form->Device().GetStage(s)->PickupSource, MsPickupDevice) << s;
  EXPECT_EQ(Values(Unit(*form).BaseCurrentMultipliers), std::vector<double>{1});
  EXPECT_EQ(Unit(*form).BaseCurrentMultipliers.Label, "Io");
}

TEST_F(LibraryMStageTripUnitTest, AMultiplierDefaultOutsideTheListIsRefused) {
  auto form = NewElectronic();
  ListMultipliers(*form, {0.5, 0.8});
  // The list is 0.5, 0.8 and 1. A default of 0.7 lies within its span but is not one of its
  // values, and that is what counts.
  form->Ed_BCMDefaultValue->SetValue(0.7);
  EXPECT_FALSE(form->ReadDeviceAttributes());
  EXPECT_EQ(OnlyMessage(), "Base current multiplier default value failed test: Must be True");
  // With the default put right, the label is the one entry left to be refused.
  form->Ed_BCMDefaultValue->SetValue(0.8);
  form->Cbo_BCMLabel->setEditText("");
  EXPECT_FALSE(form->ReadDeviceAttributes());
  EXPECT_EQ(OnlyMessage(), "Base current multiplier label failed test: Must be True");
  form->Cbo_BCMLabel->setEditText("Ir");
  EXPECT_TRUE(form->ReadDeviceAttributes());
}

TEST_F(LibraryMStageTripUnitTest, AnElectronicUnitWithMultipliersIsSavedAndReopenedUnchanged) {
  auto form = NewElectronic();
  ListMultipliers(*form, {0.4, 0.5});
  form->Ed_BCMDefaultValue->SetValue(0.5);
  form->Cbo_BCMLabel->setEditText("Ir");
  form->actAddStage->trigger();
  // One inner list for each stage: the first keeps a single curve, the second has two.
  SetCurveTypes(*form, {{ctIecVI}, {ctDTGradient, ctInstantaneous}});
  ASSERT_TRUE(Accept(*form, {{"Ed_KeyName", "TU-E"}}));
  auto reopened = Open<TLibraryMStageTripUnitElectronicForm>(MsElectronicTripUnit, TLibraryForm::emEdit, NextKeyId);
  ExpectSameDevice(form->Device(), reopened->Device());
  EXPECT_TRUE(reopened->Chk_BCMActive->isChecked());
  EXPECT_EQ(reopened->Cbo_BCMLabel->currentText(), "Ir");
  // The values come back in ascending order, with the 1 that the list held from the start after
  // the 0.4 and 0.5 added later.
  EXPECT_EQ(Values(Unit(*reopened).BaseCurrentMultipliers), (std::vector<double>{0.4, 0.5, 1}));
  EXPECT_GT(RenderDeviceGraph(*reopened, "MsTripUnitElectronic"), 0);
}

TEST_F(LibraryMStageTripUnitTest, ANewThermalMagneticUnitStartsAtOneAmpere) {
  auto form = NewThermalMagnetic(MsThermalMagneticTripUnit);
  EXPECT_EQ(Values(Unit(*form).Ratings), std::vector<double>{1});
  EXPECT_TRUE(form->Lab_Rating->text().contains("thermal-magnetic trip unit"));
  auto magnetic = NewThermalMagnetic(MsMagneticTripUnit);
  // The word before it matters: "magnetic trip unit" alone would also be found in the
  // thermal-magnetic text.
  EXPECT_TRUE(magnetic->Lab_Rating->text().contains("your magnetic trip unit"));
}

TEST_F(LibraryMStageTripUnitTest, AThermalMagneticUnitTakesTwoStagesAndAMagneticOne) {
  struct TCase {
    int SubClass, MostStages;
  } cases[] = {{MsThermalMagneticTripUnit, 2}, {MsMagneticTripUnit, 1}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.SubClass);
    auto form = NewThermalMagnetic(c.SubClass);
    // Starts at 1 for the stage a new unit has: the thermal-magnetic unit gets one more, the
    // magnetic one none.
    for (int stages = 1; stages < c.MostStages; ++stages) {
      EXPECT_TRUE(form->actAddStage->isEnabled());
      form->actAddStage->trigger();
    }
    EXPECT_EQ(form->Device().Stages().Count(), c.MostStages);
    EXPECT_FALSE(form->actAddStage->isEnabled());
    ASSERT_TRUE(form->SelectNode(form->RootNode()->child(0)));
    // A full unit must refuse a copied stage as well as a new one, or pasting would get round the
    // limit.
    form->actCopy->trigger();
    form->UpdatePasteAction();
    EXPECT_FALSE(form->actPaste->isEnabled());
  }
}

TEST_F(LibraryMStageTripUnitTest, AUnitWithoutRatingsCannotLeaveItsDevicePage) {
  auto form = NewThermalMagnetic(MsThermalMagneticTripUnit);
  // Item 0 is the single rating of 1 that a new unit starts with, so the list is now empty and its
  // count of 0 fails the check.
  Unit(*form).Ratings.DeleteItem(0);
  form->RatingGrid->RefreshFromColl();
  EXPECT_FALSE(form->ReadDeviceAttributes());
  EXPECT_EQ(OnlyMessage(), "Number of ratings (0) failed test: Must be greater than (0)");
}

TEST_F(LibraryMStageTripUnitTest, AThermalMagneticUnitIsSavedAndReopenedUnchanged) {
  auto form = NewThermalMagnetic(MsThermalMagneticTripUnit);
  // Added to the rating of 1 already there, so three ratings are expected after reopening.
  Unit(*form).Ratings.AddValue(16);
  Unit(*form).Ratings.AddValue(25);
  form->actAddStage->trigger();
  SetCurveTypes(*form, {{ctDefiniteTime}, {ctInstantaneous}});
  ASSERT_TRUE(Accept(*form, {{"Ed_KeyName", "TU-TM"}}));
  auto reopened =
      Open<TLibraryMStageTripUnitThermalMagneticForm>(MsThermalMagneticTripUnit, TLibraryForm::emEdit, NextKeyId);
  ExpectSameDevice(form->Device(), reopened->Device());
  EXPECT_EQ(Values(Unit(*reopened).Ratings), (std::vector<double>{1, 16, 25}));
  EXPECT_GT(RenderDeviceGraph(*reopened, "MsTripUnitThermalMagnetic"), 0);
}

} // namespace
