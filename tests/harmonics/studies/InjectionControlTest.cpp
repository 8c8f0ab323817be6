// The harmonic-order control over a recorded display: the orders of the study's summary row,
// the moves between them and the caption.
#include "harmonics/studies/InjectionControl.h"

#include "foundation/NetworkTableNames.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/HarmonicStudyFixture.h"

#include <gtest/gtest.h>

namespace {

// The display a control steps: the window's count and position, what it was told to show.
struct TRecordedDisplay : THarmonicDisplay {
  int Type = stG54, Seq = 2, Count = 4, Shown = 1;
  std::vector<int> Showings;
  QString Prompt;
  int NetworkId() const override { return 1; }
  int DataStateId() const override { return 1; }
  int StudyType() const override { return Type; }
  int StudySeq() const override { return Seq; }
  int HarmonicCount() const override { return Count; }
  int ShownHarmonic() const override { return Shown; }
  void ShowHarmonic(int n) override {
    Shown = n;
    Showings.push_back(n);
  }
  void SetPromptText(const QString &text) override { Prompt = text; }
};

class InjectionControlTest : public HarmonicStudyTest {
protected:
  void SetUp() override {
    HarmonicStudyTest::SetUp();
    WriteTestCatalogue(Root(), "5\t8026\t51\tHarmonic * (* of *)\n");
  }
  void TearDown() override {
    FreeMessageTable();
    HarmonicStudyTest::TearDown();
  }
  // A summary row of the G5/4 study 2 with these orders, stored out of order.
  void Orders(std::initializer_list<float> orders, int studyType = stG54) {
    AppendTableRow(TDatabase(Root()), WorkingTableName(TNetworkTableKind::SR, 1, 1),
                   {{"NETID", 1}, {"STATEID", 1}, {"STUDYTYPE", studyType}, {"STUDYSEQ", 2}, {"INTVAL1", int(orders.size())},
                    {"EXTRADATA1", Singles(orders)}});
  }
  std::unique_ptr<TInjectionControl> Control(TRecordedDisplay *&display, std::function<void()> change = nullptr) {
    auto owned = std::make_unique<TRecordedDisplay>();
    display = owned.get();
    return std::make_unique<TInjectionControl>(std::move(owned), std::move(change));
  }
};

TEST_F(InjectionControlTest, StepsThroughSortedOrders) {
  Orders({7, 2, 5, 3});
  TRecordedDisplay *display = nullptr;
  int changes = 0;
  auto control = Control(display, [&] { ++changes; });
  EXPECT_EQ(control->Orders(), (std::vector<double>{2, 3, 5, 7}));
  control->SetHarmonicNumber(5);
  EXPECT_EQ(display->Shown, 3);
  EXPECT_DOUBLE_EQ(control->GetHarmonicOrder(), 5);
  EXPECT_EQ(display->Prompt, "Harmonic 5th (3 of 4) [G5/4 Study]");
  control->Last();
  EXPECT_EQ(display->Shown, 4);
  const int fired = changes;
  control->Next();
  EXPECT_EQ(changes, fired) << "Next at the last harmonic fires nothing";
  control->First();
  control->Previous();
  EXPECT_EQ(display->Showings, (std::vector<int>{3, 4, 1}));
}

TEST_F(InjectionControlTest, OneHarmonicStepsNowhere) {
  Orders({5});
  TRecordedDisplay *display = nullptr;
  auto owned = std::make_unique<TRecordedDisplay>();
  owned->Count = 1;
  display = owned.get();
  TInjectionControl control(std::move(owned), nullptr);
  control.Next();
  control.Previous();
  EXPECT_TRUE(display->Showings.empty());
  control.Last();
  control.First();
  EXPECT_EQ(display->Showings, (std::vector<int>{1, 1}));
}

TEST_F(InjectionControlTest, RefusesWhatIsNotThere) {
  Orders({2.5f, 3, 5, 7});
  TRecordedDisplay *display = nullptr;
  auto control = Control(display);
  control->SetHarmonicNumber(2.5);
  EXPECT_EQ(display->Shown, 1) << "a single 2.5 is found by the double 2.5";
  EXPECT_THROW(control->SetHarmonicNumber(4), EInjectionControl);
  EXPECT_THROW(control->SetCurrentHarmonic(0), EInjectionControl);
  EXPECT_THROW(control->SetCurrentHarmonic(5), EInjectionControl);
  EXPECT_EQ(display->Showings, (std::vector<int>{1}));
  EXPECT_EQ(display->Prompt, "Harmonic 2.5 (1 of 4) [G5/4 Study]");
}

TEST_F(InjectionControlTest, SummaryRowMissingOrShort) {
  TRecordedDisplay *display = nullptr;
  EXPECT_THROW(Control(display), EInjectionControl) << "no summary row";
  Orders({5, 7});
  EXPECT_THROW(Control(display), EInjectionControl) << "two orders stored for four harmonics";
}

TEST_F(InjectionControlTest, CaptionNamesTheStudyKind) {
  struct Case {
    int Type;
    const char *Kind;
  };
  for (const Case &c : {Case{stHarmonicInjection, "[Injection Study]"}, Case{stG54, "[G5/4 Study]"}, Case{5, "[???? Study]"}}) {
    AppendTableRow(TDatabase(Root()), WorkingTableName(TNetworkTableKind::SR, 1, 1),
                   {{"NETID", 1}, {"STATEID", 1}, {"STUDYTYPE", c.Type}, {"STUDYSEQ", 3}, {"INTVAL1", 1},
                    {"EXTRADATA1", Singles({11})}});
    auto display = std::make_unique<TRecordedDisplay>();
    display->Type = c.Type;
    display->Seq = 3;
    display->Count = 1;
    TInjectionControl control(std::move(display), nullptr);
    EXPECT_EQ(control.GetCaption(), QStringLiteral("Harmonic 11th (1 of 1) ") + QLatin1String(c.Kind));
  }
}

} // namespace
