#pragma once

#include "components/reports/KavroReportForm.h"

#include <QRectF>

#include <map>

class TProtDevSettingColl;
class TProtDevSettingInfo;
class TQRBand;

// The printed protection setting report: a sheet of each device in report order under a
// numbered heading of its busbar (1, 2, ...) and of its circuit (1.1, 1.2, ...), the network
// and study named on the first page. The bands of a record are chained below the detail band
// as it prints: the first-page band, the headings that change and the device's own band.
class TFrm_ProtDevSettingReportPrint : public TKavroReportForm {
  Q_OBJECT
public:
  explicit TFrm_ProtDevSettingReportPrint(QWidget *AOwner = nullptr);
  ~TFrm_ProtDevSettingReportPrint() override;

  // The devices (not owned; loaded for the report) and the names of the first page.
  void Prepare(TProtDevSettingColl &ADevices, const QString &ADatabaseName, const QString &AStudyTitle,
               const QString &ADataStateName, const QString &ANetworkName);
  void FillRecord() override;
  void ResetRecords() override;
  void CountRecords() override;
  QString GetReportTitle() const override { return QStringLiteral("Protection Setting Report"); }

private:
  void BuildBands();
  void FillDeviceBand(const TProtDevSettingInfo &ADevice);
  // Shows or hides the relay band's direction row, the parts below moving up by its height.
  void ShowDirectionRow(bool AShow);

  TProtDevSettingColl *FDevices = nullptr;
  QString FLastBusbar;
  QString FLastCircuit;
  int FLevel1 = 1;
  int FLevel2 = 1;
  TQRBand *FDetail = nullptr;
  TQRBand *FFirstPage = nullptr;
  TQRBand *FHeading1 = nullptr;
  TQRBand *FHeading2 = nullptr;
  TQRBand *FNonRelay = nullptr;
  TQRBand *FBreaker = nullptr;
  TQRBand *FRelay = nullptr;
  double FRelayHeight = 0;
  // The designed places of the relay band's parts below its direction row.
  std::map<QObject *, QRectF> FRelayLayout;
};
