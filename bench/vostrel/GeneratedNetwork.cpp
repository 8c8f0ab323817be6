/*
 * Builds a synthetic power network of roughly the asked size, repeatable from its seed. Substation
 * busbars are laid down first, so substation s has index s, and are meshed into a grid; feeder
 * busbars are then appended in unbroken runs, which lets a feeder's end be found by index
 * arithmetic. The loads are summed as they are drawn, and the total is shared among the machines
 * only at the end. The random draws come from one generator, so adding or reordering a draw
 * changes the values drawn after it.
 */
#include "bench/vostrel/GeneratedNetwork.h"

#include <cmath>
#include <random>

namespace vostrel::bench {

namespace {

constexpr int kFeedersPerSubstation = 2;
constexpr int kFeederLength = 12;

void addGeneratedBranch(PowerModel &model, int from, int to, Complex z, double charging)
{
    ModelBranch br;
    br.from = from;
    br.to = to;
    br.z = z;
    br.z0 = 3.0 * z;
    br.charging = charging;
    model.branches.push_back(br);
}

} // namespace

PowerModel generatedNetwork(int busbars, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> spread(0.8, 1.2);
    PowerModel model;
    model.baseMva = 100.0;
    const int perSubstation = 1 + kFeedersPerSubstation * kFeederLength;
    // A substation brings 25 busbars, itself and two feeders of 12, so 10,000 busbars give 400
    // substations in a grid 20 wide. The division rounds down, and at least 4 substations are
    // built, so a request below 100 still gives 100 busbars.
    const int substations = std::max(4, busbars / perSubstation);
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(substations))));

    // The transmission grid: a mesh of substations, a machine at every fourth.
    for (int s = 0; s < substations; ++s) {
        ModelBus bus;
        bus.baseKv = 132.0;
        if (s == 0) {
            bus.kind = BusKind::Slack;
            bus.vTarget = 1.03;
        } else if (s % 4 == 0) {
            bus.kind = BusKind::Voltage;
            bus.vTarget = 1.02;
        }
        if (bus.kind != BusKind::Load)
            bus.source1 = bus.source2 = Complex(0.0, -10.0);
        model.buses.push_back(bus);
    }
    for (int s = 0; s < substations; ++s) {
        const int right = s + 1, below = s + columns;
        // The last substation of a row has no right neighbour, and the last row may be part
        // filled. Four substations in two columns get 0-1 and 2-3 here, 0-2 and 1-3 below.
        if (right % columns != 0 && right < substations)
            addGeneratedBranch(model, s, right, Complex(0.002, 0.02) * spread(random), 0.02);
        if (below < substations)
            addGeneratedBranch(model, s, below, Complex(0.002, 0.02) * spread(random), 0.02);
    }

    // Feeders: a Dyn transformer with a tap off nominal, then a chain of loaded busbars.
    double load = 0.0;
    int feeder = 0;
    std::uniform_int_distribution<int> tapStep(-2, 2);
    for (int s = 0; s < substations; ++s)
        for (int f = 0; f < kFeedersPerSubstation; ++f, ++feeder) {
            int previous = s;
            for (int k = 0; k < kFeederLength; ++k) {
                ModelBus bus;
                bus.baseKv = 11.0;
                bus.loadPower = Complex(0.002, 0.0008) * spread(random);
                load += bus.loadPower.real();
                const int index = static_cast<int>(model.buses.size());
                model.buses.push_back(bus);
                if (k == 0) {
                    ModelBranch tx;
                    tx.from = previous;
                    tx.to = index;
                    tx.z = Complex(0.01, 0.12);
                    tx.z0 = tx.z;
                    tx.ratio = 1.0 + 0.0125 * tapStep(random);
                    tx.transformer = true;
                    tx.earthFrom = WindingEarth::Delta;
                    tx.earthTo = WindingEarth::EarthedStar;
                    model.branches.push_back(tx);
                } else {
                    addGeneratedBranch(model, previous, index, Complex(0.01, 0.008) * spread(random), 0.0);
                }
                previous = index;
            }
            // Every fourth feeder's end is tied to the end of the one before it.
            if (feeder % 4 == 3)
                addGeneratedBranch(model, previous, previous - kFeederLength, Complex(0.02, 0.016), 0.0);
        }
    // The machines share the load with the slack.
    int machines = 0;
    for (const ModelBus &bus : model.buses)
        machines += bus.kind == BusKind::Voltage;
    // The slack counts as one more machine: 400 substations have 99 voltage-holding ones, so each
    // is given a hundredth of the load.
    for (ModelBus &bus : model.buses)
        if (bus.kind == BusKind::Voltage) {
            bus.generation = Complex(load / (machines + 1), 0.0);
            bus.generationWeight = bus.generation.real();
        }
    return model;
}

} // namespace vostrel::bench
