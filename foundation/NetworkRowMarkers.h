#pragma once

// RECTYPE and CONTROL, the two markers every row of the network table set is read by.

// RECTYPE of the NT rows.
inline constexpr int RecTypeNetwork = 1;   // the network row, one per network, state 0
inline constexpr int RecTypeDataState = 2; // one row per data state of the network

// RECTYPE of the TX rows: the level a diagram text is shown at.
inline constexpr int RecTypeNetworkText = 1; // with every data state of the network
inline constexpr int RecTypeStateText = 2;   // with its data state only
inline constexpr int RecTypeResultsText = 3; // with its stored study run only

// RECTYPE of the element-like rows (GR, ED, SS, SR, ER) and of the VO row.
inline constexpr int RecTypeLive = 0;
inline constexpr int RecTypeDeleted = -1; // a deleted element or invalidated results

// CONTROL: the change marker of a working copy. Rows of a network database carry 0.
inline constexpr int ControlUnchanged = 0; // as loaded or saved
inline constexpr int ControlChanged = 1;   // new or changed; the save writes it
inline constexpr int ControlDeleted = -1;  // the save removes it

// Readers skip rows whose RECTYPE is below 0 (a switch loads such a row as removed).
inline constexpr bool IsLiveRecType(int recType) { return recType >= RecTypeLive; }

// A counted row (RECTYPE 0 or above) must not be marked deleted: the database check reports
// such a row as damaged.
inline constexpr bool IsControlConsistent(int recType, int control) {
  return !(recType >= RecTypeLive && control < ControlUnchanged);
}
