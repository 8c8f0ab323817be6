#include "harmonics/core/IMProfiles.h"

#include "office/foundation/DelimitedString.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/HandInductionMotor.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

namespace {

const TComplex IMTestVoltage(1, 0);

// Standstill, slip 1, rotor 0.05 + j0.15:
//   Zm Zr / (Zm + Zr) = j3 (0.05 + j0.15) / (0.05 + j3.15) = (-0.45 + j0.15) / (0.05 + j3.15)
//                     = (0.45 + j1.425) / 9.925 = 0.0453401 + j0.1435768
//   Zin = 0.0553401 + j0.2435768, |Zin| = 0.2497843, so I = 4.003454 and PF = 0.0553401 / 0.2497843
//   = 0.221551; |I2| = |I| 3 / |0.05 + j3.15| = 3.812332, torque = |I2|² 0.05 = 0.726694.
// At point 462, slip 101/1023 = 0.0987292 (below the breakpoint), rotor 0.02/slip + j0.1
//   = 0.2025743 + j0.1: Zin = 0.1989091 + j0.2091187, I = 3.464889, PF = 0.689198,
//   torque = |I2|² 0.02 / slip = 2.267939.
struct THandPoint {
  int Point;
  double Current;
  double Torque;
  double PowerFactor;
};

} // namespace

TEST(IMProfilesTest, StandstillAndBreakpointMatchTheHandCalculation) {
  TIMProfiles profiles;
  profiles.Calculate(nullptr, nullptr, IMTestVoltage, HandInductionMotor());
  EXPECT_NEAR(profiles.BreakpointSlip(), 0.1, 1e-12);
  for (const THandPoint &c : {THandPoint{1, 4.003454, 0.726694, 0.221551}, THandPoint{462, 3.464889, 2.267939, 0.689198}}) {
    SCOPED_TRACE(c.Point);
    EXPECT_NEAR(double(profiles.Current(c.Point).Magnitude()), c.Current, 2e-6);
    EXPECT_NEAR(profiles.Torque(c.Point), c.Torque, 2e-6);
    EXPECT_NEAR(profiles.PowerFactor(c.Point), c.PowerFactor, 2e-6);
  }
}

TEST(IMProfilesTest, SlipsStepFromStandstillToTwiceSynchronousSpeedWithoutReachingZero) {
  TIMProfiles profiles;
  profiles.Calculate(nullptr, nullptr, IMTestVoltage, HandInductionMotor());
  const struct {
    int Point;
    double Slip;
  } cases[] = {{1, 1}, {512, 1.0 / 1023}, {513, -1.0 / 1023}, {1024, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Point);
    EXPECT_NEAR(profiles.Slip(c.Point), c.Slip, 1e-12);
    EXPECT_NEAR(profiles.Speed(c.Point), 1 - c.Slip, 1e-12);
  }
  EXPECT_NEAR(profiles.Slip(512), 0.00098, 0.000005);
  EXPECT_NEAR(profiles.Slip(513), -0.00098, 0.000005);
  // Above synchronous speed the machine generates: the torque turns negative.
  EXPECT_LT(profiles.Torque(513), 0);
}

TEST(IMProfilesTest, WithoutCurvesTheRotorResistanceIsTheRunningValueUpToTheBreakpoint) {
  TIMProfiles profiles;
  profiles.Calculate(nullptr, nullptr, IMTestVoltage, HandInductionMotor());
  EXPECT_DOUBLE_EQ(profiles.RotorImpedance(1).Real(), 0.05);
  EXPECT_DOUBLE_EQ(profiles.RotorImpedance(1).Imaginary(), 0.15);
  for (int i = 1; i <= TIMProfiles::PointCount; ++i) {
    if (profiles.Slip(i) > 0.1)
      continue;
    ASSERT_DOUBLE_EQ(profiles.RotorImpedance(i).Real(), 0.02) << i;
    ASSERT_DOUBLE_EQ(profiles.RotorImpedance(i).Imaginary(), 0.1) << i;
  }
  // Point 461, slip 103/1023, lies just above: 0.02 + sqrt((103/1023 - 0.1) / 0.9) 0.03.
  EXPECT_NEAR(profiles.RotorImpedance(461).Real(), 0.02 + std::sqrt((103.0 / 1023 - 0.1) / 0.9) * 0.03, 1e-12);
}

TEST(IMProfilesTest, RotorCurvesGiveTheRotorValuesAgainstSpeedInPercent) {
  TMpChartData_RR resistance;
  resistance.AddPoint(0, 0.05);
  resistance.AddPoint(100, 0.02);
  TMpChartData_RX reactance;
  reactance.AddPoint(0, 0.15);
  reactance.AddPoint(100, 0.1);
  TIMProfiles profiles;
  profiles.Calculate(&resistance, &reactance, IMTestVoltage, HandInductionMotor());
  // At standstill the curves give the locked values: the hand calculation above.
  EXPECT_NEAR(double(profiles.Current(1).Magnitude()), 4.003454, 2e-6);
  EXPECT_NEAR(profiles.Torque(1), 0.726694, 2e-6);
  for (int i : {300, 700}) {
    const double speed = std::min(profiles.Speed(i), 1.0);
    EXPECT_NEAR(profiles.RotorImpedance(i).Real(), 0.05 - 0.03 * speed, 1e-12) << i;
    EXPECT_NEAR(profiles.RotorImpedance(i).Imaginary(), 0.15 - 0.05 * speed, 1e-12) << i;
  }
}

TEST(IMProfilesTest, OhmsOnTheMachineBaseGiveThePerUnitProfiles) {
  // 11 kV, 1.21 MVA: Zbase = 100 ohms, so ohms 100 times the per-unit values.
  TIMEquivalentCircuit ohms = HandInductionMotor();
  for (double *value : {&ohms.Rs, &ohms.Xs, &ohms.Xm, &ohms.R2Running, &ohms.X2Running, &ohms.R2Locked, &ohms.X2Locked})
    *value *= 100;
  ohms.Units = 2;
  ohms.BaseKV = 11;
  ohms.BaseMVA = 1.21;
  TIMProfiles profiles;
  profiles.Calculate(nullptr, nullptr, IMTestVoltage, ohms);
  EXPECT_NEAR(double(profiles.Current(1).Magnitude()), 4.003454, 2e-6);
  EXPECT_NEAR(profiles.Torque(462), 2.267939, 2e-6);
}

TEST(IMProfilesTest, UnusableDataRaisesItsTextOrGivesZeroProfiles) {
  const struct {
    const char *Name;
    void (*Change)(TIMEquivalentCircuit &);
    const char *Text; // nullptr: all-zero profiles
  } cases[] = {
      {"units 3", [](TIMEquivalentCircuit &c) { c.Units = 3; },
       "TIMProfiles.Calculate: Invalid impedance units - pu or ohms required"},
      {"ohms on 0 kV", [](TIMEquivalentCircuit &c) { c.Units = 2, c.BaseMVA = 1; },
       "TIMProfiles.Calculate: Base Voltage must be greater than 0"},
      {"Xs 0", [](TIMEquivalentCircuit &c) { c.Xs = 0; }, nullptr},
      {"Xm negative", [](TIMEquivalentCircuit &c) { c.Xm = -3; }, nullptr},
      {"R2 locked 0", [](TIMEquivalentCircuit &c) { c.R2Locked = 0; }, nullptr},
      {"ohms on 0 MVA", [](TIMEquivalentCircuit &c) { c.Units = 2, c.BaseKV = 11; }, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TIMEquivalentCircuit circuit = HandInductionMotor();
    c.Change(circuit);
    TIMProfiles profiles;
    profiles.Calculate(nullptr, nullptr, IMTestVoltage, HandInductionMotor());
    if (c.Text) {
      try {
        profiles.Calculate(nullptr, nullptr, IMTestVoltage, circuit);
        ADD_FAILURE() << "no exception";
      } catch (const EIMProfiles &e) {
        EXPECT_EQ(e.Message(), QString::fromLatin1(c.Text));
      }
      continue;
    }
    profiles.Calculate(nullptr, nullptr, IMTestVoltage, circuit);
    for (int i = 1; i <= TIMProfiles::PointCount; ++i) {
      ASSERT_EQ(profiles.Slip(i), 0) << i;
      ASSERT_EQ(profiles.Current(i).Magnitude(), 0) << i;
      ASSERT_EQ(profiles.Torque(i), 0) << i;
      ASSERT_EQ(profiles.PowerFactor(i), 0) << i;
    }
  }
}

TEST(IMProfilesTest, CsvLinesHoldTheHeadingAndEveryPointInSixDecimals) {
  SetListSeparator(QLatin1Char(';'));
  TIMProfiles profiles;
  profiles.Calculate(nullptr, nullptr, IMTestVoltage, HandInductionMotor());
  const QStringList lines = profiles.CsvLines();
  SetListSeparator(QLatin1Char(','));
  ASSERT_EQ(lines.size(), 5 + TIMProfiles::PointCount);
  EXPECT_EQ(lines[1], QStringLiteral("! Induction Machine Profiles."));
  EXPECT_EQ(lines[3], QStringLiteral("! Slip;Speed;Current;Torque;Power Factor;Rotor Resistance;Rotor Reactance"));
  EXPECT_EQ(lines[0], lines[4]);
  EXPECT_EQ(lines[5], QStringLiteral("1.000000;0.000000;4.003454;0.726694;0.221551;0.050000;0.150000"));
}
