#pragma once

#include "interchange/export/NetExportContext.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>

class TDataSet;
class TNetExp;
class TNetExport_LibInfo;
class TProtDevSettingColl;
class TUserDefinedFieldMgr;
class TViewingOptions;
class TVoltageLevels;

// Where an export shows how far it is; the form behind it repaints on each call.
class TExportProgress {
public:
  virtual ~TExportProgress() = default;
  virtual void SetMax(int max) = 0;
  virtual void SetPosition(int position) = 0;
};

// Writes one data state of one network of a network database to one file: the network
// import text file, or the network XML when the file's extension is ".xml". The state's rows
// are first copied into temporary tables in a work folder; the element records are then
// written kind by kind by the exporters registered for the kinds.
class TNetExport {
public:
  using TExporterFactory = std::function<std::unique_ptr<TNetExp>(TNetExportContext &)>;

  // Copies the state's rows into the temporary tables of the work folder (a folder of the
  // export's own). Raises when the state's chain of parents is broken or loops.
  TNetExport(const QString &dbName, const QString &dbFolder, const QString &workFolder, int netId, int stateId);
  ~TNetExport();
  TNetExport(const TNetExport &) = delete;
  TNetExport &operator=(const TNetExport &) = delete;

  // The exporter of a kind of element ("busbar", "line", "TNetExp_SW_ACB", ...): a kind
  // without one is listed as not exported.
  void RegisterExporter(const QString &kind, TExporterFactory factory);
  // Writes the file; it replaces an earlier file only when it is whole.
  void Export(const QString &fileName, const QString &libFileName, TExportProgress *progress, bool includeTableInfo);

  // The elements left out, by type code and sequence number, and why where it is not their kind.
  const std::set<std::pair<int, int>> &NotExported() const { return FNotExported; }
  const QStringList &Notices() const { return FNotices; }
  TExport_LibKeyList &LibKeys(int library);
  // The network's libraries and the keys of each that the last export's elements use.
  TNetExport_LibInfo &LibInfo() { return *FLibInfo; }
  // The table names of the export's temporary tables.
  const TNetExportContext &Context() const { return FContext; }

private:
  struct TPass;
  void CreateTempTables();
  // The setting texts of the state's protection devices and breakers, read from the state's
  // working tables, which are made for the export when the state is not open; CleanUp frees
  // them and deletes what was made.
  void PrepareProtectionData();
  void CleanUp();
  void FillElementTable();
  // The type codes of the state's elements.
  void ReadTypeCodes();
  void ReadGraphicsKeys();
  void BuildIdCollection();
  void BuildCableWithstandCollection();
  void WriteTextDataRecords(int level);
  void WriteHeaderRecord(const QString &libFileName, int level);
  void WriteLoadflowParameters(TDataSet &state, int level);
  // A text record after its banner: the heading and format lines between long rules.
  void WriteTextRecord(const QString &heading, const QString &format, const QString &record);
  void WriteAppearanceSettings(int level);
  void WriteResultSettings(int level);
  void WriteVoltageLevelTable(int level);
  void WriteVoltageLevelKey(int level);
  void WriteUserDefinedFieldDefinitions(int level);
  void WriteTableInfo(int level);
  void WriteElementDataRecords(TExportProgress *progress, int level);
  static QString PassColumns(const TPass &pass, const TNetExp *exporter);
  void ExportPass(const TPass &pass, TExportProgress *progress, int &position, int level);
  void WriteNotExportedList();
  void WriteCanvasInfo(int level);
  int TotalRecordCount();
  void ShowOnce(const QString &text);

  QString FDbName;
  QString FDbFolder;
  int FNetId;
  int FStateId;
  TNetExportContext FContext;
  std::map<QString, TExporterFactory> FFactories;
  std::map<QString, std::unique_ptr<TNetExp>> FExporters;
  std::unique_ptr<TExport_LibKeyList> FLibKeys[2];
  std::unique_ptr<TNetExport_LibInfo> FLibInfo;
  std::unique_ptr<TViewingOptions> FViewingOptions;
  std::unique_ptr<TVoltageLevels> FVoltageLevels;
  std::unique_ptr<TUserDefinedFieldMgr> FUdfManager;
  std::unique_ptr<TProtDevSettingColl> FProtDevSettings;
  // The working tables made by PrepareProtectionData, empty when the state had them.
  QString FEdWorkTable;
  QString FNtWorkTable;
  std::set<std::pair<int, int>> FNotExported;
  // The type codes of the state's elements.
  std::set<int> FTypeCodes;
  // The elements (ExportElementKey) that have a graphics row.
  std::unordered_set<qint64> FGraphicsKeys;
  QStringList FNotices;
  QSet<QString> FShown;
  int FMaxX = 0;
  int FMaxY = 0;
};
