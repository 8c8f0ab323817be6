#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TprCurveRecordColl;

// Asks the value of a new multi-point curve: a rating or a time multiplier above 0 that no
// curve of the device has yet.
class TAddCurveForm : public QDialog {
  Q_OBJECT
public:
  TAddCurveForm(QWidget *owner, const QString &prompt, const TprCurveRecordColl &curves);

  double Value() const { return FValue; }

  QLabel *Label_Val1;
  QLineEdit *Edit_Val1;
  QPushButton *Button_OK;
  QPushButton *Button_Cancel;

  void Button_OKClick();

private:
  const TprCurveRecordColl &FCurves;
  double FValue = 0;
};

// The value of the new curve; false when the user cancelled.
bool AskNewCurveValue(QWidget *owner, const QString &prompt, const TprCurveRecordColl &curves, double &value);
