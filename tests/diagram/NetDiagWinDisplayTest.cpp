#include "diagram/NetDiagWin.h"

#include "network/ViewingOptions.h"
#include "network/VoltageLevels.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QAction>

#include <functional>

namespace {

// A box that draws its identifier label and its document marker as the program's handlers do,
// so that the display switches have something to erase and draw.
class TLabelledBox : public TBoxElement {
public:
  using TBoxElement::TBoxElement;
  void DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, const QPoint &origin,
                   double zoom, QPainter &canvas) override {
    TBoxElement::DrawElement(rec, header, selected, origin, zoom, canvas);
    DrawIdentifierLabel(rec, header, selected, origin, zoom, canvas);
  }
};

// The fixture network with labelled busbars (identifiers at (20, 20) and (20, 60), in an
// 8-point label font), busbar 1 with a document list, and a second window on the same data
// state.
class NetDiagWinDisplayTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    UseFixtureHandlers({{tcBusbar, [](int32_t code) { return std::make_unique<TLabelledBox>(code); }}});
    AddElement(tcBusbar, 1, "BB1", {{"REALVAL1", 11.0}});
    AddElement(tcBusbar, 2, "BB2", {{"REALVAL1", 0.4}});
    AddElement(tcSwitch, 1, "SW1", {{"BUSBAR1", 1}, {"PARENTTC", tcLine}, {"PARENTSEQ", 1}});
    AddElement(tcInductionMachine, 1, "M1", {{"BUSBAR1", 1}});
    AddElement(tcLine, 1, "L1", {{"BUSBAR1", 2}, {"BUSBAR2", 1}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
    AddElement(tcProtectionDevice, 1, "PD1", {{"BUSBAR1", 2}, {"PARENTTC", tcLine}, {"PARENTSEQ", 1}});
    AddGraphics(tcBusbar, 1, {100, 100}, {{100, 100}, {300, 100}},
                {{"IDXCOORD", 20}, {"IDYCOORD", 20}, {"DocListState", 1}});
    AddGraphics(tcBusbar, 2, {100, 200}, {{100, 200}, {300, 200}}, {{"IDXCOORD", 20}, {"IDYCOORD", 60}});
    AddGraphics(tcSwitch, 1, {150, 95}, {{160, 40}, {160, 60}});
    AddGraphics(tcInductionMachine, 1, {300, 150}, {{310, 140}, {310, 160}});
    AddGraphics(tcLine, 1, {200, 250}, {{210, 200}, {210, 100}});
    AddGraphics(tcProtectionDevice, 1, {205, 255}, {{700, 700}, {700, 720}});
    Window = Open();
    Other = Open();
    ASSERT_NE(Window, nullptr);
    ASSERT_NE(Other, nullptr);
    Window->Network()->ViewingOptions->ResultFontSize = 8;
    Window->FormPaint();
    Window->ClearChangeFlags();
  }
  const TElementHeaderRec &Header(TNetDiagWin *w, int32_t tc, int32_t seq) const {
    return *w->Headers().FindElement(tc, seq);
  }
  bool HasHotspot(int32_t tc, int32_t seq, int32_t kind) const { return Window->Hotspots().IndexOf(tc, seq, kind) >= 0; }
  // The picture after the exclusive-or redraws must be what a fresh paint gives.
  void ExpectPictureAsRepainted() {
    const QImage switched = Window->Image().copy();
    Window->FormPaint();
    EXPECT_TRUE(switched == Window->Image());
  }
  void HitAt(QPoint client) {
    Window->HitTest(client);
    ASSERT_NE(Window->HitItem(), nullptr);
  }

  TNetDiagWin *Window = nullptr;
  TNetDiagWin *Other = nullptr;
};

TEST_F(NetDiagWinDisplayTest, HidingAndShowingAllBusbarIdentifiersRedrawsEachOnce) {
  const QImage shown = Window->Image().copy();
  Window->SetBusbarIDsShown(false);
  ExpectPictureAsRepainted();
  EXPECT_FALSE(Window->Image() == shown); // the labels went
  for (int32_t seq : {1, 2}) {
    EXPECT_EQ(Header(Window, tcBusbar, seq).IdentifierHidden, 1);
    EXPECT_FALSE(HasHotspot(tcBusbar, seq, hkIdentifierLabel));
    EXPECT_EQ(Window->Network()->DrawRecords->FindElement(tcBusbar, seq)->Changed, 1);
  }
  EXPECT_EQ(Header(Window, tcLine, 1).IdentifierHidden, 0); // other kinds untouched
  EXPECT_EQ(Window->ChangeFlags() & 1, 1);

  Window->SetBusbarIDsShown(true);
  ExpectPictureAsRepainted();
  EXPECT_TRUE(Window->Image() == shown);
  EXPECT_TRUE(HasHotspot(tcBusbar, 2, hkIdentifierLabel));

  // Asking for what every busbar already shows changes nothing.
  Window->ClearChangeFlags();
  Window->SetBusbarIDsShown(true);
  EXPECT_EQ(Window->ChangeFlags(), 0);
}

TEST_F(NetDiagWinDisplayTest, OneElementsSwitchesFlipItAloneAndNoOtherWindow) {
  HitAt({150, 102}); // busbar 1
  Window->ToggleElementIDClick();
  EXPECT_EQ(Header(Window, tcBusbar, 1).IdentifierHidden, 1);
  EXPECT_EQ(Header(Window, tcBusbar, 2).IdentifierHidden, 0);
  EXPECT_EQ(Header(Other, tcBusbar, 1).IdentifierHidden, 0);
  EXPECT_EQ(Window->ChangeFlags() & 1, 1);
  EXPECT_EQ(Other->ChangeFlags() & 1, 0);
  ExpectPictureAsRepainted();

  const bool marker = Header(Window, tcBusbar, 1).DocMarkerShown != 0;
  Window->ToggleElementBookmarkClick();
  EXPECT_EQ(Header(Window, tcBusbar, 1).DocMarkerShown != 0, !marker);
  EXPECT_EQ(HasHotspot(tcBusbar, 1, hkDocumentMarker), !marker);
  Window->ToggleElementBookmarkClick();
  EXPECT_EQ(HasHotspot(tcBusbar, 1, hkDocumentMarker), marker);

  struct TSymbolSwitch {
    void (*Toggle)(TNetDiagWin &);
    uint8_t TElementHeaderRec::*Flag;
  };
  const TSymbolSwitch switches[] = {
      {[](TNetDiagWin &w) { w.ToggleElementWithstandSymbolClick(); }, &TElementHeaderRec::WithstandSymbolShown},
      {[](TNetDiagWin &w) { w.ToggleAdditionalSymbolClick(); }, &TElementHeaderRec::AdditionalSymbolsShown}};
  for (const TSymbolSwitch &s : switches) {
    const uint8_t before = Header(Window, tcBusbar, 1).*s.Flag;
    s.Toggle(*Window);
    EXPECT_EQ(Header(Window, tcBusbar, 1).*s.Flag, before ? 0 : 1);
    EXPECT_EQ(Header(Other, tcBusbar, 1).*s.Flag, before);
  }
}

TEST_F(NetDiagWinDisplayTest, AllElementSwitchesReachTheirKindsOnly) {
  struct TCase {
    const char *Name;
    std::function<void(TNetDiagWin &, bool)> Set;
    uint8_t TElementHeaderRec::*Flag;
    bool Inverted;
    int32_t Kind; // 0: every kind
  };
  const TCase cases[] = {
      {"protection ids", [](TNetDiagWin &w, bool v) { w.SetProtDeviceIDsShown(v); }, &TElementHeaderRec::IdentifierHidden,
       true, tcProtectionDevice},
      {"doc markers", [](TNetDiagWin &w, bool v) { w.SetAllDocMarkersShown(v); }, &TElementHeaderRec::DocMarkerShown,
       false, 0},
      {"withstand", [](TNetDiagWin &w, bool v) { w.SetAllWithstandSymbolsShown(v); },
       &TElementHeaderRec::WithstandSymbolShown, false, 0},
      {"machine symbols", [](TNetDiagWin &w, bool v) { w.SetAuxiliarySymbolsShown(v, tcInductionMachine); },
       &TElementHeaderRec::AdditionalSymbolsShown, false, tcInductionMachine},
  };
  for (const TCase &c : cases)
    for (bool show : {false, true}) {
      std::vector<uint8_t> before;
      for (int i = 0; i < Window->Headers().Count(); ++i)
        before.push_back(Window->Headers().GetItem(i)->*c.Flag);
      c.Set(*Window, show);
      const uint8_t wanted = show != c.Inverted ? 1 : 0;
      for (int i = 0; i < Window->Headers().Count(); ++i) {
        const TElementHeaderRec &h = *Window->Headers().GetItem(i);
        const bool reached = c.Kind == 0 || h.Typecode == c.Kind;
        EXPECT_EQ(h.*c.Flag, reached ? wanted : before[size_t(i)]) << c.Name << " " << h.Typecode << " " << show;
      }
      ExpectPictureAsRepainted();
    }
}

TEST_F(NetDiagWinDisplayTest, ElementsTakeTheColourOfTheirBusbarsVoltage) {
  constexpr int32_t red = 0x0000FF, green = 0x00FF00;
  TVoltageLevels &levels = *Window->Network()->VoltageLevels;
  levels.Clear();
  levels.AddLevel(red, 1.0);
  levels.AddLevel(green, 33.0);
  Window->RecolourByVoltage();
  const std::pair<std::pair<int32_t, int32_t>, int32_t> expected[] = {
      {{tcBusbar, 1}, green},           {{tcBusbar, 2}, red},
      {{tcLine, 1}, red},               // its first busbar
      {{tcInductionMachine, 1}, green}, {{tcSwitch, 1}, red}, // a switch follows its parent
      {{tcProtectionDevice, 1}, red},
  };
  for (const auto &[key, colour] : expected)
    EXPECT_EQ(Header(Window, key.first, key.second).Colour, colour) << key.first;
  EXPECT_NE(Header(Other, tcBusbar, 2).Colour, red);
}

TEST_F(NetDiagWinDisplayTest, VoltageLevelKeyTogglesWithItsButton) {
  ASSERT_NE(Window->Network()->VoltageLevelKey, nullptr);
  const bool visible = Window->VoltageLevelKeyShown();
  for (bool expected : {!visible, visible}) {
    Window->ToggleVoltageLevelKey();
    EXPECT_EQ(Window->VoltageLevelKeyShown(), expected);
    EXPECT_EQ(Main->Command("SBut_VoltageLevelKey")->isChecked(), expected);
  }
  Window->RefreshVoltageLevels();
  EXPECT_EQ(Window->ChangeFlags() & 1, 1);
}

TEST_F(NetDiagWinDisplayTest, ProtectionLinksAreShownAndHiddenTogether) {
  auto &links = const_cast<TProtLinkColl &>(Window->ProtLinks());
  links.AddLink(1, tcLine, 1, tcSwitch, 1, true);
  EXPECT_TRUE(Window->HasProtectionLinks(tcProtectionDevice, 1));
  EXPECT_TRUE(Window->HasProtectionLinks(tcSwitch, 1));
  EXPECT_FALSE(Window->HasProtectionLinks(tcSwitch, 2));
  EXPECT_FALSE(Window->HasProtectionLinks(tcProtectionDevice, 2));

  const bool shown = Window->ProtectionLinksShown();
  Window->ToggleLinks();
  EXPECT_EQ(Window->ProtectionLinksShown(), !shown);
  EXPECT_EQ(links.GetItem(0).Shown, shown ? 0 : 1);
  EXPECT_EQ(Main->Command("SBut_ShowProtLinks")->isChecked(), !shown);
  Window->SetProtectionLinksShown(true);
  EXPECT_EQ(links.GetItem(0).Shown, 1);
  EXPECT_TRUE(Main->Command("SBut_ShowProtLinks")->isChecked());
}

// Synchronous machines 1 to 4 (the fed fixture's grid infeed G1 and G2 to G4 beside it) earthed
// solidly, through an impedance, by an earth taken out in this state, and not at all.
class NetDiagWinNeutralEarthTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    FSavedShown = ProgramSettings.ShowGeneratorNeutrals;
    ProgramSettings.ShowGeneratorNeutrals = false;
    FedFixtureNetwork();
    for (int seq = 2; seq <= 4; ++seq) {
      AddElement(tcSynchronousMachine, seq, QStringLiteral("G%1").arg(seq), {{"BUSBAR1", 1}});
      AddGraphics(tcSynchronousMachine, seq, {300 + 40 * seq, 300}, {{310 + 40 * seq, 240}, {310 + 40 * seq, 260}});
    }
    const auto earth = [this](int seq, int machine, TValues more) {
      more.insert(more.end(), {{"PARENTTC", tcSynchronousMachine}, {"PARENTSEQ", machine}});
      AddElement(tcNeutralEarth, seq, QStringLiteral("NE%1").arg(seq), more);
    };
    earth(1, 1, {});
    earth(2, 2, {{"REALVAL2", 5.0}});
    earth(3, 3, {{"RECTYPE", -1}, {"REALVAL1", 5.0}});
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    ProgramSettings.ShowGeneratorNeutrals = FSavedShown;
    DiagramWindowTest::TearDown();
  }
  std::vector<int> Earthing() const {
    std::vector<int> found;
    for (int seq = 1; seq <= 4; ++seq)
      found.push_back(Window->Headers().FindElement(tcSynchronousMachine, seq)->NeutralEarthing);
    return found;
  }

  TNetDiagWin *Window = nullptr;
  bool FSavedShown = false;
};

TEST_F(NetDiagWinNeutralEarthTest, MachinesReadTheirNeutralEarthsAgainAsTheConfigurationSays) {
  ASSERT_EQ(Earthing(), std::vector<int>(4, 0));
  ProgramSettings.ShowGeneratorNeutrals = true;
  Window->RefreshNeutralEarths();
  EXPECT_EQ(Earthing(), (std::vector<int>{1, 2, 0, 0}));
  ProgramSettings.ShowGeneratorNeutrals = false;
  Window->RefreshNeutralEarths();
  EXPECT_EQ(Earthing(), std::vector<int>(4, 0));
}

} // namespace
