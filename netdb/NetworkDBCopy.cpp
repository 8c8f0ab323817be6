#include "netdb/NetworkDBCopy.h"

#include "foundation/NetLibrary.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "foundation/LibDBTables.h"
#include "netdb/ZipArchiveLibManager.h"
#include "netdb/core/NetworkIds.h"
#include "network/Network.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Database.h"
#include "platform/tables/ApplyOnce.h"
#include "platform/tables/DiscardChanges.h"
#include "platform/tables/Field.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/TableSchema.h"
#include "platform/tables/TextCollation.h"

#include <QDateTime>
#include <QLocale>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

size_t CopyKindIndex(TNetworkTableKind kind) { return size_t(kind); }

// The caption of a table's stage of the copy.
QString CopyCaption(TNetworkTableKind kind) {
  switch (kind) {
  case TNetworkTableKind::NT:
    return QStringLiteral("Copying headers");
  case TNetworkTableKind::GR:
    return QStringLiteral("Copying Graphics");
  case TNetworkTableKind::TX:
    return QStringLiteral("Copying Text");
  case TNetworkTableKind::ED:
    return QStringLiteral("Copying Element Data");
  case TNetworkTableKind::SS:
    return QStringLiteral("Copying Study Setup");
  case TNetworkTableKind::SR:
    return QStringLiteral("Copying Study Results");
  case TNetworkTableKind::ER:
    return QStringLiteral("Copying Element Results");
  case TNetworkTableKind::VO:
    return QStringLiteral("Copying Viewing Options");
  }
  return {};
}

// A library named without a folder lies beside the database it was named in.
QString WithFolder(const QString &library, const QString &folder) {
  const QString name = library.trimmed();
  if (name.isEmpty() || !LibraryPathPart(name).isEmpty())
    return name;
  return AddTrailingBackslash(folder) + name;
}

constexpr int RecTypeNetworkRow = 1;

// Study set-ups whose rows name library keys: harmonic injection, transient stability, G5/4.
constexpr int StudyHarmonicInjection = 3;
constexpr int StudyTransientStability = 4;
constexpr int StudyG54 = 8;

// What one copy works with.
struct TCopyRun {
  TNetworkDB &Source;
  TNetworkDB Target;
  int NewId = 0;
  TZipArchiveLibManager *Manager = nullptr;
  std::array<std::unique_ptr<TLibDBTables>, 2> SourceLibraries;
  TArchiveSourceLibraries Libraries{};
  // Every table written in the copy's one transaction.
  std::vector<TTable *> Tables;
  // The network row's own values.
  TFieldAssignment NetworkRow;
  const TNetworkDBCopyBetween &Copier;
  TNetworkProgress *Progress = nullptr;
};

// Opens the network's libraries read-only, for the archive library manager to copy keys from.
void OpenSourceLibraries(TCopyRun &run, const std::array<QString, 2> &names) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].isEmpty())
      continue;
    auto library = std::make_unique<TLibDBTables>();
    if (!library->OpenLibraryTables(LibraryFilePart(names[i]), LibraryPathPart(names[i]), false, true, false, false))
      throw ENetworkDB(QStringLiteral("The library ") + names[i] + QStringLiteral(" cannot be opened."));
    // The keys are read one by one, and a read outside a transaction takes and drops the file's
    // lock and looks for its journal each time: each file is read in one transaction, which
    // closing the library ends.
    for (TTable *table : {&library->KeyTable(), &library->DataTable()})
      table->StartTransaction(true);
    run.Libraries[i] = library.get();
    run.SourceLibraries[i] = std::move(library);
  }
}

void StartTable(TCopyRun &run, TNetworkTableKind kind, int rows) {
  if (run.Copier.OnTable)
    run.Copier.OnTable(CopyCaption(kind), rows);
  if (run.Progress)
    run.Progress->Start(CopyCaption(kind), rows);
}

void StepRows(TCopyRun &run, size_t rows) {
  for (size_t i = 0; i < rows; ++i) {
    if (run.Copier.OnRow)
      run.Copier.OnRow();
    if (run.Progress)
      run.Progress->Step();
  }
}

int FieldIndex(TTable &table, const QString &name) { return table.FieldByName(name).Index(); }

// Tables of one layout pass their rows in bulk. Between layouts that differ (a database of
// another version), each column is copied on its own by position, converted to the target's
// type: one whose value the target's column cannot take is left empty and traced, and the
// copy goes on with the next.
bool SameLayout(TTable &from, TTable &to) {
  const std::vector<TFieldDef> &a = from.Schema().Fields, &b = to.Schema().Fields;
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const TFieldDef &x, const TFieldDef &y) { return x.Type == y.Type && x.Width == y.Width; });
}

void CopyColumns(TTable &from, TTable &to) {
  for (int i = 0; i < to.FieldCount(); ++i)
    try {
      if (i >= from.FieldCount())
        throw ENetworkDB(QStringLiteral("The source table has no field %1.").arg(i + 1));
      to.Fields(i).SetValue(from.Fields(i).Value());
    } catch (const std::exception &e) {
      to.Fields(i).Clear();
      KavroMonitor().SendString(QStringLiteral("Error copying field name ") + to.Fields(i).FieldName() +
                                    QStringLiteral(" of table ") + to.TableName() + QStringLiteral(": ") + MessageOf(e),
                                0);
    }
}

void CopyRowsByColumn(TTable &from, TTable &to, const std::vector<TRowCopy> &rows,
                      const std::vector<TFieldAssignment> &assignments) {
  for (const TRowCopy &row : rows) {
    from.GotoBookmark(row.Bookmark);
    to.Append();
    CopyColumns(from, to);
    if (row.Assignment >= 0)
      for (const auto &[field, value] : assignments.at(size_t(row.Assignment)))
        to.Fields(field).SetValue(value);
    to.Post();
  }
}

std::string_view BytesOf(const TSqlValueView &v) {
  const bool bytes = v.Kind == TSqlValue::vkText || v.Kind == TSqlValue::vkBlob;
  return bytes && v.Bytes ? std::string_view(v.Bytes, v.Size) : std::string_view();
}

QString KeyNameOf(const TSqlValueView &v) {
  const std::string_view bytes = BytesOf(v);
  return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The library references one element row holds, as rows that share them are known by: each
// value's number and, for a text or blob, its bytes. A row is looked up by its references as it
// reads them, so that a row whose references were met before costs no copy of them.
struct TReadReferences {
  const TSqlValueView *Values;
  size_t Count;
};
using TKeptReferences = std::vector<std::pair<std::int64_t, std::string>>;

struct TReferencesHash {
  using is_transparent = void;
  static void Mix(std::uint64_t &h, std::int64_t number, std::string_view bytes) {
    const auto mix = [&h](std::uint64_t x) { h = (h ^ x) * 0x100000001b3ull; };
    mix(std::uint64_t(number));
    mix(bytes.size());
    for (const char c : bytes)
      mix(std::uint8_t(c));
  }
  size_t operator()(const TReadReferences &r) const {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < r.Count; ++i)
      Mix(h, r.Values[i].Int, BytesOf(r.Values[i]));
    return size_t(h);
  }
  size_t operator()(const TKeptReferences &r) const {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const auto &[number, bytes] : r)
      Mix(h, number, bytes);
    return size_t(h);
  }
};

struct TReferencesEqual {
  using is_transparent = void;
  bool operator()(const TKeptReferences &a, const TKeptReferences &b) const { return a == b; }
  bool operator()(const TReadReferences &a, const TKeptReferences &b) const {
    if (a.Count != b.size())
      return false;
    for (size_t i = 0; i < a.Count; ++i)
      if (b[i].first != a.Values[i].Int || b[i].second != BytesOf(a.Values[i]))
        return false;
    return true;
  }
  bool operator()(const TKeptReferences &a, const TReadReferences &b) const { return (*this)(b, a); }
};

// The element rows' library references, as the manager re-points them: one assignment for
// every set of archive keys that rows share. Rows of one set of source references are
// re-pointed alike, so the manager is asked once for each such set.
void AssignArchiveKeys(TCopyRun &run, TTable &from, TTable &to, std::vector<TRowCopy> &rows,
                       std::vector<TFieldAssignment> &assignments) {
  QStringList fields{QStringLiteral("RECTYPE"), QStringLiteral("TYPECODE"), QStringLiteral("INTVAL3")};
  for (int n = FirstElementKeySlot; n <= LastElementKeySlot; ++n)
    fields << QStringLiteral("LIBKEY%1").arg(n) << QStringLiteral("KEY%1LIB").arg(n) << QStringLiteral("KEY%1CODE").arg(n);
  std::vector<int> targetIndex;
  for (int i = 3; i < fields.size(); ++i)
    targetIndex.push_back(FieldIndex(to, fields[i]));
  const TFieldAssignment base = assignments.front();
  // The assignment of each set of source references met so far.
  std::unordered_map<TKeptReferences, int, TReferencesHash, TReferencesEqual> bySource;
  std::map<QString, int> shared;
  const size_t count = size_t(fields.size());
  from.ScanViews(fields, [&](qint64 bookmark, const TSqlValueView *v) {
    const TReadReferences read{v, count};
    if (const auto known = bySource.find(read); known != bySource.end()) {
      rows.push_back({bookmark, known->second});
      return;
    }
    TArchiveElementKeys source;
    source.RecType = int(v[0].Int);
    source.TypeCode = int(v[1].Int);
    source.SwitchKind = int(v[2].Int);
    for (size_t n = 0; n < source.Slots.size(); ++n)
      source.Slots[n] = {int32_t(v[5 + 3 * n].Int), int(v[4 + 3 * n].Int), KeyNameOf(v[3 + 3 * n])};
    TArchiveElementKeys copy = source;
    run.Manager->UpdateElementLibraryRecord(source, copy, run.Libraries);
    QString signature;
    TFieldAssignment assignment = base;
    for (size_t n = 0; n < copy.Slots.size(); ++n) {
      const TElementKeySlot &slot = copy.Slots[n];
      if (slot.Code == source.Slots[n].Code && slot.Library == source.Slots[n].Library &&
          slot.KeyName == source.Slots[n].KeyName)
        continue;
      signature += QStringLiteral("%1|%2|%3|").arg(n).arg(slot.Code).arg(slot.KeyName);
      assignment.push_back({targetIndex[3 * n], slot.KeyName});
      assignment.push_back({targetIndex[3 * n + 1], slot.Library});
      assignment.push_back({targetIndex[3 * n + 2], slot.Code});
    }
    int index = 0;
    if (!signature.isEmpty()) {
      const auto [at, fresh] = shared.emplace(signature, int(assignments.size()));
      if (fresh)
        assignments.push_back(std::move(assignment));
      index = at->second;
    }
    TKeptReferences kept;
    for (size_t i = 0; i < count; ++i)
      kept.emplace_back(v[i].Int, std::string(BytesOf(v[i])));
    bySource.emplace(std::move(kept), index);
    rows.push_back({bookmark, index});
  });
}

// A set-up row naming library keys, copied through the cursors so that the manager can
// re-point the keys its blobs hold.
void CopySetupRow(TCopyRun &run, TTable &from, TTable &to, qint64 bookmark, int studyType) {
  from.GotoBookmark(bookmark);
  to.Append();
  if (SameLayout(from, to))
    to.CopyFieldsFrom(from);
  else
    CopyColumns(from, to);
  to.FieldByName(QStringLiteral("NETID")).SetAsInteger(run.NewId);
  if (studyType == StudyHarmonicInjection || studyType == StudyG54)
    run.Manager->UpdateInjectionLibraryRecord(from, to, run.Libraries);
  if (studyType == StudyTransientStability)
    run.Manager->UpdateTransientLibraryRecord(from, to, run.Libraries);
  if (studyType == StudyG54)
    run.Manager->UpdateG54LibraryRecord(from, to, run.Libraries);
  to.Post();
}

bool NamesLibraryKeys(int studyType) {
  return studyType == StudyHarmonicInjection || studyType == StudyTransientStability || studyType == StudyG54;
}

void CopyTable(TCopyRun &run, TNetworkTableKind kind) {
  TTable &from = run.Source.Table(kind);
  TTable &to = run.Target.Table(kind);
  std::vector<TFieldAssignment> assignments{{{FieldIndex(to, QStringLiteral("NETID")), run.NewId}}};
  if (kind == TNetworkTableKind::NT)
    assignments.push_back(run.NetworkRow);
  std::vector<TRowCopy> rows;
  std::vector<std::pair<qint64, int>> setupRows;
  if (kind == TNetworkTableKind::ED && run.Manager)
    AssignArchiveKeys(run, from, to, rows, assignments);
  else
    from.ScanIntegers({QStringLiteral("RECTYPE"), QStringLiteral("STUDYTYPE")},
                      [&](qint64 bookmark, const std::vector<int> &v) {
                        if (kind == TNetworkTableKind::SS && run.Manager && NamesLibraryKeys(v[1]))
                          setupRows.push_back({bookmark, v[1]});
                        else
                          rows.push_back({bookmark, kind == TNetworkTableKind::NT && v[0] == RecTypeNetworkRow ? 1 : 0});
                      });
  StartTable(run, kind, int(rows.size() + setupRows.size()));
  if (SameLayout(from, to))
    CopyRows(from, to, rows, assignments, false);
  else
    CopyRowsByColumn(from, to, rows, assignments);
  for (const auto &[bookmark, studyType] : setupRows)
    CopySetupRow(run, from, to, bookmark, studyType);
  StepRows(run, rows.size() + setupRows.size());
}

// Hides the progress however the copy ends.
struct TProgressEnd {
  TNetworkProgress *Progress;
  ~TProgressEnd() {
    if (Progress)
      Progress->End();
  }
};

} // namespace

TNetworkDB::TNetworkDB() = default;
TNetworkDB::~TNetworkDB() = default;

void TNetworkDB::OpenTables(const std::array<QString, 8> &names, bool readOnly, bool cachedUpdates) {
  Close();
  for (TNetworkTableKind kind : NetworkTableKinds) {
    auto table = std::make_unique<TTable>(FDatabase, names[CopyKindIndex(kind)]);
    table->SetReadOnly(readOnly);
    table->SetCachedUpdates(cachedUpdates);
    table->Open();
    FTables[CopyKindIndex(kind)] = std::move(table);
  }
}

std::array<QString, 8> TNetworkDB::DatabaseTableNames(const QString &prefix, const QString &database) {
  std::array<QString, 8> names;
  for (TNetworkTableKind kind : NetworkTableKinds)
    names[CopyKindIndex(kind)] =
        CheckedTableName(prefix + QLatin1Char('_') + NetworkTableKindCode(kind) + QStringLiteral(".DB"));
  FPrefix = prefix;
  FDatabase = database;
  return names;
}

void TNetworkDB::Open(const QString &prefix, const QString &database, bool readOnly) {
  OpenTables(DatabaseTableNames(prefix, database), readOnly, false);
}

void TNetworkDB::OpenForCopy(const QString &prefix, const QString &database) {
  OpenTables(DatabaseTableNames(prefix, database), false, true);
}

void TNetworkDB::OpenWorking(int network, int state, bool readOnly) {
  std::array<QString, 8> names;
  for (TNetworkTableKind kind : NetworkTableKinds)
    names[CopyKindIndex(kind)] = WorkingTableName(kind, network, IsStateKeyedKind(kind) ? state : 0);
  FPrefix.clear();
  FDatabase = QString(WorkingDBAlias);
  OpenTables(names, readOnly, false);
}

void TNetworkDB::Close() {
  for (auto &table : FTables)
    table.reset();
  FFiltered = false;
}

// Every table's key starts with the network id: a range on it shows the network's rows.
void TNetworkDB::FilterNetwork(int network) {
  for (auto &table : FTables)
    if (table)
      table->SetRange({network}, {network});
  FFiltered = true;
}

int TNetworkDB::NextNetID() {
  if (FFiltered)
    throw ENetworkDB(QStringLiteral("TNetworkDB.NextNetID: Cannot get value as NT table is filtered."));
  std::set<int> used;
  Table(TNetworkTableKind::NT).ScanIntegers({QStringLiteral("NETID")},
                                            [&used](qint64, const std::vector<int> &v) { used.insert(v[0]); });
  int id = FirstSavedId;
  while (used.count(id))
    ++id;
  if (id > LastSavedId)
    throw ENetworkDB(QStringLiteral("Every network id of the database is taken."));
  return id;
}

TTable &TNetworkDB::Table(TNetworkTableKind kind) const {
  const auto &table = FTables[CopyKindIndex(kind)];
  if (!table)
    throw ENetworkDB(QStringLiteral("The network tables are not open."));
  return *table;
}

TNetworkDBCopyBetween::TAskName &TNetworkDBCopyBetween::AskNewNetworkName() {
  static TAskName ask;
  return ask;
}

int TNetworkDBCopyBetween::CopyNetwork(const QString &sourceName, const QString &sourceFolder,
                                       TZipArchiveLibManager *manager, int network, const QString &targetFolder,
                                       const QString &targetName) {
  TNetworkDB source;
  source.Open(sourceName, sourceFolder, true);
  source.FilterNetwork(network);
  return CopyToDatabase(source, sourceFolder, sourceName, targetFolder, targetName, manager, nullptr);
}

int TNetworkDBCopyBetween::CopyWorkingNetwork(int network, int state, TNetworkProgress *progressBar,
                                              const QString &targetFolder, const QString &targetName) {
  TZipArchiveLibManager manager;
  manager.Prepare(targetName, targetFolder);
  TNetworkDB source;
  source.OpenWorking(network, state, true);
  source.FilterNetwork(network);
  return CopyToDatabase(source, ProgramSettings.NetDBPath, ProgramSettings.NetworkDB, targetFolder, targetName,
                        &manager, progressBar);
}

int TNetworkDBCopyBetween::CopyToDatabase(TNetworkDB &source, const QString &sourceFolder, const QString &sourceName,
                                          const QString &targetFolder, const QString &targetName,
                                          TZipArchiveLibManager *manager, TNetworkProgress *progressBar) {
  TWaitCursor hourglass;
  TProgressEnd progressEnd{progressBar};
  TCopyRun run{source, {}, 0, manager, {}, {}, {}, {}, *this, progressBar};
  run.Target.OpenForCopy(targetName, targetFolder);
  for (TNetworkTableKind kind : NetworkTableKinds)
    run.Tables.push_back(&run.Target.Table(kind));

  // Each source file is read in one transaction, which closing the source ends: the copy takes
  // every table as it stood at its first read, no writer changing it midway, and a table read
  // from a copy of its file reads the same rows.
  for (TNetworkTableKind kind : NetworkTableKinds)
    if (!source.Table(kind).InTransaction())
      source.Table(kind).StartTransaction(true);
  TTable &sourceNt = source.Table(TNetworkTableKind::NT);
  if (!sourceNt.Locate(QStringLiteral("RECTYPE"), {RecTypeNetworkRow}))
    throw ENetworkDB(QStringLiteral("The network to copy has no network row."));
  const QString sourceNetwork = sourceNt.FieldByName(QStringLiteral("NAME")).AsString();
  QString name = sourceNetwork;
  std::set<QString> taken;
  TTable &targetNt = run.Target.Table(TNetworkTableKind::NT);
  for (targetNt.First(); !targetNt.Eof(); targetNt.Next())
    if (targetNt.FieldByName(QStringLiteral("RECTYPE")).AsInteger() == RecTypeNetworkRow)
      taken.insert(targetNt.FieldByName(QStringLiteral("NAME")).AsString().trimmed().toUpper());
  while (taken.count(name.trimmed().toUpper())) {
    const TAskName &ask = AskNewNetworkName();
    if (!ask)
      throw ENetworkDB(QStringLiteral("A network named ") + name.trimmed() +
                       QStringLiteral(" exists in the target database already."));
    if (!ask(name))
      return 0;
  }
  QString library1 = WithFolder(sourceNt.FieldByName(QStringLiteral("LIBRARY_1")).AsString(), sourceFolder);
  QString library2 = WithFolder(sourceNt.FieldByName(QStringLiteral("LIBRARY_2")).AsString(), sourceFolder);
  run.NewId = run.Target.NextNetID();

  const QDateTime now = QDateTime::currentDateTime();
  QString description = sourceNt.FieldByName(QStringLiteral("DESCRIPTION")).AsString();
  if (!description.isEmpty() && !description.endsWith(QLatin1Char('\n')))
    description += QStringLiteral("\r\n");
  description += QStringLiteral("Source Network: ") + sourceNetwork.trimmed() + QStringLiteral("\r\n") +
                 QStringLiteral("Source Database: ") + AddTrailingBackslash(sourceFolder) + sourceName +
                 QStringLiteral("\r\n");
  if (manager) {
    description += QStringLiteral("Source Library 1: ") + library1 + QStringLiteral("\r\n") +
                   (library2.isEmpty() ? QStringLiteral("Source Library 2: not used.")
                                       : QStringLiteral("Source Library 2: ") + library2) +
                   QStringLiteral("\r\n");
    OpenSourceLibraries(run, {library1, library2});
    const std::vector<TTable *> archive = manager->OpenArchiveTables();
    run.Tables.insert(run.Tables.end(), archive.begin(), archive.end());
    manager->UpdateNetworkLibraryRecord(library1, library2);
  }
  description += QStringLiteral("Copied by ") + ProgramSettings.UserName + QStringLiteral(" on ") +
                 QLocale().toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" at ") +
                 QLocale().toString(now.time(), QLocale::ShortFormat);
  TTable &nt = run.Target.Table(TNetworkTableKind::NT);
  run.NetworkRow = {{FieldIndex(nt, QStringLiteral("NETID")), run.NewId},
                    {FieldIndex(nt, QStringLiteral("NAME")), name.trimmed()},
                    {FieldIndex(nt, QStringLiteral("DESCRIPTION")), description},
                    {FieldIndex(nt, QStringLiteral("LIBRARY_1")), library1},
                    {FieldIndex(nt, QStringLiteral("LIBRARY_2")), library2}};
  // The copy is committed whole or discarded: its rows are held by the transaction alone.
  ShareCachedUpdatesApplyOnce(run.Tables);
  // The tables of a row per element (and state) pass their rows by one statement each where the
  // target's transaction has room to read their files, or a copy of one: the largest first.
  for (TNetworkTableKind kind : {TNetworkTableKind::ED, TNetworkTableKind::ER, TNetworkTableKind::GR})
    if (SameLayout(source.Table(kind), run.Target.Table(kind)) &&
        !ReadAlongside(run.Target.Table(kind), source.Table(kind)))
      break;

  try {
    for (TNetworkTableKind kind : NetworkTableKinds)
      CopyTable(run, kind);
    if (manager)
      manager->Finish(run.Libraries);
    ApplyUpdates(run.Tables);
  } catch (...) {
    DiscardTableChanges(run.Tables);
    if (manager)
      manager->CancelArchiveUpdates();
    throw;
  }
  return run.NewId;
}
