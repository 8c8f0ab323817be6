/*
 * Drives the element selection form through its grids, labels and click handlers, over a network
 * held in a diagram window. Make sets up a form whose two callbacks lead back to the fixture: an
 * offered element is noted in Offered and answered with Accept, a dropped one is noted in Removed.
 * A test then fills the list, with FillSelectionGrid or by applying a filter, ticks rows by name
 * and compares the grid, the chosen set and the noted calls. The list has to be filled before a
 * tick, because Tick looks its row up in the grid.
 */
#include "diagram/Frm_SelectElement.h"

#include "components/qvGrid.h"
#include "diagram/Frm_SelectElementEnd.h"
#include "network/core/ElementColl.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <tuple>
#include <vector>

namespace {

// The fed fixture network (busbar 2 dead behind the open switch) with busbars ABC1 and XAB and
// cable C1 between them, in a window, and a list form over it that records its callbacks.
class FrmSelectElementTest : public DiagramWindowTest {
protected:
  using F = TFrm_SelectElement;
  void SetUp() override {
    DiagramWindowTest::SetUp();
    FedFixtureNetwork({{tcCable, Box()}});
    AddElement(tcBusbar, 3, "ABC1", {{"DESCRIPTION", "main board"}});
    AddGraphics(tcBusbar, 3, {100, 400}, {{100, 400}, {300, 400}});
    AddElement(tcBusbar, 4, "XAB", {{"DESCRIPTION", "Spare"}});
    AddGraphics(tcBusbar, 4, {100, 500}, {{100, 500}, {300, 500}});
    // The cable's two busbars are the ones added above, so the question about its ends can be
    // checked by the names ABC1 and XAB.
    AddElement(tcCable, 1, "C1", {{"BUSBAR1", 3}, {"BUSBAR2", 4}});
    AddGraphics(tcCable, 1, {900, 150}, {{620, 260}, {1000, 260}});
    // The window opens after the rows and graphics are in the tables, so that the added elements
    // are there when a form lists them. A failed assertion here keeps the test body from running
    // with a null Window.
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }

  // A form set up with the initial pairs; accept decides what the caller accepts.
  std::unique_ptr<F> Make(const TElementKindSet &kinds, int maxNumber, std::vector<TElementPair> initial = {},
                          bool energisedOnly = false, bool chooseEnd = false) {
    // The callbacks hold the fixture, not the form. Two forms made in one test therefore add to
    // the same Offered and Removed lists, and a later change of Accept also reaches a form that is
    // already set up.
    auto form = std::make_unique<F>(nullptr);
    TElementColl set(4);
    for (const TElementPair &p : initial)
      set.Add(p.Typecode, p.SeqNo);
    form->Setup(
        Window, maxNumber, chooseEnd, energisedOnly,
        [this](int32_t tc, int32_t seq) { Removed.emplace_back(tc, seq); },
        [this](int32_t code, int32_t seq, bool &accepted) {
          // The offer is noted before it is answered, so refused elements appear in Offered too.
          Offered.emplace_back(code, seq);
          accepted = Accept;
        },
        set, kinds);
    return form;
  }
  static int RowOf(F &form, const QString &name) {
    // Row 0 is the heading, so the search starts at 1. The result is -1 when no row has the name.
    for (int row = 1; row < form.Sg_Selection->RowCount(); ++row)
      if (form.Sg_Selection->GetCellText(F::ColName, row) == name)
        return row;
    return -1;
  }
  // An empty list still has one blank row below the heading, so it gives a list with one empty
  // name and not an empty list.
  static QStringList Names(F &form) {
    QStringList names;
    for (int row = 1; row < form.Sg_Selection->RowCount(); ++row)
      names << form.Sg_Selection->GetCellText(F::ColName, row);
    return names;
  }
  // Clicks the tick of the named row as the grid does: the tick flips, then the grid tells.
  static void Tick(F &form, const QString &name) {
    const int row = RowOf(form, name);
    // The assertion leaves only this helper; the calling test goes on and fails at its own
    // expectations.
    ASSERT_GE(row, 1) << name.toStdString();
    form.Sg_Selection->SetCellTicked(F::ColSelected, row, !form.Sg_Selection->GetCellTicked(F::ColSelected, row));
    emit form.Sg_Selection->TickCellChange(F::ColSelected, row);
  }
  // The name must be listed, since a missing one would pass row -1 to the grid.
  static bool Ticked(F &form, const QString &name) {
    return form.Sg_Selection->GetCellTicked(F::ColSelected, RowOf(form, name));
  }
  // Fills in the criterion and its text but leaves the list as it is until the filter is applied.
  static void SetFilter(F &form, int row, const QString &criterion, const QString &text) {
    form.Sg_Filter->SetCellText(1, row, criterion);
    form.Sg_Filter->SetCellText(2, row, text);
  }

  TNetDiagWin *Window = nullptr;
  bool Accept = true;
  // Pairs of code and sequence number in the order of the calls; the code of a branch end differs
  // from the branch's type code.
  std::vector<std::pair<int32_t, int32_t>> Offered, Removed;
};

TEST_F(FrmSelectElementTest, FilterCriteriaCompareWithoutRegardToCase) {
  const auto form = Make(MakeKindSet({tcBusbar}), 0);
  const std::tuple<const char *, const char *, const char *, bool> cases[] = {
      {"Begins", "ab", "ABC1", true},       {"Begins", "ab", "XAB", false},      {"Contains", "ab", "XAB", true},
      {"Contains", "q", "XAB", false},      {"Equals", "abc1", "ABC1", true},    {"Equals", "abc", "ABC1", false},
      {"Not Equals", "abc1", "ABC1", false}, {"Not Equals", "x", "ABC1", true}, {"None", "zzz", "ABC1", true},
  };
  // MatchesFilter is asked directly after the cells are set, so the filter needs no applying here.
  // "Equals" compares the whole name: "abc1" matches ABC1 while "abc" does not, although ABC1
  // begins with it.
  for (const auto &[criterion, filter, text, expected] : cases) {
    SetFilter(*form, F::FilterNameRow, criterion, filter);
    EXPECT_EQ(form->MatchesFilter(F::FilterNameRow, text), expected) << criterion << " " << filter << " " << text;
  }
  // Applied: "Begins ab" keeps ABC1 and drops XAB.
  SetFilter(*form, F::FilterNameRow, "Begins", "ab");
  form->But_FilterApplyClick();
  EXPECT_EQ(Names(*form), QStringList{"ABC1"});
  form->But_FilterRemoveClick();
  EXPECT_EQ(form->Sg_Filter->GetCellText(1, F::FilterNameRow), "None");
  EXPECT_EQ(Names(*form), (QStringList{"ABC1", "BB1", "BB2", "XAB"}));
}

TEST_F(FrmSelectElementTest, ListShowsTheKindsAskedWithTheirBusbars) {
  const auto busbars = Make(MakeKindSet({tcBusbar}), 0);
  busbars->FillSelectionGrid(true);
  ASSERT_EQ(busbars->ElementList().size(), 4u);
  for (const TElemInfo &entry : busbars->ElementList()) {
    EXPECT_EQ(entry.Typecode, tcBusbar);
    EXPECT_TRUE(entry.ConnectedTo.isEmpty());
  }
  EXPECT_EQ(busbars->Sg_Selection->GetCellText(F::ColDescription, RowOf(*busbars, "ABC1")), "main board");

  // A branch lists the busbars at both its ends, while the switch on busbar 1 lists that one
  // alone.
  const auto others = Make(MakeKindSet({tcLine, tcCable, tcSwitch}), 0);
  others->FillSelectionGrid(true);
  EXPECT_EQ(Names(*others), (QStringList{"L1", "C1", "SW1"})); // kinds in type-code order
  EXPECT_EQ(others->Sg_Selection->GetCellText(F::ColConnected, RowOf(*others, "L1")), "BB1, BB2");
  EXPECT_EQ(others->Sg_Selection->GetCellText(F::ColConnected, RowOf(*others, "SW1")), "BB1");
  EXPECT_EQ(others->Sg_Selection->GetCellText(F::ColKind, RowOf(*others, "C1")), "Cable");
}

TEST_F(FrmSelectElementTest, EnergisedOnlyLeavesDeadElementsOutAndTheAreasHidden) {
  // Finding the dead elements must not leave the window showing its isolated areas. They have to
  // be hidden at the start for the last check to prove that.
  ASSERT_FALSE(Window->IsolatedAreasShown());
  const auto form = Make(MakeKindSet({tcBusbar}), 0, {}, true);
  form->FillSelectionGrid(true);
  EXPECT_EQ(Names(*form), QStringList{"BB1"}); // busbars 2 to 4 have no supply
  EXPECT_FALSE(Window->IsolatedAreasShown());
}

TEST_F(FrmSelectElementTest, ChosenElementsStayWhateverTheFilter) {
  const auto form = Make(MakeKindSet({tcBusbar}), 0, {{tcBusbar, 4}});
  // No busbar is called "nothing", so XAB is listed purely because it is already chosen.
  SetFilter(*form, F::FilterNameRow, "Equals", "nothing");
  form->But_FilterApplyClick();
  EXPECT_EQ(Names(*form), QStringList{"XAB"});
  EXPECT_TRUE(Ticked(*form, "XAB"));
  EXPECT_TRUE(form->Sg_Selection->isEnabled());

  Tick(*form, "XAB"); // unticked: the caller hears of it
  EXPECT_EQ(Removed, (std::vector<std::pair<int32_t, int32_t>>{{tcBusbar, 4}}));
  EXPECT_EQ(form->Chosen().Count(), 0);
  EXPECT_EQ(form->Lab_SelectedCount->text(), "0");
  // XAB is no longer chosen, so nothing holds it against the filter and the list becomes empty.
  form->But_FilterApplyClick();
  EXPECT_EQ(form->Sg_Selection->RowCount(), 2); // the heading and one empty row
  EXPECT_FALSE(form->Sg_Selection->isEnabled());
}

TEST_F(FrmSelectElementTest, SingleChoiceReplacesTheEarlierOnceTheCallerAccepts) {
  const auto form = Make(MakeKindSet({tcBusbar}), 1, {{tcBusbar, 1}});
  EXPECT_EQ(form->Lab_TotalCount->text(), "out of 1 element have been selected.");
  form->FillSelectionGrid(true);

  Accept = false; // refused: BB1 stays and is offered again without being added twice
  // With a maximum of 1 a tick on a second element is an exchange. The new element 3 is offered
  // first; after the refusal the old element 1 is offered again, which gives two entries in
  // Offered and still one element in the set.
  Tick(*form, "ABC1");
  EXPECT_FALSE(Ticked(*form, "ABC1"));
  EXPECT_TRUE(Ticked(*form, "BB1"));
  EXPECT_EQ(Offered, (std::vector<std::pair<int32_t, int32_t>>{{tcBusbar, 3}, {tcBusbar, 1}}));
  EXPECT_EQ(form->Chosen().Count(), 1);

  Accept = true;
  Tick(*form, "ABC1");
  EXPECT_TRUE(Ticked(*form, "ABC1"));
  EXPECT_FALSE(Ticked(*form, "BB1"));
  EXPECT_EQ(form->Chosen().Count(), 1);
  EXPECT_TRUE(form->Chosen().Contains(tcBusbar, 3));
  EXPECT_TRUE(Removed.empty()); // the replaced element goes without the removal callback

  // An earlier choice the list does not show (here a dead busbar with energised elements
  // asked for) still leaves the set.
  const auto energised = Make(MakeKindSet({tcBusbar}), 1, {{tcBusbar, 2}}, true);
  energised->FillSelectionGrid(true);
  ASSERT_EQ(Names(*energised), QStringList{"BB1"});
  // Busbar 2 has no row that could be unticked. If the exchange cleared listed rows only, the set
  // would now hold two elements.
  Tick(*energised, "BB1");
  EXPECT_EQ(energised->Chosen().Count(), 1);
  EXPECT_TRUE(energised->Chosen().Contains(tcBusbar, 1));
}

TEST_F(FrmSelectElementTest, FullSelectionRefusesAnotherTickWithTheInformationBox) {
  // The three initial elements fill the maximum of 3 exactly. Above a maximum of 1 the form does
  // not exchange: the next tick is turned back.
  const auto form = Make(MakeKindSet({tcBusbar}), 3, {{tcBusbar, 1}, {tcBusbar, 2}, {tcBusbar, 3}});
  EXPECT_EQ(form->Lab_TotalCount->text(), "out of 3 elements have been selected.");
  form->FillSelectionGrid(true);
  Boxes.Clear(); // the window's opening may have told of its libraries
  Tick(*form, "XAB");
  EXPECT_FALSE(Ticked(*form, "XAB"));
  EXPECT_EQ(form->Chosen().Count(), 3);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], "You have already selected the maximum number of items. Please deselect an item before "
                              "selecting another.");
  // The limit is tested before the caller is asked, so the refused element is never offered.
  EXPECT_TRUE(Offered.empty());
}

TEST_F(FrmSelectElementTest, ABranchTickedWithEndsAsksWhichEnd) {
  const auto form = Make(MakeKindSet({tcCable}), 0, {}, false, true);
  form->FillSelectionGrid(true);
  QString question, bus1, bus2;
  // Tick does not return while the question is open, so the answer is queued beforehand and runs
  // inside the dialog's event loop. If the end form is not the active modal window, the three
  // texts stay empty and the checks below fail.
  QTimer::singleShot(0, [&] {
    auto *ends = dynamic_cast<TFrm_SelectElementEnd *>(QApplication::activeModalWidget());
    if (!ends)
      return;
    question = ends->Label1->text();
    bus1 = ends->Lab_Bus1->text();
    bus2 = ends->Lab_Bus2->text();
    ends->Lab_Bus2Click();
    ends->But_Ok->click();
  });
  Tick(*form, "C1");
  EXPECT_EQ(question, "Which end of the Cable are you interested in?");
  EXPECT_EQ(bus1, "ABC1");
  EXPECT_EQ(bus2, "XAB");
  // Picking the second busbar offers code 302 with the cable's own sequence number 1, in place of
  // the cable's type code.
  EXPECT_EQ(Offered, (std::vector<std::pair<int32_t, int32_t>>{{302, 1}}));
  EXPECT_TRUE(form->Chosen().Contains(302, 1));
  EXPECT_TRUE(Ticked(*form, "C1")); // the cable's row finds its end in the set
  // Filling the list anew has to match the row to the stored end again, as the set does not hold
  // the cable under its own type code.
  form->FillSelectionGrid(false);
  EXPECT_TRUE(Ticked(*form, "C1"));
}

} // namespace
