#include "diagram/NetDiagWin.h"

#include "diagram/DataChangeInfo.h"
#include "diagram/PropertyPopups.h"
#include "components/foundation/ColourConversions.h"
#include "foundation/MessageTable.h"
#include "foundation/dbCheckMessageForm.h"
#include "blox/core/RecObj.h"
#include "library/shared/NetworkInUse.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Simulation.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/Transaction.h"
#include "network/NetworkKey.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/ProductKey.h"
#include "office/foundation/qvRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <cstring>

namespace {

class NetDiagWinTest : public OpenDiagramWindowTest {
protected:
  void Click(QPoint at) {
    QTest::mousePress(Window, Qt::LeftButton, {}, at);
    QTest::mouseRelease(Window, Qt::LeftButton, {}, at);
  }
  // A press, moves of one pixel at a time to the right, and no release.
  void Drag(QPoint from, int pixels) {
    QTest::mousePress(Window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= pixels; ++i) {
      QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(i, 0)), Window->mapToGlobal(QPointF(from + QPoint(i, 0))),
                       Qt::NoButton, Qt::LeftButton, {});
      QCoreApplication::sendEvent(Window, &move);
    }
  }
  const TDrawElementRec &Drawn(int32_t typecode, int32_t seqNo) const {
    return *Window->Network()->DrawRecords->FindElement(typecode, seqNo);
  }
  int ShownCount(int type, int context, int number) const {
    const QString text = GetMessageText(type, context, number).section(QLatin1Char('*'), 0, 0).left(20);
    int count = 0;
    for (const QString &box : Boxes.Texts())
      count += box.startsWith(text) ? 1 : 0;
    return count;
  }
};

TEST_F(NetDiagWinTest, OpensTheStateAndPaintsIt) {
  EXPECT_TRUE(Window->CreatedOK());
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_EQ(Window->ChangeFlags(), 0);
  EXPECT_EQ(Window->Headers().Count(), 6);
  EXPECT_EQ(Main->GetDiagramWindow(1), Window);
  // The switch's box at (150, 95) is drawn in the picture; the corner stays background.
  const QImage &image = Window->Image();
  EXPECT_EQ(image.pixel(155, 112) & 0xFFFFFF, 0xFFFF00u ^ 0xFFFFFFu) << "switch box";
  EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
  // The diagram is larger than the window: both bars show.
  EXPECT_FALSE(Window->HorizontalBar()->isHidden());
  EXPECT_FALSE(Window->VerticalBar()->isHidden());
}

TEST_F(NetDiagWinTest, DataChangeInfoTakesTheNewestChange) {
  const QString ed = WorkingTableName(TNetworkTableKind::ED, Net, State);
  AddRow(ed, {{"NETID", Net}, {"STATEID", State}, {"TYPECODE", tcBusSection}, {"SEQNO", 1},
              {"RECDATE", QDateTime(QDate(2026, 3, 1), QTime())}, {"CHANGE_ID", "ann"}});
  AddRow(ed, {{"NETID", Net}, {"STATEID", State}, {"TYPECODE", tcBusSection}, {"SEQNO", 2},
              {"RECDATE", QDateTime(QDate(2026, 5, 9), QTime())}, {"CHANGE_ID", "bob"}});
  Window->SetChangeFlag(ChangeFlagGraphics);
  const TDataChangeInfo &info = *Window->DataChangeInfo();
  EXPECT_EQ(info.ChangeId(), "bob");
  EXPECT_EQ(info.ChangeDateField(), "09-May-2026");
  EXPECT_EQ(info.ChangeIdField(), "bob         ");
  // An edit made since, the same size as the row it replaces, is read at the next change; the
  // change after that, with the data as it was, still shows it.
  {
    TTable table(WorkingDBAlias, ed);
    table.Open();
    ASSERT_TRUE(table.Locate("TYPECODE;SEQNO", {tcBusSection, 2}));
    table.Edit();
    table.FieldByName("CHANGE_ID").SetAsString("bea");
    table.Post();
  }
  Window->SetChangeFlag(ChangeFlagGraphics);
  EXPECT_EQ(info.ChangeId(), "bea");
  Window->SetChangeFlag(ChangeFlagGraphics);
  EXPECT_EQ(info.ChangeId(), "bea");
}

// What was committed is the newest change: an edit rolled back, whether the window looked
// while it was open or not, leaves the change shown as it was; the same edit committed shows.
TEST_F(NetDiagWinTest, DataChangeInfoFollowsWhatWasCommitted) {
  const QString ed = WorkingTableName(TNetworkTableKind::ED, Net, State);
  AddRow(ed, {{"NETID", Net}, {"STATEID", State}, {"TYPECODE", tcBusSection}, {"SEQNO", 1},
              {"RECDATE", QDateTime(QDate(2026, 3, 1), QTime())}, {"CHANGE_ID", "bob"}});
  Window->SetChangeFlag(ChangeFlagGraphics);
  const TDataChangeInfo &info = *Window->DataChangeInfo();
  ASSERT_EQ(info.ChangeId(), "bob");
  const auto edit = [&](TTable &table) {
    ASSERT_TRUE(table.Locate("TYPECODE;SEQNO", {tcBusSection, 1}));
    table.Edit();
    table.FieldByName("CHANGE_ID").SetAsString("eve");
    table.FieldByName("RECDATE").SetAsDateTime(QDateTime(QDate(2026, 6, 2), QTime()));
    table.Post();
  };
  for (const bool lookWhileOpen : {false, true}) {
    SCOPED_TRACE(lookWhileOpen);
    {
      TTable table(WorkingDBAlias, ed);
      table.Open();
      TTransaction work(table);
      edit(table);
      if (lookWhileOpen)
        Window->SetChangeFlag(ChangeFlagGraphics);
    }
    Window->SetChangeFlag(ChangeFlagGraphics);
    EXPECT_EQ(info.ChangeId(), "bob");
    EXPECT_EQ(info.ChangeDateField(), "01-Mar-2026");
  }
  // Cached updates cancelled, as an element form cancelled leaves them.
  {
    TTable table(WorkingDBAlias, ed);
    table.SetCachedUpdates(true);
    table.Open();
    edit(table);
    Window->SetChangeFlag(ChangeFlagGraphics);
    table.CancelUpdates();
  }
  Window->SetChangeFlag(ChangeFlagGraphics);
  EXPECT_EQ(info.ChangeId(), "bob");
  {
    TTable table(WorkingDBAlias, ed);
    table.Open();
    TTransaction work(table);
    edit(table);
    work.Commit();
  }
  Window->SetChangeFlag(ChangeFlagGraphics);
  EXPECT_EQ(info.ChangeId(), "eve");
  EXPECT_EQ(info.ChangeDateField(), "02-Jun-2026");
}

// Of the users who changed the data on the newest day, the last in name order is shown; rows
// without a date come after every dated one.
TEST_F(NetDiagWinTest, DataChangeInfoOfOneDayTakesTheLastUserInNameOrder) {
  const QString ed = WorkingTableName(TNetworkTableKind::ED, Net, State);
  int seqNo = 0;
  const auto add = [&](const QVariant &date, const char *user) {
    AddRow(ed, {{"NETID", Net}, {"STATEID", State}, {"TYPECODE", tcBusSection}, {"SEQNO", ++seqNo}, {"RECDATE", date},
                {"CHANGE_ID", user}});
  };
  add(QVariant(), "zoe");
  add(QDateTime(QDate(2026, 5, 9), QTime()), "bob");
  add(QDateTime(QDate(2026, 5, 9), QTime()), "carl");
  add(QDateTime(QDate(2026, 5, 9), QTime()), "amy");
  add(QDateTime(QDate(2026, 4, 1), QTime()), "dora");
  Window->SetChangeFlag(ChangeFlagGraphics);
  const TDataChangeInfo &info = *Window->DataChangeInfo();
  EXPECT_EQ(info.ChangeId(), "carl");
  EXPECT_EQ(info.ChangeDateField(), "09-May-2026");
}

TEST_F(NetDiagWinTest, ElementsOutsideTheClientAreaNeverReachTheirHandlers) {
  TBoxElement::Drawn = 0;
  Window->FormPaint();
  // Busbar 1, the switch and the machine are drawn; the line and the device at (500, 500)
  // and busbar 2 at (1400, 1100) lie outside the 400 by 300 window.
  EXPECT_EQ(TBoxElement::Drawn, 3);
  Window->SetScrollOrigin({1200, 900});
  TBoxElement::Drawn = 0;
  Window->FormPaint();
  EXPECT_EQ(TBoxElement::Drawn, 1);
}

TEST_F(NetDiagWinTest, PressAndReleaseSelectsAndAOnePixelDragStartsAMove) {
  Click({310, 210});
  ASSERT_NE(Window->SelectedItem(), nullptr);
  EXPECT_EQ(Window->SelectedItem()->Typecode, tcInductionMachine);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  // A click on the background clears the selection.
  Click({250, 50});
  EXPECT_EQ(Window->SelectedItem(), nullptr);

  // The first pixel starts the move; the item then follows the cursor from there.
  Drag({310, 210}, 1);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeMove);
  QMouseEvent move(QEvent::MouseMove, QPointF(321, 210), Window->mapToGlobal(QPointF(321, 210)), Qt::NoButton,
                   Qt::LeftButton, {});
  QCoreApplication::sendEvent(Window, &move);
  QTest::mouseRelease(Window, Qt::LeftButton, {}, {321, 210});
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_EQ(Drawn(tcInductionMachine, 1).SymbolX, 310);
  EXPECT_EQ(Window->ChangeFlags() & ChangeFlagGraphics, ChangeFlagGraphics);
}

TEST_F(NetDiagWinTest, DragAtZoom08DoesNotDrift) {
  Window->SetZoom(0.8);
  // The machine's box at (300, 200) is at (240, 160) on the screen. The first pixel starts
  // the move; one pixel at 0.8 is 1.25 units, so the next 100 pixels are 125 units.
  Drag({248, 168}, 101);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeMove);
  EXPECT_EQ(Drawn(tcInductionMachine, 1).SymbolX, 300 + 125);
}

TEST_F(NetDiagWinTest, HitPriorities) {
  // The switch's box lies over the busbar: in mode 0 the switch wins.
  Window->HitTest({160, 102});
  ASSERT_NE(Window->HitItem(), nullptr);
  EXPECT_EQ(Window->HitItem()->Typecode, tcSwitch);
  // Moving takes the first in collection order: the busbar (type code 1) comes first.
  Window->SetMode(TNetDiagWin::ModeMove);
  Window->HitTest({160, 102});
  EXPECT_EQ(Window->HitItem()->Typecode, tcBusbar);
  Window->SetMode(TNetDiagWin::ModeSelect);
  // The line's box (type code 2) comes before the device's; with protection results the device wins.
  Window->HitTest({510, 510});
  EXPECT_EQ(Window->HitItem()->Typecode, tcLine);
  DiagramWindowHooks().ShowResults = [](TNetDiagWin &, int, int, int) {};
  Window->ShowResults(5, 1, 1);
  Window->HitTest({510, 510});
  EXPECT_EQ(Window->HitItem()->Typecode, tcProtectionDevice);
}

TEST_F(NetDiagWinTest, VoltageLevelKeyIsHitFirstAndNotSelected) {
  TNetworkKey &key = *Window->Network()->VoltageLevelKey;
  key.SetVisible(true);
  key.SetLeft(290);
  key.SetTop(190);
  key.SetSize(60, 60);
  Window->HitTest({310, 210});
  ASSERT_NE(Window->HitItem(), nullptr);
  EXPECT_EQ(Window->HitItem()->Typecode, tcVoltageLevelKey);
  EXPECT_EQ(Window->HitItem()->HotspotKind, 302);
  Window->SelectElement(false);
  EXPECT_EQ(Window->SelectedItem(), nullptr);
  EXPECT_EQ(Window->HitItem(), nullptr);
}

TEST_F(NetDiagWinTest, EscBacksOutOfEachMode) {
  // Move: the element goes back.
  Drag({310, 210}, 5);
  ASSERT_EQ(Window->Mode(), TNetDiagWin::ModeMove);
  QTest::keyClick(Window, Qt::Key_Escape);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_EQ(Drawn(tcInductionMachine, 1).SymbolX, 300);
  QTest::mouseRelease(Window, Qt::LeftButton, {}, {315, 210});

  // Pick: a cancelled pick is delivered through mode 14.
  int delivered = -1;
  Window->StartElementPick(nullptr, [&](int32_t code, int32_t, bool isPick) -> uint8_t {
    delivered = Window->Mode() == TNetDiagWin::ModePickCancelled && code == 0 && !isPick ? 1 : 0;
    return 1;
  }, false, false, MakeKindSet({tcBusbar}));
  QTest::keyClick(Window, Qt::Key_Escape);
  EXPECT_EQ(delivered, 1);

  // Adding: cancelled, the new records gone, and back in mode 0.
  const int drawnBefore = Window->Network()->DrawRecords->Count();
  Window->EnterAddMode(tcInductionMachine, 0);
  EXPECT_EQ(Window->Network()->DrawRecords->Count(), drawnBefore + 1);
  QTest::keyClick(Window, Qt::Key_Escape);
  EXPECT_EQ(Window->Network()->DrawRecords->Count(), drawnBefore);
  EXPECT_EQ(Window->Headers().Count(), drawnBefore);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);

  // Thickness and block operations return to the mode before.
  Window->SetMode(TNetDiagWin::ModeSelect);
  Window->SetMode(TNetDiagWin::ModeBusThickness);
  QTest::keyClick(Window, Qt::Key_Escape);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);

  // Key move: the key goes back where it was.
  TNetworkKey &key = *Window->Network()->VoltageLevelKey;
  key.SetVisible(true);
  key.SetLeft(200);
  key.SetTop(140);
  key.SetSize(40, 40);
  Drag({210, 150}, 10);
  ASSERT_EQ(Window->Mode(), TNetDiagWin::ModeKeyMove);
  QTest::keyClick(Window, Qt::Key_Escape);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_EQ(key.GetLeft(), 200);
  EXPECT_EQ(Window->HitItem(), nullptr);
  QTest::mouseRelease(Window, Qt::LeftButton, {}, {220, 150});

  // Otherwise the selection is cleared.
  Click({310, 210});
  ASSERT_NE(Window->SelectedItem(), nullptr);
  QTest::keyClick(Window, Qt::Key_Escape);
  EXPECT_EQ(Window->SelectedItem(), nullptr);

  // The pan tool goes off first.
  Window->SetPanTool(true);
  ASSERT_TRUE(Window->PanToolOn());
  QTest::keyClick(Window, Qt::Key_Escape);
  EXPECT_FALSE(Window->PanToolOn());
}

TEST_F(NetDiagWinTest, PageKeysScrollByIncrements) {
  // The grid of 20 at zoom 1 makes each increment 20 pixels.
  QTest::keyClick(Window, Qt::Key_PageDown);
  EXPECT_EQ(Window->VerticalBar()->value(), 80);
  EXPECT_EQ(Window->ScrollOrigin().y(), 80);
  QTest::keyClick(Window, Qt::Key_PageDown, Qt::ShiftModifier);
  EXPECT_EQ(Window->HorizontalBar()->value(), 20);
  EXPECT_EQ(Window->ScrollOrigin().x(), 20);
  // Ctrl+Left goes to the leftmost place; Shift+Left does nothing.
  QTest::keyClick(Window, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Window->HorizontalBar()->value(), 20);
  QTest::keyClick(Window, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(Window->HorizontalBar()->value(), 0);
  // Arrow keys do nothing while an element is selected.
  Click({310 - Window->ScrollOrigin().x(), 210 - Window->ScrollOrigin().y()});
  ASSERT_NE(Window->SelectedItem(), nullptr);
  QTest::keyClick(Window, Qt::Key_Down);
  EXPECT_EQ(Window->VerticalBar()->value(), 80);
}

TEST_F(NetDiagWinTest, CtrlWheelKeepsTheDiagramPointUnderTheCursor) {
  Window->SetScrollOrigin({200, 100});
  const QPoint cursor(170, 130);
  for (const bool down : {false, false, true}) {
    const QPoint before = Window->View().ToDiagram(cursor);
    QWheelEvent wheel(QPointF(cursor), Window->mapToGlobal(QPointF(cursor)), {}, QPoint(0, down ? -120 : 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Window, &wheel);
    const QPoint after = Window->View().ToDiagram(cursor);
    EXPECT_LE((after - before).manhattanLength(), 1) << Window->Zoom();
  }
  EXPECT_DOUBLE_EQ(Window->Zoom(), 1.25);
}

TEST_F(NetDiagWinTest, ZoomInStopsAtFive) {
  Window->SetZoom(4.5);
  Window->ZoomInClick();
  EXPECT_DOUBLE_EQ(Window->Zoom(), 5.0);
  const int paints = Window->PaintCount();
  Window->ZoomInClick();
  EXPECT_DOUBLE_EQ(Window->Zoom(), 5.0);
  EXPECT_EQ(Window->PaintCount(), paints);
}

TEST_F(NetDiagWinTest, GridIsPaintedAbove05Only) {
  const auto gridPixels = [&] {
    const QImage &image = Window->Image();
    int count = 0;
    // Rows above the busbar hold nothing but the grid.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        count += (image.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0u ? 1 : 0;
    return count;
  };
  Window->SetZoom(0.5);
  EXPECT_EQ(gridPixels(), 0);
  Window->SetZoom(0.4096 * 1.25);
  EXPECT_GT(gridPixels(), 0);
}

TEST_F(NetDiagWinTest, ScrollMessageOnAGridMultipleIsHandledOneOn) {
  Window->WMVScroll(40);
  EXPECT_EQ(Window->VerticalBar()->value(), 41);
  EXPECT_EQ(Window->ScrollOrigin().y(), 41);
  Window->SetScrollOrigin({-30, -5});
  EXPECT_EQ(Window->ScrollOrigin(), QPoint(0, 0));
}

TEST_F(NetDiagWinTest, CloseAsksByTheChangeFlags) {
  const std::pair<int, int> cases[] = {{ChangeFlagGraphics, 8}, {ChangeFlagProtection, 9}, {ChangeFlagNetwork, 10}};
  for (const auto &[flag, number] : cases) {
    Window->ClearChangeFlags();
    Window->SetChangeFlag(flag);
    const int before = ShownCount(2, 4000, number);
    Boxes.QueueAnswer(mbCancel);
    EXPECT_FALSE(Window->QueryClose()) << flag;
    EXPECT_EQ(ShownCount(2, 4000, number), before + 1) << flag;
  }
  Boxes.QueueAnswer(mbNo);
  EXPECT_TRUE(Window->QueryClose());
  // A temporary mode refuses with its own message.
  Window->SetMode(TNetDiagWin::ModeMove);
  EXPECT_FALSE(Window->QueryClose());
  EXPECT_EQ(ShownCount(2, 4000, 13), 1);
}

TEST_F(NetDiagWinTest, TwoWindowsOnOneStateCloseWithoutAsking) {
  TNetDiagWin *second = Open();
  ASSERT_NE(second, nullptr);
  Window->SetChangeFlag(ChangeFlagGraphics);
  second->SetChangeFlag(ChangeFlagGraphics);
  const size_t boxes = Boxes.Texts().size();
  EXPECT_TRUE(second->QueryClose());
  EXPECT_TRUE(Window->QueryClose());
  EXPECT_EQ(Boxes.Texts().size(), boxes);
}

TEST_F(NetDiagWinTest, EleventhPropertyPopupIsRefused) {
  ClearPropertyPopupTable();
  std::vector<std::unique_ptr<QWidget>> popups;
  SetPropertyPopupOpener([&](TNetDiagWin &window, int entry, int, int, int, int) {
    popups.push_back(std::make_unique<QWidget>());
    PropertyPopupTable()[size_t(entry - 1)] = {popups.back().get(), &window, nullptr, nullptr};
    return true;
  });
  for (int i = 1; i <= 10; ++i)
    EXPECT_EQ(OpenInFreeWindowSlot(*Window, tcInductionMachine, 1, 0, 0), i);
  EXPECT_EQ(OpenInFreeWindowSlot(*Window, tcInductionMachine, 1, 0, 0), 0);
  EXPECT_EQ(ShownCount(2, 5000, 3), 1);
  ClosePropertyPopupsOf(*Window);
  EXPECT_EQ(OpenInFreeWindowSlot(*Window, tcInductionMachine, 1, 0, 0), 1);
  ClearPropertyPopupTable();
  SetPropertyPopupOpener(nullptr);
}

TEST_F(NetDiagWinTest, PanToolNeedsSomethingToScroll) {
  Window->SetPanTool(true);
  EXPECT_TRUE(Window->PanToolOn());
  // Dragging with the pan tool moves the view with the cursor.
  QTest::mousePress(Window, Qt::LeftButton, {}, {200, 200});
  QMouseEvent move(QEvent::MouseMove, QPointF(150, 170), Window->mapToGlobal(QPointF(150, 170)), Qt::NoButton,
                   Qt::LeftButton, {});
  QCoreApplication::sendEvent(Window, &move);
  EXPECT_EQ(Window->ScrollOrigin(), QPoint(50, 30));
  QTest::mouseRelease(Window, Qt::LeftButton, {}, {150, 170});
  Window->SetPanTool(false);
  // Zoomed out until the diagram fits, there is nothing to pan.
  Window->SetZoom(0.2);
  Window->SetPanTool(true);
  EXPECT_FALSE(Window->PanToolOn());
}

TEST_F(NetDiagWinTest, AChangeStampsTheNetworkRowAndTheShownStatesRow) {
  const QDate before(2001, 2, 3);
  // The fixture's network row has no date yet; the shown state and another state have one.
  for (int stateId : {State, State + 1})
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net), {{"NETID", Net}, {"STATEID", stateId}, {"RECTYPE", 2}, {"RECDATE", before}});
  const auto stamps = [&] {
    std::vector<QDate> dates;
    TTable rows(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::NT, Net));
    rows.Open();
    for (rows.First(); !rows.Eof(); rows.Next())
      dates.push_back(rows.FieldByName("RECDATE").AsDate());
    return dates;
  };
  Window->SetChangeFlag(0);
  EXPECT_EQ(stamps(), (std::vector<QDate>{QDate(), before, before}));
  Window->SetChangeFlag(1);
  const QDate today = QDate::currentDate();
  EXPECT_EQ(stamps(), (std::vector<QDate>{today, today, before}));
  EXPECT_EQ(Window->ChangeFlags(), 1);
  EXPECT_TRUE(Boxes.Texts().empty());
  // Another change the same day finds both rows stamped and leaves the file as it was.
  const auto fileBytes = [&] {
    QFile file(TTable(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::NT, Net)).FilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray stamped = fileBytes();
  ASSERT_FALSE(stamped.isEmpty());
  Window->SetChangeFlag(3);
  EXPECT_EQ(fileBytes(), stamped);
  EXPECT_EQ(stamps(), (std::vector<QDate>{today, today, before}));
}

// The library tracker beside the network's library counts this computer's use while the
// window is open.
TEST_F(NetDiagWinTest, WindowRecordsTheUseOfItsNetworksLibrary) {
  const auto trackerText = [this] {
    QFile file(LibraryFolder() + "Lib_L.INI");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };
  EXPECT_TRUE(trackerText().contains("Uses Count=1")) << trackerText().toStdString();
  Window->Close();
  EXPECT_FALSE(trackerText().contains("Uses Count")) << trackerText().toStdString();
}

// Bit value 4 of the product key's Debug Control has every shown element mark its selection
// point at each paint; the bit is read when a window opens.
TEST_F(NetDiagWinTest, DebugControlBit4DrawsEverySelectionCross) {
  for (const auto &[debugControl, crossed] : {std::pair{3, 0}, {4, 6}}) {
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey(ProductKey);
    reg.WriteInteger("Debug Control", debugControl);
    TNetDiagWin *window = Open();
    ASSERT_NE(window, nullptr);
    TBoxElement::Crossed = 0;
    window->FormPaint();
    EXPECT_EQ(TBoxElement::Crossed, crossed) << debugControl;
    window->Close();
  }
}

// A network database whose register says another user has network 12 open.
class NetDiagWinInUseTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    FixtureNetwork();
    QDir().mkpath(Folder() + "/nets");
    ProgramSettings.NetworkDBFile = Folder() + "/nets/MyNets";
    SetNetworkUseIdentity("bob", "pc2");
    RegisterNetworkInUse(Net);
    SetNetworkUseIdentity("anna", "pc1");
  }
  void TearDown() override {
    DiagramWindowTest::TearDown();
    SetNetworkUseIdentity(QString(), QString());
    ProgramSettings.NetworkDBFile = QString();
  }
  std::vector<QString> Users() const {
    QFile file(NetworkUseFileName());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<QString> users;
    for (const TNetworkUseEntry &entry : LoadNetworkUseEntries(file.readAll()))
      users.push_back(entry.UserName);
    return users;
  }
};

TEST_F(NetDiagWinInUseTest, NetworkOpenElsewhereIsReadOnlyAndClosingLeavesTheOthersEntry) {
  TNetDiagWin *window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsReadOnly());
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("bob")) << Boxes.Texts()[0].toStdString();
  // A read-only window offers no menu.
  QTest::mouseClick(window, Qt::RightButton, {}, {250, 40});
  EXPECT_FALSE(window->PopupMenu()->isVisible());
  window->Close();
  EXPECT_EQ(Users(), std::vector<QString>{"bob"});
}

TEST_F(NetDiagWinInUseTest, OwnEntryLastsWhileAWindowShowsTheNetwork) {
  UnregisterNetworkInUse(Net);
  SetNetworkUseIdentity("bob", "pc2");
  UnregisterNetworkInUse(Net);
  SetNetworkUseIdentity("anna", "pc1");
  TNetDiagWin *first = Open();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->IsReadOnly());
  TNetDiagWin *second = Open();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Users(), std::vector<QString>{"anna"});
  first->Close();
  EXPECT_EQ(Users(), std::vector<QString>{"anna"});
  second->Close();
  EXPECT_TRUE(Users().empty());
  EXPECT_TRUE(Boxes.Texts().empty());
}

// Resting the cursor on an item shows what it is; a text and the background show nothing, and
// with nothing under the cursor the description is the window's prompt.
TEST_F(NetDiagWinTest, HoverHintDescribesTheItemUnderTheCursor) {
  Window->Network()->DrawRecords->FindElement(tcInductionMachine, 1)->Name = "M&1";
  struct THintCase {
    QPoint At;
    const char *Hint;
    const char *Description;
  };
  const THintCase cases[] = {
      {{310, 210}, "Induction Machine: M&1", "Induction Machine: M&1"},
      {{160, 100}, "Switch: SW1", "Switch: SW1"},
      {{250, 40}, "", "Pick a busbar"},
  };
  Window->SetPromptText("Pick a busbar");
  for (const THintCase &c : cases) {
    QTest::mouseMove(Window, c.At);
    EXPECT_EQ(Window->toolTip(), c.Hint) << c.At.x() << "," << c.At.y();
    EXPECT_EQ(Window->GetItemDescription(false), c.Description) << c.At.x() << "," << c.At.y();
  }
  QTest::mouseMove(Window, {310, 210});
  EXPECT_EQ(Window->GetItemMenuCaption(), "Induction Machine: M&&1");
}

// A handler whose menu table fills the header, items 2 and 3, the properties entry and the
// first item of each submenu, and names a count beyond the items it filled.
class TMenuElement : public TBoxElement {
public:
  using TBoxElement::TBoxElement;
  void BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count) override {
    const auto set = [&](int entry, const char *caption) {
      table[size_t(entry)].Caption = QLatin1String(caption);
      table[size_t(entry)].Visible = table[size_t(entry)].Enabled = 1;
      table[size_t(entry)].Handler = window.DoNothingClick;
    };
    set(0, "Machine M1");
    set(1, "never shown");
    set(2, "First");
    set(3, "Second");
    set(9, "beyond the items");
    set(21, "P&roperties...");
    set(24, "Links");
    set(42, "Show Links");
    set(50, "Stage 1");
    count = 9;
  }
};

class NetDiagWinMenuTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    SetElementFactory(tcInductionMachine, [](int32_t code) { return std::make_unique<TMenuElement>(code); });
    FreeElements();
    InitElements();
    FixtureNetwork();
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }
  QAction *Item(const QString &name) const { return Window->PopupMenu()->findChild<QAction *>(name); }
  bool Shown(const QString &name) const { return Item(name) && Item(name)->isVisible(); }

  TNetDiagWin *Window = nullptr;
};

TEST_F(NetDiagWinMenuTest, ElementMenuMapsTheHandlersTable) {
  QTest::mouseClick(Window, Qt::RightButton, {}, {310, 210});
  // The header item takes the entry's handler but shows the element's description.
  EXPECT_EQ(Item("ElementID")->text(), "Induction Machine: M1");
  // Entries from 2 up to the count go to the items of their number; entry 1 is for texts only.
  EXPECT_FALSE(Shown("PopupItem1"));
  EXPECT_EQ(Item("PopupItem2")->text(), "First");
  EXPECT_EQ(Item("PopupItem3")->text(), "Second");
  EXPECT_TRUE(Shown("PopupItem3"));
  EXPECT_EQ(Item("Properties")->text(), "P&roperties...");
  EXPECT_TRUE(Shown("Sub3"));
  EXPECT_EQ(Item("Sub3Item1")->text(), "Show Links");
  EXPECT_EQ(Item("Sub4Item1")->text(), "Stage 1");
  EXPECT_TRUE(Shown("New5")) << "the machine may be moved";
  EXPECT_TRUE(Shown("Cut"));
  EXPECT_TRUE(Shown("EditData"));
  EXPECT_FALSE(Shown("ProtLinks"));
  Window->PopupMenu()->hide();
  // The background has the network's menu.
  QTest::mouseClick(Window, Qt::RightButton, {}, {250, 40});
  EXPECT_EQ(Item("ElementID")->text(), "Network");
  EXPECT_TRUE(Shown("ProtLinks"));
  EXPECT_FALSE(Shown("PopupItem2"));
  EXPECT_FALSE(Shown("Cut"));
  Window->PopupMenu()->hide();
}

TEST_F(NetDiagWinMenuTest, ElementItemsNameTheirEndsAndSwitchTheDisplay) {
  // The line joins BB1 and a busbar whose name holds an ampersand; the machine has documents
  // and a withstand characteristic.
  Window->Network()->DrawRecords->FindElement(tcBusbar, 2)->Name = "T&D";
  TDrawElementRec *machine = Window->Network()->DrawRecords->FindElement(tcInductionMachine, 1);
  machine->DocListState = 1;
  machine->Withstand = 1;
  TElementHeaderRec *header = Window->Headers().FindElement(tcInductionMachine, 1);
  header->DocMarkerShown = 0;
  header->WithstandSymbolShown = 1;
  QTest::mouseClick(Window, Qt::RightButton, {}, {502, 502});
  EXPECT_TRUE(Shown("miGoto"));
  // No item of the menu a person sees is without a caption, submenus included.
  for (const QAction *a : Window->PopupMenu()->actions())
    if (a->isVisible() && !a->isSeparator())
      EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
  EXPECT_EQ(Item("miGotoEnd1")->text(), "Connection 1 (Busbar: BB1)");
  EXPECT_EQ(Item("miGotoEnd2")->text(), "Connection 2 (Busbar: T&&D)");
  EXPECT_FALSE(Shown("miGotoEnd3"));
  EXPECT_FALSE(Shown("miGotoSymbol"));
  // Going to an end is the window's own command; the others wait for their parts.
  EXPECT_TRUE(Item("miGotoEnd2")->isEnabled());
  EXPECT_FALSE(Shown("miBookmark"));
  Window->PopupMenu()->hide();

  std::vector<std::pair<QString, int>> called;
  DiagramWindowHooks().MenuCommand = [&](TNetDiagWin &, const QString &command, int tag) {
    called.emplace_back(command, tag);
  };
  QTest::mouseClick(Window, Qt::RightButton, {}, {310, 210});
  EXPECT_FALSE(Shown("miGoto"));
  EXPECT_EQ(Item("miBookmark")->text(), "Show &Document Marker");
  EXPECT_EQ(Item("miWithstandSymbol")->text(), "Hide Withstand Symbol");
  // The display switches are the window's own: the hook hears nothing of them.
  Item("miWithstandSymbol")->trigger();
  Window->PopupMenu()->hide();
  EXPECT_EQ(header->WithstandSymbolShown, 0);
  EXPECT_TRUE(called.empty());
  QTest::mouseClick(Window, Qt::RightButton, {}, {310, 210});
  EXPECT_EQ(Item("miWithstandSymbol")->text(), "Show Withstand Symbol");
  Window->PopupMenu()->hide();
}

// The machine's results row of load flow 7 holds two dynamic models; the menu lists them
// while that study is shown, and only then.
TEST_F(NetDiagWinMenuTest, SimulationResultsListTheElementsModels) {
  TSimulationColl models;
  for (const auto &[name, simType] : {std::pair{"EXC-A", 0}, {"GOV-B", 1}}) {
    TRecObj header;
    std::memcpy(header.Data() + RecObjKeyNameOffset, name, std::strlen(name));
    header.WriteI4(SimTypeOffset, simType);
    TqvBaseColl records(1, NoMaximumItems);
    records.AddItem(std::make_unique<TRecObj>(header));
    models.AddFromRecords(&records);
  }
  AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State),
         {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 1}, {"STUDYSEQ", 7}, {"STUDYSTAGE", 0},
          {"TYPECODE", tcInductionMachine}, {"SEQNO", 1}, {"PHASE", 0}, {"RECTYPE", 0}, {"VERSION", 13.0},
          {"EXTRADATA", models.SaveToBytes()}});
  DiagramWindowHooks().ShowResults = [](TNetDiagWin &, int, int, int) {};
  std::vector<int> clicked;
  DiagramWindowHooks().MenuCommand = [&](TNetDiagWin &, const QString &command, int tag) {
    if (command == "SimResClick")
      clicked.push_back(tag);
  };
  struct TSimResCase {
    int StudyType;
    int StudySeq;
    bool Listed;
  };
  for (const TSimResCase c : {TSimResCase{1, 7, true}, {1, 8, false}, {2, 7, false}}) {
    Window->ShowResults(c.StudyType, c.StudySeq, 0);
    QTest::mouseClick(Window, Qt::RightButton, {}, {310, 210});
    EXPECT_EQ(Shown("miSimRes"), c.Listed) << c.StudyType << "/" << c.StudySeq;
    if (c.Listed) {
      EXPECT_EQ(Item("SimRes0")->text(), "AVR: EXC-A");
      EXPECT_EQ(Item("SimRes1")->text(), "Governor: GOV-B");
      EXPECT_FALSE(Shown("SimRes2"));
      Item("SimRes1")->trigger();
    }
    Window->PopupMenu()->hide();
  }
  EXPECT_EQ(clicked, std::vector<int>{1});
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(NetDiagWinMenuTest, BackgroundMenuTakesTheMainWindowsCommandsAndCatalogueCaptions) {
  Main->Command("SBut_Paste")->setEnabled(false);
  Main->Command("SBut_Loadflow")->setEnabled(true);
  QTest::mouseClick(Window, Qt::RightButton, {}, {250, 40});
  // Zoom In and Zoom Out are named by their tags in the catalogue.
  EXPECT_EQ(Item("ZoomIn")->text(), GetMessageText(4, 2, 3));
  EXPECT_EQ(Item("ZoomOut")->text(), GetMessageText(4, 2, 1));
  EXPECT_FALSE(Item("ZoomIn")->text().isEmpty());
  for (const char *submenu : {"miView", "miFind", "miCalculate", "miResults", "miExportAs", "miShare"})
    EXPECT_TRUE(Shown(submenu)) << submenu;
  EXPECT_FALSE(Shown("miGoto"));
  EXPECT_FALSE(Item("Paste")->isEnabled());
  EXPECT_TRUE(Item("CalcLoadflow")->isEnabled());
  // The item runs the main window's command.
  int runs = 0;
  QObject::connect(Main->Command("SBut_Loadflow"), &QAction::triggered, [&] { ++runs; });
  Item("CalcLoadflow")->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Item("ExportAs9")->text(), "png");
  EXPECT_FALSE(Item("FindKey")->isEnabled()) << "the fixture's key is not shown";
  Window->PopupMenu()->hide();
}

// Each mode's right click shows its own menu, or none.
TEST_F(NetDiagWinMenuTest, EachModeHasItsOwnMenu) {
  TDiagramWindowHooks::TProtectionStudyState study{1, 3, false, true};
  bool studyRuns = false;
  DiagramWindowHooks().RunningProtectionStudy = [&](TNetDiagWin &, TDiagramWindowHooks::TProtectionStudyState &s) {
    s = study;
    return studyRuns;
  };
  DiagramWindowHooks().MenuCommand = [](TNetDiagWin &, const QString &, int) {};
  struct TModeMenuCase {
    int Mode;
    bool StudyRuns;
    QPoint At;
    const char *Item; // null: no menu
  };
  const TModeMenuCase cases[] = {
      {TNetDiagWin::ModePick, false, {250, 40}, "FinishSelecting"},
      {TNetDiagWin::ModeStabilityPick, false, {250, 40}, "FinishStabCheck"},
      {TNetDiagWin::ModeTransient, false, {250, 40}, "ShowTSGraph"},
      {TNetDiagWin::ModeBusbarArrangement, false, {120, 102}, "BusFlip"},
      {TNetDiagWin::ModeBusbarArrangement, false, {250, 40}, nullptr},
      {TNetDiagWin::ModeProtectionResults, false, {250, 40}, nullptr},
      {TNetDiagWin::ModeProtectionResults, true, {250, 40}, "StageNext"},
      {TNetDiagWin::ModeMove, false, {250, 40}, nullptr},
  };
  for (const TModeMenuCase &c : cases) {
    studyRuns = c.StudyRuns;
    Window->SetMode(c.Mode);
    QTest::mouseClick(Window, Qt::RightButton, {}, c.At);
    EXPECT_EQ(Window->PopupMenu()->isVisible(), c.Item != nullptr) << c.Mode;
    if (c.Item)
      EXPECT_TRUE(Shown(c.Item)) << c.Mode << " " << c.Item;
    EXPECT_FALSE(Shown("ElementID")) << c.Mode;
    Window->PopupMenu()->hide();
  }
  // The study's menu at its first of three stages, with the fault box shown.
  studyRuns = true;
  Window->SetMode(TNetDiagWin::ModeProtectionResults);
  QTest::mouseClick(Window, Qt::RightButton, {}, {250, 40});
  EXPECT_FALSE(Item("StageFirst")->isEnabled());
  EXPECT_FALSE(Item("StagePrevious")->isEnabled());
  EXPECT_TRUE(Item("StageLast")->isEnabled());
  EXPECT_TRUE(Item("CharCurves")->isEnabled());
  EXPECT_EQ(Item("Sub4Item1")->text(), GetMessageText(5, 8028, 43));
  EXPECT_EQ(Item("FaultBox")->text(), GetMessageText(5, 8028, 62));
  EXPECT_EQ(Item("Properties")->text(), GetMessageText(5, 8028, 53));
  // The results selection is the main window's.
  EXPECT_EQ(Item("ProtSelectResults")->text(), GetMessageText(5, 8028, 47));
  EXPECT_EQ(Item("ProtSelectResults")->isEnabled(), Window->MainWindow().Command("SBut_SelectDataRes") != nullptr);
  // No item the user sees is without a caption: the submenu of the stage commands has one.
  for (const QAction *a : Window->PopupMenu()->actions())
    if (a->isVisible() && !a->isSeparator())
      EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
  Window->PopupMenu()->hide();
  Window->SetMode(TNetDiagWin::ModeSelect);
}

TEST_F(NetDiagWinMenuTest, PickWindowRefusesToMinimiseAndShowsItsBackground) {
  Window->SetMode(TNetDiagWin::ModePick);
  EXPECT_EQ(Window->Image().pixel(2, 2) & 0xFFFFFF, ColourToQColor(ProgramSettings.NetworkBgColourSelect).rgb() & 0xFFFFFF);
  Window->setWindowState(Qt::WindowMinimized);
  EXPECT_FALSE(Window->windowState() & Qt::WindowMinimized);
  EXPECT_EQ(Boxes.Texts().size(), 1u);
  Window->SetMode(TNetDiagWin::ModeSelect);
  EXPECT_EQ(Window->Image().pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(NetDiagWinTest, DraggingAgainstTheRightEdgeScrollsAndGrowsTheExtent) {
  Window->SetScrollOrigin({1300, 0});
  const int extent = Window->Network()->Extent.x();
  const QSize client = Window->ClientSize();
  const int origin = Window->ScrollOrigin().x();
  // At the right edge with the extent reached, extending grows the extent by a quarter window.
  const QPoint scrolled = Window->AutoScroll({client.width() - 2, 100}, true);
  EXPECT_EQ(scrolled.x(), -(client.width() / 4));
  EXPECT_EQ(Window->ScrollOrigin().x(), origin + client.width() / 4);
  EXPECT_GT(Window->Network()->Extent.x(), extent);
}

} // namespace

// The report of a database check made while the state was loaded is not left behind the
// window that opens.
TEST_F(DiagramWindowTest, TheDatabaseCheckReportComesInFrontOfTheOpenedWindow) {
  FixtureNetwork();
  AddDbCheckReportLine("Errors were detected and fixed in the database");
  TNetDiagWin *window = Open();
  ASSERT_NE(window, nullptr);
  TdbCheckMessageForm *report = DbCheckMessageForm();
  ASSERT_NE(report, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), report);
  report->CloseButtonClick();
}

TEST_F(NetDiagWinMenuTest, HarmonicProfileIsOfferedAtALinesEndsWhileInjectionResultsAreShown) {
  AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State),
         {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", stHarmonicInjection}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 0},
          {"TYPECODE", tcLine}, {"SEQNO", 1}, {"PHASE", 0}, {"RECTYPE", 0}, {"VERSION", 13.0}});
  DiagramWindowHooks().ShowResults = [](TNetDiagWin &, int, int, int) {};
  std::vector<int> clicked;
  DiagramWindowHooks().MenuCommand = [&](TNetDiagWin &, const QString &command, int tag) {
    if (command == "HarmonicProfileClick")
      clicked.push_back(tag);
  };
  // Line 1 runs from (600, 620), its end 1, to (600, 660), its end 2: a click on it near an end
  // offers that end's profile. The machine has no result row of the study.
  const struct {
    int StudyType;
    QPoint At;
    bool Offered;
  } cases[] = {{stHarmonicInjection, {600, 655}, true}, {stHarmonicInjection, {600, 625}, true},
               {stHarmonicInjection, {310, 210}, false}, {stLoadflow, {600, 660}, false}};
  for (const auto &c : cases) {
    Window->ShowResults(c.StudyType, 1, 0);
    QTest::mouseClick(Window, Qt::RightButton, {}, c.At);
    EXPECT_EQ(Shown("miHarmonicProfile"), c.Offered) << c.StudyType << " at " << c.At.x() << "," << c.At.y();
    if (c.Offered)
      Item("miHarmonicProfile")->trigger();
    Window->PopupMenu()->hide();
  }
  EXPECT_EQ(clicked, (std::vector<int>{202, 201}));
}
