#pragma once

class QPrinter;
class QWidget;

// The printer a diagram print goes to and its set-up dialog. The program's is the program's
// printer (the printer list's choice) and the page set-up dialog; a test installs its own that
// prints to a PDF file.
class TDiagramPrinterService {
public:
  virtual ~TDiagramPrinterService() = default;
  // Points the printer at the program's printer; false when there is none to print on (the
  // caller then prints to a PDF file).
  virtual bool OpenPrinter(QPrinter &printer) = 0;
  // The printer set-up dialog on the printer; false when cancelled.
  virtual bool SetupPrinter(QPrinter &printer, QWidget *owner) = 0;
  virtual bool PrintsInColour(const QPrinter &printer) = 0;
};
TDiagramPrinterService &DiagramPrinterService();
// Installs a service (nullptr: the program's own again) and returns the one it replaces.
TDiagramPrinterService *SetDiagramPrinterService(TDiagramPrinterService *service);

// The one printer the program prints diagrams on: the printer list's choice opened through
// the service, or a PDF writer when the service gives none. It is opened again when the
// service or the chosen printer changes; orientation and paper written into it stay until then.
QPrinter &ServicePrinter();
