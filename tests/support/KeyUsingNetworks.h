#pragma once

#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "tests/support/TableRows.h"

#include <QDir>
#include <QFile>
#include <QString>

// A saved network database: its eight tables in a folder (made unless there), networks that
// name their libraries and elements whose first key slot names a key of one of them.
class TKeyUsingNetworks {
public:
  TKeyUsingNetworks(const QString &folder, const QString &name) : FDatabase(folder), FName(name) {
    QDir().mkpath(folder);
    if (QFile::exists(QDir(folder).filePath(name + "_NT.DB")))
      return;
    for (TNetworkTableKind kind : NetworkTableKinds)
      FDatabase.CreateTable(name + "_" + NetworkTableKindCode(kind) + ".DB", NetworkTableSchema(kind));
  }
  void AddNetwork(int netId, const QString &name, const QString &library1, const QString &library2 = {}) {
    AppendTableRow(FDatabase, FName + "_NT.DB",
                   {{"NETID", netId}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", name}, {"LIBRARY_1", library1},
                    {"LIBRARY_2", library2}});
  }
  // An element of data state 0 (stateId given: of that state) using key version 1.
  void AddElement(int netId, int typecode, int seqNo, const QString &name, int keyId, int library,
                  const QString &keyName, int stateId = 0) {
    AppendTableRow(FDatabase, FName + "_ED.DB",
                   {{"NETID", netId}, {"STATEID", stateId}, {"TYPECODE", typecode}, {"SEQNO", seqNo},
                    {"RECTYPE", 0}, {"ELEMENT_NAME", name}, {"KEY1CODE", TqvLibCode::Make(keyId, 1)},
                    {"KEY1LIB", library}, {"LIBKEY1", keyName}});
  }
  const TDatabase &Database() const { return FDatabase; }

private:
  TDatabase FDatabase;
  QString FName;
};
