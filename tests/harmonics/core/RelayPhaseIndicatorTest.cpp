#include "harmonics/core/RelayPhaseIndicator.h"

#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <optional>

class RelayPhaseIndicatorTest : public TempEnvTest {};

TEST_F(RelayPhaseIndicatorTest, FlagOrOlderFieldsDecidePhaseProtection) {
  TDatabase(Root()).CreateTable("Lib_LD.DB", LibraryDataTableSchema());
  TTable row(TDatabase(Root()), "Lib_LD.DB");
  row.Open();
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
  int key = 0;
  for (const auto &c : cases) {
    row.Append();
    row.FieldByName("KEYID").SetAsInteger(++key);
    row.FieldByName("KEYVERSION").SetAsInteger(1);
    row.FieldByName("RECNUMBER").SetAsInteger(0);
    if (c.RealVal29)
      row.FieldByName("REALVAL29").SetAsFloat(*c.RealVal29);
    row.FieldByName("INTVAL2").SetAsInteger(c.IntVal2);
    row.FieldByName("INTVAL3").SetAsInteger(c.IntVal3);
    row.FieldByName("INTVAL5").SetAsInteger(c.IntVal5);
    row.Post();
    EXPECT_EQ(GetRelayPhaseIndicator(row, c.Subclass), c.Phase) << "case " << key;
  }
}
