#pragma once

#include "elementforms/ElementMachine.h"

#include <memory>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QStackedWidget;
class QTabBar;
class TIMChartPanel;
class TMPCurveData;
class TMpChart;

// The type code of an induction machine's embedded cable row. A generator saved before data
// version 6 kept its cable under the synchronous machine's cable code: that row, when the
// machine has no cable of the present code, stays its cable.
int InductionCableTypecode(TTable &search, int seqNo, bool generator, double version);

// An induction motor or generator: its key, the number in parallel, its power, the cable it
// carries to its busbar, a motor's mechanical load and the machine's characteristics worked
// out from its key's equivalent circuit.
class TElementInductionForm : public TElementMachineForm {
public:
  static constexpr int CableTypecode = 1795, LegacyCableTypecode = 2051;
  static constexpr double LegacyCableVersion = 6;
  // The pages of TabSet1's notebook.
  enum : int { PageMachine, PageInertia };

  explicit TElementInductionForm(TNetDiagWin *owner);
  ~TElementInductionForm() override;

  bool LoadWindow() override;
  void FormShow() override;
  bool SpecificDataOkay() override;
  bool NoteChanges() override;
  void StoreFormValues() override;
  void StoreAppearance(bool &changed) override;
  void ShowAppearance() override;
  void RefreshFormValues() override;

  void Button_LibSelectClick();
  void Button_LibSelectMLClick();
  void Button_LibDeselectMLClick();
  void UpdateMotorLibraryFields(int libraryIndex, int32_t code);
  void UpdateMechLoadLibraryFields(int libraryIndex, int32_t code);
  void ShowImpedanceCaptions();
  // The characteristics page shown: the profiles worked out from the values the form shows.
  void PageControl1Change();

  TIMChartPanel &ChartPanel() const { return *FChartPanel; }
  TMpChart &MechLoadChart() const { return *FMechLoadChart; }

private:
  void BuildMachinePage(QWidget *page);
  void BuildInertiaPage(QWidget *page);
  void BuildMechLoadPage();
  void ShowCablePage();
  void LoadCable();
  // The cable of the machine being pasted; false when the copy failed (already reported).
  bool CopySourceCable();
  QWidget *TabSheet4 = nullptr;
  QGroupBox *MotGenGroupBox = nullptr, *GroupBox_MLInertia = nullptr, *Grp_MLTorqueSpeed = nullptr,
            *Grp_MLMP = nullptr;
  TDBEdit *DBEdit_Num_Ccts = nullptr, *DBEdit_GAP = nullptr;
  QComboBox *ComboBox_Convind = nullptr, *ComboBox_Inertiaind = nullptr, *Cbo_MLConvind = nullptr;
  QGroupBox *RadioGroup_Rotorind = nullptr;
  QButtonGroup *FRotorind = nullptr;
  QLabel *Label_Inertia_Value = nullptr, *Label_Inertia_Value_Val = nullptr;
  QCheckBox *Chk_ShowMechLoadSymbol = nullptr;
  std::unique_ptr<TIMChartPanel> FChartPanel;
  TMpChart *FMechLoadChart = nullptr;
  std::unique_ptr<TMPCurveData> FRotorResistance, FRotorReactance;
  std::vector<double> FCableSnapshot;
};
