#pragma once

#include "protection/studies/coordination/PostProtection.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class TFrm_ProtectionStabilityFail;

// A stability check that failed: the devices that operated under the load flow's currents
// (status 20 at stage 0) highlighted on the diagram and listed in the failure window, each
// opened on the grading graph with its load current to correct its setting.
class TPostProtection_StabilityFail : public TPostProtection {
public:
  static constexpr int FailedStatus = 20;

  explicit TPostProtection_StabilityFail(TNetDiagWin *AWindow);
  ~TPostProtection_StabilityFail() override;

  void ShowControlPanel() override;
  // The device's characteristic on the grading window with the load current of what it protects.
  void EditDevice(int32_t ASeqNo);
  // The load current (A) of the element the device protects, from the load flow's result.
  double GetLoadCurrent(int32_t ADeviceSeqNo);
  TFrm_ProtectionStabilityFail *FailureWindow() const;

protected:
  void ShowBreakerProperty(int32_t ASeqNo) override;
  void ShowProtectionDeviceProperty(int32_t ASeqNo) override;
  // The check's rows are stored as study 0.
  int StudySeq() const override { return 0; }
};

// Which load-flow column holds an element's current (kA), by its type code; 0 for none. A
// branch's end is that of the device's busbar.
int LoadCurrentColumn(int ATypeCode, bool AAtBusbar1);

// The question of a failed check, and the warning after Ignore.
class TFrm_KavroOkCancelWarningMsg : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_KavroOkCancelWarningMsg(QWidget *AOwner);
  QLabel *Lab_Title, *Lab_Message;
  QPushButton *But_OK, *But_Cancel;
};

class TFrm_ProtectionStabilityFailMsg1 : public TFrm_KavroOkCancelWarningMsg {
  Q_OBJECT
public:
  explicit TFrm_ProtectionStabilityFailMsg1(QWidget *AOwner);
};

class TFrm_ProtectionStabilityFailMsg2 : public TFrm_ProtectionStabilityFailMsg1 {
  Q_OBJECT
public:
  explicit TFrm_ProtectionStabilityFailMsg2(QWidget *AOwner);
};

// The failure window: the failing devices with their parents and busbars, and the studies to
// run again.
class TFrm_ProtectionStabilityFail : public QWidget {
  Q_OBJECT
public:
  static constexpr int ColumnCount = 4;

  explicit TFrm_ProtectionStabilityFail(TPostProtection_StabilityFail &AFailure);
  ~TFrm_ProtectionStabilityFail() override;

  // The device of each list row, in row order.
  const std::vector<int32_t> &Devices() const { return FDevices; }
  QTableWidget *Grid;
  QPushButton *But_Edit, *But_Locate, *But_PrintList, *But_PrintPreview, *But_SelectPrinter, *But_Finish, *But_Close,
      *But_ProtectionStudy, *But_StabilityCheck, *But_ProtectionAnalyser, *But_ArcFlash;

public slots:
  void LocateClick();
  void EditClick();
  void PrintClick(bool APreview);
  // Queues the study code as a new study on the diagram window and ends the failure display.
  void QueueStudyClick(int AStudyCode);
  void FinishClick();

private:
  void FillList();
  int32_t SelectedDevice() const;

  TPostProtection_StabilityFail &FFailure;
  std::vector<int32_t> FDevices;
};

// The failure display of the window, if it has one.
TPostProtection_StabilityFail *StabilityFailureOf(const TNetDiagWin &AWindow);
void FreeStabilityFailure();
void FreeStabilityFailureOf(const TNetDiagWin &AWindow);
// The report of a failed stability check: asked whether to look at the devices (not for the
// check alone, 102), then the failure display in window mode 10.
void ShowStabilityFailureWindow(TNetDiagWin &AWindow, int AStudyCode);
void InstallStabilityFailure();
