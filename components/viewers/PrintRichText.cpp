#include "components/viewers/PrintRichText.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace {

constexpr double CmPerInch = 2.54;
constexpr double MmPerInch = 25.4;

double RoundedMm(int ADpi, double ACm) { return std::lround(ADpi * ACm / CmPerInch) * MmPerInch / ADpi; }

} // namespace

QMarginsF RichTextMarginsMm(int ADpi, const TRichTextMargins &AMargins) {
  return {RoundedMm(ADpi, AMargins.Left), RoundedMm(ADpi, AMargins.Top), RoundedMm(ADpi, AMargins.Right),
          RoundedMm(ADpi, AMargins.Bottom)};
}

void PrintRichTextTo(const QTextEdit &AText, QPrinter &APrinter, const QString &ATitle, const TRichTextMargins &AMargins) {
  APrinter.setDocName(ATitle);
  // Margins measured from the paper's edge, whatever part of it the printer cannot reach.
  APrinter.setFullPage(true);
  APrinter.setPageMargins(RichTextMarginsMm(APrinter.resolution(), AMargins), QPageLayout::Millimeter);
  AText.document()->print(&APrinter);
}

bool PrintRichText(const QTextEdit &AText, const QString &ATitle, const TRichTextMargins &AMargins, QWidget *AParent) {
  QPrinter printer;
  QPrintDialog dialog(&printer, AParent);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  PrintRichTextTo(AText, printer, ATitle, AMargins);
  return true;
}
