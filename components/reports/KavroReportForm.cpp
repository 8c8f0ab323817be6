#include "components/reports/KavroReportForm.h"

#include "components/reports/qvQRPreviewForm.h"
#include "platform/reports/PrintSystem.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"

TKavroReportForm::TKavroReportForm(QWidget *AOwner) : QWidget(AOwner) {}

TKavroReportForm::~TKavroReportForm() {
  if (CurrentReportForm() == this)
    SetCurrentReportForm(nullptr, QString());
}

void TKavroReportForm::FormCreate() {
  for (QObject *component : findChildren<QObject *>()) {
    if (auto *report = qobject_cast<TQuickRep *>(component))
      QuickRep = report;
    else if (auto *label = qobject_cast<TQRLabel *>(component)) {
      if (label->objectName().compare(QStringLiteral("QRLab_RepTitle"), Qt::CaseInsensitive) == 0)
        RepTitle = label;
      else if (label->objectName().compare(QStringLiteral("QRLab_CompanyName"), Qt::CaseInsensitive) == 0)
        label->Caption = QStringLiteral("Quarnel");
    }
  }
  if (!QuickRep)
    throw Exception(QStringLiteral("TKavroReportForm.FormCreate: QuickRep must be assigned"));
  if (!RepTitle)
    throw Exception(QStringLiteral("TKavroReportForm.FormCreate: QuickRep must have a TQRLabel called RepTitle"));
  QuickRep->BeforePrint = [this](TQuickRep &sender, bool &printReport) { ReportBeforePrint(sender, printReport); };
  QuickRep->OnNeedData = [this](QObject *sender, bool &moreData) { ReportNeedData(sender, moreData); };
  RegisterPreviewInterface([] { return std::make_unique<TqvQRPreviewInterface>(); });
  RecordCount = 0;
  CurrentRecord = 0;
  FirstRecord = 0;
}

void TKavroReportForm::Preview() {
  QuickRep->ReportTitle = QStringLiteral("Print Preview - ") + RepTitle->Caption;
  QuickRep->Preview();
}

void TKavroReportForm::Print() {
  QuickRep->ReportTitle = RepTitle->Caption;
  QuickRep->Print();
}

void TKavroReportForm::ResetRecords() { CurrentRecord = FirstRecord; }

QString TKavroReportForm::GetReportTitle() const { return {}; }

void TKavroReportForm::ReportBeforePrint(TQuickRep &ASender, bool &) {
  SyncReportPrinterIndex(ASender);
  SetCurrentReportForm(this, GetReportTitle());
  ResetRecords();
}

void TKavroReportForm::ReportNeedData(QObject *, bool &AMoreData) {
  TQRPrinter &printer = *QuickRep->QRPrinter();
  // At or above the count: a first record past the end prints nothing rather than feeding
  // records without end.
  if (CurrentRecord >= RecordCount) {
    printer.SetProgress(100);
    AMoreData = false;
    return;
  }
  FillRecord();
  ++CurrentRecord;
  printer.SetProgress(CurrentRecord * 100 / RecordCount);
  AMoreData = true;
}

void SyncReportPrinterIndex(TQuickRep &AReport) {
  const int current = Printer().PrinterIndex();
  if (AReport.PrinterSettings.PrinterIndex == current)
    return;
  AReport.PrinterSettings.PrinterIndex = current;
  AReport.PrinterSettings.PrinterName = Printer().PrinterName();
}
