#pragma once
// The protection devices as the engine's core works with them: plain lists of elements and
// their stages, each stage a curve that turns the element's primary current into an operating
// time. The entries build them from the device records (DeviceRecords.h); the case reader of
// the benchmark hands the same through the records too.

#include "engines/curves/CurveArithmetic.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace galdric {

enum class StageLaw : uint8_t { Inverse, Equation, MultiPoint, DefiniteTime, Instantaneous, Characteristic };

// Seconds at primary amperes, NoOperationTime where the stage does not operate.
using StageTimeFunction = std::function<double(double)>;

// One stage of an element. Inverse and equation laws run from MinMultiple of the pick-up and
// are flat above MaxMultiple; a multi-point curve holds log10 amperes and log10 seconds. A
// characteristic is a stage of a multi-stage device as the network's device instance times it
// (its curve, minimum time, current limit and cut-off together); its pick-up is for the results.
struct StageCurve {
  StageLaw Law = StageLaw::Inverse;
  double PickupA = 0;        // primary amperes
  double Setting = 1;        // the multiple of the CT rating the pick-up stands for
  double TimeMultiplier = 1; // inverse and equation laws: TM; definite time and instantaneous: seconds
  TInverseLaw Inverse;
  double MinMultiple = 1.01;
  double MaxMultiple = 20;
  std::shared_ptr<const TCurveEquation> Equation;
  std::vector<float> LogX, LogY;
  double FirstAmperes = 0;   // a multi-point curve: its first point's current (none below)
  std::shared_ptr<const StageTimeFunction> Characteristic;

  // Seconds at a primary current; NoOperationTime below the pick-up.
  double TimeAt(double amperes) const;
};

// What an element measures.
enum class Quantity : uint8_t { PhaseA, PhaseB, PhaseC, Residual };

struct DeviceElement {
  Quantity Measures = Quantity::PhaseA;
  std::vector<StageCurve> Stages;
};

// The device kinds, in the order their results are handed out.
enum class DeviceKind : uint8_t { Relay, TripUnit, Fuse, Mccb, CbWithIntRelay, CbWithDirectRelease, Arc, Mcb };
inline constexpr int DeviceKindCount = 8;

// An element the device opens when it operates: a switch on a branch or a bus section.
struct SwitchLink {
  int32_t Seqno = 0;
  int32_t TypeCode = 0;
  int32_t ParentSeq = 0;     // the branch it stands on (a bus section: itself)
  int32_t ParentTc = 0;      // a bus section: 10
  int32_t Busbar = 0;
  double BreakerSeconds = 0; // from the trip signal to the opening
};

struct Device {
  DeviceKind Kind = DeviceKind::Relay;
  int32_t Seqno = 0;
  std::string Name;
  int32_t ParentTc = 0;      // the element whose current it measures, at Busbar
  int32_t ParentSeq = 0;
  int32_t Busbar = 0;
  double RatingA = 0;        // CT rating, sensor rating or the fuse's rating
  std::vector<DeviceElement> Elements; // a relay: up to 4 blocks; a fuse: L1, L2, L3
  std::vector<SwitchLink> Links;
};

// A cable's adiabatic withstand.
struct CableWithstand {
  int32_t Seqno = 0;
  double RatingA = 0;        // the circuit rating
  double I2t = 0;            // A²s the conductors take from their initial to their final temperature
  double CurrentAt10s() const;
};

} // namespace galdric
