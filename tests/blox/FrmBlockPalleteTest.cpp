#include "blox/FrmBlockPallete.h"

#include "blox/core/BloxSignal.h"
#include "components/foundation/zrNavigationPane.h"
#include "tests/support/BloxWindowFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QStringList GeneralPages{"Functions", "Inputs and Outputs", "Laplace", "Operators", "Special", "Trigometric Functions"};

class BlockPalleteTest : public BloxWindowTest {
protected:
  // The palette of a diagram of the model type, shown.
  std::unique_ptr<TFrm_BlockPallete> Palette(uint8_t ASimType) {
    if (!Main)
      Start().FileOpen(LoopText());
    Window().Diagram()->SimType = ASimType;
    auto palette = std::make_unique<TFrm_BlockPallete>(*Main);
    palette->show();
    return palette;
  }
  static QStringList Offered(const TFrm_BlockPallete &APalette) {
    QStringList captions;
    for (int i = 0; i < APalette.NavigationPane()->ButtonCount(); ++i)
      captions << APalette.NavigationPane()->GetButton(i)->Caption();
    return captions;
  }
  static bool Shown(const TFrm_BlockPallete &APalette, const char *AButton) {
    auto *button = APalette.findChild<QToolButton *>(AButton);
    EXPECT_NE(button, nullptr) << AButton;
    return button && !button->isHidden();
  }
};

} // namespace

TEST_F(BlockPalleteTest, EachModelTypeIsOfferedItsPagesInCaptionOrder) {
  const struct {
    uint8_t SimType;
    QStringList Extra;
  } cases[] = {{0, {"AVR"}},
               {1, {"Gas Turbines", "Governor"}},
               {2, {"Wind Turbines"}},
               {3, {}},
               {4, {}},
               {5, {"Wind Turbines"}},
               {7, {}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.SimType);
    auto palette = Palette(c.SimType);
    QStringList expected = GeneralPages + c.Extra;
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(Offered(*palette), expected);
  }
}

TEST_F(BlockPalleteTest, SignalAndLookupButtonsFollowTheModelType) {
  ASSERT_EQ(TargetSignals().CountForSimType(0), 0);
  const struct {
    uint8_t SimType;
    bool Lookup, External, Control;
  } cases[] = {{0, false, false, ControlInputSignals().CountForSimType(0) > 0},
               {3, true, TargetSignals().CountForSimType(3) > 0, ControlInputSignals().CountForSimType(3) > 0},
               {1, false, TargetSignals().CountForSimType(1) > 0, ControlInputSignals().CountForSimType(1) > 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.SimType);
    auto palette = Palette(c.SimType);
    EXPECT_EQ(Shown(*palette, "sp2DLookUp"), c.Lookup);
    EXPECT_EQ(Shown(*palette, "spExternalParameter"), c.External);
    EXPECT_EQ(Shown(*palette, "spControlInput"), c.Control);
    EXPECT_TRUE(Shown(*palette, "spInputSignal"));
    EXPECT_TRUE(Shown(*palette, "sp4PieceLinear") && Shown(*palette, "sp10PieceLinear"));
  }
}

TEST_F(BlockPalleteTest, TheLastPageIsRememberedAndOneBeyondTheButtonsSelectsNone) {
  {
    auto governor = Palette(1);
    ASSERT_EQ(governor->NavigationPane()->ButtonCount(), 8);
    governor->NavigationPane()->SelectButton(governor->NavigationPane()->GetButton(7));
    EXPECT_EQ(governor->HeaderPanel()->Label()->text(), " Trigometric Functions");
    governor->reject();
  }
  auto again = Palette(1);
  EXPECT_EQ(again->NavigationPane()->SelectedIndex(), 7);
  EXPECT_EQ(again->PageControl()->currentWidget()->objectName(), "Tab_TrigFunctions");
  again->reject();
  auto shunt = Palette(3);
  EXPECT_EQ(shunt->NavigationPane()->ButtonCount(), 6);
  EXPECT_EQ(shunt->NavigationPane()->SelectedButton(), nullptr);
}

TEST_F(BlockPalleteTest, AddBlockPlacesThePressedKindAndConnectModeRefusesIt) {
  TModalDialogAnswerer press([](QDialog &APalette) { APalette.findChild<QToolButton *>("spGain")->click(); });
  Start().FileOpen(LoopText());
  Main->Action("msiAddBlock")->trigger();
  ASSERT_EQ(press.Seen, QStringList{"Frm_BlockPallete"});
  EXPECT_EQ(Main->FormMode(), FrmMode_Add);
  ASSERT_NE(Window().NewBlock(), nullptr);
  EXPECT_EQ(Window().NewBlock()->bCode, bGain);
  QTest::mouseMove(Window().viewport(), At(420, 300));
  Click(At(420, 300));
  ASSERT_EQ(Window().Diagram()->Blocks.Count(), 5);
  EXPECT_EQ(Window().Diagram()->Blocks.At(4)->bCode, bGain);

  Main->SetFormMode(FrmMode_Norm);
  Main->ToggleConnectionMode();
  ASSERT_EQ(Main->FormMode(), FrmMode_Conn);
  auto palette = Palette(0);
  palette->findChild<QToolButton *>("spGain")->click();
  EXPECT_EQ(Texts().back(), "In Connect Mode : Cannot Add a block in this mode");
  EXPECT_TRUE(palette->isVisible());
  EXPECT_EQ(Window().NewBlock(), nullptr);
}

// The palette of a governor model, left in build/renders to be looked at.
TEST_F(BlockPalleteTest, RendersTheGovernorPalette) {
  auto palette = Palette(1);
  palette->NavigationPane()->SelectButton(palette->NavigationPane()->GetButton(2));
  QApplication::processEvents();
  const QString folder = QString::fromUtf8(sourcepaths::RenderDir());
  QDir().mkpath(folder);
  EXPECT_TRUE(palette->grab().save(folder + "/blox_palette.png"));
}
