#pragma once
#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

class TField;
class TTable;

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
};

// What a load's own pass over the element rows gathers for its document pass: the graphics
// row chosen for each element loaded. The pass reads the table where it needs a row not
// gathered.
struct TDocPassGathered {
  explicit TDocPassGathered(TTable &graphics);
  TDocPassGraphicsRows Graphics;
  const TField *DocList = nullptr; // the graphics cursor's, where the table has the field
};
