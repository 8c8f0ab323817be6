/*
 * Checks how a two-letter table kind, a network id and a state id become the file name of a
 * working table, and how such a name is read back. The kind fixes the shape of the name:
 * state-keyed kinds carry two six-digit ids, the others one. The parameterized test pins the code
 * and keying of the kinds, and the later tests build on that split when they make names, refuse
 * bad ids and parse names.
 */
#include "foundation/NetworkTableNames.h"

#include <gtest/gtest.h>

namespace {

using K = TNetworkTableKind;

struct TKindCase {
  K Kind;
  const char *Code;
  // True when names of this kind also carry a state id, as ED000017000003.DB does and NT000017.DB
  // does not.
  bool StateKeyed;
};

class NetworkTableKindTest : public ::testing::TestWithParam<TKindCase> {};

} // namespace

TEST_P(NetworkTableKindTest, KindHasItsCodeAndKeying) {
  const TKindCase &c = GetParam();
  EXPECT_EQ(NetworkTableKindCode(c.Kind), QLatin1String(c.Code));
  // The code is looked up in lower case, so the lookup has to ignore case.
  EXPECT_EQ(NetworkTableKindFromCode(QString::fromLatin1(c.Code).toLower()), c.Kind);
  EXPECT_EQ(IsStateKeyedKind(c.Kind), c.StateKeyed);
}

// The last argument names each case after its code; GoogleTest needs these names to be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(EightKinds, NetworkTableKindTest,
                         ::testing::Values(TKindCase{K::NT, "NT", false}, TKindCase{K::GR, "GR", false},
                                           TKindCase{K::TX, "TX", false}, TKindCase{K::ED, "ED", true},
                                           TKindCase{K::SS, "SS", true}, TKindCase{K::SR, "SR", true},
                                           TKindCase{K::ER, "ER", true}, TKindCase{K::VO, "VO", false}),
                         [](const auto &info) { return std::string(info.param.Code); });

TEST(NetworkTableNamesTest, UnknownKindCodesAreRefused) {
  // Too short, too long, unknown, and a known code behind another character: a partial match is
  // not enough.
  for (const char *code : {"", "N", "NTX", "XX", "_NT"})
    EXPECT_FALSE(NetworkTableKindFromCode(QString::fromLatin1(code)).has_value()) << code;
}

// A working table's name is made from ids alone, so no name can leave the working folder or
// stand for another network's table.
TEST(NetworkTableNamesTest, WorkingTableNamesTakeOnlySixDigitIds) {
  EXPECT_EQ(WorkingTableName(K::ED, 17, 3), "ED000017000003.DB");
  // NT is not state-keyed, so the integer overload drops the state id 3 instead of refusing it.
  EXPECT_EQ(WorkingTableName(K::NT, 17, 3), "NT000017.DB");
  EXPECT_EQ(WorkingTableName(K::VO, 999999), "VO999999.DB");
  // The text overload takes ids already padded to six digits; 12 has to arrive as 000012.
  EXPECT_EQ(WorkingTableName(K::SR, "000012", "000001"), "SR000012000001.DB");
  EXPECT_EQ(WorkingTableName(K::GR, "000012", ""), "GR000012.DB");
  for (const int id : {-1, 1000000})
    EXPECT_THROW(WorkingTableName(K::ED, id, 0), ENetworkTableSet) << id;
  EXPECT_THROW(WorkingTableName(K::ED, 1, -1), ENetworkTableSet);
  // Path characters, a wrong length, a letter and a state-keyed kind without a state are refused.
  // So is NT with a state id, which the integer overload accepts.
  const struct {
    K Kind;
    const char *Network, *State;
  } bad[] = {{K::ED, "../../x", "000001"}, {K::ED, "12", "000001"}, {K::ED, "000012", "1/2345"},
             {K::ED, "000012", ""},        {K::NT, "000012", "000001"}, {K::SS, "00001a", "000001"}};
  for (const auto &c : bad)
    EXPECT_THROW(WorkingTableName(c.Kind, c.Network, c.State), ENetworkTableSet) << c.Network << " " << c.State;
}

// A working table's name read back gives the ids it was made of; a name of any other shape
// (another folder's file, a network table, a cut name) gives none.
TEST(NetworkTableNamesTest, WorkingTableNamesReadBackToTheirIds) {
  const struct {
    const char *Name;
    bool Valid;
    K Kind;
    int Network, State;
  } cases[] = {{"ED000017000003.DB", true, K::ED, 17, 3}, {"nt000017.db", true, K::NT, 17, 0},
               {"SR999999000001.DB", true, K::SR, 999999, 1}, {"GR000012.DB", true, K::GR, 12, 0},
               {"ED000017.DB", false}, {"NT000017000003.DB", false}, {"ED00001700000a.DB", false},
               {"XX000017.DB", false}, {"MyNets_NT.DB", false}, {"ED000017000003.DBX", false}, {"", false}};
  for (const auto &c : cases) {
    const std::optional<TWorkingTableIds> ids = ParseWorkingTableName(QString::fromLatin1(c.Name));
    // An assertion rather than an expectation, because the lines below dereference the optional.
    ASSERT_EQ(ids.has_value(), c.Valid) << c.Name;
    if (!c.Valid)
      continue;
    EXPECT_EQ(ids->Kind, c.Kind) << c.Name;
    EXPECT_EQ(ids->NetworkId, c.Network) << c.Name;
    EXPECT_EQ(ids->StateId, c.State) << c.Name;
    // Both sides are upper-cased, since nt000017.db is accepted but a built name comes out in
    // upper case.
    EXPECT_EQ(WorkingTableName(ids->Kind, ids->NetworkId, ids->StateId).toUpper(), QString::fromLatin1(c.Name).toUpper());
  }
  // Six single-character wildcards stand for the state id; GR has none, so its pattern is the
  // exact name.
  EXPECT_EQ(WorkingTablePattern(K::ED, 17), "ED000017??????.DB");
  EXPECT_EQ(WorkingTablePattern(K::GR, 17), "GR000017.DB");
}
