/*
 * Replaces the tab bar of a tab widget with a scrollable column of gradient buttons, one for each
 * listed page. Rebuild collects the pages, and RebuildButtons sorts them, recreates the buttons
 * and restores the selection. Mouse events reach a button through its label and are passed to the
 * pane, which holds the selection and the colours. SelectButton is where a selection takes effect:
 * it recolours the buttons, sets the header text, switches the page and calls OnChange.
 */
#include "components/foundation/zrNavigationPane.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int HeaderHeight = 28;
constexpr int TitleHeight = 40;

QFont TahomaBold10() {
  QFont font(QStringLiteral("Tahoma"), 10);
  font.setBold(true);
  return font;
}

int ScreenDotsPerInch() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  // Without a screen 96 is assumed, which leaves button heights unscaled.
  return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

// The colour as the platform keeps it: red in the low byte.
constexpr TColor RGB(int r, int g, int b) { return TColor(r | g << 8 | b << 16); }

} // namespace

TzrHeaderPanel::TzrHeaderPanel(QWidget *parent) : TqvGradientPanel(parent) {
  setObjectName(QStringLiteral("HeaderPanel"));
  SetStartColour(clWhite);
  SetEndColour(clBtnFace);
  setFixedHeight(HeaderHeight);
  FLabel = new QLabel(QStringLiteral("HeaderText"), this);
  FLabel->setObjectName(QStringLiteral("HeaderLabel"));
  FLabel->setFont(TahomaBold10());
  FLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FLabel->setAttribute(Qt::WA_TranslucentBackground);
  auto *layout = new QVBoxLayout(this);
  // The lower margin of 2 keeps the label off the line that paintEvent draws there.
  layout->setContentsMargins(0, 0, 0, 2);
  layout->addWidget(FLabel);
}

// Trimmed because SelectButton puts a blank before the caption as an indent.
QString TzrHeaderPanel::Caption() const { return FLabel->text().trimmed(); }
void TzrHeaderPanel::SetCaption(const QString &caption) { FLabel->setText(caption); }
Qt::Alignment TzrHeaderPanel::Alignment() const { return FLabel->alignment(); }
void TzrHeaderPanel::SetAlignment(Qt::Alignment alignment) { FLabel->setAlignment(alignment); }

void TzrHeaderPanel::paintEvent(QPaintEvent *event) {
  // The gradient has to come first, or it would cover the line.
  TqvGradientPanel::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(QRect(0, height() - 2, width(), 2), palette().color(QPalette::WindowText));
}

// A button can only be made inside a pane's button area. The parent chain is checked before
// anything is created, and an exception is thrown if it does not fit; Pane() later walks the same
// chain without checks.
TzrNavigationButton::TzrNavigationButton(QWidget *parent, QWidget *page, const QString &caption)
    : TqvGradientPanel(parent), FPage(page) {
  // The content of a scroll area lies in its viewport, which lies in the area.
  QWidget *viewport = parent ? parent->parentWidget() : nullptr;
  auto *area = viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
  if (!area)
    throw EzrNavigationButton(QStringLiteral("Parent is not TScrollBox"));
  auto *pane = dynamic_cast<TzrNavigationPane *>(area->parentWidget());
  if (!pane)
    throw EzrNavigationButton(QStringLiteral("Grandparent is not TzrNavigationPane"));
  setObjectName(QStringLiteral("NavigationButton"));
  // Colours, alignment and font are copied from the pane at this moment. A later change there
  // reaches existing buttons only when they are repainted or rebuilt.
  SetStartColour(pane->ButtonStartColour);
  SetEndColour(pane->ButtonEndColour);
  FLabel = new QLabel(QStringLiteral(" ") + caption, this);
  FLabel->setAlignment(pane->ButtonTextAlignment());
  FLabel->setFont(pane->font());
  FLabel->setAttribute(Qt::WA_TranslucentBackground);
  // The label fills the whole button, so mouse events arrive at the label and are caught by this
  // filter.
  FLabel->installEventFilter(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FLabel);
}

QString TzrNavigationButton::Caption() const { return FLabel->text().trimmed(); }

TzrNavigationPane &TzrNavigationButton::Pane() const {
  // The four steps are content widget, viewport, scroll area and pane. The button must therefore
  // stay in the parent it was created with.
  return *dynamic_cast<TzrNavigationPane *>(parentWidget()->parentWidget()->parentWidget()->parentWidget());
}

bool TzrNavigationButton::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FLabel) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
      Pane().SelectButton(this);
      return true;
    case QEvent::Enter:
      Pane().ButtonEntered(*this);
      break;
    case QEvent::Leave:
      Pane().ButtonLeft(*this);
      break;
    default:
      break;
    }
  }
  return TqvGradientPanel::eventFilter(watched, event);
}

TzrNavigationPane::TzrNavigationPane(QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("NavigationPane"));
  setFrameShape(QFrame::NoFrame);
  FTitleBar = new TqvGradientPanel(this);
  FTitleBar->setObjectName(QStringLiteral("TitleBar"));
  FTitleBar->SetStartColour(RGB(64, 141, 212));
  FTitleBar->SetEndColour(RGB(0, 71, 136));
  FTitleBar->setFixedHeight(TitleHeight);
  FTitlePicture = new QLabel(FTitleBar);
  FTitlePicture->setGeometry(4, 4, 32, 32);
  FTitlePicture->setScaledContents(true);
  FTitlePicture->setAlignment(Qt::AlignCenter);
  FTitleLabel = new QLabel(QStringLiteral("Options"), FTitleBar);
  FTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
  FTitleLabel->setFont(TahomaBold10());
  FTitleLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  FTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FTitleLabel->setGeometry(4 + 32 + 8, 3, 400, 35);
  FButtonArea = new QScrollArea(this);
  FButtonArea->setObjectName(QStringLiteral("ButtonArea"));
  FButtonArea->setFrameShape(QFrame::NoFrame);
  FButtonArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FButtonArea->setWidgetResizable(true);
  auto *content = new QWidget;
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The stretch stays last, as buttons are inserted before it; it takes the spare height and keeps
  // them at the top.
  column->addStretch(1);
  // The scroll area takes ownership of the content widget, which was created without a parent.
  FButtonArea->setWidget(content);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FTitleBar);
  layout->addWidget(FButtonArea, 1);
}

TzrNavigationPane::~TzrNavigationPane() = default;

int TzrNavigationPane::ScaledButtonHeight(int height, int dotsPerInch) {
  if (dotsPerInch == 96 || dotsPerInch <= 0)
    return height;
  // A height of 20 at 120 dots per inch becomes 25. A density of 96, zero or less returns the
  // height unchanged.
  return int(std::nearbyint(height * dotsPerInch / 96.0));
}

void TzrNavigationPane::SetButtonHeight(int height) { SetButtonHeight(height, ScreenDotsPerInch()); }

void TzrNavigationPane::SetButtonHeight(int height, int dotsPerInch) {
  FButtonHeight = ScaledButtonHeight(height, dotsPerInch);
  RebuildButtons();
}

void TzrNavigationPane::SetButtonTextAlignment(Qt::Alignment alignment) {
  FTextAlignment = alignment;
  // Buttons read the alignment only in their constructor, so they are made anew.
  RebuildButtons();
}

void TzrNavigationPane::SetPageControl(QTabWidget *pages) {
  FPageControl = pages;
  Rebuild();
}

void TzrNavigationPane::SetHeaderPanel(TzrHeaderPanel *header) { FHeaderPanel = header; }

QString TzrNavigationPane::TitleCaption() const { return FTitleLabel->text(); }
void TzrNavigationPane::SetTitleCaption(const QString &caption) { FTitleLabel->setText(caption); }

void TzrNavigationPane::SetTitleBitmap(const QPixmap &bitmap) {
  FTitleBitmap = bitmap;
  FTitlePicture->setPixmap(FTitleBitmap);
}

QWidget *TzrNavigationPane::ButtonArea() const { return FButtonArea->widget(); }

// Reads the pages as they are now; pages added or renamed later need another call. Without a page
// control the existing list and buttons stay, and only the title picture is set.
void TzrNavigationPane::Rebuild() {
  if (FPageControl) {
    FPageList.clear();
    for (int i = 0; i < FPageControl->count(); ++i) {
      QWidget *page = FPageControl->widget(i);
      // A page without a "Tag" property reads as 0 and is listed; any other number keeps the page
      // out of the pane.
      if (page->property("Tag").toInt() == 0)
        FPageList.push_back({FPageControl->tabText(i), page});
    }
    RebuildButtons();
    FPageControl->tabBar()->hide();
  }
  FTitlePicture->setPixmap(FTitleBitmap);
}

void TzrNavigationPane::RebuildButtons() {
  // The sort is stable, so pages with equal captions keep their order in the list.
  std::stable_sort(FPageList.begin(), FPageList.end(), [](const TPageEntry &a, const TPageEntry &b) {
    return QString::localeAwareCompare(a.Caption, b.Caption) < 0;
  });
  // The caption is noted now because the button that holds it is about to be deleted; it is the
  // key for finding the new one.
  const QString remembered = FSelected ? FSelected->Caption() : QString();
  const bool hadSelection = FSelected != nullptr;
  // Must come before the deletion: it resets FSelected, so that no later call recolours a deleted
  // button.
  SelectButton(nullptr);
  QWidget *area = ButtonArea();
  // Stops the area from repainting while its buttons are deleted and recreated.
  area->setUpdatesEnabled(false);
  for (TzrNavigationButton *button : FButtons)
    delete button;
  FButtons.clear();
  // Button k lies at k x ButtonHeight: a column without spacing.
  auto *column = static_cast<QVBoxLayout *>(area->layout());
  int k = 0;
  for (const TPageEntry &entry : FPageList) {
    auto *button = new TzrNavigationButton(area, entry.Page, entry.Caption);
    button->setFixedHeight(FButtonHeight);
    column->insertWidget(k++, button);
    FButtons.push_back(button);
  }
  TzrNavigationButton *again = nullptr;
  for (TzrNavigationButton *button : FButtons)
    if (button->Caption() == remembered.trimmed()) {
      again = button;
      break;
    }
  // The first button is chosen only when nothing was selected before. If the selected page has
  // left the list, no button is selected afterwards.
  if (!again && !hadSelection && !FButtons.empty())
    again = FButtons.front();
  // This calls OnChange for the button found, even if its page was selected before the rebuild.
  SelectButton(again);
  area->setUpdatesEnabled(true);
  update();
}

void TzrNavigationPane::Paint(TzrNavigationButton &button, TColor start, TColor end) {
  button.SetStartColour(start);
  button.SetEndColour(end);
}

// Accepts nullptr to clear the selection, which leaves header and page alone and does not call
// OnChange. Any other button must already be in FButtons, since its index is looked up there.
void TzrNavigationPane::SelectButton(TzrNavigationButton *button) {
  // The old button gets its plain colours first, so choosing the same button again still ends in
  // the selected colours.
  if (FSelected)
    Paint(*FSelected, ButtonStartColour, ButtonEndColour);
  FSelectedIndex = -1;
  FSelected = button;
  if (!button)
    return;
  Paint(*button, ButtonStartColourSelected, ButtonEndColourSelected);
  FSelectedIndex = int(std::find(FButtons.begin(), FButtons.end(), button) - FButtons.begin());
  if (FHeaderPanel)
    FHeaderPanel->SetCaption(QStringLiteral(" ") + button->Caption());
  if (FPageControl && button->Page())
    FPageControl->setCurrentWidget(button->Page());
  // Called last, so the handler finds the index, the header and the current page already updated.
  if (OnChange)
    OnChange(*this, button);
}

// The index counts in the sorted page list, not in the order of the tabs, and gives nullptr
// outside it. The button is found by its trimmed caption; among equal captions the first one is
// returned.
TzrNavigationButton *TzrNavigationPane::GetButton(int index) const {
  if (index < 0 || index >= int(FPageList.size()))
    return nullptr;
  for (TzrNavigationButton *button : FButtons)
    if (button->Caption() == FPageList[size_t(index)].Caption.trimmed())
      return button;
  return nullptr;
}

void TzrNavigationPane::ButtonEntered(TzrNavigationButton &button) {
  if (&button == FSelected)
    Paint(button, ButtonEndColourSelected, ButtonStartColourSelected);
  else
    Paint(button, ButtonStartColourMouseOver, ButtonEndColourMouseOver);
}

void TzrNavigationPane::ButtonLeft(TzrNavigationButton &button) {
  if (&button == FSelected)
    Paint(button, ButtonStartColourSelected, ButtonEndColourSelected);
  else
    Paint(button, ButtonStartColour, ButtonEndColour);
}
