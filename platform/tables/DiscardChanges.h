#pragma once

#include <vector>

class TTable;

// The clean-up after a failed write: the row being edited and the cached updates of each open
// table are dropped, each whatever the others do. A disk that failed the write may fail its
// undoing as well; what cannot be undone now is undone when the table's file closes, and the
// caller reports the first failure.
void DiscardTableChanges(TTable &table) noexcept;
void DiscardTableChanges(const std::vector<TTable *> &tables) noexcept;
