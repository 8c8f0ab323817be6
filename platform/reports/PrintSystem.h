#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the print server tells of one printer (the IPP printer attributes of the same names).
struct TPrinterAttributes {
  QString Name;
  QString Info;         // printer-info: the comment
  QString Location;     // printer-location
  QString MakeAndModel; // printer-make-and-model: the driver
  QString DeviceUri;    // device-uri: the port
  int State = 3;        // printer-state: 3 idle, 4 processing, 5 stopped
  QStringList StateReasons;      // printer-state-reasons, "none" left out
  QStringList ColorModesSupported; // print-color-mode-supported
};

// The print server as the program uses it; the program's is CUPS, a test installs its own.
class TPrintSystem {
public:
  virtual ~TPrintSystem() = default;
  // The installed printers' names, in the server's order.
  virtual QStringList PrinterNames() = 0;
  // Empty when there is no default printer.
  virtual QString DefaultPrinterName() = 0;
  // Nothing when the printer cannot be reached or read.
  virtual std::optional<TPrinterAttributes> Attributes(const QString &printerName) = 0;
};

TPrintSystem &PrintSystem();
// Installs a print system (nullptr: CUPS again) and returns the one it replaces.
TPrintSystem *SetPrintSystem(TPrintSystem *system);

// The application's current printer, chosen from the print system's printers by index.
class TPrinterList {
public:
  // The printers' names, read afresh from the print system.
  QStringList Printers() const;
  // The current printer's index in Printers(); -1 while there is none.
  int PrinterIndex() const;
  // Out of range selects the default printer.
  void SetPrinterIndex(int index);
  QString PrinterName() const;
  // Selects the printer by its device name; its settings are read afresh when next used.
  void SetPrinter(const QString &device);

private:
  QString FName;
};

TPrinterList &Printer();
