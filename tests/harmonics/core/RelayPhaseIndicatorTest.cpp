#include "harmonics/core/RelayPhaseIndicator.h"

#include "tests/support/LibraryDataRow.h"

#include <optional>

class RelayPhaseIndicatorTest : public LibraryDataRowTest {};

TEST_F(RelayPhaseIndicatorTest, FlagOrOlderFieldsDecidePhaseProtection) {
  const struct {
    int Subclass;
    std::optional<double> RealVal29;
    int IntVal2, IntVal3, IntVal5;
    bool Phase;
  } cases[] = {
      {4, 1.0, 0, 0, 0, true},      {400, 0.0, 1, 0, 0, false},   {4000, 2.0, 1, 1, 0, false},
      {4, std::nullopt, 0, 0, 1, true}, {400, std::nullopt, 0, 1, 0, true},
      {4000, std::nullopt, 0, 1, 1, false}, {5, 1.0, 1, 0, 0, true}, {5, 1.0, 0, 0, 0, false},
  };
  for (const auto &c : cases) {
    Set("REALVAL29", c.RealVal29 ? QVariant(*c.RealVal29) : QVariant());
    Set("INTVAL2", c.IntVal2);
    Set("INTVAL3", c.IntVal3);
    Set("INTVAL5", c.IntVal5);
    EXPECT_EQ(GetRelayPhaseIndicator(*Row, c.Subclass), c.Phase)
        << c.Subclass << " " << c.RealVal29.value_or(-1) << " " << c.IntVal3 << " " << c.IntVal5;
  }
}
