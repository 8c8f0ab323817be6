#pragma once

#include "companions/dravel/GraphPrintWindow.h"

#include <QPrinter>

// The graph-printing library's print window answered by the test while this lives: the page
// goes to a PDF file at 300 pixels per inch without a dialog, or, with Print cleared, the user
// closes the window without printing.
class TPdfGraphPrintService : public TGraphPrintService {
public:
  explicit TPdfGraphPrintService(QString fileName)
      : FFileName(std::move(fileName)), FPrevious(SetGraphPrintService(this)) {}
  ~TPdfGraphPrintService() override { SetGraphPrintService(FPrevious); }
  TPdfGraphPrintService(const TPdfGraphPrintService &) = delete;
  TPdfGraphPrintService &operator=(const TPdfGraphPrintService &) = delete;

  bool Print = true;
  // What the window was opened with.
  int Shown = 0;
  QRect Owner;

  bool Preview(QPrinter &printer, const QRect &owner, const std::function<void(QPrinter *)> &paint) override {
    ++Shown;
    Owner = owner;
    if (!Print)
      return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(FFileName);
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    paint(&printer);
    return true;
  }

private:
  QString FFileName;
  TGraphPrintService *FPrevious;
};
