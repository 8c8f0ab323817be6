#pragma once

#include "components/foundation/qvPanels.h"
#include "platform/base/Exception.h"

#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class QTabWidget;
class TzrNavigationPane;

KAVRO_EXCEPTION(EzrNavigationButton, Exception)

// The panel above the pages of an options dialog that shows the caption of the page on display.
class TzrHeaderPanel : public TqvGradientPanel {
public:
  explicit TzrHeaderPanel(QWidget *parent = nullptr);
  QString Caption() const;
  void SetCaption(const QString &caption);
  Qt::Alignment Alignment() const;
  void SetAlignment(Qt::Alignment alignment);
  QLabel *Label() const { return FLabel; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QLabel *FLabel;
};

// One page's button in a navigation pane, with the page it shows.
class TzrNavigationButton : public TqvGradientPanel {
public:
  // The parent must be the content of a navigation pane's button area (EzrNavigationButton).
  TzrNavigationButton(QWidget *parent, QWidget *page, const QString &caption);
  QWidget *Page() const { return FPage; }
  QString Caption() const;
  QLabel *Label() const { return FLabel; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  TzrNavigationPane &Pane() const;
  QPointer<QWidget> FPage;
  QLabel *FLabel;
};

// The pages of a page control as a column of gradient buttons under a coloured title bar;
// selecting a button shows its page and puts its caption into the header panel. Colours are
// kept as the platform stores them, blue in the high byte: 00FFFF is yellow.
class TzrNavigationPane : public QFrame {
public:
  explicit TzrNavigationPane(QWidget *parent = nullptr);
  ~TzrNavigationPane() override;

  // A height set is scaled by the screen's pixels per inch / 96 when that is not 96.
  static int ScaledButtonHeight(int height, int dotsPerInch);
  int ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int height);
  void SetButtonHeight(int height, int dotsPerInch);

  TColor ButtonStartColour = clWhite, ButtonEndColour = clBtnFace;
  TColor ButtonStartColourMouseOver = clWhite, ButtonEndColourMouseOver = 0x99FFFF;
  TColor ButtonStartColourSelected = clWhite, ButtonEndColourSelected = 0x00FFFF;
  Qt::Alignment ButtonTextAlignment() const { return FTextAlignment; }
  void SetButtonTextAlignment(Qt::Alignment alignment);

  QTabWidget *PageControl() const { return FPageControl; }
  void SetPageControl(QTabWidget *pages);
  TzrHeaderPanel *HeaderPanel() const { return FHeaderPanel; }
  void SetHeaderPanel(TzrHeaderPanel *header);
  QString TitleCaption() const;
  void SetTitleCaption(const QString &caption);
  void SetTitleBitmap(const QPixmap &bitmap);
  TqvGradientPanel *TitleBar() const { return FTitleBar; }

  std::function<void(TzrNavigationPane &, TzrNavigationButton *)> OnChange;

  // The page list and the buttons again from the page control (pages with a tag property
  // other than 0 get no button).
  void Rebuild();
  void SelectButton(TzrNavigationButton *button);
  // The button at an index of the page list; none outside it.
  TzrNavigationButton *GetButton(int index) const;
  TzrNavigationButton *SelectedButton() const { return FSelected; }
  int SelectedIndex() const { return FSelectedIndex; }
  int ButtonCount() const { return int(FButtons.size()); }
  QWidget *ButtonArea() const;

  // The mouse feedback of a button.
  void ButtonEntered(TzrNavigationButton &button);
  void ButtonLeft(TzrNavigationButton &button);

private:
  struct TPageEntry {
    QString Caption;
    QPointer<QWidget> Page;
  };
  void RebuildButtons();
  void Paint(TzrNavigationButton &button, TColor start, TColor end);

  int FButtonHeight = 25;
  Qt::Alignment FTextAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  QPointer<QTabWidget> FPageControl;
  QPointer<TzrHeaderPanel> FHeaderPanel;
  TqvGradientPanel *FTitleBar;
  QLabel *FTitlePicture;
  QLabel *FTitleLabel;
  QPixmap FTitleBitmap;
  QScrollArea *FButtonArea;
  std::vector<TPageEntry> FPageList;
  std::vector<TzrNavigationButton *> FButtons;
  TzrNavigationButton *FSelected = nullptr;
  int FSelectedIndex = -1;
};
