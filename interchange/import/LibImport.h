#pragma once

#include "interchange/import/LibImpKey.h"

#include <set>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TDelimitedString;
class TLibDBTables;
class TTable;

KAVRO_EXCEPTION(ELibImport, Exception)

// Where an import reports: its message list (the memo), its stage caption (the progress
// label) and its progress bar, and the window's chance to repaint between records.
struct TLibImportOutput {
  std::function<void(const QString &line)> AddLine;
  std::function<void()> ClearLines;
  std::function<void(const QString &caption)> SetCaption;
  std::function<void(int maximum)> SetMax;
  std::function<void(int position)> SetPosition;
  std::function<void()> ProcessMessages;
};
// The lines of an import file, read as Windows-1252; raises ELibImport when it cannot be read.
QStringList ReadImportFileLines(const QString &fileName);
// An output that shows nothing, for runs that no one watches.
TLibImportOutput SilentImportOutput();

// What an import tells its output: lines, line errors, the stage caption and the bar.
class TImportReporter {
public:
  // The part an output lacks ("Progress bar must be assigned." ...), empty when it is whole.
  static QString MissingOutputPart(const TLibImportOutput *output);
  void SetOutput(const TLibImportOutput *output) { FOutput = output; }
  const TLibImportOutput *Output() const { return FOutput; }
  void AddLine(const QString &line) const;
  void AddLines(const QStringList &lines) const;
  void AddLineError(int lineNumber, const QString &message) const;
  void ClearLines() const;
  void Caption(const QString &caption) const;
  void StartBar(int maximum) const;
  void StepBar() const;
  void ProcessMessages() const;

private:
  const TLibImportOutput *FOutput = nullptr;
  mutable int FBarPosition = 0;
  mutable int FBarShown = 0;
  mutable int FBarMaximum = 0;
};

// The two questions about a key that differs from the library's: replace an existing key
// (one that came with its key id), or what to do with a new key whose name the library
// holds. Installed by the import windows; tests answer them.
enum class TReplaceExistingAnswer { Yes, No, YesToAll, Cancel };
enum class TReplaceNewAnswer { Skip = 0, Rename = 1, RenameAll = 2, Replace = 3, ReplaceAll = 4, Cancel = 5 };
struct TLibImportQuestions {
  std::function<TReplaceExistingAnswer(const TLibImpKey &key)> ReplaceExistingKey;
  std::function<TReplaceNewAnswer(const TLibImpKey &key)> ReplaceNewKey;
};
void SetLibImportQuestions(TLibImportQuestions questions);
const TLibImportQuestions &LibImportQuestions();

// Reads a library import file into one key object per key record, attaches the child
// records, validates everything, decides key by key whether and under which id and name it is
// written, and writes the chosen keys into the library: configure, load, validate, write.
// The keys are written through cached updates applied once after the last key, so a failure
// anywhere leaves the library as it was.
class TLibImport : private TImportReporter {
public:
  static constexpr int RenameLimit = 100;
  enum TExistingMethod { emAsk = 0, emReplaceAll = 1 };
  enum TNewMethod { nmAsk = 0, nmReplaceAll = 1, nmRenameAll = 2 };

  TLibImport();
  ~TLibImport();
  TLibImport(const TLibImport &) = delete;
  TLibImport &operator=(const TLibImport &) = delete;

  void Configure(const QString &fileName, const QString &libName, const QString &libFolder,
                 const TLibImportOutput *output, int existingMethod, int newMethod, bool writeFlag);
  bool LoadData();
  bool ValidateData();
  bool WriteData();
  // WriteData in two halves for an importer that writes other tables in the same commit: the
  // keys into the library's cached tables (StagedTables), applied by the caller, who then
  // calls MarkWritten, or cancelled by CancelStagedData on any failure.
  void StageData();
  void CancelStagedData();
  std::vector<TTable *> StagedTables() const;
  void MarkWritten();

  // The imported key of the type code whose name, as read, equals the name ignoring case.
  TLibImpKey *FindKey(int typeCode, const QString &name) const;
  bool KeyNameInUse(const QString &name, int typeCode) const;
  QString NewKeyName(const QString &name, int typeCode);

  const QString &ImportFileVersion() const { return FImportFileVersion; }
  const QString &FileName() const { return FFileName; }
  int KeyCount() const { return int(FKeys.size()); }
  TLibImpKey &Key(int index) const { return *FKeys[size_t(index)]; }
  bool LoadFailed() const { return FLoadFailed; }
  bool ValidationFailed() const { return FValidationFailed; }
  bool Written() const { return FWritten; }
  int ExistingMethod() const { return FExistingMethod; }
  int NewMethod() const { return FNewMethod; }

private:
  using TNameKey = std::pair<int, QString>; // type code, upper-case name
  struct TLiveKey {
    int KeyID = 0;
    int CurrentVersion = 0;
  };

  void ReadLibraryNames();
  int ReadHeader(int &lineNumber);
  void ReadKeyLine(const TDelimitedString &line, int lineNumber);
  void AssignNewKeyIDs();
  void LoadChildLevels();
  void LoadChildData(const TDelimitedString &line, int lineNumber);
  void ResolveReferences();
  void ValidateKey(TLibImpKey &key);
  bool CheckExistingKey(TLibImpKey &key);
  bool CheckNewKey(TLibImpKey &key);
  void Split(TDelimitedString &line, int lineNumber) const;
  void AddKeyErrors(const TLibImpKey &key) const;

  QString FFileName;
  QString FLibName;
  QString FLibFolder;
  int FExistingMethod = emAsk;
  int FNewMethod = nmAsk;
  bool FWriteFlag = false;
  bool FLoadFailed = true;
  bool FValidationFailed = true;
  bool FWritten = false;
  bool FAbandoned = false;
  QString FImportFileVersion;
  QStringList FLines;
  std::unique_ptr<TLibDBTables> FLibrary;
  std::vector<std::unique_ptr<TLibImpKey>> FKeys;
  std::map<TNameKey, TLibImpKey *> FKeysByName;
  std::set<TNameKey> FLibraryNames;
  std::map<TNameKey, TLiveKey> FLiveKeys;
  std::map<int, TLibImpKey *> FKeyIDs;
  std::vector<int> FChildLines[3];
  int FLibraryMaxKeyID = 0;
};
