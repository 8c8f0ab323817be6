#include "library/core/LibraryTables.h"

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

struct TCodeCase {
  int32_t Code;
  int KeyId;
  int KeyVersion;
};

TEST(TqvLibCodeTest, KeyIdIsTheHighAndVersionTheLowSixteenBits) {
  const TCodeCase cases[] = {{65537, 1, 1},
                             {65539, 1, 3},
                             {(32767 << 16) | 65535, 32767, 65535},
                             {int32_t(uint32_t(40000) << 16 | 3u), 40000, 3}, // stored negative
                             {int32_t(0xFFFFFFFFu), 65535, 65535},
                             {0, 0, 0}};
  for (const TCodeCase &c : cases) {
    EXPECT_EQ(TqvLibCode::GetKeyId(c.Code), c.KeyId) << c.Code;
    EXPECT_EQ(TqvLibCode::GetKeyVersion(c.Code), c.KeyVersion) << c.Code;
    EXPECT_EQ(TqvLibCode::Make(c.KeyId, c.KeyVersion), c.Code) << c.Code;
  }
}

TEST(NextLibraryKeyIdTest, GreatestIdPlusOneUpToTheLargestACodeHolds) {
  EXPECT_EQ(NextLibraryKeyId(true, 0), 1);
  EXPECT_EQ(NextLibraryKeyId(false, 1), 2); // a new library holds only its header row
  EXPECT_EQ(NextLibraryKeyId(false, 17), 18);
  EXPECT_EQ(NextLibraryKeyId(false, 65534), 65535);
  EXPECT_LT(TqvLibCode::Make(40000, 3), 0);
  EXPECT_THROW(NextLibraryKeyId(false, 65535), ELibraryTables);
}

class LibraryTemplatesTest : public TempEnvTest {};

TEST_F(LibraryTemplatesTest, TemplatesHoldTheValueFieldsAtTheComparedPositions) {
  const QString folder = Root() + "/templates";
  WriteLibraryTemplates(folder);
  const TDatabase db(folder);
  const TTableSchema data = db.TableSchema("LD.DB");
  ASSERT_EQ(int(data.Fields.size()), 46);
  EXPECT_EQ(data.Fields[FirstLibraryValueField].Name, "REALVAL1");
  EXPECT_EQ(data.Fields[LastLibraryValueField].Name, "INTVAL5");
  EXPECT_EQ(data.KeyFieldCount, 3);
  const TTableSchema keys = db.TableSchema("KT.DB");
  ASSERT_EQ(int(keys.Fields.size()), 16);
  EXPECT_EQ(keys.Fields[10].Name, "DESCRIPTION");
  EXPECT_EQ(keys.Fields[10].Width, 80);
  EXPECT_TRUE(keys.Indexes.empty());
}

// VERSION, KEYVERSION, INTVAL1, REALVAL5, REALVAL8 -> several time-multiplier rows
struct TMultiTmCase {
  double Version;
  int KeyVersion;
  int IntVal1;
  double RealVal5;
  double RealVal8;
  bool Expected;
};

TEST_F(LibraryTemplatesTest, MultiTimeMultiplierRecordsByVersion) {
  WriteLibraryTemplates(Root());
  TTable table(TDatabase(Root()), "LD.DB");
  table.Open();
  const TMultiTmCase cases[] = {
      {4, 1, 0, 0, 1, true},   {4, 1, 0, 1, 0, false},   {4, 1, 0, 0.5, 1, true},
      {3, 2, 0, 1, 1, true},   {3, 2, 0, 0, 0, false},   {3, 1, 2, 0, 1, true},
      {3, 1, 1, 0, 0.0000005, true}, {3, 1, 1, 0, 0.5, false}};
  int id = 1;
  for (const TMultiTmCase &c : cases) {
    table.Append();
    table.FieldByName("KEYID").SetAsInteger(id++);
    table.FieldByName("KEYVERSION").SetAsInteger(c.KeyVersion);
    table.FieldByName("RECNUMBER").SetAsInteger(0);
    table.FieldByName("VERSION").SetAsFloat(c.Version);
    table.FieldByName("INTVAL1").SetAsInteger(c.IntVal1);
    table.FieldByName("REALVAL5").SetAsFloat(c.RealVal5);
    table.FieldByName("REALVAL8").SetAsFloat(c.RealVal8);
    table.Post();
    EXPECT_EQ(IsMultiTmRelayRecord(table), c.Expected) << "case " << id - 1;
  }
}
