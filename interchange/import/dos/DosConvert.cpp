#include "interchange/import/dos/DosConvert.h"

#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "interchange/import/dos/DosElementConverters.h"
#include "libraryforms/records/ConvertDosLibrary.h"
#include "libraryforms/records/DosTransformerRecords.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTemplates.h"
#include "netdb/forms/DBLoadForm.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <limits>

namespace {

constexpr int MessageType = 2;
constexpr int MessageContext = 3000;
using K = TNetworkTableKind;

TMessageRef DosMessage(int number) { return {MessageType, MessageContext, number}; }

// A check that failed: the step's message with the step code.
TStepFailure Abort(int step, int message) { return TStepFailure(step, DosMessage(message), {QString::number(step)}); }
// A record the file does not hold whole.
TStepFailure ShortRecord(int step) {
  TStepFailure failure(step, DosMessage(5));
  failure.Beep = true;
  return failure;
}
// A failure told already.
TStepFailure Told(int step) { return TStepFailure(step); }

QString RightTrimmed(QString text) {
  while (!text.isEmpty() && text.back().isSpace())
    text.chop(1);
  return text;
}

QString Today() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

// The load-flow parameters of a data state: the study's own, or the defaults when it stores none.
void SetLoadFlowParameters(TTable &nt, const TDosBytes *study) {
  const bool stored = study && study->Int16(126) != 0;
  const std::pair<const char *, QVariant> values[] = {
      {"PMULT", stored ? double(study->Single(80)) : 1.0},
      {"QMULT", stored ? double(study->Single(84)) : 1.0},
      {"CONVTOL", stored ? double(study->Single(88)) : 5e-06},
      {"OLFLAG", stored ? double(study->Single(92)) : 1.0},
      {"RATINGSEL", stored ? int(study->Int16(96)) : 2},
      {"ITERCOUNT", stored ? int(study->Int16(98)) : 25},
      {"AUTOTAP", stored ? int(study->Int16(100)) : 0},
      {"BUSLV", stored ? double(study->Single(116)) : 0.8},
      {"BUSHV", stored ? double(study->Single(120)) : 1.1}};
  for (const auto &[column, value] : values)
    SetColumn(nt, column, value);
}

// What the repairs read of an element row.
struct TElementRow {
  int TypeCode = 0, SeqNo = 0, ParentTC = 0, ParentSeq = 0, ChildTC = 0, ChildSeq = 0, Busbar1 = 0, Busbar2 = 0;
  int IntVal2 = 0;
  QString Name;
};
TElementRow ReadRow(TTable &ed) {
  const auto i = [&ed](const char *column) { return ed.FieldByName(QLatin1String(column)).AsInteger(); };
  return {i("TYPECODE"), i("SEQNO"),   i("PARENTTC"), i("PARENTSEQ"), i("CHILDTC"),
          i("CHILDSEQ"), i("BUSBAR1"), i("BUSBAR2"),  i("INTVAL2"),   ed.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString()};
}
// Every row of data state 0, read once before a repair changes any.
std::vector<TElementRow> ReadRows(TTable &ed) {
  std::vector<TElementRow> rows;
  for (ed.First(); !ed.Eof(); ed.Next())
    rows.push_back(ReadRow(ed));
  return rows;
}

QByteArray PointBytes(QByteArray array, int index, int32_t x, int32_t y) {
  for (int b = 0; b < 4; ++b) {
    array[index * 8 + b] = char((uint32_t(x) >> (8 * b)) & 0xFF);
    array[index * 8 + 4 + b] = char((uint32_t(y) >> (8 * b)) & 0xFF);
  }
  return array;
}
QPoint ArrayPoint(const QByteArray &array, int index) {
  if (index < 0 || (index + 1) * 8 > array.size())
    throw EDosLibRecord(QStringLiteral("The drawing has no point %1.").arg(index));
  const TDosBytes bytes(array.mid(index * 8, 8));
  return QPoint(bytes.Int32(0), bytes.Int32(4));
}

} // namespace

void ShowDosMessage(int number, const QStringList &args) {
  // The values the message has no place for (an error's text) follow it.
  int placed = 0;
  QString text = args.isEmpty() ? GetMessageText(MessageType, MessageContext, number)
                                : FormatMessageText(MessageType, MessageContext, number, args, placed);
  for (qsizetype i = placed; i < args.size(); ++i)
    text += QLatin1Char(' ') + args[i];
  ShowInfoMessage(text);
}

QString DosText(const TDosBytes &record, int offset, int length) {
  if (offset < 0 || offset + length > record.Size())
    throw EDosLibRecord(QStringLiteral("A text at byte %1 runs past the end of its record.").arg(offset));
  QByteArray bytes = record.Bytes().mid(offset, length);
  bytes.replace('\0', ' ');
  return FromWindows1252(bytes);
}

TDosBytes TDosRecordFile::Record(int index) const {
  if (index < 0 || index >= Count())
    throw EDosShortRecord(QStringLiteral("The file of %1 bytes holds no whole record %2.").arg(FBytes.size()).arg(index));
  return TDosBytes(FBytes.mid(qsizetype(index) * FSize, FSize));
}

TDosConvert::TDosConvert(TLibraryImport &import, TDosSymbolSizes sizes, TDosProgress progress)
    : Import(import), Sizes(sizes), FProgress(std::move(progress)) {}

TDosConvert::~TDosConvert() = default;

int TDosConvert::NextNeutralNumber() {
  if (FNeutralCounter == std::numeric_limits<int>::max() || ++FNeutralCounter <= 0)
    throw EDosNeutralNumber(QStringLiteral("The neutral earths have run out of sequence numbers."));
  return FNeutralCounter;
}

float TDosConvert::BusbarVoltage(int seqNo) const {
  const auto found = FBusbarVoltages.find(seqNo);
  return found == FBusbarVoltages.end() ? 0.0f : found->second;
}

QString TDosConvert::FilePath(const QString &name) const { return DosFileInAnyCase(FFolder, name); }

QString TDosConvert::ElementTableName(int stateId) const { return WorkingTableName(K::ED, FNetworkId, stateId); }

void TDosConvert::StepProgress() {
  if (FProgress.Step)
    FProgress.Step();
}

int TDosConvert::Convert(const QString &folder, const QString &networkName, int &networkId) {
  FFolder = folder;
  FName = networkName;
  const Result<void> run = RunSteps(Steps());
  FElements.reset();
  FLoader.reset();
  if (FProgress.End)
    FProgress.End();
  if (FDosLibraryOpen)
    Import.CloseDosLibrary();
  Import.KeyNameList.clear();
  if (run) {
    networkId = FNetworkId;
    return 0;
  }
  ShowStepFailure(run.Failure());
  Discard();
  return run.Failure().Step ? run.Failure().Step : dsNetworkRecord;
}

std::vector<TStep> TDosConvert::Steps() {
  return {
      {dsSystemShort, [this] { return OpenSystemFile(); }, DosMessage(11)},
      {dsGraphicsShort, [this] { return OpenGraphicsFile(); }, DosMessage(13)},
      {dsNetworkRecord, [this] { return CreateNetwork(); }, DosMessage(15)},
      {dsNetworkRecord, [this] { return WriteNetworkRecord(); }, DosMessage(15)},
      {dsGraphics, [this] { return ConvertGraphicsRecords(); }, DosMessage(16)},
      {dsElements, [this] { return ConvertElementRecords(); }, DosMessage(17)},
      {dsCorrectTxSwitch, [this] { return CorrectTxSwitch(); }, DosMessage(31)},
      {dsLinkFirst, [this] { return UpdatePointers(); }, DosMessage(21)},
      {dsStudyFiles, [this] { return LoadDataStates(); }, DosMessage(30)},
      {dsCorrectAttachmentPoints, [this] { return CorrectAttachmentPoints(); }, DosMessage(31)},
      {dsSwitchChains, [this] { return CheckSwitches(); }, DosMessage(31)},
      {dsThreeWindingTransformers, [this] { return CheckThreeWindingTransformers(); }, DosMessage(31)},
      {dsApplyLibrary, [this] { return ApplyLibrary(); }, DosMessage(31)},
  };
}

Result<void> TDosConvert::OpenSystemFile() {
  Import.LoadKeyNames();
  Import.LibTables->CacheMechanicalLoadKeys();
  const QString path = FilePath(FName + QStringLiteral("SYS.SDF"));
  if (path.isEmpty())
    throw EDosLibRecord(QStringLiteral("%1SYS.SDF was not found in %2.").arg(FName, FFolder));
  FSystem = TDosRecordFile(ReadDosFile(path), DosNetRecordSize);
  if (FSystem.Count() < 1)
    return Abort(dsSystemShort, 10);
  if (uchar(FSystem.Record(0).Bytes().at(12)) != DosNetRecordSize)
    return Abort(dsSystemRecordLength, 10);
  if (FSystem.Count() < 2)
    return Abort(dsSystemShort, 10);
  FNetFile = std::make_unique<TDosNetFile>(FSystem.Bytes().left(qsizetype(FSystem.Count()) * DosNetRecordSize));
  for (int i = 3; i < FSystem.Count(); ++i) {
    const TDosBytes record = FSystem.Record(i);
    if (record.Int16(DosElementTypeOffset) == 1)
      FBusbarVoltages.emplace(record.Int16(4), record.Single(16));
  }
  FDosLibraryName = DosText(FSystem.Record(1), 112, 3);
  // A blank name, or one that names no pair of files of this folder, converts the keys from the
  // element records alone.
  if (!FDosLibraryName.trimmed().isEmpty() && !FilePath(FDosLibraryName + QStringLiteral("LIB.INX")).isEmpty() &&
      !FilePath(FDosLibraryName + QStringLiteral("LIB.DTA")).isEmpty()) {
    Import.DosFolder = FFolder;
    Import.DosLibName = FDosLibraryName;
    FDosLibraryOpen = Import.OpenDosLibrary();
  }
  return {};
}

Result<void> TDosConvert::OpenGraphicsFile() {
  const QString path = FilePath(FName + QStringLiteral("SYS.GDF"));
  if (path.isEmpty())
    throw EDosLibRecord(QStringLiteral("%1SYS.GDF was not found in %2.").arg(FName, FFolder));
  FGraphics = TDosRecordFile(ReadDosFile(path), DosGraphicsRecordSize);
  if (FGraphics.Count() < 1)
    return Abort(dsGraphicsShort, 12);
  if (uchar(FGraphics.Record(0).Bytes().at(12)) != DosGraphicsRecordSize)
    return Abort(dsGraphicsRecordLength, 12);
  if (FProgress.Begin)
    FProgress.Begin(QStringLiteral("Converting"), FSystem.Count() + FGraphics.Count());
  return {};
}

Result<void> TDosConvert::CreateNetwork() {
  FLoader = std::make_unique<TDBLoadForm>();
  if (!FLoader->CreateNewNetwork())
    return Told(FLoader->FailedStep() ? FLoader->FailedStep() : dsNetworkRecord);
  FNetworkId = FLoader->NetworkId();
  return {};
}

Result<void> TDosConvert::WriteNetworkRecord() {
  TTable nt(WorkingDatabase(), WorkingTableName(K::NT, FNetworkId));
  nt.Open();
  if (FSystem.Count() < 3)
    return Abort(dsNetworkRecordShort, 14);
  QString title = RightTrimmed(DosText(FSystem.Record(1), 8, 80));
  if (title.trimmed().isEmpty())
    title = QStringLiteral("Converted from KAVRO for DOS network ") + FName;
  if (!nt.FindKey({FNetworkId, 0, 1}))
    return Abort(dsNetworkRecord, 14);
  nt.Edit();
  SetColumn(nt, "NAME", title);
  SetColumn(nt, "DESCRIPTION", QStringLiteral("Network converted from KAVRO for DOS network on ") + Today() +
                                   QStringLiteral("\nDOS Network name: ") + FName +
                                   (QStringLiteral("\nNetwork title: ") + title).left(96));
  SetColumn(nt, "LIBRARY_1", AddTrailingBackslash(Import.TargetFolder) + Import.TargetName);
  nt.Post();
  if (!nt.FindKey({FNetworkId, 0, 2}))
    return Abort(dsNetworkRecord, 14);
  const TDosBytes base = FSystem.Record(2);
  nt.Edit();
  SetColumn(nt, "NAME", QStringLiteral("Data State 0 from KAVRO for DOS network ") + FName);
  SetColumn(nt, "DESCRIPTION", QStringLiteral("Base data state for network converted from KAVRO for DOS on ") + Today() +
                                   QStringLiteral("\nDOS Network name: ") + FName);
  SetColumn(nt, "BASE", double(base.Single(4)));
  SetColumn(nt, "FREQ", double(base.Single(8)));
  SetLoadFlowParameters(nt, nullptr);
  nt.Post();
  return {};
}

Result<void> TDosConvert::ConvertGraphicsRecords() {
  TTable gr(WorkingDatabase(), WorkingTableName(K::GR, FNetworkId));
  TTable tx(WorkingDatabase(), WorkingTableName(K::TX, FNetworkId));
  gr.Open();
  tx.Open();
  for (int recordNo = 1; recordNo < FGraphics.Count(); ++recordNo) {
    const TDosBytes record = FGraphics.Record(recordNo);
    if (record.Word(0) == 0) {
      const std::unique_ptr<TCE0> converter = GraphicsConverter(uchar(record.Bytes().at(8)), *this);
      if (!converter->ConvertGraphics(gr, tx, recordNo, record))
        return Told(converter->Step() ? converter->Step() : dsGraphicsConverter);
    }
    StepProgress();
  }
  if (FGraphics.Bytes().size() % DosGraphicsRecordSize != 0)
    return ShortRecord(dsGraphicsRecordShort);
  return {};
}

Result<void> TDosConvert::ConvertElementRecords() {
  FElements = std::make_unique<TTable>(WorkingDatabase(), ElementTableName(0));
  FElements->Open();
  for (int index = 3; index < FSystem.Count(); ++index) {
    const TDosBytes record = FSystem.Record(index);
    if (record.Word(0) == 0) {
      const std::unique_ptr<TCE0> converter = DataConverter(record.Int16(DosElementTypeOffset), *this);
      if (!converter->ConvertData(*FElements, record, index))
        return Told(converter->Step() ? converter->Step() : dsElementConverter);
    }
    StepProgress();
  }
  if (FSystem.Bytes().size() % DosNetRecordSize != 0)
    return ShortRecord(dsElementRecordShort);
  return {};
}

// A switch drawn on a transformer hangs on the transformer's winding at the switch's busbar.
Result<void> TDosConvert::CorrectTxSwitch() {
  TTable &ed = *FElements;
  for (const auto &[switchNo, transformerNo] : TransformerSwitches) {
    if (!ed.FindKey({FNetworkId, 0, 6, switchNo, 0, 0})) {
      ShowInfoMessage(QStringLiteral("TDosConvert.CorrectTxSwitch: Cannot locate switch number ") + QString::number(switchNo));
      return Told(dsCorrectTxSwitch);
    }
    const int busbar = ed.FieldByName(QStringLiteral("BUSBAR1")).AsInteger();
    int winding = 0;
    for (int typeCode = 41; typeCode <= 44 && winding == 0; ++typeCode)
      if (ed.FindKey({FNetworkId, 0, typeCode, transformerNo, 0, 0}) &&
          ed.FieldByName(QStringLiteral("BUSBAR1")).AsInteger() == busbar)
        winding = typeCode;
    if (winding == 0) {
      ShowInfoMessage(QStringLiteral("TDosConvert.CorrectTxSwitch: Cannot locate adjacent busbar for switch number ") +
                      QString::number(switchNo));
      return Told(dsCorrectTxSwitch);
    }
    ed.FindKey({FNetworkId, 0, 6, switchNo, 0, 0});
    ed.Edit();
    SetColumn(ed, "PARENTTC", winding);
    ed.Post();
  }
  return {};
}

Result<void> TDosConvert::UpdatePointers() {
  constexpr std::array<int, 7> linked = {5, 6, 11, 41, 42, 43, 44};
  if (FProgress.Begin)
    FProgress.Begin(QStringLiteral("Updating pointers"), int(linked.size()));
  for (size_t i = 0; i < linked.size(); ++i) {
    const int step = dsLinkFirst + int(i);
    try {
      if (Result<void> done = LinkChildren(linked[i], step); !done)
        return done;
    } catch (const std::exception &e) {
      return TStepFailure(step, DosMessage(21), {}, MessageOf(e));
    }
    StepProgress();
  }
  return {};
}

// Each row of the type code goes to the end of its parent's chain of children.
Result<void> TDosConvert::LinkChildren(int typeCode, int step) {
  TTable &ed = *FElements;
  for (const TElementRow &row : ReadRows(ed)) {
    if (row.TypeCode != typeCode || !ed.FindKey({FNetworkId, 0, row.ParentTC, row.ParentSeq, 0, 0}))
      continue;
    const auto broken = [&] {
      return TStepFailure(step, DosMessage(18), {QString::number(row.ParentTC), QString::number(row.SeqNo)});
    };
    std::set<std::pair<int, int>> visited{{row.ParentTC, row.ParentSeq}};
    if (row.ParentTC == typeCode && row.ParentSeq == row.SeqNo)
      return broken();
    for (TElementRow last = ReadRow(ed); last.ChildTC > 0 && last.ChildSeq > 0; last = ReadRow(ed))
      if (!visited.insert({last.ChildTC, last.ChildSeq}).second ||
          !ed.FindKey({FNetworkId, 0, last.ChildTC, last.ChildSeq, 0, 0}))
        return broken();
    ed.Edit();
    SetColumn(ed, "CHILDTC", typeCode);
    SetColumn(ed, "CHILDSEQ", row.SeqNo);
    ed.Post();
  }
  return {};
}

Result<void> TDosConvert::LoadDataStates() {
  const QRegularExpression pattern(
      QStringLiteral("^%1SY.\\.STV$").arg(QRegularExpression::escape(FName)), QRegularExpression::CaseInsensitiveOption);
  QStringList studies;
  for (const QFileInfo &file : QDir(FFolder).entryInfoList(QDir::Files))
    if (pattern.match(file.fileName()).hasMatch() && file.size() > DosStudyFileMinimum)
      studies << file.absoluteFilePath();
  studies.sort();
  for (int stateId = 0; stateId < studies.size(); ++stateId) {
    const int step = stateId == 0 ? dsDataState0 : dsDataStateTable;
    try {
      if (Result<void> loaded = LoadDataState(studies[stateId], stateId); !loaded)
        return loaded;
    } catch (const std::exception &e) {
      return TStepFailure(step, DosMessage(stateId == 0 ? 26 : 28), {}, MessageOf(e));
    }
  }
  return {};
}

Result<void> TDosConvert::LoadDataState(const QString &path, int stateId) {
  const TDosRecordFile study(ReadDosFile(path), DosStudyRecordSize);
  if (FProgress.Begin)
    FProgress.Begin(QStringLiteral("Loading data state ") + QString::number(stateId), study.Count());
  const int shortStep = stateId == 0 ? dsStudyRecordShort : dsDataStateTable;
  if (study.Count() < 1)
    return ShortRecord(shortStep);
  const TDosBytes header = study.Record(0);
  const QString title = DosText(header, 0, 80).trimmed();
  TTable nt(WorkingDatabase(), WorkingTableName(K::NT, FNetworkId));
  nt.Open();
  std::unique_ptr<TTable> copy;
  if (stateId == 0) {
    if (!nt.FindKey({FNetworkId, 0, 2}))
      return Abort(dsDataState0, 25);
    nt.Edit();
    if (!title.isEmpty())
      SetColumn(nt, "NAME", title);
    SetLoadFlowParameters(nt, &header);
    nt.Post();
  } else {
    const TDatabase working = WorkingDatabase();
    working.CreateTableFromTemplate(ElementTableName(stateId),
                                    TemplateFolder() + NetworkTemplateFileName(K::ED), false);
    copy = std::make_unique<TTable>(working, ElementTableName(stateId));
    copy->Open();
    MakeElementIndexUnique(*copy);
    if (FSystem.Count() < 3)
      return Abort(dsDataStateBase, 27);
    const TDosBytes base = FSystem.Record(2);
    nt.Append();
    const QString name = title.isEmpty() ? QStringLiteral("Data State %1 from KAVRO for DOS network %2").arg(stateId).arg(FName)
                                         : title;
    const std::pair<const char *, QVariant> values[] = {
        {"NETID", FNetworkId},      {"STATEID", stateId},
        {"RECTYPE", 2},             {"CHANGE_ID", CurrentUserId()},
        {"VERSION", CurrentDataVersion()}, {"PSTATE", 0},
        {"NAME", name},             {"BASE", double(base.Single(4))},
        {"FREQ", double(base.Single(8))},
        {"DESCRIPTION", QStringLiteral("Data state %1 for network converted from KAVRO for DOS on ").arg(stateId) +
                            QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat) +
                            QStringLiteral("\nDOS Network name: ") + FName +
                            (QStringLiteral("\nDOS study title: ") + title).left(98)}};
    for (const auto &[column, value] : values)
      SetColumn(nt, column, value);
    SetLoadFlowParameters(nt, &header);
    nt.Post();
  }
  for (int index = 3; index < study.Count(); ++index) {
    const TDosBytes record = study.Record(index);
    const int typeCode = record.Int16(2);
    if (typeCode == 2 || typeCode == 3 || (typeCode >= 7 && typeCode <= 10) || (typeCode >= 41 && typeCode <= 44))
      if (Result<void> applied = ApplyStatus(*FElements, copy.get(), stateId, record); !applied)
        return applied;
    StepProgress();
  }
  if (study.Bytes().size() % DosStudyRecordSize != 0)
    return ShortRecord(shortStep);
  return {};
}

Result<void> TDosConvert::ApplyStatus(TTable &ed, TTable *copy, int stateId, const TDosBytes &record) {
  const int seqNo = record.Int16(0), typeCode = record.Int16(2);
  int bits = record.Int16(4);
  if (!ed.FindKey({FNetworkId, 0, typeCode, seqNo, 0, 0}))
    return {};
  const TElementRow element = ReadRow(ed);
  if (typeCode == 10)
    return SetSwitchState(ed, copy, stateId, bits & 1, dsSwitchSingleEnd);
  if ((typeCode == 2 || typeCode == 3) && uchar(record.Bytes().at(6)) == 1)
    bits |= 2;
  const bool branch = typeCode == 2 || typeCode == 3;
  for (int end = 1; end <= (branch ? 2 : 1); ++end) {
    const int bit = (bits >> (end - 1)) & 1;
    const int busbar = end == 1 ? element.Busbar1 : element.Busbar2;
    // The switch at this end is the first along the element's chain on the end's busbar.
    bool found = false;
    std::set<std::pair<int, int>> visited;
    ed.FindKey({FNetworkId, 0, typeCode, seqNo, 0, 0});
    for (TElementRow row = element; row.ChildTC > 0 && row.ChildSeq > 0 && !found;) {
      if (!visited.insert({row.ChildTC, row.ChildSeq}).second)
        throw EDosLibRecord(QStringLiteral("The chain of element %1 of type %2 leads back to itself.").arg(seqNo).arg(typeCode));
      if (!ed.FindKey({FNetworkId, 0, row.ChildTC, row.ChildSeq, 0, 0}))
        break;
      row = ReadRow(ed);
      found = row.TypeCode == 6 && row.Busbar1 == busbar;
    }
    if (found) {
      if (Result<void> set = SetSwitchState(ed, copy, stateId, bit, branch ? (end == 1 ? dsSwitchEnd1 : dsSwitchEnd2)
                                                                             : dsSwitchSingleEnd);
          !set)
        return set;
    } else if (bit == 0 && branch)
      ShowDosMessage(end == 1 ? 39 : 41,
                     {typeCode == 2 ? QStringLiteral("Line") : QStringLiteral("Cable"), QString::number(seqNo)});
    else if (bit == 0)
      ShowDosMessage(42, {QString::number(typeCode), QString::number(seqNo)});
  }
  return {};
}

// The row the table stands on takes the state: in data state 0 in place, in a further data
// state as a copy of the row in that state's table.
Result<void> TDosConvert::SetSwitchState(TTable &row, TTable *copy, int stateId, int value, int step) {
  try {
    if (row.FieldByName(QStringLiteral("INTVAL1")).AsInteger() == value)
      return {};
    if (!copy) {
      row.Edit();
      SetColumn(row, "INTVAL1", value);
      row.Post();
      return {};
    }
    // A study that names the element twice changes the copy made for the first.
    const TElementRow element = ReadRow(row);
    if (copy->FindKey({FNetworkId, stateId, element.TypeCode, element.SeqNo, 0, 0}))
      copy->Edit();
    else {
      copy->Append();
      copy->CopyFieldsFrom(row);
      SetColumn(*copy, "STATEID", stateId);
    }
    SetColumn(*copy, "INTVAL1", value);
    copy->Post();
    return {};
  } catch (const std::exception &e) {
    return TStepFailure(step, DosMessage(23), {}, MessageOf(e));
  }
}

// Element ends drawn near a busbar are moved onto its rectangle.
Result<void> TDosConvert::CorrectAttachmentPoints() {
  if (BusbarRectangles.empty())
    return {};
  if (FProgress.Begin)
    FProgress.Begin(QStringLiteral("Updating connections"), int(BusbarRectangles.size()));
  TTable gr(WorkingDatabase(), WorkingTableName(K::GR, FNetworkId));
  gr.Open();
  const std::vector<TElementRow> rows = ReadRows(*FElements);
  for (const auto &[busbar, rect] : BusbarRectangles) {
    for (const TElementRow &row : rows) {
      if (row.Busbar1 != busbar && row.Busbar2 != busbar)
        continue;
      // Only the ends of branches, bus sections, machines, shunts and windings move; the other
      // kinds at a busbar (switches, tap changers, protection devices) need no drawing here.
      const bool branch = row.TypeCode == 2 || row.TypeCode == 3 || row.TypeCode == 10;
      const bool start = row.TypeCode >= 7 && row.TypeCode <= 9;
      const bool winding = row.TypeCode >= 41 && row.TypeCode <= 44;
      if (!branch && !start && !winding)
        continue;
      if (!gr.FindKey({FNetworkId, row.TypeCode, row.SeqNo, 0, 0})) {
        ShowInfoMessage(QStringLiteral("TDosConvert.CorrectAttachmentPoints:\nCannot locate graphics record for element "
                                       "with typecode %1 and sequence number %2")
                            .arg(row.TypeCode)
                            .arg(row.SeqNo));
        return Told(dsCorrectAttachmentPoints);
      }
      const int sections = gr.FieldByName(QStringLiteral("LINESECTIONS")).AsInteger();
      const int index = start || (branch && row.Busbar1 == busbar) ? 0 : sections;
      const QByteArray array = gr.FieldByName(QStringLiteral("LINEARRAY")).AsBytes();
      const QPoint before = ArrayPoint(array, index);
      QPoint after = before;
      if (after.x() < rect.left() || after.x() > rect.right())
        after.setX(rect.left());
      if (after.y() < rect.top() || after.y() > rect.bottom())
        after.setY(rect.top());
      if (after == before)
        continue;
      gr.Edit();
      gr.FieldByName(QStringLiteral("LINEARRAY")).SetAsBytes(PointBytes(array, index, after.x(), after.y()));
      if (row.TypeCode == 10) {
        SetColumn(gr, "XCOORD", gr.FieldByName(QStringLiteral("XCOORD")).AsInteger() + (after.x() - before.x()) / 2);
        SetColumn(gr, "YCOORD", gr.FieldByName(QStringLiteral("YCOORD")).AsInteger() + (after.y() - before.y()) / 2);
      }
      gr.Post();
    }
    StepProgress();
  }
  return {};
}

// A line or cable carries at most two switches, a machine or shunt one, and no two at one
// busbar; every chain that breaks the rule is traced, and any ends the conversion.
Result<void> TDosConvert::CheckSwitches() {
  struct TRule {
    int TypeCode, MaxSwitches;
  };
  constexpr TRule rules[] = {{2, 2}, {3, 2}, {8, 1}, {7, 1}, {9, 1}};
  if (FProgress.Begin)
    FProgress.Begin(QStringLiteral("Checking Switches"), 4);
  TTable &ed = *FElements;
  const std::vector<TElementRow> rows = ReadRows(ed);
  int erroneous = 0;
  for (const TRule &rule : rules) {
    for (const TElementRow &element : rows) {
      if (element.TypeCode != rule.TypeCode)
        continue;
      std::vector<TElementRow> chain;
      std::set<std::pair<int, int>> visited;
      int switches = 0, firstBusbar = 0;
      bool wrong = false;
      for (TElementRow row = element; row.ChildTC > 0 && row.ChildSeq > 0;) {
        if (!visited.insert({row.ChildTC, row.ChildSeq}).second ||
            !ed.FindKey({FNetworkId, 0, row.ChildTC, row.ChildSeq, 0, 0}))
          break;
        row = ReadRow(ed);
        chain.push_back(row);
        if (row.TypeCode != 6)
          continue;
        if (++switches == 1)
          firstBusbar = row.Busbar1;
        else if (row.Busbar1 == firstBusbar)
          wrong = true;
      }
      if (!wrong && switches <= rule.MaxSwitches)
        continue;
      ++erroneous;
      KavroMonitor().SendError(-1, QStringLiteral("Chain contains erroneous switches:"));
      const auto trace = [](const TElementRow &r) {
        KavroMonitor().SendError(-1, QString::asprintf("%3d %3d %3d %3d %3d %3d %3d %3d %12s", r.TypeCode, r.SeqNo,
                                                       r.ParentTC, r.ParentSeq, r.ChildTC, r.ChildSeq, r.Busbar1,
                                                       r.Busbar2, qPrintable(r.Name)));
      };
      for (const int busbar : {element.Busbar1, element.Busbar2})
        if (ed.FindKey({FNetworkId, 0, 1, busbar, 0, 0}))
          trace(ReadRow(ed));
      trace(element);
      for (const TElementRow &row : chain)
        trace(row);
    }
    StepProgress();
  }
  if (erroneous == 0)
    return {};
  QString text = GetMessageText(MessageType, MessageContext, 43) + QStringLiteral("\n\n");
  for (const QString &file : {FName + QStringLiteral("SYS.SDF"), FName + QStringLiteral("SYS.GDF"),
                              FDosLibraryName + QStringLiteral("LIB.DTA"), FDosLibraryName + QStringLiteral("LIB.INX")})
    text += QStringLiteral("      ") + file + QLatin1Char('\n');
  ShowInfoMessage(text.trimmed());
  return Told(dsSwitchChains);
}

// A three-winding transformer drawn turned has windings 2 and 3 in the order the diagram
// expects: winding 2 below (turned up) or right of (turned left) winding 3.
Result<void> TDosConvert::CheckThreeWindingTransformers() {
  TTable gr(WorkingDatabase(), WorkingTableName(K::GR, FNetworkId));
  gr.Open();
  std::vector<std::pair<int, int>> turned;
  for (const TElementRow &row : ReadRows(*FElements))
    if (row.TypeCode == 4 && row.IntVal2 == 3 && gr.FindKey({FNetworkId, 4, row.SeqNo, 0, 0}))
      if (const int orientation = gr.FieldByName(QStringLiteral("ORIENTATION")).AsInteger();
          orientation == 2 || orientation == 3)
        turned.emplace_back(row.SeqNo, orientation);
  if (FProgress.Begin)
    FProgress.Begin(QStringLiteral("Updating Three Winding Transformer Connections"), int(turned.size()));
  for (const auto &[seqNo, orientation] : turned) {
    std::array<QByteArray, 2> arrays;
    for (int w = 0; w < 2; ++w) {
      if (!gr.FindKey({FNetworkId, 42 + w, seqNo, 0, 0})) {
        ShowInfoMessage(QStringLiteral("TDosConvert.CheckThreeWindingTransformers:CheckWindingPosition:\nCannot locate "
                                       "graphics record for winding %1 of transformer \nsequence number %2")
                            .arg(2 + w)
                            .arg(seqNo));
        return Told(dsThreeWindingTransformers);
      }
      arrays[size_t(w)] = gr.FieldByName(QStringLiteral("LINEARRAY")).AsBytes();
    }
    const QPoint first2 = ArrayPoint(arrays[0], 0), first3 = ArrayPoint(arrays[1], 0);
    if ((orientation == 3 && first2.y() < first3.y()) || (orientation == 2 && first2.x() < first3.x())) {
      for (int w = 0; w < 2; ++w) {
        const QPoint other = w == 0 ? first3 : first2;
        gr.FindKey({FNetworkId, 42 + w, seqNo, 0, 0});
        gr.Edit();
        gr.FieldByName(QStringLiteral("LINEARRAY")).SetAsBytes(PointBytes(arrays[size_t(w)], 0, other.x(), other.y()));
        gr.Post();
      }
    }
    StepProgress();
  }
  return {};
}

Result<void> TDosConvert::ApplyLibrary() {
  Import.LibTables->ApplyUpdates();
  MakeElementIndexUnique(*FElements);
  return {};
}

void TDosConvert::Discard() {
  FElements.reset();
  for (TTable *table : {&Import.LibTables->KeyTable(), &Import.LibTables->DataTable()}) {
    CancelPendingRow(*table);
    table->CancelUpdates();
  }
  if (FNetworkId != 0)
    DiscardDosNetworkTables(FNetworkId);
  FNetworkId = 0;
}

void DiscardDosNetworkTables(int networkId) {
  const QDir folder(WorkingFolder());
  for (const K kind : NetworkTableKinds)
    for (const QString &file : folder.entryList({WorkingTablePattern(kind, networkId)}, QDir::Files))
      WorkingDatabase().DeleteTable(file);
}

int ConvertDosNetwork(const QString &folder, const QString &networkName, TLibraryImport &import,
                      const TDosSymbolSizes &sizes, const TDosProgress &progress, int &networkId) {
  TDosConvert convert(import, sizes, progress);
  return convert.Convert(folder, networkName, networkId);
}
