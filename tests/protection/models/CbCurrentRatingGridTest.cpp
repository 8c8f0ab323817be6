/*
 * Checks a grid that edits a breaker's list of ratings in place. The tests start from two ratings
 * handed over by SetRatings, type into cells with SetCellText and finish an edit through
 * CommitOnExit or EscapeKey. Results are read from both sides, the cell texts and the list itself,
 * and a refusal is recognised by its recorded message box.
 */
#include "protection/models/CbCurrentRatingGrid.h"

#include "protection/models/core/CbLibData.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

QStringList Row(const TqvGrid &grid, int row) {
  return {grid.GetCellText(0, row), grid.GetCellText(1, row), grid.GetCellText(2, row)};
}

// A breaker's ratings at 400 and 690 V in their grid, with another control on the form.
class CbCurrentRatingGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The higher voltage goes in first, so finding 400 above 690 in the grid shows that rows
    // follow the voltage and not the order of entry.
    Ratings.AddRating(690, 25, 20);
    Ratings.AddRating(400, 50, 40);
    Grid = new TCbCurrentRatingGrid(&Form);
    Other = new QLineEdit(&Form);
    Grid->SetRatings(&Ratings);
  }
  // Form is the parent passed to both controls, and Qt deletes children with their parent, so the
  // raw pointers below need no delete.
  QWidget Form;
  TCbCurrentRatingColl Ratings;
  TCbCurrentRatingGrid *Grid = nullptr;
  QLineEdit *Other = nullptr;
  TRecordedMessageBoxes Boxes;
};

} // namespace

TEST_F(CbCurrentRatingGridTest, ShowsEachRatingByVoltageAndAnEntryRow) {
  EXPECT_EQ(Grid->GetCellText(1, 0), "Icu (kA)");
  ASSERT_EQ(Grid->RowCount(), 4);
  EXPECT_EQ(Row(*Grid, 1), QStringList({"400.0", "50.0", "40.0"}));
  EXPECT_EQ(Row(*Grid, 2), QStringList({"690.0", "25.0", "20.0"}));
  EXPECT_EQ(Row(*Grid, 3), QStringList({"", "", ""}));

  TCbCurrentRatingColl none;
  Grid->SetRatings(&none);
  EXPECT_EQ(Grid->RowCount(), 2) << "the heading and one empty row";
  EXPECT_EQ(Row(*Grid, 1), QStringList({"", "", ""}));
}

// A new row is added through the list's own checks; a refused one leaves the list as it was.
TEST_F(CbCurrentRatingGridTest, ANewRatingPassesTheListsChecks) {
  struct TCase {
    QStringList Cells;
    QString Refusal; // empty: accepted
  };
  // The accepted case has to come last: the refused ones expect the count to be still 2, and
  // acceptance raises it to 3.
  for (const TCase &c : {TCase{{"400", "30", "30"}, "The value of U [400] has already been specified. Duplicates are not allowed."},
                         TCase{{"230", "10", "0"}, "Please ensure that Ics is greater than zero"},
                         TCase{{"230", "10", "6"}, ""}}) {
    Boxes.Clear();
    // The entry row is the last one: a heading, two ratings and the entry make 4 rows, so its
    // index is 3.
    const int entry = Grid->RowCount() - 1;
    ASSERT_TRUE(Grid->MoveTo(0, entry));
    for (int col = 0; col < 3; ++col)
      Grid->SetCellText(col, entry, c.Cells[col]);
    Grid->CommitOnExit(Other);
    if (c.Refusal.isEmpty()) {
      EXPECT_TRUE(Boxes.Texts().empty());
      EXPECT_EQ(Ratings.Count(), 3);
      // 230 V lies below both existing voltages, so the new rating takes index 0 ahead of 400 V.
      EXPECT_DOUBLE_EQ(Ratings.GetItem(0).U, 230);
      EXPECT_DOUBLE_EQ(Ratings.GetItem(0).Ics, 6);
    } else {
      ASSERT_EQ(Boxes.Texts().size(), 1u) << c.Refusal.toStdString();
      EXPECT_EQ(Boxes.Texts()[0], c.Refusal);
      EXPECT_EQ(Ratings.Count(), 2);
      Grid->EscapeKey();
    }
  }
}

// Escape on a changed rating puts back only the value of the column being edited.
TEST_F(CbCurrentRatingGridTest, EscapeRestoresTheEditedCellOfARating) {
  ASSERT_TRUE(Grid->MoveTo(1, 1));
  Grid->SetCellText(1, 1, "55");
  // The current cell stays in column 1, so this 44 survives Escape, and it keeps its typed form
  // without a decimal.
  Grid->SetCellText(2, 1, "44");
  EXPECT_TRUE(Grid->EscapeKey());
  EXPECT_EQ(Row(*Grid, 1), QStringList({"400.0", "50.0", "44"}));
  EXPECT_DOUBLE_EQ(Ratings.GetItem(0).Icu, 50);
}
