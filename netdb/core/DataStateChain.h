#pragma once

#include <functional>
#include <optional>
#include <vector>

// The data states of a network form a tree through PSTATE of their NT rows, rooted in the
// base state 0. A state's element data in a network database hold only what differs from
// its ancestors, so the element data of a state are the rows of every state of its chain,
// later states replacing earlier ones row by row through "TCIndex".

// The chain of `stateId`, root first: 0, ..., the parent, the state itself. `parentOf`
// gives PSTATE of a state's row, or none when the network has no row for that state.
// Applying the rows in this order is applying them in ascending StateID order, since every
// state has a larger id than its parent. A missing ancestor or a loop in PSTATE raises
// ENetworkTableSet rather than building a state from part of its chain.
std::vector<int> DataStateChain(int stateId, const std::function<std::optional<int>(int)> &parentOf);

class TTable;

// Builds the element data of a state in a working element table: the rows of `netId` and
// each state of `chain`, in chain order, are moved from `source` (a network database's
// element table, open) into `target` (a working element table, open exclusively, whose
// "TCIndex" is unique or made so here) in append-update mode over "TCIndex", so that a
// later state's row replaces the earlier row of the same Typecode, Seqno, Phase and
// RecType; of the rows of one element (Typecode, Seqno, Phase) only the latest state's
// stay, so a state's own deleted row (RecType -1) hides the live row of an ancestor.
// Returns the rows moved. A network database holding the network alone gives the same rows
// faster: copied as stored into the empty target, those outside the state then dropped. An
// empty target whose "TCIndex" is laid out as the network tables have it (not unique), a
// copy nobody edits, keeps it so on that way: the index entries come with the rows instead
// of the unique index being built over them.
int MergeDataStateChain(TTable &source, TTable &target, int netId, const std::vector<int> &chain);
