#include "components/viewers/AdobeApp.h"

#include "components/viewers/PdfViewer.h"
#include "foundation/Utils.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Exception.h"

namespace {

constexpr int AdobeTraceLevel = 30;

using TAdobeCommand = void (*)(TFrm_PdfViewer &, const QString &AFileName, const QString &AExtra);

void AdobeOpen(TFrm_PdfViewer &viewer, const QString &file, const QString &) {
  if (viewer.FileName() == file)
    return;
  if (!viewer.OpenDocument(file))
    throw Exception(QStringLiteral("Unable to open the document: ") + file);
}

void AdobeGoTo(TFrm_PdfViewer &viewer, const QString &, const QString &page) { viewer.GoToPage(page.toInt()); }

struct TAdobeCommandRow {
  const char *Name;
  TAdobeCommand Run;
};
constexpr TAdobeCommandRow AdobeCommands[] = {
    {"FileOpenEx", AdobeOpen},
    {"DocOpen", AdobeOpen},
    {"DocGoTo", AdobeGoTo},
};

} // namespace

TAdobeApp::TAdobeApp() = default;

TAdobeApp::~TAdobeApp() { delete FViewer.data(); }

bool TAdobeApp::CanShow(const QString &AFileName) const { return PdfDocumentReadable(AFileName); }

void TAdobeApp::OpenDocument(const QString &AFileName) {
  ExecuteCommand(QStringLiteral("FileOpenEx"), AFileName, {});
  ExecuteCommand(QStringLiteral("DocOpen"), AFileName, {});
}

void TAdobeApp::GoToPage(const QString &AFileName, int APage) {
  OpenDocument(AFileName);
  // The reader counts pages from 0.
  ExecuteCommand(QStringLiteral("DocGoTo"), AFileName, QString::number(APage - 1));
}

void TAdobeApp::ExecuteCommand(const QString &ACommand, const QString &AFileName, const QString &AExtra) {
  KavroMonitor().SendString(CommandText(ACommand, AFileName, AExtra), AdobeTraceLevel);
  for (const TAdobeCommandRow &row : AdobeCommands)
    if (ACommand == QLatin1String(row.Name)) {
      TFrm_PdfViewer &viewer = EnsureViewer();
      row.Run(viewer, AFileName.trimmed(), AExtra.trimmed());
      viewer.show();
      viewer.raise();
      return;
    }
}

QString TAdobeApp::CommandText(const QString &ACommand, const QString &AFileName, const QString &AExtra) {
  QString text = QStringLiteral("[") + ACommand + QStringLiteral("(");
  if (!AFileName.trimmed().isEmpty())
    text += DoubleQuoteStr(AFileName);
  if (!AExtra.trimmed().isEmpty())
    text += QLatin1Char(',') + AExtra;
  return text + QStringLiteral(")]");
}

TFrm_PdfViewer &TAdobeApp::EnsureViewer() {
  if (!FViewer) {
    FViewer = new TFrm_PdfViewer;
    FViewer->setAttribute(Qt::WA_DeleteOnClose);
  }
  return *FViewer;
}
