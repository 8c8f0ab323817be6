#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <cstdint>
#include <memory>

class TDataSet;
class TLibDBTables;
class TTable;

KAVRO_EXCEPTION(ENetLibrary, Exception)

// The two libraries a network names (LIBRARY_1 and LIBRARY_2 of its network row) and the
// key last located in them. The libraries start closed and are connected on first use.
class TNetLibrary {
public:
  // The libraries of the network's table in the working database.
  explicit TNetLibrary(int networkId);
  // The libraries named by a network table of the working database.
  explicit TNetLibrary(const QString &networkTableName);
  ~TNetLibrary();
  TNetLibrary(const TNetLibrary &) = delete;
  TNetLibrary &operator=(const TNetLibrary &) = delete;

  void CloseLibraries();
  void Open();
  // Raises ENetLibrary naming the operation for a library the network does not have;
  // reconnects a library that is closed.
  void CheckLibrary(int number, const QString &operation);
  // The key of a packed key code (id in the high 16 bits, version in the low 16 bits).
  void LocateKey(int libraryNumber, int32_t keyCode, int recNumber);
  void LocateLatestKey(int libraryNumber, int keyId);
  void SelectCurrentKey(int libraryNumber);
  // nullptr for library 2 of a network with one library.
  TLibDBTables *GetDBTable(int number);
  // Finds in the network's libraries a key identical to the source library's current key
  // (same name first, then, with searchOtherNames, any name) and makes it the current key.
  bool KeyExists(TLibDBTables &source, bool searchOtherNames);
  void SetDoubleAmpersands(bool value);

  // The current key.
  int CurrentLibrary = 0;
  TTable *CurrentKeyTable = nullptr;
  TTable *CurrentDataTable = nullptr;
  QString LibraryName;
  QString LibraryFolder;
  int KeyVersion = 0;
  int32_t KeyCode = 0;
  QString KeyName;
  QString Description;
  bool IsCurrentVersion = false;

private:
  TLibDBTables &Library(int number);
  bool SearchLibrary(int number, TLibDBTables &source, TDataSet &sourceRows, bool searchOtherNames);
  std::unique_ptr<TLibDBTables> FLibrary1;
  std::unique_ptr<TLibDBTables> FLibrary2;
};

// The library names of a network's row in the working database, trimmed.
class TLibraryNames {
public:
  explicit TLibraryNames(int networkId);
  // 2 when the network names a second library, else 1.
  int Count() const { return FCount; }
  // Raises Exception unless i is 1 or 2.
  void CheckIndex(int i) const;
  QString GetFullName(int i) const;
  // The folder part, with its trailing separator; empty for a bare name.
  QString GetPath(int i) const;
  QString GetFileName(int i) const;

private:
  QString FNames[2];
  int FCount = 1;
};

// The folder an archived network table gives its libraries: a reader takes what follows it
// as the name of a library beside the database.
extern const QString OverwrittenPathFolder;
// A stored library name as it is, or, under the marker folder, the library of that name in
// the database's folder.
QString WithoutMarkerFolder(const QString &name, const QString &databaseFolder);
// The folder part (with its trailing separator) and the file part of a stored library name.
QString LibraryPathPart(const QString &fullName);
QString LibraryFilePart(const QString &fullName);
