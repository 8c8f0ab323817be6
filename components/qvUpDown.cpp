#include "components/qvUpDown.h"

#include "platform/base/Exception.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTimer>

namespace {

constexpr int RepeatFirstMs = 400;
constexpr int RepeatNextMs = 100;

} // namespace

TqvUpDown::TqvUpDown(Qt::Orientation AOrientation, QWidget *AParent)
    : QWidget(AParent), FOrientation(AOrientation), FRepeat(new QTimer(this)) {
  connect(FRepeat, &QTimer::timeout, this, [this] {
    FRepeat->setInterval(RepeatNextMs);
    RepeatClick();
  });
}

TqvUpDown::~TqvUpDown() { DetachAssociate(); }

void TqvUpDown::SetMin(int AValue) {
  FMin = AValue;
  update();
}

void TqvUpDown::SetMax(int AValue) {
  FMax = AValue;
  update();
}

void TqvUpDown::SetPosition(int AValue) {
  const int value = std::clamp(AValue, std::min(FMin, FMax), std::max(FMin, FMax));
  if (!CanChange(value, value - FPosition))
    return;
  FPosition = value;
  ShowPositionInAssociate();
}

void TqvUpDown::SetOrientation(Qt::Orientation AOrientation) {
  FOrientation = AOrientation;
  PlaceAssociate();
  update();
}

void TqvUpDown::SetAlignButton(TUDAlignButton AAlign) {
  FAlignButton = AAlign;
  PlaceAssociate();
}

void TqvUpDown::SetThousands(bool AValue) {
  FThousands = AValue;
  ShowPositionInAssociate();
}

// The direction is none when the new position lies beyond the limit it moves towards.
bool TqvUpDown::CanChange(int ANewValue, int ADelta) {
  bool allow = true;
  if (OnChanging)
    OnChanging(this, allow);
  if (OnChangingEx) {
    TUpDownDirection direction = ADelta > 0 ? updUp : ADelta < 0 ? updDown : updNone;
    if ((direction == updUp && ANewValue > FMax) || (direction == updDown && ANewValue < FMin))
      direction = updNone;
    OnChangingEx(this, allow, ANewValue, direction);
  }
  return allow;
}

void TqvUpDown::StepOnce(TUDBtnType AButton) {
  const int delta = AButton == btNext ? FIncrement : -FIncrement;
  const qint64 wanted = qint64(FPosition) + delta;
  if (!CanChange(int(std::clamp<qint64>(wanted, INT_MIN, INT_MAX)), delta))
    return;
  qint64 next = wanted;
  if (next > FMax)
    next = FWrap ? FMin : FMax;
  else if (next < FMin)
    next = FWrap ? FMax : FMin;
  if (next == FPosition)
    return;
  const TUDBtnType moved = next > FPosition ? btNext : btPrev;
  FPosition = int(next);
  ShowPositionInAssociate();
  emit Click(moved);
}

void TqvUpDown::RepeatClick() { StepOnce(FHeld); }

void TqvUpDown::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton)
    return;
  const QPoint at = event->position().toPoint();
  // The next half is the top one, or the right one of a horizontal button.
  const bool next = FOrientation == Qt::Vertical ? at.y() < height() / 2 : at.x() >= width() / 2;
  FHeld = next ? btNext : btPrev;
  emit MouseDown();
  StepOnce(FHeld);
  FRepeat->start(RepeatFirstMs);
}

void TqvUpDown::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton)
    return;
  FRepeat->stop();
  emit MouseUp();
}

void TqvUpDown::resizeEvent(QResizeEvent *) { update(); }

void TqvUpDown::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setBrush(palette().color(isEnabled() ? QPalette::ButtonText : QPalette::Mid));
  p.setPen(Qt::NoPen);
  const int w = width(), h = height();
  if (FOrientation == Qt::Vertical) {
    p.drawLine(0, h / 2, w, h / 2);
    p.drawPolygon(QPolygon({QPoint(w / 2, 2), QPoint(w / 2 - 3, h / 2 - 2), QPoint(w / 2 + 3, h / 2 - 2)}));
    p.drawPolygon(QPolygon({QPoint(w / 2, h - 2), QPoint(w / 2 - 3, h / 2 + 2), QPoint(w / 2 + 3, h / 2 + 2)}));
  } else {
    p.drawPolygon(QPolygon({QPoint(2, h / 2), QPoint(w / 2 - 2, h / 2 - 3), QPoint(w / 2 - 2, h / 2 + 3)}));
    p.drawPolygon(QPolygon({QPoint(w - 2, h / 2), QPoint(w / 2 + 2, h / 2 - 3), QPoint(w / 2 + 2, h / 2 + 3)}));
  }
}

void TqvUpDown::SetAssociate(QWidget *AAssociate) {
  if (AAssociate == FAssociate)
    return;
  if (AAssociate) {
    const bool refusedKind = qobject_cast<TqvUpDown *>(AAssociate) || qobject_cast<QAbstractItemView *>(AAssociate);
    if (AAssociate->parentWidget() != parentWidget() || refusedKind)
      throw Exception(QStringLiteral("%1 cannot be the associate of %2").arg(AAssociate->objectName(), objectName()));
    if (parentWidget())
      for (TqvUpDown *other : parentWidget()->findChildren<TqvUpDown *>(Qt::FindDirectChildrenOnly))
        if (other != this && other->Associate() == AAssociate)
          throw Exception(QStringLiteral("%1 is already associated with %2")
                              .arg(AAssociate->objectName(), other->objectName()));
  }
  DetachAssociate();
  FAssociate = AAssociate;
  if (!FAssociate)
    return;
  FAssociate->installEventFilter(this);
  PlaceAssociate();
  ShowPositionInAssociate();
}

void TqvUpDown::DetachAssociate() {
  if (FAssociate)
    FAssociate->removeEventFilter(this);
  FAssociate = nullptr;
}

// The button sits against the side of its associate that AlignButton names; the associate
// keeps its own size and place.
void TqvUpDown::PlaceAssociate() {
  if (!FAssociate)
    return;
  const QRect r = FAssociate->geometry();
  const int x = FAlignButton == udRight ? r.right() + 1 : r.left() - width();
  setGeometry(x, r.top(), width(), r.height());
}

void TqvUpDown::ShowPositionInAssociate() {
  auto *edit = qobject_cast<QLineEdit *>(FAssociate.data());
  if (!edit)
    return;
  QLocale locale;
  if (!FThousands)
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
  edit->setText(locale.toString(FPosition));
}

bool TqvUpDown::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AWatched == FAssociate) {
    if (AEvent->type() == QEvent::Move || AEvent->type() == QEvent::Resize)
      PlaceAssociate();
    else if (FArrowKeys && AEvent->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(AEvent)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        StepOnce(key == Qt::Key_Up ? btNext : btPrev);
        return true;
      }
    }
  }
  return QWidget::eventFilter(AWatched, AEvent);
}
