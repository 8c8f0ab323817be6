#pragma once

#include "studies/Frm_StudyMain.h"

#include <memory>

class QLabel;
class TqvGrid;
class TProtDevSettingColl;

// The set-up of the protection setting report (study 104): the protection devices and
// circuit breakers to report, chosen from the network or on the diagram. Its run computes
// nothing: it keeps the choice and the summary row, and the diagram window then opens the
// report.
class TFrm_StudyProtDevSettingReport : public TFrm_StudyMain {
  Q_OBJECT
public:
  static constexpr int SettingReportStudyType = 104;

  explicit TFrm_StudyProtDevSettingReport(QWidget *AOwner);
  ~TFrm_StudyProtDevSettingReport() override;

  void BindToDiagram(TNetDiagWin &ADiagramWindow) override;
  void BindCalculationDll() override {}
  void LoadSetupToControls() override;
  void ValidateStudy() override;
  void StoreSetupData() override;
  void RunCalculation() override;
  bool ShowsCalculationWindow() const override { return false; }
  bool CheckLoadflowAvailable() override { return true; }

  void RefreshList();
  // The diagram pick: a breaker, the devices at a device's place, or a busbar's devices are
  // added or removed; the finish shows the list.
  uint8_t ElementPicked(int32_t ACode, int32_t ASeqNo, bool APicked);
  TProtDevSettingColl &Devices() const { return *FDevices; }

  QGroupBox *Gb_DeviceList = nullptr;
  TqvGrid *Sg_DeviceList = nullptr;
  QPushButton *But_AddAll = nullptr;
  QPushButton *But_Add = nullptr;
  QPushButton *But_Delete = nullptr;
  QPushButton *But_Clear = nullptr;
  QLabel *Lab_NumDevicesCaption = nullptr;
  QLabel *Lab_NumDevices = nullptr;

public slots:
  void But_AddAllClick();
  void But_AddClick();
  void But_DeleteClick();
  void But_ClearClick();

private:
  void BuildDeviceList();
  void MarkListedDevices(int AFlags);
  void Toggle(int ATypeCode, int ASeqNo);
  void ShowProgress(int APosition, int ACount);

  std::unique_ptr<TProtDevSettingColl> FDevices;
};

// The Edit command's entry of the protection setting report: the study form on the window.
void ShowProtSettingForm(TNetDiagWin &ADiagramWindow, int AStudySeq);
