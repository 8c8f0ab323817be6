#include "components/reports/DiagramPrinterService.h"

#include "components/reports/FrmPrinter.h"
#include "platform/reports/PrintSystem.h"

#include <QPageSetupDialog>
#include <QPrinter>

#include <memory>

namespace {

class TProgramPrinterService : public TDiagramPrinterService {
public:
  bool OpenPrinter(QPrinter &printer) override {
    const QString name = ::Printer().PrinterName();
    if (name.isEmpty())
      return false;
    printer.setPrinterName(name);
    return printer.isValid() && printer.outputFormat() == QPrinter::NativeFormat;
  }
  bool SetupPrinter(QPrinter &printer, QWidget *owner) override {
    return QPageSetupDialog(&printer, owner).exec() == QDialog::Accepted;
  }
  bool PrintsInColour(const QPrinter &) override { return PrinterSupportsColour(); }
};

TDiagramPrinterService *&InstalledPrinterService() {
  static TDiagramPrinterService *service = nullptr;
  return service;
}

// Counts the installations, so that a service installed at the address of an earlier one
// still opens its own printer.
int &ServiceInstallations() {
  static int installations = 0;
  return installations;
}

} // namespace

TDiagramPrinterService &DiagramPrinterService() {
  static TProgramPrinterService program;
  TDiagramPrinterService *installed = InstalledPrinterService();
  return installed ? *installed : program;
}

TDiagramPrinterService *SetDiagramPrinterService(TDiagramPrinterService *service) {
  TDiagramPrinterService *previous = InstalledPrinterService();
  InstalledPrinterService() = service;
  ++ServiceInstallations();
  return previous;
}

QPrinter &ServicePrinter() {
  static std::unique_ptr<QPrinter> printer;
  static int openedBy = -1;
  static QString openedFor;
  const QString chosen = ::Printer().PrinterName();
  if (!printer || openedBy != ServiceInstallations() || openedFor != chosen) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!DiagramPrinterService().OpenPrinter(*printer))
      printer->setOutputFormat(QPrinter::PdfFormat);
    openedBy = ServiceInstallations();
    openedFor = chosen;
  }
  return *printer;
}
