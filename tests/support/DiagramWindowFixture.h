#pragma once

#include "diagram/NetDiagWin.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "network/Network.h"
#include "network/core/HotspotCollection.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"
#include "shell/Startup.h"
#include "tests/support/ElementHandlerFixture.h"
#include "tests/support/MasterNetworkTable.h"
#include "tests/support/DiagramFontsReadOnce.h"
#include "tests/support/ProgramVersionsReadOnce.h"
#include "tests/support/ToolIconsReadOnce.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

#include <map>
#include <memory>

// An element drawn as a box of a size given per kind: its symbol hot spot is the box, so a
// test knows what lies under every point.
class TBoxElement : public TElement {
public:
  explicit TBoxElement(int32_t typecode) : TElement(typecode, 1) {}
  static QSize BoxOf(int32_t typecode) {
    static const std::map<int32_t, QSize> sizes{{tcBusbar, {200, 6}}};
    const auto it = sizes.find(typecode);
    return it == sizes.end() ? QSize(20, 20) : it->second;
  }
  void ReadTypeFields(TDrawElementRec &rec, TTable &, TTable &) override {
    rec.Width = BoxOf(rec.Typecode).width();
    rec.Height = BoxOf(rec.Typecode).height();
  }
  void AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &, int, int,
                         THotspotCollection &hotspots) const override {
    hotspots.SetHotspot(rec.Typecode, rec.SeqNo, hkSymbol, rec.SymbolX, rec.SymbolY, rec.SymbolX + rec.Width,
                        rec.SymbolY + rec.Height);
  }
  void DrawElement(TDrawElementRec &rec, const TElementHeaderRec &, bool, const QPoint &origin, double zoom,
                   QPainter &canvas) override {
    ++Drawn;
    canvas.save();
    canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    canvas.fillRect(QRectF((rec.SymbolX - origin.x()) * zoom, (rec.SymbolY - origin.y()) * zoom, rec.Width * zoom,
                           rec.Height * zoom),
                    QColor(255, 255, 0));
    canvas.restore();
  }
  void DrawSelectionCross(const TDrawElementRec &, const TElementHeaderRec &, const QPoint &, double,
                          QPainter &) override {
    ++Crossed;
  }
  static inline int Drawn = 0;
  static inline int Crossed = 0;
};

// A box that reads a machine's subtype as the generator handler does (10 for a grid infeed).
class TBoxMachine : public TBoxElement {
public:
  using TBoxElement::TBoxElement;
  void ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) override {
    TBoxElement::ReadTypeFields(rec, ed, gr);
    rec.Subtype = ed.FieldByName("INTVAL4").AsInteger();
  }
};

// Network 12, data state 3 in the working database, opened by a main window into a real
// diagram window of 400 by 300 pixels. The elements are boxes; the grid is visible with a
// spacing of 20 and snapping is off unless a test turns it on.
class DiagramWindowTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    RegisterInstallation("KAVRO");
    Folders::EnsurePrivateFolder(WorkDir());
    UseFixtureHandlers();
    MainWindowState = {};
    InstallDiagramWindows();
    Main = std::make_unique<TMainAppWin>();
    Main->LoadWindow();
    FSavedSettings = {ProgramSettings.WindowColour, ProgramSettings.GridColour, ProgramSettings.GridStyle,
                      ProgramSettings.GridXSpace,   ProgramSettings.GridYSpace, ProgramSettings.GridVisible,
                      ProgramSettings.GridEnabled};
    ProgramSettings.WindowColour = 0xFFFFFF;
    ProgramSettings.GridColour = 0xC0C0C0;
    ProgramSettings.GridStyle = 1;
    ProgramSettings.GridXSpace = ProgramSettings.GridYSpace = 20;
    ProgramSettings.GridVisible = true;
    ProgramSettings.GridEnabled = false;
  }
  void TearDown() override {
    for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot)
      if (TShellDiagramWindow *w = Main->GetDiagramWindow(slot)) {
        static_cast<TNetDiagWin *>(w)->ClearChangeFlags();
        static_cast<TNetDiagWin *>(w)->SetMode(TNetDiagWin::ModeSelect);
        w->Close();
      }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Main.reset();
    for (auto &network : NetworkSlots())
      network.reset();
    DiagramWindowHooks() = {};
    SetDiagramWindowFactory(nullptr);
    std::tie(ProgramSettings.WindowColour, ProgramSettings.GridColour, ProgramSettings.GridStyle,
             ProgramSettings.GridXSpace, ProgramSettings.GridYSpace, ProgramSettings.GridVisible,
             ProgramSettings.GridEnabled) = FSavedSettings;
    ElementHandlerTest::TearDown();
  }

  // Busbar 1 (200 by 6) at (100, 100) with switch 1's box (20 by 20) over it at (150, 95);
  // machine 1 at (300, 200); protection device 1 at (505, 505) over line 1's box at (500, 500);
  // busbar 2 far out at (1400, 1100) so that the diagram is larger than the window.
  void FixtureNetwork() {
    const TTablesHeld held(*this);
    AddElement(tcBusbar, 1, "BB1", {{"REALVAL1", 11.0}});
    AddElement(tcBusbar, 2, "BB2", {{"REALVAL1", 0.4}});
    AddElement(tcSwitch, 1, "SW1", {{"BUSBAR1", 1}, {"PARENTTC", tcLine}, {"PARENTSEQ", 1},
                                         {"CHILDTC", tcProtectionDevice}, {"CHILDSEQ", 1}});
    AddElement(tcInductionMachine, 1, "M1", {{"BUSBAR1", 1}});
    AddElement(tcLine, 1, "L1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
    AddElement(tcProtectionDevice, 1, "PD1", {{"BUSBAR1", 1}, {"PARENTTC", tcLine}, {"PARENTSEQ", 1}});
    AddGraphics(tcBusbar, 1, {100, 100}, {{100, 100}, {300, 100}});
    AddGraphics(tcBusbar, 2, {1400, 1100}, {{1400, 1100}, {1600, 1100}});
    // The lines of the other kinds keep clear of the boxes.
    AddGraphics(tcSwitch, 1, {150, 95}, {{160, 40}, {160, 60}});
    AddGraphics(tcInductionMachine, 1, {300, 200}, {{310, 140}, {310, 160}});
    AddGraphics(tcLine, 1, {500, 500}, {{600, 620}, {600, 660}});
    AddGraphics(tcProtectionDevice, 1, {505, 505}, {{700, 700}, {700, 720}});
  }

  // The fixture network fed by grid infeed G1 on busbar 1, so that the de-energised-area analysis
  // finds busbar 2 dead behind the open switch 1 of line 1 (the switch's row gives no state).
  // The handlers given join the fixture's boxes and the machine's.
  void FedFixtureNetwork(std::map<int32_t, TMaker> more = {}) {
    more.emplace(tcSynchronousMachine, [](int32_t code) { return std::make_unique<TBoxMachine>(code); });
    UseFixtureHandlers(more);
    FixtureNetwork();
    AddElement(tcSynchronousMachine, 1, "G1", {{"BUSBAR1", 1}, {"INTVAL4", 10}});
    AddGraphics(tcSynchronousMachine, 1, {300, 300}, {{310, 240}, {310, 260}});
  }

  static TMaker Box() {
    return [](int32_t code) { return std::make_unique<TBoxElement>(code); };
  }
  // Boxes for the fixture network's five kinds beside the handlers given, which take the place
  // of a box for their kind.
  void UseFixtureHandlers(std::map<int32_t, TMaker> more = {}) {
    for (int32_t tc : {tcBusbar, tcLine, tcSwitch, tcInductionMachine, tcProtectionDevice})
      more.emplace(tc, Box());
    UseHandlers(more);
  }

  TNetDiagWin *Open() {
    TShellDiagramWindow *w = Main->Open(Net, State, QStringLiteral("Grid"), QStringLiteral("Base"));
    if (!w)
      return nullptr;
    auto *window = static_cast<TNetDiagWin *>(w);
    window->resize(400, 300);
    return window;
  }

  std::unique_ptr<TMainAppWin> Main;

private:
  std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, bool, bool> FSavedSettings;
};

// The fixture network opened in its window.
class OpenDiagramWindowTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    FixtureNetwork();
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }

  TNetDiagWin *Window = nullptr;
};

// The fixture network opened in its window with its data state listed in the master network
// table, as the commands that ask about other data states need; the clipboard is empty before
// and after.
class ListedDiagramWindowTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    QGuiApplication::clipboard()->clear();
    Master = std::make_unique<TMasterNetworkTable>(Root(), Net);
    Master->AddState(State, 0);
    FixtureNetwork();
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    QGuiApplication::clipboard()->clear();
    DiagramWindowTest::TearDown();
  }

  std::unique_ptr<TMasterNetworkTable> Master;
  TNetDiagWin *Window = nullptr;
};
