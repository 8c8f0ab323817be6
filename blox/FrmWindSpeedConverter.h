#pragma once

#include "blox/AddMainBlockForm.h"

class QComboBox;
class QLabel;

// The wind-speed converter's dialog: the curve and the label.
class TfrmWindSpeedConverter : public TfrmAddBlockMain {
public:
  explicit TfrmWindSpeedConverter(QWidget *AOwner);

  QLabel *Lab_Select;
  QComboBox *Cbo_ConversionMethod;

protected:
  bool FormCloseQuery() override;
};

// The label and selector put into the dialog (nothing chosen for -1), and the choice back.
void ShowConversionMethod(TfrmWindSpeedConverter &ADialog, const QString &ALabel, int ASelector);
int GetConversionMethod(const TfrmWindSpeedConverter &ADialog);
