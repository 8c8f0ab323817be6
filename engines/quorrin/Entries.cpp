// The library's one entry point: every failure stays inside and goes to the memo.

#include "engines/quorrin/Layout.h"
#include "engines/quorrin/Quorrin.h"

#include <exception>
#include <stdexcept>
#include <string>

using namespace quorrin;

namespace {

void addLine(const TMemoSink *memo, const std::string &line) {
  if (memo && memo->AddLine)
    memo->AddLine(memo->Context, line.c_str());
}

} // namespace

void CalculateCoordinates(const TMemoSink *memo, const TProgressSink *progress, TLayoutNetwork *network,
                          int32_t mode, int32_t *count, TBusbarPair *pairs) {
  if (count)
    *count = -1;
  try {
    if (!network)
      throw std::invalid_argument("no network");
    addLine(memo, "Calculating coordinates of " + std::to_string(network->BusbarCount()) + " busbars (mode " +
                      std::to_string(mode) + ")...");
    const TLayoutResult result = Layout(*network, mode, TLayoutMeasures{}, [progress](int32_t percent) {
      if (progress && progress->SetPosition)
        progress->SetPosition(progress->Context, percent);
    });
    const int32_t taken = pairs ? result.PairCount : 0;
    for (int32_t i = 0; i < taken; ++i)
      pairs[i] = result.Pairs[i];
    if (count)
      *count = taken;
    if (taken)
      addLine(memo, std::to_string(taken) + " islands joined to the main part.");
    addLine(memo, "..OK");
  } catch (const std::exception &e) {
    addLine(memo, std::string("Coordinate calculation failed: ") + e.what());
  } catch (...) {
    addLine(memo, "Coordinate calculation failed.");
  }
}
