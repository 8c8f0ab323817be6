#include "foundation/FormRoutines.h"

#include "foundation/Utils.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QThread>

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
