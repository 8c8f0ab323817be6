#include "protection/studies/PGCurrentLine.h"

#include "components/qvGrid.h"
#include "tests/support/CatalogueFixture.h"

#include <QTest>

namespace {

class PGCurrentLineTest : public CatalogueTest {
protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteCatalogue("5\t8025\t65\tCurrent (A)\n5\t8025\t67\tLine\n");
  }
};

} // namespace

TEST_F(PGCurrentLineTest, FiveLinesWithEmptySlotsAsZero) {
  TFrm_PGCurrentLine form;
  form.Setup({1500, 0, 2.5e-6, 22000, 0}, "Fault Lines");
  TqvGrid &grid = *form.Grid();
  EXPECT_EQ(form.windowTitle(), "Fault Lines");
  EXPECT_EQ(grid.RowCount(), 6);
  EXPECT_EQ(grid.GetCellText(1, 0), "Current (A)");
  EXPECT_EQ(grid.GetCellText(0, 3), "3");
  EXPECT_EQ(grid.GetCellText(1, 2), "0.0");
  EXPECT_EQ(grid.GetCellText(1, 3), "0.0");
  EXPECT_DOUBLE_EQ(grid.GetCellFloat(1, 4), 22000);
  EXPECT_EQ(grid.GetColInputFilter(1), ifPosFloat);
  form.show();
  QTRY_COMPARE(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 1);
}
