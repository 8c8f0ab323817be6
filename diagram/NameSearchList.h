#pragma once

#include "network/core/DiagramCollections.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

class TTable;

// One element as the name search lists it. The texts are cut to their listed lengths; their
// upper-case forms are kept beside them, so that typing a search text converts nothing.
struct TNameSearchItem {
  int TypeCode = 0;
  int SeqNo = 0;
  int Subtype = -1;
  QString TypeName;    // at most 30 characters
  QString Identifier;  // at most 12 characters
  QString Description; // at most 40 characters
  std::array<QString, 3> Upper;
  // The type name, identifier or description for sort column 0, 1 or 2.
  const QString &Field(int column) const;
  // The filter entry: 22 for a grid infeed, else the type code.
  int FilterEntry() const;
};

// The elements of a data state's element table that the search lists, in table order. Two
// passes over the table in its type-code order: the first notes the switches, tap changers and
// protection devices that have a deleted twin (RECTYPE -1), the second reads the rows up to
// type code 15. The subtypes come from the network's drawn records; rowRead is called for
// every row of the second pass.
std::vector<TNameSearchItem> LoadNameSearchItems(TTable &elementData, const TDrawRecordCollection *drawn,
                                                 const std::function<void()> &rowRead);
// Sorts by the column's field, by the program-wide comparison of names, in the direction (1
// ascending, -1 descending); items that compare equal keep their order.
void SortNameSearchItems(std::vector<TNameSearchItem> &items, int column, int direction);
// The items whose filter entry is ticked and whose column field holds the search text: a text
// blank when trimmed matches every item; otherwise the text as typed, in any case.
std::vector<const TNameSearchItem *> FilterNameSearchItems(const std::vector<TNameSearchItem> &items,
                                                           const std::array<bool, 23> &ticked, const QString &text,
                                                           int column);
