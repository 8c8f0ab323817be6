/*
 * Checks message boxes without showing any: a recorder stands in as the message box service, keeps
 * each request and answers it, with queued answers first and otherwise with the button Enter would
 * press. The recorder takes over when constructed and hands back the earlier service when
 * destroyed, so a test makes its recorder before it opens a box. The placement test is plain
 * rectangle arithmetic and needs no recorder.
 */
#include "foundation/MessageBoxes.h"

#include "foundation/DialogMessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <gtest/gtest.h>

TEST(MessageBoxesTest, StandardBoxesAreRecordedWithKindAndButtons) {
  TRecordedMessageBoxes boxes;
  ShowInfoMessage("Saved.");
  ShowErrorMessage("Failed.");
  ConfirmYesNo("Delete?");

  // This has to be an ASSERT, because the loop below indexes the requests.
  ASSERT_EQ(boxes.Requests().size(), 3u);
  const struct {
    TMessageKind Kind;
    TMessageButtons Buttons;
    const char *Text;
  } expected[] = {
      {TMessageKind::Information, mbOK, "Saved."},
      {TMessageKind::Error, mbOK, "Failed."},
      {TMessageKind::Confirmation, mbYes | mbNo, "Delete?"},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(boxes.Requests()[i].Kind, expected[i].Kind);
    EXPECT_EQ(boxes.Requests()[i].Buttons, expected[i].Buttons);
    EXPECT_EQ(boxes.Requests()[i].Text, QString(expected[i].Text));
  }
}

TEST(MessageBoxesTest, ConfirmationIsTrueOnlyForYes) {
  TRecordedMessageBoxes boxes;
  // Answers are used up in the order they were queued, so the No goes to "first".
  boxes.QueueAnswer(mbNo);
  boxes.QueueAnswer(mbYes);
  EXPECT_FALSE(ConfirmYesNo("first"));
  EXPECT_TRUE(ConfirmYesNo("second"));
  // Closing the box without a button is not a yes.
  boxes.QueueAnswer(mbNone);
  EXPECT_FALSE(ConfirmYesNo("third"));
}

TEST(MessageBoxesTest, UnqueuedBoxesGetTheButtonEnterWouldPress) {
  TRecordedMessageBoxes boxes;
  // Without a default, Yes is taken here, and Retry rather than Abort two lines down. A default
  // that is among the buttons wins over both.
  EXPECT_EQ(MessageDialog(TMessageKind::Warning, "w", mbYes | mbNo | mbCancel), mbYes);
  EXPECT_EQ(MessageDialog(TMessageKind::Warning, "w", mbYes | mbNo | mbCancel, mbCancel), mbCancel);
  EXPECT_EQ(MessageDialog(TMessageKind::Warning, "w", mbAbort | mbRetry | mbIgnore), mbRetry);
  // A default that is not among the buttons is passed over.
  EXPECT_EQ(MessageDialog(TMessageKind::Warning, "w", mbOK | mbCancel, mbNo), mbOK);
  EXPECT_EQ(boxes.Requests()[1].DefaultButton, mbCancel);
}

TEST(MessageBoxesTest, AdviseIssueNamesWhereWhatAndDetail) {
  TRecordedMessageBoxes boxes;
  // An empty middle part drops out together with its colon, leaving no "::" or blank between the
  // other two.
  ShowAdviseIssueError("OpenCsvFile", "", "File not found");
  ShowAdviseIssueError("TNetwork.Load", "Reading busbars", "Table missing");
  ASSERT_EQ(boxes.Requests().size(), 2u);
  EXPECT_EQ(boxes.Requests()[0].Kind, TMessageKind::Error);
  EXPECT_EQ(boxes.Texts()[0], "Please advise Quarnel of this issue: OpenCsvFile: File not found");
  EXPECT_EQ(boxes.Texts()[1],
            "Please advise Quarnel of this issue: TNetwork.Load: Reading busbars: Table missing");
}

TEST(MessageBoxesTest, RecorderRestoresThePreviousServiceWhenItEnds) {
  TRecordedMessageBoxes outer;
  {
    TRecordedMessageBoxes inner;
    ShowInfoMessage("inner");
    EXPECT_EQ(&MessageBoxService(), &inner);
  }
  ShowInfoMessage("outer");
  EXPECT_EQ(&MessageBoxService(), &outer);
  // Exactly one text shows that the inner box did not reach the outer recorder as well.
  ASSERT_EQ(outer.Texts().size(), 1u);
  EXPECT_EQ(outer.Texts()[0], "outer");
}

// A box goes over the window it comes from; the main window's bar along the top of the screen
// is too low to hold one, which then goes to the middle of the screen.
TEST(MessageBoxesTest, ABoxIsPlacedOverItsWindowAndKeptOnTheScreen) {
  const QRect screen(0, 0, 1600, 1000);
  const QSize box(300, 150);
  // The first row centres the box: 400 + (500 - 300) / 2 = 500 and 300 + (400 - 150) / 2 = 425.
  // The bar is 115 high, less than the box's 150, so the screen's centre is used. In the last row
  // centring gives x = 1350, which is pulled back to 1600 - 300 = 1300.
  const struct {
    const char *Case;
    QRect Owner;
    QPoint Place;
  } cases[] = {
      {"over a form", QRect(400, 300, 500, 400), QPoint(500, 425)},
      {"the main window's bar", QRect(0, 0, 1600, 115), QPoint(650, 425)},
      {"no window", QRect(), QPoint(650, 425)},
      {"a form at the right edge", QRect(1400, 600, 200, 400), QPoint(1300, 725)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MessageBoxPlace(c.Owner, box, screen), c.Place) << c.Case;
}
