#pragma once

#include <QList>
#include <QString>

class QWidget;
class TQuery;

// The library print report: the current data of chosen library keys, one section per kind of
// equipment, under the library's name and folder. Mode 1 previews, 2 saves a PDF where the PDF
// save form says, any other prints on the selected printer. The calling window is disabled
// while the report is made. One report engine exists at a time: an earlier preview is closed
// first; a preview keeps its engine until the preview window closes.
void PrintLibraryKeys(const QString &libraryName, const QString &folder, const QList<int> &keyIds, int mode,
                      QWidget *caller);
// Closes the preview of the report, when there is one.
void CloseLibraryPrintPreview();
// Closes the preview, when there is one, and stops using its engine.
void ResetLibraryPrintEngine();
// Opens on query the rows the report prints: each chosen live key's current data rows with the
// key's name, description and status beside them, ordered by type code.
void OpenLibraryReportRows(TQuery &query, const QString &libraryName, const QList<int> &keyIds);
