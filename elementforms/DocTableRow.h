#pragma once

#include "elementforms/ElementChildren.h"

#include <cstdint>
#include <functional>

class TDataSet;

// What the documents page reads of a further row of an element (a breaker's trip unit, a
// machine's cable): its kind, whether it is deleted (RECTYPE or CONTROL -1) and key slot 1.
struct TDocTableRow {
  int Typecode = 0;
  int Rectype = 0;
  int Control = 0;
  int KeyLibrary = 0;
  int32_t KeyCode = 0;
};

// Reads the row a registered table stands on; false when it stands on none.
using TDocTable = std::function<bool(TDocTableRow &row)>;

// The row a data set stands on.
TDocTableRow DocTableRowOf(TDataSet &row);
// The row a form keeps for one of an element's parts until Accept; false while there is none.
bool ChildDocTableRow(TDocTableRow &row, int typecode, TChildState state, int keyLibrary, int32_t keyCode);
