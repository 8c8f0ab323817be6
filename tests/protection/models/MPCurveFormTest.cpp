/*
 * Runs the multi-point curve editor as a modal dialog on a block of points, with a lambda playing
 * the user and message boxes recorded instead of shown. Edits go to the form's own block when the
 * caret leaves a row, and reach the caller's block only through OK. Tests cover leaving rows,
 * sorting, cancelling, read-only display, loading and exporting, and the decade limits.
 */
#include "protection/models/MPCurveForm.h"

#include "components/qvGrid.h"
#include "tests/support/GridClicks.h"
#include "office/foundation/DelimitedString.h"
#include "protection/models/charts/qvMPGraphBox.h"
#include "tests/support/Controls.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using TBlockPoints = std::vector<std::pair<float, float>>;

// Builds a block from points in the order given. Code and Trailing get marker values so that a
// test can tell whether the editor kept the parts of the block that are not points.
TMpCurveBlock Block(const TBlockPoints &points) {
  TMpCurveBlock block;
  block.Code = 77;
  block.Trailing[3] = 9;
  for (const auto &[x, y] : points) {
    block.X[block.Count] = x;
    block.Y[block.Count] = y;
    ++block.Count;
  }
  return block;
}

TBlockPoints Points(const TMpCurveBlock &block) {
  TBlockPoints points;
  for (int i = 0; i < block.Count; ++i)
    points.emplace_back(block.X[i], block.Y[i]);
  return points;
}

// Writes straight into the cells of the X and Y columns without moving the caret. The row is
// therefore judged only when a later move or button press leaves or accepts it. Row 1 is the first
// below the heading.
void Type(TqvGrid &grid, int row, const QString &x, const QString &y) {
  grid.SetCellText(1, row, x);
  grid.SetCellText(2, row, y);
}

class MPCurveFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The tests type and expect "." in decimals and "," between fields, whatever the machine's own
    // settings are.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    SetListSeparator(u',');
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
  // Shows the editor on the block and works it as a person would.
  bool Edit(TMpCurveBlock &block, const std::function<void(TMPCurveForm &)> &work, bool readOnly = false) {
    // The answerer must exist before the form is shown, because ShowMPCurveForm blocks until the
    // dialog closes and the work has to run inside that call. The result is true after OK and
    // false after Cancel.
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      if (auto *form = qobject_cast<TMPCurveForm *>(&dialog))
        work(*form);
    });
    return ShowMPCurveForm(block, {{true, "Current (A)"}, {true, "Time (s)"}}, "Fuse 63 A", readOnly, "", "");
  }
  TRecordedMessageBoxes Boxes;
};

} // namespace

TEST_F(MPCurveFormTest, OkWantsThreePointsAndStoresThemSortedByX) {
  TMpCurveBlock block = Block({});
  const bool ok = Edit(block, [&](TMPCurveForm &form) {
    TqvGrid &grid = *form.Grid();
    Type(grid, 1, "5", "1");
    Type(grid, 2, "1", "10");
    // Two points are too few, so this press only raises the message and the form stays open. The
    // third point lets the second press close it.
    Control<QPushButton>(form, "But_OK")->click();
    ASSERT_FALSE(Boxes.Texts().empty());
    EXPECT_EQ(Boxes.Texts().back(), "There must be at least 3 points defined.");
    EXPECT_TRUE(form.isVisible());
    Type(grid, 3, "2", "5");
    Control<QPushButton>(form, "But_OK")->click();
  });
  ASSERT_TRUE(ok);
  // The rows were typed as X = 5, 1, 2, and OK stores them as 1, 2, 5, each with its own Y.
  EXPECT_EQ(Points(block), (TBlockPoints{{1, 10}, {2, 5}, {5, 1}}));
  EXPECT_EQ(block.Code, 77);
  EXPECT_EQ(block.Trailing[3], 9);
}

// However the caret tries to leave an unfinished row, it stays, and the box says which
// value is missing.
TEST_F(MPCurveFormTest, AnUnfinishedRowCannotBeLeftByAnyMeans) {
  struct TCase {
    QString X, Y, Message;
  };
  const std::vector<TCase> cases{{"5", "", "The Y value must be greater than 0.0"},
                                 {"0", "3", "The X value must be greater than 0.0"}};
  using TMove = std::function<void(TqvGrid &)>;
  // setCurrentCell counts rows from 0 below the heading, while MoveTo, PressCell and Row count the
  // heading as row 0. So setCurrentCell(0, 2) is the Y cell of row 1, from where Tab and Enter
  // would go on to the next row.
  const std::vector<std::pair<const char *, TMove>> moves{
      {"program", [](TqvGrid &grid) { grid.MoveTo(1, 2); }},
      {"arrow", [](TqvGrid &grid) { QTest::keyClick(&grid, Qt::Key_Down); }},
      {"tab", [](TqvGrid &grid) {
         grid.setCurrentCell(0, 2);
         QTest::keyClick(&grid, Qt::Key_Tab);
       }},
      {"enter", [](TqvGrid &grid) {
         grid.setCurrentCell(0, 2);
         QTest::keyClick(&grid, Qt::Key_Return);
       }},
      {"mouse", [](TqvGrid &grid) { PressCell(grid, 1, 3); }},
  };
  TMpCurveBlock block = Block({});
  Edit(block, [&](TMPCurveForm &form) {
    TqvGrid &grid = *form.Grid();
    for (const TCase &c : cases) {
      for (const auto &[how, move] : moves) {
        SCOPED_TRACE(testing::Message() << c.X.toStdString() << " left by " << how);
        // Cleared for each attempt, so that the single box expected below belongs to this move and
        // not to the one before.
        Boxes.Clear();
        grid.setCurrentCell(0, 1);
        Type(grid, 1, c.X, c.Y);
        move(grid);
        EXPECT_EQ(grid.Row(), 1);
        ASSERT_EQ(Boxes.Texts().size(), 1u);
        EXPECT_EQ(Boxes.Texts()[0], c.Message);
      }
    }
  });
}

TEST_F(MPCurveFormTest, EmptyingARowMovesTheLastOneUpAndSorts) {
  TMpCurveBlock block = Block({{1, 40}, {2, 30}, {3, 20}, {4, 10}});
  Edit(block, [&](TMPCurveForm &form) {
    TqvGrid &grid = *form.Grid();
    // The caret must be in row 2 before it is emptied, since it is leaving the row that removes
    // the point.
    ASSERT_TRUE(grid.MoveTo(1, 2));
    Type(grid, 2, "", "");
    ASSERT_TRUE(grid.MoveTo(1, 3));
    EXPECT_EQ(form.EditedBlock().Count, 3);
    // The last point, X = 4, fills the gap and gives 1, 4, 3; sorting then makes it 1, 3, 4. Row 4
    // is left empty, and the highlight follows the caret to point 3.
    EXPECT_EQ(Points(form.PlotBlock()), (TBlockPoints{{1, 40}, {3, 20}, {4, 10}}));
    EXPECT_EQ(grid.GetCellText(1, 2), "3.0");
    EXPECT_EQ(grid.GetCellText(1, 3), "4.0");
    EXPECT_TRUE(grid.IsRowEmpty(4));
    EXPECT_EQ(form.Graph()->HighlightPoint(), 3);
  });
}

TEST_F(MPCurveFormTest, CancelLeavesTheCallersBlockByteForByte) {
  TMpCurveBlock block = Block({{1, 40}, {2, 30}, {3, 20}, {4, 10}});
  // Comparing bytes also catches changes a list of points would not show, such as a different
  // Code.
  const QByteArray before = block.ToBytes();
  const bool ok = Edit(block, [&](TMPCurveForm &form) {
    TqvGrid &grid = *form.Grid();
    ASSERT_TRUE(grid.MoveTo(1, 2));
    Type(grid, 2, "", "");
    ASSERT_TRUE(grid.MoveTo(1, 3)); // the edited count is now 3
    // This row is typed but never left, so Cancel is tried with one change already taken into the
    // edited block and another still only in the cells.
    Type(grid, 1, "1.5", "45");
    Control<QPushButton>(form, "But_Cancel")->click();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(block.ToBytes(), before);
}

TEST_F(MPCurveFormTest, ReadOnlyShowsOnlyClose) {
  TMpCurveBlock block = Block({{1, 40}, {2, 30}, {3, 20}});
  Edit(
      block,
      [&](TMPCurveForm &form) {
        for (const char *name : {"But_OK", "But_Clear", "But_Export", "But_Load"})
          EXPECT_FALSE(Control<QPushButton>(form, name)->isVisible()) << name;
        // Cancel is the button that remains in read-only mode, under a new caption.
        EXPECT_EQ(Control<QPushButton>(form, "But_Cancel")->text(), "&Close");
        EXPECT_FALSE(form.Grid()->Editable());
        EXPECT_EQ(form.Grid()->GetCellText(2, 3), "20.0");
      },
      true);
}

TEST_F(MPCurveFormTest, LoadSkipsCommentsAndOtherLinesAndAFailedLoadKeepsThePoints) {
  QTemporaryDir dir;
  auto write = [&](const QString &name, const QByteArray &text) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return file.fileName();
  };
  // Four lines are to be passed over or reordered: the "!" comment, the line with three fields and
  // the blank one are skipped, and the rest, X = 4, 1, 2, end up sorted.
  const QString good = write("good.csv", "! a comment\r\n1,2,3\r\n4,1\r\n1,10\r\n\r\n2,5\r\n");
  // Each of these 51 lines is valid by itself, so the load can fail only on their number.
  QByteArray many;
  for (int i = 1; i <= 51; ++i)
    many += QByteArray::number(i) + "," + QByteArray::number(100.0 / i) + "\r\n";
  const QString tooMany = write("many.csv", many);
  // The first line reads well and the second does not, so the failure comes after a point has
  // already been read.
  const QString badNumber = write("bad.csv", "1,10\r\nabc,5\r\n");

  TMpCurveBlock block = Block({{7, 70}, {8, 60}, {9, 50}});
  Edit(block, [&](TMPCurveForm &form) {
    form.LoadFromFile(good);
    EXPECT_EQ(Points(form.EditedBlock()), (TBlockPoints{{1, 10}, {2, 5}, {4, 1}}));
    // Loading replaces the points and also resets the code, which was 77 in the block handed in;
    // OK after hand editing keeps it.
    EXPECT_EQ(form.EditedBlock().Code, 0);
    EXPECT_EQ(form.Grid()->GetCellText(1, 3), "4.0");

    for (const QString &failing : {tooMany, badNumber}) {
      Boxes.Clear();
      form.LoadFromFile(failing);
      ASSERT_EQ(Boxes.Texts().size(), 1u);
      EXPECT_TRUE(Boxes.Texts()[0].contains("TMPCurveForm.LoadFromFile")) << Boxes.Texts()[0].toStdString();
      // A failed load reports once and leaves the block and the grid with the points of the good
      // file, not the 7, 8, 9 the form opened with.
      EXPECT_EQ(Points(form.EditedBlock()), (TBlockPoints{{1, 10}, {2, 5}, {4, 1}}));
      EXPECT_EQ(form.Grid()->GetCellText(1, 3), "4.0");
    }
  });
}

TEST_F(MPCurveFormTest, ExportWritesTheShownPointsUnderTheirHeadings) {
  TMpCurveBlock block = Block({{1, 40}, {2.5f, 30}, {3, 20}});
  Edit(block, [&](TMPCurveForm &form) {
    // Every heading line starts with "!", which LoadFromFile skips, and each point is a two-field
    // line of the kind it accepts.
    EXPECT_EQ(form.ExportLines(),
              QStringList({"!===========================================", "! Multi-point Fuse 63 A",
                           "! Each line represents a single point of...", "!    Current (A), Time (s)",
                           "!===========================================", "1,40", "2.5,30", "3,20"}));
  });
}

TEST(MPCurveForm, StrictDecadesGoBeyondAnExactPowerOfTen) {
  const std::vector<std::tuple<double, double, double>> cases{
      {10, 1, 100}, {5, 1, 10}, {0.5, 0.1, 1}, {100, 10, 1000}, {0.01, 0.001, 0.1}, {250, 100, 1000}};
  // An exact power of ten moves a full decade each way, 10 giving 1 and 100, so the value never
  // lies on a limit. Others take their enclosing decade: 250 gives 100 and 1000.
  for (const auto &[v, floor, ceil] : cases) {
    EXPECT_DOUBLE_EQ(TMPCurveForm::DecadeFloorStrict(v), floor) << v;
    EXPECT_DOUBLE_EQ(TMPCurveForm::DecadeCeilStrict(v), ceil) << v;
  }
}
