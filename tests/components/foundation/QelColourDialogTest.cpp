#include "components/foundation/QelColourDialog.h"

#include "foundation/Utils.h"

#include <QColorDialog>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <gtest/gtest.h>

TEST(QelColourDialogTest, PlacementKeepsClearOfDesktopAndPanel) {
  const QSize desktop(1920, 1080);
  const QSize dialog(500, 400);
  const TTaskbarInfo bottom{false, QRect(0, 1040, 1920, 40), tpBottom};
  const TTaskbarInfo left{false, QRect(0, 0, 60, 1080), tpLeft};
  const TTaskbarInfo top{false, QRect(0, 0, 1920, 30), tpTop};
  const TTaskbarInfo right{false, QRect(1860, 0, 60, 1080), tpRight};
  const TTaskbarInfo none;
  const struct {
    QPoint Anchor;
    TTaskbarInfo Taskbar;
    QPoint Expected;
  } cases[] = {
      {{100, 100}, none, {100, 100}},
      {{1800, 900}, none, {1420, 680}},     // pulled back onto the desktop
      {{100, 1000}, bottom, {100, 640}},    // mouse near the bottom: above the panel
      {{10, 100}, left, {70, 100}},         // by the panel's whole width
      {{100, 10}, top, {100, 30}},          // by the overlap
      {{1500, 100}, right, {1360, 100}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TQelColourDialog::PlaceDialog(c.Anchor, dialog, desktop, c.Taskbar), c.Expected)
        << c.Anchor.x() << "," << c.Anchor.y();
}

TEST(QelColourDialogTest, ExecuteOffersTheCurrentColourAndReturnsTheChoice) {
  TQelColourDialog dialog;
  dialog.SetColour(clRed);
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(QColorDialog::customColor(0), QColor(Qt::red));
    EXPECT_EQ(QColorDialog::customColor(5), QColor(Qt::black));
    dialog.Dialog()->setCurrentColor(QColor(0, 255, 0));
    dialog.Dialog()->accept();
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Colour(), clLime);

  QTimer::singleShot(0, [&] { dialog.Dialog()->reject(); });
  EXPECT_FALSE(dialog.Execute());
}
