#include "engines/galdric/OperatingTimes.h"

#include <algorithm>
#include <cmath>

namespace galdric {

namespace {

// Two times within a microsecond operate together.
constexpr double TimeTolerance = 1e-6;

} // namespace

double StageCurve::TimeAt(double amperes) const {
  if (!(amperes > 0) || !(PickupA > 0))
    return NoOperationTime;
  const double m = amperes / PickupA;
  switch (Law) {
  case StageLaw::Inverse:
  case StageLaw::Equation: {
    // Well below the least multiple (most elements, most of the time) nothing is worked out.
    if (m < MinMultiple && (m < 0.999 * MinMultiple || !CurveValuesEqual(m, MinMultiple)))
      return NoOperationTime;
    const double at = std::min(m, MaxMultiple);
    const double t = Law == StageLaw::Inverse ? InverseLawTime(Inverse, TimeMultiplier, at)
                                              : Equation->Evaluate(TimeMultiplier, at);
    return std::isfinite(t) && t >= 0 ? t : NoOperationTime;
  }
  case StageLaw::MultiPoint: {
    if (amperes < FirstAmperes)
      return NoOperationTime;
    int segment = 1;
    return LogLogTime(LogX.data(), LogY.data(), int(LogX.size()), amperes, segment, true);
  }
  case StageLaw::DefiniteTime:
  case StageLaw::Instantaneous:
    return m >= 1 || CurveValuesEqual(m, 1) ? TimeMultiplier : NoOperationTime;
  case StageLaw::Characteristic: {
    const double t = Characteristic ? (*Characteristic)(amperes) : NoOperationTime;
    return std::isfinite(t) && t >= 0 && t < NoOperationTime ? t : NoOperationTime;
  }
  }
  return NoOperationTime;
}

double CableWithstand::CurrentAt10s() const { return std::sqrt(I2t / 10); }

double BreakerSeconds(const Device &device) {
  double slowest = 0;
  for (const SwitchLink &link : device.Links)
    slowest = std::max(slowest, link.BreakerSeconds);
  return slowest;
}

namespace {

// The least current at which the stage can give a time: below it TimeAt gives none.
double LeastOperatingCurrent(const StageCurve &c) {
  switch (c.Law) {
  case StageLaw::Inverse:
  case StageLaw::Equation:
    return c.PickupA * c.MinMultiple * 0.999;
  case StageLaw::MultiPoint:
    return c.FirstAmperes;
  case StageLaw::DefiniteTime:
  case StageLaw::Instantaneous:
    return c.PickupA * 0.999;
  case StageLaw::Characteristic:
    return 0;
  }
  return 0;
}

} // namespace

OperatingTimes::OperatingTimes(const std::vector<Device> &devices) : devices_(devices) {
  state_.resize(devices_.size());
  floor_.assign(devices_.size(), {});
  firstPickup_.assign(devices_.size(), {});
  elementCount_.assign(devices_.size(), 0);
  isTouched_.assign(devices_.size(), 1);
  touched_.clear();
  for (size_t d = 0; d < devices_.size(); ++d) {
    touched_.push_back(int(d));
    elementCount_[d] = int(std::min(devices_[d].Elements.size(), size_t(MaxElements)));
    for (size_t e = 0; e < devices_[d].Elements.size() && e < MaxElements; ++e) {
      const std::vector<StageCurve> &stages = devices_[d].Elements[e].Stages;
      firstPickup_[d][e] = stages.empty() ? 0.0 : stages[0].PickupA;
      double least = stages.empty() ? NoOperationTime : LeastOperatingCurrent(stages[0]);
      for (const StageCurve &c : stages)
        least = std::min(least, LeastOperatingCurrent(c));
      floor_[d][e] = least;
    }
  }
  reset();
}

void OperatingTimes::reset() {
  // Only the devices the last fault changed start again; the room of their lists is kept.
  for (int d : touched_) {
    DeviceState &state = state_[size_t(d)];
    state.PendingOpen = -1;
    state.Opened = false;
    for (size_t e = 0; e < MaxElements; ++e) {
      const size_t stages = e < devices_[size_t(d)].Elements.size() ? devices_[size_t(d)].Elements[e].Stages.size() : 0;
      state.Fraction[e].assign(stages, 0.0);
    }
    isTouched_[size_t(d)] = 0;
  }
  touched_.clear();
}

void OperatingTimes::planDevice(int d, const DeviceCurrents &currents, DeviceOutcome &out) const {
  const Device &device = devices_[size_t(d)];
  const DeviceState &state = state_[size_t(d)];
  out.TripIn = out.OpenIn = NoOperationTime;
  out.Status = DeviceNotInFaultPath;
  for (ElementOutcome &eo : out.Elements)
    eo = ElementOutcome{};
  if (state.Opened) {
    out.Status = DeviceOperated;
    return;
  }
  bool pickedUp = false;
  const std::array<double, MaxElements> &floor = floor_[size_t(d)], &pickup = firstPickup_[size_t(d)];
  for (size_t e = 0; e < size_t(elementCount_[size_t(d)]); ++e) {
    ElementOutcome &eo = out.Elements[e];
    eo.Amperes = currents[e];
    if (pickup[e] > 0)
      eo.Multiple = currents[e] / pickup[e];
    if (currents[e] < floor[e])
      continue;
    const DeviceElement &element = device.Elements[e];
    for (size_t s = 0; s < element.Stages.size(); ++s) {
      const double t = element.Stages[s].TimeAt(currents[e]);
      if (t >= NoOperationTime)
        continue;
      eo.Time = std::min(eo.Time, t);
      eo.Remaining = std::min(eo.Remaining, (1.0 - state.Fraction[e][s]) * t);
    }
    if (eo.Time < NoOperationTime) {
      pickedUp = true;
      eo.Status = ElementTimingStatus;
      out.TripIn = std::min(out.TripIn, eo.Remaining);
    }
  }
  if (state.PendingOpen >= 0) {
    // The trip was given in an earlier stage: the breaker opens whatever the current now.
    out.TripIn = 0;
    out.OpenIn = state.PendingOpen;
    out.Status = DeviceTiming;
    return;
  }
  if (pickedUp) {
    out.OpenIn = out.TripIn + BreakerSeconds(device);
    out.Status = DeviceTiming;
  }
}

StagePlan OperatingTimes::plan(const std::vector<DeviceCurrents> &currents) const {
  StagePlan out;
  plan(currents, out);
  return out;
}

void OperatingTimes::plan(const std::vector<DeviceCurrents> &currents, StagePlan &plan) const {
  plan.Duration = NoOperationTime;
  plan.Opening.clear();
  plan.Devices.resize(devices_.size());
  for (size_t d = 0; d < devices_.size(); ++d) {
    planDevice(int(d), currents[d], plan.Devices[d]);
    plan.Duration = std::min(plan.Duration, plan.Devices[d].OpenIn);
  }
  const bool ends = plan.Duration < NoOperationTime;
  for (size_t d = 0; d < devices_.size(); ++d) {
    DeviceOutcome &out = plan.Devices[d];
    if (out.Status != DeviceTiming)
      continue;
    const bool opens = ends && out.OpenIn <= plan.Duration + TimeTolerance;
    if (opens) {
      out.Status = DeviceOperates;
      plan.Opening.push_back(int(d));
    }
    for (size_t e = 0; e < MaxElements; ++e) {
      ElementOutcome &eo = out.Elements[e];
      if (eo.Status != ElementTimingStatus)
        continue;
      const double ran = ends ? plan.Duration : 0.0;
      if (eo.Remaining <= ran + TimeTolerance) {
        eo.Status = ElementOperates;
        eo.FractionAfter = 1;
        eo.RemainingAfter = 0;
      } else {
        eo.RemainingAfter = eo.Remaining - ran;
        eo.FractionAfter = 1.0 - eo.RemainingAfter / eo.Time;
      }
    }
  }
}

void OperatingTimes::advance(const StagePlan &plan) {
  const double ran = plan.Duration < NoOperationTime ? plan.Duration : 0.0;
  for (size_t d = 0; d < devices_.size(); ++d) {
    DeviceState &state = state_[d];
    const DeviceOutcome &out = plan.Devices[d];
    if (state.Opened)
      continue;
    if (out.Status == DeviceNotInFaultPath && state.PendingOpen < 0 && !isTouched_[d])
      continue; // nothing picked up and nothing carried: its state stays as it is, all 0
    if (!isTouched_[d]) {
      isTouched_[d] = 1;
      touched_.push_back(int(d));
    }
    if (out.Status == DeviceOperates) {
      state.Opened = true;
      state.PendingOpen = -1;
      continue;
    }
    if (state.PendingOpen >= 0) {
      state.PendingOpen = std::max(0.0, state.PendingOpen - ran);
      continue;
    }
    const Device &device = devices_[d];
    bool tripped = false;
    for (size_t e = 0; e < device.Elements.size() && e < MaxElements; ++e) {
      const ElementOutcome &eo = out.Elements[e];
      std::vector<double> &fractions = state.Fraction[e];
      if (eo.Time >= NoOperationTime) {
        // No stage picked up: every one drops off.
        std::fill(fractions.begin(), fractions.end(), 0.0);
        continue;
      }
      for (size_t s = 0; s < fractions.size(); ++s) {
        // A single stage's time is the element's, worked out already.
        const double t = fractions.size() == 1 ? eo.Time : device.Elements[e].Stages[s].TimeAt(eo.Amperes);
        double &fraction = fractions[s];
        // An element that drops off resets; one still picked up carries its part over.
        fraction = t >= NoOperationTime ? 0.0 : std::min(1.0, fraction + ran / t);
        tripped = tripped || fraction >= 1.0 - 1e-9;
      }
    }
    if (tripped)
      state.PendingOpen = std::max(0.0, out.OpenIn - ran);
  }
}

} // namespace galdric
