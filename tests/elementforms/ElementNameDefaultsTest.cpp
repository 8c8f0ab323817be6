/*
 * Checks which row of the element defaults table serves an element kind and which name stem that
 * row gives. The mapping to a row number is tested without a table, the stems against the shipped
 * configuration, and the name lookup against rows added to the fixture's own table.
 */
#include "foundation/ElementNameDefaults.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/ElementFormFixture.h"

#include <gtest/gtest.h>

// For machines the subtype is itself the row number. A protection device uses row 4 for subtype 0
// and row 11 for the other subtypes listed, and the remaining kinds use row 0 whatever their
// subtype.
TEST(ElementNameDefaults, DefaultsRowNumberByKind) {
  struct TCase {
    int Typecode, Subtype, Row;
  } cases[] = {{tcProtectionDevice, 4, 11},   {tcProtectionDevice, 11, 11}, {tcProtectionDevice, 19, 11},
               {tcProtectionDevice, 40, 11},  {tcProtectionDevice, 400, 11}, {tcProtectionDevice, 4000, 11},
               {tcProtectionDevice, 0, 4},    {tcSynchronousMachine, 10, 10}, {tcInductionMachine, 2, 2},
               {tcBusbar, 0, 0},              {tcSwitch, 3, 0},              {tcBusSection, 7, 0}};
  for (const TCase &c : cases)
    EXPECT_EQ(GetDefaultsSeqNo(c.Typecode, c.Subtype), c.Row) << c.Typecode << "/" << c.Subtype;
}

// The stems the installation ships: a machine's use is 1 for a motor and 2 for a generator, as
// its form reads it, so a new synchronous generator is a GEN and a synchronous motor an SM.
TEST(ElementNameDefaults, TheShippedStemsFollowTheMachinesUse) {
  TTable defaults(TDatabase(Folders::ProgramFolder() + "/../data/Configuration"),
                  QLatin1String(ElementDefaultsTableName));
  defaults.Open();
  const struct {
    int Typecode, Row;
    const char *Stem;
  } cases[] = {{tcSynchronousMachine, 1, "SM"}, {tcSynchronousMachine, 2, "GEN"}, {tcSynchronousMachine, 10, "GRID"},
               {tcInductionMachine, 1, "MOT"},  {tcInductionMachine, 2, "IG"}};
  for (const auto &c : cases) {
    ASSERT_TRUE(defaults.Locate("TYPECODE;SEQNO", {c.Typecode, c.Row})) << c.Typecode << "/" << c.Row;
    EXPECT_EQ(defaults.FieldByName("ELEMENT_NAME").AsString(), QString(c.Stem)) << c.Typecode << "/" << c.Row;
    // INTVAL1 repeats the row number for motors and generators, so the GEN row holds 2. The grid
    // infeed's row 10 holds 0 instead.
    EXPECT_EQ(defaults.FieldByName("INTVAL1").AsInteger(), c.Typecode == tcSynchronousMachine && c.Row == 10 ? 0 : c.Row);
  }
}

class ElementNameDefaultsTable : public ElementFormTest {};

TEST_F(ElementNameDefaultsTable, NameOfTheKindsRowOrNone) {
  AddDefaults(tcProtectionDevice, 11, "RELAY");
  AddDefaults(tcProtectionDevice, 4, "PD");
  EXPECT_EQ(GetDefaultElementName(tcSwitch, 5), "CB");
  EXPECT_EQ(GetDefaultElementName(tcProtectionDevice, 400), "RELAY");
  EXPECT_EQ(GetDefaultElementName(tcProtectionDevice, 0), "PD");
  // A kind without a row gives an empty name, whereas a missing table throws, as the next test
  // shows.
  EXPECT_EQ(GetDefaultElementName(tcShunt, 0), "");
}

TEST_F(ElementNameDefaultsTable, MissingTableIsAnError) {
  QFile::remove(AddTrailingBackslash(GetConfigurationFolder()) + ElementDefaultsTableName);
  EXPECT_ANY_THROW(GetDefaultElementName(tcSwitch, 0));
}
