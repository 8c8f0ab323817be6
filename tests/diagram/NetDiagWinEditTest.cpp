/*
 * Drives a diagram window through its editing actions and checks what ends up in four places: the
 * drawn records, the hot spots, the working tables and the change flags. The shared fixture builds
 * a small network, opens one window on it and replaces the element data form with a hook that only
 * records the request, so an edit stays pending until a test calls the stored close callback.
 * Actions that work on an existing element need a hit test first, because they act on the item
 * found by it. Answers to questions are queued before the gesture that raises them. Several tests
 * open a second window on the same state to see which changes reach it.
 */
#include "diagram/NetDiagWin.h"

#include "foundation/MessageTable.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Busbar.h"
#include "network/Network.h"
#include "components/qvUpDown.h"
#include "network/Text.h"
#include "network/ViewingOptions.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/MasterNetworkTable.h"
#include "tests/support/ModalDialogs.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// A box whose end follows a drop onto another busbar, as a machine's does.
class TReconnectingBox : public TBoxElement {
public:
  using TBoxElement::TBoxElement;
  // The new busbar goes into the record and the changed end into the drop before the base class
  // finishes the move, so the base works with the new connection. A drop onto the busbar the box
  // already hangs on leaves Busbar1 and the drop untouched and is finished as a plain move. A
  // record that is not found is passed on to the base in the same way.
  bool FinishMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                  TMoveEntryRec &entry, TMoveDrop &drop, THotspotCollection &hotspots) override {
    TDrawElementRec *rec = drawn.FindElement(entry.Typecode, entry.SeqNo);
    if (rec && drop.ConnectRequested && drop.Target.SeqNo != rec->Busbar1) {
      rec->Busbar1 = drop.Target.SeqNo;
      drop.ChangedEnd = 1;
      drop.ConnectionChanged = true;
    }
    return TBoxElement::FinishMove(drawn, headers, moves, entry, drop, hotspots);
  }
};

// The fixture network with busbar 3 at (250, 250) below machine 1 and protection device 2
// stacked on device 1, in a network database that holds the shown state; the element data forms are a recording double whose close the test
// gives.
class NetDiagWinEditTest : public DiagramWindowTest {
protected:
  // The order matters: handlers and network database come first, then the elements and their
  // graphics, then the form hook, and the window last, so that it opens on complete tables. A
  // failed open is fatal here, and the test framework then skips the test body, which is why the
  // tests use Window without checking it again.
  void SetUp() override {
    DiagramWindowTest::SetUp();
    UseFixtureHandlers({{tcTapChanger, Box()},
                        {tcInductionMachine, [](int32_t code) { return std::make_unique<TReconnectingBox>(code); }},
                        {tcText, Make<TText>()}});
    // The database starts with a single data state, so connection changes are made without a
    // question. Tests that want the question add a second state themselves.
    Master = std::make_unique<TMasterNetworkTable>(Root(), Net);
    Master->AddState(State, 0);
    FixtureNetwork();
    AddElement(tcBusbar, 3, "BB3", {{"REALVAL1", 11.0}});
    AddElement(tcProtectionDevice, 2, "PD2", {{"BUSBAR1", 1}, {"PARENTTC", tcLine}, {"PARENTSEQ", 1}});
    AddGraphics(tcProtectionDevice, 2, {505, 505}, {{700, 700}, {700, 720}});
    AddGraphics(tcBusbar, 3, {250, 250}, {{250, 250}, {450, 250}});
    // The hook keeps the close callback instead of calling it and returns true to say that a form
    // was opened. The test then decides when the form closes and whether it was accepted. The
    // network number is noted at this moment because a window can move to another network during
    // the edit.
    DiagramWindowHooks().OpenElementForm = [this](TNetDiagWin &window, const TElementFormRequest &request,
                                                  TElementFormClosed closed) {
      Forms.push_back(request);
      FormNetworks.push_back(window.NetworkID());
      Closed = std::move(closed);
      return true;
    };
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }

  // The picker and the work folder outlive the fixture object, so both are put back here;
  // otherwise the next test would start with this one's choices. The folder is restored whether or
  // not the test changed it, as the saved value is taken when the fixture is constructed.
  void TearDown() override {
    SetDevicePicker({});
    DiagramWindowTest::TearDown();
    ProgramSettings.WorkFolder = FSavedWorkFolder;
  }

  // Gives the live record of the first window, or null when the element is not drawn. Cancelling
  // an edit can replace a record by its saved copy, so look it up again after an Esc instead of
  // keeping the pointer.
  TDrawElementRec *Drawn(int32_t typecode, int32_t seqNo) const {
    return Window->Network()->DrawRecords->FindElement(typecode, seqNo);
  }
  // Opens the working table afresh on each call, so it reports what has been written to the table
  // and not what the window holds in memory. Comparing it with Drawn shows whether drawing and
  // data agree.
  int RowValue(int32_t typecode, int32_t seqNo, const char *field, int netId = Net, int stateId = State) {
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, netId, stateId));
    t.Open();
    // Only the row with record type 0 is looked at. A missing row gives -1, which differs from
    // each value the tests expect, so it fails the comparison instead of passing as zero.
    if (!t.Locate("TYPECODE;SEQNO;RECTYPE", {typecode, seqNo, 0}))
      return -1;
    return int(t.FieldByName(field).AsInteger());
  }
  // The new element follows the mouse to the point and is placed there with a click.
  void Place(TNetDiagWin &window, int typeCode, int subtype, QPoint at) {
    // The move has to come before the release, since it brings the new element to the point. No
    // press is sent: in add mode the release alone places it. For elements with a data form the
    // add is still open when this returns, until Closed is called.
    window.BeginAddElement(typeCode, subtype);
    window.FormMouseMove(at, Qt::NoButton);
    window.FormMouseUp(at, Qt::LeftButton);
  }
  // A press, a nudge that lifts the element, a drag in steps that moves it by to - from,
  // and the release.
  void DragTo(QPoint from, QPoint to) {
    QTest::mousePress(Window, Qt::LeftButton, {}, from);
    const QPoint nudge(1, 0);
    for (int step = 0; step <= 4; ++step) {
      // The nudge is part of every position, so the distance between the first move and the last
      // is exactly to - from. Dragging from (310, 210) to (350, 210) sends x = 311, 321, 331, 341
      // and 351, and a box at 300 ends at 340, not 341.
      const QPointF at = QPointF(from + nudge) + QPointF(to - from) * step / 4.0;
      // The event is built by hand so that it carries the left button as held down while no button
      // changes; that is what makes the window treat it as a drag and not as plain hovering.
      QMouseEvent move(QEvent::MouseMove, at, Window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
      QCoreApplication::sendEvent(Window, &move);
    }
    QTest::mouseRelease(Window, Qt::LeftButton, {}, to + nudge);
  }

  // A second data state of the network in the network database, and working tables from which
  // the shown state can be made a network of its own (numbered 900000, state 0).
  void AddSecondStateThatMayBeSplitOff() {
    // With a second state in the network, a change of connection or a new machine concerns more
    // than the state shown, and the window asks before it makes it.
    Master->AddState(State + 1, 0);
    FSavedWorkFolder = ProgramSettings.WorkFolder;
    // The new network's tables are made in the work folder, so it is pointed at the test's own
    // folder, where RowValue and the other table checks look for them.
    ProgramSettings.WorkFolder = Folder();
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net), {{"NETID", Net}, {"STATEID", State}, {"RECTYPE", 2}, {"NAME", "Base"}});
  }
  // Machine 1 back at (300, 200) on busbar 1, as the fixture has it.
  void PutMachineBack() {
    // Only the drawn record and its hot spots are reset; the row in the working table keeps the
    // busbar last written. That is enough for tests that look at the drawing alone.
    TDrawElementRec &machine = *Drawn(tcInductionMachine, 1);
    machine.SymbolX = 300;
    machine.SymbolY = 200;
    machine.Busbar1 = 1;
    // The hot spots have to be rebuilt after the coordinates change, or the next press at (310,
    // 210) would miss the box.
    Window->UpdateHotSpots(machine);
  }

  std::unique_ptr<TMasterNetworkTable> Master;
  TNetDiagWin *Window = nullptr;
  std::vector<TElementFormRequest> Forms;
  // Runs in step with Forms: entry i is the network the window was on when form i was requested.
  std::vector<int> FormNetworks;
  // The close callback of the form opened last. Tests that open several forms take it out with
  // std::exchange, so that a later check for a callback proves that a new form was opened and is
  // not met by an old one.
  TElementFormClosed Closed;
  QString FSavedWorkFolder = ProgramSettings.WorkFolder;
};

TEST_F(NetDiagWinEditTest, ANewBusbarOnTheGridIsAWholeNumberOfGridStepsLongEitherWay) {
  // The real busbar handler is needed here, since it works out the size of a new bar.
  UseHandlers({{tcBusbar, Make<TBusbar>()}});
  ProgramSettings.GridEnabled = true;
  TViewingOptions &options = *Window->Network()->ViewingOptions;
  options.DefBusLength = 130;
  struct TCase {
    int Subtype, GridX, Length;
  };
  // The default length of 130 is brought to whole grid steps: 6 steps of 20 and 4 steps of 30 both
  // give 120. A grid of 200 is longer than the default, and the bar then gets one full step
  // instead of shrinking to nothing. Subtype 1 lies along the width and subtype 2 along the
  // height, and both are measured with GridX.
  for (const TCase c : {TCase{1, 20, 120}, TCase{2, 20, 120}, TCase{2, 30, 120}, TCase{1, 200, 200}}) {
    options.GridX = c.GridX;
    Window->BeginAddElement(tcBusbar, c.Subtype);
    ASSERT_NE(Window->AddEntries(), nullptr);
    // The record belongs to the pending add, so this reference must not be used after
    // CancelAddElement.
    const TDrawElementRec &rec = *Window->AddEntries()->GetItem(0)->DrawRec;
    EXPECT_EQ(c.Subtype == 1 ? rec.Width : rec.Height, c.Length) << c.Subtype << " " << c.GridX;
    EXPECT_LT(c.Subtype == 1 ? rec.Height : rec.Width, c.Length) << "the thickness is left alone";
    Window->CancelAddElement();
    EXPECT_EQ(Drawn(tcBusbar, 4), nullptr);
  }
}

TEST_F(NetDiagWinEditTest, ANewElementSetsTheChangeBitOfItsKind) {
  DiagramWindowHooks().EditNewText = [](TNetDiagWin &, const TDiagramItemRef &, QString &entered, bool &) {
    entered = QStringLiteral("Note");
    return true;
  };
  struct TCase {
    int Typecode, Bit;
  };
  // Only these four bits are compared, so a further bit that an add may set does not fail the
  // test. Within them the match is exact: a switch must set the data state bit and must not set
  // the network bit as well.
  constexpr int kindBits = ChangeFlagGraphics | ChangeFlagProtection | ChangeFlagDataState | ChangeFlagNetwork;
  for (const TCase c : {TCase{tcTapChanger, ChangeFlagDataState}, TCase{tcSwitch, ChangeFlagDataState},
                        TCase{tcProtectionDevice, ChangeFlagProtection}, TCase{tcText, ChangeFlagGraphics},
                        TCase{tcInductionMachine, ChangeFlagNetwork}}) {
    Window->ClearChangeFlags();
    Boxes.Clear();
    Place(*Window, c.Typecode, 0, {60, 240});
    EXPECT_TRUE(Boxes.Texts().empty()) << c.Typecode;
    // A text has its content from the hook above and opens no data form, so there is no callback
    // to run for it.
    if (c.Typecode != tcText) {
      ASSERT_TRUE(Closed) << c.Typecode;
      EXPECT_EQ(Forms.back().Mode, 1);
      std::exchange(Closed, nullptr)(true, QStringLiteral("NEW"));
    }
    EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect) << c.Typecode;
    EXPECT_EQ(Window->ChangeFlags() & kindBits, c.Bit) << c.Typecode;
    ASSERT_NE(Window->SelectedItem(), nullptr);
    EXPECT_EQ(Window->SelectedItem()->Typecode, c.Typecode);
  }
}

// Without an editor of its own the window places and edits texts in the text dialog; the
// level chosen there goes into the text's TX keys when the diagram is saved.
TEST_F(NetDiagWinEditTest, ATextIsPlacedAndEditedInTheTextDialogAndSavedWithTheKeysOfItsLevel) {
  DiagramWindowHooks().EditNewText = nullptr;
  const auto answer = [](const char *text, const char *level) {
    // The answerer can meet other dialogs too, so those with another object name are left alone.
    // The level is chosen by clicking its radio button, as a user would, before OK closes the
    // dialog.
    return [text, level](QDialog &dialog) {
      if (dialog.objectName() != "TextEditNetworkDialog")
        return;
      dialog.findChild<QLineEdit *>("Edit1")->setText(QLatin1String(text));
      dialog.findChild<QRadioButton *>(QLatin1String(level))->click();
      dialog.findChild<QPushButton *>("OK")->click();
    };
  };
  // Saves the diagram and then reads the TX row back from the table, so the keys are checked as
  // stored. A text at data state level is stored with record type 2 and the number of its state;
  // at network level it gets record type 1 and state 0.
  const auto savedKeys = [this](int seqNo) {
    EXPECT_TRUE(Window->SaveDiagramGraphics());
    TTable tx(Folder(), WorkingTableName(TNetworkTableKind::TX, Net));
    tx.Open();
    EXPECT_TRUE(tx.Locate("SEQNO", {seqNo}));
    return std::tuple{tx.FieldByName("TEXT").AsString(), int(tx.FieldByName("RECTYPE").AsInteger()),
                      int(tx.FieldByName("STATEID").AsInteger())};
  };
  const int before = Window->Network()->DrawRecords->Count();
  {
    // The block limits the answerer to this one dialog; the edit further down needs different
    // answers and sets up its own.
    TModalDialogAnswerer answerer(answer("Feeder 1", "DatastateLevel"));
    Place(*Window, tcText, 0, {60, 240});
  }
  ASSERT_EQ(Window->Network()->DrawRecords->Count(), before + 1);
  ASSERT_NE(Window->SelectedItem(), nullptr);
  const int seqNo = Window->SelectedItem()->SeqNo;
  EXPECT_EQ(savedKeys(seqNo), std::tuple(QString("Feeder 1"), 2, State));

  const TDrawElementRec &text = *Drawn(tcText, seqNo);
  const QPoint inside(text.SymbolX + 2, text.SymbolY + 2);
  {
    TModalDialogAnswerer answerer(answer("Feeder 1 (all states)", "NetworkLevel"));
    QTest::mouseClick(Window, Qt::RightButton, {}, inside);
    QAction *edit = Window->PopupMenu()->findChild<QAction *>("PopupItem1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "&Edit Text...");
    ASSERT_TRUE(edit->isEnabled());
    // trigger() runs the action directly, without the click that would close the menu, so the menu
    // is hidden by hand before the dialog opens.
    Window->PopupMenu()->hide();
    edit->trigger();
  }
  EXPECT_EQ(Drawn(tcText, seqNo)->Text, "Feeder 1 (all states)");
  EXPECT_EQ(savedKeys(seqNo), std::tuple(QString("Feeder 1 (all states)"), 1, 0));
}

TEST_F(NetDiagWinEditTest, AFormClosedWithCancelLeavesNoNewElement) {
  // Counted before the placing, so that anything the pending add has put into the records or
  // headers must be taken out again by the cancel. The change flags have to stay at zero too, as a
  // cancelled add leaves nothing to save.
  const int before = Window->Network()->DrawRecords->Count();
  Place(*Window, tcInductionMachine, 0, {60, 240});
  ASSERT_TRUE(Closed);
  Closed(false, QString());
  EXPECT_EQ(Window->Network()->DrawRecords->Count(), before);
  EXPECT_EQ(Window->Headers().Count(), before);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_EQ(Window->ChangeFlags(), 0);
}

TEST_F(NetDiagWinEditTest, ASecondWindowOnTheStateShowsANewAndAMovedElementWithoutReloading) {
  // Opened before the edits, so what it finds later must have been passed on to it and cannot come
  // from its own loading.
  TNetDiagWin *second = Open();
  ASSERT_NE(second, nullptr);
  Place(*Window, tcInductionMachine, 0, {60, 240});
  ASSERT_TRUE(Closed);
  Closed(true, QStringLiteral("M2"));
  ASSERT_NE(second->Headers().FindElement(tcInductionMachine, 2), nullptr);
  // The hit test uses the second window's own hot spots, five pixels inside the place of the new
  // machine, so it proves more than the header alone: the element can also be picked there.
  second->HitTest({65, 245});
  ASSERT_NE(second->HitItem(), nullptr);
  EXPECT_EQ(second->HitItem()->SeqNo, 2);

  // Machine 1's box at (300, 200) moves 40 to the right; the second window finds it there.
  DragTo({310, 210}, {350, 210});
  ASSERT_EQ(Drawn(tcInductionMachine, 1)->SymbolX, 340);
  second->HitTest({355, 210});
  ASSERT_NE(second->HitItem(), nullptr);
  EXPECT_EQ(second->HitItem()->Typecode, tcInductionMachine);
  EXPECT_EQ(second->HitItem()->SeqNo, 1);
  // The old place must be empty. A hot spot left behind would let the user pick a machine that is
  // no longer drawn there.
  second->HitTest({305, 205});
  EXPECT_EQ(second->HitItem(), nullptr);
}

TEST_F(NetDiagWinEditTest, SwitchingFlipsTheStatusBitAndStoresOpenOrClosed) {
  struct TCase {
    int From, To, Stored;
  };
  TElementHeaderRec &header = *Window->Headers().FindElement(tcSwitch, 1);
  // Only the lowest bit says whether the switch is closed, and the other bits must survive.
  // Variant 4 becomes 5, while the row stores just the status bit, 1.
  for (const TCase c : {TCase{0, 1, 1}, TCase{1, 0, 0}, TCase{4, 5, 1}}) {
    header.SymbolVariant = c.From;
    // SwitchOnOff works on the hit item, so each round needs its own hit test.
    Window->HitTest({160, 97});
    ASSERT_NE(Window->HitItem(), nullptr);
    ASSERT_EQ(Window->HitItem()->Typecode, tcSwitch);
    Window->ClearChangeFlags();
    Window->SwitchOnOff();
    EXPECT_EQ(header.SymbolVariant, c.To) << c.From;
    EXPECT_EQ(RowValue(tcSwitch, 1, "INTVAL1"), c.Stored) << c.From;
    EXPECT_TRUE(Window->ChangeFlags() & ChangeFlagDataState);
  }
}

TEST_F(NetDiagWinEditTest, AnEndWithASwitchTogglesItAndAnEndWithoutStartsANewBreakerThere) {
  // Line 1 has switch 1 at busbar 1 (its first point, kind 1) and none at busbar 2.
  Window->SetScrollOrigin({400, 400});
  // Hot spots are in diagram coordinates and the hit test takes window coordinates. With the
  // origin at (400, 400) the spot from 595 to 605 and 615 to 625 is centred on (600, 620), which
  // the point (200, 220) in the window reaches.
  const_cast<THotspotCollection &>(Window->Hotspots()).SetHotspot(tcLine, 1, 1, 595, 615, 605, 625);
  TElementHeaderRec &header = *Window->Headers().FindElement(tcSwitch, 1);
  header.SymbolVariant = 1;
  Window->HitTest({200, 220});
  ASSERT_NE(Window->HitItem(), nullptr);
  ASSERT_EQ(Window->HitItem()->HotspotKind, 1);
  Window->SwitchOnOff();
  EXPECT_EQ(header.SymbolVariant, 0);
  // The end has a switch already, so it is toggled in place and no form for a new one may open.
  EXPECT_TRUE(Forms.empty());

  Window->HitTest({115, 115}); // the line's box at (500, 500)
  ASSERT_NE(Window->HitItem(), nullptr);
  ASSERT_EQ(Window->HitItem()->Typecode, tcLine);
  Window->SwitchOnOff();
  ASSERT_EQ(Forms.size(), 1u);
  EXPECT_EQ(Forms[0].Typecode, tcSwitch);
  EXPECT_EQ(Forms[0].Mode, 1);
  EXPECT_EQ(Forms[0].Place.Busbar, 2);
  EXPECT_EQ(Forms[0].Place.ParentTypecode, tcLine);
  EXPECT_EQ(Forms[0].Place.ParentSeqNo, 1);
  // The number is fixed before the form opens, so the record can be found by it once the form has
  // closed.
  const int32_t seqNo = Forms[0].SeqNo;
  Closed(true, QStringLiteral("CB2"));
  const TDrawElementRec *breaker = Drawn(tcSwitch, seqNo);
  ASSERT_NE(breaker, nullptr);
  EXPECT_EQ(breaker->Name, "CB2");
  EXPECT_EQ(breaker->ParentTypecode, tcLine);
  EXPECT_EQ(breaker->Busbar1, 2);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_TRUE(Window->ChangeFlags() & ChangeFlagDataState);
}

// Machine 1 on busbar 1, its box at (300, 200), is dropped 43 pixels lower on busbar 3.
TEST_F(NetDiagWinEditTest, AReconnectionInANetworkOfOneDataStateIsWrittenToTheRow) {
  // The drop moves the box from y 200 to 243 and ends at (310, 253), within the 200 pixels of
  // busbar 3. With only one data state no question may appear, and the row has to follow the
  // drawing at once.
  DragTo({310, 210}, {310, 253});
  EXPECT_TRUE(Boxes.Texts().empty());
  EXPECT_EQ(Drawn(tcInductionMachine, 1)->Busbar1, 3);
  EXPECT_EQ(Drawn(tcInductionMachine, 1)->SymbolY, 243);
  EXPECT_EQ(RowValue(tcInductionMachine, 1, "BUSBAR1"), 3);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_TRUE(Window->ChangeFlags() & ChangeFlagGraphics);
}

TEST_F(NetDiagWinEditTest, ADeclinedReconnectionLeavesDrawingAndDataAsBeforeTheMove) {
  Master->AddState(State + 1, 0);
  // The answer must be waiting before the drag, because the question comes up while the release is
  // being handled.
  Boxes.QueueAnswer(mbNo);
  DragTo({310, 210}, {310, 253});
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_EQ(Boxes.Texts().front(), GetMessageText(5, 2000, 204));
  EXPECT_EQ(Drawn(tcInductionMachine, 1)->Busbar1, 1);
  EXPECT_EQ(Drawn(tcInductionMachine, 1)->SymbolY, 200);
  EXPECT_EQ(RowValue(tcInductionMachine, 1, "BUSBAR1"), 1);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  // The record and the hot spots are restored separately, so the old position is tried with a hit
  // test as well.
  Window->HitTest({310, 210});
  ASSERT_NE(Window->HitItem(), nullptr) << "the hot spots are back with the record";
  EXPECT_EQ(Window->HitItem()->Typecode, tcInductionMachine);
}

// A move ends in the mode of the display it was made on: a protection display goes back to its
// study (mode 9) or, without a post-protection study, to the stability pick (mode 10). A
// reconnection puts every stored result out of date, so the display it was made on is cleared
// once and the window is left selecting.
TEST_F(NetDiagWinEditTest, AMoveReturnsToTheModeOfTheResultsShown) {
  std::vector<int> shownTypes;
  DiagramWindowHooks().ShowResults = [&](TNetDiagWin &, int studyType, int, int) { shownTypes.push_back(studyType); };
  bool running = false;
  // The return value says whether a post-protection study is running. It alone separates the first
  // two cases below, which end in different modes after the same drag.
  DiagramWindowHooks().RunningProtectionStudy = [&](TNetDiagWin &, TDiagramWindowHooks::TProtectionStudyState &) {
    return running;
  };
  struct TCase {
    int StudyType;
    bool PostProtection, Reconnect;
    int Mode, StudyTypeAfter;
  };
  const TCase cases[] = {{stProtectionCoordination, true, false, TNetDiagWin::ModeProtectionResults, 5},
                         {stProtectionCoordination, false, false, TNetDiagWin::ModeStabilityPick, 5},
                         {stProtectionCoordination, true, true, TNetDiagWin::ModeSelect, 0},
                         {stLoadflow, false, false, TNetDiagWin::ModeSelect, stLoadflow},
                         {stLoadflow, false, true, TNetDiagWin::ModeSelect, 0}};
  for (const TCase &c : cases) {
    // Each drag starts at (310, 210), but the case before has left the machine either 20 pixels to
    // the right or on busbar 3, so it is put back first.
    PutMachineBack();
    running = c.PostProtection;
    Window->ShowResults(c.StudyType, 1, 0);
    if (c.StudyType == stProtectionCoordination)
      Window->SetMode(TNetDiagWin::ModeProtectionResults);
    // Showing the results above has already been recorded. Clearing the list here leaves only the
    // calls made by the move.
    shownTypes.clear();
    DragTo({310, 210}, c.Reconnect ? QPoint(310, 253) : QPoint(330, 210));
    EXPECT_EQ(Drawn(tcInductionMachine, 1)->Busbar1, c.Reconnect ? 3 : 1);
    EXPECT_EQ(Window->Mode(), c.Mode) << c.StudyType << " " << c.PostProtection << " " << c.Reconnect;
    EXPECT_EQ(Window->ShownStudyType(), c.StudyTypeAfter) << c.StudyType << " " << c.Reconnect;
    // The two conditions must agree both ways: a reconnection gives exactly one call, with study
    // type 0, and a plain move must not give that call.
    EXPECT_EQ(shownTypes == std::vector<int>{0}, c.StudyTypeAfter == 0) << "the display is cleared once";
    Window->ClearDiagramResults(true);
    Window->SetMode(TNetDiagWin::ModeSelect);
  }
}

// Yes to the question moves the window to a network of its own before the reconnection is
// written; a window still on the old network keeps the drawing the old data hold.
TEST_F(NetDiagWinEditTest, AReconnectionAnsweredYesIsWrittenToANewNetworkOnly) {
  AddSecondStateThatMayBeSplitOff();
  TNetDiagWin *other = Open();
  ASSERT_NE(other, nullptr);
  Boxes.QueueAnswer(mbYes);
  DragTo({310, 210}, {310, 253});
  // Comparing the whole list also proves that the question is asked once and that no other message
  // follows.
  ASSERT_EQ(Boxes.Texts(), std::vector<QString>{GetMessageText(5, 2000, 204)});
  ASSERT_EQ(std::pair(Window->NetworkID(), Window->DataStateID()), std::pair(900000, 0));
  EXPECT_EQ(Drawn(tcInductionMachine, 1)->Busbar1, 3);
  EXPECT_EQ(Drawn(tcInductionMachine, 1)->SymbolY, 243);
  EXPECT_EQ(RowValue(tcInductionMachine, 1, "BUSBAR1", 900000, 0), 3);
  EXPECT_EQ(RowValue(tcInductionMachine, 1, "BUSBAR1"), 1) << "the states of the old network keep the connection";
  // The second window stayed on the old network, so its record must match the old row: busbar 1
  // and y 200.
  const TDrawElementRec *old = other->Network()->DrawRecords->FindElement(tcInductionMachine, 1);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(std::pair(old->Busbar1, old->SymbolY), std::pair(1, 200));
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
}

TEST_F(NetDiagWinEditTest, ANewElementAnsweredYesGoesIntoANewNetwork) {
  AddSecondStateThatMayBeSplitOff();
  Boxes.QueueAnswer(mbYes);
  Place(*Window, tcInductionMachine, 0, {60, 240});
  ASSERT_EQ(Boxes.Texts(), std::vector<QString>{GetMessageText(5, 2000, 204)});
  ASSERT_EQ(Window->NetworkID(), 900000);
  ASSERT_TRUE(Closed);
  // The split has to come before the form, or the form would enter the new machine's data into the
  // old network.
  EXPECT_EQ(FormNetworks, std::vector<int>{900000}) << "the data form opens on the new network";
  Closed(true, QStringLiteral("M2"));
  // Looks in the graphics table of the given network. The test never saves the diagram itself, so
  // a row found there was written by the add.
  const auto drawnIn = [this](int netId) {
    TTable graphics(Folder(), WorkingTableName(TNetworkTableKind::GR, netId));
    graphics.Open();
    return graphics.Locate("TYPECODE;SEQNO", {tcInductionMachine, 2});
  };
  EXPECT_TRUE(drawnIn(900000));
  EXPECT_FALSE(drawnIn(Net)) << "the drawing of the old network stays as it was";
  EXPECT_NE(Window->Headers().FindElement(tcInductionMachine, 2), nullptr);
}

TEST_F(NetDiagWinEditTest, ANewRelayIsOfferedALinkOnlyWhenItsKindIsAMultipleOfFour) {
  const QString offer = QStringLiteral("If you wish to run a Protection Study");
  // Kind 4 leaves no remainder when divided by 4 and gets the offer; kind 11 leaves 3 and gets
  // none.
  for (const int kind : {4, 11}) {
    Boxes.Clear();
    Place(*Window, tcProtectionDevice, 0, {60, 240});
    ASSERT_TRUE(Closed);
    // Stands for what the data form would have stored. The row must exist before the close
    // callback runs, because the kind is looked up then.
    AddElement(tcProtectionDevice, Forms.back().SeqNo, "R", {{"INTVAL1", kind}});
    std::exchange(Closed, nullptr)(true, QStringLiteral("R"));
    // The list may be empty when nothing is offered, so that is tested before the last text is
    // read.
    const bool offered = !Boxes.Texts().empty() && Boxes.Texts().back().startsWith(offer);
    EXPECT_EQ(offered, kind == 4) << kind;
    if (!offered) {
      EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
      continue;
    }
    // Yes draws a link from the new relay.
    EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeAdd);
    ASSERT_NE(Window->AddEntries(), nullptr);
    EXPECT_EQ(Window->AddEntries()->GetItem(0)->Subtype, ProtLinkSubtype);
    EXPECT_EQ(Window->AddEntries()->GetItem(0)->SeqNo, Forms.back().SeqNo);
    // Esc gives up the link being drawn. The relay was finished when its form closed and must not
    // be removed with it.
    QTest::keyClick(Window, Qt::Key_Escape);
    EXPECT_EQ(Drawn(tcProtectionDevice, Forms.back().SeqNo)->Name, "R") << "the relay stays";
  }
}

TEST_F(NetDiagWinEditTest, ASwitchInAStateWithDependentStatesIsAskedForBeforeItsForm) {
  // The second argument makes the new state depend on the one shown. Other tests pass 0 for an
  // independent state and meet message 204; a switch here meets 208.
  Master->AddState(State + 1, State);
  const int before = Window->Network()->DrawRecords->Count();
  Boxes.QueueAnswer(mbNo);
  Place(*Window, tcSwitch, 1, {60, 240});
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_EQ(Boxes.Texts().front(), GetMessageText(5, 2000, 208));
  // The refusal comes before the form, so the user never fills in data for a switch that is then
  // dropped.
  EXPECT_TRUE(Forms.empty());
  EXPECT_EQ(Window->Network()->DrawRecords->Count(), before);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
}

TEST_F(NetDiagWinEditTest, ATextOfBlanksIsDiscarded) {
  // The hook returns true, so the entry counts as accepted and not as cancelled. The text has to
  // be thrown away because nothing but spaces and a tab was entered.
  DiagramWindowHooks().EditNewText = [](TNetDiagWin &, const TDiagramItemRef &, QString &entered, bool &) {
    entered = QStringLiteral(" \t ");
    return true;
  };
  const int before = Window->Network()->DrawRecords->Count();
  Place(*Window, tcText, 0, {60, 240});
  EXPECT_EQ(Window->Network()->DrawRecords->Count(), before);
  EXPECT_EQ(Window->Headers().Count(), before);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_EQ(Window->ChangeFlags(), 0);
}

// Another window on the state takes a new text unless it is one it must not show: a data-state
// text of another state, or a study text of a study other than the one it shows (study 5,
// sequence 1, stage 0).
TEST_F(NetDiagWinEditTest, ASecondWindowTakesOnlyTheNewTextsItShows) {
  TNetDiagWin *second = Open();
  ASSERT_NE(second, nullptr);
  // An empty hook is enough: the window only has to remember which study, sequence and stage it
  // shows, and no results need to be drawn.
  DiagramWindowHooks().ShowResults = [](TNetDiagWin &, int, int, int) {};
  second->ShowResults(stProtectionCoordination, 1, 0);
  struct TCase {
    int Kind, StateId, StudyType, StudySeq, StudyStage;
    bool Taken;
  };
  // The study cases change one key at a time against study 5, sequence 1, stage 0: first the
  // sequence, then the stage, then the study type. Each difference alone must keep the text out.
  // Texts of kind 1 are taken without regard to state or study.
  const TCase cases[] = {{1, 0, 0, 0, 0, true},
                         {2, State, 0, 0, 0, true},
                         {2, State + 1, 0, 0, 0, false},
                         {3, 0, stProtectionCoordination, 1, 0, true},
                         {3, 0, stProtectionCoordination, 2, 0, false},
                         {3, 0, stProtectionCoordination, 1, 1, false},
                         {3, 0, stLoadflow, 1, 0, false}};
  // Each case gets a number of its own from 51 upwards, so a text taken earlier cannot be mistaken
  // for the one under test.
  int32_t seqNo = 50;
  for (const TCase &c : cases) {
    TElementHeaderRec header;
    header.Typecode = tcText;
    header.SeqNo = ++seqNo;
    header.TextRecType = c.Kind;
    header.TextStateId = c.StateId;
    header.TextStudyType = c.StudyType;
    header.TextStudySeq = c.StudySeq;
    header.TextStudyStage = c.StudyStage;
    TDrawElementRec rec;
    rec.Typecode = tcText;
    rec.SeqNo = seqNo;
    rec.Text = QStringLiteral("Note");
    second->AddNewHeader(Net, State, header, rec);
    EXPECT_EQ(second->Headers().FindElement(tcText, seqNo) != nullptr, c.Taken) << c.Kind << " " << c.StateId << " "
                                                                                << c.StudySeq << " " << c.StudyStage;
  }
  EXPECT_EQ(second->ShownStudyType(), stProtectionCoordination) << "a text leaves the results shown";
}

// A breaker without its link-keeping flag cannot be tripped through a link, so editing it takes
// its links away; with the flag the links stay.
TEST_F(NetDiagWinEditTest, EditingABreakerWithoutItsLinkKeepingFlagRemovesItsLinks) {
  auto &links = const_cast<TProtLinkColl &>(Window->ProtLinks());
  TDrawElementRec &breaker = *Drawn(tcSwitch, 1);
  breaker.Subtype = 1;
  for (const bool keeps : {true, false}) {
    // The links are built anew each round, so the second case does not depend on what the first
    // left behind.
    links.Clear();
    links.AddLink(1, tcLine, 1, tcSwitch, 1, true);
    breaker.AvrFlag = keeps ? 1 : 0;
    Window->HitTest({160, 97});
    ASSERT_NE(Window->HitItem(), nullptr);
    ASSERT_EQ(Window->HitItem()->Typecode, tcSwitch);
    Window->EditDataClick();
    ASSERT_TRUE(Closed);
    // The links are checked only after the form closes as accepted, since that is when the edit
    // takes effect.
    std::exchange(Closed, nullptr)(true, QStringLiteral("SW1"));
    EXPECT_EQ(Window->HasProtectionLinks(tcSwitch, 1), keeps) << keeps;
  }
}

TEST_F(NetDiagWinEditTest, ATextTurnsAQuarterAtATimeAndComesBackAfterFour) {
  DiagramWindowHooks().EditNewText = [](TNetDiagWin &, const TDiagramItemRef &, QString &entered, bool &) {
    entered = QStringLiteral("Note");
    return true;
  };
  Place(*Window, tcText, 0, {60, 240});
  ASSERT_TRUE(Window->HasSelectedItem());
  const TDrawElementRec &text = *Drawn(tcText, Window->SelectedItem()->SeqNo);
  std::vector<int> rotations;
  for (int turn = 0; turn < 4; ++turn) {
    Window->RotateText();
    rotations.push_back(text.TextAttr.Rotation);
  }
  // The angle wraps from 270 to 0 and never reaches 360.
  EXPECT_EQ(rotations, (std::vector<int>{90, 180, 270, 0}));
  Window->SetTextStyleBit(4, true);
  Window->SetTextStyleBit(1, true);
  Window->SetTextStyleBit(4, false);
  // Setting 4 and 1 gives 5, and taking 4 away leaves 1, so each bit is changed without touching
  // the others.
  EXPECT_EQ(text.TextAttr.Style, 1);
}

// The main window's text bar shows the style of the text selected in the active window and its
// buttons restyle and turn that text.
TEST_F(NetDiagWinEditTest, TheTextBarFollowsTheSelectedTextAndItsButtonsChangeIt) {
  DiagramWindowHooks().EditNewText = [](TNetDiagWin &, const TDiagramItemRef &, QString &entered, bool &) {
    entered = QStringLiteral("Note");
    return true;
  };
  const auto button = [this](const char *name) { return Main->Command(QLatin1String(name)); };
  TNetDiagWin *second = Open();
  ASSERT_NE(second, nullptr);
  const int oldStyle = ProgramSettings.TextFontStyle;
  // The placed text takes its style from this setting, and 2 is italic alone. The setting is
  // shared by the whole program, so it is put back right after the placing and before any check
  // that could end the test.
  ProgramSettings.TextFontStyle = 2;
  Main->SetActiveDiagramWindow(Window);
  Place(*Window, tcText, 0, {60, 240});
  ProgramSettings.TextFontStyle = oldStyle;
  ASSERT_TRUE(Window->HasSelectedItem());
  const TDrawElementRec &text = *Drawn(tcText, Window->SelectedItem()->SeqNo);
  EXPECT_TRUE(button("SBut_Bold")->isEnabled());
  EXPECT_FALSE(button("SBut_Bold")->isChecked());
  EXPECT_TRUE(button("SBut_Italic")->isChecked());
  EXPECT_TRUE(button("SBut_Transparent")->isChecked()) << "a new text has no background";

  button("SBut_Bold")->trigger();
  button("SBut_Transparent")->trigger();
  button("SBut_Italic")->trigger();
  button("SBut_Rotate")->trigger();
  // The style starts at 2. Bold adds 1, switching transparency off adds the background bit 16, and
  // italic takes 2 away, which leaves 17. The transparent button is thus checked when its bit is
  // not set.
  EXPECT_EQ(text.TextAttr.Style, 1 | 16);
  EXPECT_EQ(text.TextAttr.Rotation, 90);
  Window->SetTextStyleBit(8, true);
  EXPECT_TRUE(button("SBut_StrikeOut")->isChecked()) << "a change made on the window shows on the bar";
  EXPECT_TRUE(Window->ChangeFlags() & ChangeFlagGraphics);

  // A selection in a window that is not the active one leaves the bar alone.
  second->HitTest({250, 103});
  // The point hits busbar 1. Selecting it here would disable the text buttons if the bar listened
  // to this window; the same selection in the active window below does disable them.
  second->SelectElement(true);
  EXPECT_TRUE(button("SBut_Bold")->isEnabled());
  Window->HitTest({250, 103});
  Window->SelectElement(true);
  for (const char *name : {"SBut_Bold", "SBut_Italic", "SBut_StrikeOut", "SBut_Underline", "SBut_Transparent", "SBut_Rotate"})
    EXPECT_FALSE(button(name)->isEnabled()) << name;
}

TEST_F(NetDiagWinEditTest, TheThicknessUpDownStaysBelowTheBarsLengthAndTwentyTwo) {
  struct TCase {
    int Width, Height, Min, Max, Position;
    Qt::Orientation Orientation;
  };
  Window->HitTest({250, 103});
  ASSERT_NE(Window->HitItem(), nullptr);
  ASSERT_EQ(Window->HitItem()->Typecode, tcBusbar);
  // The upper limit is one less than the longer side but at most 22: a length of 15 gives 14, a
  // length of 10 gives 9 and 200 gives 22. The square bar of 12 by 12 has no longer side, and its
  // range is 4 to 22 without the length limit. The up-down lies flat for an upright bar and stands
  // upright for a lying one.
  for (const TCase c : {TCase{200, 6, 2, 22, 6, Qt::Vertical}, TCase{15, 6, 2, 14, 6, Qt::Vertical},
                        TCase{6, 10, 2, 9, 6, Qt::Horizontal}, TCase{12, 12, 4, 22, 12, Qt::Horizontal}}) {
    // Esc puts back a copy of the record, so it is looked up each time.
    TDrawElementRec &bar = *Drawn(tcBusbar, 1);
    bar.Width = c.Width;
    bar.Height = c.Height;
    Window->BeginBusThickness();
    ASSERT_EQ(Window->Mode(), TNetDiagWin::ModeBusThickness);
    const auto *upDown = Window->findChild<TqvUpDown *>(QStringLiteral("Ud_BusThickness"));
    ASSERT_NE(upDown, nullptr);
    EXPECT_EQ(upDown->Min(), c.Min) << c.Width << "x" << c.Height;
    EXPECT_EQ(upDown->Max(), c.Max) << c.Width << "x" << c.Height;
    EXPECT_EQ(upDown->Position(), c.Position) << c.Width << "x" << c.Height;
    EXPECT_EQ(upDown->width() > upDown->height(), c.Orientation == Qt::Horizontal);
    QTest::keyClick(Window, Qt::Key_Escape);
    EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
    EXPECT_FALSE(upDown->isVisible());
    EXPECT_EQ(Drawn(tcBusbar, 1)->Width, c.Width) << "Esc keeps the bar as it was";
  }
}

// Busbar 1 (200 by 6) thickens to 10 by a step of its up-down: the elements on it follow its
// edge, 2 up above its middle line and 2 down below (the boxes follow with their whole body);
// Esc puts them back, leaving the mode keeps them.
TEST_F(NetDiagWinEditTest, AThicknessStepMovesTheElementsOnTheBarWithItsEdge) {
  // The real busbar handler moves the elements along with the edge, which a plain box would not
  // do.
  UseFixtureHandlers({{tcBusbar, Make<TBusbar>()}});
  const auto machineAt = [this] { return QPoint(Drawn(tcInductionMachine, 1)->SymbolX, Drawn(tcInductionMachine, 1)->SymbolY); };
  const auto switchAt = [this] { return QPoint(Drawn(tcSwitch, 1)->SymbolX, Drawn(tcSwitch, 1)->SymbolY); };
  const QPoint machineBefore = machineAt(), switchBefore = switchAt();
  // The cancelled round has to come first: it puts everything back, so the positions taken above
  // still hold for the round that keeps the change.
  for (const bool kept : {false, true}) {
    Window->ClearChangeFlags();
    Window->HitTest({250, 103});
    ASSERT_NE(Window->HitItem(), nullptr);
    Window->BeginBusThickness();
    auto *upDown = Window->findChild<TqvUpDown *>(QStringLiteral("Ud_BusThickness"));
    ASSERT_NE(upDown, nullptr);
    upDown->SetPosition(10);
    // The position is set from code, so the click handler is called by hand to apply it. Going
    // from 6 to 10 adds 4, half on each side, hence the 2 pixels below.
    Window->Ud_BusThicknessClick();
    EXPECT_EQ(Drawn(tcBusbar, 1)->Height, 10);
    EXPECT_EQ(machineAt(), machineBefore + QPoint(0, 2));
    EXPECT_EQ(switchAt(), switchBefore - QPoint(0, 2));
    if (kept)
      Window->SetMode(TNetDiagWin::ModeSelect);
    else
      QTest::keyClick(Window, Qt::Key_Escape);
    EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
    EXPECT_EQ(machineAt(), kept ? machineBefore + QPoint(0, 2) : machineBefore) << kept;
    EXPECT_EQ(switchAt(), kept ? switchBefore - QPoint(0, 2) : switchBefore) << kept;
    EXPECT_EQ(bool(Window->ChangeFlags() & ChangeFlagGraphics), kept);
  }
  // The mark on the switch shows that elements moved along with the bar count as changed too, not
  // only the bar itself.
  EXPECT_EQ(Drawn(tcSwitch, 1)->Changed, 1);
  const int spot = Window->Hotspots().IndexOf(tcSwitch, 1, hkSymbol);
  ASSERT_GE(spot, 0);
  EXPECT_EQ(Window->Hotspots().GetItem(spot).Top, switchBefore.y() - 2) << "the hot spots follow the switch";
}

TEST_F(NetDiagWinEditTest, EditDataOnStackedDevicesOpensTheFormOfTheDeviceChosen) {
  std::vector<QString> captions;
  bool choose = false;
  // Stands in for the dialog: it ticks only PD2 and reports OK or cancel through the return value.
  // The ticks are changed in both rounds, so the first round proves that a cancelled choice is
  // ignored even when the entries were altered.
  SetDevicePicker([&](std::array<TDevicePickEntry, 10> &entries, int count, int mode, const QString &caption,
                      const QString &) {
    captions.push_back(caption);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(mode, 3);
    EXPECT_TRUE(entries[0].Selected) << "the first device comes ticked";
    for (int i = 0; i < count; ++i)
      entries[size_t(i)].Selected = entries[size_t(i)].DeviceName == "PD2";
    return choose;
  });
  Window->SetScrollOrigin({400, 400});
  for (const bool chosen : {false, true}) {
    choose = chosen;
    // With the origin at (400, 400) this is (522, 522) in the diagram.
    Window->HitTest({122, 122}); // the devices' boxes, clear of the line's
    ASSERT_NE(Window->HitItem(), nullptr);
    ASSERT_EQ(Window->HitItem()->Typecode, tcProtectionDevice);
    Window->EditDataClick();
    EXPECT_EQ(captions.back(), GetMessageText(2, 6000, 16));
    EXPECT_EQ(Forms.size(), chosen ? 1u : 0u) << "a cancelled choice opens nothing";
  }
  // Mode 3 asks for an edit of an existing element, where a new one is requested with mode 1.
  // Number 2 shows that the choice in the picker decides, not the device that came ticked first.
  EXPECT_EQ(Forms[0].Mode, 3);
  EXPECT_EQ(Forms[0].SeqNo, 2);
  // The form's close applies the edit to the records.
  Closed(true, QStringLiteral("PD2-NEW"));
  EXPECT_EQ(Drawn(tcProtectionDevice, 2)->Name, "PD2-NEW");
}

} // namespace
