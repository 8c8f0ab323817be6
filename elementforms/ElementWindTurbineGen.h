#pragma once

#include "elementforms/ElementMain.h"

#include <span>

class QButtonGroup;
class QGroupBox;
class QLabel;
class TElementSimulationInterfaceForm;
class TGroupComboBox;

// The output signals a wind turbine's controller model must drive, by machine type: a doubly
// fed induction generator's active and reactive power, an induction machine's mechanical power.
std::span<const int32_t> WindTurbineControllerOutputs(int machineType);
// The signal the controller must read: the wind speed.
inline constexpr int32_t WindSpeedSignal = 68;

// A wind turbine generator at one busbar: its wind model, its turbine controller model with the
// links and parameters the model needs, and for an induction machine turbine the machine. The
// row's AVR slot has no control here: it is carried, and cleared when the machine type changes.
class TElementWindTurbineGenForm : public TElementMainForm {
public:
  enum : int { DoublyFed = 0, InductionMachine = 1 };

  explicit TElementWindTurbineGenForm(TNetDiagWin *owner);
  ~TElementWindTurbineGenForm() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  bool NoteChanges() override;
  void RefreshFormValues() override;
  void CloseTables() override;

  void Rg_MachTypeClick(int item);
  void Button_LibSelectWMClick();
  void Button_LibDeselectWMClick();
  void Button_LibSelectCtrClick();
  void Button_LibSelectMachClick();
  // The machine key against the busbar; false when it was refused and removed.
  bool CheckMachine();
  int MachineType() const;
  TElementSimulationInterfaceForm *Controller() const { return FController; }

private:
  void BuildGeneralPage();
  QGroupBox *AddKeyPanel(QWidget *parent, const QString &suffix);
  void ShowKeys();
  void RefreshAvrSlot();
  void ApplyMachineTypeLayout();
  void ApplyWindSpeedRule();
  QString WindSpeedCaption();

  QWidget *Tab_General = nullptr, *Tab_Controller = nullptr, *Tab_Machine = nullptr, *Pan_Controller = nullptr;
  QGroupBox *Rg_MachType = nullptr, *Gb_WM = nullptr, *Gb_Group = nullptr;
  QButtonGroup *FMachTypes = nullptr;
  TDBEdit *DBEd_NumCcts = nullptr, *DBEd_WindSpeed = nullptr, *DBEd_RatedMVA = nullptr;
  QLabel *Lab_NumCcts = nullptr, *Lab_WindSpeed = nullptr, *Lab_RatedMVA = nullptr, *Lab_Group = nullptr;
  TGroupComboBox *FGroupComboBox = nullptr;
  TElementSimulationInterfaceForm *FController = nullptr;
  int FGeneratorType = 0;
  // The machine type the form shows the keys of.
  int FShownType = -1;
  bool FLoading = false;
};
