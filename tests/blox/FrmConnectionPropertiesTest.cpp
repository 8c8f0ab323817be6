#include "blox/FrmConnectionProperties.h"

#include "components/foundation/qvPanels.h"
#include "protection/models/LineEndComboBox.h"
#include "tests/support/BloxWindowFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(ConnectionPreview, TheLinesAndSymbolsFollowThePaintBoxsSize) {
  const struct {
    QSize Box;
    TConnectionPreview Expected;
  } cases[] = {
      // 155 x 110: the halves 77 and 55, the far margins at 140 and 95.
      {{155, 110},
       {{15, 55, 140, 55}, {77, 55, 77, 95}, {140, 55, 15, 55}, {15, 55, 140, 55}, {77, 95, 77, 55}}},
      {{101, 51}, {{15, 25, 86, 25}, {50, 25, 50, 36}, {86, 25, 15, 25}, {15, 25, 86, 25}, {50, 36, 50, 25}}},
  };
  for (const auto &c : cases) {
    const TConnectionPreview g = ConnectionPreviewGeometry(c.Box);
    EXPECT_EQ(g.Horizontal, c.Expected.Horizontal);
    EXPECT_EQ(g.Vertical, c.Expected.Vertical);
    EXPECT_EQ(g.Start, c.Expected.Start) << "points left, onto the start";
    EXPECT_EQ(g.End, c.Expected.End) << "points right, onto the end";
    EXPECT_EQ(g.Joint, c.Expected.Joint) << "points up the vertical line";
  }
}

namespace {

class ConnectionPropertiesTest : public BloxWindowTest {};

} // namespace

TEST_F(ConnectionPropertiesTest, AnArrowHeadSavedAsStartSymbolShowsNothingAndOKStoresNone) {
  UserOptions()->cnStartSymbol = 3;
  UserOptions()->cnEndSymbol = 5;
  UserOptions()->cnSymbolSize = 2;
  TFrm_ConnectionProperties dialog(nullptr);
  EXPECT_EQ(dialog.StartList()->currentIndex(), -1);
  EXPECT_EQ(dialog.EndList()->GetSymbol(), 5);
  EXPECT_EQ(dialog.JointList()->GetSymbol(), 9);
  EXPECT_EQ(dialog.SizeList()->currentText(), "Large");
  EXPECT_EQ(dialog.JointList()->count(), 7) << "no arrow heads at a joint";
  dialog.findChild<QPushButton *>("But_OK")->click();
  EXPECT_EQ(UserOptions()->cnStartSymbol, 0);
  EXPECT_EQ(TUserOptions().cnStartSymbol, 0) << "saved at once";
  EXPECT_EQ(TUserOptions().cnSymbolSize, 2);
}

TEST_F(ConnectionPropertiesTest, ANewColourReachesTheListsAndThePreviewAndCancelKeepsTheOptions) {
  const TColor before = UserOptions()->cnColor;
  TFrm_ConnectionProperties dialog(nullptr);
  dialog.ColourPanel()->SetColour(clRed);
  emit dialog.ColourPanel()->NewColourConfirm();
  EXPECT_EQ(dialog.EndList()->LineEndColour(), clRed);
  EXPECT_EQ(dialog.JointSymbol().Colour, clRed);
  dialog.EndList()->SetSymbol(8);
  EXPECT_EQ(dialog.EndSymbol().Style, 8);
  dialog.reject();
  EXPECT_EQ(UserOptions()->cnColor, before);
  EXPECT_EQ(UserOptions()->cnEndSymbol, 3);
  const QString folder = QString::fromUtf8(sourcepaths::RenderDir());
  QDir().mkpath(folder);
  EXPECT_TRUE(dialog.grab().save(folder + "/blox_connection_properties.png"));
}

TEST_F(ConnectionPropertiesTest, OKInToolsConnectionsGivesTheDiagramsConnectionsTheNewSymbols) {
  const TModalDialogAnswerer answer([](QDialog &ADialog) {
    auto &dialog = static_cast<TFrm_ConnectionProperties &>(ADialog);
    dialog.EndList()->SetSymbol(7);
    dialog.findChild<QPushButton *>("But_OK")->click();
  });
  Start().FileOpen(LoopText());
  Main->Action("msiConnections")->trigger();
  ASSERT_GT(Window().Diagram()->Connections.Count(), 0);
  for (int i = 0; i < Window().Diagram()->Connections.Count(); ++i)
    EXPECT_EQ(Window().Diagram()->Connections.GetConnection(i)->EndSymbol.Style, 7);
  EXPECT_EQ(BloxOptions().EndSymbol, 7);
}
