#include "diagram/NetDiagWin.h"

#include "diagram/ElementClipboard.h"
#include "diagram/PropertyPopups.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/core/ClipboardFormats.h"
#include "network/core/ElementColl.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// The fixture network in its window; removals go through the commands a person gives on the
// element under the mouse.
class NetDiagWinRemoveTest : public ListedDiagramWindowTest {
protected:
  void SetUp() override {
    ListedDiagramWindowTest::SetUp();
    Window->ClearChangeFlags();
  }

  // The element's live row in the data state's element table (a deleted one is retired),
  // read afresh.
  bool HasRow(int32_t tc, int32_t seq) {
    TTable rows(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    rows.Open();
    return rows.Locate("TYPECODE;SEQNO;RECTYPE", {tc, seq, 0});
  }
  // The change flags that tell what a save has to write, without the studies' own.
  static int SaveFlags(const TNetDiagWin &window) {
    return window.ChangeFlags() & (ChangeFlagGraphics | ChangeFlagProtection | ChangeFlagDataState | ChangeFlagNetwork);
  }
  static bool Drawn(TNetDiagWin &window, int32_t tc, int32_t seq) {
    return window.Network()->DrawRecords->FindElement(tc, seq) && window.Headers().FindElement(tc, seq);
  }
  void Hit(TNetDiagWin &window, const QPoint &at) {
    window.HitTest(at);
    ASSERT_NE(window.HitItem(), nullptr);
  }
};

// Each kind sets its own change flag; a switch or protection device hands the selection to the
// element it sits on.
TEST_F(NetDiagWinRemoveTest, DeleteSetsTheKindsChangeFlagAndSelectsTheParentOfASwitchOrDevice) {
  struct {
    int32_t Typecode;
    QPoint At;
    int Flag;
    std::pair<int32_t, int32_t> SelectedAfter;
  } const cases[] = {
      {tcSwitch, {160, 105}, ChangeFlagDataState, {tcLine, 1}},
      {tcProtectionDevice, {522, 522}, ChangeFlagProtection, {tcLine, 1}},
      {tcInductionMachine, {310, 210}, ChangeFlagNetwork, {0, 0}},
  };
  for (const auto &c : cases) {
    Window->ClearChangeFlags();
    Hit(*Window, c.At);
    ASSERT_EQ(Window->HitItem()->Typecode, c.Typecode);
    Window->SelectElement(true);
    Boxes.QueueAnswer(mbYes);
    Window->DeleteClick();
    EXPECT_FALSE(HasRow(c.Typecode, 1)) << c.Typecode;
    EXPECT_FALSE(Drawn(*Window, c.Typecode, 1)) << c.Typecode;
    EXPECT_EQ(SaveFlags(*Window), c.Flag) << c.Typecode;
    const TDiagramItemRef *selected = Window->SelectedItem();
    EXPECT_EQ(selected ? std::make_pair(selected->Typecode, selected->SeqNo) : std::make_pair(0, 0), c.SelectedAfter)
        << c.Typecode;
  }
}

// The data forms open from the pop-ups go with a removal the user confirms, and only then.
TEST_F(NetDiagWinRemoveTest, AConfirmedRemovalClosesTheOpenElementDataForms) {
  for (const auto answer : {mbNo, mbYes}) {
    QWidget form;
    form.show();
    PropertyPopupTable()[3] = {nullptr, Window, &form, nullptr};
    Hit(*Window, {310, 210});
    Boxes.QueueAnswer(answer);
    Window->DeleteClick();
    EXPECT_EQ(form.isVisible(), answer == mbNo) << answer;
    PropertyPopupTable()[3] = {};
  }
  EXPECT_FALSE(HasRow(tcInductionMachine, 1));
}

// The removed element's pop-ups close, in this window and in another of the network (a device
// removal clears no results, which would close this window's); a pop-up of an element that
// stays is left open.
TEST_F(NetDiagWinRemoveTest, TheRemovedElementsPopupsCloseWithIt) {
  TNetDiagWin *second = Open();
  ASSERT_NE(second, nullptr);
  const struct {
    int32_t Typecode;
    QPoint At;
  } cases[] = {{tcProtectionDevice, {522, 522}}, {tcInductionMachine, {310, 210}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Typecode);
    QWidget here, there, kept;
    for (QWidget *popup : {&here, &there, &kept})
      popup->show();
    auto &table = PropertyPopupTable();
    table[1] = {&here, Window, nullptr, nullptr, c.Typecode, 1};
    table[2] = {&there, second, nullptr, nullptr, c.Typecode, 1};
    table[3] = {&kept, second, nullptr, nullptr, tcLine, 1};
    Hit(*Window, c.At);
    ASSERT_EQ(Window->HitItem()->Typecode, c.Typecode);
    Boxes.QueueAnswer(mbYes);
    Window->DeleteClick();
    ASSERT_FALSE(HasRow(c.Typecode, 1));
    EXPECT_FALSE(here.isVisible());
    EXPECT_FALSE(there.isVisible());
    EXPECT_FALSE(table[1].Popup || table[2].Popup);
    EXPECT_TRUE(kept.isVisible());
    ClearPropertyPopupTable();
  }
}

// A "no" to the confirmation, or to moving the shown state to a network of its own while the
// network has other data states, removes nothing.
TEST_F(NetDiagWinRemoveTest, ADeclinedQuestionLeavesRowsAndDrawingAsTheyWere) {
  Hit(*Window, {310, 210});
  Boxes.QueueAnswer(mbNo);
  Window->DeleteClick();
  EXPECT_TRUE(HasRow(tcInductionMachine, 1));
  EXPECT_TRUE(Drawn(*Window, tcInductionMachine, 1));

  Master->AddState(State + 1, State);
  Boxes.Clear();
  Boxes.QueueAnswer(mbYes);
  Boxes.QueueAnswer(mbNo);
  Window->CutClick();
  EXPECT_EQ(Boxes.Texts().size(), 2u);
  EXPECT_TRUE(HasRow(tcInductionMachine, 1));
  EXPECT_TRUE(Drawn(*Window, tcInductionMachine, 1));
  EXPECT_EQ(Window->ChangeFlags(), 0);
  const QMimeData *clipped = QGuiApplication::clipboard()->mimeData();
  EXPECT_FALSE(clipped && clipped->hasFormat(QLatin1String(CF_KAVRO_SECF))) << "a cut refused copies nothing";
}

// Another window on the same data state drops the element at once, without reading the network
// again.
TEST_F(NetDiagWinRemoveTest, ASecondWindowOnTheStateLosesTheElement) {
  TNetDiagWin *second = Open();
  ASSERT_NE(second, nullptr);
  second->ClearChangeFlags();
  ASSERT_TRUE(Drawn(*second, tcInductionMachine, 1));
  Hit(*Window, {310, 210});
  Boxes.QueueAnswer(mbYes);
  Window->DeleteClick();
  EXPECT_FALSE(Drawn(*second, tcInductionMachine, 1));
  EXPECT_EQ(SaveFlags(*second), ChangeFlagNetwork);
}

// Cut puts the element on the clipboard before it goes; a paste then starts placing it again.
TEST_F(NetDiagWinRemoveTest, CutElementComesBackByPaste) {
  Hit(*Window, {310, 210});
  Boxes.QueueAnswer(mbYes);
  Window->CutClick();
  ASSERT_FALSE(Drawn(*Window, tcInductionMachine, 1));
  TSingleElementClip clip;
  ASSERT_TRUE(clip.FromBytes(QGuiApplication::clipboard()->mimeData()->data(QLatin1String(CF_KAVRO_SECF))));
  EXPECT_EQ(std::make_pair(clip.Typecode, clip.SeqNo), std::make_pair(tcInductionMachine, 1));
  Window->PasteFromClipboard();
  ASSERT_EQ(Window->Mode(), TNetDiagWin::ModeAdd);
  EXPECT_TRUE(Window->Pasting());
  ASSERT_NE(Window->AddEntries(), nullptr);
  EXPECT_EQ(Window->AddEntries()->GetItem(0)->Typecode, tcInductionMachine);
}

} // namespace
