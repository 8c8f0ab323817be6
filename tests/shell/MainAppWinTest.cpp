/*
 * Exercises the main application window: where it and its dialogs open, its toolbars and menus,
 * its diagram windows and networks, and how the program closes. Tests with the fixture drive its
 * window, Main, and call OpenState, which puts a fake diagram window in a slot, or returns null
 * when the window is refused. They then set fields on the fake, run a command, and read the result
 * from the fake, the command states, or the recorded message texts. Slots count from 1 while the
 * arrays behind them count from 0. Settings, the save count and the reopen list are program-wide,
 * so a few tests put back what they change.
 */
#include "netdb/core/NetworkTableSet.h"
#include "shell/MainAppWin.h"
#include "shell/AdditionToolbar.h"
#include "components/FormStatePersist.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/FormRoutines.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/OpenDBFile.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "netdb/DBUpdateThread.h"
#include "netdb/SaveClients.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTemplates.h"
#include "network/NetUtils.h"
#include "network/Network.h"
#include "network/Text.h"
#include "platform/base/Folders.h"
#include "protection/models/core/GraphCursors.h"
#include "platform/tables/Database.h"
#include "platform/tables/Session.h"
#include "shell/ShellDiagramWindow.h"
#include "shell/Startup.h"
#include "tests/support/Controls.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RecordedCompanions.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <map>
#include <utility>

TEST_F(MainAppWinTest, IsTheWindowLowerLayersFind) { EXPECT_EQ(FindMainAppWindow(), Main.get()); }

// At the first start the tips are the active window when the main window shows; the main
// window still opens at the top of the screen, whole, with the diagram windows' room below it.
TEST_F(MainAppWinTest, NeverPlacedBeforeTheWindowOpensAtTheTopOfTheScreen) {
  // The tips are 460 by 320 and are moved by half of that, 230 and 160, from the centre of the
  // work area, so they lie in the middle of the screen. They must be shown and active before the
  // main window shows, or the case is not the one described above.
  QDialog tips;
  tips.resize(460, 320);
  const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
  tips.move(workArea.center() - QPoint(230, 160));
  tips.show();
  QApplication::setActiveWindow(&tips);
  Main->show();
  // Its caption and menus in reach; the test platform's 800-pixel screen is narrower than the
  // window's least width, so only the height is checked whole.
  EXPECT_EQ(Main->frameGeometry().topLeft(), workArea.topLeft());
  // QRect's bottom is the last row inside the rectangle, so equality still means that the window
  // fits.
  EXPECT_LE(Main->frameGeometry().bottom(), workArea.bottom());
}

// The window shows before its pictures are loaded (at a start the tips come first): its tool
// buttons show pictures from the first paint, never the commands' internal names.
TEST_F(MainAppWinTest, ToolButtonsShowPicturesBeforeTheWindowIsLoaded) {
  // The fixture's own window is destroyed first, so that the window under test is not a second
  // main window beside it.
  Main.reset();
  {
    // LoadWindow is not called on this one on purpose: icons found here can only have come from
    // its construction.
    TMainAppWin fresh;
    // The count keeps the loops below honest. With no bars or no actions they would check nothing
    // and still pass, so more than 40 actions are required at the end.
    int buttons = 0;
    for (QToolBar *bar : fresh.findChildren<QToolBar *>()) {
      EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly) << bar->objectName().toStdString();
      for (QAction *action : bar->actions()) {
        ++buttons;
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
      }
    }
    EXPECT_GT(buttons, 40);
  }
  // Gives the fixture a loaded window again, now that the temporary one has been destroyed at the
  // end of its block.
  Main = std::make_unique<TMainAppWin>();
  Main->LoadWindow();
}

// The element-addition bar opened for the first time sits whole on the screen below the main
// window at the top of it, not centred on that short window, which would lift it off the top.
TEST_F(MainAppWinTest, TheElementBarOpensWholeOnTheScreenBelowTheMainWindow) {
  Main->show();
  Main->SBut_ElementTbarClick();
  TAdditionToolbar *bar = TAdditionToolbar::Open();
  // A fatal check, because the pointer is used straight after it; an ordinary expectation would
  // let the test run on into a null pointer.
  ASSERT_NE(bar, nullptr);
  const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(workArea.contains(bar->frameGeometry()))
      << bar->frameGeometry().x() << "," << bar->frameGeometry().y() << " " << bar->frameGeometry().height();
  // Strictly greater, since bottom is the main window's last row: a bar starting on that very row
  // would still overlap it.
  EXPECT_GT(bar->frameGeometry().top(), Main->frameGeometry().bottom());
  bar->close();
}

// Dialogs that would be centred on the main window, a short bar of menus at the top of the
// screen, open in the room below it instead, whole on the screen: a message box, and a form
// that centres itself on its owner. A dialog opened without an owner is kept above a window.
TEST_F(MainAppWinTest, DialogsOfTheMainWindowOpenClearOfItsMenus) {
  Main->show();
  // The frame is measured only once the window is really on the screen, because the size of its
  // frame may not be known before that.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
  const QRect menus = Main->frameGeometry();
  const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
  QMessageBox box(QMessageBox::Warning, "Warning", "The element data of network Grid has been changed.",
                  QMessageBox::Yes | QMessageBox::No, Main.get());
  // The second kind of dialog: a plain form that gets its centring from a persistence component
  // attached at run time, with the main window as the owner to centre on.
  QDialog centred(Main.get());
  centred.setObjectName("CentredForm");
  centred.resize(360, 240);
  TFormStatePersist::CreateAtRunTime(&centred)->AutoCenterInOwner = true;
  // The cast gives both list entries one type; a braced list of a QMessageBox pointer and a
  // QDialog pointer could not be deduced. Each dialog is hidden again before the next is shown, so
  // each is placed on its own.
  for (QDialog *dialog : {static_cast<QDialog *>(&box), &centred}) {
    dialog->show();
    EXPECT_FALSE(dialog->frameGeometry().intersects(menus)) << dialog->objectName().toStdString() << " " << dialog->frameGeometry().y() << " " << dialog->frameGeometry().height() << " " << menus.bottom() << " " << workArea.height();
    EXPECT_TRUE(workArea.contains(dialog->frameGeometry())) << dialog->objectName().toStdString();
    dialog->hide();
  }
  QDialog ownerless;
  ownerless.show();
  // A widget has a window handle only once its native window exists, so the handle is tested after
  // show and before its transient parent is read.
  ASSERT_NE(ownerless.windowHandle(), nullptr);
  EXPECT_NE(ownerless.windowHandle()->transientParent(), nullptr);
}

// The bar stays on top: a diagram window under it gives up the strip the bar covers, and keeps
// its right edge; a bar elsewhere, or one that would leave too narrow a window, cuts nothing.
TEST_F(MainAppWinTest, TheElementBarHidesNoPartOfADiagramWindow) {
  // The diagram covers x 0 to 999 and y 100 to 699. A bar at 0, 34 wide, covers x 0 to 33, so the
  // window starts at 34 and is 1000 - 34 = 966 wide. At -10 it covers up to 23, which gives 24 and
  // 976. The other three change nothing: one lies at the far right, one starts at 720 below the
  // diagram, and one 850 wide would leave only 150. Top and height stay as they were.
  const QRect diagram(0, 100, 1000, 600);
  const struct {
    QRect Bar;
    QRect Expected;
  } cases[] = {{QRect(0, 110, 34, 420), QRect(34, 100, 966, 600)},
               {QRect(-10, 90, 34, 420), QRect(24, 100, 976, 600)},
               {QRect(900, 110, 34, 420), diagram},
               {QRect(0, 720, 34, 420), diagram},
               {QRect(0, 110, 850, 420), diagram}};
  for (const auto &c : cases)
    EXPECT_EQ(ClearOfElementBar(diagram, c.Bar), c.Expected) << c.Bar.x() << "," << c.Bar.y();

  // The same rule with live windows: the diagram window is put directly under the main window at
  // its left edge, which is where the bar is expected to open.
  Main->show();
  TFakeDiagramWindow *w = OpenState(5, 1);
  QWidget *window = w->Widget();
  window->setGeometry(QRect(Main->geometry().left(), Main->frameGeometry().bottom() + 1, 700, 400));
  window->show();
  // Read before the bar opens, as the opening is what moves the window's left edge.
  const int right = window->frameGeometry().right();
  Main->SBut_ElementTbarClick();
  TAdditionToolbar *bar = TAdditionToolbar::Open();
  ASSERT_NE(bar, nullptr);
  // Proves that the bar lies over the place the diagram window had at first. Without this overlap
  // the next two checks could pass although nothing had been cut. The first left edge and size are
  // written out because the window has already been changed.
  ASSERT_TRUE(bar->frameGeometry().intersects(QRect(Main->geometry().left(), window->y(), 700, 400)));
  EXPECT_GT(window->frameGeometry().left(), bar->frameGeometry().right());
  EXPECT_EQ(window->frameGeometry().right(), right);
  bar->close();
}

// The element bar stays while the user works in another program; it goes with the minimised
// main window (with the active diagram's overview) and comes back when the window is restored.
TEST_F(MainAppWinTest, TheFloatingWindowsGoOnlyWithTheMinimisedMainWindow) {
  Main->show();
  Main->SBut_ElementTbarClick();
  TAdditionToolbar *bar = TAdditionToolbar::Open();
  ASSERT_NE(bar, nullptr);
  // First round with no diagram window open, so that only the bar's own visibility is followed
  // through minimising and restoring.
  Main->showMinimized();
  EXPECT_FALSE(bar->isVisible());
  Main->showNormal();
  EXPECT_TRUE(bar->isVisible());
  TFakeDiagramWindow *w = OpenState(5, 1);
  // The overview that is hidden belongs to the active diagram window, so the fake must be made
  // active before the main window is minimised.
  Main->SetActiveDiagramWindow(w);
  Main->showMinimized();
  EXPECT_EQ(w->FloatingHidden, 1);
  Main->showNormal();
  bar->close();
}

// Eight windows are the limit. They all show network 7 in different states, so they share one
// network object and it is the window limit that is met, not the network limit. The ninth asks for
// network 8, which no other window uses, so finding it open afterwards would mean that a refused
// window had left its network behind.
TEST_F(MainAppWinTest, NinthWindowIsRefusedAndCreatesNothing) {
  for (int i = 1; i <= 8; ++i)
    ASSERT_TRUE(OpenState(7, i)) << Texts().join("|");
  EXPECT_EQ(OpenState(8, 1), nullptr);
  // Compared as a whole list, so a second message would fail the test as well. The text is read
  // from the message table and not written out here.
  EXPECT_EQ(Texts(), QStringList{"Error: " + GetMessageText(1, 0, 4)});
  int slot = 0;
  EXPECT_FALSE(Main->IsNetworkOpen(8, slot)) << "no network object for the refused window";
}

// The opposite limit: a window slot is still free but no network slot is. Seven windows on seven
// different networks leave one slot of each kind, and the network put in by hand uses up the last
// network slot.
TEST_F(MainAppWinTest, NoFreeNetworkSlotRefusesTheWindowAndKeepsTheOthers) {
  for (int i = 1; i <= 7; ++i)
    ASSERT_TRUE(OpenState(i, 1));
  // A network object left without a window (its window failed) takes the last network slot.
  PrepareNetworkTables(99);
  // Index 7 is the eighth slot, which is why the object is given slot number 8. The tables of
  // network 99 are prepared before the object for it is made.
  NetworkSlots()[7] = std::make_unique<TNetwork>(8, 99);
  EXPECT_EQ(OpenState(50, 1), nullptr);
  EXPECT_EQ(Texts(), QStringList{"Error: network array full"});
  for (int i = 1; i <= 7; ++i)
    EXPECT_TRUE(Window(i));
}

// A window whose creation fails must leave neither itself in slot 1 nor its network open. The
// switch is a static member of the fake, so it is set before OpenState makes the window.
TEST_F(MainAppWinTest, WindowThatFailsToLoadIsClosedAndItsNetworkGoes) {
  TFakeDiagramWindow::CreationSucceeds = false;
  EXPECT_EQ(OpenState(3, 1), nullptr);
  EXPECT_FALSE(Main->GetDiagramWindow(1));
  int slot = 0;
  EXPECT_FALSE(Main->IsNetworkOpen(3, slot));
}

// Windows that show the same network and state are numbered in slot order, starting at 1, and a
// window alone in its state carries no number. The captions are computed here from plain inputs,
// without opening windows.
TEST_F(MainAppWinTest, CaptionsNumberWindowsOfOneStateAndRenumberWhenOneCloses) {
  struct TCase {
    std::vector<int> Slots; // slots that show network 5, state 1
    std::map<int, QString> Expected;
  };
  // All eight inputs are alike, so a case differs only in which slots are filled. The blanks in
  // "Grid " and " Base" are deliberate: the expected captions show them trimmed.
  std::array<TCaptionInput, 8> inputs;
  for (TCaptionInput &i : inputs)
    i = {5, 1, "Grid ", " Base", 0, {}, false};
  // The second and third cases belong together: with slots 2, 5 and 7 the numbers are 1, 2 and 3,
  // and once slot 2 has gone, slots 5 and 7 move up to 1 and 2. The last case shows the number
  // disappearing for a single window.
  const std::vector<TCase> cases = {
      {{2, 5}, {{2, "Grid: Base (1)"}, {5, "Grid: Base (2)"}}},
      {{2, 5, 7}, {{2, "Grid: Base (1)"}, {5, "Grid: Base (2)"}, {7, "Grid: Base (3)"}}},
      {{5, 7}, {{5, "Grid: Base (1)"}, {7, "Grid: Base (2)"}}},
      {{4}, {{4, "Grid: Base"}}},
  };
  for (const TCase &c : cases) {
    // Starts with null in each place; null marks a slot without a window. Slot s goes to index s -
    // 1, and the captions are read back with the same shift.
    std::array<const TCaptionInput *, 8> entries{};
    for (int s : c.Slots)
      entries[s - 1] = &inputs[s - 1];
    const QStringList captions = DiagramCaptions(entries);
    for (const auto &[slot, text] : c.Expected)
      EXPECT_EQ(captions[slot - 1], text) << "slot " << slot;
  }

  // The study parts and the read-only mark.
  TCaptionInput flow{5, 1, "Grid", "Base", 1, "Peak", false};
  // States 1 and 2 of the same network differ, so neither caption gets a number. Only the type 2
  // study shows its own name: "Max fault" appears, while "Peak" of the type 1 study does not.
  TCaptionInput fault{5, 2, "Grid", "Base", 2, "Max fault", true};
  const QStringList captions = DiagramCaptions({&flow, &fault, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  EXPECT_EQ(captions[0], "Grid: Base: " + StudyTypeName(1));
  EXPECT_EQ(captions[1], "Grid: Base: " + StudyTypeName(2) + " Study: Max fault (** Read Only **)");
}

// A save in place hands the windows no names: the caption stays, in the window and the Window
// menu; a save as a new state gives its names.
TEST_F(MainAppWinTest, CaptionsAfterASave) {
  TFakeDiagramWindow *w = OpenState(5, 1, "Eastfield", "Normal running");
  // Null names with the state number unchanged, 1 to 1: the window has to keep the names it
  // already has instead of showing an empty caption.
  Main->SaveHost().RenumberWindows(5, 1, QString(), QString(), 1, 5);
  EXPECT_EQ(w->Caption(), "Eastfield: Normal running");
  // The menu entries are rebuilt by this call, so it must come after the renumbering whose effect
  // is being read.
  Main->UpdateWindowMenu();
  QStringList entries;
  for (QAction *a : Main->findChild<QMenu *>("m_8_0")->actions())
    entries << a->text();
  EXPECT_TRUE(entries.join('|').contains("Eastfield: Normal running")) << entries.join('|').toStdString();
  // Here the state name is passed before the network name, and the new state number 2 follows.
  // Both reach the window: its caption changes and it now reports state 2.
  Main->SaveHost().RenumberWindows(5, 1, "Winter peak", "Eastfield", 2, 5);
  EXPECT_EQ(w->Caption(), "Eastfield: Winter peak");
  EXPECT_EQ(w->DataStateID(), 2);
}

// The same numbering with real slots. Slot 1 shows network 9, so it must not be counted: the two
// windows of network 5 in slots 2 and 3 get 1 and 2. Closing slot 2 leaves slot 3 alone, and its
// number goes.
TEST_F(MainAppWinTest, WindowsOfOneStateAreCaptionedThroughTheirSlots) {
  for (int slot = 1; slot <= 3; ++slot)
    OpenState(slot == 1 ? 9 : 5, 1);
  EXPECT_EQ(Window(2)->Caption(), "Grid: Base (1)");
  EXPECT_EQ(Window(3)->Caption(), "Grid: Base (2)");
  Window(2)->Close();
  EXPECT_EQ(Window(3)->Caption(), "Grid: Base");
}

// Two windows on different states of network 5 share its network object. Closing the first must
// not take the object from the second; closing the second releases it.
TEST_F(MainAppWinTest, NetworkObjectStaysUntilItsLastWindowCloses) {
  OpenState(5, 1);
  OpenState(5, 2);
  int slot = 0;
  Window(1)->Close();
  EXPECT_TRUE(Main->IsNetworkOpen(5, slot));
  Window(2)->Close();
  EXPECT_FALSE(Main->IsNetworkOpen(5, slot));
}

// State 1 is on show in two windows and may not be discarded; state 2 is shown in none and may.
TEST_F(MainAppWinTest, WorkingStateIsKeptWhileAnotherWindowShowsItOrASaveRuns) {
  OpenState(5, 1);
  OpenState(5, 1);
  EXPECT_FALSE(Main->CanDiscardWorkingState(5, 1, 1));
  EXPECT_TRUE(Main->CanDiscardWorkingState(5, 2, 1));
  // With a save counted as running, the answer for state 2 turns from yes to no although no window
  // has changed.
  SaveRunningCount = 1;
  EXPECT_FALSE(Main->CanDiscardWorkingState(5, 2, 1));
}

// Loading the window binds the companion windows' libraries, which the Window menu lists in
// this order.
TEST_F(MainAppWinTest, LoadingTheWindowBindsTheCompanionWindows) {
  EXPECT_NE(Main->TabulonBinding(), nullptr);
  EXPECT_NE(Main->SequorBinding(), nullptr);
  EXPECT_NE(Main->WexholtBinding(), nullptr);
  QStringList captions;
  for (const TMainAppWin::TCompanionWindow &companion : Main->CompanionWindows)
    captions << companion.Caption;
  EXPECT_EQ(captions, (QStringList{"Results &Table", "Protection Sequence of &Operation",
                                   "&Make and Break Analyser Report"}));
}

// What the network routines find of the main window: its diagram windows with their headers,
// the status bar for a load's progress, the properties that diagram texts expand.
TEST_F(MainAppWinTest, NetworkRoutinesReachTheWindowsTheStatusBarAndTheTextProperties) {
  // States are opened in the order 1, 1, 2, 2, since a braced list is evaluated from left to
  // right. Slots 1 and 2 therefore show state 1, and slots 3 and 4 show state 2.
  for (int state : {1, 2})
    for (TFakeDiagramWindow *w : {OpenState(5, state), OpenState(5, state)}) {
      auto header = std::make_unique<TElementHeaderRec>();
      header->Typecode = tcLine;
      header->SeqNo = 1;
      w->Headers.Insert(std::move(header));
    }
  // The change is aimed at state 2 of network 5, so only slots 3 and 4 may be marked; the windows
  // of state 1 hold a header with the same type and number and must stay at 0.
  ASSERT_TRUE(SetDashedConnectionInWindows(5, 2, tcLine, 1, true));
  for (int slot = 1; slot <= 4; ++slot)
    EXPECT_EQ(Window(slot)->Headers.FindElement(tcLine, 1)->DashedConnection, slot > 2 ? 1 : 0) << slot;

  TNetworkProgress *progress = Window(1)->Network()->Progress();
  ASSERT_NE(progress, nullptr);
  // Two steps are announced and one is taken, so the bar stands at 1 of 2, which is 50.
  progress->Start("Refresh Doc.Flags", 2);
  progress->Step();
  const auto *bar = Main->findChild<QProgressBar *>();
  // Asks whether the bar would be seen if the main window were shown. A plain visibility test
  // would also depend on the main window itself being on the screen.
  EXPECT_TRUE(bar->isVisibleTo(Main.get()));
  EXPECT_EQ(bar->value(), 50);
  progress->End();
  EXPECT_FALSE(bar->isVisibleTo(Main.get()));

  EXPECT_EQ(TText::ExpandText("[NetworkName] / [DataStateName]"), "Grid / Base");
}

// The enabling rules of the three menu states, each case a window (or none) and the
// controls whose state it fixes.
TEST_F(MainAppWinTest, MenuStateFollowsTheActiveWindow) {
  // One case sets up the fake window's study type, mode and error flag, calls UpdateMenuState with
  // Enable, and lists only the commands that matter for that case. A command not listed is not
  // checked.
  struct TCase {
    const char *Name;
    int StudyType;  // -1: no active window
    int Mode;
    bool DatabaseErrors;
    bool Enable;
    std::vector<std::pair<const char *, bool>> Expected;
  };
  // Neighbouring cases show what makes the difference. Study 8 turns off the two open-data
  // commands that study 1 leaves on. With Enable false the save and result commands go, but the
  // element bar's button stays on. With no window Save stays enabled, while the commands for
  // results, protection and text do not.
  const std::vector<TCase> cases = {
      {"protection results", 5, 0, false, true,
       {{"SBut_Save", false}, {"SBut_Print", true}, {"SBut_Loadflow", false}, {"SBut_ShowResults", true},
        {"SBut_AddText", false}, {"m_2_0", false}, {"m_3_0", true}, {"m_5_0", false}}},
      {"database errors", 1, 0, true, true,
       {{"SBut_Save", false}, {"SBut_SaveAs", true}, {"SBut_Find", true}, {"SBut_Print", false},
        {"m_2_0", true}, {"m_4_0", false}, {"m_10_0", true}}},
      {"finalise layout", 0, 16, false, true, {{"m_2_0", false}, {"m_8_0", false}, {"m_10_0", false}}},
      {"normal with a load flow", 1, 0, false, true,
       {{"SBut_Save", true}, {"SBut_ShowResults", true}, {"SBut_OpenData", true}, {"SBut_OpenResults", true},
        {"SBut_ProtStudy", true}, {"SBut_AddText", true}, {"m_5_0", true}}},
      {"normal with study 8", 8, 0, false, true, {{"SBut_OpenResults", false}, {"SBut_OpenData", false}}},
      {"normal, disabled", 0, 0, false, false,
       {{"SBut_Save", false}, {"SBut_ShowResults", false}, {"SBut_ElementTbar", true}, {"m_3_0", false}}},
      {"no window", -1, 0, false, true,
       {{"SBut_Save", true}, {"SBut_ShowResults", false}, {"SBut_ProtStudy", false}, {"SBut_AddText", false},
        {"Sbut_New", false}, {"m_4_0", true}}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeDiagramWindow *w = nullptr;
    // For study type -1 no window is opened, and the null pointer is handed on as "no active
    // window".
    if (c.StudyType >= 0) {
      w = OpenState(5, 1);
      w->StudyType = c.StudyType;
      w->WindowMode = c.Mode;
      w->Network()->DatabaseErrors = c.DatabaseErrors;
    }
    Main->SetActiveDiagramWindow(w);
    Main->UpdateMenuState(c.Enable);
    for (const auto &[name, enabled] : c.Expected)
      EXPECT_EQ(Main->Command(name)->isEnabled(), enabled) << name;
    // Closed before the next case, so that each case starts with no window from the one before.
    if (w)
      w->Close();
  }
}

// Three steps are announced but five are taken. The positions are 100/3 cut to 33, 200/3 cut to
// 66, then 100, and the two extra steps must leave the bar full, neither starting again nor going
// past the end.
TEST_F(MainAppWinTest, ProgressNeverMovesBack) {
  Main->BeginProgress("Loading", 3);
  auto *bar = Control<QProgressBar>(*Main, "ProgressBar1");
  std::vector<int> positions;
  for (int i = 0; i < 5; ++i) {
    Main->StepProgress();
    positions.push_back(bar->value());
  }
  EXPECT_EQ(positions, (std::vector<int>{33, 66, 100, 100, 100}));
}

// The timer holds one waiting action, not a list. Asking for 2 while 1 waits replaces it, so a
// single tick runs only 2 and leaves the position at 0, meaning nothing is queued.
TEST_F(MainAppWinTest, ActionTimerKeepsOneQueuePosition) {
  std::vector<int> ran;
  // The action number is copied into its handler because the loop variable is gone by the time the
  // timer fires; the list is captured by reference so that the test can read what ran.
  for (int a = 1; a <= 3; ++a)
    Main->SetQueuedActionHandler(a, [&ran, a](TMainAppWin &) { ran.push_back(a); });
  Main->SetActionTimerEnabled(1);
  Main->SetActionTimerEnabled(2);
  Main->ActionTimerTimer();
  EXPECT_EQ(ran, std::vector<int>{2});
  EXPECT_EQ(Main->QueuedAction(), 0);
  // Action 3 is queued with no diagram window open. The tick has to pass over its handler, so the
  // list still holds just the 2 from before.
  Main->SetActionTimerEnabled(3);
  Main->ActionTimerTimer();
  EXPECT_EQ(ran, std::vector<int>{2}) << "the user-defined-fields dialog needs an active window";
}

// A running save stops the close at the start: the user gets one message, and the window does not
// stay marked as closing, so work can go on.
TEST_F(MainAppWinTest, CloseIsRefusedWhileASaveRuns) {
  SaveRunningCount = 1;
  EXPECT_FALSE(Main->close());
  EXPECT_EQ(Texts(), QStringList{GetMessageText(2, 4000, 11)});
  EXPECT_FALSE(Main->Closing());
}

// When a diagram window refuses to close, the whole exit is called off. The closing mark must be
// taken back and the shutdown handler not called, and the window that refused is still in its
// slot.
TEST_F(MainAppWinTest, CloseCancelledAtAWindowLeavesTheProgramOpenAndNotClosing) {
  OpenState(5, 1)->RefusesClose = true;
  bool shutDown = false;
  Main->OnShutDown = [&] { shutDown = true; };
  EXPECT_FALSE(Main->close());
  EXPECT_FALSE(Main->Closing());
  EXPECT_FALSE(shutDown);
  EXPECT_TRUE(Window(1));
}

// The list written at closing has one place for each slot. Slot 2 shows an unsaved network and
// slot 3 an unsaved state, numbered 900001 and 900002; both leave a 0 in their places, and slot 4
// is still found at index 3 and not moved up. The study type and number of slot 1 go along with
// it.
TEST_F(MainAppWinTest, ReopenListKeepsOnlySavedStatesInTheirSlots) {
  OpenState(5, 1)->StudyType = 2;
  Window(1)->StudySeq = 3;
  OpenState(900001, 1);
  OpenState(6, 900002);
  OpenState(7, 4);
  EXPECT_TRUE(ClosesAndShutsDown());
  const auto &list = MainWindowState.LastOpenNetworks;
  EXPECT_EQ(list[0].NetID, 5);
  EXPECT_EQ(list[0].StudyType, 2);
  EXPECT_EQ(list[0].StudyNumber, 3);
  EXPECT_EQ(list[1].NetID, 0);
  EXPECT_EQ(list[2].NetID, 0);
  EXPECT_EQ(list[3].NetID, 7);
  EXPECT_EQ(list[3].StateID, 4);
}

// A window the user chose to save at closing waits in the save queue, which closes it once its
// save has ended well and then closes the main window again: the second round finds the window
// gone, and the reopen list keeps what the first round wrote. A network never saved (an import)
// is saved through the Save As dialog; the program ends only after that save has ended, and a
// save that failed leaves the program open, no longer closing, with the window and its changes.
TEST_F(MainAppWinTest, ExitWithASaveEndsTheProgramOnlyOnceTheSaveHasEndedWell) {
  // Keeps the callback that tells the main window how the save went. The test calls it itself, and
  // so chooses when the save ends and whether it succeeded. The hand-over returns true to report
  // that a save was started.
  std::function<void(bool)> saveEnded;
  Main->HandOvers.SaveNetworkAsDialog = [&](TSaveWindow &, int, std::function<void(bool)> ended) {
    saveEnded = std::move(ended);
    return true;
  };
  // The failing save comes first because it leaves the window open, and the second pass can then
  // use it again. After the successful save the window is gone.
  for (const bool saves : {false, true}) {
    SCOPED_TRACE(saves ? "saved" : "save failed");
    TFakeDiagramWindow *imported = Window(1) ? Window(1) : OpenState(900001, 900001, "Imported");
    imported->Flags = ChangeFlagNetwork;
    // Makes the fake put itself into the save queue when asked to close, as a window does when the
    // user answers that it should be saved.
    imported->QueuesOnClose = true;
    if (!Window(2))
      OpenState(7, 4);
    bool shutDown = false;
    Main->OnShutDown = [&] { shutDown = true; };
    // The close is refused for now, but unlike a cancelled close the window stays marked as
    // closing: the exit is only waiting for the queue.
    EXPECT_FALSE(Main->close());
    EXPECT_TRUE(Main->Closing());
    // Switched off before the queue runs, so that the later closing round does not queue the same
    // window again.
    imported->QueuesOnClose = false;
    // Drops the callback of the previous pass; otherwise the check that a save was started could
    // be met by the old one.
    saveEnded = nullptr;
    Main->SaveQueue().ProcessSaveQueue();
    ASSERT_TRUE(saveEnded) << "the Save As dialog started no save";
    // A further run of the queue while the save is still under way must not end the program. Only
    // the callback followed by another run may do that.
    Main->SaveQueue().ProcessSaveQueue();
    EXPECT_FALSE(shutDown) << "ended before its save had";
    saveEnded(saves);
    Main->SaveQueue().ProcessSaveQueue();
    // The handler refers to a variable of this loop pass, so it is removed before that variable
    // goes out of scope.
    Main->OnShutDown = nullptr;
    EXPECT_TRUE(Main->SaveQueue().IsEmpty());
    EXPECT_EQ(shutDown, saves);
    EXPECT_EQ(Main->Closing(), saves);
    if (!saves) {
      // The same window object must still be there, with its change flag, so that nothing the user
      // did is lost by the failed save.
      ASSERT_EQ(Window(1), imported);
      EXPECT_EQ(imported->Flags, ChangeFlagNetwork);
    }
  }
  EXPECT_EQ(Window(1), nullptr);
  const auto &list = MainWindowState.LastOpenNetworks;
  EXPECT_EQ(list[0].NetID, 0) << "a network never saved is not reopened";
  EXPECT_EQ(list[1].NetID, 7);
}

// A network that already has a number is saved on the way out. Its window is gone when the program
// finally closes, yet the list must still name network 5, state 1, because the first closing round
// had written it there.
TEST_F(MainAppWinTest, AWindowSavedAtClosingIsReopenedAtTheNextStart) {
  TFakeDiagramWindow *saved = OpenState(5, 1);
  saved->QueuesOnClose = true;
  saved->Flags = ChangeFlagNetwork;
  saved->OtherStates = true;
  OpenState(7, 4);
  std::function<void(bool)> saveEnded;
  Main->HandOvers.SaveNetworkAsDialog = [&](TSaveWindow &, int, std::function<void(bool)> ended) {
    saveEnded = std::move(ended);
    return true;
  };
  EXPECT_FALSE(Main->close());
  EXPECT_TRUE(Main->Closing());
  saved->QueuesOnClose = false;
  Main->SaveQueue().ProcessSaveQueue();
  ASSERT_TRUE(saveEnded);
  // The save ends here before the shutdown handler is installed; the shutdown itself comes from
  // the next run of the queue, which closes the window and then the main window.
  saveEnded(true);
  bool shutDown = false;
  Main->OnShutDown = [&] { shutDown = true; };
  Main->SaveQueue().ProcessSaveQueue();
  Main->OnShutDown = nullptr;
  ASSERT_TRUE(Main->SaveQueue().IsEmpty());
  EXPECT_TRUE(shutDown);
  const auto &list = MainWindowState.LastOpenNetworks;
  EXPECT_EQ(list[0].NetID, 5);
  EXPECT_EQ(list[0].StateID, 1);
  EXPECT_EQ(list[1].NetID, 7);
}

// Pure arithmetic, without windows. The main window's lower edge is at 100 and 24 pixels stay free
// above 800. The cascaded window starts at 32 and 148 and keeps the right edge at 1000, so it is
// 968 wide. Tiling has 800 - 24 - 100 = 676 rows to share: two windows one above the other get 338
// each, and four side by side get 250 columns each, so index 2 starts at 500.
TEST(MainWindowPlacement, ArrangedAndMovedWindowsStayOnTheDesktop) {
  const QRect main(0, 0, 1000, 100);
  EXPECT_EQ(CascadePlacement(main, 3, 800), QRect(32, 148, 968, 800 - 24 - 148));
  EXPECT_EQ(TilePlacement(main, 1, 2, 800, true), QRect(0, 100 + 338, 1000, 338));
  EXPECT_EQ(TilePlacement(main, 2, 4, 800, false), QRect(500, 100, 250, 676));

  const QRect desktop(0, 0, 1920, 1080);
  // The work area is 40 rows shorter than the desktop, which is why forms are lifted to 1040 and
  // not to 1080.
  const QRect work(0, 0, 1920, 1040);
  struct TCase {
    QRect Form;
    bool OnMain;
    QPoint Expected;
  };
  // Each form is 400 by 300, so the furthest left edge is 1920 - 400 = 1520 and the lowest top is
  // 1040 - 300 = 740. The form at 1050 is wholly below the work area and goes under the main
  // window, to 100, on the main monitor; the one at 900 is still partly in it and is only lifted
  // to 740.
  const std::vector<TCase> cases = {
      {{1900, 200, 400, 300}, true, {1520, 200}},  // too far right: its right edge on the work area's
      {{-390, 200, 400, 300}, true, {0, 200}},     // too far left: on the desktop's left edge
      {{-265, 200, 400, 300}, true, {0, 200}},     // half off to the left
      {{1700, 200, 400, 300}, true, {1520, 200}},  // half off to the right
      {{100, 1050, 400, 300}, true, {100, 100}},   // below, on the main monitor: under the main window
      {{100, 1050, 400, 300}, false, {100, 740}},  // below, elsewhere: its bottom on the work area's
      {{100, -20, 400, 300}, true, {100, 0}},      // above the desktop
      {{100, 200, 400, 300}, true, {100, 200}},    // on the desktop: unchanged
      {{100, 900, 400, 300}, true, {100, 740}},    // partly below the work area
  };
  for (const TCase &c : cases)
    EXPECT_EQ(KeepOnDesktop(c.Form, desktop, work, main, c.OnMain).topLeft(), c.Expected) << c.Form.x() << "," << c.Form.y();
}

// Dragging from the element-addition toolbar over two windows and letting go over none.
TEST_F(MainAppWinTest, OnlyTheWindowUnderTheCursorIsAddingAndADropOverNoneAddsNothing) {
  // Two diagram windows with a gap between them, and a plain widget that is no diagram window, so
  // that the cursor can be over the first, the second, or neither.
  TFakeDiagramWindow *left = OpenState(5, 1);
  TFakeDiagramWindow *right = OpenState(6, 1);
  left->Widget()->setGeometry(0, 300, 300, 300);
  right->Widget()->setGeometry(400, 300, 300, 300);
  left->Widget()->show();
  right->Widget()->show();
  QWidget elsewhere;
  elsewhere.setGeometry(800, 0, 100, 100);
  elsewhere.show();
  Main->StartAdd(3, 1);
  // Moves the real cursor as well as sending the event, so that code asking for the cursor
  // position and code reading the event get the same point.
  const auto moveTo = [&](QWidget &target, const QPoint &global) {
    QCursor::setPos(global);
    QMouseEvent move(QEvent::MouseMove, target.mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &move);
  };
  moveTo(*left->Widget(), {100, 400});
  EXPECT_EQ(left->Mode(), TShellDiagramWindow::ModeAdding);
  // Going straight from one window to the other must end the adding mode in the first, or two
  // windows would be adding at once.
  moveTo(*right->Widget(), {500, 400});
  EXPECT_EQ(left->Mode(), TShellDiagramWindow::ModeNormal);
  EXPECT_EQ(right->Mode(), TShellDiagramWindow::ModeAdding);
  EXPECT_GT(right->Moves, 0);
  moveTo(elsewhere, {850, 50});
  EXPECT_EQ(right->Mode(), TShellDiagramWindow::ModeNormal);
  QCursor::setPos(850, 50);
  // The local point 50, 50 is the global 850, 50 less the widget's corner at 800, 0. The event
  // loop has to run afterwards, as the drop is handled only once the release has been delivered.
  QMouseEvent release(QEvent::MouseButtonRelease, {50, 50}, {850, 50}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&elsewhere, &release);
  QCoreApplication::processEvents();
  EXPECT_FALSE(Main->Adding());
  EXPECT_EQ(left->Placed + right->Placed, 0);
}

// The width is 23 at 96 dots per inch and grows with the resolution: 23 * 120 / 96 = 28.75,
// rounded to 29. Tag 1305 ends in 05, so its button starts at 5 * 29 + 2 = 147, and tag 1000
// starts at 2. The picture key rises by 10 for each quarter turn, and the angle is first brought
// into one full turn, so -90 gives the same key as 270, and 360 the same as 0.
TEST(MainWindowBars, ButtonPlacesAndTheRotatePicture) {
  EXPECT_EQ(ToolButtonWidth(96), 23);
  EXPECT_EQ(ToolButtonWidth(120), 29);
  EXPECT_EQ(ToolButtonLeft(1305, 120), 147);
  EXPECT_EQ(ToolButtonLeft(1000, 96), 2);
  const std::pair<int, int> keys[] = {{0, 2105}, {90, 2115}, {270, 2135}, {-90, 2135}, {360, 2105}};
  for (const auto &[angle, key] : keys)
    EXPECT_EQ(RotateButtonSymbolKey(angle, 2105), key) << angle;
}

// Each button is w pixels square and sits w times the last two digits of its tag from its bar's
// left, plus two, at the screen's resolution.
TEST_F(MainAppWinTest, ButtonsSitByTheirTagsOnTheirBars) {
  // Switches the bar on and remembers the old setting in one step. The setting is program-wide and
  // is put back at the end, so other tests do not inherit it.
  const bool viewBar = std::exchange(ProgramSettings.ToolbarVisible[3], true);
  Main->ArrangeToolbars();
  Main->show();
  // Lets the pending layout run, since the buttons have their final positions only after it.
  QCoreApplication::processEvents();
  const double dpi = Main->screen()->logicalDotsPerInch();
  const auto *bar = Main->findChild<QToolBar *>("Tbar_View");
  // The expected place is worked out from the tag at the resolution of the screen in use, so the
  // test does not depend on that resolution.
  for (const auto &[name, tag] : {std::pair{"SBut_IsolatedAreas", 1300}, {"SBut_NetExplorer", 1305}, {"SBut_Ruler", 1308}}) {
    const QWidget *button = bar->widgetForAction(Main->Command(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->x(), ToolButtonLeft(tag, dpi)) << name;
    EXPECT_EQ(button->size(), QSize(ToolButtonWidth(dpi), ToolButtonWidth(dpi))) << name;
  }
  ProgramSettings.ToolbarVisible[3] = viewBar;
}

// With bars 1, 6, 8, 9 and 10 hidden the window has one row. Switching on bar 6 alone brings the
// second row: the window grows, and the diagram windows move down by exactly that growth so that
// they are not covered.
TEST_F(MainAppWinTest, SecondRowFollowsItsBarsAndMovesTheDiagramWindows) {
  for (int bar : {1, 6, 8, 9, 10})
    ProgramSettings.ToolbarVisible[size_t(bar - 1)] = false;
  Main->ArrangeToolbars();
  const int oneRow = Main->height();
  TFakeDiagramWindow *w = OpenState(5, 1);
  // The position 200 is taken as the starting point and the measured growth is added, so the test
  // holds whatever the height of a row is.
  w->Widget()->move(100, 200);
  Main->ToggleToolbar(6);
  const int twoRows = Main->height();
  EXPECT_GT(twoRows, oneRow);
  EXPECT_EQ(w->Widget()->pos(), QPoint(100, 200 + twoRows - oneRow));
  EXPECT_TRUE(Main->findChild<QToolBar *>("Tbar_Results")->isVisibleTo(Main.get()));
  EXPECT_FALSE(Main->findChild<QToolBar *>("Tbar_Text")->isVisibleTo(Main.get()));
  // The same setting is shown by a command in the main menu and by one in the bars' popup menu,
  // and both check marks must follow it.
  EXPECT_TRUE(Main->Command("m_4_26")->isChecked());
  EXPECT_TRUE(Main->Command("puToolbar6")->isChecked());
  // Switching the bar off again must give back the exact height of before, or repeated switching
  // would make the window creep.
  Main->ToggleToolbar(6);
  EXPECT_EQ(Main->height(), oneRow);
}

// One button carries two texts: a short tip, and a longer line for the status bar.
TEST_F(MainAppWinTest, ButtonsTakeTheirHintsAndTheBarsTheirCounts) {
  EXPECT_EQ(Main->Command("SBut_Loadflow")->toolTip(), "Load Flow");
  EXPECT_EQ(Main->Command("SBut_Loadflow")->statusTip(), "Run a load flow study on the active network");
  EXPECT_EQ(Main->Command("m_4_221")->text(), "&Web Access");
  EXPECT_EQ(Main->ToolbarButtonCount(1), 9);
  EXPECT_EQ(Main->ToolbarButtonCount(0), 7);
  // Right-clicking a bar offers the bars.
  std::unique_ptr<QMenu> popup(Main->createPopupMenu());
  // One entry for each bar, in the order of their numbers, so index 5 belongs to bar 6.
  ASSERT_EQ(popup->actions().size(), 11);
  EXPECT_EQ(popup->actions()[5]->objectName(), "puToolbar6");

  // A picture of the window with every bar, for a person to look at.
  ProgramSettings.ToolbarVisible.fill(true);
  Main->ArrangeToolbars();
  Main->resize(1400, Main->height());
  const QString folder = QCoreApplication::applicationDirPath() + "/../renders";
  // Makes the folder if it does not exist yet; saving a picture does not create folders, so it
  // would fail without this.
  QDir().mkpath(folder);
  EXPECT_TRUE(Main->grab().save(folder + "/main-window.png"));
}

// With no text selected the buttons are disabled; with one they are enabled and show its style.
TEST_F(MainAppWinTest, TextBarFollowsTheSelectedText) {
  Main->UpdateTextBar(nullptr);
  EXPECT_FALSE(Main->Command("SBut_Bold")->isEnabled());
  // Value 16 alone leaves all five buttons unchecked, the transparent one included.
  const TMainAppWin::TTextBarState opaque{16, 0};
  Main->UpdateTextBar(&opaque);
  for (const char *name : {"SBut_Bold", "SBut_Italic", "SBut_StrikeOut", "SBut_Underline", "SBut_Transparent"}) {
    EXPECT_TRUE(Main->Command(name)->isEnabled()) << name;
    EXPECT_FALSE(Main->Command(name)->isChecked()) << name;
  }
  // Bits 1 and 4 check Bold and Underline. Bit 16 is absent here, and that is what checks
  // Transparent: the button shows the opposite of the bit.
  const TMainAppWin::TTextBarState boldUnderlined{1 | 4, 90};
  Main->UpdateTextBar(&boldUnderlined);
  EXPECT_TRUE(Main->Command("SBut_Bold")->isChecked());
  EXPECT_TRUE(Main->Command("SBut_Underline")->isChecked());
  EXPECT_FALSE(Main->Command("SBut_StrikeOut")->isChecked());
  EXPECT_TRUE(Main->Command("SBut_Transparent")->isChecked());
}

// The menu is filled into 19 fixed placeholder entries: first the diagram windows with a digit
// key, then a separator, then other open forms, then the companion windows that are open.
TEST_F(MainAppWinTest, WindowMenuListsDiagramWindowsThenOtherFormsThenCompanions) {
  for (int i = 0; i < 3; ++i)
    OpenState(5, 1);
  QWidget dataForm;
  dataForm.setWindowTitle("Busbar Data");
  dataForm.show();
  // Replaces the companions with three whose functions simply answer whether they are open. The
  // middle one says no, so its caption must not appear.
  Main->CompanionWindows = {{"Results &Table", [] { return true; }, {}},
                            {"Protection Sequence of &Operation", [] { return false; }, {}},
                            {"&Make and Break Analyser Report", [] { return true; }, {}}};
  Main->UpdateWindowMenu();
  QStringList shown;
  for (int i = 1; i <= 19; ++i) {
    QAction *p = Main->Command(QString("WindowPlaceholder%1").arg(i));
    if (p->isVisible())
      shown << (p->isSeparator() ? QString("-") : p->text());
  }
  EXPECT_EQ(shown, QStringList({"&1 Grid: Base (1)", "&2 Grid: Base (2)", "&3 Grid: Base (3)", "-", "Busbar Data",
                                "Results &Table", "&Make and Break Analyser Report"}));

  // Twenty more forms: the entries stop at the last placeholder.
  std::vector<std::unique_ptr<QWidget>> forms;
  // The forms are kept in the vector because they must still exist, and be shown, when the menu is
  // built. There are now 3 diagram windows, a separator, 21 forms and 2 companions, which is 27
  // entries for 19 places.
  for (int i = 0; i < 20; ++i) {
    forms.push_back(std::make_unique<QWidget>());
    forms.back()->setWindowTitle(QString("Form %1").arg(i));
    forms.back()->show();
  }
  Main->UpdateWindowMenu();
  int visible = 0;
  for (int i = 1; i <= 19; ++i)
    visible += Main->Command(QString("WindowPlaceholder%1").arg(i))->isVisible() ? 1 : 0;
  EXPECT_EQ(visible, 19);
}

// Showing the grid and snapping to it are settings of the program, not of one window, and they
// have to agree with their buttons whichever side the change comes from.
TEST_F(MainAppWinTest, DisplaySwitchesAreProgramWide) {
  Main->Command("SBut_ShowGrid")->trigger();
  // Read after the click and not assumed, because the value at the start may be either one.
  const bool grid = ProgramSettings.GridVisible;
  EXPECT_EQ(Main->Command("SBut_ShowGrid")->isChecked(), grid);
  Main->SetGridVisible(!grid);
  EXPECT_EQ(ProgramSettings.GridVisible, !grid);
  EXPECT_EQ(Main->Command("SBut_ShowGrid")->isChecked(), !grid);
  // Brings the button to a known state first; the click that follows can then only turn it on, and
  // the setting must be on with it.
  Main->Command("SBut_Snap2Grid")->setChecked(false);
  Main->Command("SBut_Snap2Grid")->trigger();
  EXPECT_TRUE(ProgramSettings.GridEnabled);
}

// Opening sets the name, the folder, the file and the session's alias together. A failed opening
// must leave all of them on the database that was open before. The folder name contains an "&"
// because message boxes treat that character specially.
TEST_F(MainAppWinTest, OpeningANetworkDatabase) {
  CreateNetworkDatabase(Root() + "/a&b", "Nets");
  ASSERT_TRUE(Main->OpenNetworkDatabase("Nets", Root() + "/a&b"));
  EXPECT_TRUE(Main->IsNetworkDatabaseOpen());
  EXPECT_EQ(ProgramSettings.NetworkDB.Text(), "Nets");
  // The path setting ends in a slash so that a file name can be added directly, while the alias
  // holds the cleaned folder without it.
  EXPECT_EQ(ProgramSettings.NetDBPath.Text(), Root() + "/a&b/");
  EXPECT_EQ(ProgramSettings.NetworkDBFile.Text(), Root() + "/a&b/Nets");
  EXPECT_EQ(TSession::Default().Database(QString(NetworkDBAlias)).Folder(), QDir::cleanPath(Root() + "/a&b"));

  // A database without its network table: the message doubles every "&"; the current one stays.
  EXPECT_FALSE(Main->OpenNetworkDatabase("Other", Root() + "/a&b"));
  EXPECT_EQ(Texts().last(), "The database, " + Root() + "/a&&b/Other, could not be found. Please use the "
                            "Database|Open dialog to locate it, or, to open another database.");
  EXPECT_EQ(ProgramSettings.NetworkDB.Text(), "Nets");
  EXPECT_EQ(TSession::Default().Database(QString(NetworkDBAlias)).Folder(), QDir::cleanPath(Root() + "/a&b"));

  // A table upgrade that fails puts the previous database back.
  QFile(Root() + "/a&b/Old_NT.DB").open(QIODevice::WriteOnly);
  Main->UpgradeNetworkDatabaseTables = [](const QString &, const QString &) { return false; };
  EXPECT_FALSE(Main->OpenNetworkDatabase("Old", Root() + "/a&b"));
  EXPECT_EQ(ProgramSettings.NetworkDB.Text(), "Nets");
  EXPECT_EQ(ProgramSettings.NetworkDBFile.Text(), Root() + "/a&b/Nets");
  EXPECT_TRUE(Main->IsNetworkDatabaseOpen());
  EXPECT_EQ(TSession::Default().Database(QString(NetworkDBAlias)).Folder(), QDir::cleanPath(Root() + "/a&b"));
  // The tracker has to return to the old database too, not only the settings and the alias.
  EXPECT_TRUE(Main->NetworkDBTracker()->IniFileName().endsWith("/Nets_N.INI"))
      << Main->NetworkDBTracker()->IniFileName().toStdString();
  // The default session is shared by the whole process, so the alias is removed and later tests do
  // not find this test's folder.
  TSession::Default().DeleteAlias(QString(NetworkDBAlias));
}

// The question needs both conditions: the name of the example database and the example folder.
// Either one alone is accepted without a message.
TEST_F(MainAppWinTest, ExampleDatabaseAsksOnlyInTheExampleFolder) {
  const QString examples = Main->ExampleNetworksFolder();
  EXPECT_TRUE(Main->ConfirmExampleDatabase("Mine", examples));
  EXPECT_TRUE(Main->ConfirmExampleDatabase("kavronetworks", Root()));
  EXPECT_TRUE(Boxes.Texts().empty());
  // The answer is queued before the call, which asks and reads it at once. Answering No makes the
  // call return false.
  Boxes.QueueAnswer(mbNo);
  EXPECT_FALSE(Main->ConfirmExampleDatabase("kavronetworks", examples));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts().front().startsWith("You are about to create a network in a database provided by the KAVRO Team."));
}

// The highest change flag decides: up to 7 the choice is 0, from 8 to 15 it is 2, and from 16 on
// it is 1, whatever lower flags are set with it, as 15 and 31 show.
TEST_F(MainAppWinTest, SaveChoosesByChangeFlags) {
  TFakeDiagramWindow *w = OpenState(5, 1);
  const std::pair<int, int> choices[] = {{0, 0}, {1, 0}, {7, 0}, {8, 2}, {15, 2}, {16, 1}, {31, 1}};
  for (const auto &[flags, choice] : choices) {
    w->Flags = flags;
    EXPECT_EQ(TMainAppWin::SaveChoice(*w), choice) << flags;
  }
  w->ReadOnly = true;
  w->Flags = 1;
  // Flag 1 gave choice 0 a moment ago; being read-only alone turns it into 1.
  EXPECT_EQ(TMainAppWin::SaveChoice(*w), 1);

  // A read-only window goes to Save As, the explorer's save dialog; cancelled, the flags stay.
  Main->SetActiveDiagramWindow(w);
  {
    // Answers the modal dialog, which would otherwise wait for a user and hold the test. The block
    // ends its life before the second answerer is made further down, so each counts only its own
    // dialogs.
    TModalDialogAnswerer answerer;
    Main->SBut_SaveClick();
    EXPECT_EQ(answerer.Seen, QStringList{"SelectionForm"});
  }
  EXPECT_EQ(w->Flags, 1);

  // Ctrl+S does the same where the user works, in the diagram window.
  QWidget *window = w->Widget();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // Opening the File menu's frame works out which of its items are enabled, so the state behind
  // the shortcut is up to date before the key is pressed.
  Main->OpenMenuFrame(Main->findChild<QMenu *>("m_1_0"));
  TModalDialogAnswerer answerer;
  QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(answerer.Seen, QStringList{"SelectionForm"});
}

// Preparing a menu goes through one function that enables and hides its items. With no window some
// items are off, and while a state is loading the whole File menu is off, whatever the other rules
// say.
TEST_F(MainAppWinTest, MenusOpenThroughOneFrame) {
  auto *file = Main->findChild<QMenu *>("m_1_0");
  Main->OpenMenuFrame(file);
  EXPECT_TRUE(Main->Command("m_1_13")->isEnabled());
  EXPECT_FALSE(Main->Command("m_1_4")->isEnabled()) << "Close needs an active window";
  EXPECT_FALSE(Main->Command("m_1_15")->isVisible());
  Main->StateLoading = true;
  Main->OpenMenuFrame(file);
  for (QAction *item : file->actions())
    EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
  Main->StateLoading = false;
  TFakeDiagramWindow *w = OpenState(5, 1);
  // Study type 5 limits the menu even with an active window: the listed items stay disabled, while
  // m_1_6 remains available.
  w->StudyType = 5;
  Main->SetActiveDiagramWindow(w);
  Main->OpenMenuFrame(file);
  EXPECT_TRUE(Main->Command("m_1_6")->isEnabled());
  for (const char *name : {"m_1_1", "m_1_2", "m_1_3", "m_1_12", "m_1_16", "m_1_17"})
    EXPECT_FALSE(Main->Command(name)->isEnabled()) << name;
}

// New makes a network in the current database and shows it in a window of its own.
TEST_F(MainAppWinTest, NewMakesANetworkAndShowsIt) {
  // The settings the command works with are filled in first: where the templates lie, where
  // working files go, and who the user is.
  ProgramSettings.TemplateFolder = Root() + "/templates";
  ProgramSettings.WorkFolder = WorkDir();
  ProgramSettings.UserName = "tester";
  CreateNetworkDatabase(Root() + "/nets", "Mine");
  ASSERT_TRUE(Main->OpenNetworkDatabase("Mine", Root() + "/nets"));
  Main->NewClick();
  ASSERT_TRUE(Window(1)) << Texts().join("|").toStdString();
  // A new network gets a number from the unsaved range, so it counts as not yet saved until the
  // user saves it.
  EXPECT_GE(Window(1)->NetworkID(), TMainAppWin::FirstUnsavedId);
  EXPECT_EQ(Main->ActiveWindow(), Window(1));
  TSession::Default().DeleteAlias(QString(NetworkDBAlias));
}

// Each step multiplies by 1.25: 1.25, 1.5625, 1.953125. These values are exact in binary, so the
// list can be compared without a tolerance. One step out divides again, from 1.953125 to 1.5625.
TEST_F(MainAppWinTest, ZoomCommandsStepTheActiveWindowByAQuarter) {
  TFakeDiagramWindow *w = OpenState(5, 1);
  Main->SetActiveDiagramWindow(w);
  std::vector<double> zooms;
  for (int i = 0; i < 3; ++i) {
    Main->Command("m_4_6")->trigger();
    zooms.push_back(w->Zoom());
  }
  EXPECT_EQ(zooms, (std::vector<double>{1.25, 1.5625, 1.953125}));
  Main->Command("SBut_ZoomOut")->trigger();
  EXPECT_DOUBLE_EQ(w->Zoom(), 1.5625);
  Main->Command("SBut_Zoom1to1")->trigger();
  EXPECT_DOUBLE_EQ(w->Zoom(), 1.0);
  Main->Command("m_4_36")->trigger();
  EXPECT_TRUE(w->PanToolOn());
  EXPECT_TRUE(Main->Command("SBut_Pan")->isChecked());
  // Without an active window the commands do nothing.
  Main->SetActiveDiagramWindow(nullptr);
  // The pointer to the window is still held, so its zoom can be read although it is no longer the
  // active one; it must have stayed at 1.0.
  Main->Command("m_4_6")->trigger();
  EXPECT_DOUBLE_EQ(w->Zoom(), 1.0);
}

// The menus' zoom keys act while the diagram window, not the main window, has the focus.
TEST_F(MainAppWinTest, ZoomKeysWorkInTheDiagramWindow) {
  TFakeDiagramWindow *w = OpenState(5, 1);
  QWidget *window = w->Widget();
  // A shortcut is only delivered to an active window, so the window is shown and activated, and
  // the test waits for that before sending keys.
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  Main->SetActiveDiagramWindow(w);
  QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(w->Zoom(), 1.25);
  // From 1.25 the first key leads back to 1.0 and the second to 1 / 1.25 = 0.8, so zooming out
  // goes below the normal size.
  QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
  QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(w->Zoom(), 0.8);
}

// A dialog or the main window taking the activation leaves the diagram window the one the
// commands act on; only another diagram window changes it.
TEST_F(MainAppWinTest, CommandsStayWithTheDiagramWindowWhileOtherFormsAreActive) {
  TFakeDiagramWindow *w = OpenState(5, 1);
  TFakeDiagramWindow *other = OpenState(6, 1);
  Main->SetActiveDiagramWindow(w);
  Main->show();
  w->Widget()->show();
  w->Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w->Widget()));
  // The dialog and then the main window itself take the activation in turn, each time with a wait,
  // so that the change has really happened before the result is read.
  QDialog dialog(Main.get());
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  dialog.close();
  Main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
  EXPECT_EQ(Main->ActiveWindow(), w);
  for (const char *name : {"m_3_0", "m_5_0", "m_6_0", "SBut_Loadflow", "SBut_ZoomIn"})
    EXPECT_TRUE(Main->Command(name)->isEnabled()) << name;
  // Zero shows that the window's floating parts were not hidden by the change of activation
  // either.
  EXPECT_EQ(w->FloatingHidden, 0);
  Main->SetActiveDiagramWindow(other);
  EXPECT_EQ(Main->ActiveWindow(), other);
}

// The cursors are loaded when the main window is created, with no further call. The hot spot
// confirms that the cursor is the picture with its own active point.
TEST_F(MainAppWinTest, CreationLoadsTheGraphCursors) {
  EXPECT_TRUE(GraphCursorsLoaded());
  EXPECT_EQ(GraphCursor(crGraphNoEntry).hotSpot(), QPoint(10, 10));
}

// The arc-flash texts come from their shipped table; without it the caller gets the reason.
TEST_F(MainAppWinTest, ArcFlashMessagesNeedTheirTable) {
  ASSERT_TRUE(NetworkStateHost());
  const QString message = ThrownMessage<Exception>([] { NetworkStateHost()->ArcFlashCommonMessage(1, 172); });
  EXPECT_TRUE(message.startsWith("Common Messages Table does not exist: ")) << message;
  EXPECT_TRUE(message.endsWith("ArcFlashCommonMessages.db")) << message;
}

namespace {

// Sends one mouse event with the cursor moved to the same point. A release reports no button as
// still held, which is how Qt describes the state after it; a press reports its own button.
void SendMouse(QWidget &target, QEvent::Type type, Qt::MouseButton button, const QPoint &global) {
  QCursor::setPos(global);
  QMouseEvent event(type, target.mapFromGlobal(global), global, button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &event);
  // A drop is handled once the release has been delivered.
  if (type == QEvent::MouseButtonRelease)
    QCoreApplication::processEvents();
}

// Collects the buttons that have not been hidden, from top to bottom. The search returns them in
// the order they were made, so they are sorted by height on the bar before a test picks one by its
// index.
std::vector<QToolButton *> ShownButtons(QWidget &bar) {
  std::vector<QToolButton *> shown;
  for (QToolButton *b : bar.findChildren<QToolButton *>())
    if (!b->isHidden())
      shown.push_back(b);
  std::sort(shown.begin(), shown.end(), [](QToolButton *a, QToolButton *b) { return a->y() < b->y(); });
  return shown;
}

} // namespace

// Opening the bar ends the pan tool, because both would use the mouse in the diagram. The setting,
// the button and the menu item change together.
TEST_F(MainAppWinTest, ElementToolbarOpensAndClosesWithItsFlagAndEndsThePanTool) {
  TFakeDiagramWindow *w = OpenState(5, 1);
  w->Pan = true;
  Main->SBut_ElementTbarClick();
  ASSERT_NE(TAdditionToolbar::Open(), nullptr);
  EXPECT_FALSE(w->Pan);
  EXPECT_TRUE(Main->ToolbarVisible(2));
  EXPECT_TRUE(Main->findChild<QAction *>("SBut_ElementTbar")->isChecked());
  EXPECT_TRUE(Main->findChild<QAction *>("m_4_22")->isChecked());
  // The expected height adds one button row of 28 and one pixel to 393, which makes 422.
  EXPECT_EQ(TAdditionToolbar::Open()->height(), 393 + 28 + 1);
  // View > Toolbars > Element closes it again.
  Main->findChild<QAction *>("m_4_22")->trigger();
  EXPECT_EQ(TAdditionToolbar::Open(), nullptr);
  EXPECT_FALSE(Main->ToolbarVisible(2));
  EXPECT_FALSE(Main->findChild<QAction *>("SBut_ElementTbar")->isChecked());
  // The main window's own pointer has to be cleared as well, or the next click on the button would
  // work with a bar that no longer exists.
  EXPECT_EQ(Main->AdditionToolbar, nullptr);
}

// A left press on an element button starts a drag, a right press does not, and what happens at the
// release depends on where the cursor is then.
TEST_F(MainAppWinTest, ElementDraggedFromTheToolbarAndDroppedOnItselfAddsNothing) {
  TFakeDiagramWindow *w = OpenState(5, 1);
  w->Widget()->setGeometry(300, 100, 300, 300);
  w->Widget()->show();
  Main->SBut_ElementTbarClick();
  TAdditionToolbar &bar = *TAdditionToolbar::Open();
  // At the corner of the screen the bar lies clear of the diagram window, which starts at 300,
  // 100.
  bar.move(0, 0);
  bar.show();
  QToolButton *line = bar.Button(103);
  const QPoint onLine = line->mapToGlobal(QPoint(5, 5));
  SendMouse(*line, QEvent::MouseButtonPress, Qt::RightButton, onLine);
  EXPECT_FALSE(Main->Adding());
  SendMouse(*line, QEvent::MouseButtonPress, Qt::LeftButton, onLine);
  EXPECT_TRUE(Main->Adding());
  EXPECT_TRUE(line->isChecked());
  SendMouse(*line, QEvent::MouseButtonRelease, Qt::LeftButton, onLine);
  EXPECT_FALSE(Main->Adding());
  EXPECT_FALSE(line->isChecked());
  EXPECT_EQ(w->Placed, 0);
  // The same drag ending over the diagram window places a line there.
  SendMouse(*line, QEvent::MouseButtonPress, Qt::LeftButton, onLine);
  // The events keep going to the button although the cursor is at 400, 200 inside the diagram
  // window: during a drag, the widget that was pressed receives the mouse events.
  SendMouse(*line, QEvent::MouseMove, Qt::NoButton, {400, 200});
  EXPECT_EQ(w->AddType, 2);
  EXPECT_EQ(w->AddVariant, 0);
  SendMouse(*line, QEvent::MouseButtonRelease, Qt::LeftButton, {400, 200});
  EXPECT_EQ(w->Placed, 1);
  EXPECT_FALSE(line->isChecked());
}

// Some buttons do not add an element directly. A press opens a second bar with variants, and the
// drag starts from one of its buttons.
TEST_F(MainAppWinTest, VariantBarsOfTransformersAndProtectionDevices) {
  TFakeDiagramWindow *w = OpenState(5, 1);
  w->Widget()->setGeometry(300, 100, 300, 300);
  w->Widget()->show();
  Main->SBut_ElementTbarClick();
  TAdditionToolbar &bar = *TAdditionToolbar::Open();
  bar.move(10, 20);
  bar.show();
  const QRect toolbar = bar.frameGeometry();
  SendMouse(*bar.Button(106), QEvent::MouseButtonPress, Qt::LeftButton, bar.Button(106)->mapToGlobal(QPoint(5, 5)));
  EXPECT_FALSE(Main->Adding());
  TAdditionToolbar2 *variants = TAdditionToolbar::OpenVariantBar();
  ASSERT_NE(variants, nullptr);
  EXPECT_EQ(variants->Kind(), 2);
  // The variant bar touches the toolbar's right side and starts 132 pixels below its top. The
  // toolbar's frame was read before the press, so the place is measured from where it stood at
  // that moment.
  EXPECT_EQ(variants->pos(), QPoint(toolbar.left() + toolbar.width(), toolbar.top() + 132));
  std::vector<QToolButton *> shown = ShownButtons(*variants);
  ASSERT_EQ(shown.size(), 3u);
  // Three buttons of 28 and a border of 2 make 86.
  EXPECT_EQ(variants->height(), 3 * 28 + 2);
  SendMouse(*shown[0], QEvent::MouseButtonPress, Qt::LeftButton, shown[0]->mapToGlobal(QPoint(5, 5)));
  SendMouse(*shown[0], QEvent::MouseMove, Qt::NoButton, {400, 200});
  EXPECT_EQ(w->AddType, 4);
  EXPECT_EQ(w->AddVariant, 2);
  SendMouse(*shown[0], QEvent::MouseButtonRelease, Qt::LeftButton, {400, 200});
  EXPECT_EQ(w->Placed, 1);

  // Without "legacyPD" the protection bar has three buttons, the third adding variant 7.
  SendMouse(*bar.Button(113), QEvent::MouseButtonPress, Qt::LeftButton, bar.Button(113)->mapToGlobal(QPoint(5, 5)));
  // Asked for again, because pressing another button has changed which variant bar is open; the
  // earlier pointer and button list may not be used any more.
  variants = TAdditionToolbar::OpenVariantBar();
  ASSERT_NE(variants, nullptr);
  EXPECT_EQ(variants->Kind(), 7);
  shown = ShownButtons(*variants);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2]->toolTip(), GetMessageText(4, 107, 7));
  SendMouse(*shown[2], QEvent::MouseButtonPress, Qt::LeftButton, shown[2]->mapToGlobal(QPoint(5, 5)));
  SendMouse(*shown[2], QEvent::MouseMove, Qt::NoButton, {400, 200});
  EXPECT_EQ(w->AddType, 11);
  EXPECT_EQ(w->AddVariant, 7);
  SendMouse(*shown[2], QEvent::MouseButtonRelease, Qt::LeftButton, {400, 200});
}

// Place and contents of the variant bars, checked without windows. A bar of three buttons is 3 *
// 28 + 2 = 86 high and one of seven is 7 * 28 + 2 = 198, the two heights used in the cases.
TEST(ElementToolbars, VariantBarPlaces) {
  const QRect toolbar(100, 50, 32, 430);
  const QRect workArea(0, 0, 1000, 700);
  struct {
    const char *Case;
    QRect Toolbar;
    int Kind;
    bool Legacy;
    int BarHeight;
    // The toolbar ends at 100 + 32 = 132, where the bar starts, and kind 2 lies at 50 + 132 = 182.
    // From 980 a bar on the right would reach 980 + 32 + 32 = 1044, past both limits, so it goes
    // to 980 - 32 = 948. With the toolbar at 600, a bar 198 high is moved up to 700 - 198 = 502.
    QPoint Expected;
  } const cases[] = {
      {"transformers to the right, 132 below", toolbar, 2, false, 86, {132, 182}},
      {"busbars level with the toolbar", toolbar, 8, false, 86, {132, 50}},
      {"protection without the switch opens as the short bar", toolbar, 7, false, 86, {132, 388}},
      {"protection with the switch", toolbar, 7, true, 198, {132, 303}},
      {"near the right edge it opens on the left", QRect(980, 50, 32, 430), 2, false, 86, {948, 182}},
      {"below the work area it is moved up", QRect(100, 600, 32, 430), 6, false, 198, {132, 502}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(VariantBarPlace(c.Toolbar, c.Kind, QSize(32, c.BarHeight), 1024, workArea, c.Legacy).topLeft(), c.Expected)
        << c.Case;
  // The switch changes what kind 7 offers: three variants without it, seven with it. Kind 5 has no
  // variant bar, and the null result says so.
  EXPECT_EQ(VariantBarDef(7, false)->Variants, (std::vector<int>{0, 1, 7}));
  EXPECT_EQ(VariantBarDef(7, true)->Variants.size(), 7u);
  EXPECT_EQ(VariantBarDef(5, false), nullptr);
}

// The report library this build ships is bound at start-up; asking for the report shows its
// window, unless unsaved changes stop the command first.
TEST_F(MainAppWinTest, KeyUsageReportOpensUnlessUnsavedChangesStopIt) {
  // Stays in place for both commands, so its list shows that the second one opened no further
  // dialog.
  TModalDialogAnswerer answerer;
  Main->RunCommand("m_1_18");
  EXPECT_EQ(answerer.Seen, QStringList{"Frm_Tallyon"}) << Texts().join('|').toStdString();
  // Empties the recorded messages, so that the next comparison sees only what the second command
  // reports.
  Boxes.Clear();
  TFakeDiagramWindow *w = OpenState(5, 1);
  w->Flags = 1;
  Main->RunCommand("m_1_18");
  EXPECT_EQ(Texts(), QStringList{GetMessageText(2, 8001, 1)});
  EXPECT_EQ(answerer.Seen.size(), 1);
}

// The report covers the active window's network, or the whole database without one.
TEST_F(MainAppWinTest, KeyUsageReportIsForTheActiveWindowsNetwork) {
  auto recorded = CreateRecordedTallyon();
  // Kept before the report is handed over, because the move leaves the owning pointer empty. The
  // main window owns the report from then on, and the plain pointer is good only as long as it
  // does.
  auto *report = recorded.get();
  Main->ReplaceKeyUsageReport(std::move(recorded));
  const QString database = ProgramSettings.NetDBPath.Text() + "," + ProgramSettings.NetworkDB.Text();
  Main->RunCommand("m_1_18");
  Main->SetActiveDiagramWindow(OpenState(5, 1));
  Main->RunCommand("m_1_18");
  // Only the last value differs between the two calls: 0 without an active window, which means the
  // whole database, and 5 for the active window's network.
  EXPECT_EQ(report->Take(), (QStringList{"Setup(0," + database + ",0)", "Setup(0," + database + ",5)"}));
}

namespace {

// A bar's buttons in a row: each shows its picture whole and none lies over its neighbour.
void ExpectPicturesWithRoom(const std::vector<QToolButton *> &buttons, const QString &where) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    const QToolButton *b = buttons[i];
    const QString name = where + "/" + b->objectName();
    EXPECT_FALSE(b->icon().isNull()) << name.toStdString();
    // An icon can exist and still have no picture for the size wanted, so the picture is also
    // asked for at the button's own icon size.
    EXPECT_FALSE(b->icon().pixmap(b->iconSize()).isNull()) << name.toStdString();
    EXPECT_TRUE(b->toolButtonStyle() == Qt::ToolButtonIconOnly || b->text().isEmpty()) << name.toStdString();
    EXPECT_GE(b->width(), b->iconSize().width()) << name.toStdString();
    EXPECT_GE(b->height(), b->iconSize().height()) << name.toStdString();
    EXPECT_FALSE(b->toolTip().isEmpty()) << name.toStdString();
    // Only neighbours in the list are compared, so callers must pass the buttons in the order in
    // which they lie on the bar. The first has none before it.
    if (i > 0)
      EXPECT_FALSE(b->geometry().intersects(buttons[i - 1]->geometry())) << name.toStdString();
  }
}

} // namespace

TEST_F(MainAppWinTest, EveryButtonShowsItsPictureWithRoomForIt) {
  ProgramSettings.ToolbarVisible.fill(true);
  Main->ArrangeToolbars();
  Main->show();
  QCoreApplication::processEvents();
  for (QToolBar *bar : Main->findChildren<QToolBar *>()) {
    // Only actions with a tag above 0 are buttons with a place on the bar; an action without the
    // property reads as 0 and is left out.
    std::vector<QToolButton *> buttons;
    for (QAction *action : bar->actions())
      if (action->property("Tag").toInt() > 0)
        buttons.push_back(qobject_cast<QToolButton *>(bar->widgetForAction(action)));
    ASSERT_FALSE(buttons.empty()) << bar->objectName().toStdString();
    // The cast gives null for an action that is shown by some other kind of widget. This stops the
    // test before such a pointer is used.
    ASSERT_EQ(std::count(buttons.begin(), buttons.end(), nullptr), 0) << bar->objectName().toStdString();
    ExpectPicturesWithRoom(buttons, bar->objectName());
  }

  Main->SBut_ElementTbarClick();
  TAdditionToolbar &toolbar = *TAdditionToolbar::Open();
  toolbar.show();
  ExpectPicturesWithRoom(ShownButtons(toolbar), "AdditionToolbar");
  // Kind 5 is left out because there is no variant bar for it. Each call opens the bar of the next
  // kind, and the open one is fetched anew each time.
  for (int kind : {1, 2, 3, 4, 6, 7, 8}) {
    toolbar.ShowVariantBar(kind);
    ExpectPicturesWithRoom(ShownButtons(*TAdditionToolbar::OpenVariantBar()), QString("variant bar %1").arg(kind));
  }
}
