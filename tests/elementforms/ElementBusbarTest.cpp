/*
 * Checks the busbar's rules and its form: default fault ratings, the availability of the conductor
 * gap, the carrying over of ratings to joined busbars, and the entry, checking and storing of
 * values. The two rule functions are tested from tables of inputs. The carry-over tests build a
 * small network, run the walk on an open ED table and read the rows back through Stored. The form
 * tests open a form for a new or stored busbar, type into controls found by object name, click a
 * button and compare the message boxes, the stored row, the study status and the window's change
 * flags. Answers to questions have to be queued before the click that raises them.
 */
#include "tests/support/SourcePaths.h"
#include "elementforms/ElementBusbar.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/ViewingOptions.h"
#include "foundation/ProgramSettings.h"
#include "harmonics/controls/HarmonicChart.h"
#include "harmonics/controls/HarmonicGrid.h"
#include "libraryforms/LibKeySelOther.h"
#include "platform/charts/ChartSeries.h"
#include "tests/support/ElementFormFixture.h"
#include "tests/support/ElementKeyFormFixture.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/SpectrumBlobs.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <map>

// The pairs lie on both sides of the steps: 0.415 kV still takes 36 MVA while 0.42 kV takes 72,
// and 11 kV takes 250 while 11.5 kV takes 1000. A voltage equal to a row's own therefore belongs
// to that row.
TEST(DefaultBusbarFaultRating, FirstRowNotBelowTheVoltage) {
  const struct {
    double KV, MVA;
  } cases[] = {{0.4, 36},    {0.415, 36},   {0.42, 72},     {3.3, 72},      {11, 250},
               {11.5, 1000}, {33, 1000},    {132, 4500},    {400, 35000},   {500, 35000}};
  for (const auto &c : cases)
    EXPECT_EQ(DefaultBusbarFaultRating(c.KV), c.MVA) << c.KV;
}

// The bands are probed at a limit and just beyond it. Open air at 5 kV shows a gap that cannot be
// edited, and at 5.01 kV one that can; at 15.01 kV the gap is hidden and a note takes its place.
// The last row repeats an editable case with View set, which keeps the gap visible but disables
// it.
TEST(ConductorGapAvailability, BandsByVoltageAndEquipmentType) {
  // Open air 0, switchgear 2, other 5; 1, 5 and 15 kV belong to the lower band.
  const struct {
    double KV;
    int Type;
    bool View, Visible, Enabled;
    // The number of the message shown when there is no gap, or 0 for no message. The form test
    // further down meets number 20 as GetMessageText(5, 8003, 20).
    int Note;
  } cases[] = {{0.2, 0, false, false, false, 21}, {0.208, 0, false, true, true, 0},  {1, 0, false, true, true, 0},
               {1, 2, false, true, false, 0},     {1.01, 2, false, true, true, 0},   {5, 2, false, true, true, 0},
               {5, 0, false, true, false, 0},     {5.01, 0, false, true, true, 0},   {15, 0, false, true, true, 0},
               {15.01, 0, false, false, false, 21}, {11, 5, false, false, false, 20}, {11, 0, true, true, false, 0}};
  for (const auto &c : cases) {
    const TConductorGapAvailability gap = ConductorGapAvailability(c.KV, c.Type, c.View);
    EXPECT_EQ(gap.Visible, c.Visible) << c.KV << " " << c.Type;
    EXPECT_EQ(gap.Enabled, c.Enabled) << c.KV << " " << c.Type;
    EXPECT_EQ(gap.NoteMessage, c.Note) << c.KV << " " << c.Type;
  }
}

// Busbars 1 and 2 of the fixture (11 and 33 kV) with busbar 3 (11 kV); bus sections 1 (1-2),
// 2 (2-3) and, for a ring, 3 (3-1); plain breakers on busbars 1 and 3, an ACB on busbar 2,
// which keeps its own ratings, and a deleted bus section to busbar 4, which is not reached.
class BusbarCarryOverTest : public ElementFormTest {
protected:
  void Joined(bool ring) {
    AddElement(tcBusbar, 3, "BUS3", {{"REALVAL1", 11.0}, {"REALVAL3", 250.0}, {"REALVAL4", 250.0}});
    AddElement(tcBusbar, 4, "BUS4", {{"REALVAL1", 0.4}});
    AddElement(tcBusSection, 1, "BS1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
    // This section is stored from busbar 3 to busbar 2, so a walk that starts at busbar 1 has to
    // cross it from its second end to its first.
    AddElement(tcBusSection, 2, "BS2", {{"BUSBAR1", 3}, {"BUSBAR2", 2}});
    if (ring)
      AddElement(tcBusSection, 3, "BS3", {{"BUSBAR1", 3}, {"BUSBAR2", 1}});
    // RECTYPE -1 marks the row as deleted. Busbar 4 hangs on this section alone, so its 0.4 kV
    // stays as it is only if deleted sections are not followed.
    AddElement(tcBusSection, 4, "BS4", {{"BUSBAR1", 1}, {"BUSBAR2", 4}, {"RECTYPE", -1}});
    AddElement(tcSwitch, 1, "CB1", {{"BUSBAR1", 1}, {"INTVAL3", 0}});
    AddElement(tcSwitch, 2, "CB2", {{"BUSBAR1", 3}, {"INTVAL3", 0}});
    AddElement(tcSwitch, 3, "ACB", {{"BUSBAR1", 2}, {"INTVAL3", 1}});
  }
  void WalkWritesEachRowOnce(bool ring);
  // The index is named before the table is opened. The caller owns the table, and each walk below
  // gets a newly opened one.
  std::unique_ptr<TTable> Elements() {
    auto t = std::make_unique<TTable>(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    t->SetIndexName("TCIndex");
    t->Open();
    return t;
  }
};

// Each busbar, bus section and plain breaker reached is written once; the values land in
// the busbars' and the breakers' own columns.
void BusbarCarryOverTest::WalkWritesEachRowOnce(bool ring) {
  Joined(ring);
  std::unique_ptr<TTable> elements = Elements();
  std::map<std::pair<int, int>, int> writes;
  // The callback counts the writes by type and sequence number, so a row visited twice shows up as
  // 2. The three values differ from one another, so that swapped columns would be noticed: 33,
  // 1000 and 900 go to REALVAL1, 3 and 4 of a busbar but to REALVAL4, 1 and 2 of a breaker.
  const std::set<int> reached =
      CarryOverBusbarRatings(*elements, 1, {33, 1000, 900}, [&](int tc, int seq) { ++writes[{tc, seq}]; });
  EXPECT_EQ(reached, (std::set<int>{1, 2, 3}));
  // The maps are compared whole, so any write to the ACB, to the deleted section or to busbar 4
  // fails the test as an unexpected entry.
  std::map<std::pair<int, int>, int> expected{{{tcBusbar, 1}, 1},     {{tcBusbar, 2}, 1},     {{tcBusbar, 3}, 1},
                                              {{tcBusSection, 1}, 1}, {{tcBusSection, 2}, 1}, {{tcSwitch, 1}, 1},
                                              {{tcSwitch, 2}, 1}};
  // The ring's closing section adds one write, 8 instead of 7. Its two busbars are also reached
  // through the other sections and must still be written once.
  if (ring)
    expected[{tcBusSection, 3}] = 1;
  EXPECT_EQ(writes, expected);
  for (int seq : {1, 2, 3}) {
    EXPECT_DOUBLE_EQ(Stored(tcBusbar, seq, "REALVAL1").toDouble(), 33);
    EXPECT_DOUBLE_EQ(Stored(tcBusbar, seq, "REALVAL3").toDouble(), 1000);
    EXPECT_DOUBLE_EQ(Stored(tcBusbar, seq, "REALVAL4").toDouble(), 900);
  }
  EXPECT_DOUBLE_EQ(Stored(tcSwitch, 2, "REALVAL4").toDouble(), 33);
  EXPECT_DOUBLE_EQ(Stored(tcSwitch, 2, "REALVAL1").toDouble(), 1000);
  EXPECT_DOUBLE_EQ(Stored(tcSwitch, 2, "REALVAL2").toDouble(), 900);
  EXPECT_DOUBLE_EQ(Stored(tcBusSection, 2, "REALVAL4").toDouble(), 33);
  // The ACB sits on a busbar that is reached, yet its voltage must not become the 33 kV carried
  // over.
  EXPECT_NE(Stored(tcSwitch, 3, "REALVAL4").toDouble(), 33);
  EXPECT_DOUBLE_EQ(Stored(tcBusbar, 4, "REALVAL1").toDouble(), 0.4);
}

TEST_F(BusbarCarryOverTest, AChainIsWalkedOnce) { WalkWritesEachRowOnce(false); }
TEST_F(BusbarCarryOverTest, ARingIsWalkedOnce) { WalkWritesEachRowOnce(true); }

TEST_F(BusbarCarryOverTest, AFailurePartWayChangesNothing) {
  Joined(true);
  // The ring takes 8 writes, so these are failures at the first, a middle and the last one. The
  // last is the hardest case, since everything before it has to be undone.
  for (int failAt : {1, 4, 8}) {
    std::unique_ptr<TTable> elements = Elements();
    int count = 0;
    EXPECT_ANY_THROW(CarryOverBusbarRatings(*elements, 1, {33, 1000, 900}, [&](int, int) {
      if (++count == failAt)
        throw std::runtime_error("disk full");
    })) << failAt;
    // Busbar 2 is left out of this loop because it stands at 33 kV in the fixture, not at 11.
    for (int seq : {1, 3})
      EXPECT_DOUBLE_EQ(Stored(tcBusbar, seq, "REALVAL1").toDouble(), 11) << failAt;
    EXPECT_DOUBLE_EQ(Stored(tcBusbar, 2, "REALVAL1").toDouble(), 33);
    // Joined gives these columns no value, so both null and 0 count as untouched.
    EXPECT_TRUE(Stored(tcSwitch, 1, "REALVAL4").isNull() || Stored(tcSwitch, 1, "REALVAL4").toDouble() == 0);
    EXPECT_TRUE(Stored(tcBusSection, 3, "REALVAL1").isNull() || Stored(tcBusSection, 3, "REALVAL1").toDouble() == 0);
  }
}

// New busbars take 11 kV from the element defaults; busbar 5 is stored with arc-flash values.
class ElementBusbarFormTest : public ElementFormTest {
protected:
  void SetUp() override {
    ElementFormTest::SetUp();
    AddDefaults(tcBusbar, 0, "BB", {{"REALVAL1", 11.0}});
  }
  // The cast gives null if no form opened or if it is of another class, so the tests assert the
  // pointer before they use it.
  TElementBusbarForm *NewBusbar(int seq = 7) {
    return dynamic_cast<TElementBusbarForm *>(OpenForm(tcBusbar, 0, seq, TElementMainForm::ModeNew));
  }
  TElementBusbarForm *Edit(int seq) {
    return dynamic_cast<TElementBusbarForm *>(OpenForm(tcBusbar, 0, seq, TElementMainForm::ModeEdit));
  }
  // The exit handler is called directly, so that the fields depending on the voltage are updated
  // without relying on the focus leaving the edit.
  void TypeKV(TElementBusbarForm *form, const QString &kV) {
    Type(form, "DBEdit_kV", kV);
    form->DBEdit_kVExit();
  }
  QString Text(QWidget *form, const char *edit) { return Control<QLineEdit>(form, edit)->text(); }
  // The distance goes to REALVAL5 in millimetres, whatever unit the form shows it in.
  void StoredBusbar(int seq, const QString &name, double distance = 455) {
    AddStored(tcBusbar, seq, name,
              {{"REALVAL1", 11.0}, {"REALVAL2", 50.0}, {"REALVAL3", 250.0}, {"REALVAL4", 250.0},
               {"REALVAL5", distance}, {"REALVAL6", 153.0}, {"INTVAL1", 0}, {"INTVAL2", 1}});
  }
  // The result is stored with status 0; a change that puts it out of date turns this to 1.
  void AddStudyResult(int studyType) {
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", studyType}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 0},
            {"STATUSCODE", 0}});
  }
  int StudyStatus(int studyType) {
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::SR, Net, State));
    t.Open();
    // A missing row gives -1, so it cannot be taken for a result that is still valid (0) or out of
    // date (1).
    return t.Locate("STUDYTYPE", {studyType}) ? t.FieldByName("STATUSCODE").AsInteger() : -1;
  }
};

// The default of 11 kV gives 250 MVA, and typing 33 kV moves both ratings to 1000. Once 1200 has
// been typed as the three-phase rating, the change to 66 kV must leave it alone. The voltage is
// entered through TypeKV, since the ratings are expected to follow when the field is left.
TEST_F(ElementBusbarFormTest, NewBusbarRatingsFollowTheVoltageUntilTyped) {
  TElementBusbarForm *form = NewBusbar();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Text(form, "DBEdit_TphMVA"), "250");
  EXPECT_EQ(Text(form, "DBEdit_SphMVA"), "250");
  EXPECT_EQ(Text(form, "DBEdit_Freq"), "50");
  TypeKV(form, "33");
  EXPECT_EQ(Text(form, "DBEdit_TphMVA"), "1000");
  EXPECT_EQ(Text(form, "DBEdit_SphMVA"), "1000");
  Type(form, "DBEdit_TphMVA", "1200");
  TypeKV(form, "66");
  EXPECT_EQ(Text(form, "DBEdit_TphMVA"), "1200");
  EXPECT_EQ(Text(form, "DBEdit_SphMVA"), "1000");
  // Switchgear above 1 kV works at 910 mm.
  EXPECT_EQ(Text(form, "Ed_WorkingDistance"), "910");
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Texts().empty());
  EXPECT_DOUBLE_EQ(Stored(tcBusbar, 7, "REALVAL1").toDouble(), 66);
  EXPECT_DOUBLE_EQ(Stored(tcBusbar, 7, "REALVAL3").toDouble(), 1200);
  EXPECT_EQ(Stored(tcBusbar, 7, "INTVAL1").toInt(), 2);
  EXPECT_EQ(Stored(tcBusbar, 7, "INTVAL2").toInt(), 1);
  // Storing the new busbar sends exactly one notice, and this notice reports a change.
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_TRUE(Notices[0].Changed);
}

TEST_F(ElementBusbarFormTest, DataChecksRefuseWithTheirMessage) {
  // Stored as deleted, so that the case "gone" below can show that the name may be used again.
  AddElement(tcBusbar, 6, "GONE", {{"RECTYPE", -1}});
  int count = 0;
  // Both limits are outside the permitted range: 0 and 2000 are refused with this text, while 1999
  // is accepted. The expected text is built from the message functions, so the test doesn't depend
  // on the wording.
  const QString kVRange = FormatMessageText(5, 8001, 18, {"Rated voltage (kV)", "0", "2000"}, count);
  const struct {
    const char *Edit;
    QString Value;
    QString Message; // empty: accepted
  } cases[] = {
      {"DBEdit_kV", "2000", kVRange},
      {"DBEdit_kV", "0", kVRange},
      {"DBEdit_Id", "bus11", GetMessageText(5, 8003, 5)},
      {"DBEdit_Id", "  ", GetMessageText(5, 8003, 6)},
      {"DBEdit_SphMVA", "0", FormatMessageText(5, 8001, 17, {"Single-phase fault rating (MVA)", "0"}, count)},
      // A name is a value, whatever it holds: neither a column nor the end of a string.
      {"DBEdit_Id", "ELEMENT_NAME", {}},
      {"DBEdit_Id", "O\"Neil's", {}},
      // A deleted busbar's name is free.
      {"DBEdit_Id", "gone", {}},
      {"DBEdit_kV", "1999", {}},
  };
  int seq = 10;
  for (const auto &c : cases) {
    TElementBusbarForm *form = NewBusbar(++seq);
    ASSERT_NE(form, nullptr);
    // Cleared after the form has opened, so that the comparison covers only what typing and Accept
    // bring up.
    Boxes.Clear();
    Type(form, c.Edit, c.Value);
    Click(form, "Button_Accept");
    if (c.Message.isEmpty()) {
      EXPECT_TRUE(Boxes.Texts().empty()) << c.Edit << " " << c.Value.toStdString();
      // Accepted under its own name, which the next case must not meet.
      EXPECT_TRUE(Stored(tcBusbar, seq, "SEQNO").isValid()) << c.Value.toStdString();
      TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
      t.Open();
      ASSERT_TRUE(t.Locate("TYPECODE;SEQNO", {tcBusbar, seq}));
      t.Edit();
      // The same mark as on busbar GONE: a deleted row no longer holds its name.
      t.FieldByName("RECTYPE").SetAsInteger(-1);
      t.Post();
    } else {
      EXPECT_EQ(Boxes.Texts(), std::vector<QString>{c.Message}) << c.Edit << " " << c.Value.toStdString();
      // The focus must be on the refused field, so that the user can correct it at once.
      EXPECT_EQ(form->focusWidget()->objectName(), QLatin1String(c.Edit));
      form->CloseWithResult(false);
    }
  }
}

TEST_F(ElementBusbarFormTest, LowVoltageEnclosureAboveOneKilovoltBecomesOther) {
  TElementBusbarForm *form = NewBusbar();
  ASSERT_NE(form, nullptr);
  auto *types = Control<QComboBox>(form, "Cbo_EquipmentType");
  // The entry is looked up by its data value 3, not by its position in the list. The new busbar
  // has the default 11 kV, which is above the 1 kV limit for this type, so the handler has to
  // report it and move the choice to type 5.
  types->setCurrentIndex(types->findData(3));
  form->Cbo_EquipmentTypeChange();
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].endsWith(" is only applicable for a rated voltage of 1kV or less."));
  EXPECT_EQ(types->currentData().toInt(), 5);
  // Other equipment has no typical gap and no typical working distance.
  EXPECT_FALSE(ShownOnItsPage(form, "Ed_ConductorGap"));
  EXPECT_TRUE(ShownOnItsPage(form, "Lab_ConductorGap_NotDefined"));
  // This is the note number 20 that ConductorGapAvailability gives for equipment type 5.
  EXPECT_EQ(Control<QLabel>(form, "Lab_ConductorGap_NotDefined")->text(), GetMessageText(5, 8003, 20));
}

TEST_F(ElementBusbarFormTest, ImperialDistanceUntouchedKeepsItsStoredValue) {
  StoredBusbar(5, "AF5", 455);
  AddStudyResult(8);
  AddStudyResult(9);
  AddStudyResult(103);
  // The unit is set before the form opens, as the form shows the distance in it from the start.
  Window->Network()->ViewingOptions->ArcFlashUnits = 1;
  TElementBusbarForm *form = Edit(5);
  ASSERT_NE(form, nullptr);
  // 455 mm = 17.913 in.
  EXPECT_EQ(Text(form, "Ed_WorkingDistance"), "17.91");
  EXPECT_EQ(Control<QLabel>(form, "Lab_WorkDistUnits")->text(), GetMessageText(5, 8003, 18));
  Type(form, "DBEdit_Nt", "renamed");
  // The field holds the rounded 17.91, and 17.91 x 25.4 is 454.914 mm. Converting the text back
  // would therefore alter the stored 455 although only the note was edited; an untouched field
  // must keep its stored value, and the arc-flash result must stay valid.
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Texts().empty());
  EXPECT_DOUBLE_EQ(Stored(tcBusbar, 5, "REALVAL5").toDouble(), 455);
  EXPECT_EQ(StudyStatus(9), 0);
  // 18 in = 457.2 mm: only the arc-flash results go out of date.
  Type(form, "Ed_WorkingDistance", "18");
  form->MarkChanged();
  Click(form, "Button_Accept");
  EXPECT_NEAR(Stored(tcBusbar, 5, "REALVAL5").toDouble(), 457.2, 1e-9);
  EXPECT_EQ(StudyStatus(9), 1);
  EXPECT_EQ(StudyStatus(8), 0);
  EXPECT_EQ(StudyStatus(103), 0);
}

// An edit the disk refuses to write leaves the window's change flags and the data state's
// results as they were; the same edit written marks both.
TEST_F(ElementBusbarFormTest, AnEditTheDiskRefusesMarksNothing) {
  StoredBusbar(5, "AF5");
  AddStudyResult(9);
  TFailingTableWrites disk;
  TElementBusbarForm *form = Edit(5);
  ASSERT_NE(form, nullptr);
  Type(form, "Ed_WorkingDistance", "500");
  form->MarkChanged();
  // Taken after the edit has been marked, so that a later difference can come only from Accept.
  const int flags = Window->ChangeFlags();
  disk.Fail(WorkingTableName(TNetworkTableKind::ED, Net, State));
  Click(form, "Button_Accept");
  // Lifted directly after the click, because the second Accept has to write to the same table.
  disk.Fail({});
  EXPECT_FALSE(Boxes.Texts().empty());
  EXPECT_DOUBLE_EQ(Stored(tcBusbar, 5, "REALVAL5").toDouble(), 455);
  EXPECT_EQ(Window->ChangeFlags(), flags);
  EXPECT_EQ(StudyStatus(9), 0);
  Boxes.Clear();
  // The form still holds the typed 500 after the failure, so the same edit can be accepted again
  // without typing it anew.
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Texts().empty());
  EXPECT_DOUBLE_EQ(Stored(tcBusbar, 5, "REALVAL5").toDouble(), 500);
  EXPECT_NE(Window->ChangeFlags() & 1, 0);
  EXPECT_EQ(StudyStatus(9), 1);
}

TEST_F(ElementBusbarFormTest, NoToTheDependentStatesQuestionDiscardsTheEdit) {
  // The added state has State as its master. Changing a busbar in State therefore raises a
  // question, which is answered here with No.
  AddMasterState(State + 1, State);
  StoredBusbar(5, "AF5");
  TElementBusbarForm *form = Edit(5);
  ASSERT_NE(form, nullptr);
  Type(form, "DBEdit_TphMVA", "300");
  Boxes.QueueAnswer(mbNo);
  Click(form, "Button_Accept");
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{GetMessageText(5, 2000, 208)});
  EXPECT_DOUBLE_EQ(Stored(tcBusbar, 5, "REALVAL3").toDouble(), 250);
  // The field must go back to the stored rating as well; otherwise the next Accept would offer the
  // discarded 300 again.
  EXPECT_EQ(Text(form, "DBEdit_TphMVA"), "250");
}

TEST_F(ElementBusbarFormTest, FinishCarriesANewVoltageOverWhenAsked) {
  StoredBusbar(5, "AF5");
  AddElement(tcBusSection, 1, "BS1", {{"BUSBAR1", 5}, {"BUSBAR2", 2}});
  TElementBusbarForm *form = Edit(5);
  ASSERT_NE(form, nullptr);
  TypeKV(form, "33");
  // Accept stores the new voltage without asking anything. The question about the joined busbars
  // comes from Finish, so the answer is queued only after this click.
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Texts().empty());
  Boxes.QueueAnswer(mbYes);
  Click(form, "Button_Finish");
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{GetMessageText(5, 8003, 7), GetMessageText(5, 8003, 8)}));
  EXPECT_DOUBLE_EQ(Stored(tcBusSection, 1, "REALVAL4").toDouble(), 33);
  // The rating expected here is the 250 stored for busbar 5, not the 1000 that a new busbar shows
  // at 33 kV.
  EXPECT_DOUBLE_EQ(Stored(tcBusbar, 2, "REALVAL3").toDouble(), 250);
  // Accept and Finish together send one notice, not one each.
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_TRUE(Notices[0].Changed);
}

namespace {

class ElementBusbarDistortionTest : public ElementKeyFormTest {
protected:
  void SetUp() override {
    ElementKeyFormTest::SetUp();
    AddDefaults(tcBusbar, 0, "BB", {{"REALVAL1", 11.0}});
  }
  // Asks for the visibility of the tab, not of the page widget: a page that is not in front is
  // hidden even when its tab is offered.
  static bool PageShown(QWidget *form, const char *pages, const char *page) {
    const auto *control = Control<QTabWidget>(form, pages);
    return control->isTabVisible(control->indexOf(Control<QWidget>(form, page)));
  }
};

} // namespace

// The chosen key's spectrum is shown as a table and as three phase waveforms over a
// fundamental of 100 %: at t = 0 phase L2 reads sqrt(2) (100 sin -120 + 3 sin 120) = -118.80.
TEST_F(ElementBusbarDistortionTest, TheDistortionKeyShowsItsSpectrumAsTableAndWaveforms) {
  ProgramSettings.GraphBgColour = 0xFFFFFF; // the installation's white, for the picture
  auto *form = dynamic_cast<TElementBusbarForm *>(OpenForm(tcBusbar, 0, 7, TElementMainForm::ModeNew));
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(PageShown(form, "PageControl1", "Tab_G54"));
  for (const char *page : {"Tab_MVD_Waveform", "Tab_MVD_Table"})
    EXPECT_FALSE(PageShown(form, "PageControl_G54", page)) << page;

  // The 5th: 4 % at 0 degrees on L1, 3 % at 120 on L2 and 2 % at 240 on L3.
  ChooseKey(102, 1, 4, {{"EXTRADATA1", VoltageSpectrumBlob({{5, {4, 0, 3, 120, 2, 240}}})}});
  Click(form, "Button_LibSelect");
  EXPECT_EQ(SelectionClass, &LibKeySelClass<TFrm_LibKeySelOther_MeasuredVoltageDistortion>);
  for (const char *page : {"Tab_MVD_Waveform", "Tab_MVD_Table"})
    EXPECT_TRUE(PageShown(form, "PageControl_G54", page)) << page;
  // The grid is checked for null first, as the next line dereferences it.
  ASSERT_NE(Control<QWidget>(form, "Tab_MVD_Table")->findChild<THarmonicGrid *>(), nullptr);
  const THarmonicGrid &grid = *form->findChild<THarmonicGrid *>();
  EXPECT_FALSE(grid.Editable());
  EXPECT_EQ(grid.GetCellText(0, 1), "5");
  // Column 0 holds the order, followed by magnitude and angle for each phase, so column 4 is the
  // angle of L2. Row 0 is the heading.
  EXPECT_EQ(grid.GetCellText(4, 1), "120.0");
  EXPECT_EQ(grid.GetCellText(1, 0), "V1 (%)");
  THarmonicChart &chart = *form->findChild<THarmonicChart *>();
  ASSERT_EQ(chart.SeriesCount(), 3);
  EXPECT_NEAR(chart.SeriesOf(1)->YValue(0), -118.800, 1e-3);
  // On L1 the fundamental and the 5th both start at 0 degrees, so their sum begins at zero.
  EXPECT_NEAR(chart.SeriesOf(0)->YValue(0), 0, 1e-9);

  // The size is fixed and both levels of tabs are switched before the picture is taken, so that it
  // shows the waveform page.
  form->resize(640, 480);
  Control<QTabWidget>(form, "PageControl1")->setCurrentWidget(Control<QWidget>(form, "Tab_G54"));
  Control<QTabWidget>(form, "PageControl_G54")->setCurrentWidget(Control<QWidget>(form, "Tab_MVD_Waveform"));
  form->grab().save(QString::fromUtf8(sourcepaths::RenderDir()) + "/ElementBusbar-Distortion.png");

  Click(form, "Button_LibDeselect");
  for (const char *page : {"Tab_MVD_Waveform", "Tab_MVD_Table"})
    EXPECT_FALSE(PageShown(form, "PageControl_G54", page)) << page;
  // The reference taken before deselecting is still used here: the grid is emptied, not replaced.
  EXPECT_EQ(grid.RowCount(), 2) << "the heading and the blank row";
  EXPECT_TRUE(Boxes.Texts().empty());
}
