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
    if (m < MinMultiple && !CurveValuesEqual(m, MinMultiple))
      return NoOperationTime;
    const double at = std::min(m, MaxMultiple);
    const double t = Law == StageLaw::Inverse ? InverseLawTime(Inverse, TimeMultiplier, at)
                                              : Equation->Evaluate(TimeMultiplier, at);
    return std::isfinite(t) && t >= 0 ? t : NoOperationTime;
  }
  case StageLaw::MultiPoint: {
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

OperatingTimes::OperatingTimes(const std::vector<Device> &devices) : devices_(devices) { reset(); }

void OperatingTimes::reset() {
  state_.assign(devices_.size(), DeviceState{});
  for (size_t d = 0; d < devices_.size(); ++d)
    for (size_t e = 0; e < devices_[d].Elements.size() && e < MaxElements; ++e)
      state_[d].Fraction[e].assign(devices_[d].Elements[e].Stages.size(), 0.0);
}

DeviceOutcome OperatingTimes::planDevice(int d, const DeviceCurrents &currents) const {
  const Device &device = devices_[size_t(d)];
  const DeviceState &state = state_[size_t(d)];
  DeviceOutcome out;
  if (state.Opened) {
    out.Status = DeviceOperated;
    return out;
  }
  bool pickedUp = false;
  for (size_t e = 0; e < device.Elements.size() && e < MaxElements; ++e) {
    const DeviceElement &element = device.Elements[e];
    ElementOutcome &eo = out.Elements[e];
    eo.Amperes = currents[e];
    if (!element.Stages.empty() && element.Stages[0].PickupA > 0)
      eo.Multiple = currents[e] / element.Stages[0].PickupA;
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
    return out;
  }
  if (pickedUp) {
    out.OpenIn = out.TripIn + BreakerSeconds(device);
    out.Status = DeviceTiming;
  }
  return out;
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
    plan.Devices[d] = planDevice(int(d), currents[d]);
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
      for (size_t s = 0; s < device.Elements[e].Stages.size(); ++s) {
        const double t = device.Elements[e].Stages[s].TimeAt(out.Elements[e].Amperes);
        double &fraction = state.Fraction[e][s];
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
