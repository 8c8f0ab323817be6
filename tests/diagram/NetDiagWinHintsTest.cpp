#include "diagram/NetDiagWin.h"

#include "components/foundation/Frm_Fade.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// A transformer whose first click is refused, as one dropped where it cannot lie.
class TRefusingTransformer : public TBoxElement {
public:
  using TBoxElement::TBoxElement;
  bool AcceptDrop(TElementLinkRec &, TPlacingClick &) override { return ++Clicks > 1; }
  int Clicks = 0;
};

// The fixture network (its diagram larger than the window, so the pan tool has work) with
// transformers that refuse their first placing click.
class NetDiagWinHintsTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    UseFixtureHandlers({{tcTransformer, [](int32_t code) { return std::make_unique<TRefusingTransformer>(code); }}});
    FixtureNetwork();
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    DismissedFadeForms().clear();
    DiagramWindowTest::TearDown();
  }

  static QString HintName(const TNetDiagWin &window) {
    return window.FadeForm() ? window.FadeForm()->objectName() : QString();
  }
  static QString HintText(const TNetDiagWin &window) {
    return window.FadeForm()->findChild<QLabel *>(QStringLiteral("Lab_Message"))->text();
  }
  // The hint the window holds is visible (and so is no closed one).
  static bool HintVisible(const TNetDiagWin &window) { return window.FadeForm() && window.FadeForm()->isVisible(); }

  TNetDiagWin *Window = nullptr;
};

TEST_F(NetDiagWinHintsTest, EachModeShowsItsHintAndLeavingTheModeClosesIt) {
  struct TCase {
    const char *What;
    std::function<void(TNetDiagWin &)> Enter;
    QString Hint;
    QString TextStart;
  };
  const TCase cases[] = {
      {"busbar", [](TNetDiagWin &w) { w.BeginAddElement(tcBusbar, 1); }, "Frm_FadeAddModeInfo",
       "You are adding an item to the single-line diagram."},
      {"machine", [](TNetDiagWin &w) { w.BeginAddElement(tcInductionMachine, 0); }, "Frm_FadeAddModeInfo",
       "You are adding an item"},
      {"transformer", [](TNetDiagWin &w) { w.BeginAddElement(tcTransformer, 0); }, "Frm_FadeRotateTxInfo",
       "You are adding a transformer to the single-line diagram. To rotate the transformer, press the letter R"},
      {"pick",
       [](TNetDiagWin &w) {
         w.StartElementPick(nullptr, [](int32_t, int32_t, bool) -> uint8_t { return 1; }, false, false,
                            MakeKindSet({tcBusbar}));
       },
       "Frm_FadeNetSelectionInfo", "You are selecting an item from the single-line diagram."},
      {"pan tool", [](TNetDiagWin &w) { w.SetPanTool(true); }, "Frm_FadePanInfo", "The pan tool is now active."},
  };
  for (const TCase &c : cases) {
    c.Enter(*Window);
    ASSERT_EQ(HintName(*Window), c.Hint) << c.What;
    EXPECT_TRUE(HintVisible(*Window)) << c.What;
    EXPECT_TRUE(HintText(*Window).startsWith(c.TextStart)) << c.What;
    EXPECT_EQ(Window->FadeForm()->AskToDismiss(), c.Hint == "Frm_FadeAddModeInfo" || c.Hint == "Frm_FadeRotateTxInfo")
        << c.What;
    const QPointer<TFrm_Fade> hint = Window->FadeForm();
    QTest::keyClick(Window, Qt::Key_Escape);
    EXPECT_EQ(Window->FadeForm(), nullptr) << c.What;
    EXPECT_TRUE(hint.isNull() || !hint->isVisible()) << c.What;
    EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect) << c.What;
  }
}

TEST_F(NetDiagWinHintsTest, ARefusedTransformerKeepsFollowingTheCursorUnderThePlainAddingHint) {
  Window->BeginAddElement(tcTransformer, 0);
  ASSERT_EQ(HintName(*Window), "Frm_FadeRotateTxInfo");
  Window->FormMouseMove({60, 240}, Qt::NoButton);
  Window->FormMouseUp({60, 240}, Qt::LeftButton);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeAdd) << "the transformer still follows the cursor";
  ASSERT_NE(Window->AddEntries(), nullptr);
  EXPECT_EQ(HintName(*Window), "Frm_FadeAddModeInfo");
  EXPECT_TRUE(HintVisible(*Window));
}

TEST_F(NetDiagWinHintsTest, AHintDismissedWithYesStaysAwayForTheRestOfTheRun) {
  const QString question = QStringLiteral("Would you like to dismiss this window until the next KAVRO session?");
  struct TCase {
    TMessageButton Answer;
    bool ShownAgain;
  };
  for (const TCase c : {TCase{mbNo, true}, TCase{mbYes, false}}) {
    Boxes.Clear();
    Boxes.QueueAnswer(c.Answer);
    Window->BeginAddElement(tcInductionMachine, 0);
    ASSERT_NE(Window->FadeForm(), nullptr);
    Window->FadeForm()->CloseClick();
    EXPECT_EQ(Boxes.Texts(), std::vector<QString>{question});
    EXPECT_EQ(Window->FadeForm(), nullptr) << "the closed hint is forgotten at once";
    Window->CancelAddElement();
    Window->BeginAddElement(tcBusbar, 1);
    EXPECT_EQ(Window->FadeForm() != nullptr, c.ShownAgain);
    Window->CancelAddElement();
  }
  // The transformer's hint is a hint of its own; the pan tool's is never asked about.
  Window->BeginAddElement(tcTransformer, 0);
  EXPECT_EQ(HintName(*Window), "Frm_FadeRotateTxInfo");
  Window->CancelAddElement();
  Boxes.Clear();
  Window->SetPanTool(true);
  ASSERT_NE(Window->FadeForm(), nullptr);
  Window->FadeForm()->CloseClick();
  EXPECT_TRUE(Boxes.Texts().empty());
  Window->SetPanTool(false);
  Window->SetPanTool(true);
  EXPECT_EQ(HintName(*Window), "Frm_FadePanInfo");
}

TEST_F(NetDiagWinHintsTest, TheActivatedWindowShowsItsHintAndHidesTheOthers) {
  TNetDiagWin *second = Open();
  ASSERT_NE(second, nullptr);
  Window->show();
  second->show();
  Window->BeginAddElement(tcInductionMachine, 0);
  second->SetPanTool(true);
  ASSERT_NE(Window->FadeForm(), nullptr);
  ASSERT_NE(second->FadeForm(), nullptr);

  QApplication::setActiveWindow(Window);
  EXPECT_TRUE(HintVisible(*Window));
  EXPECT_FALSE(second->FadeForm()->isVisible());
  QApplication::setActiveWindow(second);
  EXPECT_FALSE(Window->FadeForm()->isVisible());
  EXPECT_TRUE(HintVisible(*second));
  second->SetPanTool(false);
  Window->CancelAddElement();
}

} // namespace
