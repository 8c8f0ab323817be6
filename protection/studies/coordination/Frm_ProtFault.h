#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QVBoxLayout;
class TNetDiagWin;
class TProtFaultParams;
class TqvFloatEdit;

// What the network offers the fault forms: machines that use the further reactance options,
// whether any of them is selected, and induction machines.
struct TProtFaultFormNetwork {
  bool MachineType4 = false;
  bool MachineType4Selected = false;
  bool InductionMachines = false;
};
TProtFaultFormNetwork ProtFaultFormNetwork(TNetDiagWin *AWindow);

// The parameters of a survey fault: its type, impedances, machine reactance option and motor
// contribution, and its position along a line or cable. The calling form (the survey's set-up
// or its results window) stays disabled while a fault form is open; the form frees itself when
// it closes.
class TFrm_ProtFault : public QDialog {
  Q_OBJECT
public:
  // With AAllFaultTypes the type list begins with "All Fault Types".
  TFrm_ProtFault(QWidget &ACallingForm, TNetDiagWin *AWindow, const TProtFaultFormNetwork &ANetwork,
                 bool AAllFaultTypes);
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
  // However the form goes (closed, or a modal form rejected), the calling form is enabled again.
  void hideEvent(QHideEvent *AEvent) override;
  QWidget &CallingForm() const { return FCallingForm; }
  TNetDiagWin *DiagramWindow() const { return FWindow; }
  // The location group's layout, for the forms' own rows above the position.
  QVBoxLayout *LocationLayout() const { return FLocationLayout; }

private:
  QWidget &FCallingForm;
  TNetDiagWin *FWindow;
  bool FAllFaultTypes;
  QVBoxLayout *FLocationLayout = nullptr;
};
