#include "blox/FrmWindSpeedConverter.h"

#include "blox/model/bTurbines.h"
#include "foundation/MessageBoxes.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

TfrmWindSpeedConverter::TfrmWindSpeedConverter(QWidget *AOwner)
    : TfrmAddBlockMain(AOwner), Lab_Select(new QLabel(QStringLiteral("Conversion Method:"), this)),
      Cbo_ConversionMethod(new QComboBox(this)) {
  setObjectName(QStringLiteral("frmWindSpeedConverter"));
  setWindowTitle(QStringLiteral("Wind Speed Converter"));
  Lab_Select->setObjectName(QStringLiteral("Lab_Select"));
  Cbo_ConversionMethod->setObjectName(QStringLiteral("Cbo_ConversionMethod"));
  for (const QString &name : TbGeTurbineSpeed::CurveNames())
    Cbo_ConversionMethod->addItem(name);
  Cbo_ConversionMethod->setCurrentIndex(-1);
  Cbo_ConversionMethod->setMinimumWidth(188);
  Lab_Select->setBuddy(Cbo_ConversionMethod);
  auto *row = new QHBoxLayout;
  row->addWidget(Lab_Select);
  row->addWidget(Cbo_ConversionMethod, 1);
  AboveLabel()->addLayout(row);
  resize(349, 118);
}

bool TfrmWindSpeedConverter::FormCloseQuery() {
  if (Cbo_ConversionMethod->currentIndex() >= 0)
    return true;
  ShowInfoMessage(QStringLiteral("Please select a conversion method."));
  return false;
}

void ShowConversionMethod(TfrmWindSpeedConverter &ADialog, const QString &ALabel, int ASelector) {
  ADialog.SetLabelText(ALabel);
  if (ASelector != -1)
    ADialog.Cbo_ConversionMethod->setCurrentIndex(ASelector - 1);
}

int GetConversionMethod(const TfrmWindSpeedConverter &ADialog) { return ADialog.Cbo_ConversionMethod->currentIndex() + 1; }
