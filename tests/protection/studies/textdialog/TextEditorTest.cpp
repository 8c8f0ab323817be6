#include "protection/studies/textdialog/TextEditor.h"

#include "components/qvFontDialog.h"
#include "tests/support/Controls.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TColor ButtonFaceColour() { return QColorToColour(QApplication::palette().color(QPalette::Button)); }

} // namespace

TEST(TextEditDialog, SetupComesBackThroughTheResults) {
  struct TCase {
    int Flags;
    int Angle;
    TColor Background;
    int FlagsBack;
    TColor BackgroundBack;
  };
  const TCase cases[] = {
      {1 | 4, 0, TTextEditDialog::NoBackground, 1 | 4, TTextEditDialog::NoBackground}, // transparent
      {2 | 8 | 16, 90, 0x00FFFF, 2 | 8 | 16, 0x00FFFF},                                // opaque yellow
      {16, 270, TTextEditDialog::NoBackground, 16, TTextEditDialog::NoBackground},     // opaque, no colour
      // A colour releases Transparent, but the button face colour reads back as none.
      {0, 180, ButtonFaceColour(), 16, TTextEditDialog::NoBackground},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Flags);
    TTextEditDialog dialog;
    dialog.Setup("Feeder [User]", "Arial", 12, 0x0000FF, c.Flags, c.Angle, c.Background);
    EXPECT_EQ(dialog.GetStyleFlags(), c.FlagsBack);
    EXPECT_EQ(dialog.GetAngle(), c.Angle);
    EXPECT_EQ(dialog.GetBackgroundColour(), c.BackgroundBack);
    EXPECT_EQ(dialog.Text(), "Feeder [User]");
    EXPECT_EQ(dialog.Font().family(), "Arial");
    EXPECT_EQ(dialog.Font().pointSize(), 12);
    EXPECT_EQ(dialog.FontColour(), 0x0000FF);
  }
}

TEST(TextEditDialog, TransparentClearsTheBackgroundAndAColourReleasesIt) {
  TTextEditDialog dialog;
  dialog.Setup("T", "Arial", 10, 0, 16, 0, 0x00FF00);
  auto *transparent = Control<QAction>(dialog, "actTransparent");
  auto *panel = Control<QLabel>(dialog, "Pan_BgColour");
  EXPECT_FALSE(transparent->isChecked());
  EXPECT_TRUE(panel->text().isEmpty());

  transparent->trigger();
  EXPECT_EQ(dialog.GetBackgroundColour(), TTextEditDialog::NoBackground);
  EXPECT_EQ(panel->text(), "None");
  EXPECT_EQ(dialog.GetStyleFlags() & 16, 0);
  EXPECT_TRUE(Control<QWidget>(dialog, "But_ClearHighlightColour")->isHidden());

  dialog.SetBackgroundColour(0x0000FF);
  EXPECT_FALSE(transparent->isChecked());
  EXPECT_EQ(dialog.GetStyleFlags() & 16, 16);
  EXPECT_EQ(dialog.GetBackgroundColour(), 0x0000FF);
  EXPECT_FALSE(Control<QWidget>(dialog, "But_ClearHighlightColour")->isHidden());
}

TEST(TextEditDialog, StyleButtonsChangeTheFontAndRotateGoesRoundInQuarterTurns) {
  TTextEditDialog dialog;
  dialog.Setup("T", "Arial", 10, 0, 16, 270, TTextEditDialog::NoBackground);
  Control<QAction>(dialog, "actBold")->trigger();
  Control<QAction>(dialog, "actStrikeout")->trigger();
  EXPECT_TRUE(dialog.Font().bold());
  EXPECT_TRUE(dialog.Font().strikeOut());
  EXPECT_EQ(dialog.GetStyleFlags(), 1 | 8 | 16);
  auto *rotate = Control<QToolButton>(dialog, "tBut_Rotate");
  std::vector<int> angles;
  for (int i = 0; i < 4; ++i) {
    rotate->click();
    angles.push_back(dialog.GetAngle());
  }
  EXPECT_EQ(angles, (std::vector<int>{0, 90, 180, 270}));
}
