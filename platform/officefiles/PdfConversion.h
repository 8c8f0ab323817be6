#pragma once

#include <QString>

// Documents become PDF through LibreOffice run headless, where it is installed; the
// program is found on the search path as "soffice" or "libreoffice".
bool PdfConversionAvailable();
// Writes the document (.docx, .xlsx) as the PDF file, replacing it. Raises EOfficeFile when
// LibreOffice is not installed ("not available") or the conversion fails.
void ConvertToPdf(const QString &documentPath, const QString &pdfPath);
