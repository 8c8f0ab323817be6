/*
 * Decides what becomes of an optional part's row when the user asks for the part or drops it, and
 * copies the row's numbered columns in and out. States change only within two pairs: Absent and
 * New have nothing saved, Live and Removed do. So a New row asked away becomes Absent, but a Live
 * one becomes Removed.
 */
#include "elementforms/ElementChildren.h"

#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

TChildState ChildStateAfter(TChildState state, bool present) {
  switch (state) {
  case TChildState::Absent:
  case TChildState::New:
    return present ? TChildState::New : TChildState::Absent;
  case TChildState::Live:
  case TChildState::Removed:
    return present ? TChildState::Live : TChildState::Removed;
  }
  return state;
}

bool ChildHasRow(TChildState state) { return state != TChildState::Absent; }

int ChildRecType(TChildState state) { return state == TChildState::Removed ? -1 : 0; }

// Any RECTYPE other than 0 counts as removed, not just -1.
TChildState SavedChildState(int recType) { return recType == 0 ? TChildState::Live : TChildState::Removed; }

void TChildValues::Read(TDataSet &row) {
  for (int n = 1; n <= int(Real.size()); ++n)
    Real[n - 1] = row.FieldByName(QStringLiteral("REALVAL%1").arg(n)).Value();
  for (int n = 1; n <= int(Int.size()); ++n)
    Int[n - 1] = row.FieldByName(QStringLiteral("INTVAL%1").arg(n)).Value();
}

void TChildValues::Write(TTable &row) const {
  for (int n = 1; n <= int(Real.size()); ++n)
    row.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetValue(Real[n - 1]);
  for (int n = 1; n <= int(Int.size()); ++n)
    row.FieldByName(QStringLiteral("INTVAL%1").arg(n)).SetValue(Int[n - 1]);
}
