/*
 * Runs the group switch form on a diagram window and checks that its three stores agree: the
 * element table, the window's headers and draw records, and the status of the recorded results.
 * Run chooses a group and an action and presses the button; Rows and ResultsStatus then read the
 * tables afresh, while Status and Highlight read the window's headers. Tests take Rows before and
 * after an action, so that an unwanted write shows as a difference. The failure test goes through
 * the same steps by hand, because the disk must start failing between setup and click.
 */
#include "diagram/GroupSwitchForm.h"

#include "elementforms/controls/GroupComboBox.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/FailingTableWrites.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

#include <map>

namespace {

// Group 5: closed switch 2, open switch 3, closed bus section 1 and a removed closed switch 4;
// group 7: closed switch 5 alone. The data state has fault results on record.
class GroupSwitchFormTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    UseFixtureHandlers({{tcBusSection, Box()}});
    FixtureNetwork();
    // INTVAL2 holds the group and INTVAL1 the state, 1 for closed and 0 for open. CONTROL starts
    // at 0 so that a switched row can be told by its 1.
    const auto sw = [this](int32_t tc, int32_t seq, int group, int state, int rectype = 0) {
      AddElement(tc, seq, QString("G%1").arg(seq), {{"BUSBAR1", 1}, {"INTVAL2", group}, {"INTVAL1", state},
                                                    {"RECTYPE", rectype}, {"CONTROL", 0}});
      // The sequence number shifts the symbol sideways and the type code moves it down, so no two
      // lie on each other: switch 2 starts at x 460, switch 3 at x 490.
      AddGraphics(tc, seq, {400 + 30 * seq, 40 * tc}, {{410 + 30 * seq, 40 * tc}, {410 + 30 * seq, 40 * tc + 10}});
    };
    sw(tcSwitch, 2, 5, 1);
    sw(tcSwitch, 3, 5, 0);
    sw(tcSwitch, 4, 5, 1, -1);
    sw(tcSwitch, 5, 7, 1);
    sw(tcBusSection, 1, 5, 1);
    // Status code 0 is the starting point for the results; a switching that takes effect turns it
    // to 1.
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State), {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", stFault},
                                                  {"STUDYSEQ", 1}, {"STUDYSTAGE", 1}, {"STATUSCODE", 0}});
    Window = Open();
    ASSERT_NE(Window, nullptr);
    // Opening may have set flags already. After this a studies flag can come only from what the
    // test does.
    Window->ClearChangeFlags();
  }
  // Chooses the group and the action and presses the switch button.
  int Run(TGroupSwitchForm &form, const QString &group, TGroupSwitchForm::TAction action) {
    form.SetupForWindow(*Window);
    form.GroupCombo->setCurrentIndex(form.GroupCombo->findText(group));
    // The form is told of the choice by a direct call, made after the index is set so that it
    // takes up the new group.
    form.GroupChosen();
    // The action's value serves as the button's id in the group.
    form.Actions->button(action)->setChecked(true);
    // A click on a disabled button does nothing, so the form must have a group to work on by now.
    form.OKButton->click();
    return form.ResultFlag();
  }
  // (INTVAL1, CONTROL) of each switch and bus section row, by (type code, sequence number).
  std::map<std::pair<int, int>, std::pair<int, int>> Rows() const {
    std::map<std::pair<int, int>, std::pair<int, int>> rows;
    // A new table object is opened for each call, so the result is what was stored and not what
    // the window holds in memory.
    TTable table(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ED, Net, State));
    table.Open();
    for (table.First(); !table.Eof(); table.Next()) {
      const int tc = table.FieldByName("TYPECODE").AsInteger();
      if (tc == tcSwitch || tc == tcBusSection)
        rows[{tc, table.FieldByName("SEQNO").AsInteger()}] = {table.FieldByName("INTVAL1").AsInteger(),
                                                              table.FieldByName("CONTROL").AsInteger()};
    }
    return rows;
  }
  const TElementHeaderRec &Header(int32_t tc, int32_t seq) const {
    const TElementHeaderRec *header = Window->Headers().FindElement(tc, seq);
    if (!header)
      throw std::runtime_error("no header");
    return *header;
  }
  // Bit 0 alone tells closed (1) from open (0); the other bits of the variant are masked off.
  int Status(int32_t tc, int32_t seq) const { return Header(tc, seq).SymbolVariant & 1; }
  // Gives the flag's own bit value, so a marked element compares equal to dfFlashElement and not
  // to 1.
  int Highlight(int32_t tc, int32_t seq) const { return Header(tc, seq).DisplayFlags & dfFlashElement; }
  int ResultsStatus() const {
    TTable table(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
    table.Open();
    table.First();
    return table.FieldByName("STATUSCODE").AsInteger();
  }

  TNetDiagWin *Window = nullptr;
};

TEST_F(GroupSwitchFormTest, OffersTheGroupsInUseAndCountsTheirMembers) {
  TGroupSwitchForm form(nullptr);
  EXPECT_FALSE(form.OKButton->isEnabled());
  form.SetupForWindow(*Window);
  ASSERT_EQ(form.GroupCombo->count(), 2);
  EXPECT_EQ(form.GroupCombo->currentText(), "5");
  EXPECT_TRUE(form.OKButton->isEnabled());
  int placed = 0;
  EXPECT_EQ(form.Lab_1->text(), FormatMessageText(5, 5000, 56, {"4"}, placed)); // the removed switch counts too
}

TEST_F(GroupSwitchFormTest, CloseOnClosedSwitchesChangesNothingAndKeepsTheResults) {
  const auto before = Rows();
  TGroupSwitchForm form(nullptr);
  // Switch 5 is the whole of group 7 and is closed already, so there is nothing to write and the
  // result flag stays 0.
  EXPECT_EQ(Run(form, "7", TGroupSwitchForm::gsClose), 0);
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(ResultsStatus(), 0);
  EXPECT_EQ(Window->ChangeFlags() & ChangeFlagStudies, 0);
}

TEST_F(GroupSwitchFormTest, ToggleOpensTheClosedAndClosesTheOpenInOneStep) {
  const auto before = Rows();
  TGroupSwitchForm form(nullptr);
  EXPECT_EQ(Run(form, "5", TGroupSwitchForm::gsToggle), 1);
  // Group 5 has four members, but the removed switch 4 is passed over: 4 - 1 = 3.
  EXPECT_EQ(form.SwitchedCount(), 3);
  const auto rows = Rows();
  // Switch 2 goes from (1, 0) to (0, 1): it is open now and its CONTROL is set.
  EXPECT_EQ(rows.at({tcSwitch, 2}), std::make_pair(0, 1));
  EXPECT_EQ(rows.at({tcSwitch, 3}), std::make_pair(1, 1));
  EXPECT_EQ(rows.at({tcBusSection, 1}), std::make_pair(0, 1));
  EXPECT_EQ(rows.at({tcSwitch, 4}), before.at({tcSwitch, 4})); // removed: untouched
  EXPECT_EQ(rows.at({tcSwitch, 5}), before.at({tcSwitch, 5})); // another group
  EXPECT_EQ(Status(tcSwitch, 2), 0);
  EXPECT_EQ(Status(tcSwitch, 3), 1);
  EXPECT_EQ(Status(tcBusSection, 1), 0);
  ASSERT_NE(Window->Network()->DrawRecords->FindElement(tcBusSection, 1), nullptr);
  // The draw record is marked as changed as well, besides the header's new status.
  EXPECT_EQ(Window->Network()->DrawRecords->FindElement(tcBusSection, 1)->Changed, 1);
  EXPECT_EQ(ResultsStatus(), 1);
  EXPECT_NE(Window->ChangeFlags() & ChangeFlagStudies, 0);
}

TEST_F(GroupSwitchFormTest, HighlightMarksTheGroupAndClearsTheOtherGroupedElements) {
  // The mark is put on a switch of the other group first, so that its removal can be seen.
  Window->SetElementHighlight(tcSwitch, 5, dfFlashElement);
  const auto before = Rows();
  TGroupSwitchForm form(nullptr);
  // Highlighting touches the headers only, so the result flag is 0 although the action was carried
  // out.
  EXPECT_EQ(Run(form, "5", TGroupSwitchForm::gsHighlight), 0);
  for (auto [tc, seq] : {std::pair{tcSwitch, 2}, {tcSwitch, 3}, {tcBusSection, 1}})
    EXPECT_EQ(Highlight(tc, seq), dfFlashElement) << tc << " " << seq;
  EXPECT_EQ(Highlight(tcSwitch, 5), 0);
  EXPECT_EQ(Rows(), before);
}

TEST_F(GroupSwitchFormTest, AFailedApplyPutsTheHeaderBitsBack) {
  TFailingTableWrites disk;
  const auto before = Rows();
  std::map<std::pair<int32_t, int32_t>, int> statuses;
  for (auto key : {std::pair{tcSwitch, 2}, {tcSwitch, 3}, {tcBusSection, 1}})
    statuses[key] = Status(key.first, key.second);
  TGroupSwitchForm form(nullptr);
  // Setup leaves group 5 as the current one, so no group needs choosing here.
  form.SetupForWindow(*Window);
  QString file = WorkingTableName(TNetworkTableKind::ED, Net, State);
  if (!file.endsWith(".DB", Qt::CaseInsensitive))
    file += ".DB";
  disk.Fail(file);
  form.Actions->button(TGroupSwitchForm::gsToggle)->setChecked(true);
  // Earlier boxes are dropped so that the single text counted below is the form's own report of
  // the failure.
  Boxes.Clear();
  form.OKButton->click();
  disk.Fail({});
  EXPECT_EQ(form.ResultFlag(), 0);
  EXPECT_EQ(Rows(), before);
  for (const auto &[key, status] : statuses)
    EXPECT_EQ(Status(key.first, key.second), status) << key.first << " " << key.second;
  // The loop compares with noted values only; this pins one of them to the closed state known from
  // SetUp.
  EXPECT_EQ(Status(tcBusSection, 1), 1);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  // Only the text before the first '*' of the message is compared, as the shown text may differ
  // from there on.
  EXPECT_TRUE(Boxes.Texts()[0].startsWith(GetMessageText(5, 5000, 61).section('*', 0, 0)));
  EXPECT_EQ(ResultsStatus(), 0);
}

} // namespace
