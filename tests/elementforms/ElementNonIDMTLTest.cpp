/*
 * Checks the forms of fuses, breakers and similar protection devices that take their ratings from
 * a library key: what they show of the key, which entries they refuse, and how an accepted device
 * is stored and linked into its parent's chain. A test sets up the key with ChooseDeviceKey before
 * it opens a new device, because the selection is made while that form gets ready. SwitchChild
 * then tells whether the chain was touched, since a device placed on the cable is attached behind
 * the last element of the chain and not to the cable itself.
 */
#include "elementforms/DeviceSettingsOnGraph.h"
#include "elementforms/ElementNonIDMTL.h"
#include "network/core/HitCollection.h"
#include "tests/support/ElementKeyFormFixture.h"

#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

// A cable from busbar 1 (11 kV) to busbar 2 with its switch SW1 in its chain; new devices are
// placed on the cable at busbar 1. Fuse key 7 of 11 kV has the ratings 10, 16, 20 and 25 A.
class ElementNonIDMTLFormTest : public ElementKeyFormTest {
protected:
  void SetUp() override {
    ElementKeyFormTest::SetUp();
    // The link is stored at both ends: the cable names the switch as its child, and the switch
    // names the cable as its parent. The switch has no child of its own, so it ends the chain and
    // is where the first new device is attached.
    AddStored(tcCable, 1, "C1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
    AddStored(tcSwitch, 1, "SW1", {{"BUSBAR1", 1}, {"PARENTTC", tcCable}, {"PARENTSEQ", 1}});
  }
  void TearDown() override {
    // A handler may hold references to a test's local variables, as the grading graph test's does,
    // so it must not outlive that test.
    SetDeviceSettingsOnGraph({});
    ElementKeyFormTest::TearDown();
  }

  // A device key of the subclass rated kV with the current ratings in its records 1, 2, ...;
  // chosen by the next selection.
  int32_t ChooseDeviceKey(int subclass, int keyId, double kV, const std::vector<double> &ratings,
                          const TValues &more = {}) {
    // INTVAL1 carries the number of ratings, which the form shows after "of": four ratings give "1
    // of 4". The records added below are numbered from 1, like the place shown before it.
    TValues values{{"INTVAL1", int(ratings.size())}, {"INTVAL2", 2}, {"REALVAL2", kV}};
    values.insert(values.end(), more.begin(), more.end());
    const int32_t code = ChooseKey(tcProtectionDevice, subclass, keyId, values);
    for (size_t i = 0; i < ratings.size(); ++i)
      AddKeyRecord(tcProtectionDevice, subclass, keyId, 1, int(i) + 1, {{"REALVAL1", ratings[i]}});
    return code;
  }
  int32_t ChooseFuse() { return ChooseDeviceKey(11, 7, 11.0, {10, 16, 20, 25}); }

  // Waits until the form is ready, so the tests can read labels filled from the key straight away.
  // Returns null if the form did not open, which callers must check.
  TElementMainForm *NewDevice(int subclass, int seq = 5) {
    TElementMainForm *form = OpenForm(tcProtectionDevice, subclass, seq, TElementMainForm::ModeNew, {1, tcCable, 1});
    if (form)
      AwaitFormReady(form);
    return form;
  }
  // A stored fuse 3 on the switch with fuse key 7 and the rating.
  void AddStoredFuse(double rating, int32_t code) {
    AddStored(tcProtectionDevice, 3, "FU3",
              {{"BUSBAR1", 1}, {"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}, {"INTVAL1", 11}, {"INTVAL2", 1},
               {"REALVAL1", rating}, {"REALVAL2", 50.0}, {"KEY1LIB", 1}, {"KEY1CODE", code}, {"LIBKEY1", "KEY7"}});
  }
  static QString Text(QWidget *form, const char *label) { return Control<QLabel>(form, label)->text(); }
  // The switch's link: the element after it in the cable's chain.
  std::pair<int, int> SwitchChild() {
    // A pair of zeros means that nothing follows the switch.
    return {Stored(tcSwitch, 1, "CHILDTC").toInt(), Stored(tcSwitch, 1, "CHILDSEQ").toInt()};
  }
};

TEST_F(ElementNonIDMTLFormTest, ANewFuseTakesItsKeysFirstRatingAndJoinsTheChainWhenAccepted) {
  ChooseFuse();
  TElementMainForm *form = NewDevice(11);
  ASSERT_NE(form, nullptr);
  EXPECT_NE(dynamic_cast<TElementNonIDMTLForm_Fuse *>(form), nullptr);
  EXPECT_EQ(Selections, 1);
  EXPECT_EQ(Text(form, "Label_DevRat_val"), "10 (1 of 4)");
  EXPECT_EQ(Text(form, "Label_kvRat_val"), "11");
  EXPECT_EQ(Text(form, "Label_Convind_val"), GetMessageText(5, 8017, 13));
  EXPECT_TRUE(Boxes.Requests().empty()) << "a key rated at the busbar's voltage asks nothing";
  // The parent's chain is not touched before Accept.
  EXPECT_EQ(SwitchChild(), std::make_pair(0, 0));
  Type(form, "DBEdit_Id", "FU5");
  Type(form, "DBEdit_Recovery", "50");
  // This button is stored as INTVAL2 = 0, not as the 1 in its name.
  Control<QRadioButton>(form, "RadioGroup_Status_1")->click();
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Requests().empty());
  ASSERT_FALSE(Notices.empty());
  EXPECT_EQ(Stored(tcProtectionDevice, 5, "INTVAL2").toInt(), 0) << "out of service";
  EXPECT_TRUE(Notices.back().Changed);
  EXPECT_DOUBLE_EQ(Stored(tcProtectionDevice, 5, "REALVAL1").toDouble(), 10);
  EXPECT_EQ(Stored(tcProtectionDevice, 5, "INTVAL1").toInt(), 11);
  EXPECT_EQ(Stored(tcProtectionDevice, 5, "INTVAL3").toInt(), 1);
  // The parent stays the cable on which the device was placed, although the link leading to the
  // device is written in the switch.
  EXPECT_EQ(Stored(tcProtectionDevice, 5, "PARENTTC").toInt(), tcCable);
  EXPECT_EQ(SwitchChild(), std::make_pair(int(tcProtectionDevice), 5));
}

TEST_F(ElementNonIDMTLFormTest, RecoveryMustLieAboveZeroAndAtMostAHundred) {
  ChooseFuse();
  TElementMainForm *form = NewDevice(11);
  ASSERT_NE(form, nullptr);
  Type(form, "DBEdit_Id", "FU5");
  int count = 0;
  const QString refused = FormatMessageText(5, 8001, 42, {"Recovery (%)", "0", "100"}, count);
  // Zero itself is refused and 100 itself is allowed. One form serves all the cases because a
  // refusal leaves it open; the accepted value has to come last, as it closes the form.
  const struct {
    const char *Typed;
    bool Accepted;
  } cases[] = {{"0", false}, {"-5", false}, {"100.001", false}, {"100", true}};
  for (const auto &c : cases) {
    Boxes.Clear();
    Type(form, "DBEdit_Recovery", c.Typed);
    Click(form, "Button_Accept");
    EXPECT_EQ(form->isVisible(), !c.Accepted) << c.Typed;
    EXPECT_EQ(Boxes.Texts(), c.Accepted ? std::vector<QString>{} : std::vector<QString>{refused}) << c.Typed;
    if (!c.Accepted)
      EXPECT_EQ(SwitchChild(), std::make_pair(0, 0)) << "a refused device leaves the parent's chain alone";
  }
  EXPECT_DOUBLE_EQ(Stored(tcProtectionDevice, 5, "REALVAL2").toDouble(), 100);
}

// A new device starts with the full recovery its check accepts, not with none.
TEST_F(ElementNonIDMTLFormTest, ANewDeviceStartsAtFullRecovery) {
  ChooseFuse();
  TElementMainForm *form = NewDevice(11);
  ASSERT_NE(form, nullptr);
  Type(form, "DBEdit_Id", "FU5");
  // Recovery is deliberately left as the form set it. A start value of 0 would be refused here,
  // since the check wants more than zero.
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts().front().toStdString();
  EXPECT_DOUBLE_EQ(Stored(tcProtectionDevice, 5, "REALVAL2").toDouble(), 100);
}

// The key is rated 0.4 kV and the busbar 11 kV. The mismatch comes up twice: as a message when the
// key is chosen, which keeps the key, and as a question on Accept. Answering No leaves the form
// open with nothing stored or linked.
TEST_F(ElementNonIDMTLFormTest, ADeviceBelowTheBusbarVoltageIsQuestionedAndNoLeavesTheChainAlone) {
  ChooseDeviceKey(11, 8, 0.4, {63, 100});
  TElementMainForm *form = NewDevice(11);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{GetMessageText(5, 8017, 143)}) << "said when the key is chosen";
  EXPECT_EQ(Text(form, "Label_DevRat_val"), "63 (1 of 2)") << "the key stays chosen";
  Type(form, "DBEdit_Id", "FU5");
  Type(form, "DBEdit_Recovery", "50");
  // Drops the message from the key selection so that only the question is compared below. The
  // answer must be queued before the click, because the box is answered during it.
  Boxes.Clear();
  Boxes.QueueAnswer(mbNo);
  Click(form, "Button_Accept");
  int count = 0;
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{FormatMessageText(5, 8001, 97, {"Protection Device", "0.4", "11"}, count)});
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(SwitchChild(), std::make_pair(0, 0));
  Click(form, "Button_Cancel");
  EXPECT_EQ(SwitchChild(), std::make_pair(0, 0)) << "a cancelled device leaves the parent's chain alone";
  EXPECT_FALSE(Stored(tcProtectionDevice, 5, "SEQNO").isValid());
}

// The chain starts as cable, switch 1, fuse 3, and the new device 5 has to go behind the fuse. So
// the switch still points to 3, 3 now points to 5, and 5 ends the chain with a zero link.
TEST_F(ElementNonIDMTLFormTest, AnAcceptedDeviceBecomesTheLastOfItsParentsChain) {
  const int32_t code = ChooseDeviceKey(11, 8, 0.4, {63, 100});
  AddStoredFuse(63, code);
  {
    // The table lives only in this block, so it is closed again before the form works on the same
    // rows.
    TTable elements(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    elements.Open();
    ASSERT_TRUE(elements.Locate("TYPECODE;SEQNO", {tcSwitch, 1}));
    elements.Edit();
    elements.FieldByName("CHILDTC").SetAsInteger(tcProtectionDevice);
    elements.FieldByName("CHILDSEQ").SetAsInteger(3);
    elements.Post();
  }
  TElementMainForm *form = NewDevice(11);
  ASSERT_NE(form, nullptr);
  Type(form, "DBEdit_Id", "FU5");
  Type(form, "DBEdit_Recovery", "50");
  Boxes.Clear();
  Boxes.QueueAnswer(mbYes);
  Click(form, "Button_Accept");
  EXPECT_FALSE(form->isVisible()) << "Yes keeps the device below the busbar's voltage";
  EXPECT_EQ(SwitchChild(), std::make_pair(int(tcProtectionDevice), 3));
  EXPECT_EQ(Stored(tcProtectionDevice, 3, "CHILDTC").toInt(), tcProtectionDevice);
  EXPECT_EQ(Stored(tcProtectionDevice, 3, "CHILDSEQ").toInt(), 5);
  EXPECT_EQ(Stored(tcProtectionDevice, 5, "CHILDTC").toInt(), 0);
}

// The place is that of the rating in the key's ascending list: 20 comes after 10 and 16, so it is
// 3 of 4. The last case, 32, is above all four ratings and is shown with the place after the last,
// 5.
TEST_F(ElementNonIDMTLFormTest, TheRatingShowsItsPlaceAmongTheKeysRatings) {
  const int32_t code = ChooseFuse();
  const struct {
    double Rating;
    const char *Shown;
  } cases[] = {{10, "10 (1 of 4)"}, {20, "20 (3 of 4)"}, {25, "25 (4 of 4)"}, {32, "32 (5 of 4)"}};
  // Stored once with rating 0; each round then overwrites the rating in the same row.
  AddStoredFuse(0, code);
  for (const auto &c : cases) {
    {
      TTable elements(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
      elements.Open();
      ASSERT_TRUE(elements.Locate("TYPECODE;SEQNO", {tcProtectionDevice, 3}));
      elements.Edit();
      elements.FieldByName("REALVAL1").SetAsFloat(c.Rating);
      elements.Post();
    }
    TElementMainForm *form = OpenForm(tcProtectionDevice, 11, 3, TElementMainForm::ModeView, {}, 1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(form, "Label_DevRat_val"), c.Shown);
    form->close();
    // A closed form is deleted by a posted event. Delivering it here removes the old form before
    // the next one opens, so each round loads its rating afresh.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Covers the Change button without a handler, which gives only a message, then with one while
// editing, and then while viewing. The handler returns the chosen rating in Settings[0], the same
// slot that carried 11 on the way in.
TEST_F(ElementNonIDMTLFormTest, TheRatingIsChosenOnTheGradingGraph) {
  const int32_t code = ChooseFuse();
  AddStoredFuse(10, code);
  TElementMainForm *form = OpenForm(tcProtectionDevice, 11, 3, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  Click(form, "Button_Change");
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Setting a device on the protection grading graph is not available in "
                                                "this version of KAVRO."});
  std::vector<TDeviceSettingsRequest> asked;
  std::vector<TElementKeyRec> hits;
  SetDeviceSettingsOnGraph([&](TDeviceSettingsRequest &request) {
    // The request is copied before the answer is written, so asked keeps the incoming 11 and not
    // the 20. The hits are copied one by one because the request holds them only through a
    // pointer.
    asked.push_back(request);
    for (int i = 0; i < request.Hits->Count(); ++i)
      hits.push_back(*request.Hits->GetItem(i));
    request.Settings[0] = 20;
    return true;
  });
  Click(form, "Button_Change");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Mode, 0);
  EXPECT_DOUBLE_EQ(asked[0].Settings[0], 11.0);
  EXPECT_DOUBLE_EQ(asked[0].BusbarVoltage, 11.0);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Typecode, tcProtectionDevice);
  EXPECT_EQ(hits[0].SeqNo, 3);
  EXPECT_EQ(Text(form, "Label_DevRat_val"), "20 (3 of 4)");
  Click(form, "Button_Accept");
  EXPECT_DOUBLE_EQ(Stored(tcProtectionDevice, 3, "REALVAL1").toDouble(), 20);
  // The flag is tested as a bit, so other change flags may be set beside it.
  EXPECT_NE(Window->ChangeFlags() & 4, 0) << "an accepted edit marks the protection changed";
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Viewing, the graph's answer changes nothing.
  asked.clear();
  TElementMainForm *view = OpenForm(tcProtectionDevice, 11, 3, TElementMainForm::ModeView, {}, 1);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Control<QPushButton>(view, "Button_Change")->text(), "View");
  Click(view, "Button_Change");
  ASSERT_EQ(asked.size(), 1u);
  // The request tells the handler how it is being used: mode 0 while editing, 5 while viewing.
  EXPECT_EQ(asked[0].Mode, 5);
  EXPECT_EQ(Text(view, "Label_DevRat_val"), "20 (3 of 4)");
  EXPECT_DOUBLE_EQ(Stored(tcProtectionDevice, 3, "REALVAL1").toDouble(), 20);
}

// The checks run in a fixed order: recovery, three-phase rating, single-phase rating. Each case
// mends just the field that the one before failed on, so exactly one message is due each time,
// although the first case has all three fields at zero.
TEST_F(ElementNonIDMTLFormTest, BreakerLikeDevicesNeedBothFaultRatingsAfterTheCommonCheck) {
  ChooseDeviceKey(12, 9, 11.0, {200, 400}, {{"REALVAL4", 12.5}, {"REALVAL5", 238.0}});
  TElementMainForm *form = NewDevice(12);
  ASSERT_NE(form, nullptr);
  EXPECT_NE(dynamic_cast<TElementNonIDMTLForm_IR *>(form), nullptr);
  EXPECT_EQ(Text(form, "Label_SymRat_val"), "12.5");
  EXPECT_EQ(Text(form, "Label_SymMVARat_val"), "238");
  Type(form, "DBEdit_Id", "CB5");
  auto *pages = Control<QTabWidget>(form, "PageControl1");
  int count = 0;
  const struct {
    const char *Recovery, *Three, *Single;
    QString Message;
    const char *Page;
  } cases[] = {
      {"0", "0", "0", FormatMessageText(5, 8001, 42, {"Recovery (%)", "0", "100"}, count), "TabSheet1"},
      {"50", "0", "0", FormatMessageText(5, 8001, 17, {"three-phase fault rating (MVA)", "0"}, count), "TabSheet2"},
      {"50", "250", "0", FormatMessageText(5, 8001, 17, {"single-phase fault rating (MVA)", "0"}, count), "TabSheet2"},
  };
  for (const auto &c : cases) {
    Boxes.Clear();
    // Going back to the first page makes the page check meaningful: ending on TabSheet2 proves
    // that the refusal itself turned to the page with the faulty field.
    pages->setCurrentIndex(0);
    Type(form, "DBEdit_Recovery", c.Recovery);
    Type(form, "DBEdit_TphMVA", c.Three);
    Type(form, "DBEdit_SphMVA", c.Single);
    Click(form, "Button_Accept");
    EXPECT_EQ(Boxes.Texts(), std::vector<QString>{c.Message}) << c.Single;
    EXPECT_EQ(pages->currentWidget()->objectName(), c.Page);
    EXPECT_TRUE(form->isVisible());
  }
  Boxes.Clear();
  Type(form, "DBEdit_SphMVA", "200");
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Requests().empty());
  // The element's REALVAL4 takes the single-phase rating typed by the user. The key has a column
  // of the same name, whose 12.5 is shown in a label and must not end up here.
  EXPECT_DOUBLE_EQ(Stored(tcProtectionDevice, 5, "REALVAL4").toDouble(), 200);
}

// The same INTVAL3 is read by kind: for subclass 16 it selects a type text, where 2 gives "Type C"
// and 9, which has no text, leaves the label empty; for subclass 13 it is shown as the number 3.
TEST_F(ElementNonIDMTLFormTest, KindsShowTheirOwnLibraryValues) {
  const struct {
    int Subclass;
    TValues Values;
    std::vector<std::pair<const char *, QString>> Shown;
  } cases[] = {
      {16, {{"INTVAL3", 2}}, {{"Label_kvRat_val", "11"}, {"Label_Type_val", "Type C"}}},
      {16, {{"INTVAL3", 9}}, {{"Label_kvRat_val", "11"}, {"Label_Type_val", ""}}},
      {13, {{"REALVAL3", 0.35}, {"INTVAL3", 3}}, {{"Label_CloseTime_val", "0.35"}, {"Label_NumClose_val", "3"}}},
  };
  // Serves as both key number and element number, rising from 21, so no case picks up the key or
  // the element of an earlier one.
  int keyId = 20;
  for (const auto &c : cases) {
    ChooseDeviceKey(c.Subclass, ++keyId, 11.0, {6, 10}, c.Values);
    TElementMainForm *form = NewDevice(c.Subclass, keyId);
    ASSERT_NE(form, nullptr);
    for (const auto &[label, text] : c.Shown)
      EXPECT_EQ(Text(form, label), text) << c.Subclass << " " << label;
    Click(form, "Button_Cancel");
  }
}
