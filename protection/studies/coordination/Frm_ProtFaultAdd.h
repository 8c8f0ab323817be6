#pragma once

#include "network/core/ElementColl.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TFrm_StudyProtFaultSurvey;
class TqvFloatEdit;

// Adds faults to the survey's list: the fault's parameters, and where it goes: every element
// of one kind, the elements picked on the diagram, or every element of all kinds. A fault
// listed already keeps its parameters. The survey form stays disabled while it is open.
class TFrm_ProtFaultAdd : public QDialog {
  Q_OBJECT
public:
  enum TPlacement { plKind, plPicked, plAllKinds };

  explicit TFrm_ProtFaultAdd(TFrm_StudyProtFaultSurvey &ASurvey);
  ~TFrm_ProtFaultAdd() override;

  // The fault type chosen: 0 for "All Fault Types", else 1 to 4.
  int GetFaultType() const;
  const TElementColl &Picked() const { return FPicked; }

  QComboBox *Cbo_FaultType = nullptr;
  TqvFloatEdit *Ed_Rph = nullptr, *Ed_Xph = nullptr, *Ed_Rgrnd = nullptr, *Ed_Xgrnd = nullptr;
  QComboBox *Cbo_ReactOption = nullptr;
  QCheckBox *Chk_ApplyReacOpToSimpleModel = nullptr;
  QCheckBox *Chk_IncMotors = nullptr;
  QButtonGroup *Rg_UseFault = nullptr;
  QComboBox *Cbo_ApplyFaultTo = nullptr;
  QPushButton *But_Select = nullptr;
  QLabel *Lab_Picked = nullptr;
  TqvFloatEdit *Ed_FaultPos = nullptr;
  QPushButton *But_OK = nullptr;
  QPushButton *But_Cancel = nullptr;

public slots:
  void Cbo_FaultTypeChange();
  void Rg_UseFaultClick();
  void But_SelectClick();
  void But_OKClick();

protected:
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void BuildControls();
  void FillKinds();
  uint8_t ElementPicked(int32_t ACode, int32_t ASeqNo, bool APicked);
  bool PositionApplies() const;

  TFrm_StudyProtFaultSurvey &FSurvey;
  TElementColl FPicked{10};
  bool FHasLineOrCable = false;
};
