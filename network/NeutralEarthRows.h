#pragma once
// The neutral earths of an element table read in one pass, for a load or redraw of a whole
// network: generators and transformer windings show theirs as symbols, and a search of the table
// for each of them would prepare a statement per element.
#include <QString>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class TTable;

struct TNeutralEarthRow {
  int32_t StateId = 0;
  int32_t RecType = 0;
  bool Impedance = false; // a resistance or reactance above 0
};

class TNeutralEarthRows {
public:
  // Reads every neutral earth of the table. While the reading lives, Of answers for the table
  // from it; readings nest.
  explicit TNeutralEarthRows(const TTable &ed);
  ~TNeutralEarthRows();
  TNeutralEarthRows(const TNeutralEarthRows &) = delete;
  TNeutralEarthRows &operator=(const TNeutralEarthRows &) = delete;

  // The neutral earths of an element in the table's order, or null when no reading of this table
  // is current.
  static const std::vector<TNeutralEarthRow> *Of(const TTable &ed, int32_t parentTc, int32_t parentSeq);
  // The neutral earths of an element in the table's order: from the current reading of the
  // table, else from a search of it.
  static std::vector<TNeutralEarthRow> Find(const TTable &ed, int32_t parentTc, int32_t parentSeq);

private:
  QString FTable;
  std::map<std::pair<int32_t, int32_t>, std::vector<TNeutralEarthRow>> FRows;
  TNeutralEarthRows *FOuter = nullptr;
};
