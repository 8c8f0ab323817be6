#pragma once

#include "components/reports/KavroReportForm.h"

#include <QDialog>

class QAction;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolBar;
class TLibDBTables;
class TQRLabel;

// The printed list of the breakers that use a trip unit: the title on every page, the
// column heads, one line per row of the window's grid.
class TFrm_TripUnitAssociatedWithCircuitBreakerReport : public TKavroReportForm {
  Q_OBJECT
public:
  explicit TFrm_TripUnitAssociatedWithCircuitBreakerReport(QWidget *AOwner = nullptr);

  void Setup(const QString &tripUnitName, const QTableWidget &grid);
  void FillRecord() override;
  void CountRecords() override;

  TQRLabel *QRLabel_Key;
  TQRLabel *QRLabel_Type;
  TQRLabel *QRKey;
  TQRLabel *QRType;

private:
  const QTableWidget *FGrid = nullptr;
};

// Tells the user which circuit breakers use a trip unit, so that it is not deleted from
// under them; the list can be printed.
class TFrm_TripUnitAssociatedWithCircuitBreaker : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_TripUnitAssociatedWithCircuitBreaker(QWidget *owner = nullptr);

  // Keeps the trip unit's name for the report and lists the breakers (name and kind name).
  void SetBreakers(const QString &tripUnitName, const QList<QStringList> &breakers);
  // The report, made on first use and kept, set up with the list.
  TFrm_TripUnitAssociatedWithCircuitBreakerReport &PrepareReport();

  QToolBar *ToolBar1;
  QAction *actPrint;
  QAction *actPrintPreview;
  QAction *actSelectPrinter;
  QTableWidget *CbGrid;
  QPushButton *But_OK;

  void FormCreate();
  void actPrintExecute();
  void actPrintPreviewExecute();
  void actSelectPrinterExecute();

private:
  QString FTripUnitName;
  TFrm_TripUnitAssociatedWithCircuitBreakerReport *FReport = nullptr;
};

// The live breakers of the library whose current version names the trip-unit key in one of
// its combinations, as phase or as earth unit: each breaker's key name and kind name.
QList<QStringList> BreakersUsingTripUnit(TLibDBTables &library, int tripUnitKeyId);
// True when breakers use the trip unit, after showing them in the window; false, showing
// nothing, when none does.
bool ShowBreakersUsingTripUnit(TLibDBTables &library, int tripUnitKeyId, const QString &tripUnitName,
                               QWidget *owner);
