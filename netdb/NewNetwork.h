#pragma once

class TDatabase;

// Working sets that exist in no network database take ids from 900000 upward: the first
// that no working table of the working database claims.

// The first network id with no working NT table.
int FirstFreeWorkingNetworkId(const TDatabase &working);
// The first data-state id of a network with no working ED table of the network and id.
int FirstFreeWorkingStateId(const TDatabase &working, int networkId);
