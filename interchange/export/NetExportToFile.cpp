#include "interchange/export/NetExportToFile.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/LibExpCurves.h"
#include "interchange/export/LibExpDevices.h"
#include "interchange/export/LibExpKinds.h"
#include "interchange/export/LibExpProt.h"
#include "interchange/export/LibExport.h"
#include "interchange/export/NetExpElements.h"
#include "interchange/export/NetExpMachines.h"
#include "interchange/export/NetExpProtection.h"
#include "interchange/export/NetExpSwitches.h"
#include "interchange/export/NetExpTransformers.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportLibInfo.h"
#include "interchange/export/XmlConverters.h"
#include "interchange/export/qvDomDocument.h"
#include "netdb/WorkingSet.h"
#include "platform/tables/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

enum class TOutputKind { Data, Svg, Htm, Json, Dxf };

TOutputKind KindOf(const QString &fileName) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  static const std::pair<const char *, TOutputKind> kinds[] = {
      {"svg", TOutputKind::Svg}, {"htm", TOutputKind::Htm}, {"json", TOutputKind::Json}, {"dxf", TOutputKind::Dxf}};
  for (const auto &[name, kind] : kinds)
    if (ext == QLatin1String(name))
      return kind;
  return TOutputKind::Data;
}

// The name with "_lib" before its extension (appended when it has none), in another
// extension when one is given.
QString LibraryFileName(const QString &fileName, const QString &extension = QString()) {
  const QFileInfo file(fileName);
  const QString suffix = extension.isEmpty() ? (file.suffix().isEmpty() ? QString() : u'.' + file.suffix()) : extension;
  const QString base = file.suffix().isEmpty() ? file.fileName() : file.completeBaseName();
  return QDir(file.path()).filePath(base + QStringLiteral("_lib") + suffix);
}

std::function<void(const QString &)> &CompleteWindow() {
  static std::function<void(const QString &)> show;
  return show;
}

void Status(TExportStatus *status, const QString &text) {
  if (status)
    status->ShowExportStatus(text);
}

void ProcessMessages(TExportProgress *progress) {
  if (progress)
    progress->SetPosition(0);
  QCoreApplication::processEvents();
}

// The four files of an export: what the drivers write, and what the user gets.
struct TExportFiles {
  QString Network;
  QString Library;
  // The library file that the network file names: the JSON one where the library XML
  // becomes JSON.
  QString NamedLibrary;
};

TExportFiles ChooseFiles(TOutputKind kind, const QString &fileName, const QString &work) {
  const QString base = QFileInfo(fileName).completeBaseName();
  switch (kind) {
  case TOutputKind::Svg:
  case TOutputKind::Htm: {
    const QString network = QDir(work).filePath(QStringLiteral("KAVRONetFile.xml"));
    return {network, LibraryFileName(network), LibraryFileName(network)};
  }
  case TOutputKind::Json: {
    const QString network = QDir(work).filePath(base + QStringLiteral(".xml"));
    return {network, LibraryFileName(network), LibraryFileName(fileName, QStringLiteral(".json"))};
  }
  case TOutputKind::Dxf: {
    const QString library = LibraryFileName(fileName, QStringLiteral(".xml"));
    return {QDir(work).filePath(base + QStringLiteral(".xml")), library, library};
  }
  case TOutputKind::Data:
    break;
  }
  return {fileName, LibraryFileName(fileName), LibraryFileName(fileName)};
}

void ExportKeys(TNetExport &network, const TExportFiles &files, TExportStatus *status, TExportProgress *progress,
                const TNetExportOptions &options) {
  TNetExport_LibInfo &info = network.LibInfo();
  const TLibExportOptions keyOptions{options.IncKeyIdAndVersion, options.IncMemo, options.IncDocList,
                                     options.IncludeTableInfo};
  const TXmlLocaleScope locale(files.Library);
  TExportFile file(files.Library, locale.IsXml());
  for (int library = 1; library <= 2; ++library) {
    if (library == 2 && network.LibKeys(2).Count() == 0)
      break;
    Status(status, QStringLiteral("Exporting Keys from Library %1...").arg(library));
    ProcessMessages(progress);
    auto exporter = std::make_unique<TLibExport>(info.GetName(library), info.GetPath(library));
    RegisterLibraryExporters(*exporter);
    if (library == 1)
      exporter->WriteFileStart(file, keyOptions);
    exporter->WriteKeys(file, network.LibKeys(library), progress, keyOptions);
    Status(status, QStringLiteral("..Done"));
  }
  TLibExport::WriteFileEnd(file);
  file.Commit();
}

} // namespace

void SetExportCompleteWindow(std::function<void(const QString &)> show) {
  CompleteWindow() = std::move(show);
}

void RegisterNetworkExporters(TNetExport &exporter) {
  RegisterBranchAndBusbarExporters(exporter);
  RegisterTransformerExporters(exporter);
  RegisterSwitchExporters(exporter);
  RegisterMachineExporters(exporter);
  RegisterProtectionExporters(exporter);
}

void RegisterLibraryExporters(TLibExport &exporter) {
  RegisterSimpleKeyExporters(exporter);
  RegisterCurveKeyExporters(exporter);
  RegisterTransformerKeyExporter(exporter);
  RegisterProtectionKeyExporters(exporter);
  RegisterDeviceKeyExporters(exporter);
}

bool ExportNetworkToFile(int netId, int stateId, const QString &dbName, const QString &dbFolder, const QString &fileName,
                         TExportStatus *status, TExportProgress *progress, const TNetExportOptions &options) {
  const TWaitCursor cursor;
  Status(status, QStringLiteral("Exporting Network Data..."));
  ProcessMessages(progress);
  const TOutputKind kind = KindOf(fileName);
  // The temporary tables are scratch copies: in the session's private folder they are written
  // without waiting for the disk.
  const QString privateDir = TSession::Default().PrivateDir();
  const QTemporaryDir work((!privateDir.isEmpty() && QDir(privateDir).exists() ? privateDir : QDir::tempPath()) +
                           QStringLiteral("/KavroExport-XXXXXX"));
  if (!work.isValid())
    throw ENetExport(QStringLiteral("Unable to make a work folder for the export: ") + work.errorString());
  const TExportFiles files = ChooseFiles(kind, fileName, work.path());
  TNetExport network(dbName, dbFolder, work.path(), netId, stateId);
  RegisterNetworkExporters(network);
  network.Export(files.Network, files.NamedLibrary, progress, options.IncludeTableInfo);
  Status(status, QStringLiteral("..Done"));
  ExportKeys(network, files, status, progress, options);
  bool success = true;
  switch (kind) {
  case TOutputKind::Svg:
  case TOutputKind::Htm: {
    const QString sheet = TemplateFolder() + (kind == TOutputKind::Svg ? QStringLiteral("network_svg_direct.xsl")
                                                                       : QStringLiteral("network_data_file.xsl"));
    try {
      TqvDomDocument document;
      document.TransformToFile(files.Network, sheet, fileName);
    } catch (const EqvDomDocument &e) {
      MessageBoxService().Ask({TMessageKind::Information, {},
                               QStringLiteral("We were unable to create the .%1 file as the following error occurred: %2")
                                   .arg(QFileInfo(fileName).suffix(), e.Message())});
      success = false;
    }
    break;
  }
  case TOutputKind::Json:
    ConvertXmlToJson(files.Network, fileName, true);
    ConvertXmlToJson(files.Library, files.NamedLibrary, true);
    break;
  case TOutputKind::Dxf:
    ConvertXmlToDxf(files.Network, fileName);
    break;
  case TOutputKind::Data:
    break;
  }
  if (success && options.ShowComplete && CompleteWindow())
    CompleteWindow()(fileName);
  return success;
}
