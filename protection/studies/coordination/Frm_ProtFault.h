#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QVBoxLayout;
class TFrm_StudyProtFaultSurvey;
class TProtFaultParams;
class TqvFloatEdit;

// The parameters of a survey fault: its type, impedances, machine reactance option and motor
// contribution, and its position along a line or cable. The survey form stays disabled while a
// fault form is open; the form frees itself when it closes.
class TFrm_ProtFault : public QDialog {
  Q_OBJECT
public:
  // With AAllFaultTypes the type list begins with "All Fault Types".
  TFrm_ProtFault(TFrm_StudyProtFaultSurvey &ASurvey, bool AAllFaultTypes);
  ~TFrm_ProtFault() override;

  // The chosen fault type: 1 to 4, or 0 for "All Fault Types".
  int GetFaultType() const;
  // The parameters as the controls show them; the position only while its edit is enabled.
  TProtFaultParams ParamsFromControls() const;
  void SetPositionEnabled(bool AEnabled);

  QGroupBox *Gb_FaultParams = nullptr;
  QComboBox *Cbo_FaultType = nullptr;
  TqvFloatEdit *Ed_Rph = nullptr, *Ed_Xph = nullptr, *Ed_Rgrnd = nullptr, *Ed_Xgrnd = nullptr;
  QComboBox *Cbo_ReactOption = nullptr;
  QCheckBox *Chk_ApplyReacOpToSimpleModel = nullptr;
  QCheckBox *Chk_IncMotors = nullptr;
  QGroupBox *Gb_FaultLocation = nullptr;
  TqvFloatEdit *Ed_FaultPos = nullptr;
  QPushButton *But_OK = nullptr;
  QPushButton *But_Cancel = nullptr;

public slots:
  void Cbo_FaultTypeChange();
  virtual void But_OKClick() = 0;

protected:
  void closeEvent(QCloseEvent *AEvent) override;
  TFrm_StudyProtFaultSurvey &Survey() const { return FSurvey; }
  // The location group's layout, for the forms' own rows above the position.
  QVBoxLayout *LocationLayout() const { return FLocationLayout; }

private:
  TFrm_StudyProtFaultSurvey &FSurvey;
  bool FAllFaultTypes;
  QVBoxLayout *FLocationLayout = nullptr;
};
