#include "studies/StudyResultWriter.h"

#include "foundation/ConfigTable.h"
#include "platform/base/Exception.h"
#include "network/Simulation.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/LoadflowModule.h"
#include "studies/StudyMessageSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int ResultRowVersion = 13;
constexpr int DiscardedMark = -1;

int32_t StudyResultInt(const unsigned char *value) {
  int32_t result;
  std::memcpy(&result, value, sizeof result);
  return result;
}

// An element's result rows within a study: stage, type code and sequence number.
struct TElementResultKey {
  int Stage, TypeCode, SeqNo;
  bool operator==(const TElementResultKey &) const = default;
};
struct TElementResultKeyHash {
  size_t operator()(const TElementResultKey &k) const noexcept {
    return std::hash<uint64_t>()((uint64_t(uint32_t(k.TypeCode)) << 32 | uint32_t(k.SeqNo)) ^
                                 (uint64_t(uint16_t(k.Stage)) << 48));
  }
};

} // namespace

std::optional<QByteArray> ReadEngineResultFile(const QString &name, int pathLimit) {
  const QString folder = QDir::cleanPath(QFileInfo(Folders::UserWorkFolder()).absoluteFilePath());
  const QString path = QDir::cleanPath(QDir::isAbsolutePath(name) ? name : folder + QLatin1Char('/') + name);
  if (name.isEmpty() || (pathLimit >= 0 && path.size() > pathLimit) || !path.startsWith(folder + QLatin1Char('/')))
    return std::nullopt;
  // Every step below the folder is looked at itself, never followed.
  for (int slash = path.indexOf(QLatin1Char('/'), folder.size() + 1); slash > 0;
       slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
    struct stat step {};
    if (lstat(QFile::encodeName(path.left(slash)).constData(), &step) != 0 || !S_ISDIR(step.st_mode))
      return std::nullopt;
  }
  const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  QFile file;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
  return file.readAll();
}

void SetSummaryValues(TTable &sr, std::span<const int32_t> integers, std::span<const float> reals) {
  for (size_t i = 0; i < integers.size(); ++i)
    sr.FieldByName(ResultValueColumn("INTVAL", int(i) + 1)).SetAsInteger(integers[i]);
  for (size_t i = 0; i < reals.size(); ++i)
    sr.FieldByName(ResultValueColumn("REALVAL", int(i) + 1)).SetAsFloat(reals[i]);
}

void LoadResultFile(TTable &row, const QString &fileName, const QString &fieldName) {
  TField &field = row.FieldByName(fieldName);
  const QFileInfo info(QDir(Folders::UserWorkFolder()), fileName);
  if (fileName.isEmpty() || (!info.exists() && !info.isSymLink())) {
    field.Clear();
    return;
  }
  const std::optional<QByteArray> content = ReadEngineResultFile(fileName);
  if (!content)
    throw Exception(QStringLiteral("The result file ") + fileName +
                    QStringLiteral(" is refused: a study reads only regular files its engine wrote in the user's "
                                   "work folder."));
  field.SetAsBytes(*content);
}

struct TStudyResultWriter::TResultRowPlaces {
  const TTable *Table = nullptr;
  int NetworkId = 0, DataStateId = 0, StudyType = 0, StudySeq = 0;
  // How the discard's changes are held: the table's cached updates, or its transaction.
  bool Cached = false;
  QDate Date;
  // The first row of each element in the table's order once the discard is written.
  std::unordered_map<TElementResultKey, qint64, TElementResultKeyHash> First;
  // Elements that had no row there and were appended since: a second result finds the
  // appended row by a search.
  std::unordered_set<TElementResultKey, TElementResultKeyHash> Appended;
  // The rows whose discard marks wait until the results are stored, while MarksPending:
  // a row a result takes over leaves them and keeps its key.
  bool MarksPending = false;
  std::unordered_set<qint64> Unmarked;
};

// The element result table's key and value fields by index: a run stores thousands of rows
// into one table.
struct TStudyResultWriter::TElementKeyFields {
  enum : int { NetId, StateId, StudyType, StudySeq, StudyStage, TypeCode, SeqNo, Phase, RecType, Control, RecDate, Version, Count };
  // INTVAL1 to INTVAL10 and REALVAL1 to REALVAL36, CONNECTION and EXTRADATA (-1 where the table
  // has none).
  static constexpr int IntValues = 10, RealValues = 36;
  const TTable *Table = nullptr;
  QString TableName;
  std::array<int, Count> Index{};
  std::array<int, IntValues + 1> IntVal{};
  std::array<int, RealValues + 1> RealVal{};
  int Connection = -1, ExtraData = -1;
  TField &Field(TTable &er, int which) const { return er.Fields(Index[size_t(which)]); }
  // A field of those found, or searched by its name: a field the table lacks raises.
  static TField &Found(TTable &er, int index, const QString &name) {
    return index >= 0 ? er.Fields(index) : er.FieldByName(name);
  }
  TField &Value(TTable &er, TResultKind kind, int n) const {
    const bool real = kind == rkFloat;
    const int index = n < 1 ? -1 : real ? (n <= RealValues ? RealVal[size_t(n)] : -1) : (n <= IntValues ? IntVal[size_t(n)] : -1);
    return index >= 0 ? er.Fields(index) : er.FieldByName(ResultValueColumn(real ? "REALVAL" : "INTVAL", n));
  }
  TField &ConnectionField(TTable &er) const { return Found(er, Connection, QStringLiteral("CONNECTION")); }
  TField &ExtraDataField(TTable &er) const { return Found(er, ExtraData, QStringLiteral("EXTRADATA")); }
};

TStudyResultWriter::TElementKeyFields &TStudyResultWriter::KeyFieldsOf(TTable &er) {
  if (!FKeyFields)
    FKeyFields = std::make_unique<TElementKeyFields>();
  TElementKeyFields &keys = *FKeyFields;
  if (keys.Table != &er || keys.TableName != er.TableName()) {
    static constexpr const char *Names[TElementKeyFields::Count] = {
        "NETID", "STATEID", "STUDYTYPE", "STUDYSEQ", "STUDYSTAGE", "TYPECODE",
        "SEQNO", "PHASE", "RECTYPE", "CONTROL", "RECDATE", "VERSION"};
    for (int i = 0; i < TElementKeyFields::Count; ++i)
      keys.Index[size_t(i)] = er.FieldByName(QLatin1String(Names[i])).Index();
    const auto indexOf = [&er](const QString &name) {
      const TField *field = er.FindField(name);
      return field ? field->Index() : -1;
    };
    for (int n = 1; n <= TElementKeyFields::IntValues; ++n)
      keys.IntVal[size_t(n)] = indexOf(ResultValueColumn("INTVAL", n));
    for (int n = 1; n <= TElementKeyFields::RealValues; ++n)
      keys.RealVal[size_t(n)] = indexOf(ResultValueColumn("REALVAL", n));
    keys.Connection = indexOf(QStringLiteral("CONNECTION"));
    keys.ExtraData = indexOf(QStringLiteral("EXTRADATA"));
    keys.Table = &er;
    keys.TableName = er.TableName();
  }
  return keys;
}

TStudyResultWriter::TStudyResultWriter(TStudyMessageSink &sink) : FSink(sink) {}

TStudyResultWriter::~TStudyResultWriter() = default;

void TStudyResultWriter::SetElementResultKeys(TTable &ATable, int ATypecode, int ASeqNo) {
  using F = TElementKeyFields;
  const TElementKeyFields &keys = KeyFieldsOf(ATable);
  const std::pair<int, int> values[] = {
      {F::NetId, Key.NetworkId}, {F::StateId, Key.DataStateId}, {F::StudyType, Key.StudyType}, {F::StudySeq, Key.StudySeq},
      {F::StudyStage, Key.StudyStage}, {F::TypeCode, ATypecode}, {F::SeqNo, ASeqNo}, {F::Phase, 0},
      {F::RecType, 0}, {F::Control, Key.Control}};
  for (const auto &[field, value] : values)
    keys.Field(ATable, field).SetAsInteger(value);
  keys.Field(ATable, F::RecDate).SetAsDate(ResultRowDate(ATable));
  keys.Field(ATable, F::Version).SetAsFloat(ConfigVersion);
}

QDate TStudyResultWriter::ResultRowDate(const TTable &ATable) const {
  // The current date reads the time zone each time: thousands of rows take the run's once.
  if (FPlaces && FPlaces->Table == &ATable)
    return FPlaces->Date;
  return QDate::currentDate();
}

void TStudyResultWriter::SetSummaryResultKeys(TTable &sr, int statusCode) {
  const std::pair<const char *, int> values[] = {
      {"NETID", Key.NetworkId}, {"STATEID", Key.DataStateId}, {"STUDYTYPE", Key.StudyType}, {"STUDYSEQ", Key.StudySeq},
      {"STUDYSTAGE", Key.StudyStage}, {"RECTYPE", 0}, {"CONTROL", Key.Control}, {"STATUSCODE", statusCode}};
  for (const auto &[name, value] : values)
    sr.FieldByName(QLatin1String(name)).SetAsInteger(value);
  sr.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
  sr.FieldByName(QStringLiteral("VERSION")).SetAsFloat(ConfigVersion);
}

void TStudyResultWriter::EditSummaryRow(TTable &sr, int statusCode) {
  if (sr.FindKey({Key.NetworkId, Key.DataStateId, Key.StudyType, Key.StudySeq, Key.StudyStage}))
    sr.Edit();
  else
    sr.Append();
  SetSummaryResultKeys(sr, statusCode);
}

template <class TWriteValues>
bool TStudyResultWriter::StoreElementRow(TTable &ATable, int ATypecode, int ASeqNo, const TWriteValues &AWriteValues) {
  try {
    const TElementKeyFields &keys = KeyFieldsOf(ATable);
    // An appended row has its CONTROL and RECTYPE from its keys.
    bool keyed = false;
    if (ATable.State() == TDataSetState::dsBrowse) {
      if (FindElementResultRow(ATable, ATypecode, ASeqNo)) {
        ATable.Edit();
      } else {
        ATable.Append();
        SetElementResultKeys(ATable, ATypecode, ASeqNo);
        keyed = true;
      }
    }
    keys.Field(ATable, TElementKeyFields::Version).SetAsInteger(ResultRowVersion);
    if (!keyed) {
      keys.Field(ATable, TElementKeyFields::Control).SetAsInteger(Key.Control);
      keys.Field(ATable, TElementKeyFields::RecType).SetAsInteger(0);
    }
    AWriteValues(keys);
    return true;
  } catch (const std::exception &e) {
    FSink.Tell(StudyMessageText(0, 8) + MessageOf(e));
    return false;
  }
}

bool TStudyResultWriter::FindElementResultRow(TTable &ATable, int ATypecode, int ASeqNo) {
  TResultRowPlaces *places = FPlaces.get();
  // The places hold while the discard's changes do and the study is the one discarded.
  if (places && (places->Table != &ATable || places->NetworkId != Key.NetworkId || places->DataStateId != Key.DataStateId ||
                 places->StudyType != Key.StudyType || places->StudySeq != Key.StudySeq ||
                 !(places->Cached ? ATable.CachedUpdates() : ATable.InTransaction()))) {
    // Earlier results left unmarked would stand beside these as current.
    if (places->MarksPending)
      throw Exception(QStringLiteral("The earlier results of the study were not all discarded before new ones were "
                                     "stored."));
    FPlaces.reset();
    places = nullptr;
  }
  const auto search = [&] {
    const bool found = ATable.FindKey({Key.NetworkId, Key.DataStateId, Key.StudyType, Key.StudySeq, Key.StudyStage, ATypecode, ASeqNo});
    if (found && places)
      places->Unmarked.erase(ATable.Bookmark());
    return found;
  };
  if (!places)
    return search();
  const TElementResultKey key{Key.StudyStage, ATypecode, ASeqNo};
  const auto found = places->First.find(key);
  if (found == places->First.end()) {
    if (!places->Appended.insert(key).second)
      return search();
    return false;
  }
  // A row gone since, or its number taken by another, is found by the search after all.
  try {
    ATable.GotoBookmark(found->second);
  } catch (const EDBEngineError &) {
    return search();
  }
  const int expected[] = {Key.NetworkId, Key.DataStateId, Key.StudyType, Key.StudySeq, Key.StudyStage, ATypecode, ASeqNo};
  for (int i = 0; i < 7; ++i)
    if (ATable.Fields(i).AsInteger() != expected[i])
      return search();
  places->Unmarked.erase(found->second);
  return true;
}

bool TStudyResultWriter::StoreElementBlob(TTable &ATable, int ATypecode, int ASeqNo, const QByteArray &ABytes) {
  return StoreElementRow(ATable, ATypecode, ASeqNo, [&](const TElementKeyFields &keys) {
    keys.ExtraDataField(ATable).SetAsBytes(ABytes);
  });
}

bool TStudyResultWriter::StoreElementResult(TTable &ATable, const void *AResult, int ATypecode, int ASeqNo,
                                        std::span<const TLfResultSlot> ASlots) {
  return StoreElementRow(ATable, ATypecode, ASeqNo,
                         [&](const TElementKeyFields &) { StoreResultSlots(ATable, AResult, ASlots); });
}

bool TStudyResultWriter::StoreElementResult(TTable &ATable, const void *AResult, int ATypecode, int ASeqNo,
                                        std::span<const TResultDescriptor> ADescriptors, const QByteArray *AExtraData) {
  return StoreElementRow(ATable, ATypecode, ASeqNo, [&](const TElementKeyFields &keys) {
    // The models' collection is made only for a record that points to models: without them
    // the blob takes the bytes given, or is cleared, as saving an empty collection does. It is
    // written once, so that a row stored again with the blob it holds leaves it out of the
    // update.
    std::optional<TSimulationColl> models;
    const auto *record = static_cast<const unsigned char *>(AResult);
    size_t offset = 0;
    for (const TResultDescriptor &d : ADescriptors) {
      if (d.Kind == rkModels) {
        offset = (offset + alignof(const TqvBaseColl *) - 1) / alignof(const TqvBaseColl *) * alignof(const TqvBaseColl *);
        const TqvBaseColl *records;
        std::memcpy(&records, record + offset, sizeof records);
        if (!models)
          models.emplace();
        models->AddFromRecords(records);
        offset += sizeof records;
        continue;
      }
      const int32_t value = StudyResultInt(record + offset);
      offset += sizeof value;
      switch (d.Kind) {
      case rkInteger:
        keys.Value(ATable, rkInteger, d.Column).SetAsInteger(value);
        break;
      case rkFloat: {
        float real;
        std::memcpy(&real, &value, sizeof real);
        keys.Value(ATable, rkFloat, d.Column).SetAsFloat(real);
        break;
      }
      case rkSeqNo:
        keys.Field(ATable, TElementKeyFields::SeqNo).SetAsInteger(value);
        break;
      case rkConnection:
        keys.ConnectionField(ATable).SetAsInteger(value);
        break;
      case rkConnectionFlag:
        if (value == 1) {
          TField &connection = keys.ConnectionField(ATable);
          connection.SetAsInteger(connection.AsInteger() | 2);
        }
        break;
      default:
        break;
      }
    }
    TField &extraData = keys.ExtraDataField(ATable);
    if (models)
      models->Save(extraData);
    else if (AExtraData)
      extraData.SetAsBytes(*AExtraData);
    else
      extraData.Clear();
  });
}

namespace {

void WriteDiscardMarks(TTable &ATable, const std::vector<qint64> &ARows) {
  ATable.WriteBookmarks(ARows, {{ATable.FieldByName(QStringLiteral("RECTYPE")).Index(), DiscardedMark},
                                {ATable.FieldByName(QStringLiteral("CONTROL")).Index(), DiscardedMark}});
}

} // namespace

void TStudyResultWriter::DiscardStudyResults(TTable &ATable, bool AMarkWhenStored) {
  FPlaces.reset();
  ATable.SetRange({Key.NetworkId, Key.DataStateId, Key.StudyType, Key.StudySeq}, {Key.NetworkId, Key.DataStateId, Key.StudyType, Key.StudySeq});
  const int keyFields = ATable.Schema().KeyFieldCount;
  QStringList columns;
  for (int i = 0; i < keyFields; ++i)
    columns << ATable.Fields(i).FieldName();
  const bool recTypeEndsKey = columns.last().compare(QLatin1String("RECTYPE"), Qt::CaseInsensitive) == 0;
  // The results that follow find their rows without a search where the rows are known now and
  // the discard stays uncommitted until they are stored: a table in the order of its key that
  // begins with the study key, stage, type code and sequence number.
  const bool placesKept = recTypeEndsKey && keyFields >= 8 && ATable.IndexFields() == columns &&
                          (ATable.CachedUpdates() || ATable.InTransaction());
  columns << QStringLiteral("RECTYPE") << QStringLiteral("CONTROL");
  // The marks change the key, so the rows are gathered in one read and the whole discard is
  // worked out before any row is written: the rows that give way first, then every mark in one
  // statement. The discarded row of each key (its RECTYPE left out) is known by its bookmark.
  struct TScannedRow {
    qint64 Bookmark;
    std::vector<int> Key; // the key without its RECTYPE
  };
  std::vector<TScannedRow> scanned;
  std::vector<size_t> rows;
  std::map<std::vector<int>, qint64> discardedRows;
  ATable.ScanIntegers(columns, [&](qint64 bookmark, const std::vector<int> &values) {
    const int recType = values[size_t(keyFields)];
    const int control = values[size_t(keyFields) + 1];
    std::vector<int> key(values.begin(), values.begin() + keyFields - 1);
    if (recType != DiscardedMark || control != DiscardedMark)
      rows.push_back(scanned.size());
    if (recTypeEndsKey && recType == DiscardedMark)
      discardedRows[key] = bookmark;
    scanned.push_back({bookmark, std::move(key)});
  });
  std::set<qint64> deleted;
  std::vector<qint64> marked;
  for (const size_t i : rows) {
    const qint64 row = scanned[i].Bookmark;
    if (deleted.count(row))
      continue;
    if (recTypeEndsKey) {
      // Two records of one element (say RECTYPE 0 and 1) discarded in an earlier run leave
      // one discarded row behind; it gives way to this one rather than block the discard.
      qint64 &discarded = discardedRows.try_emplace(scanned[i].Key, row).first->second;
      if (discarded != row)
        deleted.insert(discarded);
      discarded = row;
    }
    marked.push_back(row);
  }
  for (const qint64 row : deleted) {
    ATable.GotoBookmark(row);
    ATable.Delete();
  }
  std::erase_if(marked, [&](qint64 row) { return deleted.count(row) > 0; });
  // Every key left holds one row, so a row that keeps its key while the others are marked
  // meets no other of its key.
  const bool marksPending = placesKept && AMarkWhenStored;
  if (!marksPending)
    WriteDiscardMarks(ATable, marked);
  else if (ATable.CachedUpdates())
    // The rows the results find are read in the transaction the marks would have begun.
    ATable.BeginCachedWrites();
  ATable.CancelRange();
  if (!placesKept)
    return;
  auto places = std::make_unique<TResultRowPlaces>();
  places->Table = &ATable;
  places->NetworkId = Key.NetworkId;
  places->DataStateId = Key.DataStateId;
  places->StudyType = Key.StudyType;
  places->StudySeq = Key.StudySeq;
  places->Cached = ATable.CachedUpdates();
  places->Date = QDate::currentDate();
  // Every row of the study left is marked now, so the first of an element's rows is the first
  // in the order of the fields between its sequence number and RECTYPE: the first left in the
  // order read.
  places->First.reserve(scanned.size());
  for (const TScannedRow &row : scanned)
    if (!deleted.count(row.Bookmark))
      places->First.try_emplace(TElementResultKey{row.Key[4], row.Key[5], row.Key[6]}, row.Bookmark);
  places->MarksPending = marksPending;
  if (marksPending)
    places->Unmarked.insert(marked.begin(), marked.end());
  FPlaces = std::move(places);
}

void TStudyResultWriter::MarkUnstoredResultsDiscarded(TTable &ATable) {
  TResultRowPlaces *places = FPlaces.get();
  if (!places || !places->MarksPending)
    return;
  if (places->Table != &ATable || !(places->Cached ? ATable.CachedUpdates() : ATable.InTransaction()))
    throw Exception(QStringLiteral("The earlier results of the study could not be discarded: their changes were "
                                   "given up."));
  std::vector<qint64> rows(places->Unmarked.begin(), places->Unmarked.end());
  std::sort(rows.begin(), rows.end());
  WriteDiscardMarks(ATable, rows);
  places->Unmarked.clear();
  places->MarksPending = false;
}

