/*
 * Tells where a network's tables lie and what is stamped on the rows written there, and clears,
 * creates or changes tables in those places. Folders and names are put together from the program
 * settings at each call, so a changed setting shows at the next one. The data version is the one
 * value kept here, and it is 0 until SetCurrentDataVersion is called.
 */
#include "netdb/WorkingSet.h"

#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "platform/tables/Database.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

double DataVersion = 0;

} // namespace

QString WorkingFolder() {
  return AddTrailingBackslash(ProgramSettings.WorkFolder);
}

int ClearWorkFolder(const QString &folder, QStringList *kept) {
  // Name filters match without regard to case, as the table files are named in both.
  static const QStringList tableFiles = {
      QStringLiteral("*.db"),  QStringLiteral("*.db-journal"), QStringLiteral("*.db-wal"), QStringLiteral("*.db-shm"),
      QStringLiteral("*.px"),  QStringLiteral("*.mb"),         QStringLiteral("*.val"),    QStringLiteral("*.Xg0"),
      QStringLiteral("*.Yg0")};
  QDir dir(folder);
  // An empty name would make QDir mean the current directory, whose table files would then be
  // deleted.
  if (folder.isEmpty() || !dir.exists())
    return 0;
  dir.setNameFilters(tableFiles);
  // A listing leaves hidden files out unless asked for them, and they would stay behind uncounted.
  dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
  int removed = 0;
  for (const QString &name : dir.entryList()) {
    if (QFile::remove(dir.filePath(name)))
      ++removed;
    else if (kept)
      *kept << name;
  }
  return removed;
}

void DeleteProtectionDataFile(int networkId, int stateId) {
  const QString file = MakeStateDataFileName(QStringLiteral("PD"), WorkingFolder(), networkId, stateId);
  if (QFileInfo::exists(file))
    QFile::remove(file);
}

TDatabase WorkingDatabase() {
  return TDatabase(ProgramSettings.WorkFolder);
}

QString TemplateFolder() {
  return AddTrailingBackslash(ProgramSettings.TemplateFolder);
}

TDatabase CurrentNetworkDatabase() {
  return TDatabase(ProgramSettings.NetDBPath);
}

QString NetworkTablePrefix() {
  return AddTrailingBackslash(ProgramSettings.NetDBPath) + ProgramSettings.NetworkDB.Text();
}

QString NetworkDatabaseTableName(TNetworkTableKind kind) {
  return ProgramSettings.NetworkDB.Text() + QLatin1Char('_') + NetworkTableKindCode(kind) + QStringLiteral(".DB");
}

void CreateNetworkDatabase(const QString &folder, const QString &name) {
  EnsureFolderExists(folder);
  const TDatabase database(folder);
  // The name is the caller's and not the one in the settings, so a database other than the current
  // one can be made.
  for (TNetworkTableKind kind : NetworkTableKinds)
    database.CreateTable(name + QLatin1Char('_') + NetworkTableKindCode(kind) + QStringLiteral(".DB"),
                         NetworkTableSchema(kind));
}

int ExecWorkingStatement(const QString &sql, const QString &tableName,
                         const std::vector<std::pair<QString, int>> &parameters) {
  TQuery query(WorkingDatabase());
  // A table name cannot be a bound parameter, so it goes into the text itself, by way of
  // SqlIdentifier. Every %1 in the statement is replaced.
  query.SetSQL(sql.arg(SqlIdentifier(tableName)));
  for (const auto &[name, value] : parameters)
    query.ParamByName(name).SetAsInteger(value);
  return query.ExecSQL();
}

QString CurrentUserId() {
  return ProgramSettings.UserName.Text();
}

double CurrentDataVersion() {
  return DataVersion;
}

void SetCurrentDataVersion(double version) {
  DataVersion = version;
}
