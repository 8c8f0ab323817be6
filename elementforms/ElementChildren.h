#pragma once

#include <QVariant>

#include <array>

// A child row that an element's form keeps for one of its parts (a winding's embedded cable
// or neutral earth, a machine's cable, step-up transformer or neutral earth). The row is
// absent; new (the form will add it at Accept); live (a saved row in use); or removed (a
// saved row kept with RECTYPE -1, so that it can be revived with its values).
enum class TChildState { Absent, New, Live, Removed };

// The state after the user asks for the part (present) or not: a new row asked away is
// dropped, a saved one is kept as removed and revived by asking for it again.
TChildState ChildStateAfter(TChildState state, bool present);
// Whether the form holds a row for the state, and the RECTYPE that row is written with.
bool ChildHasRow(TChildState state);
int ChildRecType(TChildState state);
// A saved row read back: live unless its RECTYPE marks it removed.
TChildState SavedChildState(int recType);

class TDataSet;
class TTable;

// The values a child row carries beyond its identity and key: REALVAL1 to REALVAL10 and
// INTVAL1 to INTVAL8, as a copy or the kind's defaults give them. A null stays null.
struct TChildValues {
  std::array<QVariant, 10> Real;
  std::array<QVariant, 8> Int;
  void Read(TDataSet &row);
  void Write(TTable &row) const;
  double RealValue(int n) const { return Real[n - 1].toDouble(); }
  int IntValue(int n) const { return Int[n - 1].toInt(); }
};
