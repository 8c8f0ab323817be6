/*
 * Sets up a change event grid of three rows and five columns, fills one row from a change record
 * and compares headings, column widths and cell texts. The headings come from the message
 * catalogue, so the fixture's environment has to be in place first.
 */
#include "network/forms/ChangeEventGrid.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "tests/support/CatalogueEnvTest.h"
#include "transient/core/TransientChangeRec.h"

#include <QFontMetrics>
#include <QTableWidget>

namespace {

// The grid over the installation's message catalogue, which holds its headings.
class ChangeEventGridTest : public CatalogueEnvTest {};

} // namespace

TEST_F(ChangeEventGridTest, ShowsHeadingsAndEvents) {
  QTableWidget grid(3, 5);
  grid.resize(600, 200);
  SetupChangeEventGrid(&grid);
  const QStringList headings{"No.", "Time (s)", "Element Type", "Element Name", "Description"};
  for (int c = 0; c < 5; ++c)
    EXPECT_EQ(grid.item(0, c)->text(), headings[c]);
  // Widths follow the grid's own font: the pixel width of a sample text plus 6, so they hold for
  // whatever font the machine supplies.
  const QFontMetrics metrics = grid.fontMetrics();
  EXPECT_EQ(grid.columnWidth(0), metrics.horizontalAdvance("No.") + 6);
  EXPECT_EQ(grid.columnWidth(1), metrics.horizontalAdvance("XXXXX") + 6);
  EXPECT_EQ(grid.columnWidth(2), metrics.horizontalAdvance("XXXXXXXXXXXXXXXX") + 6);
  EXPECT_EQ(grid.columnWidth(3), metrics.horizontalAdvance("XXXXXXXXXXXX") + 6);

  TTransientChangeRec e;
  e.SetTime(0.25f);
  e.SetTypeCode(tcSwitch);
  e.SetKind(1);
  e.SetSeqNo(3);
  e.SetCaption("Switch opens");
  e.SetElementName("CB 3");
  // The first column shows the 1 passed here, not the record's sequence number 3.
  FillChangeEventRow(&grid, 1, 1, e);
  const QStringList row{"1", FloatToGeneral5(0.25), ElementTypeName(tcSwitch, 0), "CB 3", "Switch opens"};
  for (int c = 0; c < 5; ++c)
    EXPECT_EQ(grid.item(1, c)->text(), row[c]);
}
