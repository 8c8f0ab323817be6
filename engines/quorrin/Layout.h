#pragma once

#include "engines/quorrin/Quorrin.h"

#include <functional>
#include <string>
#include <vector>

namespace quorrin {

// The measures of the diagram the layout draws, in diagram units.
struct TLayoutMeasures {
  int32_t Margin = 40;
  int32_t BusbarHeight = 10;
  int32_t SlotPitch = 40;      // between two connections along a busbar
  int32_t MinBusbarWidth = 80;
  int32_t BusbarGap = 100;     // between two busbars of a row: room for the next one's identifier
  int32_t ElementDrop = 40;    // from a busbar down to a hanging element's symbol
  int32_t SymbolClearance = 36; // from there down to the first branch lane, below the symbols
  int32_t ChannelLanes = 8;    // branch levels in the gap below a row
  int32_t LanePitch = 6;
  int32_t RowGap = 150;        // from a busbar's bottom to the next row's top
  int32_t Sweeps = 4;          // barycentre rounds, each down then up
};

struct TLayoutResult {
  int32_t PairCount = 0;
  TBusbarPair Pairs[MaxBusbarPairs];
};

// Lays the network out (mode 0 every busbar, mode 1 around the busbars that have a rectangle)
// and writes every element's graphics through the setters. Raises std::invalid_argument for a
// reference to a busbar that is not in the list.
TLayoutResult Layout(TLayoutNetwork &network, int32_t mode, const TLayoutMeasures &measures = {},
                     const std::function<void(int32_t)> &progress = {});

} // namespace quorrin
