#include "netdb/NetworkDBCopy.h"

#include "foundation/NetLibrary.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkIds.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/TextCollation.h"

#include <QDateTime>
#include <QLocale>

#include <set>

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

int TNetworkDBCopyBetween::CopyNetwork(const QString &sourceName, const QString &sourceFolder, int network,
                                       const QString &targetFolder, const QString &targetName) {
  TNetworkDB source;
  source.Open(sourceName, sourceFolder, true);
  source.FilterNetwork(network);
  return CopyToDatabase(source, sourceFolder, sourceName, targetFolder, targetName);
}

int TNetworkDBCopyBetween::CopyToDatabase(TNetworkDB &source, const QString &sourceFolder, const QString &sourceName,
                                          const QString &targetFolder, const QString &targetName) {
  TWaitCursor hourglass;
  TNetworkDB target;
  target.OpenForCopy(targetName, targetFolder);
  std::vector<TTable *> tables;
  for (TNetworkTableKind kind : NetworkTableKinds)
    tables.push_back(&target.Table(kind));
  ShareCachedUpdates(tables);

  TTable &sourceNt = source.Table(TNetworkTableKind::NT);
  if (!sourceNt.Locate(QStringLiteral("RECTYPE"), {RecTypeNetworkRow}))
    throw ENetworkDB(QStringLiteral("The network to copy has no network row."));
  const QString sourceNetwork = sourceNt.FieldByName(QStringLiteral("NAME")).AsString();
  QString name = sourceNetwork;
  std::set<QString> taken;
  TTable &targetNt = target.Table(TNetworkTableKind::NT);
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
  const QString library1 = WithFolder(sourceNt.FieldByName(QStringLiteral("LIBRARY_1")).AsString(), sourceFolder);
  const QString library2 = WithFolder(sourceNt.FieldByName(QStringLiteral("LIBRARY_2")).AsString(), sourceFolder);
  const int newId = target.NextNetID();

  const QDateTime now = QDateTime::currentDateTime();
  QString description = sourceNt.FieldByName(QStringLiteral("DESCRIPTION")).AsString();
  if (!description.isEmpty() && !description.endsWith(QLatin1Char('\n')))
    description += QStringLiteral("\r\n");
  description += QStringLiteral("Source Network: ") + sourceNetwork.trimmed() + QStringLiteral("\r\n") +
                 QStringLiteral("Source Database: ") + AddTrailingBackslash(sourceFolder) + sourceName +
                 QStringLiteral("\r\n") + QStringLiteral("Copied by ") + ProgramSettings.UserName + QStringLiteral(" on ") +
                 QLocale().toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" at ") +
                 QLocale().toString(now.time(), QLocale::ShortFormat);

  try {
    for (TNetworkTableKind kind : NetworkTableKinds) {
      TTable &from = source.Table(kind);
      TTable &to = target.Table(kind);
      const auto index = [&to](const char *field) { return to.FieldByName(QLatin1String(field)).Index(); };
      std::vector<TFieldAssignment> assignments{{{index("NETID"), newId}}};
      if (kind == TNetworkTableKind::NT)
        assignments.push_back({{index("NETID"), newId},
                               {index("NAME"), name.trimmed()},
                               {index("DESCRIPTION"), description},
                               {index("LIBRARY_1"), library1},
                               {index("LIBRARY_2"), library2}});
      std::vector<TRowCopy> rows;
      const bool networkTable = kind == TNetworkTableKind::NT;
      from.ScanIntegers({QStringLiteral("RECTYPE")}, [&](qint64 bookmark, const std::vector<int> &v) {
        rows.push_back({bookmark, networkTable && v[0] == RecTypeNetworkRow ? 1 : 0});
      });
      if (OnTable)
        OnTable(CopyCaption(kind), int(rows.size()));
      CopyRows(from, to, rows, assignments, false);
      if (OnRow)
        for (size_t i = 0; i < rows.size(); ++i)
          OnRow();
    }
    ApplyUpdates(tables);
  } catch (...) {
    for (TTable *table : tables)
      try {
        if (table->State() != TDataSetState::dsBrowse)
          table->Cancel();
        table->CancelUpdates();
      } catch (const std::exception &) {
      }
    throw;
  }
  return newId;
}
