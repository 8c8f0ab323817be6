// A coordinate calculator that claims 102 busbar pairs, one more than the caller has room for;
// it writes only the room it is given.

#include "engines/quorrin/Quorrin.h"

void CalculateCoordinates(const quorrin::TMemoSink *, const quorrin::TProgressSink *, quorrin::TLayoutNetwork *,
                          int32_t, int32_t *count, quorrin::TBusbarPair *pairs) {
  for (int32_t i = 0; i < quorrin::MaxBusbarPairs; ++i)
    pairs[i] = quorrin::TBusbarPair{i, i + 1};
  *count = quorrin::MaxBusbarPairs + 1;
}
