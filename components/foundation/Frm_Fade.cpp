/*
 * Builds a small frameless hint window, keeps it at the bottom-right corner of a host widget and
 * handles its closing. ShowFadeForm closes the hint held by the caller's reference, checks the new
 * one against the shared dismissed list, then shows and places it. The hint watches its host
 * through an event filter and calls PlaceHint again on a move or resize. Under the pointer it
 * stops the fader and grabs the mouse, so that mouseMoveEvent can swap the two close pictures and
 * notice the pointer leaving. Closing runs through closeEvent, which drops the grab, the filter
 * and then calls OnClose.
 */
#include "components/foundation/Frm_Fade.h"

#include "components/foundation/qvPanels.h"
#include "foundation/MessageBoxes.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr TColor FadeStripEnd = 0xBB4600; // red 0, green 70, blue 187

// A scroll bar counts as shown unless its range is empty or the untouched 0 to 100.
bool FadeScrollBarShown(const QScrollBar *bar) {
  // A missing or hidden bar counts as not shown, so the hint then keeps no room for it.
  return bar && bar->isVisible() && bar->minimum() != bar->maximum() && !(bar->minimum() == 0 && bar->maximum() == 100);
}

QLabel *FadeClosePicture(QWidget *parent, const char *name, QSize size) {
  auto *picture = new QLabel(parent);
  picture->setObjectName(QLatin1String(name));
  picture->setFixedSize(size);
  picture->setPixmap(parent->style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(size));
  picture->setToolTip(QStringLiteral("Close"));
  return picture;
}

} // namespace

// One list for the whole program, returned by reference: CloseClick appends form names and
// ShowFadeForm looks them up. It lives in memory, so a dismissal ends with the process.
QStringList &DismissedFadeForms() {
  static QStringList dismissed;
  return dismissed;
}

TFrm_Fade::TFrm_Fade(QWidget *AHost, const QString &AFormName, const QString &AMessage, bool AAskToDismiss)
    : QWidget(AHost, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FHost(AHost),
      FFader(new TqvFormFader(this)), FAskToDismiss(AAskToDismiss) {
  setObjectName(AFormName);
  // Closing also destroys the hint, so holders should keep a QPointer, as ShowFadeForm does, and
  // not a plain pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Without tracking, Qt sends move events only while a button is held, and the close pictures
  // could not react to hovering.
  setMouseTracking(true);
  setStyleSheet(QStringLiteral("TFrm_Fade { border: 1px solid black; background: white; }"));
  FFader->SetFadeInInterval(10);
  FFader->SetFadeOutInterval(0);
  // The taskbar is read once here; later calls of PlaceHint reuse this reading.
  ReadTaskbarInfo(FTaskbar);

  auto *strip = new TqvGradientPanel(this);
  strip->setObjectName(QStringLiteral("Pan_Top"));
  strip->setFixedHeight(9);
  strip->SetStartColour(clWhite);
  strip->SetEndColour(FadeStripEnd);
  auto *body = new QWidget(this);
  body->setObjectName(QStringLiteral("Pan_Body"));
  body->setMouseTracking(true);
  auto *picture = new QLabel(body);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  auto *title = new QLabel(QStringLiteral("Information..."), body);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto *message = new QLabel(AMessage, body);
  message->setObjectName(QStringLiteral("Lab_Message"));
  message->setWordWrap(true);
  FSmallClose = FadeClosePicture(body, "Img_CloseSmall", QSize(11, 9));
  FLargeClose = FadeClosePicture(body, "Img_CloseLarge", QSize(16, 16));
  FLargeClose->setCursor(Qt::PointingHandCursor);
  FLargeClose->hide();
  // Tracking is set per widget and is not inherited, so the labels covering the body need it as
  // well.
  for (QWidget *w : std::initializer_list<QWidget *>{picture, title, message, FSmallClose, FLargeClose})
    w->setMouseTracking(true);

  auto *texts = new QVBoxLayout;
  texts->addWidget(title);
  texts->addWidget(message);
  auto *closers = new QVBoxLayout;
  closers->addWidget(FSmallClose);
  closers->addWidget(FLargeClose);
  // The stretch keeps whichever close picture is shown at the top of its column.
  closers->addStretch();
  auto *row = new QHBoxLayout(body);
  row->setContentsMargins(4, 2, 2, 2);
  row->addWidget(picture);
  row->addLayout(texts, 1);
  row->addLayout(closers);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  layout->addWidget(strip);
  layout->addWidget(body, 1);
  // The hint is as wide as ever; a message of more lines than the usual two makes it taller
  // rather than being cut off.
  const int width = 473;
  setFixedSize(width, std::max(ScaleToScreenDpi(66), layout->totalHeightForWidth(width)));

  if (FHost)
    FHost->installEventFilter(this);
}

TFrm_Fade::~TFrm_Fade() = default;

// Works from the host's far corner, clamped to the desktop, then subtracts the hint, the frame and
// the shown scroll bars. With a host at (100, 100) of 800 x 600, a hint of 473 x 66, frame metrics
// of 4 and no scroll bars, the corner is (900, 700) and the hint goes to (423, 630). A bottom
// taskbar starting at y = 680 would be overlapped, since 630 + 66 = 696, so the top becomes 614.
QPoint TFrm_Fade::HintPlace(const QRect &AHost, const QSize &AHint, const QRect &ADesktop, bool AVScroll,
                            bool AHScroll, const TTaskbarInfo &ATaskbar) {
  const TqvSystemMetric &metric = SystemMetric();
  const int right = std::min(AHost.x() + AHost.width(), ADesktop.x() + ADesktop.width());
  const int bottom = std::min(AHost.y() + AHost.height(), ADesktop.y() + ADesktop.height());
  const int left = right - AHint.width() - metric.FrameWidth - (AVScroll ? metric.VScrollWidth : 0);
  int top = bottom - AHint.height() - metric.FrameHeight - (AHScroll ? metric.HScrollHeight : 0);
  if (ATaskbar.Position == tpBottom && !ATaskbar.Rect.isEmpty() && top + AHint.height() > ATaskbar.Rect.y())
    top = ATaskbar.Rect.y() - AHint.height();
  return {left, top};
}

void TFrm_Fade::PlaceHint() {
  if (!FHost)
    return;
  // The cast gives null for a host that is not a scroll area, and both flags then stay false.
  const auto *scrolled = qobject_cast<QAbstractScrollArea *>(FHost.data());
  const bool vScroll = scrolled && FadeScrollBarShown(scrolled->verticalScrollBar());
  const bool hScroll = scrolled && FadeScrollBarShown(scrolled->horizontalScrollBar());
  const QScreen *screen = QGuiApplication::primaryScreen();
  // With no screen, a very large rectangle stands in so that the clamping leaves ordinary host
  // positions alone.
  const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
  move(HintPlace(QRect(FHost->mapToGlobal(QPoint(0, 0)), FHost->size()), size(), desktop, vScroll, hScroll,
                 FTaskbar));
}

bool TFrm_Fade::eventFilter(QObject *watched, QEvent *event) {
  // The event is only observed: the result comes from the base class, so the host still handles
  // its own move or resize.
  if (watched == FHost && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    PlaceHint();
  return QWidget::eventFilter(watched, event);
}

void TFrm_Fade::enterEvent(QEnterEvent *event) {
  QWidget::enterEvent(event);
  // A hint already closed by its picture must not take the mouse again while it is going away.
  if (FDismissed)
    return;
  FFader->Stop();
  // With the grab, moves outside the window still arrive in mouseMoveEvent, which is how leaving
  // the hint is detected.
  grabMouse();
  FCaptured = true;
}

void TFrm_Fade::mouseMoveEvent(QMouseEvent *event) {
  QWidget::mouseMoveEvent(event);
  if (!FCaptured)
    return;
  const QPoint at = event->position().toPoint();
  // The position is relative to the hint, so a point outside it may be negative. Leaving ends the
  // grab and restores the small picture; the next enter event starts over.
  if (!rect().contains(at)) {
    releaseMouse();
    FCaptured = false;
    FLargeClose->hide();
    FSmallClose->show();
    return;
  }
  // The pictures are children of the body, so their corners are mapped into the hint's coordinates
  // before comparing with the pointer.
  const QRect small(FSmallClose->mapTo(this, QPoint(0, 0)), FSmallClose->size());
  const QRect large(FLargeClose->mapTo(this, QPoint(0, 0)), FLargeClose->size());
  if (FSmallClose->isVisible() && small.contains(at)) {
    FSmallClose->hide();
    FLargeClose->show();
  } else if (FLargeClose->isVisible() && !large.contains(at)) {
    FLargeClose->hide();
    FSmallClose->show();
  }
}

void TFrm_Fade::mouseReleaseEvent(QMouseEvent *event) {
  QWidget::mouseReleaseEvent(event);
  // The large picture is visible only after the pointer has hovered over the small one, so a
  // release elsewhere on the hint does nothing.
  const QRect large(FLargeClose->mapTo(this, QPoint(0, 0)), FLargeClose->size());
  if (event->button() == Qt::LeftButton && FLargeClose->isVisible() && large.contains(event->position().toPoint()))
    CloseClick();
}

void TFrm_Fade::CloseClick() {
  // The question is asked only for hints created with AAskToDismiss. Answering no still closes the
  // window, but its name stays off the list and the hint can be shown again.
  if (FAskToDismiss && ConfirmYesNo(QStringLiteral("Would you like to dismiss this window until the next KAVRO session?")))
    DismissedFadeForms() << objectName();
  // Set whatever the answer was, so Dismissed() reports a close by the picture, not membership of
  // the dismissed list. It has to precede close() for enterEvent to see it.
  FDismissed = true;
  close();
}

void TFrm_Fade::closeEvent(QCloseEvent *event) {
  // The grab is given back here because the hint can be closed from outside, through
  // CloseFadeForm, while the pointer is still over it.
  if (FCaptured)
    releaseMouse();
  FCaptured = false;
  if (FHost)
    FHost->removeEventFilter(this);
  // An empty std::function throws when called, hence the test.
  if (OnClose)
    OnClose();
  QWidget::closeEvent(event);
}

void CloseFadeForm(QPointer<TFrm_Fade> &AHint) {
  if (AHint)
    AHint->close();
  // Qt defers the deletion of a closed widget, so the QPointer would not be null yet; clearing it
  // makes the reference empty at once.
  AHint = nullptr;
}

// Takes over ANewHint, which must not be null. The previous hint closes first, so its OnClose runs
// before the reference holds the new one.
void ShowFadeForm(QWidget *AHost, TFrm_Fade *ANewHint, QPointer<TFrm_Fade> &AHint, std::function<void()> AClose) {
  CloseFadeForm(AHint);
  AHint = ANewHint;
  // A dismissed hint is closed unshown, which also frees it. AClose is not installed yet, so the
  // caller gets no callback for a hint that never appeared.
  if (DismissedFadeForms().contains(ANewHint->objectName())) {
    CloseFadeForm(AHint);
    return;
  }
  ANewHint->OnClose = std::move(AClose);
  ANewHint->show();
  ANewHint->PlaceHint();
  if (AHost)
    AHost->setFocus();
}
