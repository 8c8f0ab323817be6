#include "interchange/export/NetExportLibInfo.h"

#include "foundation/LibDBTables.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "interchange/export/ExportLibKeyList.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <set>
#include <tuple>

struct TNetExport_LibInfo::TLibrary {
  QString Name;
  QString Path;
  TExport_LibKeyList *Keys = nullptr;
  std::unique_ptr<TQuery> KeyQuery;
  std::unique_ptr<TQuery> DataQuery;
  std::unique_ptr<TLibDBTables> Tables;
  // The keys already listed (type code, subclass, packed code): each is located once.
  std::set<std::tuple<int, int, int>> Listed;

  // The queries are made on first use: a network may name a library that no element uses.
  void Prepare() {
    if (KeyQuery)
      return;
    const TDatabase library(Path);
    KeyQuery = std::make_unique<TQuery>(library);
    KeyQuery->SetSQL(QStringLiteral("SELECT KeyName FROM %1 WHERE KeyID = :KI")
                         .arg(SqlIdentifier(library, Name + QStringLiteral("_KT.DB"))));
    KeyQuery->Prepare();
    DataQuery = std::make_unique<TQuery>(library);
    DataQuery->SetSQL(QStringLiteral("SELECT * FROM %1 WHERE RecNumber = 0 AND KeyVersion = :KV AND KeyID = :KI")
                          .arg(SqlIdentifier(library, Name + QStringLiteral("_LD.DB"))));
    DataQuery->Prepare();
  }
};

namespace {

const char *const NotLocated = "LocateKey: Unable to locate key.";

void Bind(TQuery &query, const QString &name, int value) {
  query.ParamByName(name).SetAsInteger(value);
}

} // namespace

TNetExport_LibInfo::TNetExport_LibInfo(const TDatabase &work, const QString &ntTable, const QString &dbFolder,
                                       TExport_LibKeyList *library1, TExport_LibKeyList *library2) {
  TQuery query(work);
  query.SetSQL(QStringLiteral("SELECT LIBRARY_1, LIBRARY_2 FROM %1 WHERE RECTYPE = 1").arg(SqlIdentifier(work, ntTable)));
  query.Open();
  TExport_LibKeyList *lists[] = {library1, library2};
  for (int k = 0; k < 2; ++k) {
    FLibraries[k] = std::make_unique<TLibrary>();
    FLibraries[k]->Keys = lists[k];
    if (query.Eof())
      continue;
    const QString stored =
        WithoutMarkerFolder(query.FieldByName(k == 0 ? "LIBRARY_1" : "LIBRARY_2").AsString().trimmed(), dbFolder);
    if (stored.isEmpty())
      continue;
    FLibraries[k]->Name = LibraryFilePart(stored);
    const QString path = LibraryPathPart(stored);
    FLibraries[k]->Path = path.isEmpty() ? AddTrailingBackslash(dbFolder) : path;
  }
}

TNetExport_LibInfo::~TNetExport_LibInfo() = default;

void TNetExport_LibInfo::CheckIndex(int index, const QString &operation) const {
  if (index != 1 && index != 2)
    throw Exception(QStringLiteral("TNetExport_LibInfo.%1: Invalid index [%2].").arg(operation).arg(index));
}

QString TNetExport_LibInfo::GetName(int index) const {
  CheckIndex(index, QStringLiteral("GetName"));
  return FLibraries[index - 1]->Name;
}

QString TNetExport_LibInfo::GetPath(int index) const {
  CheckIndex(index, QStringLiteral("GetPath"));
  return FLibraries[index - 1]->Path;
}

TQuery &TNetExport_LibInfo::LocateKey(int libIndex, int packedCode) {
  CheckIndex(libIndex, QStringLiteral("LocateKey"));
  TLibrary &library = *FLibraries[libIndex - 1];
  if (library.Name.isEmpty())
    throw ENetLibrary(QString::fromLatin1(NotLocated));
  library.Prepare();
  TQuery &data = *library.DataQuery;
  data.Close();
  Bind(data, QStringLiteral("KV"), TExport_LibKeyList::KeyVersionOf(packedCode));
  Bind(data, QStringLiteral("KI"), TExport_LibKeyList::KeyIdOf(packedCode));
  data.Open();
  if (data.Eof())
    throw ENetLibrary(QString::fromLatin1(NotLocated));
  return data;
}

TLibDBTables &TNetExport_LibInfo::Tables(int index) {
  CheckIndex(index, QStringLiteral("Tables"));
  TLibrary &library = *FLibraries[index - 1];
  if (library.Name.isEmpty())
    throw ENetLibrary(QStringLiteral("Library %1 is not defined.").arg(index));
  if (!library.Tables) {
    auto tables = std::make_unique<TLibDBTables>();
    if (!tables->OpenLibraryTables(library.Name, library.Path, false, true, false, false))
      throw ENetLibrary(QStringLiteral("Unable to open library ") + library.Path + library.Name);
    // The export only reads the library: its files are taken once, not at each key.
    tables->KeyTable().StartTransaction(true);
    tables->DataTable().StartTransaction(true);
    library.Tables = std::move(tables);
  }
  return *library.Tables;
}

void TNetExport_LibInfo::AddKeyToList(int libIndex, int typeCode, int subclass, int packedCode) {
  if (libIndex <= 0 || packedCode <= 0)
    return;
  CheckIndex(libIndex, QStringLiteral("AddKeyToList"));
  TLibrary &library = *FLibraries[libIndex - 1];
  if (library.Listed.count({typeCode, subclass, packedCode}))
    return;
  LocateKey(libIndex, packedCode);
  TQuery &key = *library.KeyQuery;
  key.Close();
  Bind(key, QStringLiteral("KI"), TExport_LibKeyList::KeyIdOf(packedCode));
  key.Open();
  if (key.Eof())
    throw ENetLibrary(QString::fromLatin1(NotLocated));
  library.Keys->AddNamedKey(typeCode, subclass, packedCode, key.FieldByName("KeyName").AsString());
  library.Listed.insert({typeCode, subclass, packedCode});
}
