#include "engines/galdric/DeviceRecords.h"

#include <cmath>
#include <memory>

namespace galdric {

namespace {

[[noreturn]] void Refuse(const std::string &device, const std::string &what) {
  throw EngineCodedError(kErrorBadRecord, "device " + device + ": " + what);
}

double Positive(const std::string &device, const char *name, float value) {
  if (!std::isfinite(value) || !(value > 0))
    Refuse(device, std::string(name) + " must be a finite value above 0, not " + std::to_string(value));
  return value;
}

void CheckKind(const std::string &device, int32_t typeCode) {
  if (typeCode != ProtectionDeviceTypeCode)
    throw EngineCodedError(kErrorUnknownKind, "device " + device + ": type code " + std::to_string(typeCode) +
                                                  " is not a protection device's (11)");
}

std::vector<SwitchLink> Links(const std::string &device, int32_t count, const TProtLinkRec *links) {
  if (count < 0 || (count > 0 && !links))
    Refuse(device, "link count " + std::to_string(count) + " without its links");
  std::vector<SwitchLink> out;
  for (int32_t i = 0; i < count; ++i) {
    const TProtLinkRec &l = links[i];
    if (!std::isfinite(l.RealVal3) || l.RealVal3 < 0)
      Refuse(device, "the breaker time of link " + std::to_string(i + 1) + " is not a time");
    out.push_back({l.Seqno, l.TypeCode, l.ParentSeq, l.ParentTc, l.Busbar1, l.RealVal3 / 1000.0});
  }
  return out;
}

// The phase and the earth curve of a relay, and the elements its flags set.
struct RelayCurves {
  StageCurve Phase, Earth;
  bool HasPhase = true, HasEarth = true;
};

Quantity QuantityOfFlag(int32_t flag) {
  switch (flag) {
  case 1:
    return Quantity::PhaseA;
  case 4:
    return Quantity::PhaseB;
  case 2:
    return Quantity::PhaseC;
  default:
    return Quantity::Residual;
  }
}

std::vector<DeviceElement> RelayElements(const std::string &device, int32_t flags, const RelayCurves &curves) {
  if (flags <= 0 || flags > 127)
    Refuse(device, "stage flags " + std::to_string(flags) + " set no element");
  std::vector<DeviceElement> elements;
  for (int32_t flag : RelayBlockFlags) {
    if (!(flags & flag))
      continue;
    if (elements.size() == MaxRelayBlocks)
      Refuse(device, "the relay has more than 4 elements");
    const Quantity q = QuantityOfFlag(flag);
    const bool phase = q != Quantity::Residual;
    if (phase ? !curves.HasPhase : !curves.HasEarth)
      Refuse(device, std::string("the ") + (phase ? "phase" : "earth") + " curve its elements need is missing");
    elements.push_back({q, {phase ? curves.Phase : curves.Earth}});
  }
  return elements;
}

StageCurve InverseStage(const std::string &device, double ct, float setting, float tm, float k, float alpha,
                        float minMultiple, float maxMultiple) {
  StageCurve c;
  c.Law = StageLaw::Inverse;
  c.Setting = Positive(device, "the current setting", setting);
  c.PickupA = ct * c.Setting;
  c.TimeMultiplier = Positive(device, "the time multiplier", tm);
  c.Inverse = {Positive(device, "the curve constant", k), Positive(device, "the curve index", alpha), 0};
  if (minMultiple > 0 && std::isfinite(minMultiple))
    c.MinMultiple = minMultiple;
  if (maxMultiple > c.MinMultiple && std::isfinite(maxMultiple))
    c.MaxMultiple = maxMultiple;
  return c;
}

// What every record gives alike: the device's identity and where it measures.
template <typename Record>
Device DevicePlace(DeviceKind kind, const Record &r, int32_t parentTc, int32_t parentSeq) {
  Device d;
  d.Kind = kind;
  d.Seqno = r.Seqno;
  d.Name = FixedText(r.ElementName, NameWidth);
  CheckKind(d.Name, r.TypeCode);
  d.ParentTc = parentTc;
  d.ParentSeq = parentSeq;
  d.Busbar = r.Busbar1;
  return d;
}

Device RelayHead(const TRelayHead &h) {
  Device d = DevicePlace(DeviceKind::Relay, h, h.ParentTc, h.ParentSeq);
  d.RatingA = Positive(d.Name, "the CT rating", h.RealVal2);
  d.Links = Links(d.Name, h.LinkCount, h.Links);
  return d;
}

StageCurve MpRelayStage(const std::string &device, const TMpCurveRec *curve, double ct, float setting, float factor) {
  const double pickup = ct * Positive(device, "the current setting", setting);
  const double scale = Positive(device, "the curve factor", factor);
  if (curve->Count < 0 || curve->Count > CurvePoints)
    Refuse(device, "a curve holds 0 to 50 points, not " + std::to_string(curve->Count));
  float amperes[CurvePoints], seconds[CurvePoints];
  for (int i = 0; i < curve->Count; ++i) {
    amperes[i] = float(curve->X[i] * pickup);
    seconds[i] = float(curve->Y[i] * scale);
  }
  StageCurve c = MultiPointStage(device, amperes, seconds, curve->Count, pickup);
  c.Setting = setting;
  return c;
}

} // namespace

std::string FixedText(const char *field, int width) {
  std::string text(field, size_t(width));
  const size_t zero = text.find('\0');
  if (zero != std::string::npos)
    text.resize(zero);
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

StageCurve MultiPointStage(const std::string &device, const float *amperes, const float *seconds, int count,
                           double pickupA) {
  if (count < 0 || count > CurvePoints)
    Refuse(device, "a curve holds 0 to 50 points, not " + std::to_string(count));
  StageCurve c;
  c.Law = StageLaw::MultiPoint;
  // A curve without points never operates.
  c.PickupA = pickupA > 0 ? pickupA : count > 0 ? amperes[0] : 0.0;
  for (int i = 0; i < count; ++i) {
    if (!(amperes[i] > 0) || !(seconds[i] > 0) || !std::isfinite(amperes[i]) || !std::isfinite(seconds[i]))
      Refuse(device, "curve point " + std::to_string(i + 1) + " needs a current and a time above 0");
    if (i > 0 && !(amperes[i] > amperes[i - 1]))
      Refuse(device, "the currents of the curve must rise from point to point");
    if (i == 0)
      c.FirstAmperes = amperes[0];
    c.LogX.push_back(float(std::log10(amperes[i])));
    c.LogY.push_back(float(std::log10(seconds[i])));
  }
  return c;
}

Device DeviceFromStdRelay(const TStdRelayRec &rec) {
  Device d = RelayHead(rec.Head);
  const int32_t flags = rec.Head.StageFlags;
  RelayCurves curves;
  const bool phase = flags & (1 | 2 | 4), earth = flags & ~(1 | 2 | 4);
  curves.HasPhase = phase;
  curves.HasEarth = earth;
  if (phase)
    curves.Phase = InverseStage(d.Name, d.RatingA, rec.RealVal5, rec.RealVal6, rec.LibRealVal2, rec.LibRealVal3,
                                rec.LibRealVal7, rec.LibRealVal6);
  if (earth)
    curves.Earth = InverseStage(d.Name, d.RatingA, rec.RealVal7, rec.RealVal8, rec.LibRealVal4, rec.LibRealVal5,
                                rec.LibRealVal7, rec.LibRealVal6);
  d.Elements = RelayElements(d.Name, flags, curves);
  return d;
}

Device DeviceFromEquRelay(const TEquRelayRec &rec) {
  Device d = RelayHead(rec.Head);
  auto equation = std::make_shared<TCurveEquation>();
  equation->SetText(FixedText(rec.Equation, EquationWidth));
  if (!equation->Parsed()) {
    try {
      equation->Evaluate(1, 2);
    } catch (const TCurveEquationError &e) {
      Refuse(d.Name, std::string("the relay equation: ") + e.what());
    }
  }
  const int32_t flags = rec.Head.StageFlags;
  RelayCurves curves;
  curves.HasPhase = flags & (1 | 2 | 4);
  curves.HasEarth = flags & ~(1 | 2 | 4);
  auto stage = [&](float setting, float tm) {
    StageCurve c;
    c.Law = StageLaw::Equation;
    c.Equation = equation;
    c.Setting = Positive(d.Name, "the current setting", setting);
    c.PickupA = d.RatingA * c.Setting;
    c.TimeMultiplier = Positive(d.Name, "the time setting", tm);
    if (rec.LibRealVal8 > 0 && std::isfinite(rec.LibRealVal8))
      c.MinMultiple = rec.LibRealVal8;
    if (rec.LibRealVal9 > c.MinMultiple && std::isfinite(rec.LibRealVal9))
      c.MaxMultiple = rec.LibRealVal9;
    return c;
  };
  if (curves.HasPhase)
    curves.Phase = stage(rec.RealVal5, rec.RealVal6);
  if (curves.HasEarth)
    curves.Earth = stage(rec.RealVal7, rec.RealVal8);
  d.Elements = RelayElements(d.Name, flags, curves);
  return d;
}

Device DeviceFromMpRelay(const TMpRelayRec &rec) {
  Device d = RelayHead(rec.Head);
  RelayCurves curves;
  curves.HasPhase = rec.FirstCurve != nullptr;
  curves.HasEarth = rec.SecondCurve != nullptr;
  if (curves.HasPhase)
    curves.Phase = MpRelayStage(d.Name, rec.FirstCurve, d.RatingA, rec.RealVal5, rec.FirstFactor);
  if (curves.HasEarth)
    curves.Earth = MpRelayStage(d.Name, rec.SecondCurve, d.RatingA, rec.RealVal7, rec.SecondFactor);
  d.Elements = RelayElements(d.Name, rec.Head.StageFlags, curves);
  return d;
}

Device DeviceFromMsRelay(const TMsRelayRec &rec, std::vector<DeviceElement> elements) {
  Device d = DevicePlace(DeviceKind::Relay, rec, rec.ParentTc, rec.ParentSeq);
  d.RatingA = Positive(d.Name, "the CT rating", rec.RealVal2);
  d.Links = Links(d.Name, rec.LinkCount, rec.Links);
  if (elements.empty() || elements.size() > MaxRelayBlocks)
    Refuse(d.Name, "a multi-stage relay has 1 to 4 elements, not " + std::to_string(elements.size()));
  d.Elements = std::move(elements);
  return d;
}

Device DeviceFromTripUnit(const TTripUnitRec &rec, std::vector<DeviceElement> elements) {
  Device d = DevicePlace(DeviceKind::TripUnit, rec, rec.BreakerParentTc, rec.BreakerParentSeq);
  d.RatingA = Positive(d.Name, "the sensor rating", rec.RealVal2);
  if (!std::isfinite(rec.BreakerLibRealVal3) || rec.BreakerLibRealVal3 < 0)
    Refuse(d.Name, "the breaker's opening time is not a time");
  // A breaker whose curves include its opening time adds none.
  const double breaker = rec.BreakerLibIntVal3 == 1 ? 0.0 : rec.BreakerLibRealVal3 / 1000.0;
  d.Links.push_back({rec.BreakerSeqno, rec.BreakerTypeCode, rec.BreakerParentSeq, rec.BreakerParentTc, rec.Busbar1,
                     breaker});
  if (elements.empty() || elements.size() > MaxRelayBlocks)
    Refuse(d.Name, "a trip unit has 1 to 4 elements, not " + std::to_string(elements.size()));
  d.Elements = std::move(elements);
  return d;
}

std::vector<DeviceElement> MultiStageElements(const std::string &device, int32_t flags, bool earth,
                                              const std::vector<StageCurve> &stages) {
  if (flags < 0 || flags > 127)
    Refuse(device, "stage flags " + std::to_string(flags) + " are not those of a relay");
  std::vector<DeviceElement> elements;
  if (flags == 0) {
    if (earth)
      elements.push_back({Quantity::Residual, stages});
    else
      for (Quantity q : {Quantity::PhaseA, Quantity::PhaseB, Quantity::PhaseC})
        elements.push_back({q, stages});
    return elements;
  }
  for (int32_t flag : RelayBlockFlags) {
    if (!(flags & flag))
      continue;
    if (elements.size() == MaxRelayBlocks)
      Refuse(device, "the relay has more than 4 elements");
    elements.push_back({QuantityOfFlag(flag), stages});
  }
  return elements;
}

Device DeviceFromNonIdmt(const TNonIdmtDeviceRec &rec, DeviceKind kind) {
  Device d = DevicePlace(kind, rec, rec.ParentTc, rec.ParentSeq);
  d.RatingA = Positive(d.Name, "the rating", rec.Setting);
  if (!rec.Curve)
    Refuse(d.Name, "the device has no curve");
  const TMpCurveRec &curve = *rec.Curve;
  if (curve.Count < 0 || curve.Count > CurvePoints)
    Refuse(d.Name, "a curve holds 0 to 50 points, not " + std::to_string(curve.Count));
  float amperes[CurvePoints], seconds[CurvePoints];
  for (int i = 0; i < curve.Count; ++i) {
    amperes[i] = curve.X[i];
    seconds[i] = curve.Y[i];
  }
  const StageCurve stage = MultiPointStage(d.Name, amperes, seconds, curve.Count, 0);
  // The device opens its own circuit: the element it stands on, at its busbar.
  d.Links.push_back({d.Seqno, ProtectionDeviceTypeCode, d.ParentSeq, d.ParentTc, d.Busbar, 0.0});
  for (Quantity q : {Quantity::PhaseA, Quantity::PhaseB, Quantity::PhaseC})
    d.Elements.push_back({q, {stage}});
  return d;
}

} // namespace galdric
