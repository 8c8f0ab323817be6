#pragma once

#include "platform/tables/Table.h"

#include <QString>

// A table cursor bound to a database alias; it is closed before it goes.
class TQelTable : public TTable {
public:
  TQelTable(const QString &ADatabaseName, const QString &ATableName);
  ~TQelTable() override;
};

// A table of the working database.
class TKavroTable : public TQelTable {
public:
  explicit TKavroTable(const QString &ATableName);
};

// These three share their names with the classes of KavroDBTables.h, which open their
// table only when they locate and report misses differently; the namespace keeps the two
// sets apart. They open their table at once.
namespace KavroTable {

// The network table of a network.
class TTable_NT : public TKavroTable {
public:
  explicit TTable_NT(int ANetworkID);
};

// The element-data table of a network's data state, in "TCIndex" order.
class TTable_ED : public TKavroTable {
public:
  TTable_ED(int ANetworkID, int AStateID);
  // The code is searched as given; a miss raises Exception.
  void LocateElement(int ATypecode, int ASeqno);
};

// The study set-up table of a network's data state.
class TTable_SS : public TKavroTable {
public:
  TTable_SS(int ANetworkID, int AStateID);
  int NetworkID() const { return FNetworkID; }
  int StateID() const { return FStateID; }
  bool Found() const { return FFound; }
  // The study's main row (record type 0); a miss is no error.
  bool LocateStudy(int AStudyType, int AStudySeq);

private:
  int FNetworkID;
  int FStateID;
  bool FFound = false;
};

} // namespace KavroTable
