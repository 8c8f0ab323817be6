/*
 * Drives the circuit breaker and bus section form as a user would and checks what reaches the
 * stored tables, the diagram window and the message boxes. A test stores its elements, opens the
 * form through the fixture, types or clicks, and then compares stored fields, change flags and
 * notices. Answers to questions must be queued before the click that raises them, because the box
 * is answered while that click is still running. Tests that look at the drawn symbol first store a
 * breaker in a line and open the diagram window again, so that the window reads the new rows.
 */
#include "elementforms/ElementSwitch1.h"
#include "components/dataforms/FrmToolbar.h"
#include "elementforms/controls/GroupComboBox.h"
#include "netdb/SaveClients.h"
#include "netdb/WorkingSet.h"
#include "network/core/ElementRecords.h"
#include "tests/support/ElementFormFixture.h"
#include "tests/support/FailingTableWrites.h"

#include <QComboBox>
#include <QTabWidget>

#include <gtest/gtest.h>

class ElementSwitchFormTest : public ElementFormTest {
protected:
  // A closed breaker 1 on the 33 kV busbar, rated 33 kV, 1000 MVA, 0.2 s.
  void StoredBreaker(const TValues &more = {}) {
    // REALVAL3 is the operating time and REALVAL4 the voltage rating that the tests below edit;
    // INTVAL1 is 1 for closed and 0 for open.
    TValues values{{"BUSBAR1", 2},     {"INTVAL1", 1},      {"REALVAL1", 1000.0},
                   {"REALVAL2", 1000.0}, {"REALVAL3", 0.2}, {"REALVAL4", 33.0}};
    values.insert(values.end(), more.begin(), more.end());
    AddStored(tcSwitch, 1, "CB1", values);
  }
  // The cast gives null for a form of another class, so use it on a form known to be the switch
  // form.
  TElementSwitchForm *Switch(TElementMainForm *form) { return dynamic_cast<TElementSwitchForm *>(form); }
  QString Shown(TElementMainForm *form, const char *edit) { return Control<QLineEdit>(form, edit)->text(); }
  // Returns null when the window did not open or holds no header for the breaker. The record comes
  // from the window opened here, so fetch it again after replacing Window.
  const TElementHeaderRec *DrawnLineBreaker();
};

TEST_F(ElementSwitchFormTest, NewBreakerTakesTheBusbarsRatings) {
  // The first placement number ends in BUSBAR1 and the second, here a type code, in PARENTTC. For
  // the bus section in the next test the second number ends in BUSBAR2 instead.
  TElementMainForm *form = OpenForm(tcSwitch, 0, 3, TElementMainForm::ModeNew, {2, tcLine, 1, 0});
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Shown(form, "DBEdit_TphMVA"), "1000");
  EXPECT_EQ(Shown(form, "DBEdit_SphMVA"), "1000");
  EXPECT_EQ(Shown(form, "DBEdit_kVRat"), "33");
  EXPECT_EQ(Switch(form)->GroupComboBox()->currentText(), "");
  EXPECT_EQ(form->Toolbar()->HelpTopic(), "Element_Data_CircuitBreaker");
  EXPECT_EQ(form->Toolbar()->ManualPage(), tcSwitch);
  Click(form, "Button_Accept");
  EXPECT_DOUBLE_EQ(Stored(tcSwitch, 3, "REALVAL1").toDouble(), 1000);
  EXPECT_EQ(Stored(tcSwitch, 3, "BUSBAR1").toInt(), 2);
  EXPECT_EQ(Stored(tcSwitch, 3, "INTVAL3").toInt(), 0);
  // A breaker without a group is stored with a null field, not with 0, which matches the empty
  // text in the group box.
  EXPECT_TRUE(Stored(tcSwitch, 3, "INTVAL2").isNull());
  EXPECT_EQ(Stored(tcSwitch, 3, "PARENTTC").toInt(), tcLine);
  // Finish has not been clicked, so accepting a new element must by itself send the notice; the
  // edit tests count theirs after Finish.
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_TRUE(Notices[0].Changed);
}

TEST_F(ElementSwitchFormTest, BusSectionJoinsThePlacedBusbars) {
  TElementMainForm *form = OpenForm(tcBusSection, 0, 1, TElementMainForm::ModeNew, {5, 9, 0, 0});
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Toolbar()->HelpTopic(), "Element_Data_BusSection");
  Type(form, "DBEdit_TphMVA", "300");
  Type(form, "DBEdit_SphMVA", "200");
  Click(form, "Button_Accept");
  EXPECT_EQ(Stored(tcBusSection, 1, "BUSBAR1").toInt(), 5);
  EXPECT_EQ(Stored(tcBusSection, 1, "BUSBAR2").toInt(), 9);
  // No name was typed, so the stored one is a default.
  EXPECT_EQ(Stored(tcBusSection, 1, "ELEMENT_NAME").toString(), "BS0001");
}

TEST_F(ElementSwitchFormTest, RatingBelowTheBusbarVoltageAsks) {
  StoredBreaker();
  TElementMainForm *form = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  Type(form, "DBEdit_kVRat", "11");
  Boxes.QueueAnswer(mbNo);
  Click(form, "Button_Accept");
  ASSERT_EQ(Boxes.Requests().size(), 1u);
  int count = 0;
  // The question names the edit's caption, the 11 typed and the 33 of the busbar. The count
  // argument is needed for the call and its value is not checked.
  EXPECT_EQ(Boxes.Texts()[0], FormatMessageText(5, 8001, 97, {GetMessageText(5, 8020, 6), "11", "33"}, count));
  // After No the form still holds the unsaved 11 while the table keeps 33, so the second Accept
  // asks again without any retyping.
  EXPECT_TRUE(Control(form, "Button_Accept")->isEnabled());
  EXPECT_DOUBLE_EQ(Stored(tcSwitch, 1, "REALVAL4").toDouble(), 33);
  Boxes.QueueAnswer(mbYes);
  Click(form, "Button_Accept");
  EXPECT_DOUBLE_EQ(Stored(tcSwitch, 1, "REALVAL4").toDouble(), 11);
  EXPECT_TRUE(Control(form, "Button_Finish")->isEnabled());
  EXPECT_TRUE(Window->ChangeFlags() & 4);
}

TEST_F(ElementSwitchFormTest, RatingsMustBeAboveZero) {
  StoredBreaker();
  TElementMainForm *form = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  // Caption is the number, within message 8015, of the text naming the edit in the refusal.
  const struct {
    const char *Edit;
    int Caption;
  } cases[] = {{"DBEdit_TphMVA", 1}, {"DBEdit_SphMVA", 2}, {"DBEdit_Time100", 3}};
  for (const auto &c : cases) {
    Boxes.Clear();
    // Brings back the stored values, so that the zero refused in the previous pass does not raise
    // its own message in this one.
    Click(form, "Button_Cancel");
    Type(form, c.Edit, "0");
    // Moves away from the first page, so that finding index 0 after Accept shows that the refusal
    // brought the page forward.
    Control<QTabWidget>(form, "PageControl1")->setCurrentIndex(2);
    Click(form, "Button_Accept");
    int count = 0;
    EXPECT_EQ(Boxes.Texts(), std::vector<QString>{FormatMessageText(
                                 5, 8001, 17, {GetMessageText(5, 8015, c.Caption), "0"}, count)});
    EXPECT_EQ(Control<QTabWidget>(form, "PageControl1")->currentIndex(), 0) << c.Edit;
  }
  // The last case typed 0 here and was refused, so the stored time must be untouched.
  EXPECT_DOUBLE_EQ(Stored(tcSwitch, 1, "REALVAL3").toDouble(), 0.2);
}

// A closed breaker 1 in line 1, shown by a window opened after it was stored.
const TElementHeaderRec *ElementSwitchFormTest::DrawnLineBreaker() {
  // Line and breaker name each other, through CHILDTC and CHILDSEQ here and PARENTTC and PARENTSEQ
  // in the breaker.
  AddStored(tcLine, 1, "L1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
  StoredBreaker({{"PARENTTC", tcLine}, {"PARENTSEQ", 1}});
  Window->close();
  // Carries out deletions that closing left pending, since no event loop runs between these
  // statements; the old window is then out of the way before the next one opens.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Window = Open();
  return Window ? Window->Headers().FindElement(tcSwitch, 1) : nullptr;
}

TEST_F(ElementSwitchFormTest, OpeningAClosedBreakerTellsTheDiagram) {
  const TElementHeaderRec *header = DrawnLineBreaker();
  ASSERT_NE(header, nullptr);
  TElementMainForm *form = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  Switch(form)->SetSwitchStateIndex(0);
  EXPECT_TRUE(Control(form, "Button_Accept")->isEnabled());
  Click(form, "Button_Accept");
  EXPECT_EQ(Stored(tcSwitch, 1, "INTVAL1").toInt(), 0);
  // No other data state depends on this one, so the change goes through without the question
  // tested further down.
  EXPECT_TRUE(Boxes.Requests().empty());
  // The header fetched before the edit is read again, so the record itself must have been updated
  // in place.
  EXPECT_EQ(header->SymbolVariant, 0);
  EXPECT_TRUE(Window->ChangeFlags() & 8);
  Click(form, "Button_Finish");
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_TRUE(Notices[0].Changed);
  EXPECT_EQ(Notices[0].Name, "CB1");
}

// A state change the disk refuses to write leaves the diagram's symbol and change flags alone.
TEST_F(ElementSwitchFormTest, AStateChangeTheDiskRefusesTellsTheDiagramNothing) {
  TFailingTableWrites disk;
  const TElementHeaderRec *header = DrawnLineBreaker();
  ASSERT_NE(header, nullptr);
  const int symbol = header->SymbolVariant;
  TElementMainForm *form = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  // Removes flags left from opening, so that one found later stems from the accepted change.
  Window->ClearChangeFlags();
  Switch(form)->SetSwitchStateIndex(0);
  // Set after the form is open, so that storing the test data and opening the window are not hit;
  // from here writes to this state's element table fail.
  disk.Fail(WorkingTableName(TNetworkTableKind::ED, Net, State));
  Click(form, "Button_Accept");
  disk.Fail({});
  EXPECT_FALSE(Boxes.Texts().empty());
  EXPECT_EQ(Stored(tcSwitch, 1, "INTVAL1").toInt(), 1);
  EXPECT_EQ(header->SymbolVariant, symbol);
  EXPECT_EQ(Window->ChangeFlags() & 8, 0);
  Boxes.Clear();
  // The state is not set again: the form must have kept the refused change, and with writing
  // restored the same Accept stores 0 and updates the symbol.
  Click(form, "Button_Accept");
  EXPECT_EQ(Stored(tcSwitch, 1, "INTVAL1").toInt(), 0);
  EXPECT_EQ(header->SymbolVariant, 0);
  EXPECT_NE(Window->ChangeFlags() & 8, 0);
}

TEST_F(ElementSwitchFormTest, StateChangeWithDependentStatesAsksFirst) {
  // Makes State + 1 a state that depends on State, which is the condition for the question.
  AddMasterState(State + 1, State);
  StoredBreaker();
  TElementMainForm *form = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  Switch(form)->SetSwitchStateIndex(0);
  Boxes.QueueAnswer(mbNo);
  Click(form, "Button_Accept");
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{GetMessageText(5, 2000, 208)});
  EXPECT_EQ(Stored(tcSwitch, 1, "INTVAL1").toInt(), 1);
  EXPECT_TRUE(Control(form, "Button_Accept")->isEnabled());
  Boxes.QueueAnswer(mbYes);
  Click(form, "Button_Accept");
  EXPECT_EQ(Stored(tcSwitch, 1, "INTVAL1").toInt(), 0);
  Click(form, "Button_Finish");
  // Two Accept clicks, one of them answered No, still end in a single notice.
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_TRUE(Notices[0].Changed);
}

TEST_F(ElementSwitchFormTest, ChosenGroupIsStored) {
  StoredBreaker();
  // Breaker 1 has no group, so group 2 of this one is the single entry expected in the list.
  AddStored(tcSwitch, 2, "CB2", {{"INTVAL2", 2}});
  TElementMainForm *form = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  TGroupComboBox *groups = Switch(form)->GroupComboBox();
  EXPECT_EQ(groups->count(), 1);
  groups->lineEdit()->clear();
  // Group 3 is in no list entry. Typing it key by key goes through the edit's own signals, which
  // must enable Accept.
  QTest::keyClicks(groups->lineEdit(), "3");
  EXPECT_TRUE(Control(form, "Button_Accept")->isEnabled());
  Click(form, "Button_Accept");
  EXPECT_EQ(Stored(tcSwitch, 1, "INTVAL2").toInt(), 3);
}

// The protection data file goes, and the stored results of the studies that read the devices
// are out of date; a fault study's are not.
TEST_F(ElementSwitchFormTest, OperatingTimeChangeOfALinkedBreakerDropsTheProtectionData) {
  StoredBreaker();
  AddStored(tcSwitch, 2, "CB2", {{"BUSBAR1", 2}, {"REALVAL1", 500.0}, {"REALVAL2", 500.0}, {"REALVAL3", 0.2}});
  const QString savedWorkFolder = ProgramSettings.WorkFolder.Text();
  // The form looks for the protection data in the working folder, so this has to be set before the
  // file name is made.
  ProgramSettings.WorkFolder = WorkDir();
  const QString file = MakeStateDataFileName("PD", WorkingFolder(), Net, State);
  // The file object goes out of scope at the end of the call, which closes the file before a form
  // is opened.
  const auto writeFile = [&file] {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("protection data");
  };
  // The rows carry no STATUSCODE, so neither study counts as out of date at the start.
  for (int type : {stProtectionCoordination, stFault})
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", type}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 0}});
  // Opens the table afresh on every call to see what was stored. A missing row gives false, the
  // same as a row that is up to date.
  const auto outOfDate = [this](int type) {
    TTable summary(Folder(), WorkingTableName(TNetworkTableKind::SR, Net, State));
    summary.Open();
    return summary.Locate("STUDYTYPE", {type}) && summary.FieldByName("STATUSCODE").AsInteger() == 1;
  };
  // Only breaker 1 has a protection link on the diagram.
  const_cast<TProtLinkColl &>(Window->ProtLinks()).AddLink(1, tcLine, 1, tcSwitch, 1, true);
  // Breaker 2 changes its time but has no link, and breaker 1 first keeps its 0.2, so the file
  // stays both times. A linked breaker going from 0.2 to 0.3 drops it. That case must be last,
  // because the study's row then stays out of date.
  const struct {
    int Seq;
    const char *Time;
    bool Kept;
  } cases[] = {{2, "0.4", true}, {1, "0.2", true}, {1, "0.3", false}};
  for (const auto &c : cases) {
    writeFile();
    TElementMainForm *form = OpenForm(tcSwitch, 0, c.Seq, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr);
    Type(form, "DBEdit_Time100", QLatin1String(c.Time));
    // Gives Accept something to save in the case where the time typed equals the stored one.
    Type(form, "DBEdit_Nt", "edited");
    Click(form, "Button_Accept");
    EXPECT_EQ(QFile::exists(file), c.Kept) << c.Seq << " " << c.Time;
    EXPECT_EQ(outOfDate(stProtectionCoordination), !c.Kept) << c.Seq << " " << c.Time;
    EXPECT_FALSE(outOfDate(stFault)) << c.Seq << " " << c.Time;
    Click(form, "Button_Finish");
  }
  ProgramSettings.WorkFolder = savedWorkFolder;
}

// An edit accepted in the form adds its changes to those the diagram window has already: a
// change of the drawing made before it stays flagged, and what the save writes holds both.
TEST_F(ElementSwitchFormTest, AnEditKeepsTheDrawingChangeMadeBeforeIt) {
  AddStored(tcLine, 1, "L1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
  StoredBreaker({{"PARENTTC", tcLine}, {"PARENTSEQ", 1}});
  Window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Window = Open();
  ASSERT_NE(Window, nullptr);
  // Collects the whole stored graphics row of busbar 2 as text, so any difference shows. An empty
  // list means the row was not found, which the assertion below rules out.
  const auto busbarGraphics = [&] {
    TTable graphics(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
    graphics.Open();
    QStringList values;
    if (graphics.Locate("TYPECODE;SEQNO", {tcBusbar, 2}))
      for (int i = 0; i < graphics.FieldCount(); ++i)
        values << graphics.Fields(i).AsString();
    return values;
  };
  const QStringList drawnBefore = busbarGraphics();
  ASSERT_FALSE(drawnBefore.isEmpty());
  Window->ClearChangeFlags();
  // Changes the drawing without touching element data, so exactly the graphics flag must be set
  // before the form opens.
  Window->SetBusbarIDsShown(false);
  ASSERT_EQ(Window->ChangeFlags(), ChangeFlagGraphics);
  TElementMainForm *form = OpenForm(tcSwitch, 0, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  Switch(form)->SetSwitchStateIndex(0);
  Click(form, "Button_Accept");
  Click(form, "Button_Finish");
  // The mask leaves out other flags the edit may have set. Both of these must be there: one from
  // the drawing change, one from the switch state.
  EXPECT_EQ(Window->ChangeFlags() & (ChangeFlagGraphics | ChangeFlagDataState),
            ChangeFlagGraphics | ChangeFlagDataState);
  ASSERT_TRUE(Window->SaveDiagramGraphics());
  // The first reading was taken before the busbar IDs were hidden, so a save that lost the drawing
  // change would give an equal row.
  EXPECT_NE(busbarGraphics(), drawnBefore);
  EXPECT_EQ(Stored(tcSwitch, 1, "INTVAL1").toInt(), 0);
  EXPECT_NE(Stored(tcSwitch, 1, "CONTROL").toInt(), 0);
}
