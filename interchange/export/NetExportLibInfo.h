#pragma once

#include "platform/tables/Database.h"

#include <QString>

#include <memory>

class TExport_LibKeyList;
class TLibDBTables;
class TQuery;

// The libraries a network names (LIBRARY_1 and LIBRARY_2 of its network row) and the keys of
// each that the exported elements use, which the companion library file then holds.
class TNetExport_LibInfo {
public:
  // The names come from the network row of the export's copy of the network table; a name
  // without a folder is a library beside the network database.
  TNetExport_LibInfo(const TDatabase &work, const QString &ntTable, const QString &dbFolder, TExport_LibKeyList *library1,
                     TExport_LibKeyList *library2);
  ~TNetExport_LibInfo();
  TNetExport_LibInfo(const TNetExport_LibInfo &) = delete;
  TNetExport_LibInfo &operator=(const TNetExport_LibInfo &) = delete;

  // The library's name and folder (with its trailing separator); empty for a library the
  // network does not name. An index other than 1 or 2 raises.
  QString GetName(int index) const;
  QString GetPath(int index) const;
  // Lists the key of the packed code in the library's key list; nothing for a library
  // number or code of 0 or below. A key the library does not hold raises ENetLibrary.
  void AddKeyToList(int libIndex, int typeCode, int subclass, int packedCode);
  // The key's first data row (record 0); raises ENetLibrary for a key the library does not hold.
  TQuery &LocateKey(int libIndex, int packedCode);
  // The library's key and data tables, opened read-only on first use; an index other than 1
  // or 2 raises, and so does a library the network does not name.
  TLibDBTables &Tables(int index);

private:
  void CheckIndex(int index, const QString &operation) const;
  struct TLibrary;
  std::unique_ptr<TLibrary> FLibraries[2];
};
