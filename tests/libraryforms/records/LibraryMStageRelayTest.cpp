#include "libraryforms/records/LibraryMStageRelay.h"

#include "components/ValidatedEdits.h"
#include "libraryforms/records/LibraryMStageCurvePage.h"
#include "protection/models/charts/qvMPGraphBox.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"
#include "tests/support/MsDeviceFormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

class LibraryMStageRelayTest : public MsDeviceFormTest {
protected:
  std::unique_ptr<TLibraryMStageRelayForm> NewRelay() {
    auto form = Open<TLibraryMStageRelayForm>(MsRelaySubclass, TLibraryForm::emAdd);
    form->Chk_Phase->setChecked(true);
    return form;
  }
  static TMsDevice_Relay &Relay(TLibraryMStageRelayForm &form) { return static_cast<TMsDevice_Relay &>(form.Device()); }
};

// A relay of two stages whose curves are of four kinds (IEC standard inverse and an equation in
// stage 1, definite time with I^n x t and instantaneous in stage 2) is saved and opened again as
// it was; its characteristic and the graph of its first curve are drawn for the eye in
// build/renders.
TEST_F(LibraryMStageRelayTest, ARelayOfTwoStagesWithFourKindsOfCurveIsSavedAndReopenedUnchanged) {
  auto form = NewRelay();
  form->actAddStage->trigger();
  SetCurveTypes(*form, {{ctIecSI, ctEquation}, {ctDTGradient, ctInstantaneous}});
  Type(*form, "Ed_Rating", "5");
  ASSERT_TRUE(Accept(*form, {{"Ed_KeyName", "RELAY-2S"}}));
  const int id = NextKeyId;
  auto reopened = Open<TLibraryMStageRelayForm>(MsRelaySubclass, TLibraryForm::emEdit, id);
  ExpectSameDevice(form->Device(), reopened->Device());
  EXPECT_FLOAT_EQ(Relay(*reopened).DeviceRating, 5);
  EXPECT_EQ(reopened->Device().GetStage(1)->GetCurve(1)->GetCurveType(), ctInstantaneous);
  EXPECT_GT(RenderDeviceGraph(*reopened, "MsRelayTwoStages"), 0);
  EXPECT_GT(RenderCurvePage(*reopened, 1, 1, "MsRelayCurveGraph"), 0);
}

TEST_F(LibraryMStageRelayTest, TheNumberOfElementsFollowsTheElementsTheRelayHas) {
  struct TCase {
    bool Phase, Earth;
    int Elements;
    const char *Refusal; // empty: taken
  } cases[] = {
      {false, true, 1, ""},
      {false, true, 2, "(2) failed test: Must be between or equal to (1) and (1)"},
      {true, false, 3, ""},
      {true, false, 4, "(4) failed test: Must be between or equal to (1) and (3)"},
      {true, true, 4, ""},
      {true, true, 0, "(0) failed test: Must be between or equal to (1) and (4)"},
  };
  auto form = NewRelay();
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Elements);
    Boxes.Clear();
    form->Chk_Phase->setChecked(c.Phase);
    form->Chk_Earth->setChecked(c.Earth);
    form->Ed_NumElms->SetValue(c.Elements);
    const bool taken = form->ReadDeviceAttributes();
    EXPECT_EQ(taken, QString(c.Refusal).isEmpty());
    if (!taken) {
      EXPECT_EQ(OnlyMessage(), DeviceText(265) + " " + c.Refusal);
    }
  }
}

TEST_F(LibraryMStageRelayTest, OnlyADirectionalRelayHasItsPolarisingVoltageChecked) {
  auto form = NewRelay();
  form->Ed_NumElms->SetValue(1);
  form->Ed_VoltPolar->SetValue(0);
  EXPECT_FALSE(form->Ed_VoltPolar->isEnabled());
  EXPECT_TRUE(form->ReadDeviceAttributes()) << "not directional: the voltage is kept unchecked";
  form->Chk_Direc->click();
  EXPECT_TRUE(form->Ed_VoltPolar->isEnabled());
  EXPECT_FALSE(form->ReadDeviceAttributes());
  EXPECT_EQ(OnlyMessage(), DeviceText(264) + " (0) failed test: Must be between or equal to (0.0001) and (100)");
  form->Ed_VoltPolar->SetValue(100);
  EXPECT_TRUE(form->ReadDeviceAttributes());
  EXPECT_TRUE(Relay(*form).Directional);
}

// A new relay starts with the one element of the library defaults; its rating is not checked.
TEST_F(LibraryMStageRelayTest, ANewRelayIsStoredWithOneElementAndARatingOfZero) {
  auto form = NewRelay();
  EXPECT_EQ(form->Ed_NumElms->Value(), 1);
  Type(*form, "Ed_Rating", "0");
  ASSERT_TRUE(Accept(*form, {{"Ed_KeyName", "RELAY-0"}}));
  EXPECT_DOUBLE_EQ(DataValue(NextKeyId, 1, "REALVAL1").toDouble(), 0);
  EXPECT_EQ(DataValue(NextKeyId, 1, "INTVAL3").toInt(), 1);
}

} // namespace
