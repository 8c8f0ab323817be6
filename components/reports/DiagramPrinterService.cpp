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

QPrinter &ServicePrinter() {
  static std::unique_ptr<QPrinter> printer;
  static const TDiagramPrinterService *openedBy = nullptr;
  static QString openedFor;
  TDiagramPrinterService &service = DiagramPrinterService();
  const QString chosen = ::Printer().PrinterName();
  if (!printer || openedBy != &service || openedFor != chosen) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!service.OpenPrinter(*printer))
      printer->setOutputFormat(QPrinter::PdfFormat);
    openedBy = &service;
    openedFor = chosen;
  }
  return *printer;
}
