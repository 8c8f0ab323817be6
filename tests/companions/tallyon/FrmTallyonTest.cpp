#include "companions/tallyon/FrmTallyon.h"

#include "companions/tallyon/Tallyon.h"
#include "components/foundation/qvPanels.h"
#include "office/qvTableGrid.h"
#include "tests/support/KeyUsageFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class FrmTallyonTest : public KeyUsageTest {
protected:
  void SetUp() override {
    KeyUsageTest::SetUp();
    Window = std::make_unique<TFrm_Tallyon>();
  }
  // The window as the library's entry leaves it once its first scan has run.
  void Open(int ANetId) {
    Window->SetDatabase(NetsFolder(), "Grid");
    Window->SetNetwork(ANetId);
    Window->Timer1Timer();
  }
  QStringList Column(int ACol) const {
    QStringList cells;
    const TqvTableGrid &grid = Window->Grid();
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row)
      cells << grid.GetCellAsString(ACol, row);
    return cells;
  }
  std::unique_ptr<TFrm_Tallyon> Window;
};

TEST_F(FrmTallyonTest, WithoutANetworkTheFirstByNameIsScannedAndUsedKeysAreGreen) {
  AddKey(LibFolder(), "Lib", 2, "CAB-A", tcCable, 0, 2);
  AddKey(LibFolder(), "Lib", 3, "CAB-B", tcCable, 0, 1, "desc", KeyStatusDeleted);
  Nets().AddNetwork(7, "Works", LibFolder() + "Other");
  Nets().AddNetwork(9, "Alpha", LibFolder() + "Lib");
  AddSlot(9, 1, 1, 2, 1, 1);
  Open(0);
  EXPECT_EQ(Window->Combo_NetName->currentText(), "Alpha");
  ASSERT_EQ(Window->Combo_LibName->count(), 1);
  EXPECT_EQ(Window->Combo_LibName->currentText(), "Lib");
  EXPECT_EQ(Window->Combo_LibName->currentData().toInt(), 1);
  // The header key is never listed.
  ASSERT_EQ(Column(0), (QStringList{"CAB-A", "CAB-B"}));
  EXPECT_EQ(Column(4), (QStringList{"Yes", "No"}));
  EXPECT_EQ(Column(5), (QStringList{"1", ""}));
  EXPECT_EQ(Column(6), (QStringList{"No", "Yes"}));
  const TqvTableGrid &grid = Window->Grid();
  const int first = grid.FixedRows();
  EXPECT_EQ(grid.GetCellColour(4, first), 0x008000);
  EXPECT_EQ(grid.GetCellColour(4, first + 1), clRed);
  EXPECT_EQ(grid.GetCellColour(6, first + 1), 6053069);
  EXPECT_TRUE(Window->But_Delete->isEnabled());
  EXPECT_EQ(Window->windowTitle(), "Tallyon Summary");
}

// A network whose first entry is empty lists its second library alone, and the scan reads that
// library from the second entry's folder.
TEST_F(FrmTallyonTest, AnEmptyFirstEntryScansTheSecondLibraryInItsOwnFolder) {
  MakeLibrary(Root() + "/second/", "Far");
  AddKey(Root() + "/second/", "Far", 2, "FAR-KEY", tcLine, 0, 1);
  Nets().AddNetwork(1, "Feeder", QString(), Root() + "/second/Far");
  AddSlot(1, 1, 2, 2, 1, 2);
  Open(1);
  ASSERT_EQ(Window->Combo_LibName->count(), 1);
  EXPECT_EQ(Window->Combo_LibName->currentData().toInt(), 2);
  ASSERT_EQ(Column(0), QStringList{"FAR-KEY"});
  EXPECT_EQ(Column(4), QStringList{"Yes"});
  EXPECT_EQ(Window->Tallyon().LibraryDatabase(), Root() + "/second/");
}

// Hiding unused keys filters what the last scan found: a key used since is not picked up until
// the next scan.
TEST_F(FrmTallyonTest, HidingUnusedKeysFiltersTheLastScanWithoutScanningAgain) {
  AddKey(LibFolder(), "Lib", 2, "USED", tcCable, 0, 1);
  AddKey(LibFolder(), "Lib", 3, "FREE", tcCable, 0, 1);
  Nets().AddNetwork(1, "Feeder", LibFolder() + "Lib");
  AddSlot(1, 1, 1, 2, 1, 1);
  Open(1);
  AddSlot(1, 2, 1, 3, 1, 1);
  Window->Check_Unused->click();
  EXPECT_EQ(Column(0), QStringList{"USED"});
  Window->Check_Unused->click();
  EXPECT_EQ(Column(0), (QStringList{"FREE", "USED"}));
  EXPECT_EQ(Column(4), (QStringList{"No", "Yes"}));
}

TEST_F(FrmTallyonTest, ALibraryWithoutKeysLeavesDeleteDisabled) {
  Nets().AddNetwork(1, "Feeder", LibFolder() + "Lib");
  Window->SetShowDelete(true);
  Open(1);
  EXPECT_EQ(Window->Grid().NumberOfRows(), 1);
  EXPECT_FALSE(Window->But_Delete->isEnabled());
}

TEST_F(FrmTallyonTest, DeletingUnusedKeysSaysHowManyAndScansAgain) {
  AddKey(LibFolder(), "Lib", 2, "USED", tcCable, 0, 1);
  AddKey(LibFolder(), "Lib", 3, "FREE", tcCable, 0, 1);
  Nets().AddNetwork(1, "Feeder", LibFolder() + "Lib");
  AddSlot(1, 1, 1, 2, 1, 1);
  Window->SetShowDelete(true);
  Open(1);
  Boxes.QueueAnswer(mbNo);
  Window->But_Delete->click();
  EXPECT_EQ(Column(0), (QStringList{"FREE", "USED"}));
  Boxes.QueueAnswer(mbYes);
  Window->But_Delete->click();
  EXPECT_EQ(Column(0), QStringList{"USED"});
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{"Are you sure you want to delete all unused keys from the library?",
                                                 "Are you sure you want to delete all unused keys from the library?",
                                                 "1 rows deleted"}));
}

// The colours chosen in the options take effect on the table at once and are kept for the
// next window.
TEST_F(FrmTallyonTest, ChosenColoursRecolourTheTableAndAreKept) {
  AddKey(LibFolder(), "Lib", 2, "FREE", tcCable, 0, 1);
  Nets().AddNetwork(1, "Feeder", LibFolder() + "Lib");
  Open(1);
  TModalDialogAnswerer answerer([](QDialog &ADialog) {
    auto &options = static_cast<TFrm_KeyUsageOptions &>(ADialog);
    options.Col_KeyNotUsed->SetColour(clYellow);
    options.Col_EvenRow->SetColour(clWhite);
    options.accept();
  });
  Window->But_OptionsClick();
  EXPECT_EQ(answerer.Seen, QStringList{"Frm_KeyUsageOptions"});
  EXPECT_EQ(Window->Grid().GetCellColour(4, Window->Grid().FixedRows()), clYellow);
  EXPECT_EQ(Window->Grid().Config().EvenRowColour, clWhite);
  Window->close();
  Window.reset();
  TFrm_Tallyon again;
  EXPECT_EQ(again.Colours().KeyNotUsed, clYellow);
  EXPECT_EQ(again.Colours().KeyUsed, 0x008000);
}

} // namespace

namespace {

// A folder that exists but holds no network database is said so, and leaves nothing to scan.
TEST_F(FrmTallyonTest, ADatabaseWithoutItsTablesIsSaidAndScansNothing) {
  Window->SetDatabase(LibFolder(), "Missing");
  Window->SetNetwork(0);
  Window->Timer1Timer();
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("Missing_NT")) << Boxes.Texts()[0].toStdString();
  EXPECT_EQ(Window->Combo_NetName->count(), 0);
  EXPECT_EQ(Window->Combo_LibName->count(), 0);
  EXPECT_TRUE(Window->Tallyon().LibraryKeys().empty());
}

} // namespace
