#pragma once

#include <QWidget>

class QLineEdit;
class TLibraryMStageProtDeviceForm;
class TMsCurve;
class TMsStage;

// The page on which one curve of a multi-stage device's stage is edited: its name, type, the
// type's own values, its time and current settings and its graph. The device form moves the
// page onto the tab of the curve shown and places its setting editor on the setting hosts of
// the page.
class TMsCurvePage : public QWidget {
  Q_OBJECT
public:
  TMsCurvePage(TLibraryMStageProtDeviceForm &form, QWidget *parent);
  ~TMsCurvePage() override;

  // Fills the lists of the page (curve types) once the catalogue is there.
  void LoadCaptions();
  // The page shows the curve of the stage.
  void ShowCurve(TMsStage &stage, TMsCurve &curve);
  // The curve takes what the page shows; false, after the form has shown why, when a check fails.
  bool SaveCurve(TMsStage &stage, TMsCurve &curve);
  // In view mode nothing on the page can be changed.
  void SetViewOnly();
  // True while the curve's time-setting page is shown (the setting editor then edits the
  // curve's time setting, otherwise its current setting).
  bool TimeSettingShown() const;
  QLineEdit *CurveNameEdit() const { return Ed_CurveName; }

  QLineEdit *Ed_CurveName;
  // Hosts of the setting editor.
  QWidget *Tab_CurveTimeSetting;
  QWidget *Pan_CurveCurrentSetting;

private:
  TLibraryMStageProtDeviceForm &FForm;
};
