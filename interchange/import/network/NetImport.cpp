#include "interchange/import/network/NetImport.h"

#include "foundation/ElementTypes.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "interchange/import/LibImport.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/WorkingSet.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"

#include <QFileInfo>

namespace {

const QString HeaderKeyword = QStringLiteral("KAVRO NETWORK IMPORT FILE");
const QString LoadingFrom = QStringLiteral("LOADING NETWORK DATA FROM ");

// The error lines of a child its parent refused (none when the parent kept it after all).
QString ErrorsOf(const std::unique_ptr<TNetImp> &child) {
  return child ? child->Errors.join(QLatin1Char('\n')) : QString();
}
constexpr int GridInfeedKindCode = 22;

} // namespace

TNetImport::TNetImport() {
  const char *names[KindCount] = {"Busbar",  "Line",        "Cable", "Transformer",    "Induction machine", "Synchronous machine",
                                  "Grid infeed", "Shunt", "Series element", "Bus section"};
  const int codes[KindCount] = {1, 2, 3, 4, 7, 8, 8, 9, 14, 10};
  for (int k = 0; k < KindCount; ++k)
    FKinds[size_t(k)] = std::make_unique<TNetImpElmColl_2>(QString::fromLatin1(names[k]), codes[k]);
}

TNetImport::~TNetImport() = default;

std::function<QString(const QString &folder, const QString &name)> &TNetImport::AskLibraryFile() {
  static std::function<QString(const QString &, const QString &)> ask;
  return ask;
}

void TNetImport::Split(TDelimitedString &line, int lineIndex) const {
  try {
    line.SetText(FLines[lineIndex]);
  } catch (const EDelimitedString &e) {
    throw ENetImport(FormatLineError(lineIndex, e.Message()));
  }
}

// ---- load

void TNetImport::Load(const QString &fileName, const QString &databaseName, const TLibImportOutput *output,
                      const QString &libFolder, const QString &libName, const QString &databaseFolder) {
  if (const QString missing = MissingOutputPart(output); !missing.isEmpty())
    throw ENetImport(QStringLiteral("NetImport.Load: ") + missing);
  SetOutput(output);
  FDatabaseName = databaseName;
  FDatabaseFolder = databaseFolder;
  FLibFolder = libFolder;
  FLibName = libName;
  StartBar(0);
  Caption(QString());
  ClearLines();
  FInfo.Reset();
  if (!QFileInfo(fileName).isFile())
    throw ENetImport(QStringLiteral("Import: Input file does not exist."));
  FLines = ReadImportFileLines(fileName);
  const int header = FindHeader();
  FLibraryFilePath = LocateLibraryFile(fileName);
  FLibImport = std::make_unique<TLibImport>();
  FLibImport->Configure(FLibraryFilePath, libName, libFolder, output, TLibImport::emAsk, TLibImport::nmAsk,
                        !libName.isEmpty());
  if (!FLibImport->LoadData())
    throw ELibImport(QStringLiteral("Errors loading library data."));
  if (!FLibImport->ValidateData())
    throw ELibImport(QStringLiteral("Errors validating library data."));
  AddLine(LoadingFrom + DoubleQuoteStr(fileName) + QStringLiteral(" ..."));
  LoadNetworkData(header + 1);
  SetCrossReferences();
}

int TNetImport::FindHeader() {
  TDelimitedString line;
  for (int i = 0; i < FLines.size(); ++i) {
    Split(line, i);
    if (line.Count() == 0 || line.GetStrField(0).startsWith(QLatin1Char('!')))
      continue;
    if (line.GetStrField(0).compare(HeaderKeyword, Qt::CaseInsensitive) != 0) {
      AddLineError(i, QStringLiteral("Header record expected."));
      throw ENetImport(QStringLiteral("Invalid header record <4>."));
    }
    if (!FHeader.Read(i, line)) {
      AddLines(FHeader.Errors);
      throw ENetImport(QStringLiteral("Invalid header record <1>."));
    }
    return i;
  }
  AddLineError(int(FLines.size()), QStringLiteral("File does not contain a header record."));
  throw ENetImport(QStringLiteral("Invalid header record <3>."));
}

// The export writes the library file's name without a folder, beside the network file; a
// folder in the header (another machine's, or one climbing out of this one) is not followed.
QString TNetImport::LocateLibraryFile(const QString &fileName) const {
  QString name = FHeader.LibName;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  name = QFileInfo(name).fileName();
  const QString folder = QFileInfo(fileName).absolutePath();
  const QString beside = folder + QLatin1Char('/') + name;
  if (!name.isEmpty() && QFileInfo(beside).isFile())
    return beside;
  if (AskLibraryFile()) {
    const QString chosen = AskLibraryFile()(folder, name);
    if (!chosen.isEmpty())
      return chosen;
  }
  throw ENetImport(QStringLiteral("The library import file ") + DoubleQuoteStr(name) +
                   QStringLiteral(" was not found beside the network import file."));
}

void TNetImport::LoadNetworkData(int firstLine) {
  FErrors = false;
  FUdfValueLines.clear();
  try {
    MasterPass(firstLine);
    LoadUserDefinedValues();
  } catch (const ENetImport &) {
    FUdfValueLines.clear();
    throw;
  } catch (const Exception &e) {
    FUdfValueLines.clear();
    throw ENetImport(QStringLiteral("LoadNetworkData: ") + e.Message());
  }
  FUdfValueLines.clear();
  if (FErrors)
    throw ENetImport(QStringLiteral("Data errors have been found."));
  AddLine(QStringLiteral("..OK"));
}

void TNetImport::MasterPass(int firstLine) {
  Caption(QStringLiteral("Loading Master Element Data:"));
  StartBar(int(FLines.size()) - firstLine);
  std::vector<TQueued> queues[3];
  TDelimitedString line;
  for (int i = firstLine; i < FLines.size(); ++i) {
    StepBar();
    if (i % 64 == 0)
      ProcessMessages();
    Split(line, i);
    if (line.Empty())
      continue;
    const QString keyword = line.GetStrField(0);
    const int row = FInfo.IndexOfKeyword(keyword);
    const int phase = FInfo.GetPhase(row);
    if (phase <= 3 && !FInfo.GetClass(row)) {
      AddLineError(i, QStringLiteral("Element records of kind \"%1\" cannot be imported yet.").arg(keyword));
      FErrors = true;
      continue;
    }
    if (phase == 0) {
      const int seqNo = FInfo.NextSeqNo(row);
      FContext.ArcFlashUnits = FViewingOptions.GetArcFlashUnits();
      std::unique_ptr<TNetImp> record =
          (*FInfo.GetClass(row))(FContext, seqNo, FInfo.GetFieldCount(row), FInfo.GetTypecode(row));
      bool read = false;
      try {
        read = record->Read(i, line);
      } catch (const EDelimitedString &e) {
        throw ENetImport(FormatLineError(i, e.Message()));
      }
      if (read) {
        AddElementToCollection(std::move(record));
      } else {
        AddLines(record->Errors);
        FErrors = true;
      }
    } else if (phase <= 3) {
      queues[phase - 1].push_back({i, row, FInfo.NextSeqNo(row)});
    } else if (!ReadSettingsRecord(keyword, i, line)) {
      if (keyword.trimmed().isEmpty()) {
        AddLineError(i, QStringLiteral("Typecode not specified"));
        FErrors = true;
      } else if (!keyword.startsWith(QLatin1Char('!'))) {
        AddLineError(i, QStringLiteral("Invalid typecode: \"%1\"").arg(keyword));
        FErrors = true;
      }
    }
  }
  for (const auto &queue : queues)
    ChildPass(queue);
}

// False for a keyword that names no settings record.
bool TNetImport::ReadSettingsRecord(const QString &keyword, int lineIndex, const TDelimitedString &line) {
  const auto is = [&](const char *name) { return keyword.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
  const auto report = [&](bool read, const TImpObj &reader) {
    if (!read) {
      AddLines(reader.Errors);
      FErrors = true;
    }
  };
  try {
    if (is("UDF_VALUE"))
      FUdfValueLines.push_back(lineIndex);
    else if (is("LoadflowParams"))
      report(FLoadflow.Read(lineIndex, line), FLoadflow);
    else if (is("VOLTAGE_LEVEL_TABLE"))
      report(FVoltageLevels.Read(lineIndex, line), FVoltageLevels);
    else if (is("VOLTAGE_LEVEL_KEY"))
      report(FVoltageLevelKey.Read(lineIndex, line), FVoltageLevelKey);
    else if (is("UDF_DEFINITION"))
      report(FUserFields.Read(lineIndex, line), FUserFields);
    else if (is("APPEARANCE_SETTINGS"))
      report(FViewingOptions.ReadAppearance(lineIndex, line), FViewingOptions);
    else if (is("RESULT_SETTINGS"))
      report(FViewingOptions.ReadResultSettings(lineIndex, line), FViewingOptions);
    else
      return false;
  } catch (const EDelimitedString &e) {
    throw ENetImport(FormatLineError(lineIndex, e.Message()));
  }
  return true;
}

void TNetImport::ChildPass(const std::vector<TQueued> &queue) {
  Caption(QStringLiteral("Loading Child Element Data:"));
  StartBar(int(queue.size()));
  TDelimitedString line;
  for (const TQueued &q : queue) {
    StepBar();
    Split(line, q.Line);
    std::unique_ptr<TNetImp> record =
        (*FInfo.GetClass(q.Row))(FContext, q.SeqNo, FInfo.GetFieldCount(q.Row), FInfo.GetTypecode(q.Row));
    auto *child = dynamic_cast<TNetImpElm_2 *>(record.get());
    if (!child)
      throw ENetImport(QStringLiteral("The reader of \"%1\" records reads no child element.").arg(FInfo.GetKeyword(q.Row)));
    try {
      if (!record->Read(q.Line, line)) {
        AddLines(record->Errors);
        FErrors = true;
        continue;
      }
      TNetImpElm_1 *parent = FindParent(*child);
      if (!parent)
        throw Exception(QStringLiteral("Unable to locate parent: Typecode: ") + child->Parent.TypeName() +
                        QStringLiteral(": ID: ") + child->Parent.ID());
      std::unique_ptr<TNetImpElm> element(child);
      record.release();
      try {
        parent->LoadChild(element);
      } catch (...) {
        record.reset(element.release());
        throw;
      }
      IndexParentKeys(*parent);
    } catch (const EDelimitedString &e) {
      throw ENetImport(FormatLineError(q.Line, e.Message()));
    } catch (const ENetImpElm &e) {
      AddLineError(q.Line, e.Message() + QStringLiteral(": ") + ErrorsOf(record));
      FErrors = true;
    } catch (const ENetImpChildColl &e) {
      AddLineError(q.Line, e.Message() + QStringLiteral(": ") + ErrorsOf(record));
      FErrors = true;
    } catch (const Exception &e) {
      AddLineError(q.Line, e.Message());
      FErrors = true;
    }
  }
}

void TNetImport::LoadUserDefinedValues() {
  Caption(QStringLiteral("Loading User-defined Field Values:"));
  StartBar(int(FUdfValueLines.size()));
  TDelimitedString line;
  for (const int i : FUdfValueLines) {
    StepBar();
    Split(line, i);
    if (line.Count() < 5) {
      AddLineError(i, QStringLiteral("Incorrect number of fields (%1): 5 fields are expected for a user-defined value.")
                          .arg(line.Count()));
      FErrors = true;
      continue;
    }
    const int typeCode = TypecodeFromKindName(line.GetStrField(1));
    const QString identifier = line.GetStrField(2);
    const QString caption = line.GetStrField(3);
    if (!FUserFields.Fields.HasCaption(typeCode, caption)) {
      AddLineError(i, QStringLiteral("User-defined Field (%1) has not been defined.").arg(caption));
      FErrors = true;
      continue;
    }
    TNetImpElm *owner = FindElement(typeCode == GridInfeedKindCode ? 8 : typeCode, identifier);
    if (!owner) {
      AddLineError(i, QStringLiteral("Unable to locate owner (%1) of user-defined field (%2).").arg(identifier, caption));
      FErrors = true;
      continue;
    }
    if (owner->UserValues.Count() == 0)
      owner->UserValues.Assign(FUserFields.Fields.GetFieldsOfType(typeCode));
    owner->UserValues.SetValueByCaption(caption, line.GetStrField(4));
  }
}

// ---- collections and look-ups

void TNetImport::AddElementToCollection(std::unique_ptr<TNetImp> record) {
  if (auto *text = dynamic_cast<TNetImp_Text *>(record.get())) {
    record.release();
    FTexts.Add(std::unique_ptr<TNetImp_Text>(text));
    return;
  }
  auto *element = dynamic_cast<TNetImpElm_1 *>(record.get());
  if (!element)
    throw ENetImport(QStringLiteral("AddElementToCollection: element is not TNetImpElm_1."));
  TKind kind;
  switch (element->Typecode) {
  case 1: kind = kBusbar; break;
  case 2: kind = kLine; break;
  case 3: kind = kCable; break;
  case 4: kind = kTx; break;
  case 7: kind = kInd; break;
  case 8: kind = element->IsGridInfeed() ? kGrid : kSync; break;
  case 9: kind = kShunt; break;
  case 10: kind = kBusSection; break;
  case 14: kind = kSeries; break;
  default: throw ENetImport(QStringLiteral("AddElementToCollection: invalid type of element."));
  }
  record.release();
  FMaster.Add(std::unique_ptr<TNetImpElm_1>(element));
  FKinds[size_t(kind)]->Add(element);
  FMastersByID.try_emplace({element->Typecode, element->GetID().toUpper()}, element);
  IndexParentKeys(*element);
}

void TNetImport::IndexParentKeys(TNetImpElm_1 &master) {
  std::vector<std::pair<int, QString>> keys;
  master.ParentKeys(keys);
  for (const auto &key : keys) {
    const auto range = FParentIndex.equal_range(key);
    if (std::none_of(range.first, range.second, [&master](const auto &entry) { return entry.second == &master; }))
      FParentIndex.emplace(key, &master);
  }
}

TNetImpElm_1 *TNetImport::FindParent(const TNetImpElm_2 &child) const {
  const auto range = FParentIndex.equal_range({child.Parent.Typecode(), child.Parent.ID().toUpper()});
  TNetImpElm_1 *first = nullptr;
  for (auto it = range.first; it != range.second; ++it) {
    TNetImpElm_1 *candidate = it->second;
    if ((!first || std::pair(candidate->Typecode, candidate->SeqNo) < std::pair(first->Typecode, first->SeqNo)) &&
        candidate->IsParentOf(child))
      first = candidate;
  }
  return first;
}

TNetImpElm_1 *TNetImport::FindBusbar(const QString &identifier) const {
  if (identifier.isEmpty())
    return nullptr;
  const auto found = FMastersByID.find({1, identifier.toUpper()});
  return found == FMastersByID.end() ? nullptr : found->second;
}

TNetImpElm *TNetImport::FindElement(int typeCode, const QString &identifier) const {
  if (const auto found = FMastersByID.find({typeCode, identifier.toUpper()}); found != FMastersByID.end())
    return found->second;
  for (int i = 0; i < FMaster.Count(); ++i)
    if (TNetImpElm *child = FMaster.Item(i)->FindChild(typeCode, identifier))
      return child;
  return nullptr;
}

void TNetImport::SetCrossReferences() {
  AddLine(QStringLiteral("SETTING CROSS REFERENCES..."));
  Caption(QStringLiteral("Setting Cross References"));
  StartBar(FMaster.Count());
  const TNetImpBusbarFinder busbars = [this](const QString &identifier) { return FindBusbar(identifier); };
  const TNetImpKeyFinder keys = [this](int typeCode, const QString &name) { return FLibImport->FindKey(typeCode, name); };
  for (int i = 0; i < FMaster.Count(); ++i) {
    StepBar();
    FMaster.Item(i)->ResolveBusbars(busbars);
    FMaster.Item(i)->ResolveLibKeys(keys);
  }
  AddLine(QStringLiteral("..OK"));
}

// ---- validation

void TNetImport::ValidateData() {
  AddLine(QStringLiteral("VALIDATING DATA..."));
  Caption(QStringLiteral("Validating Data:"));
  StartBar(FMaster.Count() + FTexts.Count());
  bool failed = false;
  const auto check = [&](bool valid, const TImpObj &reader) {
    if (!valid) {
      AddLines(reader.Errors);
      failed = true;
    }
  };
  try {
    check(FHeader.ValidData(FDatabaseName, FDatabaseFolder), FHeader);
    check(FLoadflow.ValidData(), FLoadflow);
    check(FVoltageLevels.ValidData(), FVoltageLevels);
    check(FVoltageLevelKey.ValidData(), FVoltageLevelKey);
    check(FViewingOptions.ValidData(), FViewingOptions);
    for (int i = 0; i < FTexts.Count(); ++i) {
      StepBar();
      check(FTexts.Item(i)->ValidData(), *FTexts.Item(i));
    }
    for (int i = 0; i < FMaster.Count(); ++i) {
      StepBar();
      check(FMaster.Item(i)->ValidData(), *FMaster.Item(i));
    }
  } catch (const Exception &e) {
    AddLine(e.Message());
    failed = true;
  }
  if (failed)
    throw ENetImport(QStringLiteral("..DATA VALIDATION ERRORS."));
  AddLine(QStringLiteral("..OK"));
}

void TNetImport::ValidateGraphics() {
  AddLine(QStringLiteral("VALIDATING GRAPHICS..."));
  Caption(QStringLiteral("Validating Graphics:"));
  StartBar(FMaster.Count());
  bool failed = false;
  for (int i = 0; i < FMaster.Count(); ++i) {
    StepBar();
    try {
      if (!FMaster.Item(i)->ValidGraphics()) {
        AddLines(FMaster.Item(i)->Errors);
        failed = true;
      }
    } catch (const Exception &e) {
      AddLine(e.Message());
      failed = true;
    }
  }
  if (failed)
    throw ENetImport(QStringLiteral("..GRAPHICS VALIDATION ERRORS."));
  AddLine(QStringLiteral("..OK"));
}

// ---- writing

void TNetImport::WriteNetworkData(TTable &nt, TTable &ed, TTable &gr, TTable &tx, TTable &vo) {
  FHeader.Write(nt, FNetworkId, AddTrailingBackslash(FLibFolder) + FLibName, DataStateId);
  FLoadflow.Write(nt, FNetworkId, DataStateId);
  FVoltageLevels.Write(nt, FNetworkId);
  FVoltageLevelKey.Write(nt, FNetworkId, FVoltageLevels.Levels);
  FViewingOptions.Write(vo, FNetworkId);
  FUserFields.Write(nt, FNetworkId);
  for (int i = 0; i < FTexts.Count(); ++i) {
    StepBar();
    FTexts.Item(i)->WriteRecord(tx, FNetworkId, DataStateId);
    AddLines(FTexts.Item(i)->Errors);
  }
  for (int i = 0; i < FMaster.Count(); ++i) {
    StepBar();
    FMaster.Item(i)->WriteRecords(ed, gr, FNetworkId, DataStateId);
    AddLines(FMaster.Item(i)->Errors);
  }
}

void TNetImport::Write(int netId) {
  FNetworkId = netId;
  AddLine(QStringLiteral("WRITING NETWORK DATA..."));
  Caption(QStringLiteral("Writing Network Data:"));
  StartBar(FMaster.Count() + FTexts.Count());
  using K = TNetworkTableKind;
  TTable nt(WorkingDatabase(), WorkingTableName(K::NT, netId));
  TTable ed(WorkingDatabase(), WorkingTableName(K::ED, netId, DataStateId));
  TTable gr(WorkingDatabase(), WorkingTableName(K::GR, netId));
  TTable tx(WorkingDatabase(), WorkingTableName(K::TX, netId));
  TTable vo(WorkingDatabase(), WorkingTableName(K::VO, netId));
  std::vector<TTable *> tables{&nt, &ed, &gr, &tx, &vo};
  const bool withLibrary = FLibImport && !FLibName.isEmpty();
  const auto cancel = [&] {
    for (TTable *table : tables)
      if (table->Active()) {
        if (table->State() != TDataSetState::dsBrowse)
          table->Cancel();
        table->CancelUpdates();
      }
    if (withLibrary)
      FLibImport->CancelStagedData();
  };
  try {
    for (TTable *table : tables) {
      table->SetCachedUpdates(true);
      table->Open();
    }
    WriteNetworkData(nt, ed, gr, tx, vo);
  } catch (const Exception &e) {
    cancel();
    throw ENetImport(QStringLiteral("WriteNetworkData: ") + e.Message());
  }
  AddLine(QStringLiteral("..OK"));
  if (withLibrary) {
    try {
      FLibImport->StageData();
    } catch (const Exception &e) {
      AddLine(e.Message());
      cancel();
      throw ENetImport(QStringLiteral("Errors writing library data."));
    }
  }
  std::vector<TTable *> all = tables;
  if (withLibrary)
    for (TTable *table : FLibImport->StagedTables())
      all.push_back(table);
  try {
    ApplyUpdates(all);
  } catch (const Exception &e) {
    cancel();
    throw ENetImport(QStringLiteral("WriteNetworkData: ") + e.Message());
  }
  if (withLibrary)
    FLibImport->MarkWritten();
}

void TNetImport::CreateAndWrite(TNetworkStateLoader &loader) {
  if (!loader.CreateNewNetwork())
    throw ENetImport(QStringLiteral("Failed to create the new network."));
  const int netId = loader.NetworkId();
  try {
    Write(netId);
  } catch (const Exception &e) {
    loader.DiscardWorkingTables(netId, DataStateId, true);
    throw ENetImport(e.Message());
  }
}
