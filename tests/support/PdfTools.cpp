#include "tests/support/PdfTools.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

QString RunPdfTool(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

bool PdfToolsAvailable() {
  return !QStandardPaths::findExecutable("pdftotext").isEmpty() && !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

QString PdfText(const QString &fileName) { return RunPdfTool("pdftotext", {"-layout", fileName, "-"}); }

QString PdfInfoValue(const QString &fileName, const QString &key) {
  for (const QString &line : RunPdfTool("pdfinfo", {fileName}).split('\n'))
    if (line.startsWith(key + ":"))
      return line.mid(key.size() + 1).trimmed();
  return {};
}
