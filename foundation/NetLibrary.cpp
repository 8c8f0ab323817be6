#include "foundation/NetLibrary.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/LibDBTables.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

namespace {

// A library named without a folder lives beside the network database.
QString LibraryInNetworkFolder(const QString &name) {
  if (name.isEmpty() || !LibraryPathPart(name).isEmpty())
    return name;
  return AddTrailingBackslash(ProgramSettings.NetDBPath) + name;
}

// LIBRARY_1 and LIBRARY_2 of the first row of a network table, each with its folder.
std::pair<QString, QString> ReadLibraryNames(const QString &networkTableName) {
  TTable table(WorkingDBAlias, networkTableName);
  table.SetReadOnly(true);
  table.Open();
  table.First();
  std::pair<QString, QString> names{
      LibraryInNetworkFolder(table.FieldByName(QStringLiteral("LIBRARY_1")).AsString().trimmed()),
      LibraryInNetworkFolder(table.FieldByName(QStringLiteral("LIBRARY_2")).AsString().trimmed())};
  table.Close();
  return names;
}

std::unique_ptr<TLibDBTables> MakeClosedLibrary(const QString &name, const QString &folder) {
  auto library = std::make_unique<TLibDBTables>();
  library->OpenLibraryTables(name, folder, false, true, false, false);
  library->CloseLibraryTables();
  return library;
}

} // namespace

const QString OverwrittenPathFolder = QStringLiteral("___overwritten-path___/");

QString LibraryPathPart(const QString &fullName) {
  const int slash = fullName.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : fullName.left(slash + 1);
}

QString WithoutMarkerFolder(const QString &name, const QString &databaseFolder) {
  if (LibraryPathPart(name) != OverwrittenPathFolder)
    return name;
  return AddTrailingBackslash(databaseFolder) + LibraryFilePart(name);
}

QString LibraryFilePart(const QString &fullName) { return fullName.mid(fullName.lastIndexOf(QLatin1Char('/')) + 1); }

TNetLibrary::TNetLibrary(int networkId) : TNetLibrary(WorkingTableName(TNetworkTableKind::NT, networkId)) {}

TNetLibrary::TNetLibrary(const QString &networkTableName) {
  const auto [library1, library2] = ReadLibraryNames(networkTableName);
  FLibrary1 = MakeClosedLibrary(LibraryFilePart(library1), LibraryPathPart(library1));
  if (!library2.isEmpty())
    FLibrary2 = MakeClosedLibrary(LibraryFilePart(library2), LibraryPathPart(library2));
}

TNetLibrary::~TNetLibrary() = default;

void TNetLibrary::CloseLibraries() {
  FLibrary1->CloseLibraryTables();
  if (FLibrary2)
    FLibrary2->CloseLibraryTables();
}

void TNetLibrary::Open() {
  CheckLibrary(1, QStringLiteral("Open"));
  if (FLibrary2)
    CheckLibrary(2, QStringLiteral("Open"));
}

void TNetLibrary::CheckLibrary(int number, const QString &operation) {
  if (number == 2 && !FLibrary2)
    throw ENetLibrary(operation + QStringLiteral(": Library 2 is not defined."));
  if (number != 1 && number != 2)
    throw ENetLibrary(operation + QStringLiteral(": Invalid ALibNum: ") + QString::number(number));
  TLibDBTables &library = Library(number);
  if (!library.IsLibraryConnected() && !library.Reconnect())
    throw ENetLibrary(operation + QStringLiteral(": Unable to open library ") + library.FullName());
}

TLibDBTables &TNetLibrary::Library(int number) { return number == 1 ? *FLibrary1 : *FLibrary2; }

void TNetLibrary::LocateKey(int libraryNumber, int32_t keyCode, int recNumber) {
  CheckLibrary(libraryNumber, QStringLiteral("LocateKey"));
  if (!Library(libraryNumber)
           .LocateKeyRecord(TqvLibCode::GetKeyId(keyCode), TqvLibCode::GetKeyVersion(keyCode), recNumber))
    throw ENetLibrary(QStringLiteral("LocateKey: Unable to locate key."));
  SelectCurrentKey(libraryNumber);
}

void TNetLibrary::LocateLatestKey(int libraryNumber, int keyId) {
  CheckLibrary(libraryNumber, QStringLiteral("LocateLatestKey"));
  TLibDBTables &library = Library(libraryNumber);
  if (!library.KeyTable().FindKey({keyId}))
    throw ENetLibrary(QStringLiteral("LocateLatestKey: Unable to locate key in KT table."));
  const int version = library.KeyTable().FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger();
  if (!library.DataTable().FindKey({keyId, version, 0}))
    throw ENetLibrary(QStringLiteral("LocateLatestKey: Unable to locate key in LD table."));
  SelectCurrentKey(libraryNumber);
}

void TNetLibrary::SelectCurrentKey(int libraryNumber) {
  TLibDBTables &library = Library(libraryNumber);
  CurrentLibrary = libraryNumber;
  CurrentKeyTable = &library.KeyTable();
  CurrentDataTable = &library.DataTable();
  LibraryName = library.LibraryName();
  LibraryFolder = library.LibraryFolder();
  KeyVersion = CurrentDataTable->FieldByName(QStringLiteral("KEYVERSION")).AsInteger();
  KeyCode = TqvLibCode::Make(CurrentDataTable->FieldByName(QStringLiteral("KEYID")).AsInteger(), KeyVersion);
  Description = library.GetCurrentKeyDescription();
  KeyName = library.GetCurrentKeyName();
  IsCurrentVersion = library.IsCurrentKeyVersion();
}

TLibDBTables *TNetLibrary::GetDBTable(int number) {
  if (number == 1)
    return FLibrary1.get();
  if (number == 2)
    return FLibrary2.get();
  throw ENetLibrary(QStringLiteral("GetDBTable: Invalid index [%1].").arg(number));
}

void TNetLibrary::SetDoubleAmpersands(bool value) {
  FLibrary1->DoubleAmpersands = value;
  if (FLibrary2)
    FLibrary2->DoubleAmpersands = value;
}

bool TNetLibrary::KeyExists(TLibDBTables &source, bool searchOtherNames) {
  const auto sourceRows = source.OpenKeyDataQuery();
  if (sourceRows->IsEmpty())
    throw ENetLibrary(QStringLiteral("TNetLibrary.KeyExists: Unable to locate records in LD table."));
  if (SearchLibrary(1, source, *sourceRows, searchOtherNames))
    return true;
  return FLibrary2 && SearchLibrary(2, source, *sourceRows, searchOtherNames);
}

bool TNetLibrary::SearchLibrary(int number, TLibDBTables &source, TDataSet &sourceRows, bool searchOtherNames) {
  TLibDBTables &library = Library(number);
  if (!IsPlainLibraryName(library.LibraryName()))
    return false;
  const TDatabase db(library.LibraryFolder());
  TQuery rows(db);
  rows.SetSQL(QStringList{QStringLiteral("SELECT *"),
                          QStringLiteral("FROM ") + SqlIdentifier(library.LibraryName() + QString::fromLatin1(DataTableSuffix)),
                          QStringLiteral("WHERE (KEYID=:KeyID) AND"), QStringLiteral("(KEYVERSION=:KeyVersion)"),
                          QStringLiteral("ORDER BY RECNUMBER")});
  TTable &sourceKey = source.KeyTable();
  for (const char *nameTest : {"WHERE (KEYNAME=:KeyName) AND", "WHERE (KEYNAME<>:KeyName) AND"}) {
    TQuery candidates(db);
    candidates.SetSQL(QStringList{
        QStringLiteral("SELECT *"),
        QStringLiteral("FROM ") + SqlIdentifier(library.LibraryName() + QString::fromLatin1(KeyTableSuffix)),
        QString::fromLatin1(nameTest), QStringLiteral("(TYPECODE=:TypeCode) AND"),
        QStringLiteral("(SUBCLASS=:SubClass) AND"), QStringLiteral("(KEYSTATUS=0)"), QStringLiteral("ORDER BY KEYID")});
    candidates.ParamByName(QStringLiteral("KeyName")).SetAsString(sourceKey.FieldByName(QStringLiteral("KEYNAME")).AsString());
    candidates.ParamByName(QStringLiteral("TypeCode"))
        .SetAsInteger(sourceKey.FieldByName(QStringLiteral("TYPECODE")).AsInteger());
    candidates.ParamByName(QStringLiteral("SubClass"))
        .SetAsInteger(sourceKey.FieldByName(QStringLiteral("SUBCLASS")).AsInteger());
    candidates.Open();
    for (candidates.First(); !candidates.Eof(); candidates.Next()) {
      if (!SameKeyHeader(candidates, sourceKey))
        continue;
      const int id = candidates.FieldByName(QStringLiteral("KEYID")).AsInteger();
      rows.Close();
      rows.ParamByName(QStringLiteral("KeyID")).SetAsInteger(id);
      rows.ParamByName(QStringLiteral("KeyVersion"))
          .SetAsInteger(candidates.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger());
      rows.Open();
      if (SameLibraryDataRecords(rows, sourceRows)) {
        LocateLatestKey(number, id);
        return true;
      }
    }
    if (!searchOtherNames)
      break;
  }
  return false;
}

TLibraryNames::TLibraryNames(int networkId) {
  const auto [library1, library2] = ReadLibraryNames(WorkingTableName(TNetworkTableKind::NT, networkId));
  FNames[0] = library1;
  FNames[1] = library2;
  FCount = library2.isEmpty() ? 1 : 2;
}

void TLibraryNames::CheckIndex(int i) const {
  if (i != 1 && i != 2)
    throw Exception(QStringLiteral("TLibraryNames.CheckIndex: Invalid item index: ") + QString::number(i));
}

QString TLibraryNames::GetFullName(int i) const {
  CheckIndex(i);
  return FNames[i - 1];
}

QString TLibraryNames::GetPath(int i) const { return LibraryPathPart(GetFullName(i)); }

QString TLibraryNames::GetFileName(int i) const { return LibraryFilePart(GetFullName(i)); }
