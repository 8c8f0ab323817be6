/*
 * Prints a memo's plain text line by line through one QPainter on the printer accepted in the
 * dialog; a cancelled dialog prints nothing, and a printer failure raises EInOutError.
 */
#include "foundation/MemoPrinting.h"

#include "foundation/Utils.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>

void PrintMemoLines(QPlainTextEdit *memo) {
  QPrinter printer;
  QPrintDialog dialog(&printer, memo);
  if (dialog.exec() != QDialog::Accepted)
    return;
  QPainter painter;
  if (!painter.begin(&printer))
    throw EInOutError(QStringLiteral("Unable to print to ") + printer.printerName());
  QFont font = memo->font();
  font.setPointSize(10);
  painter.setFont(font);
  const int lineHeight = painter.fontMetrics().lineSpacing();
  const int pageHeight = painter.viewport().height();
  // drawText takes a baseline, hence the start one line down: with a line height of 20 and a page
  // height of 100, five lines fit and the sixth calls newPage.
  int y = lineHeight;
  const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
  for (const QString &line : lines) {
    if (y > pageHeight) {
      if (!printer.newPage())
        throw EInOutError(QStringLiteral("Unable to print to ") + printer.printerName());
      y = lineHeight;
    }
    painter.drawText(0, y, line);
    y += lineHeight;
  }
  if (!painter.end())
    throw EInOutError(QStringLiteral("Unable to print to ") + printer.printerName());
}
