#pragma once
#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class TField;
class TTable;
struct TSqlValueView;

// The child link and the library keys of each element's first row in the element table's
// order: read in one pass over the table, or taken from the rows another pass over the table
// read in the same order.
class TDocPassElementRows {
public:
  // The fields read of the table: the type code, the sequence number and the others present.
  explicit TDocPassElementRows(TTable &elements);
  const QStringList &Fields() const { return FRead; }
  // Every row, by one pass over the table.
  void Scan(TTable &elements);
  // The next row in the table's order, its values those of Fields(). A value the pass over
  // the table would read otherwise (no whole number of the integer range) leaves the rows no
  // stand-in for that pass.
  void Add(const TSqlValueView *values);
  // Whether the rows added stand in for a pass over the table; Spoil makes them not.
  bool Whole() const { return FWhole; }
  void Spoil() { FWhole = false; }
  int RowsAdded() const { return int(FRows.size()); }
  // Once every row is in: the elements' first rows found. A field the rows lack is read from
  // the table's current row.
  void Finish(TTable &elements);

  // The position of the element's first row, or -1.
  int Find(int32_t typecode, int32_t seqNo) const;
  // A field of the row; one the table lacks fails as reading it from the table would.
  int32_t Int(int row, const QString &field) const;
  // The code and the library of the row's library key n, from 1.
  int32_t KeyCode(int row, int n) const { return Int(row, KeyName(FKeyCodeNames, n, "KEY%1CODE")); }
  int32_t KeyLibrary(int row, int n) const { return Int(row, KeyName(FKeyLibraryNames, n, "KEY%1LIB")); }

private:
  struct TFirst {
    int32_t Typecode, SeqNo;
    int Start; // of the row's values in FValues
  };
  void Add(const int32_t *values);
  // The names are put together once for the whole pass.
  static const QString &KeyName(std::vector<QString> &names, int n, const char *pattern);
  TTable *FElements = nullptr;
  QStringList FRead;
  bool FWhole = true;
  mutable std::vector<QString> FKeyCodeNames, FKeyLibraryNames;
  QHash<QString, int> FColumns; // upper-case name -> place in a row's values
  std::vector<int32_t> FValues;
  std::vector<TFirst> FRows;  // in the table's order
  std::vector<TFirst> FFirst; // by type code and sequence number
  mutable size_t FLastFound = 0;
};

// The document list of each element's graphics row: of the rows of one element, the first
// live one in the table's order, else the first, as the element table's graphics row is
// chosen. Read in one pass over the table, which the pass unlinks from its master meanwhile,
// or gathered from the rows the load stood on for its elements.
class TDocPassGraphicsRows {
public:
  TDocPassGraphicsRows() = default;
  // Every row of the table, by one scan over it.
  explicit TDocPassGraphicsRows(TTable &graphics);
  // The row the load chose for the element, the cursor standing on it (a later row of the
  // same element is the same row). The document list field is the cursor's.
  void Gather(int32_t netId, int32_t typecode, int32_t seqNo, const TField &docList);
  // The element's document list, or nullptr when it has none of the rows read or gathered.
  const QByteArray *Find(int32_t netId, int32_t typecode, int32_t seqNo) const;

private:
  using TKey = std::array<int32_t, 3>;
  struct TRow {
    TKey Key;
    bool Live;
    QByteArray DocList;
  };
  void Read(TTable &graphics);
  std::vector<TRow> FRows; // by key
  mutable size_t FLastFound = 0;
};

// What a load's earlier passes gather for its document pass: the element rows as the database
// check read them, and the graphics row the element pass chose for each element loaded. The
// document pass reads a table again where what it needs was not gathered.
struct TDocPassGathered {
  TDocPassGathered(TTable &graphics, std::optional<TDocPassElementRows> elements);
  std::optional<TDocPassElementRows> Elements;
  TDocPassGraphicsRows Graphics;
  const TField *DocList = nullptr; // the graphics cursor's, where the table has the field
};
