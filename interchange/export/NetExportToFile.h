#pragma once

#include <QString>

#include <functional>

class TExportProgress;
class TLibExport;
class TNetExport;

// Where an export tells the user what it is doing: the caption of a label, or a line added to
// a memo.
class TExportStatus {
public:
  virtual ~TExportStatus() = default;
  virtual void ShowExportStatus(const QString &text) = 0;
};

struct TNetExportOptions {
  bool IncKeyIdAndVersion = true;
  bool IncMemo = true;
  bool IncDocList = true;
  // The export-complete window after a successful export.
  bool ShowComplete = false;
  bool IncludeTableInfo = false;
};

// Exports a data state of a network of a network database, with the keys its elements use,
// to a file of the kind its extension names: ".svg" and ".htm" by the style sheets from the
// network XML, ".json" and ".dxf" by the companion converters, any other as the network
// import file (".xml": the network XML) with its library file beside it ("net_lib.csv").
// The files the output is made from are written in a folder of the export's own, removed
// afterwards. False when a style sheet could not make the file (the user is told why);
// any other failure raises.
bool ExportNetworkToFile(int netId, int stateId, const QString &dbName, const QString &dbFolder, const QString &fileName,
                         TExportStatus *status, TExportProgress *progress, const TNetExportOptions &options);

// The export-complete window of the layer above, for a file written.
void SetExportCompleteWindow(std::function<void(const QString &fileName)> show);

// The kinds of element and of library key that the exports write.
void RegisterNetworkExporters(TNetExport &exporter);
void RegisterLibraryExporters(TLibExport &exporter);
