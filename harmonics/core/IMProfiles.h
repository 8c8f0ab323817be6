#pragma once

#include "harmonics/core/Complex.h"
#include "platform/base/Exception.h"

#include <QStringList>

#include <vector>

class TMPCurveData;

KAVRO_EXCEPTION(EIMProfiles, Exception)

// The equivalent circuit of an induction machine as its library row holds it: the impedances
// in the units chosen (1 per unit, 2 ohms on the base kV and MVA).
struct TIMEquivalentCircuit {
  double Rs = 0;
  double Xs = 0;
  double Xm = 0;
  double X2Running = 0;
  double X2Locked = 0;
  double R2Running = 0;
  double R2Locked = 0;
  double BaseKV = 0;
  double BaseMVA = 0;
  int Units = 1;

  // The reactances and the rotor values are all above 0, as the profiles need them.
  bool Complete() const;
};

// The steady-state profiles of an induction machine over its whole speed range: stator
// current, electrical torque, power factor and rotor impedance at 1024 slips from 1
// (standstill) down to -1 (twice synchronous speed), per unit on the machine's base. Points
// are numbered from 1 to PointCount.
class TIMProfiles {
public:
  static constexpr int PointCount = 1024;

  TIMProfiles();

  // Computes every profile at the supply voltage. The rotor curves (rotor resistance and
  // reactance in per unit against speed in percent) may be null or empty; where they have
  // points they replace the rotor values. Units other than per unit or ohms, and ohms on a
  // base voltage not above 0, raise EIMProfiles; a circuit whose reactances or rotor values
  // are not all above 0 has no profiles, and gives all of them 0.
  void Calculate(const TMPCurveData *rotorResistance, const TMPCurveData *rotorReactance, const TComplex &voltage,
                 const TIMEquivalentCircuit &circuit);
  void Clear();

  double Slip(int i) const { return FPoints[Index(i)].Slip; }
  double Speed(int i) const { return FPoints[Index(i)].Speed; }
  const TComplex &Current(int i) const { return FPoints[Index(i)].Current; }
  double Torque(int i) const { return FPoints[Index(i)].Torque; }
  double PowerFactor(int i) const { return FPoints[Index(i)].PowerFactor; }
  const TComplex &RotorImpedance(int i) const { return FPoints[Index(i)].RotorImpedance; }
  double BreakpointSlip() const { return FBreakpointSlip; }

  // The profiles as the lines of a CSV file: a commented heading, then one row a point of
  // slip, speed, current magnitude, torque, power factor, rotor resistance and reactance.
  QStringList CsvLines() const;

private:
  struct TPoint {
    double Slip = 0;
    double Speed = 0;
    TComplex Current;
    double Torque = 0;
    double PowerFactor = 0;
    TComplex RotorImpedance;
  };
  // The rotor impedance at a slip: from a curve where given, otherwise the running value up
  // to the breakpoint slip, rising with the root of the slip beyond it to the locked value.
  double RotorValue(const TMPCurveData *curve, double slip, double speed, double running, double locked) const;
  void CalculatePoint(TPoint &point, const TComplex &voltage, const TComplex &statorZ, const TComplex &magnetisingZ,
                      const TComplex &rotorZ) const;
  static size_t Index(int i);

  std::vector<TPoint> FPoints;
  double FBreakpointSlip = 0;
  double FUnitsFactor = 1;
};
