#pragma once
// The sequence of operation of a device set through the stages of one fault: from each
// device's element currents in a stage, the time each element needs, which device opens first
// and when; the part of its time each element has run carries over into the next stage while
// the element stays picked up. Works on currents alone, so the case reader of the benchmark
// runs it on given currents as the engine runs it on a fault calculation's.

#include "engines/galdric/DeviceStages.h"

#include <array>
#include <vector>

namespace galdric {

inline constexpr int MaxElements = 4;
inline constexpr size_t MaxRelayBlocks = 4;

// Device statuses of a stage (ResultColumns.md).
enum DeviceStatus : int32_t {
  DeviceStable = 0,
  DeviceFailedDirectional = 2,   // no device of this engine is directional: never given
  DeviceNotInFaultPath = 5,
  DeviceTiming = 6,              // picked up, still timing at the stage's end
  DeviceZone1 = 7,               // reserved for distance zones: never given
  DeviceOperates = 8,            // trips in this stage; its switches open at the stage's end
  DeviceOperated = 9,            // tripped in an earlier stage
  DeviceUnstable = 20,           // load current over a pick-up (stability check, stage 0)
};

// Element (block) statuses.
enum ElementStatus : int32_t { ElementBelowPickup = 1, ElementOperates = 2, ElementTimingStatus = 3 };

struct ElementOutcome {
  double Amperes = 0;
  double Multiple = 0;              // over the first stage's pick-up
  double Time = NoOperationTime;    // the fastest stage's time at this current, from its start
  double Remaining = NoOperationTime; // what is left of it at the stage's start
  double FractionAfter = 0;         // operated at the stage's end, 0 to 1
  double RemainingAfter = NoOperationTime;
  int32_t Status = ElementBelowPickup;
};

struct DeviceOutcome {
  std::array<ElementOutcome, MaxElements> Elements{};
  double TripIn = NoOperationTime;  // from the stage's start to the trip signal
  double OpenIn = NoOperationTime;  // ... to its switches opening
  int32_t Status = DeviceNotInFaultPath;
};

struct StagePlan {
  double Duration = NoOperationTime; // NoOperationTime: nothing operates, the fault stays
  std::vector<DeviceOutcome> Devices;
  std::vector<int> Opening;          // devices whose switches open at the stage's end
  bool operates() const { return !Opening.empty(); }
};

// Element currents of every device in a stage, amperes, by element.
using DeviceCurrents = std::array<double, MaxElements>;

class OperatingTimes {
public:
  explicit OperatingTimes(const std::vector<Device> &devices);
  // A new fault: nothing has run.
  void reset();
  StagePlan plan(const std::vector<DeviceCurrents> &currents) const;
  // The same into a plan whose room is kept from stage to stage.
  void plan(const std::vector<DeviceCurrents> &currents, StagePlan &out) const;
  // Carries the stage's running over: fractions, trips whose breaker is still opening, the
  // devices that opened.
  void advance(const StagePlan &plan);
  bool opened(int device) const { return state_[size_t(device)].Opened; }

private:
  struct DeviceState {
    std::array<std::vector<double>, MaxElements> Fraction; // per stage of each element
    double PendingOpen = -1;   // a trip given, its breaker still opening: seconds left
    bool Opened = false;
  };
  void planDevice(int d, const DeviceCurrents &currents, DeviceOutcome &out) const;

  const std::vector<Device> &devices_;
  std::vector<DeviceState> state_;
  // Per device and element: the least current at which any stage can operate (0: not known),
  // below which no stage is timed.
  std::vector<std::array<double, MaxElements>> floor_;
  // Per device: its elements' first pick-ups and their number, beside the floors so that the
  // elements nowhere near picking up are passed over without reaching their stages.
  std::vector<std::array<double, MaxElements>> firstPickup_;
  std::vector<int> elementCount_;
  // The devices whose state the last fault changed: a new fault starts only these again.
  std::vector<int> touched_;
  std::vector<char> isTouched_;
};

// The seconds a device's switches take to open after its trip: the slowest of its links'.
double BreakerSeconds(const Device &device);

} // namespace galdric
