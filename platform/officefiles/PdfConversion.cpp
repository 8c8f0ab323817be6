#include "platform/officefiles/PdfConversion.h"

#include "platform/officefiles/OfficeFileError.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

QString PdfConverterProgram() {
  for (const char *name : {"soffice", "libreoffice"}) {
    const QString found = QStandardPaths::findExecutable(QLatin1String(name));
    if (!found.isEmpty())
      return found;
  }
  return {};
}

} // namespace

bool PdfConversionAvailable() { return !PdfConverterProgram().isEmpty(); }

void ConvertToPdf(const QString &documentPath, const QString &pdfPath) {
  const QString program = PdfConverterProgram();
  if (program.isEmpty())
    throw EOfficeFile(QStringLiteral("Saving as PDF is not available: LibreOffice is not installed"));
  QTemporaryDir work;
  if (!work.isValid())
    throw EOfficeFile(QStringLiteral("Cannot make a folder for the PDF conversion"));
  // A profile of its own keeps the conversion apart from a LibreOffice the user has open.
  const QStringList arguments{
      QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work.path() + QStringLiteral("/profile")).toString(),
      QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
      QStringLiteral("--outdir"), work.path(), QFileInfo(documentPath).absoluteFilePath()};
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    process.kill();
    process.waitForFinished(5000);
    throw EOfficeFile(QStringLiteral("LibreOffice could not convert ") + documentPath + QStringLiteral(" to PDF"));
  }
  const QString written = work.path() + QLatin1Char('/') + QFileInfo(documentPath).completeBaseName() + QStringLiteral(".pdf");
  if (!QFileInfo::exists(written))
    throw EOfficeFile(QStringLiteral("LibreOffice could not convert ") + documentPath + QStringLiteral(" to PDF"));
  QFile::remove(pdfPath);
  if (!QFile::copy(written, pdfPath))
    throw EOfficeFile(QStringLiteral("Cannot write the PDF file ") + pdfPath);
}
