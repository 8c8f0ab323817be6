#include "components/foundation/zrNavigationPane.h"

#include "tests/support/QtPrinters.h"

#include <QColor>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A dialog's page control with its pages, pane and header.
struct TPaneFixture {
  QWidget Form;
  QTabWidget *Pages = new QTabWidget(&Form);
  TzrHeaderPanel *Header = new TzrHeaderPanel(&Form);
  TzrNavigationPane *Pane = new TzrNavigationPane(&Form);

  explicit TPaneFixture(const QStringList &captions, const QList<int> &tags = {}) {
    for (int i = 0; i < captions.size(); ++i) {
      auto *page = new QWidget;
      page->setObjectName(captions[i]);
      page->setProperty("Tag", tags.value(i, 0));
      Pages->addTab(page, captions[i]);
    }
    Pane->SetHeaderPanel(Header);
    Pane->SetPageControl(Pages);
  }
  QStringList Captions() const {
    QStringList captions;
    for (int i = 0; i < Pane->ButtonCount(); ++i)
      captions << Pane->GetButton(i)->Caption();
    return captions;
  }
};

} // namespace

TEST(zrNavigationPaneTest, ButtonsAreInCaptionOrderAndTheFirstIsSelected) {
  TPaneFixture f({"User", "Colours", "Grid"});
  EXPECT_EQ(f.Captions(), QStringList({"Colours", "Grid", "User"}));
  EXPECT_EQ(f.Pane->SelectedIndex(), 0);
  EXPECT_EQ(f.Pages->currentWidget()->objectName(), "Colours");
  EXPECT_EQ(f.Header->Caption(), "Colours");
  EXPECT_TRUE(f.Pages->tabBar()->isHidden());
  f.Pane->SelectButton(f.Pane->GetButton(2));
  EXPECT_EQ(f.Pages->currentWidget()->objectName(), "User");
  EXPECT_EQ(f.Header->Label()->text(), " User");
  EXPECT_EQ(f.Pane->GetButton(3), nullptr);
  EXPECT_EQ(f.Pane->GetButton(-1), nullptr);
}

TEST(zrNavigationPaneTest, TaggedPageHasNoButton) {
  TPaneFixture f({"User", "Hidden", "Grid"}, {0, 1, 0});
  EXPECT_EQ(f.Captions(), QStringList({"Grid", "User"}));
}

TEST(zrNavigationPaneTest, NewButtonHeightKeepsTheSelection) {
  TPaneFixture f({"User", "Colours", "Grid"});
  f.Pane->SelectButton(f.Pane->GetButton(1));
  f.Pane->SetButtonHeight(30, 96);
  EXPECT_EQ(f.Pane->SelectedButton()->Caption(), "Grid");
  EXPECT_EQ(f.Pane->SelectedButton()->height(), 30);
}

TEST(zrNavigationPaneTest, ButtonHeightFollowsTheScreenResolution) {
  const struct {
    int Height, Dpi, Scaled;
  } cases[] = {{25, 96, 25}, {25, 120, 31}, {25, 144, 38}, {20, 120, 25}, {25, 72, 19}};
  for (const auto &c : cases)
    EXPECT_EQ(TzrNavigationPane::ScaledButtonHeight(c.Height, c.Dpi), c.Scaled) << c.Height << " at " << c.Dpi;
}

TEST(zrNavigationPaneTest, ColoursAreKeptBlueInTheHighByte) {
  TzrNavigationPane pane;
  EXPECT_EQ(ColourToQColor(pane.ButtonEndColourSelected), QColor(255, 255, 0));
  EXPECT_EQ(ColourToQColor(pane.ButtonEndColourMouseOver), QColor(0xFF, 0xFF, 0x99));
  EXPECT_EQ(ColourToQColor(pane.TitleBar()->StartColour()), QColor(64, 141, 212));
}

TEST(zrNavigationPaneTest, ButtonsLiveOnlyInAPanesButtonArea) {
  QWidget plain;
  try {
    TzrNavigationButton button(&plain, nullptr, "X");
    FAIL() << "a button outside a scroll box was made";
  } catch (const EzrNavigationButton &e) {
    EXPECT_EQ(e.Message(), "Parent is not TScrollBox");
  }
  QWidget form;
  auto *area = new QScrollArea(&form);
  area->setWidget(new QWidget);
  try {
    TzrNavigationButton button(area->widget(), nullptr, "X");
    FAIL() << "a button outside a navigation pane was made";
  } catch (const EzrNavigationButton &e) {
    EXPECT_EQ(e.Message(), "Grandparent is not TzrNavigationPane");
  }
}
