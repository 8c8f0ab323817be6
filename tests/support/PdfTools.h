#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Reads PDF files back with the poppler tools (pdftotext, pdfinfo), so that tests check
// what a reader of the file sees. Each returns an empty text when the tool is missing or
// fails; PdfToolsAvailable tells which.
bool PdfToolsAvailable();
// The text of the pages, laid out as on the page.
QString PdfText(const QString &fileName);
// The value of one line of pdfinfo ("Pages", "Page size", ...), trimmed.
QString PdfInfoValue(const QString &fileName, const QString &key);
// The height in points of each word on the PDF's pages, as the text's boxes give it.
QList<double> PdfWordHeights(const QString &fileName);
// The left edge in points of each word of that text on the PDF's pages, in page order.
QList<double> PdfWordLefts(const QString &fileName, const QString &text);
// The box in points of each word of that text on the PDF's pages, in page order.
QList<QRectF> PdfWordBoxes(const QString &fileName, const QString &text);
// The size in points of every page, in page order.
QList<QSizeF> PdfPageSizes(const QString &fileName);
// The text of one page (counted from 1), laid out as on the page.
QString PdfPageText(const QString &fileName, int page);
// Renders every page as a PNG picture at the resolution given ("<prefix>-<n>.png"); the
// pictures written.
QStringList RenderPdfPages(const QString &fileName, const QString &prefix, int dotsPerInch);
