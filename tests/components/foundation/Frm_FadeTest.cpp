#include "components/foundation/Frm_Fade.h"

#include "components/foundation/qvPanels.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

TEST(Frm_FadeTest, HintSitsAtTheHostsBottomRight) {
  const TqvSystemMetric &m = SystemMetric();
  const QRect desktop(0, 0, 1920, 1080);
  const QSize hint(473, 66);
  const TTaskbarInfo none;
  const TTaskbarInfo bottom{false, QRect(0, 1040, 1920, 40), tpBottom};
  EXPECT_EQ(TFrm_Fade::HintPlace(QRect(100, 100, 800, 600), hint, desktop, false, false, none),
            QPoint(900 - 473 - m.FrameWidth, 700 - 66 - m.FrameHeight));
  EXPECT_EQ(TFrm_Fade::HintPlace(QRect(100, 100, 800, 600), hint, desktop, true, true, none),
            QPoint(900 - 473 - m.FrameWidth - m.VScrollWidth, 700 - 66 - m.FrameHeight - m.HScrollHeight));
  // A host reaching past the desktop is clipped to it, and the hint kept above the panel.
  EXPECT_EQ(TFrm_Fade::HintPlace(QRect(1500, 500, 800, 800), hint, desktop, false, false, bottom),
            QPoint(1920 - 473 - m.FrameWidth, 1040 - 66));
}

TEST(Frm_FadeTest, ADismissedHintIsNotShownAgain) {
  TRecordedMessageBoxes boxes;
  QWidget host;
  host.resize(600, 400);
  host.show();
  QPointer<TFrm_Fade> hint;
  int closed = 0;
  ShowFadeForm(&host, new TFrm_Fade(&host, "Frm_FadeTestHint", "Adding mode", true), hint, [&] { ++closed; });
  ASSERT_TRUE(hint);
  EXPECT_TRUE(hint->isVisible());
  boxes.QueueAnswer(mbYes);
  hint->CloseClick();
  EXPECT_EQ(closed, 1);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], "Would you like to dismiss this window until the next KAVRO session?");
  QApplication::processEvents();

  ShowFadeForm(&host, new TFrm_Fade(&host, "Frm_FadeTestHint", "Adding mode", true), hint, [&] { ++closed; });
  EXPECT_FALSE(hint);
  ShowFadeForm(&host, new TFrm_Fade(&host, "Frm_FadeOther", "Other"), hint, nullptr);
  ASSERT_TRUE(hint);
  CloseFadeForm(hint);
  EXPECT_FALSE(hint);
  DismissedFadeForms().removeAll("Frm_FadeTestHint");
}

TEST(Frm_FadeTest, ALongMessageShowsWhole) {
  // The diagram's selection hint takes three lines at the hint's width.
  QWidget host;
  host.resize(800, 600);
  host.show();
  TFrm_Fade hint(&host, "Frm_FadeLong",
                 "You are selecting an item from the single-line diagram. To finish the process, either left-click "
                 "an item, press the Esc key or right-click an empty area of the single-line. ");
  hint.show();
  QApplication::processEvents();
  const auto *message = hint.findChild<QLabel *>("Lab_Message");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(hint.width(), 473);
  EXPECT_GE(message->height(), message->heightForWidth(message->width()));
  EXPECT_LE(message->mapTo(&hint, QPoint(0, message->height())).y(), hint.height());
}
