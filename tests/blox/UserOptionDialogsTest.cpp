#include "blox/UserOptionDialogs.h"

#include "components/ValidatedEdits.h"
#include "components/foundation/qvPanels.h"
#include "tests/support/BloxWindowFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

class UserOptionDialogsTest : public BloxWindowTest {
protected:
  static void ClickOK(QDialog &ADialog) { ADialog.findChild<QPushButton *>("But_OK")->click(); }
};

} // namespace

TEST_F(UserOptionDialogsTest, ColoursAreSavedOnOKAndLeftAloneOnCancel) {
  TUserOptions &o = *UserOptions();
  {
    TfrmUserColors colours(nullptr, o);
    EXPECT_EQ(colours.Panel("ZwColor")->Colour(), o.ZwColor);
    colours.Panel("bgColor")->SetColour(clYellow);
    colours.reject();
  }
  EXPECT_EQ(o.bgColor, clWhite);
  TfrmUserColors colours(nullptr, o);
  colours.Panel("bgColor")->SetColour(clYellow);
  colours.Panel("cnColor")->SetColour(TColor(0x008000));
  ClickOK(colours);
  EXPECT_EQ(o.bgColor, clYellow);
  EXPECT_EQ(TUserOptions().cnColor, TColor(0x008000)) << "saved at once";
}

TEST_F(UserOptionDialogsTest, OKRefusesASpacingOutsideTheArrowButtonsRange) {
  const struct {
    const char *Edit;
    const char *Text;
  } cases[] = {{"Ed_XSpace", "The horizontal spacing value you have entered exceeds the permitted range of 4 to 10"},
               {"Ed_YSpace", "The vertical spacing value you have entered exceeds the permitted range of 4 to 10"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Edit);
    Boxes.Clear();
    TfrmGridSetup grid(nullptr, *UserOptions());
    grid.show();
    grid.findChild<TqvIntegerEdit *>(c.Edit)->SetValue(20);
    ClickOK(grid);
    EXPECT_EQ(Texts(), std::vector<QString>{c.Text});
    EXPECT_TRUE(grid.isVisible());
    EXPECT_EQ(UserOptions()->XSpace, 10);
    EXPECT_EQ(UserOptions()->YSpace, 10);
  }
}

TEST_F(UserOptionDialogsTest, AStyleIsWrittenAtOnceAndTheGridCommandAppliesTheRest) {
  UserOptions()->tpGrid = 7;
  Start().FileOpen(LoopText());
  {
    const TModalDialogAnswerer cancel([](QDialog &ADialog) {
      EXPECT_TRUE(ADialog.findChild<QRadioButton *>("rb_Cross")->isChecked()) << "an unknown style shows as cross";
      ADialog.findChild<QRadioButton *>("rb_Solid")->click();
      ADialog.findChild<TqvIntegerEdit *>("Ed_XSpace")->SetValue(8);
      ADialog.findChild<QCheckBox *>("cb_SnapToGrid")->setChecked(false);
      ADialog.reject();
    });
    Main->Action("msiGridOptions")->trigger();
  }
  EXPECT_EQ(UserOptions()->tpGrid, 1) << "Cancel keeps the style";
  EXPECT_EQ(UserOptions()->XSpace, 10);
  EXPECT_TRUE(UserOptions()->SnapToGrid);

  const TModalDialogAnswerer ok([](QDialog &ADialog) {
    ADialog.findChild<TqvIntegerEdit *>("Ed_XSpace")->SetValue(8);
    ADialog.findChild<QCheckBox *>("cb_SnapToGrid")->setChecked(false);
    ClickOK(ADialog);
  });
  Main->Action("msiGridOptions")->trigger();
  EXPECT_EQ(UserOptions()->XSpace, 8);
  EXPECT_EQ(BloxOptions().GridSpacingX, 8);
  EXPECT_FALSE(BloxOptions().SnapToGridOn);
  EXPECT_FALSE(Main->Action("sbSnap")->isChecked());
}

TEST_F(UserOptionDialogsTest, ToolbarSwitchesReachTheToolPanels) {
  const TModalDialogAnswerer answer([](QDialog &ADialog) {
    ADialog.findChild<QCheckBox *>("cb_View")->setChecked(false);
    ClickOK(ADialog);
  });
  Start();
  Main->Action("msiToolbars")->trigger();
  EXPECT_FALSE(UserOptions()->tbZoom);
  EXPECT_FALSE(Main->Action("msiTbView")->isChecked());
  EXPECT_FALSE(TUserOptions().tbZoom) << "saved";
  UserOptions()->tbZoom = true;
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, {5, 5}, {5, 5});
  QApplication::sendEvent(Main->findChild<QToolBar *>("pnlSystem"), &rightClick);
  EXPECT_EQ(answer.Seen, (QStringList{"frmToolbarSettings", "frmToolbarSettings"})) << "the tool panels' right button";
  EXPECT_FALSE(UserOptions()->tbZoom);
}

TEST_F(UserOptionDialogsTest, TheDetailsAreCopiedIntoTheRecordAndSaved) {
  TRegistry reg(TRegistryRoot::CurrentUser);
  ASSERT_TRUE(reg.KeyExists(QString("\\") + BloxRegistryKey + "\\Company Contact")) << "made at start-up";
  UserRecord()->FullName = "A. Engineer";
  TfrmUserInfo info(nullptr, *UserRecord());
  EXPECT_TRUE(info.findChild<QLineEdit *>("Ed_CompanyName")->text().isEmpty());
  EXPECT_EQ(info.findChild<QLineEdit *>("Ed_FullName")->text(), "A. Engineer");
  EXPECT_EQ(info.findChild<QLineEdit *>("Ed_UserName")->maxLength(), 12);
  QTest::keyClicks(info.findChild<QLineEdit *>("Ed_PostCode"), "ab1 2cd");
  info.findChild<QLineEdit *>("Ed_CompanyName")->setText("Grid Works");
  ClickOK(info);
  const TUserRecord saved;
  EXPECT_EQ(saved.PostCode, "AB1 2CD");
  EXPECT_EQ(saved.CompanyName, "Grid Works");
  EXPECT_EQ(saved.FullName, "A. Engineer");
}
