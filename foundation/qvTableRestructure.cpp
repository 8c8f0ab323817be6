#include "foundation/qvTableRestructure.h"

#include "foundation/NetworkTableNames.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int MaxFieldNameLength = 32;

// The name the layer opens a table by: the file name, ".DB" added when it has none.
QString TableFileName(const QString &name) {
  return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".DB") : name;
}

QString BaseName(const QString &name) {
  const QString file = QFileInfo(name).fileName();
  const int dot = file.indexOf(QLatin1Char('.'));
  return dot < 0 ? file : file.left(dot);
}

// Marked read-only, as the engine saw a file whose read-only attribute was set.
bool MarkedReadOnly(const QString &path) {
  return !(QFile::permissions(path) & QFileDevice::WriteOwner);
}

} // namespace

TqvTableRestructure::TqvTableRestructure(const QString &tableFileName, const QString &folder)
    : FTableName(BaseName(tableFileName)), FFolder(QDir::cleanPath(folder)) {
  const TDatabase db(FFolder);
  TTable table(db, TableFileName(QFileInfo(tableFileName).fileName()));
  table.SetReadOnly(true);
  table.Open();
  const QString path = table.FilePath();
  table.Close();
  FCanModify = !MarkedReadOnly(path) && !MarkedReadOnly(FFolder);
}

void TqvTableRestructure::ModifyField(const QString &fieldName,
                                      const TqvFieldDescription &description) {
  if (!FCanModify)
    return;
  if (description.Name.size() > MaxFieldNameLength)
    throw ENetworkTableSet(QStringLiteral("Field name %1 is longer than %2 characters")
                               .arg(description.Name)
                               .arg(MaxFieldNameLength));
  const TDatabase db(FFolder);
  const QString table = TableFileName(FTableName);
  const TTableSchema schema = db.TableSchema(table);
  for (const TFieldDef &field : schema.Fields) {
    if (field.Name.compare(fieldName, Qt::CaseInsensitive) != 0)
      continue;
    TFieldDef changed = field;
    if (!description.Name.trimmed().isEmpty())
      changed.Name = description.Name.trimmed();
    if (description.Type)
      changed.Type = *description.Type;
    if (description.Size != 0)
      changed.Width = description.Size;
    if (changed.Type != TFieldType::ftString)
      changed.Width = 0;
    db.ModifyField(table, field.Name, changed);
    return;
  }
}

void TqvTableRestructure::CopyTable(const QString &target, bool overwrite) {
  const QFileInfo info(target);
  const QString targetFolder =
      target.contains(QLatin1Char('/')) ? info.absolutePath() : FFolder;
  const QString targetName = info.fileName();
  const TDatabase source(FFolder);
  source.CopyTable(TableFileName(FTableName), TDatabase(targetFolder), TableFileName(targetName),
                   overwrite);
}

void WidenTableStringField(const QString &tableName, const QString &folder,
                           const QString &fieldName, int width) {
  TqvTableRestructure restructure(tableName, folder);
  const TTableSchema schema =
      TDatabase(restructure.Folder()).TableSchema(TableFileName(restructure.TableName()));
  for (const TFieldDef &field : schema.Fields) {
    if (field.Name.compare(fieldName, Qt::CaseInsensitive) != 0)
      continue;
    if (field.Type != TFieldType::ftString)
      throw ENetworkTableSet(QStringLiteral("Field %1 of table %2 is not a string field")
                                 .arg(field.Name, restructure.TableName()));
    if (field.Width < width)
      restructure.ModifyField(field.Name, {QString(), TFieldType::ftString, width});
    return;
  }
  throw ENetworkTableSet(
      QStringLiteral("Table %1 has no field %2").arg(restructure.TableName(), fieldName));
}

bool CopyNetworkTable(const QString &sourceTableFile, const QString &targetTableFile) {
  try {
    const QFileInfo source(sourceTableFile);
    TqvTableRestructure(source.fileName(), source.absolutePath())
        .CopyTable(QFileInfo(targetTableFile).absoluteFilePath(), true);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

void DeleteNetworkTable(const QString &tableFile) {
  const QFileInfo info(tableFile);
  try {
    const TDatabase db(info.absolutePath());
    const QString name = TableFileName(BaseName(info.fileName()));
    if (db.TableExists(name))
      db.DeleteTable(name);
  } catch (const std::exception &) {
    // The health check goes on with the next table whatever happened here.
  }
}
