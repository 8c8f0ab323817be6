#pragma once

#include "interchange/export/ExpObj.h"
#include "platform/tables/Database.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <utility>

class TDataSet;
class TExportFile;
class TExportProgress;
class TExport_LibKeyList;

// What one library export writes besides each key's record.
struct TLibExportOptions {
  bool IncKeyIdAndVersion = false;
  bool IncMemo = false;
  bool IncDocList = false;
  bool IncludeTableInfo = false;
};

// A writer of the keys of one kind: it reads the key row and the key's first data row and
// writes the key's record. Every record starts with the key's name, the optional key id,
// version, memo and document list and the description; the kind adds its own values.
class TLibExp : public TExpObj {
public:
  explicit TLibExp(bool isXml);
  ~TLibExp() override;
  virtual void LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                             const TLibExportOptions &options);
  bool HasLookupLists() const override;
  void WriteColumnCaptions(TExportFile &file, int level) override;
  // What the kind could not write as stored, one line per key; the export goes on.
  const QStringList &Notices() const { return FNotices; }
  // The library whose keys are written; the driver sets it as it makes its exporters.
  void SetLibrary(const TDatabase *library, const QString &libName) {
    Library = library;
    LibName = libName;
  }

protected:
  // The comment block ahead of the kind's first key in the text file.
  virtual void WriteTextSectionHead(TExportFile &file);
  // Sets Line to the record's common fields, which end in the two empty spare fields; the
  // kind appends its fields (each after the separator) and adds the line.
  virtual void WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file);
  virtual void WriteXmlRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level);

  QChar Sep;
  QString KeyIdText;
  QString KeyVersionText;
  QString MemoText;
  QString DocListText;
  QStringList FNotices;
  const TDatabase *Library = nullptr;
  QString LibName;
};

// Writes keys of one library to a library import file, or to the library XML when the file's
// extension is ".xml". The keys of a second library continue the file that the first one's
// export began: the file is replaced only when both are whole.
class TLibExport {
public:
  using TExporterFactory = std::function<std::unique_ptr<TLibExp>(bool isXml)>;
  static constexpr int AnySubclass = -1;

  TLibExport(const QString &libName, const QString &libFolder);
  ~TLibExport();
  TLibExport(const TLibExport &) = delete;
  TLibExport &operator=(const TLibExport &) = delete;

  // The exporter of keys of a type code and a subclass (switches, protection devices and
  // harmonic sources tell their kinds by it), or of every subclass.
  void RegisterExporter(int typeCode, int subclass, TExporterFactory factory);
  // Keys of the subclass are written by the exporter of another subclass of the type code.
  void RegisterAlias(int typeCode, int subclass, int exporterSubclass);

  // A whole file of the keys, in place of an earlier one.
  void ExportKeys(const QString &fileName, const TExport_LibKeyList &keys, TExportProgress *progress,
                  const TLibExportOptions &options);
  // The three steps of a file that more than one library's keys go into: the banner and
  // header, each library's keys, the end.
  void WriteFileStart(TExportFile &file, const TLibExportOptions &options);
  void WriteKeys(TExportFile &file, const TExport_LibKeyList &keys, TExportProgress *progress,
                 const TLibExportOptions &options);
  static void WriteFileEnd(TExportFile &file);
  // The notices of every kind's exporter of the last export.
  QStringList Notices() const;

private:
  void CreateExporters(bool isXml);
  TLibExp *ExporterFor(int typeCode, TDataSet &dataRow);
  void ShowOnce(const QString &text);

  QString FLibName;
  TDatabase FLibrary;
  std::map<std::pair<int, int>, TExporterFactory> FFactories;
  std::map<std::pair<int, int>, std::unique_ptr<TLibExp>> FExporters;
  std::map<std::pair<int, int>, int> FAliases;
  bool FIsXml = false;
  QSet<QString> FShown;
};
