#include "tools/mensor/Form_NewUnit.h"

#include "components/ValidatedEdits.h"
#include "foundation/MessageBoxes.h"
#include "platform/base/Exception.h"
#include "tools/mensor/MensorTables.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool AskYesNo(const QString &AText) { return MessageDialog(TMessageKind::Information, AText, mbYes | mbNo) == mbYes; }

// Runs a change of the tables; a failure is shown and answers false.
template <class F> bool Stored(F &&AChange) {
  try {
    AChange();
    return true;
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return false;
  }
}

TqvFloatEdit *NumberBox(QWidget *AParent, const char *AName) {
  auto *edit = new TqvFloatEdit(AParent);
  edit->setObjectName(QLatin1String(AName));
  edit->SetAllowNegative(true);
  // An empty box stays empty when it is left: a value not given is asked for.
  edit->SetHasBlankValue(true);
  edit->SetDecimalPlaces(6);
  edit->clear();
  return edit;
}

} // namespace

TForm_NewUnit::TForm_NewUnit(TMensorTables &ATables, QWidget *AOwner, int AUnitId)
    : QDialog(AOwner), FTables(ATables), FEditMode(AUnitId != 0), FUnitId(AUnitId) {
  setObjectName(QStringLiteral("Form_NewUnit"));
  setWindowTitle(QStringLiteral("Add a New Custom Unit"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  Ed_UnitName = new QLineEdit(this);
  Ed_UnitName->setObjectName(QStringLiteral("Ed_UnitName"));
  Ed_UnitName->setMaxLength(MensorNameWidth);
  Cbo_to = new QComboBox(this);
  Cbo_to->setObjectName(QStringLiteral("Cbo_to"));
  Lab_Factor = new QLabel(QStringLiteral("Factor:"), this);
  Lab_Factor->setObjectName(QStringLiteral("Lab_Factor"));
  Lab_Offset = new QLabel(QStringLiteral("Offset:"), this);
  Lab_Offset->setObjectName(QStringLiteral("Lab_Offset"));
  Ed_Factor = NumberBox(this, "Ed_Factor");
  Ed_Offset = NumberBox(this, "Ed_Offset");
  But_Ok = new QPushButton(QStringLiteral("&Ok"), this);
  But_Ok->setObjectName(QStringLiteral("But_Ok"));
  But_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  But_Apply = new QPushButton(QStringLiteral("&Apply"), this);
  But_Apply->setObjectName(QStringLiteral("But_Apply"));

  auto *grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Unit Name :"), this), 0, 0);
  grid->addWidget(Ed_UnitName, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Convert To:"), this), 1, 0);
  grid->addWidget(Cbo_to, 1, 1);
  grid->addWidget(Lab_Factor, 2, 0);
  grid->addWidget(Ed_Factor, 2, 1);
  grid->addWidget(Lab_Offset, 3, 0);
  grid->addWidget(Ed_Offset, 3, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton *button : {But_Ok, But_Cancel, But_Apply})
    buttons->addWidget(button);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(Ed_UnitName, &QLineEdit::textChanged, this, [this] { Ed_UnitNameChange(); });
  connect(Ed_Factor, &QLineEdit::textEdited, this, [this] { Ed_ValueChange(); });
  connect(Ed_Offset, &QLineEdit::textEdited, this, [this] { Ed_ValueChange(); });
  connect(Cbo_to, &QComboBox::activated, this, [this] { Cbo_toChange(); });
  connect(But_Apply, &QPushButton::clicked, this, [this] { But_ApplyClick(); });
  connect(But_Ok, &QPushButton::clicked, this, [this] { But_OkClick(); });
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  Cbo_to->installEventFilter(this);

  // As the dialog shows: nothing typed yet, no target, the values closed until one is chosen.
  EnableValues(false);
  if (FEditMode) {
    for (const TMensorUnit &unit : FTables.CustomUnits())
      if (unit.Id == FUnitId)
        Ed_UnitName->setText(unit.Name);
    setWindowTitle(QStringLiteral("Edit Custom Unit"));
    Ed_UnitName->setFocus();
  }
  FillTargetUnits();
  FNameChanged = false;
  But_Apply->setEnabled(false);
}

bool TForm_NewUnit::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AWatched == Cbo_to && AEvent->type() == QEvent::FocusIn)
    Cbo_toEnter();
  return QDialog::eventFilter(AWatched, AEvent);
}

void TForm_NewUnit::FillTargetUnits() {
  Cbo_to->clear();
  for (const TMensorUnit &unit : FTables.CustomUnits())
    if (!FEditMode || unit.Id != FUnitId)
      Cbo_to->addItem(unit.Name, unit.Id);
  Cbo_to->setCurrentIndex(-1);
}

void TForm_NewUnit::EnableValues(bool AEnable) {
  for (QWidget *control : std::initializer_list<QWidget *>{Lab_Factor, Lab_Offset, Ed_Factor, Ed_Offset})
    control->setEnabled(AEnable);
}

void TForm_NewUnit::UnitsChanged() {
  if (OnUnitsChanged)
    OnUnitsChanged();
  FNameChanged = false;
}

void TForm_NewUnit::Ed_UnitNameChange() {
  But_Apply->setEnabled(true);
  FNameChanged = true;
}

void TForm_NewUnit::Ed_ValueChange() { But_Apply->setEnabled(true); }

bool TForm_NewUnit::NameExists() {
  if (!FTables.NameExists(Ed_UnitName->text(), FEditMode ? FUnitId : 0))
    return false;
  Ed_UnitName->selectAll();
  return true;
}

void TForm_NewUnit::AppendUnit() {
  FTables.AppendUnit(Ed_UnitName->text());
  FEditMode = true;
  FUnitId = FTables.GetMaxUnitId();
  UnitsChanged();
}

void TForm_NewUnit::RenameUnit() {
  FTables.RenameUnit(FUnitId, Ed_UnitName->text());
  UnitsChanged();
}

void TForm_NewUnit::Cbo_toEnter() {
  if (!FNameChanged) {
    if (But_Apply->isEnabled() && AskYesNo(QStringLiteral("Would you like to save the changes before selecting another unit?")))
      But_ApplyClick();
    return;
  }
  const bool create = !FEditMode;
  if (!AskYesNo(create ? QStringLiteral("Would you like to create the unit name you specfied")
                       : QStringLiteral("Would you like to Update the changes to the unit name "))) {
    if (create) {
      Ed_UnitName->setFocus();
      But_Apply->setEnabled(false);
    }
    return;
  }
  if (Ed_UnitName->text().trimmed().isEmpty()) {
    ShowInfoMessage(QStringLiteral("Please specify a unit name."));
    Ed_UnitName->setFocus();
    return;
  }
  if (NameExists()) {
    ShowInfoMessage(QStringLiteral("The unit name exist. Please specify a different name"));
    Ed_UnitName->setFocus();
    return;
  }
  if (Stored([&] { create ? AppendUnit() : RenameUnit(); }))
    But_Apply->setEnabled(false);
}

bool TForm_NewUnit::ConversionExists(int U, int T) {
  const auto stored = FTables.FindConversion(CustomCategoryPosition, U, T);
  FStoredFromId = stored ? stored->From : 0;
  return stored.has_value();
}

void TForm_NewUnit::LoadConversion(int U, int T) {
  const auto stored = FTables.FindConversion(CustomCategoryPosition, U, T);
  const TMensorConversion shown = DirectedConversion(*stored, U);
  Ed_Factor->SetValue(shown.Factor);
  Ed_Offset->SetValue(shown.Offset);
}

void TForm_NewUnit::Cbo_toChange() {
  EnableValues(true);
  const int u = FTables.LookupUnitId(Ed_UnitName->text()), t = Cbo_to->currentData().toInt();
  if (ConversionExists(u, t)) {
    LoadConversion(u, t);
  } else {
    Ed_Factor->clear();
    Ed_Offset->clear();
  }
  But_Apply->setEnabled(false);
  Ed_Factor->setFocus();
}

bool TForm_NewUnit::SaveUnit() {
  if (NameExists()) {
    ShowInfoMessage(QStringLiteral("The unit name already exists. Please specify a different name."));
    Ed_UnitName->setFocus();
    return false;
  }
  if (Ed_UnitName->text().trimmed().isEmpty()) {
    ShowInfoMessage(QStringLiteral("Please specify a unit name."));
    Ed_UnitName->setFocus();
    return false;
  }
  if (!Stored([&] { FEditMode ? RenameUnit() : AppendUnit(); }))
    return false;
  if (Cbo_to->currentIndex() < 0)
    return true;
  const bool factor = !Ed_Factor->text().isEmpty(), offset = !Ed_Offset->text().isEmpty();
  // A factor of 0 converts nothing and could not be turned round: it is asked for again.
  if (factor && offset && Ed_Factor->Value() != 0) {
    const int u = FUnitId, t = Cbo_to->currentData().toInt();
    const double f = Ed_Factor->Value(), o = Ed_Offset->Value();
    if (ConversionExists(u, t)) {
      if (!Stored([&] { FTables.UpdateConversion(u, t, f, o); }))
        return false;
      But_Apply->setEnabled(false);
    } else {
      if (!Stored([&] { FTables.AppendConversion(u, t, f, o); }))
        return false;
      accept();
    }
    return true;
  }
  const bool askOffset = factor && Ed_Factor->Value() != 0 && !offset;
  ShowInfoMessage(askOffset ? QStringLiteral("Please specify the Offset.") : QStringLiteral("Please specify the Factor."));
  (askOffset ? Ed_Offset : Ed_Factor)->setFocus();
  return false;
}

void TForm_NewUnit::But_ApplyClick() {
  if (!SaveUnit())
    return;
  But_Apply->setEnabled(false);
  if (OnApplied)
    OnApplied();
}

void TForm_NewUnit::But_OkClick() {
  if (!But_Apply->isEnabled() || SaveUnit())
    accept();
}
