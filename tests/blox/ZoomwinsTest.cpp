#include "blox/Zoomwins.h"

#include "blox/PelkEdit.h"
#include "blox/model/BloxOptions.h"
#include "tests/support/BloxWindowFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ZoomWinRules, TheScaleFitsTheExtentAndTheBoxStandsForTheWindow) {
  const struct {
    int Blocks, ExtentX, ExtentY;
    float Scale;
  } scales[] = {{4, 2000, 500, 0.1f}, {4, 500, 1000, 0.1f}, {0, 2000, 500, 1.0f}, {4, 0, 0, 1.0f}};
  for (const auto &c : scales)
    EXPECT_FLOAT_EQ(ZoomWinScale(1, c.Blocks, c.ExtentX, c.ExtentY, {200, 100}), c.Scale) << c.ExtentX << " x " << c.ExtentY;
  EXPECT_EQ(ZoomWinBox(0.1f, {300, 50}, 1, {800, 400}), QRect(30, 5, 80, 40));
  EXPECT_EQ(ZoomWinBox(0.1f, {300, 50}, 2, {800, 400}), QRect(30, 5, 40, 20));
}

TEST(ZoomWinRules, ADraggedBoxStaysInTheClientArea) {
  const struct {
    QRect Box;
    QPoint Delta;
    QRect Moved;
  } drags[] = {{{30, 5, 80, 40}, {10, 20}, {40, 25, 80, 40}},
               {{30, 5, 80, 40}, {-50, -9}, {0, 0, 80, 40}},
               {{30, 5, 80, 40}, {100, 100}, {120, 60, 80, 40}},
               {{0, 0, 300, 40}, {10, 0}, {-100, 0, 300, 40}}};
  for (const auto &d : drags)
    EXPECT_EQ(ZoomWinDraggedBox(d.Box, d.Delta, {200, 100}), d.Moved) << d.Delta.x() << ", " << d.Delta.y();
}

TEST(ZoomWinRules, PaintingEndsEvenWhenTheDrawingFails) {
  try {
    TZoomWindowPaintingScope painting;
    EXPECT_TRUE(ZoomWindowPainting());
    throw std::runtime_error("drawing failed");
  } catch (const std::runtime_error &) {
  }
  EXPECT_FALSE(ZoomWindowPainting());
}

namespace {

class ZoomWindowTest : public BloxWindowTest {
protected:
  TfrmZoomWin &Open() {
    Start().FileOpen(LoopText());
    Main->ToggleZoomWindow();
    EXPECT_NE(Main->ZoomWindow(), nullptr);
    return *Main->ZoomWindow();
  }
};

} // namespace

TEST_F(ZoomWindowTest, DraggingTheBoxPastTheLeftEdgeScrollsTheWindowToItsLeft) {
  TfrmZoomWin &zoom = Open();
  EXPECT_TRUE(zoom.isVisible());
  EXPECT_TRUE(Main->Action("sbZoomWindow")->isChecked());
  Window().SetZoom(5);
  Window().horizontalScrollBar()->setValue(Window().horizontalScrollBar()->maximum());
  QApplication::processEvents();
  ASSERT_GT(Window().Origin().x, 0);
  zoom.PositionBox();
  QWidget *box = zoom.Box();
  const QRect before = box->geometry();
  ASSERT_GT(before.left(), 0);
  QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, {2, 2});
  QTest::mouseMove(box, {2 - before.left() - 30, 2});
  ASSERT_TRUE(zoom.Dragging());
  zoom.PositionBox();
  EXPECT_EQ(box->geometry(), before.translated(-before.left(), 0)) << "held at the edge, not moved by a repaint";
  QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, {2, 2});
  EXPECT_FALSE(zoom.Dragging());
  EXPECT_EQ(Window().Origin().x, 0);
  EXPECT_EQ(Window().horizontalScrollBar()->value(), 0);
}

TEST_F(ZoomWindowTest, OnlyARightPressOnTheBoxOffersTheColour) {
  TfrmZoomWin &zoom = Open();
  QTest::mouseClick(&zoom, Qt::RightButton, Qt::NoModifier, {zoom.width() - 2, zoom.height() - 2});
  EXPECT_FALSE(zoom.PopupMenu()->isVisible());
  QTest::mousePress(zoom.Box(), Qt::RightButton, Qt::NoModifier, {1, 1});
  ASSERT_TRUE(zoom.PopupMenu()->isVisible());
  EXPECT_EQ(zoom.PopupMenu()->actions().value(0)->text(), "Change Colour...");
  EXPECT_FALSE(zoom.Dragging());
  zoom.PopupMenu()->close();
}

TEST_F(ZoomWindowTest, ItsOwnCloseReleasesTheButtonAndTheNextCommandOpensANewOne) {
  Open().close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Main->ZoomWindow() == nullptr; }));
  EXPECT_FALSE(Main->Action("sbZoomWindow")->isChecked());
  EXPECT_FALSE(UserOptions()->zoomwins);
  Main->ToggleZoomWindow();
  ASSERT_NE(Main->ZoomWindow(), nullptr);
  EXPECT_TRUE(UserOptions()->zoomwins);
  Main->ToggleZoomWindow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Main->ZoomWindow() == nullptr; }));
}

TEST_F(ZoomWindowTest, ASavedOpenZoomWindowStartsClosed) {
  UserOptions()->zoomwins = true;
  Start();
  EXPECT_FALSE(UserOptions()->zoomwins);
  Main->ToggleZoomWindow();
  EXPECT_NE(Main->ZoomWindow(), nullptr) << "the first command opens it";
}

// The loop handed into a new window as Kavro hands a model over: in a window too small for it
// the overview opens whatever the option says, and a model with outputs to show puts Show
// Outputs down; a model that fits, to edit, leaves both alone.
TEST_F(ZoomWindowTest, AModelHandedOverThatDoesNotFitOpensTheOverview) {
  TDiagram loop;
  ASSERT_TRUE(loop.ReadTextFile(LoopText()));
  const TModalDialogAnswerer properties([](QDialog &ADialog) { ADialog.accept(); });
  Start();
  const struct {
    QSize Window;
    int32_t Mode;
    bool Overview, Outputs;
  } cases[] = {{{900, 600}, ModelModeEdit, false, false},
               {{150, 600}, ModelModeEdit, true, false},
               {{900, 600}, ModelModeShowOutputs, true, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Window.width());
    Main->FileNew();
    ASSERT_EQ(Window().Diagram()->Blocks.Count(), 0);
    Window().parentWidget()->resize(c.Window);
    QApplication::processEvents();
    UserOptions()->zoomwins = true;
    ASSERT_TRUE(loop.WriteDataToBloxCollection(c.Mode));
    Window().Diagram()->ReadFromCollection(*BloxRecCollection());
    ASSERT_EQ(Window().Diagram()->Blocks.Count(), 4);
    ASSERT_EQ(Window().viewport()->width() < Window().Diagram()->ExtentX, c.Window.width() == 150);
    EXPECT_EQ(Main->ZoomWindow() != nullptr, c.Overview) << "stays open once opened";
    if (c.Overview) {
      EXPECT_EQ(Main->ZoomWindow()->Diagram(), Window().Diagram());
      EXPECT_TRUE(Main->Action("sbZoomWindow")->isChecked());
    }
    EXPECT_EQ(Main->Action("sbOutputs")->isChecked(), c.Outputs);
    EXPECT_EQ(BloxOptions().ShowOutputs, c.Outputs);
  }
  EXPECT_EQ(Main->Action("sbOutputs")->text(), "Hide Outputs");
}

// The loop and its overview beside it, left in build/renders to be looked at.
TEST_F(ZoomWindowTest, RendersTheOverview) {
  TfrmZoomWin &zoom = Open();
  zoom.resize(300, 200);
  Window().SetZoom(4);
  QApplication::processEvents();
  EXPECT_FLOAT_EQ(zoom.Scale(), ZoomWinScale(1, 4, Window().Diagram()->ExtentX, Window().Diagram()->ExtentY, zoom.size()));
  const QString folder = QString::fromUtf8(sourcepaths::RenderDir());
  QDir().mkpath(folder);
  EXPECT_TRUE(zoom.grab().save(folder + "/blox_zoom_window.png"));
}
