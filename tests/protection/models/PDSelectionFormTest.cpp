/*
 * Tests the device selection form both directly and through the two functions that show it
 * modally. A table of entries fills the grid, presses change the ticks there, and only OK copies
 * them back. The mode decides whether one or several devices may be ticked and whether the show-ID
 * column is visible. Grid row n holds entry n - 1, because row 0 is the heading.
 */
#include "protection/models/PDSelectionForm.h"

#include "components/qvGrid.h"
#include "tests/support/GridClicks.h"
#include "network/Network.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Relays R1 to R12; R2 ticked, R3's identifier shown.
TPDSelectionTable SelectionTable() {
  TPDSelectionTable table;
  // The fields are, in order, the tick, the name, the kind and the show-ID tick.
  for (int i = 0; i < PDSelectionMaxEntries; ++i)
    table[size_t(i)] = {i == 1, QString("R%1").arg(i + 1), QStringLiteral("Relay (IEC 255 Equation)"), i == 2};
  return table;
}

TqvGrid &GridOf(QWidget &form) { return *form.findChild<TqvGrid *>("Grid"); }

// Works the next modal dialog the way a person would, then presses OK or Cancel.
void WhenShown(const std::function<void(TPDSelectionForm &)> &work, const char *button) {
  // Call this before the form is shown: the timer fires once an event loop runs, and that is the
  // modal form's own loop. The work and button name are captured by copy because WhenShown has
  // returned by then.
  QTimer::singleShot(0, [work, button] {
    auto *form = qobject_cast<TPDSelectionForm *>(QApplication::activeModalWidget());
    ASSERT_TRUE(form);
    work(*form);
    form->findChild<QPushButton *>(button)->click();
  });
}

TEST(PDSelectionForm, MoreThanTenEntriesShowTen) {
  const TPDSelectionTable table = SelectionTable();
  // The count of 12 is above PDSelectionMaxEntries, so the grid stops at row 10 plus its heading.
  TPDSelectionForm form(nullptr, table, 12, pdmSeveral);
  TqvGrid &grid = GridOf(form);
  EXPECT_EQ(grid.RowCount(), PDSelectionMaxEntries + 1);
  EXPECT_EQ(grid.GetCellText(1, 10), "R10");
  EXPECT_EQ(grid.GetCellText(1, 0), "Device Name");
  EXPECT_TRUE(grid.GetCellTicked(0, 2));
  EXPECT_TRUE(grid.isColumnHidden(3));
}

// Ticking a second device in the one-device modes unticks the first; clicking a name makes its
// row the ticked one, and clicking it again keeps it so.
TEST(PDSelectionForm, OneDeviceModesKeepASingleTick) {
  for (int mode : {pdmOne, pdmOneWithShowID}) {
    const TPDSelectionTable table = SelectionTable();
    TPDSelectionForm form(nullptr, table, 4, mode);
    form.show();
    TqvGrid &grid = GridOf(form);
    EXPECT_EQ(grid.isColumnHidden(3), mode == pdmOne) << mode;
    // PressCell takes the column first, then the row. Row 2 starts ticked, so ticking row 4 must
    // clear it.
    PressCell(grid, 0, 4);
    EXPECT_TRUE(grid.GetCellTicked(0, 4)) << mode;
    EXPECT_FALSE(grid.GetCellTicked(0, 2)) << mode;
    PressCell(grid, 1, 1);
    EXPECT_TRUE(grid.GetCellTicked(0, 1)) << mode;
    EXPECT_FALSE(grid.GetCellTicked(0, 4)) << mode;
    // A press on the kind column of the row already ticked must not untick it, or the form would
    // be left with no device.
    PressCell(grid, 2, 1);
    EXPECT_TRUE(grid.GetCellTicked(0, 1)) << mode;
    EXPECT_EQ(grid.GetCellTicked(0, 2) + grid.GetCellTicked(0, 3) + grid.GetCellTicked(0, 4), 0) << mode;
  }
}

TEST(PDSelectionForm, SeveralTicksAndShowIDTicksSurviveOK) {
  TPDSelectionTable table = SelectionTable();
  WhenShown(
      [](TPDSelectionForm &form) {
        // Presses on the name, the tick box and the kind all toggle in this mode: R1 and R3 become
        // ticked, and R2, ticked at the start, is cleared.
        PressCell(GridOf(form), 1, 1);
        PressCell(GridOf(form), 0, 3);
        PressCell(GridOf(form), 2, 2);
      },
      "OKButton");
  ASSERT_TRUE(ShowPDSelectionForm(table, 3, pdmSeveral, "Choose the devices", "Devices"));
  EXPECT_TRUE(table[0].Selected);
  EXPECT_FALSE(table[1].Selected);
  EXPECT_TRUE(table[2].Selected);
  EXPECT_TRUE(table[2].ShowID) << "the show-ID ticks are returned only in mode 1";

  WhenShown(
      [](TPDSelectionForm &form) {
        // Column 3 holds the show-ID ticks, which toggle separately from the choice of device: R2
        // gains its tick and R3 loses the one it came with.
        PressCell(GridOf(form), 3, 2);
        PressCell(GridOf(form), 3, 3);
      },
      "OKButton");
  ASSERT_TRUE(ShowPDSelectionForm(table, 3, pdmOneWithShowID, "Choose the device", "Devices"));
  EXPECT_TRUE(table[1].ShowID);
  EXPECT_FALSE(table[2].ShowID);
}

TEST(PDSelectionForm, CancelLeavesTheTableAsItWas) {
  TPDSelectionTable table = SelectionTable();
  const TPDSelectionTable before = table;
  WhenShown(
      [](TPDSelectionForm &form) {
        // R1 is ticked and R2 unticked, so a table written back by mistake would differ in two
        // entries.
        PressCell(GridOf(form), 1, 1);
        PressCell(GridOf(form), 1, 2);
        EXPECT_EQ(form.findChild<QLabel *>("Panel1")->text(), "  Which devices?");
        EXPECT_EQ(form.windowTitle(), "Devices");
      },
      "CancelButton");
  EXPECT_FALSE(ShowPDSelectionForm(table, 3, pdmSeveral, "Which devices?", "Devices"));
  for (int i = 0; i < PDSelectionMaxEntries; ++i) {
    EXPECT_EQ(table[size_t(i)].Selected, before[size_t(i)].Selected) << i;
    EXPECT_EQ(table[size_t(i)].ShowID, before[size_t(i)].ShowID) << i;
  }
}

// The network's choice among stacked devices goes through the form: its names and kinds shown
// under its caption and prompt, the tick chosen taken back; Cancel keeps the entries.
TEST(PDSelectionForm, TheNetworksDevicePickerShowsTheFormAndTakesItsTick) {
  // Only three entries are filled and the count passed is 3; the rest stay zeroed. The last field
  // is HitIndex, which must come back unchanged beside the tick.
  std::array<TDevicePickEntry, PDSelectionMaxEntries> entries{};
  for (int i = 0; i < 3; ++i)
    entries[size_t(i)] = {uint8_t(i == 0), QString("R%1").arg(i + 1), QStringLiteral("Fuse"), i};
  WhenShown(
      [](TPDSelectionForm &form) {
        EXPECT_EQ(form.windowTitle(), "Protection Device");
        EXPECT_EQ(form.findChild<QLabel *>("Panel1")->text(), "  Which device?");
        EXPECT_EQ(GridOf(form).GetCellText(1, 3), "R3");
        EXPECT_EQ(GridOf(form).GetCellText(2, 3), "Fuse");
        PressCell(GridOf(form), 0, 3);
      },
      "OKButton");
  ASSERT_TRUE(PickDevicesWithForm(entries, 3, pdmOne, "Protection Device", "Which device?"));
  EXPECT_EQ(entries[0].Selected, 0);
  EXPECT_EQ(entries[2].Selected, 1);
  EXPECT_EQ(entries[2].HitIndex, 2);

  // R3 is ticked from the first round. Ticking R1 would move the tick, but Cancel drops that.
  WhenShown([](TPDSelectionForm &form) { PressCell(GridOf(form), 0, 1); }, "CancelButton");
  EXPECT_FALSE(PickDevicesWithForm(entries, 3, pdmOne, "Protection Device", "Which device?"));
  EXPECT_EQ(entries[0].Selected, 0);
  EXPECT_EQ(entries[2].Selected, 1);
}

} // namespace
