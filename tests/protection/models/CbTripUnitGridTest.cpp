/*
 * Fills a grid from a list of trip unit combinations, first with none and then with three, and
 * checks that it cannot be edited, ends in an empty row and gives each combination's description
 * as the hint of its row.
 */
#include "protection/models/CbTripUnitGrid.h"

#include "protection/models/core/CbLibData.h"

#include <gtest/gtest.h>

#include <memory>

TEST(CbTripUnitGrid, OneRowPerCombinationAndAnEmptyRowEachHintedByItsDescription) {
  const QString longDescription =
      QStringLiteral("Electronic trip unit with long-time, short-time and instantaneous elements and ground fault");
  struct TCase {
    QStringList Names;
    // The heading and the empty last row add two to the number of names: none gives 2, three give
    // 5.
    int Rows; // the heading included
  };
  for (const TCase &c : {TCase{{}, 2}, TCase{{"LSI", "LSIG", "LI"}, 5}}) {
    TCbTripUnitColl tripUnits;
    for (const QString &name : c.Names) {
      auto combination = std::make_unique<TCbTripUnit>();
      combination->SetName(name);
      combination->SetDescription(name == "LSIG" ? longDescription : name + " unit");
      tripUnits.AddCombination(std::move(combination));
    }
    QWidget form;
    TCbTripUnitGrid grid(&form);
    grid.SetTripUnits(&tripUnits);
    grid.Fill();
    ASSERT_EQ(grid.RowCount(), c.Rows) << c.Names.join(' ').toStdString();
    EXPECT_EQ(grid.GetCellText(0, 0), "Name");
    EXPECT_EQ(grid.GetCellText(0, c.Rows - 1), "") << "the last row is empty";
    for (int row = 1; row < c.Rows - 1; ++row) {
      // The row is matched to its combination by the texts of its first two columns, so the check
      // does not depend on the order of the rows.
      const int index = tripUnits.IndexOfNames(grid.GetCellText(0, row), grid.GetCellText(1, row));
      ASSERT_GE(index, 0);
      EXPECT_EQ(grid.GetRowHint(row), tripUnits.GetItem(index)->Description()) << "shown whole";
    }
    EXPECT_FALSE(grid.Editable());
  }
}
