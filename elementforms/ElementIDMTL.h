#pragma once

#include "elementforms/ElementProtectionDevice.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TMsNetDevice_Relay;
class TMsNetGraphDevice;
class TqvMPGraphBox;

// The number of settings in a range of a relay's library, (maximum - minimum) / step to the
// nearest whole number (halves to the even one) plus 1; and the place of a value in it, (value
// - minimum) / step likewise plus 1. A step that is not above zero leaves one setting.
int SettingStepCount(double minimum, double maximum, double step);
int SettingStepPosition(double value, double minimum, double step);

// The library columns of one setting range: minimum, maximum and step.
struct TRelaySettingRange {
  const char *Minimum, *Maximum, *Step;
};
// The ranges of a single-stage relay subclass's data row 0: phase plug setting and time
// multiplier, earth plug setting and time multiplier. nullptr for the multi-stage subclass.
struct TRelaySettingColumns {
  int Subclass;
  TRelaySettingRange PhasePS, PhaseTM, EarthPS, EarthTM;
};
const TRelaySettingColumns *RelaySettingColumns(int subclass);

// The measuring elements' bits of INTVAL5 (1, 2, 4 red, yellow, blue; 8 earth; 16, 32, 64
// positive, negative and zero sequence); the check's refusal of a selection, empty when it
// passes: none, more than the model allows, more than three apart from earth.
QString RelayElementSelectionProblem(int bits, int modelElements);
// A multi-stage relay measures phase or earth, never both: which boxes can be ticked.
void MultiStageElementsAllowed(bool hasPhase, bool hasEarth, bool phaseTicked, bool earthTicked, bool &phaseEnabled,
                               bool &earthEnabled);
// The directional item of a mode (0, 1, -1 as items 0, 1, 2) and back.
int DirectionalItemOfMode(int mode);
int DirectionalModeOfItem(int item);

// A protection relay of subclass 4 (standard curves), 40 (multi-stage), 400 (equation) or
// 4000 (multi-point curves): its CT, discrimination margin, measuring elements, directional
// mode and its plug settings and time multipliers, picked on the grading graph or, for the
// multi-stage kind, in its setting control panel.
class TElementIDMTLForm : public TElementProtectionDeviceForm {
public:
  explicit TElementIDMTLForm(TNetDiagWin *owner);
  ~TElementIDMTLForm() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  void RefreshFormValues() override;
  void StoreAppearance(bool &changed) override;

  void Button_LibSelectClick();
  void Button_ChangeClick();
  void But_EditSettingsClick();
  void RadioGroup_DirindClick();
  void ToggleElement(int bit);
  void DBEdit1Exit();
  void UpdateIDMTLLibraryFields(int libraryIndex, int32_t code);
  TMsNetDevice_Relay &Device() const { return *FDevice; }
  // The subclass the form shows.
  int RelaySubclass() const { return FSubclass; }

private:
  struct TSteps {
    int Count = 0, Position = 0;
  };
  void BuildPages();
  QLabel *AddValue(QWidget *page, const QString &name, const QString &caption, int row, int column = 0);
  void ShowElementSelection();
  void UpdateElementCheckBoxes();
  void ComputeSettingPositions();
  void ShowSettingSummaries();
  void ShowSubclass4(TTable &data, const QColor &colour);
  void ShowSubclass400(TTable &data, const QColor &colour);
  void ShowSubclass4000(TTable &data, const QColor &colour, int libraryIndex, int32_t code);
  void ShowSubclass40(TTable &data, int libraryIndex);
  void ShowRanges(TTable &data, const QColor &colour, const QStringList &labels, const TRelaySettingColumns &columns);
  void StartingSettings(TTable &data, int libraryIndex, int32_t code);
  void EndSettingsEdit();
  int ElementBits() const;
  double RowReal(int n) const;
  // The rows k = 1, 2, ... of a multi-curve key: the first whose REALVAL1 is the value, else
  // one past the last.
  int MultiCurvePosition(int libraryIndex, int32_t code, double value);

  std::unique_ptr<TMsNetDevice_Relay> FDevice;
  std::unique_ptr<TMsNetGraphDevice> FGraphDevice;
  TqvMPGraphBox *FGraph = nullptr;
  int FSubclass = 0;
  int FDirectionalAtLoad = 0, FDirectional = 0;
  bool FPhaseIndicator = true, FEarthIndicator = false, FMultiCurve = false;
  TSteps FPhasePS, FPhaseTM, FEarthPS, FEarthTM;

  QWidget *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet5;
  QLabel *Label_Model_val, *Label_PhPS_val, *Label_PhTM_val, *Label_EthPS_val, *Label_EthTM_val;
  TDBEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit_DirAngle;
  QGroupBox *GroupBox3, *GroupBox15, *RadioGroup_Dirind, *Gb_Setting;
  QButtonGroup *FDirectionButtons;
  QCheckBox *CheckBox_Red, *CheckBox_Yellow, *CheckBox_Blue, *CheckBox_Earth, *CheckBox_Pos, *CheckBox_Neg,
      *CheckBox_Zero, *Chk_ShowAllCurves, *Chk_ShowDirectional;
  QPushButton *Button_Change, *But_EditSettings;
  QSpinBox *Ed_NumElms;
  QWidget *Pan_Setting, *Pan_DeviceGraph;
};
