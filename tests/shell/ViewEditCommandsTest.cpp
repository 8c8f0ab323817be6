#include "foundation/ProgramSettings.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "shell/MainAppWin.h"
#include "tests/support/MainWindowFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <QToolBar>
#include <QMouseEvent>

#include <vector>

namespace {

// What the active window shows when a menu opens; no window at all when Active is false.
struct TWindowState {
  bool Active = true;
  int StudyType = 0;
  int Mode = 0;
  bool Selected = false;
  int ProtectionDevices = 0;
  bool PostProtection = false;
  bool Loading = false;
  bool Framed = false;
};

} // namespace

class ViewEditCommandsTest : public MainAppWinTest {
protected:
  TFakeDiagramWindow *Prepare(const TWindowState &state) {
    for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot)
      if (TFakeDiagramWindow *w = Window(slot))
        w->Close();
    Main->StateLoading = false;
    TFakeDiagramWindow *w = nullptr;
    if (state.Active) {
      w = OpenState(5, 1);
      w->StudyType = state.StudyType;
      w->WindowMode = state.Mode;
      w->Selected = state.Selected;
      w->ProtectionDevices = state.ProtectionDevices;
      w->PostProtection = state.PostProtection;
      w->Framed = state.Framed;
      w->Network()->ViewingOptions = std::make_unique<TViewingOptions>();
    }
    Main->SetActiveDiagramWindow(w);
    Main->StateLoading = state.Loading;
    return w;
  }
  void Open(const char *menu) { emit Main->findChild<QMenu *>(QLatin1String(menu))->aboutToShow(); }
};

// Each menu's rules as it opens, by what the active window shows.
TEST_F(ViewEditCommandsTest, MenuRulesFollowTheActiveWindow) {
  using L = std::vector<const char *>;
  struct {
    const char *Case;
    const char *Menu;
    TWindowState State;
    L Enabled;
    L Disabled;
    L Shown;
    L Hidden;
  } const cases[] = {
      {"File, protection results", "m_1_0", {true, 5}, {"m_1_6", "m_1_5", "m_1_4", "m_1_13"},
       {"m_1_1", "m_1_2", "m_1_3", "m_1_12", "m_1_16", "m_1_17"}, {}, {"m_1_15"}},
      {"File, finalising a layout", "m_1_0", {true, 0, 16}, {"m_1_4", "m_1_5", "m_1_9", "m_1_14", "m_1_13"},
       {"m_1_1", "m_1_2", "m_1_3", "m_1_6", "m_1_7", "m_1_10", "m_1_11"}, {"m_1_15"}, {}},
      {"File, no window", "m_1_0", {false}, {"m_1_8", "m_1_13", "m_1_14"}, {"m_1_4", "m_1_5", "m_1_6"}, {"m_1_12"},
       {"m_1_16", "m_1_15"}},
      {"Edit, adding an element", "m_3_0", {true, 0, 2, true}, {"m_3_3", "m_3_7", "m_3_6"},
       {"m_3_1", "m_3_11", "m_3_12", "m_3_13"}, {}, {}},
      {"Edit, an element selected", "m_3_0", {true, 0, 0, true}, {"m_3_1", "m_3_11", "m_3_12", "m_3_13", "m_3_3", "m_3_4", "m_3_5"},
       {}, {}, {}},
      {"Edit, a block framed", "m_3_0", {true, 0, 8, false, 0, false, false, true}, {"m_3_11", "m_3_12", "m_3_13"},
       {"m_3_1"}, {}, {}},
      {"Edit, nothing selected", "m_3_0", {true, 0, 0, false}, {"m_3_1", "m_3_3"}, {"m_3_11", "m_3_12", "m_3_13"}, {}, {}},
      {"Edit, protection results", "m_3_0", {true, 5, 9, true}, {"m_3_6", "m_3_10"},
       {"m_3_1", "m_3_3", "m_3_4", "m_3_5", "m_3_7", "m_3_11", "m_3_12", "m_3_13"}, {}, {}},
      {"Edit, no window", "m_3_0", {false}, {"m_3_10"},
       {"m_3_1", "m_3_3", "m_3_4", "m_3_5", "m_3_6", "m_3_7", "m_3_11", "m_3_12", "m_3_13"}, {}, {}},
      {"View, no protection device", "m_4_0", {true}, {"m_4_3", "m_4_8", "m_4_11", "m_4_13", "m_4_14"}, {"m_4_4"}, {},
       {"m_4_70", "m_4_90", "m_4_15"}},
      {"View, a protection device", "m_4_0", {true, 0, 0, false, 1}, {"m_4_4"}, {}, {}, {}},
      {"View, protection results", "m_4_0", {true, 5, 9, false, 1}, {}, {"m_4_4"}, {}, {"m_4_70", "m_4_90"}},
      {"View, protection results while a post-protection study runs", "m_4_0", {true, 5, 9, false, 1, true}, {},
       {"m_4_4"}, {"m_4_70", "m_4_90"}, {}},
      {"View, harmonic injection results", "m_4_0", {true, 3}, {}, {}, {"m_4_15", "m_4_19"},
       {"m_4_16", "m_4_17", "m_4_18", "m_4_30", "m_4_40", "m_4_50", "m_4_80"}},
      {"View, no window", "m_4_0", {false}, {}, {"m_4_1", "m_4_3", "m_4_4", "m_4_8", "m_4_11", "m_4_13", "m_4_14"}, {},
       {"m_4_15", "m_4_16", "m_4_19", "m_4_60", "m_4_70"}},
      {"Window, no window", "m_8_0", {false}, {"m_8_1", "m_8_2", "m_8_3", "m_8_4", "m_8_5"}, {}, {}, {}},
  };
  for (const auto &c : cases) {
    Prepare(c.State);
    Open(c.Menu);
    for (const char *name : c.Enabled)
      EXPECT_TRUE(Main->Command(name)->isEnabled()) << c.Case << ": " << name;
    for (const char *name : c.Disabled)
      EXPECT_FALSE(Main->Command(name)->isEnabled()) << c.Case << ": " << name;
    for (const char *name : c.Shown)
      EXPECT_TRUE(Main->Command(name)->isVisible()) << c.Case << ": " << name;
    for (const char *name : c.Hidden)
      EXPECT_FALSE(Main->Command(name)->isVisible()) << c.Case << ": " << name;
  }
  // A state loading disables every item of every menu, Exit included.
  for (const char *menu : {"m_1_0", "m_3_0", "m_4_0", "m_8_0"}) {
    Prepare({true, 0, 0, true, 1, false, true});
    Open(menu);
    for (QAction *item : Main->findChild<QMenu *>(QLatin1String(menu))->actions())
      EXPECT_FALSE(item->isEnabled()) << menu << ": " << item->objectName().toStdString();
  }
}

// Protection Links > Direction Arrows and Direction IDs show and switch the network's own
// switches; without a window they offer nothing. Find offers only what the window has.
TEST_F(ViewEditCommandsTest, SubMenusFollowTheWindowAndItsNetwork) {
  Prepare({false});
  Open("m_4_4");
  for (const char *name : {"m_4_43", "m_4_44"}) {
    EXPECT_FALSE(Main->Command(name)->isEnabled()) << name;
    EXPECT_FALSE(Main->Command(name)->isChecked()) << name;
  }
  Open("m_3_6");
  for (const char *name : {"m_3_61", "m_3_62", "m_3_63", "m_3_64"})
    EXPECT_FALSE(Main->Command(name)->isEnabled()) << name;

  TFakeDiagramWindow *w = Prepare({true, 0, 0, false, 1});
  TViewingOptions &options = *w->Network()->ViewingOptions;
  options.ProtTextLines = true;
  options.ProtMarker = false;
  Open("m_4_4");
  EXPECT_TRUE(Main->Command("m_4_43")->isChecked());
  EXPECT_FALSE(Main->Command("m_4_44")->isChecked());
  EXPECT_TRUE(Main->Command("m_4_44")->isEnabled());
  Main->Command("m_4_44")->trigger();
  EXPECT_TRUE(options.ProtMarker);
  Main->Command("m_4_43")->trigger();
  EXPECT_FALSE(options.ProtTextLines);
  EXPECT_EQ(w->Refreshes, 2);
  Open("m_3_6");
  EXPECT_TRUE(Main->Command("m_3_61")->isEnabled());
  for (const char *name : {"m_3_62", "m_3_63", "m_3_64"})
    EXPECT_FALSE(Main->Command(name)->isEnabled()) << name << ": the window has none";
}

// The View and Edit commands hand the active window to the diagram layer's operations with
// their numbers; those that need a mode do nothing in another, and an operation not built yet
// says so.
TEST_F(ViewEditCommandsTest, CommandsHandTheActiveWindowToTheDiagramLayer) {
  TRecordedDiagramEntries entries{"SetBusbarIDsShown", "SetAuxiliarySymbolsShown", "ShowBusbarThickness",
                                  "ShowNameSearch",    "ShowStudyResultForm",      "SetProtectionLinksShown",
                                  "DeleteClick",       "BeginFrameMove",           "SetAllWithstandSymbolsShown"};
  struct {
    const char *Command;
    int Mode;
    int StudyType;
    const char *Call; // empty: nothing
  } const cases[] = {
      {"m_4_91", 0, 0, "SetBusbarIDsShown 1 0"},
      {"m_4_92", 0, 0, "SetBusbarIDsShown 0 0"},
      {"m_4_311", 0, 0, "SetAuxiliarySymbolsShown 1 8"},
      {"m_4_322", 0, 0, "SetAuxiliarySymbolsShown 0 7"},
      {"m_4_331", 0, 0, "SetAuxiliarySymbolsShown 1 1"},
      {"m_4_342", 0, 0, "SetAllWithstandSymbolsShown 0 0"},
      {"SBut_ShowProtLinks", 0, 0, "SetProtectionLinksShown 1 0"},
      {"m_4_15", 0, 3, "ShowStudyResultForm 3 0"},
      {"m_4_16", 0, 8, "ShowStudyResultForm 8 0"},
      {"m_4_30", 0, 101, "ShowStudyResultForm 101 0"},
      {"m_3_13", 0, 0, "DeleteClick 0 0"},
      {"m_3_1", 0, 0, "ShowBusbarThickness 0 0"},
      {"m_3_1", 2, 0, ""},
      {"m_3_32", 2, 0, ""},
      {"m_3_32", 0, 0, "BeginFrameMove 0 0"},
      {"m_3_61", 9, 5, "ShowNameSearch 0 0"},
      {"SBut_Find", 2, 0, ""},
  };
  for (const auto &c : cases) {
    Prepare({true, c.StudyType, c.Mode});
    entries.Calls.clear();
    Main->RunCommand(c.Command);
    EXPECT_EQ(entries.Calls, *c.Call ? QStringList{c.Call} : QStringList()) << c.Command << " in mode " << c.Mode;
  }
  Prepare({false});
  entries.Calls.clear();
  Main->RunCommand("m_4_91");
  EXPECT_TRUE(entries.Calls.isEmpty()) << "without an active window";

  Prepare({true});
  Main->RunCommand("m_3_4");
  EXPECT_EQ(Texts().last(), "Switching a group in or out is not available in this version of KAVRO.");
}

// The paste timer asks the active window whether its clipboard holds a diagram item, and only
// a window in mode 0 may paste; Edit > Paste follows the button and pastes through the window.
TEST_F(ViewEditCommandsTest, PasteAsksTheWindowAboutItsClipboard) {
  struct {
    bool Active;
    int Mode;
    bool OnClipboard;
    bool Pastes;
  } const cases[] = {{true, 0, true, true}, {true, 0, false, false}, {true, 2, true, false}, {false, 0, false, false}};
  for (const auto &c : cases) {
    TFakeDiagramWindow *w = Prepare({c.Active, 0, c.Mode});
    if (w)
      w->DiagramOnClipboard = c.OnClipboard;
    Main->PasteTimerTimer();
    EXPECT_EQ(Main->Command("SBut_Paste")->isEnabled(), c.Pastes) << c.Mode << " " << c.OnClipboard;
    Open("m_3_0");
    EXPECT_EQ(Main->Command("m_3_9")->isEnabled(), c.Pastes) << c.Mode << " " << c.OnClipboard;
    if (!w)
      continue;
    Main->RunCommand("m_3_9");
    Main->RunCommand("SBut_Paste");
    EXPECT_EQ(w->Calls.count("PasteFromClipboard"), c.Pastes ? 2 : 0) << c.Mode << " " << c.OnClipboard;
  }
  // A button left enabled in mode 0 does not paste once the window is in another mode.
  TFakeDiagramWindow *w = Prepare({true, 0, 0});
  w->DiagramOnClipboard = true;
  Main->PasteTimerTimer();
  w->WindowMode = TShellDiagramWindow::ModeAdding;
  Main->RunCommand("SBut_Paste");
  EXPECT_TRUE(w->Calls.isEmpty());
}

// Grid..., Rule and View Hotspots are settings of the program: they reach every open diagram
// window, not only the active one, and their buttons work without an active window too.
TEST_F(ViewEditCommandsTest, DisplaySettingsReachEveryWindow) {
  const bool ownRuler = !ProgramSettings.RulerOptions;
  if (ownRuler)
    ProgramSettings.RulerOptions = std::make_unique<TRulerOptions>();
  TFakeDiagramWindow *first = OpenState(5, 1);
  TFakeDiagramWindow *second = OpenState(6, 1);
  struct {
    const char *Item;
    const char *Button;
    std::function<bool()> Setting;
  } const settings[] = {
      {"m_4_11", "SBut_ShowGrid", [] { return ProgramSettings.GridVisible; }},
      {"m_4_35", "SBut_Ruler", [] { return ProgramSettings.RulerOptions->Visible; }},
      {"m_4_12", "SBut_ViewHotSpots", [] { return ProgramSettings.ShowHotSpots; }},
  };
  for (const auto &s : settings) {
    Main->SetActiveDiagramWindow(first);
    Open("m_4_0");
    const bool before = s.Setting();
    EXPECT_EQ(Main->Command(s.Item)->isChecked(), before) << s.Item;
    const int refreshes = first->Refreshes;
    Main->Command(s.Item)->trigger();
    EXPECT_EQ(s.Setting(), !before) << s.Item;
    EXPECT_EQ(Main->Command(s.Button)->isChecked(), !before) << s.Item;
    EXPECT_EQ(first->Refreshes, refreshes + 1) << s.Item;
    EXPECT_EQ(second->Refreshes, first->Refreshes) << s.Item;
    Main->SetActiveDiagramWindow(nullptr);
    Main->Command(s.Button)->trigger();
    EXPECT_EQ(s.Setting(), before) << s.Button;
    EXPECT_EQ(second->Refreshes, refreshes + 2) << s.Button;
  }
  if (ownRuler)
    ProgramSettings.RulerOptions.reset();
}

// The text bar acts on the selected text through the diagram layer: each style button sets its
// bit as it goes down (Transparent the opaque background as it comes up). Add Text adds a
// text while it is held down with the left mouse button.
TEST_F(ViewEditCommandsTest, TextBarStylesTurnsAndAddsTexts) {
  TRecordedDiagramEntries entries{"SetTextStyleBit", "RotateText"};
  Prepare({true});
  const TMainAppWin::TTextBarState plain{0, 0};
  Main->UpdateTextBar(&plain);
  for (const char *button : {"SBut_Bold", "SBut_StrikeOut", "SBut_Transparent", "SBut_Rotate"})
    Main->Command(button)->trigger();
  Main->Command("SBut_Bold")->trigger();
  EXPECT_EQ(entries.Calls, QStringList({"SetTextStyleBit 1 1", "SetTextStyleBit 8 1", "SetTextStyleBit 16 1",
                                        "RotateText 0 0", "SetTextStyleBit 1 0"}));

  QWidget *addText = Main->findChild<QToolBar *>("Tbar_Text")->widgetForAction(Main->Command("SBut_AddText"));
  ASSERT_NE(addText, nullptr);
  const auto send = [addText](QEvent::Type type, Qt::MouseButton button) {
    QMouseEvent event(type, QPointF(3, 3), addText->mapToGlobal(QPointF(3, 3)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(addText, &event);
  };
  send(QEvent::MouseButtonPress, Qt::RightButton);
  EXPECT_FALSE(Main->Adding());
  send(QEvent::MouseButtonRelease, Qt::RightButton);
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  EXPECT_TRUE(Main->Adding());
  send(QEvent::MouseButtonRelease, Qt::LeftButton);
  EXPECT_FALSE(Main->Adding());
}
