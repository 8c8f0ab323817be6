/*
 * Tests the circuit breaker form, which edits three rows together: the breaker and its phase and
 * earth trip units. SetUp stores a cable to attach to and fills the library; a test then opens a
 * breaker on one of the keys, works the controls as a user would, accepts, and reads the rows
 * back. The rows form a chain: the breaker's child is the phase unit, whose child is the earth
 * unit, and the units name the breaker as parent. ChosenKey and ChosenName decide what a key
 * selection returns, so they must be set before a form opens or its selection button is clicked.
 */
#include "elementforms/ElementSwitchCB.h"

#include "components/qvUpDown.h"
#include "elementforms/DocListMultiForm.h"
#include "diagram/NetDiagWin.h"
#include "library/core/LibraryKeys.h"
#include "protection/models/Frm_MsControlPanel.h"
#include "protection/models/core/CbLibData.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/ElementKeyFormFixture.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ImportantDocument.h"
#include "tests/support/MsNetDeviceFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QAbstractItemDelegate>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// These are key ids as the library counts them. The element rows hold codes instead, which KeyCode
// makes from the ids.
constexpr int BreakerKey = 9;
constexpr int BareBreakerKey = 10;
constexpr int LowBreakerKey = 11;
constexpr int PhaseKey = 3;
constexpr int EarthKey = 4;

// The id goes into the upper 16 bits with 1 in the lower ones: id 9 gives 9 * 65536 + 1 = 589825.
int32_t KeyCode(int keyId) { return (keyId << 16) | 1; }

// Network 12's library "Lib": breaker 9 of 11 kV with a shunt trip and two combinations
// ("A-long": phase trip unit 3 and earth trip unit 4, ratings 80 and 100 A, a long
// description; "B-single": the same trip units, 250 A alone), breaker 10 of 11 kV without
// combinations and breaker 11 of 3.3 kV. A cable from busbar 1 (11 kV) takes the new breaker 7.
class ElementSwitchCBFormTest : public ElementKeyFormTest {
protected:
  void SetUp() override {
    ElementKeyFormTest::SetUp();
    // NewBreaker attaches its breaker to this cable at busbar 1, so the cable has to be stored
    // before any form opens.
    AddStored(tcCable, 1, "C1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
    TLibraryKeyTables library(KeyLibrary(), QStringLiteral("Lib"));
    AddTripUnitsAndBreaker(library, PhaseKey, EarthKey, BreakerKey);
    AddBreakerKey(library, BareBreakerKey, 11, false, {});
    AddBreakerKey(library, LowBreakerKey, 3.3, false, {});
  }
  // Trip units phaseKey (thermal-magnetic) and earthKey (electronic) and breaker breakerKey of
  // 11 kV with a shunt trip and the combinations "A-long" and "B-single" of trip units 3 and 4.
  static void AddTripUnitsAndBreaker(TLibraryKeyTables &library, int phaseKey, int earthKey, int breakerKey) {
    AddTripUnitKey(library, phaseKey, MsThermalMagneticTripUnit, 1.0f);
    AddTripUnitKey(library, earthKey, MsElectronicTripUnit, 0.5f);
    // The order of the combinations matters: the form's list begins with an empty item, so
    // "A-long" has index 1 and "B-single" index 2 in the tests.
    AddBreakerKey(library, breakerKey, 11, true,
                  {{"A-long", QString("Thermal-magnetic release with adjustable long-time and instantaneous pick-up, for "
                                      "feeders of distribution boards"),
                    PhaseKey, EarthKey, {80, 100}},
                   {"B-single", "", PhaseKey, EarthKey, {250}}});
  }
  static void AddBreakerKey(TLibraryKeyTables &library, int keyId, double kV, bool shuntTrip,
                            const std::vector<TBreakerCombination> &combinations) {
    // The name made here must agree with the one NewBreaker puts in ChosenName. The record lives
    // only until this helper returns, after the key has been appended.
    const std::unique_ptr<TCbLibData> breaker = BreakerRecord(keyId, QString("ACB%1").arg(keyId));
    breaker->RatedVoltage = kV;
    // Decides whether the form lets the user tick the shunt trip box.
    breaker->ShuntTripAllowed = shuntTrip;
    breaker->ShuntTripOperateTime = 0.05;
    breaker->CurrentRatings.AddRating(0.415, 50, 40);
    breaker->CurrentRatings.AddRating(11, 25, 25);
    AppendBreakerKey(library, *breaker, combinations);
  }
  static void AddTripUnitKey(TLibraryKeyTables &library, int keyId, int subclass, float multiple) {
    AppendTripUnitKey(library, *MakeTripUnit(subclass, multiple), keyId);
  }

  TElementSwitchCBForm *NewBreaker(int keyId = BreakerKey, int seq = 7) {
    // The key is set before the form opens, because a new breaker asks for its key by itself while
    // opening. A test that saves a second breaker must pass another `seq`, since 7 is then taken.
    ChosenKey = KeyCode(keyId);
    ChosenName = QString("ACB%1").arg(keyId);
    auto *form = dynamic_cast<TElementSwitchCBForm *>(OpenForm(tcSwitch, 1, seq, TElementMainForm::ModeNew, {1, tcCable, 1}));
    if (form)
      AwaitFormReady(form);
    return form;
  }
  static void Choose(QWidget *form, const char *combo, int index) {
    auto *box = Control<QComboBox>(form, combo);
    // Setting the index from code does not emit activated, the signal Qt keeps for a user's
    // choice, so it is emitted by hand to set off the form's reaction.
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  // A click toggles the box and emits its signals as a user's would, so ticking a box that is
  // already ticked clears it.
  static void Tick(QWidget *form, const char *box) { Control<QCheckBox>(form, box)->click(); }
  // Unit 0 is the phase trip unit and unit 1 the earth trip unit of the first breaker saved; a
  // second breaker's units follow at the next two numbers.
  QVariant TripUnit(int unit, const char *field) { return Stored(tcProtectionDevice, FirstTripUnit + unit, field); }

  // The first free protection-device number of the network: the fixture's diagram holds none.
  static constexpr int FirstTripUnit = 1;
};

TEST_F(ElementSwitchCBFormTest, ANewBreakerTakesItsKeyACombinationAndSavesWithItsTwoTripUnits) {
  TElementSwitchCBForm *form = NewBreaker();
  ASSERT_NE(form, nullptr);
  // The form asked for a key once, by itself: no test code clicked the selection button.
  EXPECT_EQ(Selections, 1);
  auto *combinations = Control<QComboBox>(form, "Cbo_TripUnit");
  // Two combinations and the empty item in front of them.
  EXPECT_EQ(combinations->count(), 3);
  EXPECT_TRUE(combinations->isEnabled());
  EXPECT_TRUE(Control<QCheckBox>(form, "Chk_ShuntTrip")->isEnabled());
  EXPECT_EQ(Control<QLabel>(form, "Lab_RatedVoltage_val")->text(), "11");
  // The default names come from the breaker's number 7, padded to four digits, with a suffix for
  // the kind of protection.
  EXPECT_EQ(form->TripUnitName(TElementSwitchCBForm::Phase), "CB0007-OC");
  EXPECT_EQ(form->TripUnitName(TElementSwitchCBForm::Earth), "CB0007-EF");
  // Two ratings: none is chosen for the user.
  Choose(form, "Cbo_TripUnit", 1);
  EXPECT_EQ(Control<QComboBox>(form, "Cbo_SensorRating")->currentIndex(), -1);
  // The ratings are 80 and 100 A, so index 1 chooses 100, which is later expected in the breaker's
  // row and in the phase unit's.
  Choose(form, "Cbo_SensorRating", 1);
  Tick(form, "Chk_ProtectionPhase");
  EXPECT_TRUE(Control<QPushButton>(form, "But_EditSettingsPhase_1")->isEnabled());
  // The earth protection stays off throughout this test, which is why its row is saved below
  // without a key.
  EXPECT_FALSE(Control<QCheckBox>(form, "Chk_ProtectionEarth")->isChecked());
  // The phase trip unit's settings are edited in its panel beside its graph.
  Click(form, "But_EditSettingsPhase_1");
  auto *pages = Control<QTabWidget>(form, "PageControl1");
  EXPECT_EQ(pages->currentWidget()->objectName(), "Tab_TripUnitSettingsPhase");
  // While the settings are being edited the form can't be accepted; the button comes back once the
  // panel's OK has been clicked.
  EXPECT_FALSE(Control<QPushButton>(form, "Button_Accept")->isVisibleTo(form));
  auto *panel = Control<QWidget>(form, "Pan_SettingPhase")->findChild<TFrm_MsControlPanel *>();
  ASSERT_NE(panel, nullptr);
  // The allowed values load a moment after the panel opens; OK shows when they have.
  auto *ok = Control<QPushButton>(panel, "But_OK");
  // Waits for the button itself and not for a fixed time, for ten seconds at most.
  ASSERT_TRUE(WaitUntil([ok] { return ok->isVisible(); }, 10000));
  const float before = form->Device(TElementSwitchCBForm::Phase).GetStage(0)->Cs();
  auto *spin = Control<TqvUpDown>(panel, "Ud_Cs1");
  // The point lies 3 pixels inside the right edge at half height, where a press raises the value
  // by one step.
  const QPoint next(spin->width() - 3, spin->height() / 2);
  QTest::mousePress(spin, Qt::LeftButton, {}, next);
  QTest::mouseRelease(spin, Qt::LeftButton, {}, next);
  ok->click();
  // Lets whatever the click has posted run before the stage is read again.
  QCoreApplication::processEvents();
  const float after = form->Device(TElementSwitchCBForm::Phase).GetStage(0)->Cs();
  // Only the direction is checked, so the test does not depend on the step width between allowed
  // values.
  EXPECT_GT(after, before);
  EXPECT_TRUE(Control<QPushButton>(form, "Button_Accept")->isVisibleTo(form));
  Click(form, "Button_Accept");
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(Boxes.Requests().empty()) << Boxes.Texts().front().toStdString();
  ASSERT_FALSE(Notices.empty());
  EXPECT_TRUE(Notices.back().Changed);
  // INTVAL5 holds the chosen combination, here the first; a breaker without one stores -1.
  EXPECT_EQ(Stored(tcSwitch, 7, "INTVAL5").toInt(), 1);
  EXPECT_DOUBLE_EQ(Stored(tcSwitch, 7, "REALVAL1").toDouble(), 100);
  EXPECT_EQ(Stored(tcSwitch, 7, "CHILDTC").toInt(), tcProtectionDevice);
  // Follows the chain from the breaker to its phase unit, and from there to the earth unit one
  // number higher.
  EXPECT_EQ(Stored(tcSwitch, 7, "CHILDSEQ").toInt(), FirstTripUnit);
  EXPECT_EQ(TripUnit(0, "CHILDSEQ").toInt(), FirstTripUnit + 1);
  EXPECT_EQ(TripUnit(0, "ELEMENT_NAME").toString(), "CB0007-OC");
  EXPECT_EQ(TripUnit(0, "KEY1CODE").toInt(), KeyCode(PhaseKey));
  EXPECT_EQ(TripUnit(0, "LIBKEY1").toString(), "TU3");
  EXPECT_EQ(TripUnit(0, "INTVAL1").toInt(), MsThermalMagneticTripUnit);
  EXPECT_DOUBLE_EQ(TripUnit(0, "REALVAL2").toDouble(), 100);
  EXPECT_DOUBLE_EQ(TripUnit(0, "REALVAL4").toDouble(), 0.4);
  EXPECT_FALSE(TripUnit(0, "EXTRADATA").toByteArray().isEmpty()) << "the edited settings are written";
  // A trip unit without protection still gets its row and its link to the breaker. It has no
  // library key, and its INTVAL1 holds 17 in place of a trip unit subclass.
  EXPECT_EQ(TripUnit(1, "KEY1CODE").toInt(), 0);
  EXPECT_EQ(TripUnit(1, "INTVAL1").toInt(), 17);
  EXPECT_EQ(TripUnit(1, "INTVAL4").toInt(), 1);
  EXPECT_EQ(TripUnit(1, "PARENTSEQ").toInt(), 7);
  // The saved breaker adds three rows, its own and one for each trip unit, to the cable's one and
  // the two that were there before.
  EXPECT_EQ(RowCount(WorkingTableName(TNetworkTableKind::GR, Net)), 2 + 1 + 3);
}

TEST_F(ElementSwitchCBFormTest, CombinationsAndRatingsAsTheLibraryOffersThem) {
  {
    // Breaker 10 has no combinations, so only the empty item is left and there is nothing to
    // protect with: the list and both protection boxes are disabled, yet the breaker can be saved.
    TElementSwitchCBForm *form = NewBreaker(BareBreakerKey);
    ASSERT_NE(form, nullptr);
    auto *combinations = Control<QComboBox>(form, "Cbo_TripUnit");
    EXPECT_EQ(combinations->count(), 1);
    EXPECT_FALSE(combinations->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(form, "Chk_ProtectionPhase")->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(form, "Chk_ProtectionEarth")->isEnabled());
    Click(form, "Button_Accept");
    EXPECT_TRUE(Boxes.Requests().empty());
    EXPECT_EQ(Stored(tcSwitch, 7, "INTVAL5").toInt(), -1);
  }
  // One rating is chosen at once and reaches both trip units.
  TElementSwitchCBForm *form = NewBreaker(BreakerKey, 8);
  ASSERT_NE(form, nullptr);
  Choose(form, "Cbo_TripUnit", 2);
  // "B-single" offers 250 A alone, so the form fills it in, unlike "A-long", where the user has to
  // choose.
  EXPECT_EQ(Control<QComboBox>(form, "Cbo_SensorRating")->currentText(), "250");
  EXPECT_EQ(Control<QLabel>(form, "Lab_SensorRatings")->text(), "Rating (A):");
  Tick(form, "Chk_ProtectionEarth");
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Requests().empty());
  EXPECT_DOUBLE_EQ(Stored(tcSwitch, 8, "REALVAL1").toDouble(), 250);
  // The first breaker took device numbers 1 and 2 although it has no protection, so the second
  // one's units are 3 and 4. Only the earth box was ticked, but the rating reaches both rows.
  for (int seq : {FirstTripUnit + 2, FirstTripUnit + 3})
    EXPECT_DOUBLE_EQ(Stored(tcProtectionDevice, seq, "REALVAL2").toDouble(), 250) << seq;
}

TEST_F(ElementSwitchCBFormTest, AnotherKeyClearsBothTripUnitsAndTheCombination) {
  TElementSwitchCBForm *form = NewBreaker();
  ASSERT_NE(form, nullptr);
  Choose(form, "Cbo_TripUnit", 2);
  Tick(form, "Chk_ProtectionPhase");
  Tick(form, "Chk_ProtectionEarth");
  // Replaces the key the next selection returns; the form learns of it only through the button.
  ChosenKey = KeyCode(BareBreakerKey);
  ChosenName = "ACB10";
  Click(form, "Button_LibSelect");
  // The combination belonged to the old key, so the list falls back to its empty item and no
  // combination is selected.
  EXPECT_EQ(Control<QComboBox>(form, "Cbo_TripUnit")->currentIndex(), 0);
  EXPECT_EQ(form->SelectedCombination(), nullptr);
  Click(form, "Button_Accept");
  // After the change both rows look like those of units that never had protection: no library, no
  // code, an empty name and 17 in INTVAL1. Values left over would tie the new breaker to trip
  // units it does not offer.
  for (int unit : {0, 1}) {
    EXPECT_EQ(TripUnit(unit, "KEY1LIB").toInt(), 0) << unit;
    EXPECT_EQ(TripUnit(unit, "KEY1CODE").toInt(), 0) << unit;
    EXPECT_EQ(TripUnit(unit, "LIBKEY1").toString(), "") << unit;
    EXPECT_EQ(TripUnit(unit, "INTVAL1").toInt(), 17) << unit;
  }
  EXPECT_EQ(Stored(tcSwitch, 7, "INTVAL5").toInt(), -1);
}

TEST_F(ElementSwitchCBFormTest, TheBreakersRatedVoltageMustReachTheBusbars) {
  const struct {
    int Key;
    std::vector<QString> Boxes;
  } cases[] = {
      {BareBreakerKey, {}},
      {LowBreakerKey,
       {"The voltage rating of the circuit breaker you have selected is less than that of the network section it is "
        "attached to. Please select another circuit breaker."}},
  };
  int seq = 7;
  for (const auto &c : cases) {
    TElementSwitchCBForm *form = NewBreaker(c.Key, seq++);
    ASSERT_NE(form, nullptr);
    Boxes.Clear();
    Click(form, "Button_Accept");
    EXPECT_EQ(Boxes.Texts(), c.Boxes) << c.Key;
    // A form still visible after the accept has refused it. Such a form is then cancelled, so that
    // the next row starts with none open.
    EXPECT_EQ(form->isVisible(), !c.Boxes.empty()) << c.Key;
    if (form->isVisible())
      Click(form, "Button_Cancel");
  }
}

TEST_F(ElementSwitchCBFormTest, TripUnitNamesFollowTheBreakersUnlessRenamedByHand) {
  TElementSwitchCBForm *form = NewBreaker();
  ASSERT_NE(form, nullptr);
  auto *id = Control<QLineEdit>(form, "DBEdit_Id");
  // The enter handler runs before the new name is typed and the exit handler after it, in the
  // order moving the focus would give. The trip unit names are checked once the exit has run.
  const auto rename = [&](const QString &name) {
    form->DBEdit_IdEnter();
    Type(form, "DBEdit_Id", name);
    form->DBEdit_IdExit();
  };
  // The steps build on one another, each starting from the names the one before left, so their
  // order can't be changed. The first also shows the earth suffix turning from the default's "-EF"
  // into "-E".
  const struct {
    const char *Step;
    std::function<void()> Act;
    QString Phase, Earth;
  } steps[] = {
      {"renamed", [&] { rename("FDR1"); }, "FDR1-OC", "FDR1-E"},
      {"a name given by hand stays", [&] {
         // A name unrelated to the breaker's is taken as the user's own. Only the earth unit
         // follows the next renaming, from FDR1-E to FDR2-E.
         Type(form, "DBEd_TripUnitIDPhase", "MYTRIP");
         rename("FDR2");
       }, "MYTRIP", "FDR2-E"},
      {"case is ignored", [&] {
         // "fdr2-earth" differs from FDR2-E in case and in its ending, yet still counts as
         // following the breaker FDR2, so it is replaced by FDR9-E.
         Type(form, "DBEd_TripUnitIDEarth", "fdr2-earth");
         rename("FDR9");
       }, "MYTRIP", "FDR9-E"},
      {"the buttons take nine characters", [&] {
         // The buttons overwrite a name given by hand too: MYTRIP is lost. MAINBRKR10 has ten
         // characters and is cut to MAINBRKR1 before the suffix is added.
         Type(form, "DBEdit_Id", "MAINBRKR10");
         Click(form, "But_SetIDPhase");
         Click(form, "But_SetIDEarth");
       }, "MAINBRKR1-OC", "MAINBRKR1-E"},
  };
  for (const auto &step : steps) {
    step.Act();
    EXPECT_EQ(form->TripUnitName(TElementSwitchCBForm::Phase), step.Phase) << step.Step;
    EXPECT_EQ(form->TripUnitName(TElementSwitchCBForm::Earth), step.Earth) << step.Step;
  }
  // The shortening applies to the trip unit names only; the breaker keeps all ten characters.
  EXPECT_EQ(id->text(), "MAINBRKR10");
  Click(form, "Button_Accept");
  EXPECT_EQ(TripUnit(0, "ELEMENT_NAME").toString(), "MAINBRKR1-OC");
  EXPECT_EQ(TripUnit(1, "ELEMENT_NAME").toString(), "MAINBRKR1-E");
}

TEST_F(ElementSwitchCBFormTest, ACombinationsItemIsAsHighAsItsWrappedDescription) {
  TElementSwitchCBForm *form = NewBreaker();
  ASSERT_NE(form, nullptr);
  auto *box = dynamic_cast<TTripUnitComboBox *>(Control<QComboBox>(form, "Cbo_TripUnit"));
  ASSERT_NE(box, nullptr);
  const int line = box->fontMetrics().height();
  // An item without a description, and the empty item likewise, must not fall below or rise above
  // the plain height.
  EXPECT_EQ(box->ItemHeight(0), box->PlainItemHeight()) << "the empty item";
  EXPECT_EQ(box->ItemHeight(2), box->PlainItemHeight()) << "no description";
  const int width = box->DescriptionWidth();
  // The description gets what is left beside the first column after room for a scroll bar and a
  // margin of 4. Without the allowance for the bar the text would be measured wider than it can be
  // drawn.
  EXPECT_EQ(width, box->contentsRect().width() - box->ColumnSplit() -
                       box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box) - 4);
  // The long description needs more lines the narrower its column.
  const int wide = box->ItemHeight(1);
  EXPECT_GE(wide, 2 * line) << "the long description takes more than one line";
  // Turns the sum above round: with these parts added up, about 120 pixels remain for the
  // description, less the box's frame.
  box->setFixedWidth(box->ColumnSplit() + 4 + box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box) + 120);
  EXPECT_GT(box->ItemHeight(1), wide) << "a narrower column wraps into more lines";
  // The list's view asks the same heights.
  QStyleOptionViewItem option;
  // The list takes its row heights from the delegate, so the delegate must agree with ItemHeight,
  // or long descriptions would be cut off.
  EXPECT_EQ(box->itemDelegate()->sizeHint(option, box->model()->index(1, 0)).height(), box->ItemHeight(1));
  EXPECT_EQ(box->itemDelegate()->sizeHint(option, box->model()->index(2, 0)).height(), box->PlainItemHeight());
}

TEST_F(ElementSwitchCBFormTest, AnAcceptedEditMarksTheProtectionChangedAndViewingWritesNothing) {
  TElementSwitchCBForm *form = NewBreaker();
  ASSERT_NE(form, nullptr);
  Choose(form, "Cbo_TripUnit", 2);
  Tick(form, "Chk_ProtectionPhase");
  Click(form, "Button_Accept");
  ASSERT_FALSE(form->isVisible());
  // The accepted form is deleted through a posted event; delivering it here clears the old form
  // away before the same breaker is opened again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Saving the new breaker may have set flags already. Clearing them makes sure that the bit
  // checked after the edit comes from the edit.
  Window->SetChangeFlag(0);

  auto *edit = OpenForm(tcSwitch, 1, 7, TElementMainForm::ModeEdit);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(Control<QCheckBox>(edit, "Chk_ProtectionPhase")->isChecked());
  Tick(edit, "Chk_ShuntTrip");
  Click(edit, "Button_Accept");
  EXPECT_EQ(Stored(tcSwitch, 7, "INTVAL4").toInt(), 1);
  // Tests the one bit with value 4; other change flags may be set as well.
  EXPECT_NE(Window->ChangeFlags() & 4, 0);
  edit->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A combination the library no longer has: viewing says so and resets what it shows only.
  {
    // The inner scope ends the table's life before the view opens on the same row.
    TTable elements(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    elements.Open();
    ASSERT_TRUE(elements.Locate("TYPECODE;SEQNO", {tcSwitch, 7}));
    elements.Edit();
    // The key has combinations 1 and 2 only, so 9 can't be found in the library.
    elements.FieldByName("INTVAL5").SetAsInteger(9);
    elements.Post();
  }
  Boxes.Clear();
  // Kept from before the view opens, to compare with the row once it has closed.
  const QByteArray phaseBefore = TripUnit(0, "EXTRADATA").toByteArray();
  auto *view = OpenForm(tcSwitch, 1, 7, TElementMainForm::ModeView, {}, 1);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("The selected trip unit used by this circuit breaker is inconsistent"));
  EXPECT_FALSE(Control<QCheckBox>(view, "Chk_ProtectionPhase")->isChecked());
  // In view mode the lists, boxes and buttons are disabled, while the name field is read-only
  // instead.
  for (const char *control : {"Cbo_TripUnit", "Cbo_SensorRating", "Chk_TripUnitActivePhase", "But_SetIDPhase"})
    EXPECT_FALSE(Control<QWidget>(view, control)->isEnabled()) << control;
  EXPECT_TRUE(Control<QLineEdit>(view, "DBEd_TripUnitIDPhase")->isReadOnly());
  view->close();
  // The view showed the protection as switched off, but the rows still hold the old key, the old
  // settings and the unknown combination 9.
  EXPECT_EQ(TripUnit(0, "KEY1CODE").toInt(), KeyCode(PhaseKey));
  EXPECT_EQ(TripUnit(0, "EXTRADATA").toByteArray(), phaseBefore);
  EXPECT_EQ(Stored(tcSwitch, 7, "INTVAL5").toInt(), 9);
}

// The trip units' keys list their documents on the breaker's documents page; a trip unit's row
// marked deleted lists none.
TEST_F(ElementSwitchCBFormTest, TheTripUnitsKeysDocumentsHaveTabsUnlessTheirRowIsDeleted) {
  // The documents hang on the library keys, not on the breaker's row, and are set before the
  // breaker that uses these keys is made.
  SetKeyDocuments(PhaseKey, DocumentListBlob(Root(), 0, "phase.pdf"));
  SetKeyDocuments(EarthKey, DocumentListBlob(Root(), 0, "earth.pdf"));
  TElementSwitchCBForm *form = NewBreaker();
  ASSERT_NE(form, nullptr);
  Choose(form, "Cbo_TripUnit", 2);
  Tick(form, "Chk_ProtectionPhase");
  Tick(form, "Chk_ProtectionEarth");
  Click(form, "Button_Accept");
  ASSERT_FALSE(form->isVisible()) << (Boxes.Texts().empty() ? "" : qPrintable(Boxes.Texts()[0]));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Opens a fresh view on each call, so the captions reflect the rows as they are at that moment.
  // The view is closed and its deletion delivered before returning, ready for the next call. If no
  // view opens, the empty list makes the comparison fail.
  const auto tabs = [this] {
    auto *view = OpenForm(tcSwitch, 1, 7, TElementMainForm::ModeView, {}, 1);
    QStringList captions;
    if (!view)
      return captions;
    auto *pages = Control<QTabWidget>(view, "PageControl1");
    pages->setCurrentWidget(Control(view, "Tab_Documents"));
    for (int i = 0; i < view->DocumentList()->Pages()->count(); ++i)
      captions << view->DocumentList()->Pages()->tabText(i);
    view->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return captions;
  };
  EXPECT_EQ(tabs(), (QStringList{"Element", "Phase Trip Unit", "Earth Trip Unit"}));
  // Either field set to -1 marks the row as deleted. Both are first put back to ordinary values,
  // so the second pass shows that RECTYPE alone is enough, without the CONTROL mark of the first.
  for (const char *mark : {"CONTROL", "RECTYPE"}) {
    TTable elements(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    elements.Open();
    ASSERT_TRUE(elements.Locate("TYPECODE;SEQNO", {tcProtectionDevice, FirstTripUnit + 1}));
    elements.Edit();
    elements.FieldByName("CONTROL").SetAsInteger(1);
    elements.FieldByName("RECTYPE").SetAsInteger(0);
    elements.FieldByName(mark).SetAsInteger(-1);
    elements.Post();
    // The table object lives until the end of the pass, so it is closed by hand before tabs()
    // opens a view on the same rows.
    elements.Close();
    EXPECT_EQ(tabs(), (QStringList{"Element", "Phase Trip Unit"})) << mark;
  }
}

TEST_F(ElementSwitchCBFormTest, APastedBreakerFromANetworkOfAnotherLibraryTakesThisLibrarysKeys) {
  // Network 13 takes its keys from the library "Other", which holds copies of breaker 9 and its
  // trip units 3 and 4 under other ids, and a breaker of its own.
  constexpr int OtherNet = 13;
  // The ids differ from those in "Lib", so a key code carried over unchanged would be noticed:
  // breaker 21 must come out as 9, and the trip units 23 and 24 as 3 and 4.
  constexpr int CopiedBreaker = 21, CopiedPhase = 23, CopiedEarth = 24, ForeignBreaker = 22;
  const TDatabase working(Folder());
  working.CreateTable(WorkingTableName(TNetworkTableKind::NT, OtherNet), WorkingTableSchema(TNetworkTableKind::NT));
  working.CreateTable(WorkingTableName(TNetworkTableKind::ED, OtherNet, State),
                      WorkingTableSchema(TNetworkTableKind::ED));
  working.CreateTable(WorkingTableName(TNetworkTableKind::GR, OtherNet), WorkingTableSchema(TNetworkTableKind::GR));
  AddRow(WorkingTableName(TNetworkTableKind::NT, OtherNet), {{"NETID", OtherNet}, {"RECTYPE", 1}, {"LIBRARY_1", "Other"}});
  {
    TLibraryKeyTables library(KeyLibrary("Other"), QStringLiteral("Other"));
    AddTripUnitsAndBreaker(library, CopiedPhase, CopiedEarth, CopiedBreaker);
    AddBreakerKey(library, ForeignBreaker, 6.6, false, {});
  }
  // An element needs a row in the element table and one in the graphics table, so both are written
  // together under the same type and number.
  const auto sourceRow = [&](int tc, int seq, const TValues &values) {
    TValues row{{"NETID", OtherNet}, {"STATEID", State}, {"TYPECODE", tc}, {"SEQNO", seq}, {"BUSBAR1", 1}};
    row.insert(row.end(), values.begin(), values.end());
    AddRow(WorkingTableName(TNetworkTableKind::ED, OtherNet, State), row);
    AddRow(WorkingTableName(TNetworkTableKind::GR, OtherNet), {{"NETID", OtherNet}, {"TYPECODE", tc}, {"SEQNO", seq}});
  };
  // The trip units are numbered 2 * seq and 2 * seq + 1: breaker 2 has devices 4 and 5, breaker 3
  // has 6 and 7. The numbers don't collide, and the rows carry the same parent and child links as
  // those the form saves.
  const auto sourceBreaker = [&](int seq, int keyId) {
    sourceRow(tcSwitch, seq,
              {{"ELEMENT_NAME", "SRC"}, {"INTVAL3", 1}, {"INTVAL5", 2}, {"REALVAL1", 250.0}, {"KEY1CODE", KeyCode(keyId)}, {"KEY1LIB", 1},
               {"LIBKEY1", QString("ACB%1").arg(keyId)}, {"CHILDTC", tcProtectionDevice}, {"CHILDSEQ", 2 * seq}});
    sourceRow(tcProtectionDevice, 2 * seq,
              {{"ELEMENT_NAME", "SRC-OC"}, {"INTVAL1", MsThermalMagneticTripUnit}, {"INTVAL4", 0}, {"REALVAL2", 250.0},
               {"KEY1CODE", KeyCode(CopiedPhase)}, {"KEY1LIB", 1}, {"LIBKEY1", "TU23"}, {"PARENTTC", tcSwitch},
               {"PARENTSEQ", seq}, {"CHILDTC", tcProtectionDevice}, {"CHILDSEQ", 2 * seq + 1}});
    sourceRow(tcProtectionDevice, 2 * seq + 1,
              {{"ELEMENT_NAME", "SRC-EF"}, {"INTVAL1", MsElectronicTripUnit}, {"INTVAL4", 1}, {"REALVAL2", 250.0},
               {"KEY1CODE", KeyCode(CopiedEarth)}, {"KEY1LIB", 1}, {"LIBKEY1", "TU24"}, {"PARENTTC", tcSwitch},
               {"PARENTSEQ", seq}});
  };
  sourceRow(tcBusbar, 1, {{"ELEMENT_NAME", "BB1"}, {"REALVAL1", 11.0}});
  sourceBreaker(2, CopiedBreaker);
  sourceBreaker(3, ForeignBreaker);

  // Tells the paste which element to read, so it has to be set before the form opens in paste
  // mode.
  ElementCopySource() = {OtherNet, State, tcSwitch, 2};
  auto *form = dynamic_cast<TElementSwitchCBForm *>(
      OpenForm(tcSwitch, 1, 7, TElementMainForm::ModePaste, {1, tcCable, 1}));
  ASSERT_NE(form, nullptr) << (Boxes.Texts().empty() ? "" : Boxes.Texts()[0].toStdString());
  AwaitFormReady(form);
  // The copy's id and its name, ACB21, both differ from those of breaker 9, so neither can have
  // led to this key: the match has to rest on the key's contents.
  EXPECT_EQ(form->ElementTable()->FieldByName("KEY1CODE").AsInteger(), KeyCode(BreakerKey));
  EXPECT_EQ(form->ElementTable()->FieldByName("KEY1LIB").AsInteger(), 1);
  Boxes.Clear();
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts()[0].toStdString();
  EXPECT_EQ(Stored(tcSwitch, 7, "KEY1CODE").toInt(), KeyCode(BreakerKey));
  // The trip units' keys are translated along with the breaker's, names included, while the
  // element's own data, such as the 250 A rating, comes over as it was.
  EXPECT_EQ(TripUnit(0, "KEY1CODE").toInt(), KeyCode(PhaseKey));
  EXPECT_EQ(TripUnit(0, "LIBKEY1").toString(), "TU3");
  EXPECT_EQ(TripUnit(1, "KEY1CODE").toInt(), KeyCode(EarthKey));
  EXPECT_DOUBLE_EQ(TripUnit(1, "REALVAL2").toDouble(), 250);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A breaker this network's library lacks ends the paste, and nothing is written.
  Boxes.Clear();
  // Source breaker 3 uses the 6.6 kV key 22, for which "Lib" holds no counterpart.
  ElementCopySource() = {OtherNet, State, tcSwitch, 3};
  EXPECT_EQ(OpenForm(tcSwitch, 1, 9, TElementMainForm::ModePaste, {1, tcCable, 1}), nullptr);
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_TRUE(Boxes.Texts()[0].contains("The library key copy operation was abandoned."));
  // An invalid value means that no row was found: the abandoned paste left no breaker 9 behind.
  EXPECT_FALSE(Stored(tcSwitch, 9, "SEQNO").isValid());
}

} // namespace

// A trip unit whose library multiplier of its pick-up is zero: switching its protection on offers
// the library health check of the breaker's library (No reports the fault, Yes queues the check),
// and the form closes.
TEST_F(ElementSwitchCBFormTest, AZeroLibraryDivisorOffersTheLibraryHealthCheck) {
  // SetUp has used ids 3, 4, 9, 10 and 11 in this library, so both new keys need others.
  constexpr int ZeroKey = 5, ZeroBreakerKey = 13;
  {
    TLibraryKeyTables library(KeyLibrary(), QStringLiteral("Lib"));
    // An electronic trip unit whose stage picks up on the base-current multiplier, in a library
    // whose default multiplier reads 0.
    TMsStageSpec stage{QStringLiteral("I>")};
    // The pick-up is thereby expressed through the base-current multiplier, whose default is set
    // to 0 below; together the two lead to the division by zero.
    stage.PickupSource = MsPickupBaseCurrentMultiplier;
    auto unit = MakeLibraryDevice<TMsDevice_TripUnit>({stage});
    unit->SetSubclass(MsElectronicTripUnit);
    unit->BaseCurrentMultipliers.DefaultValue = 0;
    AppendTripUnitKey(library, *unit, ZeroKey);
    AddBreakerKey(library, ZeroBreakerKey, 11, false, {{"Z", "", ZeroKey, EarthKey, {100}}});
  }
  std::vector<std::pair<int, int>> queued;
  // A reference to the shared hook, so assigning to it changes what the diagram window calls. The
  // replacement only records the type and number of a run and starts nothing.
  auto &hook = DiagramWindowHooks().QueueStudyRun;
  const auto saved = hook;
  hook = [&queued](TNetDiagWin &, int type, int seq) { queued.emplace_back(type, seq); };
  // Puts the hook back on every way out, including an early return from a failed ASSERT. The
  // replacement refers to the local `queued`, so it must not outlive this test.
  const auto restore = qScopeGuard([&hook, saved] { hook = saved; });
  for (const TMessageButton answer : {mbNo, mbYes}) {
    SCOPED_TRACE(answer == mbYes ? "Yes" : "No");
    TElementSwitchCBForm *form = NewBreaker(ZeroBreakerKey, answer == mbYes ? 8 : 7);
    ASSERT_NE(form, nullptr);
    // Becomes null when Qt deletes the form, which may happen while the test is still waiting for
    // it to close.
    QPointer<TElementSwitchCBForm> alive(form);
    Choose(form, "Cbo_TripUnit", 1);
    Boxes.Clear();
    // The box opens inside the click, so its answer has to be queued before the box is ticked.
    Boxes.QueueAnswer(answer);
    Tick(form, "Chk_ProtectionPhase");
    ASSERT_FALSE(Boxes.Texts().empty());
    EXPECT_TRUE(Boxes.Texts()[0].contains("Library Health Check")) << qPrintable(Boxes.Texts()[0]);
    if (answer == mbNo) {
      // Declining the check must not hide the fault: a second box reports the division by zero,
      // and no run is queued.
      ASSERT_EQ(Boxes.Texts().size(), 2u) << "No reports the fault";
      EXPECT_TRUE(Boxes.Texts()[1].contains("Division by zero")) << qPrintable(Boxes.Texts()[1]);
      EXPECT_TRUE(queued.empty());
    } else {
      // Accepting the offer queues exactly one run. Each pass opens a form of its own, and only
      // this one may add to the list.
      EXPECT_EQ(queued, (std::vector<std::pair<int, int>>{{-15, 1}}));
    }
    // The form closes once the click is over.
    for (int wait = 0; wait < 100 && alive && alive->isVisible(); ++wait)
      QTest::qWait(10);
    // The loop above gives up after 100 waits of 10 ms, about a second. A form that has been
    // deleted by then counts as closed.
    EXPECT_TRUE(!alive || !alive->isVisible());
  }
}
