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
#include <vector>

class TDataSet;
class TDocPathList;
class TExportFile;
class TExportProgress;
class TExport_LibKeyList;
class TRowBuffer;
class TRowCopyingQuery;
struct TExportLibKey;

// What one library export writes besides each key's record.
struct TLibExportOptions {
  bool IncKeyIdAndVersion = false;
  bool IncMemo = false;
  bool IncDocList = false;
  bool IncludeTableInfo = false;
};

// The rows of the keys of an export, in the list's order. Each run of keys of one kind (type
// code and subclass, key ids ascending) is read in one ordered pass of the key table joined
// with the data table beside the keys: each of a key's data rows (its first, record number 0,
// and its child rows, record numbers above 0) with its key row's columns, or the key row's alone
// where it has none. The pass is one statement, prepared once and run again for each run. The
// keys are gone through one step at a time, each once.
class TLibKeyRows {
public:
  TLibKeyRows(const TDatabase &library, const QString &libName, const TExport_LibKeyList &keys);
  ~TLibKeyRows();
  TLibKeyRows(const TLibKeyRows &) = delete;
  TLibKeyRows &operator=(const TLibKeyRows &) = delete;

  // On to the next key, the first at the first call; false after the last.
  bool Next();
  const TExportLibKey &Key() const;
  // The current key's row (KeyName, Description, KeyMemo, DocList, Start_ID, StartDate and
  // KeyID) and first data row, each none where the library holds none.
  TDataSet &KeyRow();
  TDataSet &DataRow();
  // The child rows of the key and version (the current key's, else none), ordered by
  // RecNumber or REALVAL1 (equal values by RecNumber), positioned on the first; they stay
  // until the next key.
  TRowBuffer &ChildRows(int keyId, int keyVersion, const QString &orderColumn);

private:
  // The pass over the run's keys, which it reads from the table RunKeys as "g", bounded by the
  // :First and :Last of their row ids.
  std::unique_ptr<TRowCopyingQuery> MakePass() const;
  // Runs the pass over the current run's keys.
  void OpenRun();
  // The rows of the pass that are the current key's: its key row, its first data row and
  // the data rows after it, each in its buffer.
  void TakeRows();
  // The library's table of the suffix ("_KT.DB", "_LD.DB") as the SQL names it.
  QString Table(const char *suffix) const;

  TDatabase FLibrary;
  QString FLibName;
  const TExport_LibKeyList &FKeys;
  int FIndex = -1;
  int FRunStart = -1; // the index of the current run's first key
  int FRunEnd = 0;    // and of the key after its last
  std::unique_ptr<TRowCopyingQuery> FPass;
  int FDataColumns = 0;      // the data row's columns, the pass's first
  int FRecNumberColumn = -1; // and among them that of the record numbers
  std::unique_ptr<TRowBuffer> FKeyRow;
  std::unique_ptr<TRowBuffer> FDataRow;
  std::unique_ptr<TRowBuffer> FChildren;
  std::unique_ptr<TRowBuffer> FOrdered; // the child rows by REALVAL1
  int FOrderedIndex = -1;               // the key they were ordered for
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
  // The rows of the run of keys the next key belongs to; the driver sets them before each key.
  void SetKeyRows(TLibKeyRows *rows) { KeyRows = rows; }

protected:
  // The child rows (record numbers above 0) of the data row's key, ordered by RecNumber or
  // REALVAL1, positioned on the first: those the driver's pass reads with the key.
  TRowBuffer &KeyChildRows(TDataSet &dataRow, const QString &orderColumn);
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
  TLibKeyRows *KeyRows = nullptr;
  // The document folders, read when the first key's document list is written.
  std::unique_ptr<TDocPathList> DocFolders;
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
  // No exporters yet, for a file of the kind; each is made when first asked for.
  void CreateExporters(bool isXml);
  TLibExp *Exporter(const std::pair<int, int> &kind);
  TLibExp *ExporterFor(int typeCode, TDataSet &dataRow);
  void ShowOnce(const QString &text);

  QString FLibName;
  TDatabase FLibrary;
  std::map<std::pair<int, int>, TExporterFactory> FFactories;
  std::map<std::pair<int, int>, std::unique_ptr<TLibExp>> FExporters;
  std::map<std::pair<int, int>, int> FAliases;
  bool FIsXml = false;
  bool FExportersMade = false;
  QSet<QString> FShown;
};
