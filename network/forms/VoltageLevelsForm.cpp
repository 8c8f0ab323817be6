/*
 * Edits voltage levels in place: an accepted voltage or colour goes straight into the host's
 * TVoltageLevels, and ShowLevels then refreshes the controls from it. A voltage is checked when
 * its edit loses the focus, or when the host asks for the focused one to be checked. The event
 * filter turns focus changes and mouse clicks into those calls, and a tag on each edit and panel
 * says which level it belongs to.
 */
#include "network/forms/VoltageLevelsForm.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "network/ElementDraw.h"
#include "network/VoltageLevels.h"

#include <QColorDialog>
#include <QDoubleValidator>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// In kV and exclusive: 10000 itself is refused.
constexpr double VoltageLimit = 10000;
const char *const TagProperty = "tag";

int Tag(const QObject *control) { return control->property(TagProperty).toInt(); }

// Packs red into the lowest byte, then green, then blue: red 255, green 128, blue 0 gives 255 +
// 32768 = 33023.
int32_t ToStoredColour(const QColor &colour) {
  return colour.red() + 256 * colour.green() + 65536 * colour.blue();
}

QString Name(const char *prefix, int n) { return QLatin1String(prefix) + QString::number(n); }

// The edit's text in the locale's format or with a point.
double EditValue(const QLineEdit *edit) {
  // Where the decimal separator is a comma, "2,5" becomes "2.5" before conversion. Text that is no
  // number gives 0, which ValidateEdit then refuses as not above zero.
  QString text = edit->text().trimmed();
  text.replace(DecimalSeparator(), QLatin1Char('.'));
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok ? value : 0;
}

} // namespace

TFrm_VoltageLevels::TFrm_VoltageLevels(QWidget *hostPanel, int layout, TVoltageLevels &levels)
    : QWidget(hostPanel), FLevels(levels) {
  setObjectName(QStringLiteral("Frm_VoltageLevels"));
  // Has to come before any control can change a level, because edits are written to the levels at
  // once.
  FLevels.Capture();

  Gb_VoltageLevels = new QGroupBox(this);
  Gb_VoltageLevels->setObjectName(QStringLiteral("Gb_VoltageLevels"));
  auto *grid = new QGridLayout(Gb_VoltageLevels);
  const bool twoColumns = layout == 1;
  for (int n = 0; n < VoltageLevelCount; ++n) {
    const int row = twoColumns ? n % 5 : n;
    // Each block takes four columns, and column 4 is the gap between the blocks. With two columns,
    // level 7 lands in row 2 starting at column 5.
    const int column = twoColumns && n >= 5 ? 5 : 0;
    Lab_val[size_t(n)] = new QLabel(Gb_VoltageLevels);
    Lab_val[size_t(n)]->setObjectName(Name("Lab_val_", n));
    grid->addWidget(Lab_val[size_t(n)], row, column);

    auto *panel = new QFrame(Gb_VoltageLevels);
    panel->setObjectName(Name("Pan_", n));
    panel->setProperty(TagProperty, n);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAutoFillBackground(true);
    panel->setFixedSize(40, 20);
    panel->setCursor(Qt::PointingHandCursor);
    // A frame has no clicked signal, so clicks on it are picked up in eventFilter.
    panel->installEventFilter(this);
    Pan[size_t(n)] = panel;
    grid->addWidget(panel, row, column + 1);

    if (n < VoltageLevelCount - 1) {
      auto *edit = new QLineEdit(Gb_VoltageLevels);
      edit->setObjectName(Name("Ed_", n));
      edit->setProperty(TagProperty, n);
      // The validator only restrains what can be typed; the range and duplicates are checked in
      // ValidateEdit.
      edit->setValidator(new QDoubleValidator(edit));
      edit->installEventFilter(this);
      Ed[size_t(n)] = edit;
      grid->addWidget(edit, row, column + 2);
      Lab[size_t(n)] = new QLabel(QStringLiteral("kV."), Gb_VoltageLevels);
      Lab[size_t(n)]->setObjectName(Name("Lab_", n));
      grid->addWidget(Lab[size_t(n)], row, column + 3);
    }
  }
  if (twoColumns)
    grid->setColumnMinimumWidth(4, 20);
  // Set once here, because ShowLevels writes only the labels from 1 upwards.
  Lab_val[0]->setText(QStringLiteral("0 kV to..."));

  But_Defaults = new QPushButton(QStringLiteral("&Defaults..."), this);
  But_Defaults->setObjectName(QStringLiteral("But_Defaults"));
  connect(But_Defaults, &QPushButton::clicked, this, &TFrm_VoltageLevels::But_DefaultsClick);

  auto *own = new QVBoxLayout(this);
  own->setContentsMargins(0, 0, 0, 0);
  own->addWidget(Gb_VoltageLevels);
  own->addWidget(But_Defaults, 0, Qt::AlignLeft);

  if (hostPanel) {
    auto *host = hostPanel->layout() ? hostPanel->layout() : new QVBoxLayout(hostPanel);
    host->setContentsMargins(5, 1, 5, 5);
    host->addWidget(this);
  }
  ShowLevels();
  show();
}

// A level's voltage is its upper threshold, so it appears twice: in the level's own edit and as
// the lower bound in the next level's label. If level 0 holds 1, edit 0 shows 1 and label 1 reads
// "> 1 kV to...".
void TFrm_VoltageLevels::ShowLevels() {
  for (int n = 0; n < VoltageLevelCount; ++n) {
    const TVoltageLevelRec &level = FLevels.GetLevel(n);
    QPalette palette = Pan[size_t(n)]->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(ColourToRgb(level.Colour)));
    Pan[size_t(n)]->setPalette(palette);
    if (n == VoltageLevelCount - 1)
      continue;
    const QString voltage = FloatToGeneral5(level.Voltage);
    // setText also clears the edit's modified flag, so an accepted value is not checked again when
    // the focus leaves.
    Ed[size_t(n)]->setText(voltage);
    Lab_val[size_t(n) + 1]->setText(n == VoltageLevelCount - 2
                                        ? QStringLiteral("Above ") + voltage + QStringLiteral(" kV...")
                                        : QStringLiteral("> ") + voltage + QStringLiteral(" kV to..."));
  }
}

// Only the focused edit can hold text that has not yet been through the focus-out check; with the
// focus elsewhere the answer is true.
bool TFrm_VoltageLevels::ValidateActiveEdit() {
  for (QLineEdit *edit : Ed)
    if (edit->hasFocus())
      return ValidateEdit(edit);
  return true;
}

bool TFrm_VoltageLevels::ValidateEdit(QLineEdit *edit) {
  const int n = Tag(edit);
  const double value = EditValue(edit);
  QString problem;
  // The level's own index is let through in the duplicate test, so confirming an unchanged voltage
  // is no error.
  if (value <= 0)
    problem = QStringLiteral("Value must be greater than zero.");
  else if (value >= VoltageLimit)
    problem = QStringLiteral("Value must be less than ") + FloatToGeneral5(VoltageLimit) + QStringLiteral(".");
  else if (const int same = FLevels.IndexOfVoltage(value); same >= 0 && same != n)
    problem = QStringLiteral("Value already exists.");
  if (problem.isEmpty()) {
    // An Exception from the levels is reported in the same way as the checks above.
    try {
      FLevels.SetLevelVoltage(n, value);
      ShowLevels();
      return true;
    } catch (const Exception &e) {
      problem = e.Message();
    }
  }
  ShowInfoMessage(problem);
  edit->selectAll();
  edit->setFocus();
  return false;
}

void TFrm_VoltageLevels::GenericNewColourConfirm(QWidget *panel, int32_t colour) {
  FLevels.SetLevelColour(Tag(panel), colour);
  ShowLevels();
}

// The result is not needed, since a refused value has already been reported and the focus sent
// back.
void TFrm_VoltageLevels::EdExit(QLineEdit *edit) { ValidateEdit(edit); }

void TFrm_VoltageLevels::But_DefaultsClick() {
  FLevels.SetDefaults();
  // Also overwrites any text typed but not yet accepted.
  ShowLevels();
}

void TFrm_VoltageLevels::ChoosePanelColour(QWidget *panel) {
  const QColor chosen = QColorDialog::getColor(QColor::fromRgb(ColourToRgb(FLevels.GetLevel(Tag(panel)).Colour)), this);
  // Cancelling the colour dialog gives an invalid colour, and the level keeps its own.
  if (chosen.isValid())
    GenericNewColourConfirm(panel, ToStoredColour(chosen));
}

bool TFrm_VoltageLevels::eventFilter(QObject *watched, QEvent *event) {
  // Unmodified edits are skipped, so tabbing through the form checks nothing. The event is passed
  // on, because the edit still has to handle losing the focus itself.
  if (event->type() == QEvent::FocusOut)
    for (QLineEdit *edit : Ed)
      if (watched == edit && edit->isModified())
        EdExit(edit);
  if (event->type() == QEvent::MouseButtonRelease)
    for (QWidget *panel : Pan)
      if (watched == panel) {
        ChoosePanelColour(panel);
        // The click is used up here and does not reach the panel.
        return true;
      }
  return QWidget::eventFilter(watched, event);
}
