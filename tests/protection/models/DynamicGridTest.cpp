/*
 * Checks how edits in a one-column grid reach the list of ratings behind it. Typing changes just
 * the cell; the list changes when the row is left, by MoveTo or by CommitOnExit, and EscapeKey
 * drops the edit before that. The tests therefore compare the grid's texts and the list's values
 * separately, and read refusals from the recorded message boxes.
 */
#include "protection/models/DynamicGrid.h"

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "protection/models/core/TuSettingColl.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Starts at row 1 to skip the heading; an entry row shows up as an empty last text.
QStringList GridTexts(const TqvGrid &grid) {
  QStringList texts;
  for (int r = 1; r < grid.RowCount(); ++r)
    texts << grid.GetCellText(0, r);
  return texts;
}

QString ListValues(const TTuSettingColl &list) {
  QStringList values;
  for (int i = 0; i < list.Count(); ++i)
    values << QString::number(list.GetValue(i));
  return values.join(' ');
}

// A rating list of 63 and 100 A in its grid, with another control on the form.
class DynamicGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Entered in descending order, yet the tests read 63 before 100, because the list keeps its
    // values ascending.
    Ratings.AddValue(100);
    Ratings.AddValue(63);
    Grid = new TTuSettingGrid(&Form);
    Other = new QLineEdit(&Form);
    Grid->SetSettingList(&Ratings);
  }
  QWidget Form;
  TTuRatingColl Ratings;
  TTuSettingGrid *Grid = nullptr;
  QLineEdit *Other = nullptr;
  TRecordedMessageBoxes Boxes;
};

} // namespace

TEST_F(DynamicGridTest, ShowsEachValueAndOneEntryRowWhileTheListHasRoom) {
  EXPECT_EQ(GridTexts(*Grid), QStringList({"63.0", "100.0", ""}));
  // Eighteen more values on top of the two from SetUp make twenty, which fills the list. They
  // bypass the grid, so it has to be refreshed before its rows are counted.
  for (int v = 1; v <= 18; ++v)
    Ratings.AddValue(v * 1000);
  Grid->RefreshFromColl();
  EXPECT_EQ(Grid->RowCount(), 21); // heading and twenty values, no entry row
}

TEST_F(DynamicGridTest, LeavingTheGridCommitsTheEntryRowUnlessTheValueIsRefused) {
  ASSERT_TRUE(Grid->MoveTo(0, 3));
  Grid->SetCellText(0, 3, "0");
  Grid->CommitOnExit(Other);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], "Please ensure that the rating is greater than zero");
  EXPECT_EQ(ListValues(Ratings), "63 100");

  Grid->SetCellText(0, 3, "80");
  // While Other is the ignored control, moving the focus to it does not count as leaving the grid,
  // so the 80 stays uncommitted until the exit to nullptr.
  Grid->SetIgnoreControl(Other);
  Grid->CommitOnExit(Other);
  EXPECT_EQ(ListValues(Ratings), "63 100");
  Grid->CommitOnExit(nullptr);
  EXPECT_EQ(ListValues(Ratings), "63 80 100");
  EXPECT_EQ(GridTexts(*Grid), QStringList({"63.0", "80.0", "100.0", ""}));
}

TEST_F(DynamicGridTest, ClearingAValueRowAndMovingOnDeletesTheValue) {
  ASSERT_TRUE(Grid->MoveTo(0, 1));
  Grid->SetCellText(0, 1, "");
  EXPECT_TRUE(Grid->MoveTo(0, 2));
  EXPECT_EQ(ListValues(Ratings), "100");
  EXPECT_EQ(GridTexts(*Grid), QStringList({"100.0", ""}));
}

TEST_F(DynamicGridTest, EscapeRestoresAValueRowAndClearsAnEntry) {
  ASSERT_TRUE(Grid->MoveTo(0, 2));
  Grid->SetCellText(0, 2, "120");
  EXPECT_TRUE(Grid->EscapeKey());
  EXPECT_EQ(Grid->GetCellText(0, 2), "100.0");
  EXPECT_EQ(ListValues(Ratings), "63 100");

  ASSERT_TRUE(Grid->MoveTo(0, 3));
  Grid->SetCellText(0, 3, "50");
  EXPECT_TRUE(Grid->EscapeKey());
  EXPECT_EQ(Grid->GetCellText(0, 3), "");
  // Leaving the escaped entry row must add nothing: the 50 is gone, and an empty entry is not a
  // value.
  EXPECT_TRUE(Grid->MoveTo(0, 1));
  EXPECT_EQ(ListValues(Ratings), "63 100");
}

TEST_F(DynamicGridTest, EditingAValueOntoAnotherIsRefusedAndKeepsBoth) {
  ASSERT_TRUE(Grid->MoveTo(0, 1));
  Grid->SetCellText(0, 1, "100");
  // The check runs on leaving the row, so a duplicate shows as a move that fails, with 63 still in
  // the list.
  EXPECT_FALSE(Grid->MoveTo(0, 2));
  EXPECT_EQ(ListValues(Ratings), "63 100");
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], "The rating [100] has already been specified. Duplicates are not allowed.");
}
