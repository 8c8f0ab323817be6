#include "interchange/import/LibImport.h"

#include "foundation/LibDBTables.h"
#include "foundation/LibraryReadScope.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString HeaderKeyword = QStringLiteral("KAVRO LIBRARY IMPORT FILE");
const QString LoadingFrom = QStringLiteral("LOADING LIBRARY DATA FROM ");

TLibImportQuestions &Questions() {
  static TLibImportQuestions questions;
  return questions;
}

// A line whose field 0 is empty, or begins a comment.
bool IsComment(const TDelimitedString &line) { return line.GetStrField(0).startsWith(QLatin1Char('!')); }
bool FirstFieldEmpty(const TDelimitedString &line) {
  return line.Count() == 0 || line.GetStrField(0).trimmed().isEmpty();
}

// Aborts a stage with a line error that the memo has already been given.
class EStageEnded : public ELibImport {
public:
  using ELibImport::ELibImport;
};

} // namespace

QStringList ReadImportFileLines(const QString &fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw ELibImport(QStringLiteral("Unable to read the file %1: %2").arg(fileName, file.errorString()));
  QString text = FromWindows1252(file.readAll());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.back().isEmpty())
    lines.removeLast();
  return lines;
}

QString TImportReporter::MissingOutputPart(const TLibImportOutput *output) {
  if (!output || !output->SetMax || !output->SetPosition)
    return QStringLiteral("Progress bar must be assigned.");
  if (!output->SetCaption)
    return QStringLiteral("Progress label must be assigned.");
  if (!output->AddLine || !output->ClearLines)
    return QStringLiteral("Output memo must be assigned.");
  return QString();
}

void TImportReporter::AddLine(const QString &line) const { FOutput->AddLine(line); }

void TImportReporter::AddLines(const QStringList &lines) const {
  for (const QString &line : lines)
    FOutput->AddLine(line);
}

void TImportReporter::AddLineError(int lineNumber, const QString &message) const {
  AddLine(FormatLineError(lineNumber, message));
}

void TImportReporter::ClearLines() const { FOutput->ClearLines(); }

void TImportReporter::Caption(const QString &caption) const { FOutput->SetCaption(caption); }

void TImportReporter::StartBar(int maximum) const {
  FBarPosition = 0;
  FBarShown = 0;
  FBarMaximum = maximum;
  FOutput->SetMax(maximum);
  FOutput->SetPosition(0);
}

// The bar is told of each hundredth of its length and of its end, not of every record: a
// window's bar, told of a record, works out through its style whether to paint itself again,
// and paints at once a change it can show.
void TImportReporter::StepBar() const {
  ++FBarPosition;
  if (FBarPosition >= FBarMaximum || qint64(FBarPosition - FBarShown) * 100 >= FBarMaximum) {
    FBarShown = FBarPosition;
    FOutput->SetPosition(FBarPosition);
  }
}

void TImportReporter::ProcessMessages() const {
  if (FOutput->ProcessMessages)
    FOutput->ProcessMessages();
}

TLibImportOutput SilentImportOutput() {
  TLibImportOutput output;
  output.AddLine = [](const QString &) {};
  output.ClearLines = [] {};
  output.SetCaption = [](const QString &) {};
  output.SetMax = [](int) {};
  output.SetPosition = [](int) {};
  return output;
}

void SetLibImportQuestions(TLibImportQuestions questions) { Questions() = std::move(questions); }

const TLibImportQuestions &LibImportQuestions() { return Questions(); }

TLibImport::TLibImport() = default;

TLibImport::~TLibImport() {
  if (FLibrary)
    FLibrary->CloseLibraryTables();
}

void TLibImport::Configure(const QString &fileName, const QString &libName, const QString &libFolder,
                           const TLibImportOutput *output, int existingMethod, int newMethod, bool writeFlag) {
  if (const QString missing = MissingOutputPart(output); !missing.isEmpty())
    throw ELibImport(QStringLiteral("LibImport.Configure: ") + missing);
  if (existingMethod < 0 || existingMethod > 1)
    throw ELibImport(QStringLiteral("LibImport.Configure: Invalid replace method for existing keys."));
  if (newMethod < 0 || newMethod > 2)
    throw ELibImport(QStringLiteral("LibImport.Configure: Invalid replace method for new keys."));
  FLibraryNames.clear();
  FLiveKeys.clear();
  FKeyIDs.clear();
  FKeysByName.clear();
  FKeys.clear();
  for (auto &level : FChildLines)
    level.clear();
  SetOutput(output);
  FExistingMethod = existingMethod;
  FNewMethod = newMethod;
  FWriteFlag = writeFlag;
  FLoadFailed = true;
  FValidationFailed = true;
  FWritten = false;
  StartBar(0);
  Caption(QStringLiteral("Configuring:"));
  ClearLines();
  FLibName = libName;
  FLibFolder = libFolder;
  FFileName = fileName;
  if (QFileInfo(fileName).suffix().isEmpty())
    FFileName += QStringLiteral(".csv");
  if (!QFileInfo(FFileName).isFile())
    throw ELibImport(QStringLiteral("LibImport.Configure: Unable to locate input file: ") + FFileName);
  if (!FWriteFlag)
    return;
  const QString base = AddTrailingBackslash(libFolder) + libName;
  if (!IsPlainLibraryName(libName) || !QFileInfo::exists(base + QString::fromLatin1(KeyTableSuffix)) ||
      !QFileInfo::exists(base + QString::fromLatin1(DataTableSuffix)))
    throw ELibImport(QStringLiteral("LibImport.Configure: library does not exist."));
  FLibrary = std::make_unique<TLibDBTables>();
  if (!FLibrary->OpenLibraryTables(libName, libFolder, true, false, false, false))
    throw ELibImport(QStringLiteral("LibImport.Configure: library cannot be opened."));
  ReadLibraryNames();
}

// The names of the library's keys, by type code, and its live keys by name, in one pass.
void TLibImport::ReadLibraryNames() {
  TQuery query{TDatabase(FLibFolder)};
  query.SetSQL(QStringList{
      QStringLiteral("SELECT KEYID, KEYNAME, TYPECODE, KEYSTATUS, CURRENT_VERSION"),
      QStringLiteral("FROM ") + SqlIdentifier(TDatabase(FLibFolder), FLibName + QString::fromLatin1(KeyTableSuffix)),
      QStringLiteral("ORDER BY KEYID")});
  query.Open();
  FLibraryMaxKeyID = 0;
  for (query.First(); !query.Eof(); query.Next()) {
    const int keyId = query.FieldByName(QStringLiteral("KEYID")).AsInteger();
    const TNameKey name{query.FieldByName(QStringLiteral("TYPECODE")).AsInteger(),
                        query.FieldByName(QStringLiteral("KEYNAME")).AsString().toUpper()};
    FLibraryNames.insert(name);
    FLibraryMaxKeyID = std::max(FLibraryMaxKeyID, keyId);
    if (query.FieldByName(QStringLiteral("KEYSTATUS")).AsInteger() == KeyStatusLive)
      FLiveKeys.try_emplace(name, TLiveKey{keyId, query.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger()});
  }
}

void TLibImport::AddKeyErrors(const TLibImpKey &key) const { AddLines(key.Errors); }

void TLibImport::Split(TDelimitedString &line, int lineNumber) const {
  try {
    line.SetText(FLines[lineNumber]);
  } catch (const EDelimitedString &e) {
    throw ELibImport(FormatLineError(lineNumber, e.Message()));
  }
}

bool TLibImport::LoadData() {
  try {
    AddLine(LoadingFrom + DoubleQuoteStr(FFileName) + QStringLiteral(" ..."));
    FLoadFailed = false;
    FLines = ReadImportFileLines(FFileName);
    int lineNumber = 0;
    if (ReadHeader(lineNumber) < 0) {
      FLoadFailed = true;
      return false;
    }
    Caption(QStringLiteral("Loading Library Data:"));
    StartBar(int(FLines.size()));
    TDelimitedString line;
    for (++lineNumber; lineNumber < FLines.size(); ++lineNumber) {
      Split(line, lineNumber);
      ReadKeyLine(line, lineNumber);
      StepBar();
      ProcessMessages();
    }
    std::sort(FKeys.begin(), FKeys.end(), [](const auto &a, const auto &b) {
      return std::pair(a->Typecode, a->UpperName()) < std::pair(b->Typecode, b->UpperName());
    });
    if (!FLoadFailed && FWriteFlag)
      AssignNewKeyIDs();
    if (!FLoadFailed)
      LoadChildLevels();
    if (!FLoadFailed) {
      ResolveReferences();
      AddLine(QStringLiteral("..OK"));
    }
  } catch (...) {
    FLoadFailed = true;
    throw;
  }
  return !FLoadFailed;
}

// The header's line, or -1 after the line error for a first line that is not the header.
int TLibImport::ReadHeader(int &lineNumber) {
  TDelimitedString line;
  for (lineNumber = 0; lineNumber < FLines.size(); ++lineNumber) {
    try {
      line.SetText(FLines[lineNumber]);
    } catch (const EDelimitedString &e) {
      AddLineError(lineNumber, e.Message());
      AddLineError(lineNumber, QStringLiteral("Header record expected"));
      return -1;
    }
    if (FirstFieldEmpty(line) || IsComment(line))
      continue;
    if (line.GetStrField(0).compare(HeaderKeyword, Qt::CaseInsensitive) != 0) {
      AddLineError(lineNumber, QStringLiteral("Header record expected"));
      return -1;
    }
    FImportFileVersion = VersionFromProductTitle(line.Count() > 1 ? line.GetStrField(1) : QString());
    return lineNumber;
  }
  throw ELibImport(QStringLiteral("The library data file does not contain a valid header record."));
}

void TLibImport::ReadKeyLine(const TDelimitedString &line, int lineNumber) {
  if (line.Empty())
    return;
  if (FirstFieldEmpty(line)) {
    AddLineError(lineNumber, QStringLiteral("Typecode is not specified."));
    FLoadFailed = true;
    return;
  }
  if (IsComment(line))
    return;
  const QString keyword = line.GetStrField(0);
  if (line.Count() >= 3) {
    if (std::unique_ptr<TLibImpKey> key = CreateLibKeyObject(keyword, line.GetStrField(1))) {
      key->ImportFileVersion = FImportFileVersion;
      if (!key->LoadFromLine(line, lineNumber)) {
        AddKeyErrors(*key);
        FLoadFailed = true;
        return;
      }
      const TNameKey name{key->Typecode, key->UpperName()};
      if (FKeysByName.count(name)) {
        AddLineError(lineNumber, QStringLiteral("Duplicate library key."));
        FLoadFailed = true;
        return;
      }
      FKeysByName[name] = key.get();
      FKeys.push_back(std::move(key));
      return;
    }
    if (const TLibImpChildKind *child = FindLibImpChildKind(keyword)) {
      FChildLines[std::clamp(child->Level, 1, 3) - 1].push_back(lineNumber);
      return;
    }
  }
  AddLineError(lineNumber, QStringLiteral("unknown type of element."));
  FLoadFailed = true;
}

// Keys without an id take the ids after the largest of the library's and the file's, in the
// order of the keys collection. A key code holds 16 bits of id, so the ids end at 65535.
void TLibImport::AssignNewKeyIDs() {
  int last = FLibraryMaxKeyID;
  for (const auto &key : FKeys)
    if (key->CameWithKeyID())
      last = std::max(last, key->KeyID());
  for (const auto &key : FKeys) {
    if (key->CameWithKeyID())
      continue;
    if (last >= TqvLibCode::MaxKeyId) {
      AddLineError(key->LineNumber, QStringLiteral("No key id is left for this key: the library's key ids end at %1.")
                                        .arg(TqvLibCode::MaxKeyId));
      FLoadFailed = true;
      continue;
    }
    key->SetKeyID(++last);
  }
}

void TLibImport::LoadChildLevels() {
  static const char *const captions[] = {"Loading Level One Child Data", "Loading Level Two Child Data",
                                         "Loading Level Three Child Data"};
  TDelimitedString line;
  for (int level = 0; level < 3; ++level) {
    const std::vector<int> &lines = FChildLines[level];
    if (lines.empty())
      continue;
    Caption(QString::fromLatin1(captions[level]));
    StartBar(int(lines.size()));
    for (const int lineNumber : lines) {
      Split(line, lineNumber);
      LoadChildData(line, lineNumber);
      StepBar();
      ProcessMessages();
    }
  }
}

void TLibImport::LoadChildData(const TDelimitedString &line, int lineNumber) {
  const QString keyword = line.GetStrField(0);
  const TLibImpChildKind *child = FindLibImpChildKind(keyword);
  TLibImpKey *parent = child ? FindKey(child->ParentTypeCode, line.GetStrField(1)) : nullptr;
  if (!parent) {
    AddLineError(lineNumber, QStringLiteral("Unable to locate parent record."));
    FLoadFailed = true;
    return;
  }
  if (!parent->LoadChildRecord(keyword, line, lineNumber)) {
    AddKeyErrors(*parent);
    FLoadFailed = true;
  }
}

void TLibImport::ResolveReferences() {
  if (!FWriteFlag)
    return;
  const TLibImpKeyFinder finder = [this](int typeCode, const QString &name) { return FindKey(typeCode, name); };
  for (const auto &key : FKeys)
    key->ResolveReferences(finder, *this);
}

TLibImpKey *TLibImport::FindKey(int typeCode, const QString &name) const {
  if (name.isEmpty())
    return nullptr;
  const auto found = FKeysByName.find({typeCode, name.toUpper()});
  return found == FKeysByName.end() ? nullptr : found->second;
}

bool TLibImport::ValidateData() {
  AddLine(QStringLiteral("VALIDATING LIBRARY DATA IN ") + DoubleQuoteStr(FFileName) + QStringLiteral("..."));
  FValidationFailed = false;
  FAbandoned = false;
  FKeyIDs.clear();
  try {
    Caption(QStringLiteral("Validating Library Data:"));
    StartBar(int(FKeys.size()));
    // The libraries are only read until the keys are written: one opening serves every
    // comparison.
    const TLibraryReadScope reading;
    std::vector<TLibImpKey *> order;
    for (const bool referring : {false, true})
      for (const auto &key : FKeys)
        if (key->RefersToOtherKeys() == referring)
          order.push_back(key.get());
    bool referencesResolved = false;
    for (TLibImpKey *key : order) {
      if (key->RefersToOtherKeys() && !referencesResolved) {
        ResolveReferences();
        referencesResolved = true;
      }
      ValidateKey(*key);
      StepBar();
      ProcessMessages();
      if (FAbandoned) {
        FValidationFailed = true;
        AddLine(QStringLiteral("Import process abandoned by user."));
        break;
      }
    }
    if (!FValidationFailed) {
      ResolveReferences();
      AddLine(QStringLiteral("..OK"));
    }
  } catch (const EStageEnded &) {
    FValidationFailed = true;
  } catch (const Exception &e) {
    FValidationFailed = true;
    AddLine(e.Message());
  }
  return !FValidationFailed;
}

void TLibImport::ValidateKey(TLibImpKey &key) {
  key.Errors.clear();
  if (!key.Validate()) {
    AddKeyErrors(key);
    FValidationFailed = true;
    key.ToBeWritten = false;
    return;
  }
  if (!FWriteFlag)
    return;
  if (!key.CameWithKeyID()) {
    key.ToBeWritten = CheckNewKey(key);
    return;
  }
  const auto [held, added] = FKeyIDs.try_emplace(key.KeyID(), &key);
  if (!added) {
    AddLineError(key.LineNumber, QStringLiteral("KeyID is already defined by library key named %1 on line number %2")
                                     .arg(held->second->KeyName())
                                     .arg(held->second->LineNumber));
    FValidationFailed = true;
  }
  TTable &keys = FLibrary->KeyTable();
  if (keys.FindKey({key.KeyID()}) && keys.FieldByName(QStringLiteral("TYPECODE")).AsInteger() != key.Typecode) {
    AddLineError(key.LineNumber, QStringLiteral("Type of key in the destination library does not match this one."));
    throw EStageEnded(QString());
  }
  key.ToBeWritten = CheckExistingKey(key);
}

bool TLibImport::CheckExistingKey(TLibImpKey &key) {
  TTable &keys = FLibrary->KeyTable();
  TTable &data = FLibrary->DataTable();
  if (!keys.FindKey({key.KeyID()}) || !data.FindKey({key.KeyID(), key.KeyVersion(), 0}))
    return true;
  if (!key.CompareWithExisting(keys, data))
    return false;
  if (FExistingMethod == emReplaceAll)
    return true;
  const auto &ask = LibImportQuestions().ReplaceExistingKey;
  if (!ask)
    throw ELibImport(QStringLiteral("No one can be asked whether to replace the key ") + key.KeyName());
  switch (ask(key)) {
  case TReplaceExistingAnswer::Yes: return true;
  case TReplaceExistingAnswer::No: return false;
  case TReplaceExistingAnswer::YesToAll: FExistingMethod = emReplaceAll; return true;
  case TReplaceExistingAnswer::Cancel: break;
  }
  FAbandoned = true;
  return false;
}

bool TLibImport::CheckNewKey(TLibImpKey &key) {
  const auto live = FLiveKeys.find({key.Typecode, key.UpperName()});
  if (live == FLiveKeys.end())
    return true;
  TTable &keys = FLibrary->KeyTable();
  TTable &data = FLibrary->DataTable();
  const TLiveKey existing = live->second;
  const bool found = keys.FindKey({existing.KeyID}) && data.FindKey({existing.KeyID, existing.CurrentVersion, 0});
  if (found && !key.CompareWithExisting(keys, data)) {
    // The same key: references to it go to the library's.
    key.SetKeyIDAndVersion(existing.KeyID, existing.CurrentVersion);
    return false;
  }
  TReplaceNewAnswer answer = FNewMethod == nmReplaceAll  ? TReplaceNewAnswer::Replace
                             : FNewMethod == nmRenameAll ? TReplaceNewAnswer::Rename
                                                         : TReplaceNewAnswer::Skip;
  if (FNewMethod == nmAsk) {
    const auto &ask = LibImportQuestions().ReplaceNewKey;
    if (!ask)
      throw ELibImport(QStringLiteral("No one can be asked what to do with the key ") + key.KeyName());
    answer = ask(key);
  }
  switch (answer) {
  case TReplaceNewAnswer::Skip: return false;
  case TReplaceNewAnswer::RenameAll: FNewMethod = nmRenameAll; [[fallthrough]];
  case TReplaceNewAnswer::Rename: {
    const QString name = NewKeyName(key.KeyName(), key.Typecode);
    key.SetNewKeyName(name);
    AddLine(QStringLiteral("Key with name %1 was renamed: %2").arg(key.KeyName(), name));
    return true;
  }
  case TReplaceNewAnswer::ReplaceAll: FNewMethod = nmReplaceAll; [[fallthrough]];
  case TReplaceNewAnswer::Replace: key.SetKeyIDAndVersion(existing.KeyID, existing.CurrentVersion); return true;
  case TReplaceNewAnswer::Cancel: break;
  }
  FAbandoned = true;
  return false;
}

bool TLibImport::KeyNameInUse(const QString &name, int typeCode) const {
  const TNameKey key{typeCode, name.toUpper()};
  return FLibraryNames.count(key) > 0 || FKeysByName.count(key) > 0;
}

QString TLibImport::NewKeyName(const QString &name, int typeCode) {
  constexpr int Kept = 10;
  for (int n = 1; n <= RenameLimit; ++n) {
    const int extraDigits = int(QString::number(n).size()) - 1;
    const QString candidate = name.left(Kept - extraDigits) + QStringLiteral("_%1").arg(n);
    if (!KeyNameInUse(candidate, typeCode)) {
      // Later renames must not take the same name.
      FLibraryNames.insert({typeCode, candidate.toUpper()});
      return candidate;
    }
  }
  throw ELibImport(QStringLiteral("NewKeyName: Unable to generate a new keyname."));
}

bool TLibImport::WriteData() {
  StageData();
  try {
    FLibrary->ApplyUpdates();
  } catch (...) {
    CancelStagedData();
    throw;
  }
  FWritten = true;
  return true;
}

void TLibImport::StageData() {
  if (!FWriteFlag)
    throw ELibImport(QStringLiteral("TLibImport.WriteData: Not configured to write data."));
  AddLine(QStringLiteral("WRITING LIBRARY DATA..."));
  if (FLoadFailed || FValidationFailed)
    throw ELibImport(QStringLiteral("WriteData: Data is not valid."));
  if (FWritten)
    throw ELibImport(QStringLiteral("WriteData: Data has already been written."));
  Caption(QStringLiteral("Writing Library Data:"));
  StartBar(int(FKeys.size()));
  ProcessMessages();
  const TLibraryWriter writer{ProgramSettings.UserName.Text(), 0, QDate::currentDate()};
  TTable &keys = FLibrary->KeyTable();
  TTable &data = FLibrary->DataTable();
  try {
    for (const auto &key : FKeys) {
      StepBar();
      if (!key->ToBeWritten)
        continue;
      key->Errors.clear();
      key->WriteToLibrary(keys, data, writer);
      AddKeyErrors(*key);
    }
  } catch (...) {
    CancelStagedData();
    throw;
  }
}

void TLibImport::CancelStagedData() {
  if (!FLibrary)
    return;
  TTable &keys = FLibrary->KeyTable();
  TTable &data = FLibrary->DataTable();
  if (keys.State() != TDataSetState::dsBrowse && keys.Active())
    keys.Cancel();
  if (data.State() != TDataSetState::dsBrowse && data.Active())
    data.Cancel();
  keys.CancelUpdates();
  data.CancelUpdates();
}

std::vector<TTable *> TLibImport::StagedTables() const {
  if (!FLibrary)
    return {};
  return {&FLibrary->KeyTable(), &FLibrary->DataTable()};
}

void TLibImport::MarkWritten() { FWritten = true; }
