#pragma once
// Networks of any size for measuring the engine: a meshed transmission grid with machines,
// each of its busbars feeding radial distribution feeders through tapped transformers,
// some feeder ends tied to the next feeder.

#include "engines/numerics/PowerModel.h"

namespace vostrel::bench {

PowerModel generatedNetwork(int busbars, unsigned seed = 7);

} // namespace vostrel::bench
