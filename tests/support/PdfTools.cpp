#include "tests/support/PdfTools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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

QList<double> PdfWordHeights(const QString &fileName) {
  static const QRegularExpression word(QStringLiteral("<word xMin=\"[^\"]*\" yMin=\"([^\"]*)\" xMax=\"[^\"]*\" yMax=\"([^\"]*)\""));
  QList<double> heights;
  const QString boxes = RunPdfTool("pdftotext", {"-bbox", fileName, "-"});
  for (auto it = word.globalMatch(boxes); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    heights << m.captured(2).toDouble() - m.captured(1).toDouble();
  }
  return heights;
}

QList<double> PdfWordLefts(const QString &fileName, const QString &text) {
  QList<double> lefts;
  for (const QRectF &box : PdfWordBoxes(fileName, text))
    lefts << box.left();
  return lefts;
}

QList<QRectF> PdfWordBoxes(const QString &fileName, const QString &text) {
  static const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([^\"]*)\" yMin=\"([^\"]*)\" xMax=\"([^\"]*)\" yMax=\"([^\"]*)\">([^<]*)</word>"));
  QList<QRectF> found;
  const QString boxes = RunPdfTool("pdftotext", {"-bbox", fileName, "-"});
  for (auto it = word.globalMatch(boxes); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.captured(5) == text)
      found << QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                      QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
  }
  return found;
}

QList<QSizeF> PdfPageSizes(const QString &fileName) {
  static const QRegularExpression size(QStringLiteral("^Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"));
  QList<QSizeF> sizes;
  for (const QString &line : RunPdfTool("pdfinfo", {"-f", "1", "-l", "9999", fileName}).split('\n'))
    if (const QRegularExpressionMatch m = size.match(line); m.hasMatch())
      sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
  return sizes;
}

QString PdfPageText(const QString &fileName, int page) {
  const QString n = QString::number(page);
  return RunPdfTool("pdftotext", {"-layout", "-f", n, "-l", n, fileName, "-"});
}

QStringList RenderPdfPages(const QString &fileName, const QString &prefix, int dotsPerInch) {
  QDir().mkpath(QFileInfo(prefix).absolutePath());
  RunPdfTool("pdftoppm", {"-png", "-r", QString::number(dotsPerInch), fileName, prefix});
  QStringList pictures;
  const QFileInfo base(prefix);
  for (const QFileInfo &f : QDir(base.absolutePath()).entryInfoList({base.fileName() + "-*.png"}, QDir::Files, QDir::Name))
    pictures << f.absoluteFilePath();
  return pictures;
}
