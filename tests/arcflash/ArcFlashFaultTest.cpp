#include "arcflash/ArcFlashFault.h"

#include "arcflash/ArcFlashFaultColl.h"
#include "foundation/Utils.h"
#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/Throws.h"

#include <gtest/gtest.h>

// Expected values are worked by hand from the published equations:
//   IEEE 1584-2002: lg En = K1 + K2 + 1.081 lg Ia + 0.0011 G,
//                   E = 4.184 Cf En (t / 0.2) (610^x / D^x), D_B = (4.184 Cf En (t / 0.2) 610^x / E_B)^(1/x)
//   Lee:            E = 2.142e6 V Ibf t / D², D_B = sqrt(2.142e6 V Ibf t / E_B)
// For 0.48 kV switchgear, solidly grounded (K1 = -0.555, K2 = -0.113), 20 kA, G = 32 mm:
// lg En = -0.668 + 1.081 × 1.30103 + 0.0352 = 0.77361, En = 5.9376; with x = 1.473, Cf = 1.5,
// t = 0.1 s at 610 mm: E = 4.184 × 1.5 × 5.9376 × 0.5 = 18.632 J/cm² (4.453 cal/cm²); the
// 5 J/cm² boundary lies at 610 × (18.632 / 5)^(1/1.473) = 1489.96 mm.
// With 15 kA for 0.5 s instead: En = 4.3507, E = 68.262 J/cm², boundary 3597.55 mm.
// Lee at 13.8 kV, 20 kA, 0.5 s: E(910 mm) = 2.142e6 × 13.8 × 20 × 0.5 / 910² = 356.957 J/cm²,
// boundary sqrt(2.142e6 × 13.8 × 20 × 0.5 / 5) = 7688.90 mm.
class ArcFlashFaultTest : public ArcFlashMessagesTest {
protected:
  void SetUp() override {
    ArcFlashMessagesTest::SetUp();
    InstallShippedMessages();
    List = std::make_unique<TArcFlashFaultColl>();
    List->SetNetworkFrequency(50);
    List->SetBoundaryEnergyJoules(5.0);
  }
  void TearDown() override {
    List.reset();
    ArcFlashMessagesTest::TearDown();
  }
  // A switchgear busbar, solidly grounded, cleared in every case.
  std::unique_ptr<TArcFlashFault> Fault(double kV, double gap, double distance) {
    auto fault = std::make_unique<TArcFlashFault>(*List);
    fault->SetParameters("B1", "Busbar 1", 2, 1, kV, gap, distance);
    fault->SetGrounding(0);
    return fault;
  }
  static void Calculate(TArcFlashFault &fault) {
    fault.DecideCalculationMethod();
    fault.Calculate();
  }
  std::unique_ptr<TArcFlashFaultColl> List;
};

TEST_F(ArcFlashFaultTest, LowVoltageSwitchgearByTheEmpiricalModel) {
  auto fault = Fault(0.48, 32, 610);
  fault->SetBoltedResult(true, false, 0.1, 30, false);
  fault->SetArcingResult(true, false, 0.1, 20, false);
  fault->SetReducedArcingResult(true, false, 0.1, 17, false);
  Calculate(*fault);
  EXPECT_FALSE(fault->LeeMethod());
  EXPECT_EQ(fault->LeeMethodText(), "No");
  EXPECT_DOUBLE_EQ(fault->DistanceExponent(), 1.473);
  EXPECT_DOUBLE_EQ(fault->CalculationFactor(), 1.5);
  EXPECT_TRUE(fault->FullArcingGoverns());
  EXPECT_NEAR(fault->NormalisedEnergy(), 5.938, 0.0005);
  EXPECT_NEAR(fault->IncidentEnergy().Joules, 18.63, 0.005);
  EXPECT_NEAR(fault->IncidentEnergy().Calories, 4.453, 0.0005);
  EXPECT_EQ(fault->IncidentEnergy().Combined, "18.6 J/cm² (4.5 cal/cm²)");
  EXPECT_EQ(fault->Category(), QLatin1Char('2'));
  EXPECT_EQ(fault->CategoryText(), "Category 2");
  EXPECT_NEAR(fault->ArcFlashBoundary().Mm, 1490, 0.5);
  EXPECT_EQ(fault->ArcFlashBoundary().MmTextUnit, "1.5 m");
  // 1489.96 mm = 58.66 in., rounded up to 4 ft 11 in.
  EXPECT_EQ(fault->ArcFlashBoundary().InchTextUnit, "4 ft 11 in.");
  // The category levels: 5 J/cm² lies where the boundary does; the others nearer.
  EXPECT_NEAR(fault->Levels().GetItem(0).Mm, 1489.96, 0.05);
  EXPECT_EQ(fault->Levels().GetItem(0).Label, "Category 0");
  EXPECT_LT(fault->Levels().GetItem(4).Mm, fault->Levels().GetItem(3).Mm);
  EXPECT_EQ(fault->GloveClassText(), "Glove class 00");
  EXPECT_EQ(fault->VoltageClassText(), "0.48 kV Enclosed Equipment");
}

TEST_F(ArcFlashFaultTest, TheReducedArcingCaseGovernsWhenItGivesMore) {
  auto fault = Fault(0.48, 32, 610);
  fault->SetBoltedResult(true, false, 0.1, 30, false);
  fault->SetArcingResult(true, false, 0.1, 20, false);
  fault->SetReducedArcingResult(true, false, 0.5, 15, false);
  Calculate(*fault);
  EXPECT_FALSE(fault->FullArcingGoverns());
  EXPECT_NEAR(fault->NormalisedEnergy(), 4.3507, 0.0005);
  EXPECT_NEAR(fault->IncidentEnergy().Joules, 68.262, 0.005);
  EXPECT_EQ(fault->Category(), QLatin1Char('3'));
  EXPECT_NEAR(fault->ArcFlashBoundary().Mm, 3597.55, 0.05);
  EXPECT_EQ(fault->ArcFlashBoundary().MmTextUnit, "3.6 m");
}

TEST_F(ArcFlashFaultTest, TheLeeMethodOutsideTheEmpiricalRange) {
  List->SetNetworkFrequency(55);
  auto fault = Fault(13.8, 153, 910);
  fault->SetBoltedResult(true, false, 0.5, 20, false);
  Calculate(*fault);
  ASSERT_TRUE(fault->LeeMethod());
  EXPECT_EQ(fault->LeeMethodText(), "Yes");
  EXPECT_NEAR(fault->IncidentEnergy().Joules, 357.0, 0.05);
  EXPECT_EQ(fault->IncidentEnergy().JText, "357.0");
  EXPECT_NEAR(fault->ArcFlashBoundary().Mm, 7689, 0.5);
  EXPECT_EQ(fault->Category(), QLatin1Char('X'));
  EXPECT_EQ(fault->CategoryJText(), "N/A");
  EXPECT_EQ(fault->MinimumArcRatingText(), "N/A");
}

// Any one of voltage, bolted current, gap and frequency outside the range of the empirical
// model switches to the Lee method.
TEST_F(ArcFlashFaultTest, WhatSwitchesToTheLeeMethod) {
  struct Case {
    double kV, boltedKA, gap, hz;
    bool lee;
  } cases[] = {{13.8, 20, 153, 60, false}, {20, 20, 153, 60, true},  {13.8, 110, 153, 60, true},
               {13.8, 20, 10, 60, true},   {13.8, 20, 160, 60, true}, {13.8, 20, 153, 55, true},
               {13.8, 106, 13, 50, false}, {13.8, 0.7, 13, 50, false}, {13.8, 20, MissingRealValue, 50, true}};
  for (const Case &c : cases) {
    List->SetNetworkFrequency(c.hz);
    auto fault = Fault(c.kV, c.gap, 910);
    fault->SetBoltedResult(true, false, 0.5, c.boltedKA, false);
    fault->DecideCalculationMethod();
    EXPECT_EQ(fault->LeeMethod(), c.lee) << c.kV << " kV " << c.boltedKA << " kA " << c.gap << " mm " << c.hz << " Hz";
  }
}

// A medium-voltage fault has no reduced arcing case: the stored one is reset.
TEST_F(ArcFlashFaultTest, MediumVoltageHasNoReducedCase) {
  auto fault = Fault(13.8, 153, 910);
  TArcFlashProtResult bolted, arcing, reduced;
  fault->SetProtResult(bolted, true, false, 0.2, 20, false);
  fault->SetProtResult(arcing, true, false, 0.2, 18, false);
  fault->SetProtResult(reduced, true, false, 0.3, 15, false);
  fault->ApplyResults(bolted, arcing, reduced);
  EXPECT_FALSE(fault->LowVoltage());
  EXPECT_EQ(fault->ReducedArcingResult().FaultCurrentText, "N/A");
  EXPECT_EQ(fault->ReducedArcingResult().ClearanceTimeUsedText, "N/A");
  EXPECT_EQ(fault->ArcingResult().FaultCurrentTextUnit, "18.0 kA");
  EXPECT_TRUE(fault->FullArcingGoverns());
}

TEST_F(ArcFlashFaultTest, AFaultNotClearedHasNoEnergy) {
  List->SetEdition(3);
  auto fault = Fault(13.8, 153, 910);
  fault->SetBoltedResult(true, false, 0.2, 20, false);
  fault->SetArcingResult(false, false, 0.2, 18, false);
  Calculate(*fault);
  EXPECT_EQ(fault->ArcingResult().ClearanceTimeUsedText, "FNC");
  EXPECT_EQ(fault->ArcingResult().ClearanceTimeCalculatedText, "FNC");
  EXPECT_EQ(fault->ArcingResult().FaultCurrentText, "18.0"); // no marks when not cleared
  EXPECT_EQ(fault->IncidentEnergy().JText, "FNC");
  EXPECT_EQ(fault->IncidentEnergy().Combined, "* Fault Not Cleared *");
  EXPECT_EQ(fault->ArcFlashBoundary().MmTextUnit, "* Fault Not Cleared *");
  EXPECT_EQ(fault->ArcFlashBoundary().InchText, "FNC");
  EXPECT_EQ(fault->LeeMethodText(), "N/A");
  EXPECT_EQ(fault->Category(), QLatin1Char('X'));
  EXPECT_EQ(fault->PPEDescription(), GetArcFlashCommonMessage(1, 20182));
  EXPECT_EQ(fault->Levels().GetItem(2).SimpleMetric, "* Fault Not Cleared *");
}

TEST_F(ArcFlashFaultTest, TimesAboveTheMaximumAreCapped) {
  List->SetEmployMaxClearanceTime(true);
  auto fault = Fault(13.8, 153, 910);
  fault->SetArcingResult(true, true, 3.1, 18, true);
  const TArcFlashProtResult &r = fault->ArcingResult();
  EXPECT_DOUBLE_EQ(r.ClearanceTimeUsed, 2.0);
  EXPECT_EQ(r.ClearanceTimeUsedText, "2.0 ^");
  EXPECT_DOUBLE_EQ(r.ClearanceTimeCalculated, 3.1);
  EXPECT_EQ(r.ClearanceTimeCalculatedText, "3.1");
  EXPECT_TRUE(r.TimeWasCapped());
  EXPECT_EQ(r.FaultCurrentText, "18.0 *#");
  fault->SetArcingResult(true, false, 1.5, 18, true);
  EXPECT_FALSE(fault->ArcingResult().TimeWasCapped());
  EXPECT_EQ(fault->ArcingResult().FaultCurrentText, "18.0 #");
}

// Shock approach boundaries (inches) by voltage band, upper bounds included; the limited
// boundary chosen is the fixed circuit part's for option 1.
TEST_F(ArcFlashFaultTest, ApproachBoundariesByVoltage) {
  struct Case {
    double kV;
    const char *moveable, *fixed, *restricted, *prohibited;
  } cases[] = {
      {0.05, "Not specified", "Not specified", "Not specified", "Not specified"},
      {0.3, "10 ft 0.0 in.", "3 ft 6 in.", "Avoid contact", "Avoid contact"},
      {0.48, "10 ft 0.0 in.", "3 ft 6 in.", "1 ft 0.0 in.", "1.0 in."},
      {13.8, "10 ft 0.0 in.", "5 ft 0.0 in.", "2 ft 2 in.", "7.0 in."},
      {125, "Not specified", "Not specified", "Not specified", "Not specified"},
      {138, "11 ft 0.0 in.", "10 ft 0.0 in.", "3 ft 10 in.", "3 ft 4 in."},
      {900, "Not specified", "Not specified", "Not specified", "Not specified"},
  };
  for (const Case &c : cases) {
    auto fault = Fault(c.kV, 32, 610);
    EXPECT_EQ(fault->LimitedMoveable().InchTextUnit, c.moveable) << c.kV;
    EXPECT_EQ(fault->LimitedFixed().InchTextUnit, c.fixed) << c.kV;
    EXPECT_EQ(fault->Restricted().InchTextUnit, c.restricted) << c.kV;
    EXPECT_EQ(fault->Prohibited().InchTextUnit, c.prohibited) << c.kV;
  }
  auto fault = Fault(0.48, 32, 610);
  EXPECT_DOUBLE_EQ(fault->Limited().Mm, 42 * 25.4);
  EXPECT_EQ(fault->Limited().MmTextUnit, "1.1 m");
  EXPECT_EQ(fault->LimitedMmTextExplained(), "1.1 m (exposed fixed circuit part)");
}

// Glove classes of ASTM D120 by their maximum use voltage: 00 up to 500 V, 0 up to 1 kV,
// 1 up to 7.5 kV, 2 up to 17 kV, 3 up to 26.5 kV, 4 up to 36 kV.
TEST_F(ArcFlashFaultTest, GloveClasses) {
  struct Case {
    double kV;
    const char *text;
  } cases[] = {{0.4, "Glove class 00"}, {0.5, "Glove class 00"}, {0.48, "Glove class 00"}, {0.6, "Glove class 0"}, {1, "Glove class 0"},
               {11, "Glove class 2"},   {33, "Glove class 4"},  {66, "Glove class not applicable"}};
  for (const Case &c : cases)
    EXPECT_EQ(Fault(c.kV, 32, 610)->GloveClassText(), c.text) << c.kV;
}

// 18.63 J/cm² is category 2: its PPE message by edition, and the category energy (the
// category's upper 33.47 J/cm² = 8.0 cal/cm² in the first edition, the incident energy itself
// in the later ones).
TEST_F(ArcFlashFaultTest, PPEAndCategoryEnergyByEdition) {
  struct Case {
    int edition, message;
    const char *j, *cal, *rating;
  } cases[] = {{1, 42, "33.5", "8.0", "33.5 J/cm²"},
               {2, 20152, "18.6", "4.5", "18.6 J/cm²"},
               {3, 20181, "18.6", "4.5", "18.6 J/cm²"}};
  for (const Case &c : cases) {
    List->SetEdition(c.edition);
    auto fault = Fault(0.48, 32, 610);
    fault->SetBoltedResult(true, false, 0.1, 30, false);
    fault->SetArcingResult(true, false, 0.1, 20, false);
    fault->SetReducedArcingResult(true, false, 0.1, 17, false);
    Calculate(*fault);
    EXPECT_EQ(fault->PPEDescription(), GetArcFlashCommonMessage(1, c.message)) << c.edition;
    EXPECT_EQ(fault->CategoryJText(), c.j) << c.edition;
    EXPECT_EQ(fault->CategoryCalText(), c.cal) << c.edition;
    EXPECT_EQ(fault->MinimumArcRatingText(), c.rating) << c.edition;
    fault->SetDisplayUnits(true);
    EXPECT_EQ(fault->MinimumArcRatingText(), QString(c.cal) + " cal/cm²") << c.edition;
  }
}

TEST_F(ArcFlashFaultTest, DisplayUnitsFollowTheChoice) {
  auto fault = Fault(0.48, 32, 610);
  fault->SetDisplayUnits(true);
  EXPECT_EQ(fault->DisplayGap().TextUnit, "1.26 in.");
  EXPECT_EQ(fault->DisplayWorkingDistance().TextUnit, "24.02 in.");
  fault->SetDisplayUnits(false);
  EXPECT_EQ(fault->DisplayGap().TextUnit, "32 mm");
  EXPECT_EQ(fault->DisplayWorkingDistance().TextUnit, "610 mm");
  auto noGap = Fault(20, MissingRealValue, 910);
  EXPECT_EQ(noGap->Gap().MmTextUnit, "N/A");
  auto zeroGap = Fault(0.48, 0, 610);
  EXPECT_EQ(zeroGap->Gap().InchText, "N/A");
  EXPECT_DOUBLE_EQ(zeroGap->Gap().Inches, 0);
}

TEST_F(ArcFlashFaultTest, CategoryLevelsAreFive) {
  auto fault = Fault(0.48, 32, 610);
  EXPECT_EQ(ThrownMessage<EArcFlashFault>([&] { fault->Levels().GetItem(5); }),
            "TArcFlashHRCWorkingDistances.CheckItemIndex: invalid item index [5].");
}

// The texts of a calculation and the display set are those of the values when the fault was
// calculated and its units chosen, however late they are first read: a later edition, method
// or gap changes them only through a new calculation or choice of units.
TEST_F(ArcFlashFaultTest, TextsReadLateAreThoseOfTheCalculation) {
  auto fault = Fault(0.48, 32, 610);
  fault->SetBoltedResult(true, false, 0.1, 30, false);
  fault->SetArcingResult(true, false, 0.1, 20, false);
  fault->SetReducedArcingResult(true, false, 0.1, 17, false);
  List->SetEdition(1);
  Calculate(*fault);
  fault->SetDisplayUnits(false);
  List->SetEdition(2);
  fault->SetParameters("B1", "Busbar 1", 2, 1, 0.48, 25, 610);
  EXPECT_EQ(fault->CategoryJText(), "33.5"); // the first edition's category limit, not 18.6
  EXPECT_EQ(fault->LeeMethodText(), "No");
  EXPECT_EQ(fault->DisplayGap().TextUnit, "32 mm");
  fault->SetDisplayUnits(false);
  EXPECT_EQ(fault->DisplayGap().TextUnit, "25 mm");
  Calculate(*fault);
  // The incident energy itself at the 25 mm gap: lg En = -0.668 + 1.081 lg 20 + 0.0275 = 0.76591,
  // En = 5.834, E = 4.184 × 1.5 × 5.834 × 0.5 = 18.31 J/cm².
  EXPECT_EQ(fault->CategoryJText(), "18.3");
}
