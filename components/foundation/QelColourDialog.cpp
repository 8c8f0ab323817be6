/*
 * Wraps a QColorDialog that places itself next to the control it belongs to. Execute fills the
 * custom colours and runs the dialog; the dialog's show event comes back through the event filter
 * to Reposition, which gathers anchor, desktop and taskbar and lets PlaceDialog compute the
 * position.
 */
#include "components/foundation/QelColourDialog.h"

#include "foundation/Utils.h"

#include <QColorDialog>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

TQelColourDialog::TQelColourDialog(QObject *AOwner) : QObject(AOwner), FDialog(new QColorDialog) {
  FDialog->setObjectName(QStringLiteral("ColorDialog"));
  // Qt's own dialog always offers the full choice of colours, so the two options need no
  // further setting; the dialog must not be the platform's, which cannot be placed.
  FDialog->setOption(QColorDialog::DontUseNativeDialog);
  FDialog->installEventFilter(this);
}

// The dialog was created without a parent, so nothing else deletes it.
TQelColourDialog::~TQelColourDialog() { delete FDialog; }

TColor TQelColourDialog::Colour() const { return QColorToColour(FDialog->currentColor()); }

void TQelColourDialog::SetColour(TColor AColour) { FDialog->setCurrentColor(ColourToQColor(AColour)); }

bool TQelColourDialog::Execute() {
  // Qt keeps the custom colours in one list shared by its colour dialogs, so this overwrites
  // whatever was there: the current colour in slot 0 and black in the rest.
  QColorDialog::setCustomColor(0, FDialog->currentColor());
  for (int i = 1; i < QColorDialog::customCount(); ++i)
    QColorDialog::setCustomColor(i, QColor(Qt::black));
  return FDialog->exec() == QDialog::Accepted;
}

// Pulls the dialog back inside the right and bottom edges, then off the taskbar. On a 1920 x 1080
// desktop, a 500 x 400 dialog anchored at (1800, 900) moves to (1420, 680); a bottom taskbar 40
// high then overlaps it by 40, giving (1420, 640).
QPoint TQelColourDialog::PlaceDialog(const QPoint &AAnchor, const QSize &ASize, const QSize &ADesktop,
                                     const TTaskbarInfo &ATaskbar) {
  QRect r(AAnchor, ASize);
  // Adds the width by hand because QRect::right() is one less than left plus width.
  if (r.left() + r.width() > ADesktop.width())
    r.moveLeft(ADesktop.width() - r.width());
  if (r.top() + r.height() > ADesktop.height())
    r.moveTop(ADesktop.height() - r.height());
  const QRect overlap = r.intersected(ATaskbar.Rect);
  if (ATaskbar.Rect.isEmpty() || overlap.isEmpty())
    return r.topLeft();
  switch (ATaskbar.Position) {
  case tpLeft:
    r.translate(ATaskbar.Rect.width(), 0);
    break;
  case tpTop:
    r.translate(0, overlap.height());
    break;
  case tpRight:
    r.translate(-overlap.width(), 0);
    break;
  default:
    r.translate(0, -overlap.height());
    break;
  }
  return r.topLeft();
}

bool TQelColourDialog::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FDialog && event->type() == QEvent::Show)
    Reposition();
  return QObject::eventFilter(watched, event);
}

void TQelColourDialog::Reposition() {
  // The anchor is the control's top-right corner in screen coordinates, or the mouse pointer when
  // no control is set or it has been destroyed.
  const QPoint anchor = FAssociatedControl
                            ? FAssociatedControl->mapToGlobal(QPoint(FAssociatedControl->width(), 0))
                            : QCursor::pos();
  const QScreen *screen = QGuiApplication::primaryScreen();
  const QSize desktop = screen ? screen->virtualGeometry().size() : QSize(FDialog->width(), FDialog->height());
  TTaskbarInfo taskbar;
  ReadTaskbarInfo(taskbar);
  FDialog->move(PlaceDialog(anchor, FDialog->frameGeometry().size(), desktop, taskbar));
  FDialog->update();
}
