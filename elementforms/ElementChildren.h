#pragma once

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
