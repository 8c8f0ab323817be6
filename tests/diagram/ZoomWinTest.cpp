#include "diagram/ZoomWin.h"

#include "tests/support/DiagramWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <cmath>

namespace {

// The fixture network's window of 400 by 300 pixels with the overview the main window opened
// beside it.
class ZoomWinTest : public OpenDiagramWindowTest {
protected:
  void SetUp() override {
    OpenDiagramWindowTest::SetUp();
    Overview = Window->OverviewWindow();
    ASSERT_NE(Overview, nullptr);
    Overview->resize(200, 160);
    SavedThreshold = ProgramSettings.ZoomWinLockedThreshold;
  }
  void TearDown() override {
    ProgramSettings.ZoomWinLockedThreshold = SavedThreshold;
    OpenDiagramWindowTest::TearDown();
  }
  QPoint BoxTopLeftFor(QPoint origin) const {
    return {int(std::nearbyint(origin.x() * Overview->Scale())), int(std::nearbyint(origin.y() * Overview->Scale()))};
  }

  TZoomWin *Overview = nullptr;
  int SavedThreshold = 0;
};

TEST_F(ZoomWinTest, ScaleFitsThePaddedExtentAndTheBoxFollowsTheView) {
  // The fixture's extent reaches the far busbar; padded by 50 units it fits the client area.
  const QPoint extent = Window->Network()->Extent;
  EXPECT_DOUBLE_EQ(Overview->Scale(), std::min(200.0 / (extent.x() + 50), 160.0 / (extent.y() + 50)));
  Window->SetScrollOrigin({400, 300});
  const QSize client = Window->ClientSize();
  EXPECT_EQ(Overview->ViewportBox(),
            QRect(BoxTopLeftFor({400, 300}), QSize(int(std::nearbyint(client.width() * Overview->Scale())),
                                                   int(std::nearbyint(client.height() * Overview->Scale())))));
  // A network of no extent still has a finite scale.
  Window->Network()->Extent = {0, 0};
  Overview->ComputeScale();
  EXPECT_DOUBLE_EQ(Overview->Scale(), 160.0 / 50);
}

// A diagram that painted within the threshold follows the box as it is dragged; a slower one
// is moved once, where the outline is let go.
TEST_F(ZoomWinTest, SlowDiagramsAreDraggedByOutline) {
  for (const int slack : {0, -1}) {
    Window->SetScrollOrigin({0, 0});
    Overview->UpdateViewportBox();
    ProgramSettings.ZoomWinLockedThreshold = Window->LastPaintMs() + slack;
    const QPoint grab = Overview->ViewportBox().center();
    QTest::mousePress(Overview, Qt::LeftButton, {}, grab);
    const bool live = slack == 0;
    EXPECT_EQ(Overview->LiveDrag(), live) << slack;
    QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(30, 20)),
                     Overview->mapToGlobal(QPointF(grab + QPoint(30, 20))), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(Overview, &move);
    const QPoint moved(int(std::nearbyint(30 / Overview->Scale())), int(std::nearbyint(20 / Overview->Scale())));
    EXPECT_EQ(Window->ScrollOrigin(), live ? moved : QPoint(0, 0)) << slack;
    QTest::mouseRelease(Overview, Qt::LeftButton, {}, grab + QPoint(30, 20));
    EXPECT_EQ(Window->ScrollOrigin(), moved) << slack;
    EXPECT_FALSE(Overview->Dragging());
  }
}

TEST_F(ZoomWinTest, LocateViewportIsOfferedOnlyForASmallBox) {
  QAction *locate = Overview->findChild<QAction *>("miLocateViewport");
  struct TLocateCase {
    double Zoom;
    bool OnBox;
    bool Offered;
  };
  for (const TLocateCase c : {TLocateCase{1.0, false, false}, {5.0, false, true}, {5.0, true, false}}) {
    Window->SetZoom(c.Zoom);
    Window->SetScrollOrigin({0, 0});
    Overview->UpdateViewportBox();
    const QPoint at = c.OnBox ? Overview->ViewportBox().topLeft() + QPoint(1, 1) : QPoint(190, 150);
    QTest::mousePress(Overview, Qt::RightButton, {}, at);
    EXPECT_EQ(locate->isVisible(), c.Offered) << c.Zoom << " " << c.OnBox;
    Overview->PopupMenu()->hide();
    QTest::mouseRelease(Overview, Qt::RightButton, {}, at);
  }
  // The highlight shrinks from three times the box to nothing, a step per tick.
  Overview->miLocateViewportClick();
  for (int expected : {2, 1, 0}) {
    Overview->Tim_HighlightViewPortTimer();
    EXPECT_EQ(Overview->HighlightCount(), expected);
  }
}

TEST_F(ZoomWinTest, DoubleClickCentresTheViewOnThePoint) {
  const QSize box = Overview->ViewportBox().size();
  QTest::mouseDClick(Overview, Qt::LeftButton, {}, {150, 120});
  // A double click ends with the button let go; the test library's widget double click leaves it
  // held, and every later move of the test program would drag.
  QTest::mouseRelease(Overview, Qt::LeftButton, {}, {150, 120});
  EXPECT_EQ(Window->ScrollOrigin(),
            QPoint(int(std::nearbyint((150 - box.width() / 2.0) / Overview->Scale())),
                   int(std::nearbyint((120 - box.height() / 2.0) / Overview->Scale()))));
}

TEST_F(ZoomWinTest, ReopenedOverviewComesBackWhereItWasClosed) {
  Overview->setGeometry(300, 250, 180, 170);
  const QRect closedAt = Overview->geometry();
  Window->TogZoomClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(Window->OverviewOpen());
  Window->TogZoomClick();
  ASSERT_TRUE(Window->OverviewOpen());
  EXPECT_EQ(Window->OverviewWindow()->geometry(), closedAt);
}

TEST_F(ZoomWinTest, WheelAndKeysGoToTheDiagramWindow) {
  QWheelEvent wheel(QPointF(50, 50), Overview->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(Overview, &wheel);
  EXPECT_DOUBLE_EQ(Window->Zoom(), 1.25);
  QTest::keyClick(Overview, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(Window->Zoom(), 1.0);
}

// A flashing switch flashes on the overview through its line, whose own highlight is given
// back; a second tick leaves the overview as it was.
TEST_F(ZoomWinTest, ASmallDeviceFlashesOnTheOverviewThroughItsParent) {
  Overview->FormPaint();
  const QImage before = Overview->Image().copy();
  ASSERT_EQ(Window->Network()->DrawRecords->FindElement(tcSwitch, 1)->ParentTypecode, tcLine);
  Window->SetElementHighlight(tcSwitch, 1, dfFlashElement);

  Window->FlashTimerTimer();

  EXPECT_NE(Overview->Image(), before);
  EXPECT_EQ(Window->Headers().FindElement(tcLine, 1)->DisplayFlags, 0);
  Window->FlashTimerTimer();
  EXPECT_EQ(Overview->Image(), before);
}

} // namespace
