#include "components/reports/DiagramPrinterService.h"

#include "components/reports/FrmPrinter.h"
#include "platform/reports/PrintSystem.h"

#include <QPageSetupDialog>
#include <QPrinter>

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

} // namespace

TDiagramPrinterService &DiagramPrinterService() {
  static TProgramPrinterService program;
  TDiagramPrinterService *installed = InstalledPrinterService();
  return installed ? *installed : program;
}

TDiagramPrinterService *SetDiagramPrinterService(TDiagramPrinterService *service) {
  TDiagramPrinterService *previous = InstalledPrinterService();
  InstalledPrinterService() = service;
  return previous;
}
