#include "foundation/FormRoutines.h"

#include "foundation/Utils.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

bool FormsDisabled = false;

namespace {

// Phase shifts in degrees with their texts; the 7.5 degree shifts are written with the
// locale's decimal separator.
struct TPhaseShift {
  double Angle;
  QString Text;
};

std::vector<TPhaseShift> PhaseShifts(int mode) {
  constexpr int DeltaWindingMode = 3;
  const QString half = QStringLiteral("7") + DecimalSeparator() + QStringLiteral("5");
  if (mode == DeltaWindingMode)
    return {{-180, "-180"}, {-90, "-90"}, {-30, "-30"}, {0, "0"}, {30, "+30"}, {90, "+90"}, {180, "+180"}};
  return {{-180, "-180"}, {-90, "-90"}, {-30, "-30"}, {-7.5, "-" + half}, {0, "0"},
          {7.5, "+" + half}, {30, "+30"}, {90, "+90"}, {180, "+180"}};
}

} // namespace

void FitLabelCaption(const QFontMetrics &metrics, QLabel *label, const QString &text) {
  const int width = label->width();
  if (metrics.horizontalAdvance(text) <= width) {
    label->setText(text);
    label->setToolTip(QString());
    return;
  }
  label->setToolTip(text);
  const QString ellipsis = QStringLiteral("...");
  qsizetype length = text.length();
  while (length > 1 && metrics.horizontalAdvance(text.left(length) + ellipsis) > width)
    --length;
  label->setText(text.left(length) + ellipsis);
}

void DisableOtherForms(QWidget *form) {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w != form)
      w->setEnabled(false);
  // A form owned by one of those windows would be disabled with it; as a window of its own it
  // can be enabled again.
  if (form)
    form->setEnabled(true);
  FormsDisabled = true;
}

void EnableAllForms() {
  for (QWidget *w : QApplication::topLevelWidgets())
    w->setEnabled(true);
  FormsDisabled = false;
}

void FillPhaseShiftCombo(QComboBox *combo, int mode, double angle) {
  combo->clear();
  const std::vector<TPhaseShift> shifts = PhaseShifts(mode);
  for (const TPhaseShift &s : shifts)
    combo->addItem(s.Text);
  if (mode < 1 || mode > 3) {
    combo->setCurrentText(FloatToGeneral5(angle));
    return;
  }
  const auto at = std::find_if(shifts.begin(), shifts.end(), [angle](const TPhaseShift &s) { return s.Angle >= angle; });
  combo->setCurrentIndex(at == shifts.end() ? -1 : int(at - shifts.begin()));
}

void PressAltPrintScreen() {
  // Lets the window finish drawing what the command that asked for the copy changed.
  constexpr int SettleMs = 500;
  QApplication::processEvents();
  QThread::msleep(SettleMs);
  QApplication::processEvents();
  if (QWidget *window = QApplication::activeWindow())
    QApplication::clipboard()->setPixmap(window->grab());
}

// Known by its object name: the main window's class lies above this layer and has no
// meta-object of its own, so its class name is not to be asked.
QWidget *FindMainAppWindow() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("MainAppWin"))
      return w;
  return nullptr;
}

QRect CentredInArea(const QRect &form, const QRect &area, const QRect &workArea) {
  QRect r = form;
  r.moveTopLeft({area.x() + area.width() / 2 - r.width() / 2, area.y() + area.height() / 2 - r.height() / 2});
  if (workArea.isEmpty())
    return r;
  r.moveLeft(std::max(workArea.x(), std::min(r.x(), workArea.x() + workArea.width() - r.width())));
  r.moveTop(std::max(workArea.y(), std::min(r.y(), workArea.y() + workArea.height() - r.height())));
  return r;
}

QRect OwnerPlacementArea(const QWidget *owner) {
  if (!owner)
    return {};
  const QWidget *window = owner->window();
  const QRect frame = window->frameGeometry();
  if (window != FindMainAppWindow())
    return frame;
  const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return frame;
  const QRect work = screen->availableGeometry();
  const int left = std::max(frame.left(), work.left());
  const int right = std::min(frame.right(), work.right());
  const QRect below(QPoint(left, frame.bottom() + 1), QPoint(right, work.bottom()));
  const QRect above(QPoint(left, work.top()), QPoint(right, frame.top() - 1));
  const QRect &room = below.height() >= above.height() ? below : above;
  return room.isValid() ? room : frame;
}

namespace {

// A dialog without an owner is kept above the window the user worked in when it opened; the
// window system would otherwise let a click on that window cover it.
void GiveOwner(QDialog &dialog, QWidget &main) {
  QWindow *handle = dialog.windowHandle();
  if (dialog.parentWidget() || dialog.windowType() != Qt::Dialog || !handle || handle->transientParent())
    return;
  QWidget *owner = QApplication::activeWindow();
  if (!owner || owner == &dialog || !owner->isVisible())
    owner = &main;
  if (QWindow *ownerHandle = owner->windowHandle(); ownerHandle && ownerHandle != handle)
    handle->setTransientParent(ownerHandle);
}

// Without a place of its own a dialog is centred on its owner, and an owner as flat as the main
// window puts it over the menus: it goes to the room beside them instead. Placed here, it keeps
// the place as its own (the dialog's own centring leaves it), and is placed afresh when shown again.
void PlaceClearOfMainWindow(QDialog &dialog, const QWidget &main) {
  static const char *const PlacedHere = "placedClearOfMainWindow";
  if (!dialog.parentWidget() || dialog.parentWidget()->window() != &main ||
      (dialog.testAttribute(Qt::WA_Moved) && !dialog.property(PlacedHere).toBool()))
    return;
  const QScreen *screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen();
  const QRect form(dialog.pos(), dialog.frameGeometry().size());
  dialog.move(CentredInArea(form, OwnerPlacementArea(&main), screen ? screen->availableGeometry() : QRect()).topLeft());
  dialog.setProperty(PlacedHere, true);
}

class TDialogPlacement : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType())
      if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow())
        if (QWidget *main = FindMainAppWindow(); main && main != dialog && main->isVisible()) {
          GiveOwner(*dialog, *main);
          PlaceClearOfMainWindow(*dialog, *main);
        }
    return false;
  }
};

} // namespace

namespace {

// The program's window that shows on the screen as the given one, if any.
QWidget *FormRoutinesWidgetOf(const QWindow *AWindow) {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->windowHandle() == AWindow)
      return w;
  return nullptr;
}

// The form a window waits for: the modal one, or, for a window a form disabled while it is
// shown (the study set-up forms do so), the shown dialog that is still enabled.
QWidget *FormWaitedFor(const QWidget &AWindow) {
  if (QWidget *modal = QApplication::activeModalWidget())
    return modal->isAncestorOf(&AWindow) ? nullptr : modal;
  if (AWindow.isEnabled())
    return nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w != &AWindow && w->isVisible() && w->isEnabled() && w->windowType() == Qt::Dialog)
      return w;
  return nullptr;
}

// A window that waits for a form came up: the window manager raised it over the form at a
// click, and gave it the focus or showed the part the form hid. The form comes back on top,
// with the focus, once the click is over.
void RaiseModalFormOver(QWindow *AWindow) {
  const QWidget *waiting = AWindow ? FormRoutinesWidgetOf(AWindow) : nullptr;
  if (!waiting || waiting->windowType() == Qt::Popup || waiting->windowType() == Qt::ToolTip)
    return;
  QWidget *form = FormWaitedFor(*waiting);
  if (!form || form == waiting || !form->isVisible())
    return;
  QTimer::singleShot(0, form, [form = QPointer<QWidget>(form)] {
    if (!form || !form->isVisible())
      return;
    form->raise();
    form->activateWindow();
  });
}

class TModalFormKeeper : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Expose && watched->isWindowType())
      if (auto *window = static_cast<QWindow *>(watched); window->isExposed())
        RaiseModalFormOver(window);
    return false;
  }
};

} // namespace

void KeepModalFormsOnTop() {
  static QPointer<TModalFormKeeper> keeper;
  if (keeper || !qApp)
    return;
  keeper = new TModalFormKeeper(qApp);
  qApp->installEventFilter(keeper);
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, keeper, &RaiseModalFormOver);
}

void KeepDialogsClearOfMainWindow() {
  static QPointer<TDialogPlacement> placement;
  if (!placement && qApp) {
    placement = new TDialogPlacement(qApp);
    qApp->installEventFilter(placement);
  }
}

void PopupMenuBelowControl(QMenu &menu, QWidget &control) {
  menu.popup(control.mapToGlobal(QPoint(0, control.height())));
}
