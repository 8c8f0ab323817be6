#include "harmonics/core/IMProfiles.h"

#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "protection/models/core/MpCurveData.h"

#include <QStringList>

#include <cmath>

namespace {

constexpr double IMSlipStep = 2.0 / 1023.0;
constexpr int IMUnitsPerUnit = 1;
constexpr int IMUnitsOhms = 2;

const QString IMRule = QStringLiteral("!============================================");

} // namespace

bool TIMEquivalentCircuit::Complete() const {
  return Xs > 0 && Xm > 0 && X2Running > 0 && X2Locked > 0 && R2Running > 0 && R2Locked > 0;
}

TIMProfiles::TIMProfiles() : FPoints(PointCount) {}

size_t TIMProfiles::Index(int i) {
  if (i < 1 || i > PointCount)
    throw EIMProfiles(QStringLiteral("TIMProfiles: point %1 is outside 1 to %2").arg(i).arg(PointCount));
  return size_t(i - 1);
}

void TIMProfiles::Clear() {
  for (TPoint &point : FPoints)
    point = TPoint();
}

double TIMProfiles::RotorValue(const TMPCurveData *curve, double slip, double speed, double running,
                               double locked) const {
  if (curve && curve->GetCount() > 0)
    return curve->YValue(speed * 100) * FUnitsFactor;
  if (slip > FBreakpointSlip)
    return running + std::sqrt((slip - FBreakpointSlip) / (1 - FBreakpointSlip)) * (locked - running);
  return running;
}

void TIMProfiles::CalculatePoint(TPoint &point, const TComplex &voltage, const TComplex &statorZ,
                                 const TComplex &magnetisingZ, const TComplex &rotorZ) const {
  // The rotor branch in parallel with the magnetising branch, behind the stator.
  TComplex product, sum, parallel, input;
  product.Multiply({magnetisingZ, rotorZ});
  sum.Sum({magnetisingZ, rotorZ});
  parallel.Divide(product, sum);
  input.Sum({statorZ, parallel});
  point.Current.Divide(voltage, input);
  // The rotor current by the current divider: the same as the air-gap voltage over the rotor
  // branch, without dividing by a rotor branch that a curve may bring to 0.
  TComplex share, rotorCurrent;
  share.Divide(magnetisingZ, sum);
  rotorCurrent.Multiply({point.Current, share});
  const double magnitude = double(rotorCurrent.Magnitude());
  point.Torque = magnitude * magnitude * double(rotorZ.Real());
  point.PowerFactor = double(std::cos(voltage.AngleRad() - point.Current.AngleRad()));
}

void TIMProfiles::Calculate(const TMPCurveData *rotorResistance, const TMPCurveData *rotorReactance,
                            const TComplex &voltage, const TIMEquivalentCircuit &circuit) {
  if (circuit.Units != IMUnitsPerUnit && circuit.Units != IMUnitsOhms)
    throw EIMProfiles(QStringLiteral("TIMProfiles.Calculate: Invalid impedance units - pu or ohms required"));
  if (circuit.Units == IMUnitsOhms && !(circuit.BaseKV > 0))
    throw EIMProfiles(QStringLiteral("TIMProfiles.Calculate: Base Voltage must be greater than 0"));
  FUnitsFactor = circuit.Units == IMUnitsOhms ? circuit.BaseMVA / (circuit.BaseKV * circuit.BaseKV) : 1;
  const double rs = circuit.Rs * FUnitsFactor, xs = circuit.Xs * FUnitsFactor, xm = circuit.Xm * FUnitsFactor;
  const double x2Running = circuit.X2Running * FUnitsFactor, x2Locked = circuit.X2Locked * FUnitsFactor;
  const double r2Running = circuit.R2Running * FUnitsFactor, r2Locked = circuit.R2Locked * FUnitsFactor;
  Clear();
  FBreakpointSlip = 0;
  if (!circuit.Complete() || !(FUnitsFactor > 0))
    return;
  FBreakpointSlip = r2Running / (xs + x2Running);
  const TComplex statorZ(rs, xs), magnetisingZ(0, xm);
  double slip = 1;
  for (TPoint &point : FPoints) {
    point.Slip = slip;
    point.Speed = 1 - slip;
    const double r2 = RotorValue(rotorResistance, slip, point.Speed, r2Running, r2Locked);
    const double x2 = RotorValue(rotorReactance, slip, point.Speed, x2Running, x2Locked);
    point.RotorImpedance = TComplex(r2, x2);
    CalculatePoint(point, voltage, statorZ, magnetisingZ, TComplex(r2 / slip, x2));
    slip -= IMSlipStep;
  }
}

QStringList TIMProfiles::CsvLines() const {
  const QString separator(ListSeparator());
  QStringList lines{IMRule, QStringLiteral("! Induction Machine Profiles."), QStringLiteral("! Each row represents..."),
                    QStringList{QStringLiteral("! Slip"), QStringLiteral("Speed"), QStringLiteral("Current"),
                                QStringLiteral("Torque"), QStringLiteral("Power Factor"),
                                QStringLiteral("Rotor Resistance"), QStringLiteral("Rotor Reactance")}
                        .join(separator),
                    IMRule};
  for (const TPoint &point : FPoints) {
    const double values[] = {point.Slip,
                             point.Speed,
                             double(point.Current.Magnitude()),
                             point.Torque,
                             point.PowerFactor,
                             double(point.RotorImpedance.Real()),
                             double(point.RotorImpedance.Imaginary())};
    QStringList fields;
    for (double value : values)
      fields << FloatToFixed6(value);
    lines << fields.join(separator);
  }
  return lines;
}
