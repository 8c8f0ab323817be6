// The rated current of each kind of harmonic source, worked by hand as S / (sqrt(3) V) n 1000.
#include "harmonics/studies/ElementRating.h"

#include "foundation/ElementTypes.h"
#include "studies/model/StudySettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TStudySourceRating Shunt(int type, double a, double b, double keyKV, double r3, double r4, int count = 1) {
  TStudySourceRating s;
  s.TypeCode = tcShunt;
  s.ShuntType = type;
  s.Element1 = a;
  s.Element2 = b;
  s.Key2 = keyKV;
  s.Key3 = r3;
  s.Key4 = r4;
  s.Count = count;
  return s;
}

TEST(ElementRatingTest, RatedCurrentBySourceKind) {
  const double root3 = std::sqrt(3.0);
  TStudySourceRating infeed;
  infeed.TypeCode = tcSynchronousMachine;
  infeed.GridInfeed = true;
  infeed.Element2 = 100;
  infeed.Count = 4; // an infeed counts once
  TStudySourceRating machine;
  machine.TypeCode = tcInductionMachine;
  machine.Key1 = 0.5;
  machine.Key3 = 0.4;
  machine.Count = 2;
  TStudySourceRating turbine;
  turbine.TypeCode = tcWindTurbineGenerator;
  turbine.Element2 = 2;
  turbine.Count = 3;
  struct Case {
    const char *What;
    TStudySourceRating Source;
    double BusbarKV;
    double Amperes;
  };
  const Case cases[] = {
      {"grid infeed: its own MVA at its busbar's kV, once", infeed, 11, 100 / (root3 * 11) * 1000},
      {"induction machines: the key's MVA and kV, times two", machine, 0, 0.5 / (root3 * 0.4) * 2 * 1000},
      {"wind turbines: their own MVA at the busbar's kV, times three", turbine, 0.69, 2 / (root3 * 0.69) * 3 * 1000},
      {"shunt type 1: the apparent power", Shunt(1, 2, 1, 11, 3, 4), 0, std::sqrt(36.0 + 16) / (root3 * 11) * 1000},
      {"shunt type 6: a R3 / R4 in kVA", Shunt(6, 2, 0, 0.4, 500, 0.8), 0, 1.25 / (root3 * 0.4) * 1000},
      {"shunt type 7: R3 a in kVA, two of them", Shunt(7, 3, 0, 0.4, 100, 0, 2), 0, 0.3 / (root3 * 0.4) * 2 * 1000},
      {"shunt type 20: the current itself, times 1000", Shunt(20, 2, 0, 0, 3, 4), 0, 5 * 2 * 1000},
      {"no voltage gives 0", Shunt(3, 2, 0, 0, 3, 0), 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(SourceRatedCurrent(c.Source, c.BusbarKV), c.Amperes, 1e-6 * std::max(1.0, c.Amperes)) << c.What;
  TStudySourceRating own = Shunt(22, 1.5, 0, 0, 0, 0);
  EXPECT_NEAR(SourceRatedCurrent(own, 11), 1.5 / (root3 * 11) * 1000, 1e-9) << "type 22: its own MVA at its busbar";
}

TEST(ElementRatingTest, KindsWithoutARule) {
  EXPECT_THROW(SourceRatedCurrent(Shunt(21, 1, 1, 11, 1, 1), 11), EElementRating);
  TStudySourceRating line;
  line.TypeCode = tcLine;
  EXPECT_THROW(SourceRatedCurrent(line, 11), EElementRating);
}

} // namespace
