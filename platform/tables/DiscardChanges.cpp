/*
 * Abandons a table's unposted edit, then its pending updates, swallowing standard exceptions.
 */
#include "platform/tables/DiscardChanges.h"

#include "platform/tables/Table.h"

#include <exception>

void DiscardTableChanges(TTable &table) noexcept {
  try {
    if (!table.Active())
      return;
    if (table.State() != TDataSetState::dsBrowse)
      table.Cancel();
    table.CancelUpdates();
  } catch (const std::exception &) {
  }
}

// A failure in one table does not stop the rest; no pointer may be null.
void DiscardTableChanges(const std::vector<TTable *> &tables) noexcept {
  for (TTable *table : tables)
    DiscardTableChanges(*table);
}
