#pragma once

#include "components/reports/DiagramPrinterService.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <functional>

// A printer that writes an A4 PDF file at 300 pixels per inch, installed while it lives; its
// set-up dialog is answered by the test (by default it confirms and changes nothing).
class TPdfPrinterService : public TDiagramPrinterService {
public:
  explicit TPdfPrinterService(QString fileName) : FFileName(std::move(fileName)), FPrevious(SetDiagramPrinterService(this)) {}
  ~TPdfPrinterService() override { SetDiagramPrinterService(FPrevious); }
  TPdfPrinterService(const TPdfPrinterService &) = delete;
  TPdfPrinterService &operator=(const TPdfPrinterService &) = delete;

  bool Available = true;
  bool Colour = false;
  QPageLayout::Orientation Orientation = QPageLayout::Portrait;
  std::function<bool(QPrinter &)> Dialog = [](QPrinter &) { return true; };
  int SetupDialogs = 0;

  bool OpenPrinter(QPrinter &printer) override {
    if (!Available)
      return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(FFileName);
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setPageOrientation(Orientation);
    return true;
  }
  bool SetupPrinter(QPrinter &printer, QWidget *) override {
    ++SetupDialogs;
    return Dialog(printer);
  }
  bool PrintsInColour(const QPrinter &) override { return Colour; }

private:
  QString FFileName;
  TDiagramPrinterService *FPrevious;
};
