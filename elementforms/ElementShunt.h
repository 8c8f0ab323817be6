#pragma once

#include "elementforms/ElementMain.h"
#include "network/core/ShuntTypes.h"

class QComboBox;
class QLabel;
class QStackedWidget;
class QTabBar;
class TElementSimulationInterfaceForm;

// The impedance page of the key's values serves the admittance and impedance types only.
bool ShuntImpedancePageAvailable(int shuntType);

// A shunt: its type, circuits and multipliers, a shunt key of the type, and for a controlled
// shunt the dynamic model of its key with the model's links and parameters.
class TElementShuntForm : public TElementMainForm {
public:
  explicit TElementShuntForm(TNetDiagWin *owner);
  ~TElementShuntForm() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  bool NoteChanges() override;
  void RefreshFormValues() override;
  void CloseTables() override;

  void Button_LibSelectClick();
  void ComboBox_sTypeChange();
  void TabSet1Change(int index);
  // The key check; on a failure the first page is shown and the message given.
  bool LibraryKeyValidated();
  TElementSimulationInterfaceForm *Controller() const { return FController; }

private:
  int ShuntType() const;
  void ApplyLabels();
  void ApplyTargetRule();
  void ShowKeyValues();
  void ShowController();
  bool RefuseKey(const QString &message);

  TDBEdit *DBEdit_NumCcts, *DBEdit_PMult, *DBEdit_QMult;
  QComboBox *ComboBox_sType;
  QTabBar *TabSet1;
  QStackedWidget *Notebook1;
  QWidget *GroupBox_LibValues, *Gb_Circuits, *Gb_Multipliers;
  QWidget *Tab_Controller, *Pan_Controller;
  TElementSimulationInterfaceForm *FController = nullptr;
};
