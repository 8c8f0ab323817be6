#pragma once

#include <QStringList>

// The report of a database check for the user to read: the elements the check deletes and
// the settings it corrects. The checks belong to the model; the report window belongs to the
// foundation's widget library, which installs it as the report of every process that loads
// it. A process without it (a table tool, a model test) sends the lines to the trace.
class TDbCheckReport {
public:
  virtual ~TDbCheckReport() = default;
  virtual void AddLines(const QStringList &lines) = 0;
  // Whether the user has the report in front of them, so a line added now is read beside
  // the earlier ones.
  virtual bool IsOpen() const = 0;
};

// The report in use: the one installed, else the trace.
TDbCheckReport &DbCheckReport();
// Installs the report (nullptr: the trace again).
void SetDbCheckReport(TDbCheckReport *report);

void AddDbCheckReportLine(const QString &text);
void ShowDbErrorsNeedDeletion();
void ShowDbErrorsFixed();
bool IsDbCheckReportOpen();
