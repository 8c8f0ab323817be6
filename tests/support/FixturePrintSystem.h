#pragma once

#include "platform/reports/PrintSystem.h"

#include <map>

// A print server of fixture printers, installed while it lives; a printer without
// attributes cannot be read.
class TFixturePrintSystem : public TPrintSystem {
public:
  TFixturePrintSystem() : FPrevious(SetPrintSystem(this)) {}
  ~TFixturePrintSystem() override { SetPrintSystem(FPrevious); }
  TFixturePrintSystem(const TFixturePrintSystem &) = delete;
  TFixturePrintSystem &operator=(const TFixturePrintSystem &) = delete;

  QStringList Names;
  QString Default;
  std::map<QString, TPrinterAttributes> Printers;

  QStringList PrinterNames() override { return Names; }
  QString DefaultPrinterName() override { return Default; }
  std::optional<TPrinterAttributes> Attributes(const QString &printerName) override {
    const auto it = Printers.find(printerName);
    return it == Printers.end() ? std::nullopt : std::optional<TPrinterAttributes>(it->second);
  }

private:
  TPrintSystem *FPrevious;
};
