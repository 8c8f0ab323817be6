#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TqvFloatEdit;

// Asks for the voltage at which a grading graph of devices at several voltages is drawn. It
// has no close button, and OK waits for a voltage above 0.
class TRVForm : public QDialog {
  Q_OBJECT
public:
  explicit TRVForm(QWidget *owner = nullptr);
  void Setup(float voltage);
  float Voltage() const;

public slots:
  void Ed_FieldChange();
  void reject() override {}

protected:
  void showEvent(QShowEvent *event) override;

private:
  QLabel *Label1;
  TqvFloatEdit *Ed;
  QPushButton *But_OK;
};

// The voltage in kV that the user confirmed.
float ShowRefVoltageForm(float voltage);
