#pragma once

#include <QMarginsF>
#include <QString>

class QPrinter;
class QTextEdit;
class QWidget;

// Page margins in cm, in the order of QMarginsF (left, top, right, bottom).
struct TRichTextMargins {
  double Left = 2.5, Top = 2.5, Right = 2.5, Bottom = 2.5;
};

// The margins in mm that a printer of the resolution gives for margins in cm: each is rounded to
// whole printer pixels (pixels = dpi × cm / 2.54) as the page rectangle is laid out.
QMarginsF RichTextMarginsMm(int ADpi, const TRichTextMargins &AMargins);
// Prints the text on the printer with the margins, the job titled ATitle.
void PrintRichTextTo(const QTextEdit &AText, QPrinter &APrinter, const QString &ATitle, const TRichTextMargins &AMargins);
// Asks for the printer; when confirmed prints the text with the margins. True when printed.
bool PrintRichText(const QTextEdit &AText, const QString &ATitle, const TRichTextMargins &AMargins,
                   QWidget *AParent = nullptr);
