#include "components/qvNumericUpDown.h"

#include "components/ValidatedEdits.h"
#include "components/qvUpDown.h"
#include "foundation/Utils.h"

#include <QHBoxLayout>
#include <QLabel>

namespace numeric {

namespace {

constexpr int ArrowWidth = 15;
constexpr int ArrowHeight = 21;

} // namespace

TqvUpDown::TqvUpDown(QWidget *AParent, const QString &AName, const QString &, int, int ATag, QLabel *ALeading)
    : QObject(AParent), FRow(new QWidget(AParent)), FLeading(ALeading), FTag(ATag) {
  setObjectName(AName);
  FRow->setObjectName(QStringLiteral("Row_") + AName);
}

TqvUpDown::~TqvUpDown() = default;

void TqvUpDown::Build(const QString &AName, const QString &AUnits, int AEditWidth) {
  auto *layout = new QHBoxLayout(FRow);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (FLeading) {
    layout->addWidget(FLeading);
    layout->addSpacing(6);
  }
  QLineEdit *edit = CreateEdit(FRow, QStringLiteral("Ed_") + AName, ScaleToScreenDpi(AEditWidth));
  layout->addWidget(edit);
  FArrows = new ::TqvUpDown(Qt::Vertical, FRow);
  FArrows->setObjectName(QStringLiteral("Ud_") + AName);
  FArrows->setFixedSize(ScaleToScreenDpi(ArrowWidth), ScaleToScreenDpi(ArrowHeight));
  FArrows->SetMin(0);
  FArrows->SetMax(9);
  // The direction by the wanted position: at a limit the arrows report no direction.
  FArrows->OnChangingEx = [this](::TqvUpDown *, bool &AAllow, int ANewPosition, TUpDownDirection) {
    Changing(AAllow, ANewPosition, ANewPosition > FArrows->Position());
  };
  layout->addWidget(FArrows);
  layout->addSpacing(6);
  FUnits = new QLabel(AUnits, FRow);
  FUnits->setObjectName(QStringLiteral("Lab__") + AName);
  FUnits->setVisible(!AUnits.trimmed().isEmpty());
  layout->addWidget(FUnits);
  layout->addStretch();
  connect(edit, &QLineEdit::editingFinished, this, [this] { TakeTypedValue(); });
}

void TqvUpDown::SetEnabled(bool AOn) {
  Edit()->setEnabled(AOn);
  FArrows->setEnabled(AOn);
  FUnits->setEnabled(AOn);
  if (FLeading)
    FLeading->setEnabled(AOn);
}

void TqvUpDown::Changed() {
  if (FOnChange)
    FOnChange(this);
}

TqvRealUpDown::TqvRealUpDown(QWidget *AParent, const QString &AName, const QString &AUnits, int AEditWidth, int ATag,
                             QLabel *ALeading)
    : TqvUpDown(AParent, AName, AUnits, AEditWidth, ATag, ALeading) {
  Build(AName, AUnits, AEditWidth);
  SetPrecision(0);
}

QLineEdit *TqvRealUpDown::CreateEdit(QWidget *AParent, const QString &AName, int AEditWidth) {
  FEdit = new TqvFloatEdit(AParent);
  FEdit->setObjectName(AName);
  FEdit->setFixedWidth(AEditWidth);
  FEdit->setProperty("Tag", Tag());
  return FEdit;
}

QLineEdit *TqvRealUpDown::Edit() const { return FEdit; }

double TqvRealUpDown::Value() const { return FEdit->Value(); }

double TqvRealUpDown::Step() const { return FPrecision == 0 ? 0.1 : FPrecision == 1 ? 0.01 : 0.001; }

void TqvRealUpDown::SetPrecision(int APrecision) {
  FPrecision = std::clamp(APrecision, 0, 2);
  FEdit->SetDecimalPlaces(FPrecision + 1);
}

void TqvRealUpDown::SetLimits(double AMin, double AMax) {
  FMin = AMin;
  FMax = AMax;
}

void TqvRealUpDown::SetValue(double AValue) {
  double value = AValue;
  if (value > FMax || FloatsEqual(value, FMax, 0))
    value = FMax;
  else if (value < FMin || FloatsEqual(value, FMin, 0))
    value = FMin;
  FEdit->SetValue(value);
  Changed();
}

void TqvRealUpDown::Changing(bool &AAllow, int, bool AUp) {
  // The arrows' own position never moves: the value is the edit's.
  AAllow = false;
  const double old = Value();
  // Rounded to the shown decimals, as the edit would read it back.
  const double stepped = QString::number(old + (AUp ? Step() : -Step()), 'f', FPrecision + 1).toDouble();
  SetValue(stepped);
  if (!FloatsEqual(Value(), old, 0))
    Changed();
}

void TqvRealUpDown::TakeTypedValue() { SetValue(Value()); }

TqvIntegerUpDown::TqvIntegerUpDown(QWidget *AParent, const QString &AName, const QString &AUnits, int AEditWidth,
                                   int ATag, QLabel *ALeading)
    : TqvUpDown(AParent, AName, AUnits, AEditWidth, ATag, ALeading) {
  Build(AName, AUnits, AEditWidth);
  Arrows()->SetMin(1);
  Arrows()->SetMax(100);
}

QLineEdit *TqvIntegerUpDown::CreateEdit(QWidget *AParent, const QString &AName, int AEditWidth) {
  FEdit = new TqvIntegerEdit(AParent);
  FEdit->setObjectName(AName);
  FEdit->setFixedWidth(AEditWidth);
  FEdit->setProperty("Tag", Tag());
  return FEdit;
}

QLineEdit *TqvIntegerUpDown::Edit() const { return FEdit; }
int TqvIntegerUpDown::Value() const { return FEdit->Value(); }
int TqvIntegerUpDown::Min() const { return Arrows()->Min(); }
int TqvIntegerUpDown::Max() const { return Arrows()->Max(); }
void TqvIntegerUpDown::SetMin(int AMin) { Arrows()->SetMin(AMin); }
void TqvIntegerUpDown::SetMax(int AMax) { Arrows()->SetMax(AMax); }

void TqvIntegerUpDown::SetValue(int AValue) {
  const int value = std::clamp(AValue, Min(), std::max(Min(), Max()));
  FEdit->SetValue(value);
  FSettingPosition = true;
  Arrows()->SetPosition(value);
  FSettingPosition = false;
  Changed();
}

void TqvIntegerUpDown::Changing(bool &AAllow, int ANewPosition, bool) {
  AAllow = FSettingPosition || (ANewPosition >= Min() && ANewPosition <= Max());
  if (!AAllow || FSettingPosition)
    return;
  FEdit->SetValue(ANewPosition);
  Changed();
}

void TqvIntegerUpDown::TakeTypedValue() { SetValue(Value()); }

} // namespace numeric
