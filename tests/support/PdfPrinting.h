#pragma once

#include "components/reports/DiagramPrinterService.h"
#include "tests/support/FixturePrintSystem.h"
#include "tests/support/PdfPrinterService.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>

// The program's printer as a PDF file in the folder (A4, 300 pixels per inch) with the
// margins given in mm, and a print server without printers, while it lives.
class TPdfPrinting {
public:
  explicit TPdfPrinting(const QString &AFolder, double AMarginMm = 0)
      : FileName(AFolder + QStringLiteral("/print.pdf")), Service(FileName) {
    ServicePrinter().setPageMargins(QMarginsF(AMarginMm, AMarginMm, AMarginMm, AMarginMm), QPageLayout::Millimeter);
  }

  QString FileName;
  TFixturePrintSystem PrintServer;
  TPdfPrinterService Service;
};
