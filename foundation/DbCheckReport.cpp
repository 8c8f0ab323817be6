#include "foundation/DbCheckReport.h"

#include "office/foundation/KavroMonitor.h"

namespace {

class TTraceReport final : public TDbCheckReport {
public:
  void AddLines(const QStringList &lines) override {
    for (const QString &line : lines)
      KavroMonitor().SendString(line, 0);
  }
  bool IsOpen() const override { return false; }
};

TDbCheckReport *&Installed() {
  static TDbCheckReport *report = nullptr;
  return report;
}

} // namespace

TDbCheckReport &DbCheckReport() {
  static TTraceReport trace;
  TDbCheckReport *report = Installed();
  return report ? *report : trace;
}

void SetDbCheckReport(TDbCheckReport *report) { Installed() = report; }

void AddDbCheckReportLine(const QString &text) { DbCheckReport().AddLines({text}); }

void ShowDbErrorsNeedDeletion() {
  DbCheckReport().AddLines({QStringLiteral("Errors detected in the database - these will be fixed automatically"),
                            QStringLiteral("but require the deletion of some elements:"), QStringLiteral(" ")});
}

void ShowDbErrorsFixed() {
  DbCheckReport().AddLines({QStringLiteral(" "), QStringLiteral("Errors were detected and fixed in the database"),
                            QStringLiteral("It is essential that you save \"As New Network\" before you proceed")});
}

bool IsDbCheckReportOpen() { return DbCheckReport().IsOpen(); }
