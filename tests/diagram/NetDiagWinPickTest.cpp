#include "diagram/NetDiagWin.h"

#include "tests/support/DiagramWindowFixture.h"

#include <QLabel>
#include <QTest>

#include <tuple>
#include <vector>

namespace {

// The fed fixture network with busbar 3 (dead, far out) and two cables between busbars 2 and
// 3: cable 1's box sits near its second end, cable 2's near its first.
class NetDiagWinPickTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    FedFixtureNetwork({{tcCable, Box()}});
    AddElement(tcBusbar, 3, "BB3", {{"REALVAL1", 0.4}});
    AddGraphics(tcBusbar, 3, {1400, 1300}, {{1400, 1300}, {1600, 1300}});
    AddElement(tcCable, 1, "C1", {{"BUSBAR1", 2}, {"BUSBAR2", 3}});
    AddGraphics(tcCable, 1, {900, 150}, {{620, 260}, {1000, 260}});
    AddElement(tcCable, 2, "C2", {{"BUSBAR1", 2}, {"BUSBAR2", 3}});
    AddGraphics(tcCable, 2, {640, 300}, {{620, 400}, {1000, 400}});
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }

  // Starts a pick that records every call and answers with the next of the answers (1 once
  // they run out).
  void Start(const TElementKindSet &kinds, bool chooseEnd, bool energisedOnly, std::vector<uint8_t> answers = {}) {
    Answers = std::move(answers);
    Window->StartElementPick(&Caller, [this](int32_t code, int32_t seq, bool isPick) -> uint8_t {
      Calls.emplace_back(code, seq, isPick);
      if (Answers.empty())
        return 1;
      const uint8_t answer = Answers.front();
      Answers.erase(Answers.begin());
      return answer;
    }, chooseEnd, energisedOnly, kinds);
  }
  void ClickAt(QPoint origin, QPoint client) {
    Window->SetScrollOrigin(origin);
    QTest::mouseRelease(Window, Qt::LeftButton, {}, client);
  }
  QString Status() const { return Main->findChild<QLabel *>(QStringLiteral("Panel2"))->text(); }

  TNetDiagWin *Window = nullptr;
  QWidget Caller;
  std::vector<uint8_t> Answers;
  std::vector<std::tuple<int32_t, int32_t, bool>> Calls;
};

TEST_F(NetDiagWinPickTest, PromptNamesUpToThreeKindsAndSaysElementForMore) {
  const std::tuple<TElementKindSet, QString> cases[] = {
      {MakeKindSet({tcBusbar}), "Select Busbar, press <Esc> or mouse right button to finish"},
      {MakeKindSet({tcCable, tcBusbar, tcLine}), "Select Busbar,Transmission Line,Cable, press <Esc> or mouse right button to finish"},
      {MakeKindSet({tcBusbar, tcLine, tcCable, tcSwitch}), "Select element, press <Esc> or mouse right button to finish"},
  };
  for (const auto &[kinds, prompt] : cases) {
    Start(kinds, false, false);
    EXPECT_EQ(Window->Mode(), TNetDiagWin::ModePick);
    EXPECT_EQ(Window->PromptText(), prompt);
    EXPECT_EQ(Status(), prompt);
    QTest::keyClick(Window, Qt::Key_Escape);
    EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
    EXPECT_TRUE(Window->PromptText().isEmpty());
  }
}

TEST_F(NetDiagWinPickTest, DeenergisedPickIsRefusedAndPickingGoesOn) {
  ASSERT_FALSE(Window->IsolatedAreasShown());
  Start(MakeKindSet({tcBusbar}), false, true, {0});
  EXPECT_TRUE(Window->IsolatedAreasShown()); // switched on for the pick

  ClickAt({1300, 1000}, {150, 103}); // busbar 2, behind the open switch
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(Status(), GetMessageText(1, 0, 4002));
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModePick);

  ClickAt({0, 0}, {150, 102}); // busbar 1, fed: the callback asks for more
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0], std::make_tuple(tcBusbar, 1, true));
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModePick);

  ClickAt({0, 0}, {310, 210}); // the machine is not among the kinds
  EXPECT_EQ(Calls.size(), 1u);

  // Esc finishes: the callback hears (0, none, false) and the pick hides the areas it showed.
  QTest::keyClick(Window, Qt::Key_Escape);
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[1], std::make_tuple(0, 0, false));
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_FALSE(Window->IsolatedAreasShown());
}

TEST_F(NetDiagWinPickTest, AreasShownBeforeThePickStayShown) {
  Window->SetIsolatedAreasShown(true);
  Start(MakeKindSet({tcBusbar}), false, true);
  ClickAt({0, 0}, {150, 102});
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_TRUE(Window->IsolatedAreasShown());
}

TEST_F(NetDiagWinPickTest, BranchIsPickedByItsNearerEndAtEveryZoom) {
  struct TCase {
    double Zoom;
    QPoint Origin, Client;
    int32_t Seq, Code;
  };
  const TCase cases[] = {
      {1.0, {700, 100}, {210, 60}, 1, 302},  // cable 1's box, nearer its second end
      {2.0, {800, 100}, {210, 110}, 1, 302}, // the same box at zoom 2
      {1.0, {600, 200}, {25, 60}, 1, 301},   // on cable 1's first point
      {0.5, {400, 200}, {123, 53}, 2, 301},  // cable 2's box, nearer its first end
  };
  for (const TCase &c : cases) {
    Calls.clear();
    Window->SetZoom(c.Zoom);
    ASSERT_DOUBLE_EQ(Window->Zoom(), c.Zoom);
    Start(MakeKindSet({tcCable}), true, false);
    ClickAt(c.Origin, c.Client);
    ASSERT_EQ(Calls.size(), 1u) << c.Zoom << " " << c.Client.x();
    EXPECT_EQ(Calls[0], std::make_tuple(c.Code, c.Seq, true)) << c.Zoom << " " << c.Client.x();
  }
  // Without the choose-end option the cable is reported by its type code.
  Calls.clear();
  Window->SetZoom(1.0);
  Start(MakeKindSet({tcCable}), false, false);
  ClickAt({700, 100}, {210, 60});
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0], std::make_tuple(tcCable, 1, true));
}

} // namespace
