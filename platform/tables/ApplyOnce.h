#pragma once

#include <vector>

class TTable;

// Lets open tables with cached updates and no change yet share them (ShareCachedUpdates) to be
// applied once or discarded: the changes are held in the set's one transaction alone, not also
// kept in memory to be written again, so that a copy of many rows costs no second copy of them.
// They are committed as they stand by an apply of every table of the set that has changes; an
// apply that fails, or one of only some of those tables, discards them all, as does cancelling
// the updates of a table of the set that has some. The tables keep sharing so until they leave
// the set (closed, or their cached updates ended).
void ShareCachedUpdatesApplyOnce(const std::vector<TTable *> &tables);
