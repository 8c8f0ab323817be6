#pragma once

#include "platform/base/Exception.h"

#include <memory>

class TLibDBTables;
class TLibraryNames;
class TQuery;
class TTable;

// A study's failure, told with its reason.
KAVRO_EXCEPTION(EStudyMainForm, Exception)
// A silent stop of a study operation: the user chose it, or its reason has been shown.
KAVRO_EXCEPTION(EStudyAbort, Exception)

// The rows a study reads its network from, with no window behind them: the data state's element
// table through four read-only cursors in type-code order, the network's libraries, and the
// neutral-earth look-up. A study dialog holds one for the network and data state it is keyed to;
// a run without a dialog opens its own.
class TStudyTables {
public:
  TStudyTables(int networkId, int dataStateId);
  ~TStudyTables();
  TStudyTables(const TStudyTables &) = delete;
  TStudyTables &operator=(const TStudyTables &) = delete;

  int NetworkId() const { return FNetworkId; }
  int DataStateId() const { return FDataStateId; }
  // Keys the tables to another network or data state: what was open for the old one is closed.
  void SetKey(int networkId, int dataStateId);

  // Opens the four cursors on the element table afresh; each reads the fields of a row on demand.
  void OpenElementTables();
  bool ElementTablesOpen() const;
  // Opens the look-up cursor alone, reading whole rows.
  void OpenLookupTable();
  // The cursors, opened on first use.
  TTable &ElementDataTable();
  TTable &ElementLookupTable();
  TTable &SubElementTable();
  TTable &EmbeddedElementTable();

  // Opens the network's libraries; raises EStudyAbort naming a library that will not
  // open.
  void OpenNetworkLibraries();
  void FreeNetworkLibraries();
  // The open tables of library 1 or 2; null for another number or a library not open.
  TLibDBTables *LibraryTables(int index) const;
  // The data row of a library key (key id high 16 bits, version low 16 bits) and record number;
  // raises EStudyMainForm naming the key when the library lacks it.
  TTable &LocateLibraryKey(int library, int keyCode, int recNumber = 0);
  // The same without the error: false when the library is not open or lacks the record. Cursors
  // already standing on the record are not moved, since the elements of a network mostly share
  // a few keys and each search is a read of the file.
  bool LocateKeyRecord(int library, int keyId, int keyVersion, int recNumber);
  // An integer column of the key record (record number recNumber) of the element the look-up
  // cursor stands on, or notFound when the record is not in its library.
  int ElementKeyValue(int recNumber, const char *column, int notFound);

  // The neutral-earth element of a parent (:PTc, :PSeq), latest state first; prepared on first use.
  TQuery &NeutralQuery();

  // Closes the cursors and the query and frees the libraries.
  void Close();

private:
  void CloseElementTables();
  // The cursor, the four opened afresh when it is not open.
  TTable &Opened(std::unique_ptr<TTable> &cursor);

  int FNetworkId = 0;
  int FDataStateId = 0;
  std::unique_ptr<TTable> FElementDataTable, FElementLookupTable, FSubElementTable, FEmbeddedElementTable;
  std::unique_ptr<TQuery> FNeutralQuery;
  std::unique_ptr<TLibraryNames> FLibraryNames;
  std::unique_ptr<TLibDBTables> FLibraryTables[2];
};
