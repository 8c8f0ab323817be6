#include "components/foundation/qvPanels.h"

#include "components/foundation/QelColourDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(qvPanelsTest, GradientBands) {
  const auto hundred = TqvGradientPanel::Bands(100);
  ASSERT_EQ(hundred.size(), 101u);
  EXPECT_EQ(hundred[1].From - hundred[0].From, 1);
  EXPECT_EQ(hundred[100].ColourIndex, 250);
  EXPECT_EQ(hundred[1].To, 3);
  const auto thousand = TqvGradientPanel::Bands(1000);
  ASSERT_EQ(thousand.size(), 251u);
  EXPECT_EQ(thousand[1].From - thousand[0].From, 4);
  EXPECT_EQ(thousand[250].From, 1000);
  EXPECT_TRUE(TqvGradientPanel::Bands(0).empty());
}

TEST(qvPanelsTest, GradientColoursTruncateTowardTheStart) {
  TqvGradientPanel panel;
  panel.SetStartColour(0x0000FF);
  panel.SetEndColour(0xFF0000);
  const auto &table = panel.ColourTable();
  EXPECT_EQ(table[0], 0x0000FF);
  EXPECT_EQ(table[250], 0xFF0000);
  // 255 - 1 x 255 / 250 = 253.98..., kept at 254 (toward the start); blue 1.02 gives 1.
  EXPECT_EQ(table[1], 0x0100FE);
}

TEST(qvPanelsTest, FormFaderClosesAtOnceOrAfterFadingOut) {
  for (unsigned interval : {0u, 3u}) {
    QDialog form;
    auto *fader = new TqvFormFader(&form);
    fader->SetFadeOutInterval(interval);
    form.show();
    EXPECT_EQ(fader->State(), TqvFormFader::fsFadingIn);
    fader->Stop();
    EXPECT_EQ(fader->Alpha(), 255);
    form.close();
    if (interval == 0) {
      EXPECT_FALSE(form.isVisible());
      continue;
    }
    EXPECT_TRUE(form.isVisible());
    int ticks = 0;
    while (form.isVisible() && ticks < 100) {
      fader->Tick();
      ++ticks;
    }
    EXPECT_EQ(ticks, 51) << "255 down to 0 in steps of 5";
    EXPECT_FALSE(form.isVisible());
  }
}

TEST(qvPanelsTest, FadeInRaisesFinished) {
  QDialog form;
  auto *fader = new TqvFormFader(&form);
  QSignalSpy finished(fader, &TqvFormFader::FadeInFinished);
  form.show();
  for (int i = 0; i < 51; ++i)
    fader->Tick();
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(fader->State(), TqvFormFader::fsIdle);
}

TEST(qvPanelsTest, ColourFaderTakes255Steps) {
  QWidget control;
  TqvFader fader;
  fader.SetControl(&control);
  fader.StartColour = clBlack;
  fader.EndColour = clWhite;
  fader.Start();
  int steps = 0;
  while (fader.Running()) {
    fader.Step();
    ++steps;
  }
  EXPECT_EQ(steps, 255);
  EXPECT_EQ(QColorToColour(control.palette().color(QPalette::Window)), 0xFEFEFE);
}

TEST(qvPanelsTest, SelectColourPanelConfirmsANewColour) {
  TzrSelectColourPanel panel;
  EXPECT_EQ(panel.Colour(), clLime);
  panel.SetColour(clRed);
  EXPECT_EQ(panel.ColourAsString(), "clRed");
  panel.SetColour(0x123456);
  EXPECT_EQ(panel.ColourAsString(), "$00123456");
  QSignalSpy confirmed(&panel, &TzrSelectColourPanel::NewColourConfirm);
  for (TColor chosen : {0x123456, 0x00FF00}) {
    QTimer::singleShot(0, [&] {
      panel.ColourDialog()->Dialog()->setCurrentColor(ColourToQColor(chosen));
      panel.ColourDialog()->Dialog()->accept();
    });
    panel.ChooseColour();
  }
  EXPECT_EQ(panel.Colour(), clLime);
  EXPECT_EQ(confirmed.count(), 1) << "the same colour again is no new colour";
}

TEST(qvPanelsTest, SystemMetrics) {
  QWidget frameless(nullptr, Qt::FramelessWindowHint);
  QDialog fixed;
  fixed.setFixedSize(100, 100);
  QDialog sizeable;
  const TqvSystemMetric &m = SystemMetric();
  EXPECT_EQ(m.FrameHeightOf(&frameless), 0);
  EXPECT_EQ(m.FrameHeightOf(&fixed), m.DialogFrameHeight);
  EXPECT_EQ(m.FrameHeightOf(&sizeable), m.FrameHeight);
  EXPECT_GT(m.VScrollWidth, 0);
  const struct {
    const char *Display, *Ssh;
    bool Remote;
  } cases[] = {{":0", "", false}, {"unix:0", "", false}, {"host.example:10.0", "", true}, {":0", "1.2.3.4 5 6.7.8.9 22", true}};
  for (const auto &c : cases)
    EXPECT_EQ(IsRemoteSessionOf(c.Display, c.Ssh), c.Remote) << c.Display;
}
