#include "protection/models/Frm_MsControlPanel.h"

#include "components/qvUpDown.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/TuSettingColl.h"
#include "tests/support/Controls.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/MsNetDeviceFixture.h"
#include "tests/support/Throws.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Presses the next (right) half of a horizontal spin button and lets it go.
void ClickNext(TqvUpDown &upDown) {
  const QPoint at(upDown.width() - 3, upDown.height() / 2);
  QTest::mousePress(&upDown, Qt::LeftButton, {}, at);
  QTest::mouseRelease(&upDown, Qt::LeftButton, {}, at);
}

// A device's panel opened in a plain host whose update-graph procedure recomputes the curve
// and counts its calls, as the grading window's does.
class MsControlPanelTest : public ::testing::Test {
protected:
  // Without waitForValues the panel is left while its allowed values are still to load.
  void Open(TMsNetDevice &device, bool waitForValues = true) {
    Host.resize(300, 500);
    Host.show();
    Panel = ShowSettingsPanel(
        device, &Host, true, [this] { ++Notifications; },
        [this, &device] {
          ++Updates;
          device.CalculateCharacteristic2();
        });
    if (!waitForValues)
      return;
    // The allowed values load a moment after the panel opens; OK shows when they have.
    ASSERT_TRUE(WaitUntil([this] { return Control<QPushButton>(*Panel, "But_OK")->isVisible(); }, 10000));
  }
  template <class T> T &The(const char *name) { return *Control<T>(*Panel, name); }
  // Lets the panel that closed go.
  void Settle() { QApplication::processEvents(); QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  QWidget Host;
  QPointer<TFrm_MsControlPanel> Panel;
  int Updates = 0;
  int Notifications = 0;
};

QString Stages(const TMsNetDevice &device) { return device.WriteToText(); }

} // namespace

TEST_F(MsControlPanelTest, ASpinClickChangesTheStageAndMovesTheCurveAndOKKeepsIt) {
  auto relay = MakeNetRelay(ThreeStageRelaySpec());
  Open(*relay);
  EXPECT_EQ(CurrentMsControlPanel(), static_cast<TMsControlPanelLink *>(Panel.data()));
  EXPECT_EQ(Panel->parentWidget(), &Host);
  const double before = relay->GetStage(0)->GetOperatingTime(1000);
  ClickNext(The<TqvUpDown>("Ud_Cs1"));
  EXPECT_FLOAT_EQ(relay->GetStage(0)->Cs(), 1.05f);
  EXPECT_EQ(Updates, 1);
  // The curve moved with the pick-up: 105 A instead of 100 A.
  EXPECT_GT(relay->GetStage(0)->GetOperatingTime(1000), before);
  EXPECT_NEAR(relay->GetStage(0)->GetOperatingTime(1000), IecStandardInverseTime(1000, 105, 0.1), 1e-5);
  EXPECT_NEAR(The<TqvFloatEdit>("Ed_Cs1").Value(), 1.05, 1e-6);

  QTest::mouseClick(&The<QPushButton>("But_OK"), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(Panel.isNull());
  EXPECT_EQ(CurrentMsControlPanel(), nullptr);
  EXPECT_FLOAT_EQ(relay->GetStage(0)->Cs(), 1.05f) << "the host writes what OK leaves in the device";
  EXPECT_EQ(Notifications, 1);
  EXPECT_EQ(Host.width(), 300);
}

TEST_F(MsControlPanelTest, CancelAfterSeveralChangesRestoresEveryStageAndTheInterlock) {
  auto relay = MakeNetRelay(ThreeStageRelaySpec());
  relay->GetStage(1)->SetOn(false);
  const QString before = Stages(*relay);
  Open(*relay);
  ClickNext(The<TqvUpDown>("Ud_Cs1"));
  ClickNext(The<TqvUpDown>("Ud_Cs3"));
  QTest::mouseClick(&The<QCheckBox>("Chk_Enabled2"), Qt::LeftButton);
  QTest::mouseClick(&The<QCheckBox>("Chk_InterlockStages"), Qt::LeftButton);
  The<QComboBox>("Cbo_2").setCurrentIndex(1);
  Panel->CurveChange(1);
  ASSERT_NE(Stages(*relay), before);
  ASSERT_FALSE(relay->StagesInterlocked);
  QTest::mouseClick(&The<QPushButton>("But_Cancel"), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(Panel.isNull());
  EXPECT_EQ(Stages(*relay), before);
  EXPECT_TRUE(relay->StagesInterlocked);
  EXPECT_FALSE(relay->SettingsChanged());
}

TEST_F(MsControlPanelTest, OneCurveHidesTheCurveRowAndTheLastStageOnCannotBeSwitchedOff) {
  auto relay = MakeNetRelay(ThreeStageRelaySpec());
  relay->GetStage(2)->SetOn(false);
  relay->GetStage(1)->SetOn(false);
  Open(*relay);
  EXPECT_TRUE(The<QComboBox>("Cbo_1").isHidden());
  EXPECT_TRUE(The<QLabel>("Lab_Curve1").isHidden());
  EXPECT_FALSE(The<QComboBox>("Cbo_2").isHidden()) << "stage 2 has two curves";
  EXPECT_FALSE(The<QCheckBox>("Chk_Enabled1").isEnabled());
  EXPECT_TRUE(The<QCheckBox>("Chk_Enabled2").isEnabled());
  EXPECT_TRUE(The<QGroupBox>("Gb_4").isHidden());
  EXPECT_EQ(The<QGroupBox>("Gb_3").title(), "I>>>");
}

// Held down, the spin button's step doubles after the 1st, 2nd, 4th and 8th click.
TEST_F(MsControlPanelTest, AHeldSpinButtonStepsFasterAndFaster) {
  auto relay = MakeNetRelay(ThreeStageRelaySpec());
  Open(*relay);
  TqvUpDown &spin = The<TqvUpDown>("Ud_Cs1");
  std::vector<int> steps;
  int last = spin.Position();
  QTest::mousePress(&spin, Qt::LeftButton, {}, QPoint(spin.width() - 3, spin.height() / 2));
  steps.push_back(spin.Position() - last);
  for (int i = 0; i < 8; ++i) {
    last = spin.Position();
    spin.RepeatClick();
    steps.push_back(spin.Position() - last);
  }
  QTest::mouseRelease(&spin, Qt::LeftButton, {}, QPoint(spin.width() - 3, spin.height() / 2));
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
  EXPECT_EQ(spin.Increment(), 1);
  // Every position is an allowed value: 0.05 A steps from 0.05.
  EXPECT_FLOAT_EQ(relay->GetStage(0)->Cs(), 0.05f * float(spin.Position() + 1));
}

TEST_F(MsControlPanelTest, ATypedSettingTakesTheAllowedValueAtOrBelowIt) {
  auto relay = MakeNetRelay(ThreeStageRelaySpec());
  Open(*relay);
  TqvFloatEdit &edit = The<TqvFloatEdit>("Ed_Cs2");
  edit.setFocus();
  edit.selectAll();
  QTest::keyClicks(&edit, "1.26");
  Panel->CurrentSetting_Exit(1);
  EXPECT_FLOAT_EQ(relay->GetStage(1)->Cs(), 1.2f);
  EXPECT_EQ(edit.text(), "1.2");
  EXPECT_EQ(The<TqvUpDown>("Ud_Cs2").Position(), 1);
}

// The edited device going away takes its panel with it; nothing calls back into either,
// whatever the panel was doing (the sanitizer run shows any late call).
TEST_F(MsControlPanelTest, ADeviceFreedWhileItsPanelIsOpenTakesThePanelWithIt) {
  enum TMoment { Idle, LoadingValues, SpinHeld };
  for (const TMoment moment : {Idle, LoadingValues, SpinHeld}) {
    auto relay = MakeNetRelay(ThreeStageRelaySpec());
    Open(*relay, moment != LoadingValues);
    QPointer<TqvUpDown> spin = &The<TqvUpDown>("Ud_Cs1");
    const QPoint next(spin->width() - 3, spin->height() / 2);
    if (moment == SpinHeld)
      QTest::mousePress(spin, Qt::LeftButton, {}, next);
    const int updates = Updates;
    relay.reset();
    EXPECT_TRUE(Panel.isNull()) << moment;
    EXPECT_EQ(CurrentMsControlPanel(), nullptr) << moment;
    Host.resize(320, 400);
    if (spin)
      QTest::mouseRelease(spin, Qt::LeftButton, {}, next);
    // Past the loading delay and the spin button's repeat.
    QTest::qWait(500);
    Settle();
    EXPECT_EQ(Notifications, 0) << moment;
    EXPECT_EQ(Updates, updates) << moment;
  }
}

// Enter moves on as Tab does, so a typed value is taken by moving to the next control; on a
// button it presses the button.
TEST_F(MsControlPanelTest, EnterMovesOnLikeTabAndPressesAFocusedButton) {
  auto relay = MakeNetRelay(ThreeStageRelaySpec());
  Open(*relay);
  Host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Host));
  TqvFloatEdit &edit = The<TqvFloatEdit>("Ed_Cs1");
  edit.setFocus();
  QTest::keyClick(&edit, Qt::Key_Tab);
  QWidget *const afterTab = QApplication::focusWidget();
  ASSERT_NE(afterTab, &edit);
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    edit.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &edit);
    QTest::keyClick(&edit, key);
    EXPECT_EQ(QApplication::focusWidget(), afterTab) << key;
  }
  QPushButton &cancel = The<QPushButton>("But_Cancel");
  cancel.setFocus();
  QTest::keyClick(&cancel, Qt::Key_Return);
  Settle();
  EXPECT_TRUE(Panel.isNull()) << "Enter on Cancel closes the panel";
  EXPECT_EQ(Notifications, 1);
}

// Opening a second device's panel closes the first as OK would: one device edited at a time.
TEST_F(MsControlPanelTest, ASecondPanelClosesTheFirstKeepingItsChanges) {
  auto first = MakeNetRelay(ThreeStageRelaySpec());
  auto second = MakeNetRelay(ThreeStageRelaySpec());
  Open(*first);
  const QPointer<TFrm_MsControlPanel> firstPanel = Panel;
  ClickNext(The<TqvUpDown>("Ud_Cs1"));
  Open(*second);
  Settle();
  EXPECT_TRUE(firstPanel.isNull());
  EXPECT_EQ(CurrentMsControlPanel(), static_cast<TMsControlPanelLink *>(Panel.data()));
  EXPECT_FLOAT_EQ(first->GetStage(0)->Cs(), 1.05f);
  first.reset();
  EXPECT_FALSE(Panel.isNull()) << "the second panel edits another device";
}

TEST_F(MsControlPanelTest, HostAndUpdateProcedureMustBeGiven) {
  auto relay = MakeNetRelay(ThreeStageRelaySpec());
  EXPECT_EQ(ExceptionText([&] { ShowSettingsPanel(*relay, nullptr, false, {}, [] {}); }),
            "TFrm_MsControlPanel.LoadWindow: AParentPanel must be assigned.");
  EXPECT_EQ(ExceptionText([&] { ShowSettingsPanel(*relay, &Host, false, {}, {}); }),
            "TFrm_MsControlPanel.LoadWindow: AUpdateGraphProc must be assigned.");
  EXPECT_EQ(CurrentMsControlPanel(), nullptr);
  EXPECT_TRUE(Host.findChildren<TFrm_MsControlPanel *>().isEmpty());
}

namespace {

std::unique_ptr<TMsNetDevice_TripUnit> MakeTripUnit(const std::vector<double> &multipliers) {
  auto library = MakeLibraryDevice<TMsDevice_TripUnit>(
      {TMsStageSpec{QStringLiteral("Ir"), ctIecSI, MsPickupBaseCurrentMultiplier}});
  library->SetSubclass(MsElectronicTripUnit);
  for (double m : multipliers)
    library->BaseCurrentMultipliers.AddValue(m);
  library->BaseCurrentMultipliers.Label = QStringLiteral("In");
  auto tripUnit = std::make_unique<TMsNetDevice_TripUnit>();
  tripUnit->SetupFromLibraryDevice(std::move(library));
  tripUnit->SetRating(400);
  tripUnit->CalculateCharacteristic2();
  return tripUnit;
}

} // namespace

TEST_F(MsControlPanelTest, ATripUnitWithoutMultipliersShowsNoMultiplierGroup) {
  auto tripUnit = MakeTripUnit({});
  Open(*tripUnit);
  EXPECT_TRUE(The<QGroupBox>("Gb_BCM").isHidden());
}

// A typed multiplier between two listed ones takes the higher; above them all, the first.
TEST_F(MsControlPanelTest, ATypedMultiplierTakesTheListedOneAtOrAboveIt) {
  auto tripUnit = MakeTripUnit({0.4, 0.5, 0.63, 0.8});
  Open(*tripUnit);
  ASSERT_FALSE(The<QGroupBox>("Gb_BCM").isHidden());
  EXPECT_EQ(The<QLabel>("Label0").text(), "In:");
  struct TCase {
    double Typed;
    float Taken;
  };
  for (const TCase c : {TCase{0.55, 0.63f}, TCase{0.5, 0.5f}, TCase{0.9, 0.4f}}) {
    The<TqvFloatEdit>("Ed_BCM").SetValue(c.Typed);
    auto *panel = static_cast<TFrm_MsControlPanel_TripUnit *>(Panel.data());
    const int updates = Updates;
    panel->Ed_BCMExit();
    EXPECT_FLOAT_EQ(tripUnit->BCM()->Value, c.Taken) << c.Typed;
    EXPECT_EQ(Updates, updates + 1);
  }
  // The multiplier moves the pick-up of the stage that takes it: 0.4 x 400 A.
  EXPECT_NEAR(tripUnit->GetStage(0)->GetOperatingTime(1600), IecStandardInverseTime(1600, 160, 0.1), 1e-5);
}
