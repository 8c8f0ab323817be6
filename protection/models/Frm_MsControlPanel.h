#pragma once

#include "components/ValidatedEdits.h"
#include "protection/models/core/MsNetDevice.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class TMsSetting;
class TqvUpDown;

// An edit that shows a setting value with its unit and takes a typed value: while the user
// edits it the unit goes, and only digits and the decimal separator may be typed.
class TSettingLabelEdit : public TqvFilteredEdit {
  Q_OBJECT
public:
  explicit TSettingLabelEdit(QWidget *AParent = nullptr);
  const QString &UnitText() const { return FUnitText; }
  void SetUnitText(const QString &AUnit) { FUnitText = AUnit; }
  // Sets the text as the program, past the character filter.
  void SetProgramText(const QString &AText);
  // The typed number; 0 for an empty text or the unit alone.
  double Value() const;

protected:
  void focusInEvent(QFocusEvent *event) override;
  bool IsValidChar(QChar AChar) const override;
  bool IsValidEntry(const QString &AText) const override;

private:
  QString FUnitText;
  bool FSettingText = false;
};

// The controls of one stage's group.
struct TMsStageControls {
  QGroupBox *Gb = nullptr;
  QLabel *Lab_Curve = nullptr;
  QComboBox *Cbo = nullptr;
  QCheckBox *Chk_Gradient = nullptr;
  QCheckBox *Chk_Enabled = nullptr;
  QCheckBox *Chk_Dir = nullptr;
  QLabel *Lab_Cs = nullptr;
  TqvFloatEdit *Ed_Cs = nullptr;
  TSettingLabelEdit *Ed_CsLab = nullptr;
  TqvUpDown *Ud_Cs = nullptr;
  QLabel *Lab_Ts = nullptr;
  TqvFloatEdit *Ed_Ts = nullptr;
  TSettingLabelEdit *Ed_TsLab = nullptr;
  TqvUpDown *Ud_Ts = nullptr;
};

// The settings of one protection device changed while its curve moves: a borderless panel
// docked into a host widget, one group per stage. Every change goes straight into the device
// and the update-graph procedure redraws; OK keeps the changes, Cancel puts back the values
// the device had when the panel opened.
class TFrm_MsControlPanel : public QWidget, public TMsControlPanelLink {
  Q_OBJECT
public:
  using TProc = std::function<void()>;
  static constexpr int MaxStageGroups = 10;

  ~TFrm_MsControlPanel() override;

  // Raises Exception without a host panel or update-graph procedure.
  void LoadWindow(TMsNetDevice *ADevice, TProc AUpdateGraphProc, QWidget *AParentPanel, TProc ACloseNotification);

  TMsNetDevice *EditedDevice() const override { return FDevice; }
  void DeviceDestroyed() override;
  bool Loaded() const { return FLoaded; }
  const TMsStageControls &StageControls(int n) const { return FStages[size_t(n)]; }

  void CurveChange(int AIndex);
  void EnabledClick(int AIndex);
  void DirClick(int AIndex);
  void GradientClick(int AIndex);
  void CurrentSetting_Click(int AIndex);
  void TimeSetting_Click(int AIndex);
  void Setting_MouseDown(TqvUpDown *ASender);
  void Setting_MouseUp(TqvUpDown *ASender);
  void CurrentSetting_Exit(int AIndex);
  void TimeSetting_Exit(int AIndex);
  void CurrentLabel_Exit(int AIndex);
  void TimeLabel_Exit(int AIndex);
  void Chk_InterlockStagesClick();
  void Chk_ShowAllCurvesClick();
  void Chk_ShowDirectionalClick();
  void But_OKClick();
  void But_CancelClick();
  void Tim_LoadCollTimer();

protected:
  explicit TFrm_MsControlPanel(QWidget *AParent);
  virtual void NarrowStageGroups();
  virtual void StagesToTop() {}
  // The trip unit's own part of the building, after the stages.
  virtual void LoadSubclass() {}
  void UpdateGraph();
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

  QWidget *FContent = nullptr;
  TMsNetDevice *FDevice = nullptr;

private:
  void BuildStageGroup(int n);
  void LoadStage(int n);
  void LayoutSettingRows(int n);
  void RelayoutStages();
  void ApplyEnabledRule();
  void ApplyDirectionalRule();
  void RefreshAbsoluteCurrentLabels();
  void HostResized();
  void FormClose();
  TMsNetStage *Stage(int n) const;
  TMsSetting *CurrentSettingOf(int n) const;
  TMsSetting *TimeSettingOf(int n) const;
  void ShowCsValue(int n);
  void ShowTsValue(int n);

  std::array<TMsStageControls, MaxStageGroups> FStages;
  QWidget *Panel1 = nullptr;
  QLabel *Lab_LoadColl = nullptr;
  QProgressBar *PBar_LoadColl = nullptr;
  QPushButton *But_OK = nullptr;
  QPushButton *But_Cancel = nullptr;
  QScrollArea *ScrollBox1 = nullptr;
  QCheckBox *Chk_InterlockStages = nullptr;
  QCheckBox *Chk_ShowAllCurves = nullptr;
  QCheckBox *Chk_ShowDirectional = nullptr;
  QTimer *Tim_LoadColl = nullptr;
  std::unique_ptr<TMsNetDevice> FBackup;
  TProc FUpdateGraphProc;
  TProc FCloseNotification;
  QPointer<QWidget> FHostPanel;
  int FHostWidth = 0;
  bool FLoaded = false;
  bool FClosing = false;
  int FClickCount = 0;
};

class TFrm_MsControlPanel_Relay : public TFrm_MsControlPanel {
  Q_OBJECT
public:
  explicit TFrm_MsControlPanel_Relay(QWidget *AParent);
};

class TFrm_MsControlPanel_TripUnit : public TFrm_MsControlPanel {
  Q_OBJECT
public:
  explicit TFrm_MsControlPanel_TripUnit(QWidget *AParent);
  void Ud_BCMClick();
  void Ed_BCMExit();

protected:
  void NarrowStageGroups() override;
  void StagesToTop() override;
  void LoadSubclass() override;

private:
  TMsNetBCM *BCM() const;
  QGroupBox *Gb_BCM = nullptr;
  QLabel *Label0 = nullptr;
  TqvFloatEdit *Ed_BCM = nullptr;
  TqvUpDown *Ud_BCM = nullptr;
};

// Opens the device's setting control panel in the host: the panel of its class, the program's
// one current panel. With hookStages every stage change re-anchors the device's information
// line; the change notification runs when the panel closes.
TFrm_MsControlPanel *ShowSettingsPanel(TMsNetDevice &ADevice, QWidget *AHost, bool AHookStages,
                                       TFrm_MsControlPanel::TProc AChangeNotification,
                                       TFrm_MsControlPanel::TProc AUpdateGraphProc);
