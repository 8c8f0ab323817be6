#pragma once

#include "protection/models/core/MpCurveData.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TLibraryMStageProtDeviceForm;
class TMsCurve;
class TMsSetting;
class TMsStage;
class TPageControl;
class TqvFloatEdit;
class TqvImagePanel;
class TqvMPGraphBox;
class TLibraryRadioGroup;

// What the curve page asks of the multi-stage device form that holds it: the form's one
// setting editor, its checks and the tree node of the curve shown.
class TMsCurvePageHost {
public:
  virtual ~TMsCurvePageHost() = default;
  // Places the setting editor in the host control (whose layout takes it) for the setting, with
  // the caption, enabled or not.
  virtual void ShowSettingEditor(QWidget *host, const QString &caption, bool enabled, TMsSetting &setting) = 0;
  virtual void EnableSettingEditor(bool enabled) = 0;
  // Reads the setting editor back into the setting: values, default, label, display choice
  // and schedule flag. EMsSetting passes for values the setting refuses.
  virtual void ReadSettingEditor(TMsSetting &setting) = 0;
  // The editor's default edit and label box, which checks name.
  virtual QWidget *SettingDefaultEdit() const = 0;
  virtual QWidget *SettingLabelBox() const = 0;
  // A setting's own error while it read the editor: shown with the curve's tab made active and
  // the editor's grid focused.
  virtual void ShowSettingError(const QString &text) = 0;
  // Runs a value test on a control of the curve shown: a failure makes the curve's tab the
  // active page, shows the text, focuses the control a moment later and raises again.
  virtual void CheckCurve(const std::function<void()> &test, QWidget *control) = 0;
  // Makes the tab of the curve shown the active page (an error of the equation).
  virtual void ShowCurveTab() = 0;
  // The curve's name as it is typed: its tree node takes it.
  virtual void CurveNameTyped(const QString &text) = 0;
  virtual bool ViewMode() const = 0;
  // For the multi-point curve editor's texts.
  virtual QString LibraryName() const = 0;
  virtual QString DeviceName() const = 0;
};

// The page on which one curve of a stage of a multi-stage protection device is edited: its
// name and type, the data of the type, its time and current settings (in the form's setting
// editor) and a graph of the curve at unit settings. It lies on the tab of the curve shown;
// the form moves it from tab to tab.
class TMsCurvePage : public QWidget {
  Q_OBJECT
public:
  explicit TMsCurvePage(TMsCurvePageHost &host, QWidget *parent = nullptr);
  // The page of the form: the form is its host.
  TMsCurvePage(TLibraryMStageProtDeviceForm &form, QWidget *parent);
  ~TMsCurvePage() override;

  // The catalogue texts: the curve types (item index = type) and "Name:".
  void LoadCaptions();
  // Disables the value edits of the view mode.
  void SetViewOnly();

  // Shows the curve of the stage on the time-setting page (ShowCurvePage's own part).
  void ShowCurve(TMsStage &stage, TMsCurve &curve);
  TMsCurve *Curve() const { return FCurve; }
  TMsStage *Stage() const { return FStage; }
  // Reads the page into the curve and checks it; true when every check passes.
  bool SaveCurve(TMsStage &stage, TMsCurve &curve);
  // The setting editor edits the curve's time setting while its page is shown, its current
  // setting otherwise.
  bool TimeSettingShown() const;
  QLineEdit *CurveNameEdit() const { return Ed_CurveName; }

  // Handlers.
  void Cbo_CurveTypeChange();
  void PageControl3Change();
  bool PageControl3Changing();
  void Ed_CurveNameChange();
  void Chk_UseDefaultCurrentSettingClick();
  void Rg_ConvIndClick();
  void But_MultiPointCurveClick();
  void Rg_DTGradientLockedToClick();
  void Chk_ApplyTimeSettingToSlopeClick();
  void Chk_DTGradientCanBeDisabledClick();
  void Rb_DTGradientUseTimeSettingClick();
  void Rb_DTGradientUseTimeAtSettingClick();
  void Cbo_DTGradientLabelChange();

  // The name of the I^n x t facility in captions: the chosen list item, or "I^n * t".
  QString GradientFacilityName() const;

  QGroupBox *Gb_Curve;
  QLabel *Lab_Curve1Name, *Lab_CurveType;
  QLineEdit *Ed_CurveName;
  QComboBox *Cbo_CurveType;
  QGroupBox *Gb_InstOperateTime;
  QLabel *Label10;
  TqvFloatEdit *Ed_InstOperateTime;
  TPageControl *PageControl3;
  QWidget *Tab_CurveTimeSetting, *Tab_CurveCurrentSetting, *Tab_CurveDataMP, *Tab_CurveDataDTGradient,
      *Tab_CurveDataIEC, *Tab_CurveDataEquation, *Tab_CurveGraph;
  QCheckBox *Chk_UseDefaultCurrentSetting;
  QWidget *Pan_CurveCurrentSetting;
  // Multi-point data.
  std::unique_ptr<TLibraryRadioGroup> Rg_ConvInd;
  QLabel *Lab_LogOffset;
  TqvFloatEdit *Ed_LogOffset;
  QPushButton *But_MultiPointCurve;
  // I^n x t data.
  QLabel *Label4;
  QComboBox *Cbo_DTGradientLabel;
  std::unique_ptr<TLibraryRadioGroup> Rg_DTGradientLockedTo;
  QGroupBox *Gb_DTGradientLocked, *Gb_DTGradientPoints, *Gb_ApplySettingsToComposite, *Gb_DTGradientTimeWhenOff,
      *Gb_DTGradientDisable;
  QLabel *Label9, *Lab_Breakaway, *Lab_C1, *Lab_C2, *Lab_T1, *Lab_T2, *Lab_FixedTimeSetting;
  TqvFloatEdit *Ed_Gradient, *Ed_Breakaway, *Ed_C1, *Ed_C2, *Ed_T1, *Ed_T2, *Ed_FixedTimeSetting,
      *Ed_CsmToCalcOffTime;
  QCheckBox *Chk_ApplyTimeSettingToSlope, *Chk_DTGradientCanBeDisabled, *Chk_DTGradientOnByDefault;
  QRadioButton *Rb_DTGradientUseTimeSetting, *Rb_DTGradientUseTimeAtSetting;
  TqvImagePanel *SlopePicture;
  // IEC data.
  QWidget *Pan_IEC;
  QGroupBox *Gb_CurveInfo, *Gb_CSM;
  QLabel *Lab_CurveIndex, *Lab_CurveConstant, *Lab_CsmMinimum, *Lab_CsmMaximum;
  TqvFloatEdit *Ed_CurveIndex, *Ed_CurveConstant, *Ed_CsmMinimum, *Ed_CsmMaximum;
  // Equation.
  QWidget *Pan_Equation;
  QGroupBox *Gb_EqCsm, *Gb_Equation;
  QLabel *Label5, *Label6, *Label7, *Label8;
  TqvFloatEdit *Ed_EqCsmMinimum, *Ed_EqCsmMaximum;
  QLineEdit *Ed_Equation;
  // Graph.
  QLabel *Label1;
  QWidget *Pan_CurveGraph;
  TqvMPGraphBox *CurveGraph = nullptr;
  // The points the curve graph draws.
  TMpCurveBlock CurvePoints;

private:
  void BuildCurveBox();
  void BuildMultiPointPage();
  void BuildGradientPage();
  void BuildIecPage();
  void BuildEquationPage();
  void BuildGraphPage();
  void ShowMultiPointData();
  void ShowIecData();
  void ShowEquationData();
  void ShowGradientData();
  void ShowSlopePicture(int picture);
  void RefreshCurveGraph();
  bool ReadEditedSetting(bool timeSetting);
  void ReadIecData();
  void ReadEquationData();
  void ReadGradientData();
  void ReadMultiPointData();
  // Where the equation's text is at fault (from 1), as its evaluation finds it; 0 when the text
  // evaluates and the fault lies in its result.
  int EquationFaultPosition() const;
  void SetDataPageVisible(QWidget *page, bool visible);

  TMsCurvePage(std::unique_ptr<TMsCurvePageHost> host, QWidget *parent);
  TMsCurvePageHost &FHost;
  std::unique_ptr<TMsCurvePageHost> FOwnHost;
  TMsStage *FStage = nullptr;
  TMsCurve *FCurve = nullptr;
  bool FShowing = false;
};
