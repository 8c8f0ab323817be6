/*
 * Converts the AVR and governor keys of a DOS library into library key and data rows.
 * ConvertDosLibRecord takes one of two paths: a record with the simulation mark brings its own
 * chain of block records, while a fixed type borrows a model from the AVRLIB template files and
 * has FillDosModel write the key's values into it. Both paths leave the chain in FModel and end in
 * WriteDataRow, which puts the model, its block names and its signal records into a pending data
 * row. AddKeyRecord and AddDataRecord follow, and a failure on the way cancels the pending row.
 * Both paths need the template folder, as the block names come from EP2.MN0 there.
 */
#include "libraryforms/records/LibraryAVRsAndGovernors.h"

#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "library/core/DosLibRecords.h"
#include "libraryforms/records/DosProtectionRecords.h"
#include "platform/base/CodePage.h"
#include "platform/base/Exception.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QFileInfo>

#include <array>
#include <cstring>
#include <span>

namespace {

constexpr int AvrTypeCode = 12;
constexpr int GovernorTypeCode = 13;
constexpr int RecordSize = DosLibRecordSize;
constexpr int BlockKindOffset = 4;
constexpr int LastBlockKind = 25;
// The highest block number accepted: UsedBlocks ignores numbers above it, and ReadBlockNames
// refuses a longer list of names.
constexpr int LastBlockNumber = 100;
constexpr int SimulationMarkOffset = 56;
// The 24 characters are compared without the terminating zero, which sizeof counts and the
// comparison subtracts.
constexpr char SimulationMark[] = "This is a simulation----";

constexpr int SignalRecordSize = 96;
// The model name is stored with its length in front: the length byte at 5, the characters from 6
// on.
constexpr int SignalModelOffset = 5;
constexpr int SignalKindOffset = 4;
constexpr int ModelNameLength = 4;

constexpr int BlockNameLineLength = 63;
// The least size accepted, equal to 102 lines of 63 bytes.
constexpr int BlockNameFileSize = 6426;
constexpr int BlockNameLength = 46;
// An entry holds a 4-byte block number, a length byte and 46 bytes of name; the 52nd byte stays 0.
constexpr int BlockNameEntrySize = 52;

// One setting for the whole process, made on first use. An empty value means the program folder,
// as AvrTemplateFolder resolves it.
QString &AvrTemplateFolderSetting() {
  static QString folder;
  return folder;
}

QString TemplateFile(const char *name) { return AvrTemplateFolder() + QLatin1Char('/') + QLatin1String(name); }

// The conversion messages 5/14012/n; each is an information box.
void Say(int number, const QString &name = QString(), const QString &failure = QString()) {
  // AvrTypeCode is passed for governors as well, so both kinds share one set of message numbers.
  TLibraryForm::ShowConversionMessage(AvrTypeCode, number, name, QString(), failure);
}

// Writes the low byte first, whatever the machine's own order: 0x01020304 becomes 04 03 02 01. The
// four bytes must already exist in the array.
void PutWord(QByteArray &bytes, int offset, uint32_t word) {
  for (int i = 0; i < 4; ++i)
    bytes[offset + i] = char((word >> (8 * i)) & 0xFF);
}

// Gives the bits of the single, not its rounded value: 1.0 becomes 0x3F800000.
uint32_t SingleWord(float value) {
  uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The fill rules: for each fixed type, the template records it fills and the values, each a
// constant or worked from the reals of the DOS key's first record, in single precision.

enum class TFillOp : uint8_t {
  // Ends a record's list of values. It is the default, so places left out of a rule's braces hold
  // it and FillBlock stops there.
  None,
  Constant,
  Real,                 // rA
  HundredOver,          // 100 / rA
  OverHundred,          // rA / 100
  ThreeQuartersOnePlus, // 0.75 x rA x (1 + rB)
  ThreeQuarters,        // 0.75 x rA
  OnePlusTimes,         // (1 + rB) x rA
};

// A and B are byte offsets into the DOS key's first record, not positions in a list. Constant is
// read for the Constant rule alone.
struct TFillValue {
  TFillOp Op = TFillOp::None;
  float Constant = 0;
  int A = 0, B = 0;
};

namespace {

constexpr TFillValue K(float value) { return {TFillOp::Constant, value}; }
constexpr TFillValue R(int a) { return {TFillOp::Real, 0, a}; }
constexpr TFillValue HundredOver(int a) { return {TFillOp::HundredOver, 0, a}; }
constexpr TFillValue OverHundred(int a) { return {TFillOp::OverHundred, 0, a}; }
// With 4 at offset a and 0.1 at offset b this gives 0.75 x 4 x 1.1 = 3.3.
constexpr TFillValue E1(int a, int b) { return {TFillOp::ThreeQuartersOnePlus, 0, a, b}; }
constexpr TFillValue E2(int a) { return {TFillOp::ThreeQuarters, 0, a}; }
// The second offset lands in B, where FillValue looks for the factor: 4 and 0.1 give 1.1 x 4 =
// 4.4.
constexpr TFillValue E3(int a, int c) { return {TFillOp::OnePlusTimes, 0, a, c}; }
constexpr TFillValue Max = K(999.9f);
constexpr TFillValue Min = K(-999.9f);
constexpr TFillValue Wide = K(9999.9f);

} // namespace

// Index counts the model's records from 0, in the order of the chain. The position of a value
// decides its word: the first goes to the first word listed for the block's kind in BlockWords.
struct TFillRecord {
  int Index;
  std::array<TFillValue, 6> Values;
};

// The span owns nothing; it points at the constant arrays below, which live as long as the
// program.
struct TFillModel {
  const char *Caption; // names the rule in its failure message
  std::span<const TFillRecord> Records;
};

namespace {

// The exciter's limits and the stabiliser E(a, b, c) appear in every AVR type.
#define KAVRO_EXCITER(a, b, c) E1(a, b), E2(a), E3(a, c), R(a)

// Reading the first entry: record 2 of the model gets 1, the key's single at byte 36, 999.9 and
// -999.9. If that record is of kind 1, they go to words 4 to 7, bytes 12 to 24. The indexes fit
// the template model named in FixedTypes, so a changed template needs its rule changed too.
constexpr TFillRecord AvrType2[] = {{2, {K(1), R(36), Max, Min}},
                                    {5, {R(40), R(44), R(64), R(68)}},
                                    {6, {R(52), R(56), Max, Min}},
                                    {7, {KAVRO_EXCITER(88, 96, 100)}},
                                    {9, {K(1), R(84), R(88), R(92)}}};
// Unlike type 2, record 6 takes its second value from byte 60, and the value at byte 56 goes to a
// record of its own, 11.
constexpr TFillRecord AvrType3[] = {{2, {K(1), R(36), Max, Min}},     {5, {R(40), R(44), R(64), R(68)}},
                                    {6, {R(52), R(60), Max, Min}},    {7, {KAVRO_EXCITER(88, 96, 100)}},
                                    {9, {K(1), R(84), R(88), R(92)}}, {11, {K(1), R(56), Max, Min}}};
constexpr TFillRecord AvrType4[] = {{2, {K(1), R(36), Max, Min}},
                                    {5, {R(40), R(44), R(64), R(68)}},
                                    {6, {R(52), R(56), Max, Min}},
                                    {13, {KAVRO_EXCITER(88, 96, 100)}},
                                    {15, {K(1), R(84), R(88), R(92)}},
                                    {9, {R(112), R(116)}},
                                    {11, {R(120)}}};
// The written zeros in record 7 are not the same as leaving the places out: a zero overwrites the
// template's value, an omitted place keeps it.
constexpr TFillRecord AvrType5[] = {{2, {K(1), R(36), Max, Min}},      {5, {R(40), R(44), R(48), Max, Min}},
                                    {8, {R(52), R(56), Max, Min}},     {11, {KAVRO_EXCITER(88, 96, 100)}},
                                    {10, {K(1), R(84), R(88), R(92)}}, {7, {R(64), R(68), Wide, Wide, K(0), K(0)}}};
constexpr TFillRecord AvrType6[] = {{2, {K(1), R(36), Max, Min}},
                                    {5, {R(40), R(44), R(48), R(64), R(68)}},
                                    {7, {KAVRO_EXCITER(88, 96, 100)}},
                                    {8, {K(1), R(84), R(88), R(92)}}};
constexpr TFillRecord AvrType7[] = {{2, {K(1), R(36), Max, Min}},
                                    {5, {R(40), R(44), K(1), K(0)}},
                                    {16, {R(52), R(60), Max, Min}},
                                    {6, {K(1), R(56), Max, Min}},
                                    {12, {KAVRO_EXCITER(88, 96, 100)}},
                                    {14, {K(1), R(84), R(88), R(92)}},
                                    {11, {R(64), R(68), Wide, Wide, K(0), K(0)}},
                                    {9, {R(112), R(116)}}};
// HundredOver(36) turns 4 into 25. A 0 at byte 36 has no result, and the fill then fails.
constexpr TFillRecord GovType1[] = {{2, {R(40), R(44), Max, Min}},
                                    {5, {HundredOver(36), R(48), Max, Min}},
                                    {6, {K(1), R(56), R(52), Max, Min}},
                                    {7, {K(1.1f), R(80), R(68), R(72), R(84), R(88)}},
                                    {8, {K(1), R(64), R(60), Max, Min}}};
constexpr TFillRecord GovType2[] = {{2, {R(40), R(44), Max, Min}},
                                    {5, {HundredOver(36), R(48), Max, Min}},
                                    {6, {R(40), R(56), R(52), Max, Min}},
                                    {7, {R(76), R(80), R(68), R(72), K(0), K(0)}},
                                    {8, {K(1), R(64), R(60), Max, Min}}};
// Here the value at byte 36 is divided by 100, so 4 becomes 0.04 and a 0 is acceptable.
constexpr TFillRecord GovType4[] = {
    {2, {K(1), K(0.001f), Max, Min}},           {5, {R(40), R(48), Max, Min}},
    {11, {K(1), R(56), R(52), K(1.1f), R(80)}}, {6, {K(1.1f), R(80), R(68), R(72), R(84), R(88)}},
    {7, {K(1), R(64), R(60), Max, Min}},        {10, {OverHundred(36), R(44), Max, Min}}};

#undef KAVRO_EXCITER

constexpr TFillModel FillAvrType2{"AVR Type 2", AvrType2};
constexpr TFillModel FillAvrType3{"AVR Type 3", AvrType3};
constexpr TFillModel FillAvrType4{"AVR Type 4", AvrType4};
constexpr TFillModel FillAvrType5{"AVR Type 5", AvrType5};
constexpr TFillModel FillAvrType6{"AVR Type 6", AvrType6};
constexpr TFillModel FillAvrType7{"AVR Type 7", AvrType7};
constexpr TFillModel FillGovType1{"Governor Type 1", GovType1};
constexpr TFillModel FillGovType2{"Governor Type 2", GovType2};
constexpr TFillModel FillGovType4{"Governor Type 4", GovType4};

struct TFixedTypeRow {
  int TypeCode;
  int TypeNumber;
  TDosFixedType Type;
};

// A row names a template model and its rule, or gives a message number in place of a model. The
// rows marked true are skipped after their message, which counts as success. Governor types 5 and
// 8 borrow the rules of 1 and 4 with models of their own, so a failure message carries the caption
// of type 1 or 4.
constexpr TFixedTypeRow FixedTypes[] = {
    {AvrTypeCode, 1, {nullptr, nullptr, 14, true}}, {AvrTypeCode, 2, {"AS21", &FillAvrType2}},
    {AvrTypeCode, 3, {"AS22", &FillAvrType3}},      {AvrTypeCode, 4, {"AS43", &FillAvrType4}},
    {AvrTypeCode, 5, {"ASBB", &FillAvrType5}},      {AvrTypeCode, 6, {"ASPI", &FillAvrType6}},
    {AvrTypeCode, 7, {"ATVA", &FillAvrType7}},      {GovernorTypeCode, 1, {"SSG1", &FillGovType1}},
    {GovernorTypeCode, 2, {"SSH2", &FillGovType2}}, {GovernorTypeCode, 3, {nullptr, nullptr, 16, true}},
    {GovernorTypeCode, 4, {"SSG4", &FillGovType4}}, {GovernorTypeCode, 5, {"SSG5", &FillGovType1}},
    {GovernorTypeCode, 8, {"SSG8", &FillGovType4}}, {GovernorTypeCode, 9, {nullptr, nullptr, 17, true}},
};

// The words of each block kind that takes values.
struct TBlockWords {
  // Words are counted from 1, so word n begins at byte (n - 1) x 4 of the record.
  int Kind;
  std::initializer_list<int> Words;
};
// Kinds absent from this table take no values. Kind 19 takes one, at word 5, which is byte 16;
// further values in a rule would be left unused.
const TBlockWords BlockWords[] = {
    {1, {4, 5, 6, 7}},        {2, {4, 5, 6, 7, 8}}, {3, {4, 5, 6, 7}}, {6, {4, 5, 6, 7, 8}},
    {14, {4, 5, 6, 7, 8, 9}}, {18, {5, 6}},         {19, {5}},         {24, {4, 5, 6, 7}},
};

// The value of a fill rule; none when it would divide by 0.
std::optional<float> FillValue(const TFillValue &v, const TDosBytes &key) {
  // The offsets are read as singles and the arithmetic stays in float, which keeps the results in
  // single precision.
  const auto r = [&key](int offset) { return key.Single(offset); };
  switch (v.Op) {
  case TFillOp::Constant:
    return v.Constant;
  case TFillOp::Real:
    return r(v.A);
  case TFillOp::HundredOver:
    if (r(v.A) == 0.0f)
      return std::nullopt;
    return 100.0f / r(v.A);
  case TFillOp::OverHundred:
    return r(v.A) / 100.0f;
  case TFillOp::ThreeQuartersOnePlus:
    return 0.75f * r(v.A) * (1.0f + r(v.B));
  case TFillOp::ThreeQuarters:
    return 0.75f * r(v.A);
  case TFillOp::OnePlusTimes:
    return (1.0f + r(v.B)) * r(v.A);
  case TFillOp::None:
    break;
  }
  return std::nullopt;
}

} // namespace

QString AvrTemplateFolder() {
  const QString &folder = AvrTemplateFolderSetting();
  return folder.isEmpty() ? Folders::ProgramFolder() : folder;
}

void SetAvrTemplateFolder(const QString &folder) { AvrTemplateFolderSetting() = folder; }

// An empty list is a normal answer: FillBlock then writes nothing and reports success.
std::vector<int> FilledBlockWords(int blockKind) {
  for (const TBlockWords &row : BlockWords)
    if (row.Kind == blockKind)
      return row.Words;
  return {};
}

// A number without a row gets no model and message 15 for an AVR or 18 for a governor. It is not
// marked as skipped, so the conversion fails; governor types 6 and 7 end here.
TDosFixedType DosFixedType(int typeCode, int typeNumber) {
  for (const TFixedTypeRow &row : FixedTypes)
    if (row.TypeCode == typeCode && row.TypeNumber == typeNumber)
      return row.Type;
  return {nullptr, nullptr, typeCode == AvrTypeCode ? 15 : 18, false};
}

// ---------------------------------------------------------------------------------------------

void TDosModelBuffer::Append(const QByteArray &record) {
  // Capacity also puts an end to a chain whose links run on without finishing.
  if (FCount >= Capacity)
    throw EDosLibRecord(
        QStringLiteral("The model has more than %1 records: its chain of records is damaged.").arg(Capacity));
  if (record.size() != RecordSize)
    throw EDosLibRecord(QStringLiteral("A model record has %1 bytes, not %2.").arg(record.size()).arg(RecordSize));
  FBytes.replace(qsizetype(FCount) * RecordSize, RecordSize, record);
  ++FCount;
}

int32_t TDosModelBuffer::Int32(int index, int offset) const { return TDosBytes(Record(index)).Int32(offset); }

void TDosModelBuffer::SetWord(int index, int offset, uint32_t word) {
  // The whole word must fit into the record: with 128 bytes, offset 124 is the last one accepted.
  if (index < 0 || index >= Capacity || offset < 0 || offset + 4 > RecordSize)
    throw EDosLibRecord(QStringLiteral("The model has no word at byte %1 of record %2.").arg(offset).arg(index));
  PutWord(FBytes, index * RecordSize + offset, word);
}

QByteArray TDosModelBuffer::Record(int index) const {
  if (index < 0 || index >= Capacity)
    throw EDosLibRecord(QStringLiteral("The model has no record %1.").arg(index));
  return FBytes.mid(qsizetype(index) * RecordSize, RecordSize);
}

// The links read from a DOS file refer to places in that file, so they are renumbered for records
// that now lie one after another, counted from 1. For three records the first gets 2 and the
// second 3; the last keeps the link it was read with. The change is made in a copy, not in the
// model.
QByteArray TDosModelBuffer::LinkedRecords() const {
  QByteArray records = FBytes.left(qsizetype(FCount) * RecordSize);
  for (int i = 0; i + 1 < FCount; ++i)
    PutWord(records, i * RecordSize + DosLinkOffset, uint32_t(i + 2));
  return records;
}

// Collects the block numbers in rising order, each once however many records carry it. The number
// is text in bytes 1 to 3, so a record with "  7" there gives 7. The model's first record is left
// out, and text that is no number from 1 to 100 is passed over.
std::vector<int> TDosModelBuffer::UsedBlocks() const {
  std::array<bool, LastBlockNumber + 1> used{};
  for (int i = 1; i < FCount; ++i) {
    bool ok = false;
    const int number = QString::fromLatin1(Record(i).mid(1, 3)).trimmed().toInt(&ok);
    if (ok && number >= 1 && number <= LastBlockNumber)
      used[number] = true;
  }
  std::vector<int> blocks;
  for (int n = 1; n <= LastBlockNumber; ++n)
    if (used[n])
      blocks.push_back(n);
  return blocks;
}

namespace {

// Writes the record's values into the words of its block kind; a kind takes only as many
// values as the rule gives.
bool FillBlock(const TFillRecord &fill, int kind, const TDosBytes &keyRecord, TDosModelBuffer &model) {
  try {
    // A kind without words gives an empty list, so the loop does not run and the record keeps the
    // template's contents.
    const std::vector<int> words = FilledBlockWords(kind);
    // Ends at the shorter of the two lists. Four values for a block of kind 2, which has five
    // words, leave word 8 as the template has it.
    for (std::size_t i = 0; i < words.size() && i < fill.Values.size(); ++i) {
      if (fill.Values[i].Op == TFillOp::None)
        break;
      const std::optional<float> value = FillValue(fill.Values[i], keyRecord);
      if (!value)
        return false;
      model.SetWord(fill.Index, (words[i] - 1) * 4, SingleWord(*value));
    }
    return true;
  } catch (const std::exception &e) {
    Say(9, QString(), MessageOf(e));
    return false;
  }
}

} // namespace

// Writes a rule's values into a loaded model, record by record. Records filled before a failure
// stay changed, so after false the model must not be written; the next LoadChain clears it.
bool FillDosModel(const TFillModel &rule, const TDosBytes &keyRecord, TDosModelBuffer &model) {
  try {
    for (const TFillRecord &fill : rule.Records) {
      // The kind comes from the template's own record, so the rule does not say which words it
      // writes.
      const int kind = model.Int32(fill.Index, BlockKindOffset);
      if (kind < 1 || kind > LastBlockKind) {
        ShowMessageTextArgs(5, 14012, 10, QString::number(kind), QString(), QString());
        return false;
      }
      if (!FillBlock(fill, kind, keyRecord, model))
        return false;
    }
    return true;
  } catch (const std::exception &e) {
    int count = 0;
    ShowInfoMessage(FormatMessageText(5, 14012, 11, {QString::fromLatin1(rule.Caption)}, count) + QLatin1Char('\n') +
                    MessageOf(e));
    return false;
  }
}

// ---------------------------------------------------------------------------------------------

TLibraryAVRForm::TLibraryAVRForm(QWidget *owner) : TLibraryForm(owner) {}

TLibraryAVRForm::~TLibraryAVRForm() = default;

// Returns true both for a converted key and for a type that is skipped on purpose, false for a
// failure that stops this key.
bool TLibraryAVRForm::ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record,
                                          const TDosLibFile &file, const QString &dosLibName) {
  // The outputs are cleared on entry and again for a skipped type, so that a caller does not take
  // the previous key's values for this one's.
  const auto clearOutputs = [this] {
    LibCode = 0;
    KeyName.clear();
    SecondKeyCode = 0;
    SecondKeyShortName.clear();
  };
  clearOutputs();
  try {
    const bool simulation =
        record.Bytes().mid(SimulationMarkOffset, int(sizeof SimulationMark) - 1) == QByteArray(SimulationMark);
    const TOutcome outcome = simulation ? ConvertSimulation(key, record, file) : ConvertFixedType(key, record, file);
    if (outcome == coSkipped) {
      clearOutputs();
      return true;
    }
    // The data row is already pending when the key row is written, and AddDataRecord comes last.
    // The tests stop at the first failure, so a failed model leads to no key row.
    if (outcome == coFailed || !AddKeyRecord(dosLibName, key, 0) || !AddDataRecord(key, 0, 0)) {
      CancelPendingRow(DataTable());
      return false;
    }
    return true;
  } catch (const std::exception &e) {
    CancelPendingRow(DataTable());
    Say(8, key.Name, MessageOf(e));
    return false;
  }
}

bool TLibraryAVRForm::AddKeyRecord(const QString &dosLibName, const TDosKeyDescriptor &key, int subClass) {
  constexpr double DosKeyVersion = 8.0;
  try {
    // FDescription was read from the DOS record by the conversion path, so this method has to run
    // after it.
    DosDescription = FDescription;
    PostDosKeyRow(dosLibName, key, subClass,
                  [](TTable &keys) { keys.FieldByName(QStringLiteral("VERSION")).SetAsFloat(DosKeyVersion); });
    return true;
  } catch (const std::exception &e) {
    Say(12, key.Name, MessageOf(e));
    return false;
  }
}

// Replaces whatever an earlier key left in FModel. The start record is appended by hand, as the
// chain delivers the records after it; startIndex is that record's number in the file.
void TLibraryAVRForm::LoadChain(const TDosLibFile &file, const TDosBytes &start, int startIndex) {
  FModel.Clear();
  FModel.Append(start.Bytes());
  TDosRecordChain chain(file, start, startIndex);
  while (chain.Follow())
    FModel.Append(chain.Record().Bytes());
}

// The model is the library's own chain, starting at the record that key.Extra numbers, and its
// values are taken unchanged. The signals are looked for beside the data file under the same base
// name: PLANT.DTA leads to PLANT.SGF, in any letter case.
TLibraryAVRForm::TOutcome TLibraryAVRForm::ConvertSimulation(const TDosKeyDescriptor &key, const TDosBytes &record,
                                                             const TDosLibFile &file) {
  try {
    CancelPendingRow(DataTable());
    FDescription = DosRecordDescription(record);
    LoadChain(file, record, key.Extra);
    const QFileInfo data(file.Path());
    // A library without a path gives an empty name, which WriteSignals refuses with message 5.
    const QString signalFile =
        file.Path().isEmpty() ? QString()
                              : DosFileInAnyCase(data.absolutePath(), data.completeBaseName() + QStringLiteral(".SGF"));
    // Signal records hold at most four characters of the model's name, so the key name is cut to
    // match them.
    return WriteDataRow(key.TypeCode, signalFile, key.Name.left(ModelNameLength)) ? coWritten : coFailed;
  } catch (const std::exception &e) {
    CancelPendingRow(DataTable());
    Say(7, key.Name, MessageOf(e));
    return coFailed;
  }
}

TLibraryAVRForm::TOutcome TLibraryAVRForm::ConvertFixedType(const TDosKeyDescriptor &key, const TDosBytes &record,
                                                            const TDosLibFile &file) {
  // Closes the template index and data on each way out, returns and exceptions alike, so
  // LoadSimulKey finds them open just during this method.
  struct TClose {
    TLibraryAVRForm *Form;
    ~TClose() {
      Form->FTemplateIndex.reset();
      Form->FTemplateData.reset();
    }
  } close{this};
  try {
    // Testing all three files first lets message 19 name the missing one; the signal file would
    // otherwise be missed only after the model had been filled.
    for (const char *name : {"AVRLIB.DTA", "AVRLIB.INX", "AVRLIB.SGF"})
      if (!QFileInfo::exists(TemplateFile(name))) {
        Say(19, QString::fromLatin1(name));
        return coFailed;
      }
    FTemplateIndex = std::make_unique<TDosLibIndex>(ReadDosFile(TemplateFile("AVRLIB.INX")));
    FTemplateData = std::make_unique<TDosLibFile>(ReadDosFile(TemplateFile("AVRLIB.DTA")));
    FDescription = DosRecordDescription(record);
    int typeNumber = 0;
    // An AVR keeps its type number in the first word of the second record of its chain, a governor
    // at byte 32 of its first. The copy is what moves on; record must stay the first one, because
    // the fill rules read it below.
    if (key.TypeCode == AvrTypeCode) {
      TDosBytes second = record;
      if (!NextDosLibRecord(second, file)) {
        Say(13, key.Name);
        return coFailed;
      }
      typeNumber = second.Int32(0);
    } else
      typeNumber = record.Int32(32);
    const TDosFixedType type = DosFixedType(key.TypeCode, typeNumber);
    // No model means that the type cannot be built from a template. The table's message is shown,
    // and its flag decides between skipping and failing.
    if (!type.Model) {
      Say(type.Message, key.Name);
      return type.Skipped ? coSkipped : coFailed;
    }
    const QString model = QString::fromLatin1(type.Model);
    int start = 0;
    TDosBytes first;
    if (!LoadSimulKey(key.TypeCode, model, start, first))
      throw EDosLibRecord(QStringLiteral("The template library has no model %1.").arg(model));
    // The chain is followed in the template file, not in the library being converted, from which
    // just the values come.
    LoadChain(*FTemplateData, first, start);
    if (!FillDosModel(*type.Fill, record, FModel))
      return coFailed;
    return WriteDataRow(key.TypeCode, TemplateFile("AVRLIB.SGF"), model) ? coWritten : coFailed;
  } catch (const std::exception &e) {
    CancelPendingRow(DataTable());
    Say(20, key.Name, MessageOf(e));
    return coFailed;
  }
}

// Finds a template model by type code and exact name and returns both its first record and that
// record's number, which LoadChain needs. A missing name gives false without a message, leaving
// the report to the caller.
bool TLibraryAVRForm::LoadSimulKey(int typeCode, const QString &modelName, int &recordNumber, TDosBytes &buffer) {
  try {
    if (!FTemplateIndex || !FTemplateData)
      throw EDosLibRecord(QStringLiteral("The template library is not open."));
    const QByteArray name = ToWindows1252(modelName);
    const std::optional<int> found =
        FTemplateIndex->FindKey(typeCode, [&name](const QByteArray &entry) { return entry == name; });
    if (!found)
      return false;
    buffer = FTemplateData->Record(*found);
    recordNumber = *found;
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryAVRForm.LoadSimulKey"),
                         QStringLiteral("Error loading library keys for typecode %1").arg(typeCode), MessageOf(e));
    return false;
  }
}

// Starts the data row and leaves it pending on success, for AddDataRecord to finish. The model
// must go into EXTRADATA1 before WriteBlockNames, which appends to that field; INTVAL1, the record
// count, thus also tells where the names begin.
bool TLibraryAVRForm::WriteDataRow(int typeCode, const QString &signalFile, const QString &selectingName) {
  try {
    CancelPendingRow(DataTable());
    DataTable().Append();
    DataTable().FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(FModel.Count());
    DataTable().FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(FModel.LinkedRecords());
  } catch (const std::exception &e) {
    CancelPendingRow(DataTable());
    Say(7, selectingName, MessageOf(e));
    return false;
  }
  // Both steps show their own messages, so a failure here needs no further one, just the cancelled
  // row.
  if (WriteBlockNames() && WriteSignals(typeCode, signalFile, selectingName))
    return true;
  CancelPendingRow(DataTable());
  return false;
}

namespace {

// The names of the blocks 1 to n of the block-name list, 46 bytes each. The list is refused
// (5/14012/3) when it is short, has no "Simulation block" line, or names a list that is not
// a number of lines above 0, lies past the file or holds more than 100 names.
std::vector<QByteArray> ReadBlockNames(const QString &path) {
  if (!QFileInfo::exists(path))
    throw EDosConversion(2, QString());
  const QByteArray bytes = ReadDosFile(path);
  const auto damaged = [&path](const QString &why) { return EDosConversion(3, path + QStringLiteral(": ") + why); };
  if (bytes.size() < BlockNameFileSize)
    throw damaged(QStringLiteral("it has %1 bytes, fewer than %2.").arg(bytes.size()).arg(BlockNameFileSize));
  // Counts whole lines; a shorter rest at the end of the file is ignored.
  const int lines = int(bytes.size() / BlockNameLineLength);
  const auto line = [&bytes](int k) { return bytes.mid(qsizetype(k - 1) * BlockNameLineLength, BlockNameLineLength); };
  int header = 1;
  while (header <= lines && !line(header).contains("Simulation block"))
    ++header;
  if (header > lines)
    throw damaged(QStringLiteral("no line names the simulation blocks."));
  const QByteArray text = line(header);
  const qsizetype equals = text.indexOf('=');
  const qsizetype comma = equals < 0 ? -1 : text.indexOf(',', equals);
  bool firstOk = false, countOk = false;
  const int first = comma < 0 ? 0 : text.mid(equals + 1, comma - equals - 1).trimmed().toInt(&firstOk);
  const int count = comma < 0 ? 0 : text.mid(comma + 1, 3).trimmed().toInt(&countOk);
  if (!firstOk || !countOk || first <= 0 || count <= 0)
    throw damaged(QStringLiteral("the line of the simulation blocks gives no first line and count."));
  if (count > LastBlockNumber || first + count - 1 > lines)
    throw damaged(
        QStringLiteral("the list of %1 names from line %2 does not fit the %3 lines of the file or the %4 blocks.")
            .arg(count)
            .arg(first)
            .arg(lines)
            .arg(LastBlockNumber));
  std::vector<QByteArray> names;
  // The name of block n lands at index n - 1. As the lines are whole, each name has exactly 46
  // bytes, and WriteBlockNames relies on that to keep its entries at 52.
  for (int k = 1; k <= count; ++k)
    names.push_back(line(first + k - 1).left(BlockNameLength));
  return names;
}

} // namespace

// Reading the list and writing the entries are guarded apart, so that a bad list (messages 1 to 3)
// can be told from a failed write (4).
bool TLibraryAVRForm::WriteBlockNames() {
  std::vector<QByteArray> names;
  try {
    names = ReadBlockNames(AvrTemplateFolder() + QStringLiteral("/EP2.MN0"));
  } catch (const EDosConversion &e) {
    Say(e.Number, QString(), e.Message());
    return false;
  } catch (const std::exception &e) {
    Say(1, QString(), MessageOf(e));
    return false;
  }
  try {
    QByteArray entries;
    int written = 0;
    // A block beyond the list has no name and gets no entry. INTVAL2 counts the entries written,
    // which can be fewer than the blocks used.
    for (int block : FModel.UsedBlocks()) {
      if (block > int(names.size()))
        continue;
      QByteArray entry(BlockNameEntrySize, '\0');
      PutWord(entry, 0, uint32_t(block));
      entry[4] = char(BlockNameLength);
      entry.replace(5, BlockNameLength, names[block - 1]);
      entries += entry;
      ++written;
    }
    TField &blob = DataTable().FieldByName(QStringLiteral("EXTRADATA1"));
    // Appends to the model records that WriteDataRow has put into the field; setting the entries
    // alone would lose them.
    blob.SetAsBytes(blob.AsBytes() + entries);
    DataTable().FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(written);
    return true;
  } catch (const std::exception &e) {
    Say(4, QString(), MessageOf(e));
    return false;
  }
}

// Copies the signal records of one model into EXTRADATA2. It first collects the matching records
// with their numbers in the file, then rewrites the references between them, which needs the full
// list because a record may refer to a later one.
bool TLibraryAVRForm::WriteSignals(int typeCode, const QString &signalFile, const QString &selectingName) {
  if (signalFile.isEmpty() || !QFileInfo::exists(signalFile)) {
    Say(5, selectingName);
    return false;
  }
  try {
    const QByteArray file = ReadDosFile(signalFile);
    const QByteArray owner = ToWindows1252(typeCode == AvrTypeCode ? QStringLiteral("AWIN") : QStringLiteral("SWIN"));
    std::vector<int> taken;
    std::vector<QByteArray> records;
    // Record 0 is not examined, and a partial record at the end is left out: 288 bytes give
    // records 1 and 2.
    for (int n = 1; qsizetype(n + 1) * SignalRecordSize <= file.size(); ++n) {
      const QByteArray record = file.mid(qsizetype(n) * SignalRecordSize, SignalRecordSize);
      const TDosBytes bytes(record);
      // The length byte is capped at 4, so a larger value cannot pull the bytes after the name
      // into the comparison.
      const int length = std::min<int>(uchar(record.at(SignalModelOffset)), ModelNameLength);
      if (bytes.Int32(0) != 0 || FromWindows1252(record.mid(SignalModelOffset + 1, length)) != selectingName)
        continue;
      taken.push_back(n);
      records.push_back(record);
    }
    // Translates a record number of the file into the place among the records taken, counted from
    // 1; 0 means that the record was not taken.
    const auto position = [&taken](int number) {
      const auto it = std::find(taken.begin(), taken.end(), number);
      return it == taken.end() ? 0 : int(it - taken.begin()) + 1;
    };
    QByteArray blob;
    for (QByteArray &record : records) {
      // The model's name gives way to AWIN or SWIN, both four characters, so the record keeps its
      // 96 bytes.
      record[SignalModelOffset] = char(ModelNameLength);
      record.replace(SignalModelOffset + 1, ModelNameLength, owner);
      const int kind = uchar(record.at(SignalKindOffset));
      // The byte offsets of the 16-bit references that a record of this kind holds: one for kind
      // 1, two for kind 2, none for the others.
      const std::vector<int> references = kind == 1   ? std::vector<int>{24}
                                          : kind == 2 ? std::vector<int>{54, 52}
                                                      : std::vector<int>{};
      for (int offset : references) {
        const int number = TDosBytes(record).Int16(offset);
        // If records 7, 9 and 12 were taken, a reference to 9 becomes 2 and one to 8 becomes 0.
        // Values of 0 or below are no references and stay as they are.
        if (number > 0) {
          const int at = position(number);
          record[offset] = char(at & 0xFF);
          record[offset + 1] = char((at >> 8) & 0xFF);
        }
      }
      blob += record;
    }
    // A model without matching records is no failure: the count is 0 and the field is empty.
    DataTable().FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(int(records.size()));
    DataTable().FieldByName(QStringLiteral("EXTRADATA2")).SetAsBytes(blob);
    return true;
  } catch (const std::exception &e) {
    Say(6, selectingName, MessageOf(e));
    return false;
  }
}

// The number is ignored: the form takes the type code from each key it converts, so one class
// serves AVRs and governors.
std::unique_ptr<TLibraryForm> MakeLibraryAVRForm(int, QWidget *owner) {
  return std::make_unique<TLibraryAVRForm>(owner);
}
