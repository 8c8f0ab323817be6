#include "elementforms/ElementChildren.h"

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

TChildState SavedChildState(int recType) { return recType == 0 ? TChildState::Live : TChildState::Removed; }
