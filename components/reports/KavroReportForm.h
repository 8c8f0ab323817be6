#pragma once

#include "platform/base/Exception.h"

#include <QWidget>

class TQRLabel;
class TQuickRep;

// The base of the report forms. A derived form places one report on itself (a child
// TQuickRep with its bands), a label "QRLab_RepTitle" whose caption is the title and, where
// it shows the maker, a label "QRLab_CompanyName"; then it calls FormCreate. The report is
// fed one record at a time: FillRecord fills the detail band from CurrentRecord.
class TKavroReportForm : public QWidget {
  Q_OBJECT
public:
  explicit TKavroReportForm(QWidget *AOwner = nullptr);
  ~TKavroReportForm() override;

  TQuickRep *QuickRep = nullptr;
  TQRLabel *RepTitle = nullptr;
  qint32 RecordCount = 0;
  qint32 CurrentRecord = 0;
  qint32 FirstRecord = 0;

  // Finds the report and its labels and hooks the report's events; raises Exception when
  // the report or its title label is missing.
  void FormCreate();
  // Returns when the preview window has closed.
  void Preview();
  void Print();

  virtual void FillRecord() = 0;
  virtual void ResetRecords();
  virtual QString GetReportTitle() const;
  virtual void CountRecords() = 0;

  void ReportBeforePrint(TQuickRep &ASender, bool &APrintReport);
  void ReportNeedData(QObject *ASender, bool &AMoreData);
};

// The report's printer becomes the application's current printer.
void SyncReportPrinterIndex(TQuickRep &AReport);
