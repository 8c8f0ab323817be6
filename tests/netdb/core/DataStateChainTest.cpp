#include "netdb/core/DataStateChain.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/DBEngineError.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// PSTATE of each data-state row of a network.
std::function<std::optional<int>(int)> Parents(std::map<int, int> parents) {
  return [parents = std::move(parents)](int state) -> std::optional<int> {
    const auto it = parents.find(state);
    if (it == parents.end())
      return std::nullopt;
    return it->second;
  };
}

} // namespace

TEST(DataStateChainTest, ChainRunsFromTheBaseStateToTheState) {
  const auto tree = Parents({{0, 0}, {5, 0}, {9, 5}, {7, 0}, {900001, 9}});
  struct {
    int State;
    std::vector<int> Chain;
  } cases[] = {{0, {0}}, {5, {0, 5}}, {9, {0, 5, 9}}, {7, {0, 7}}, {900001, {0, 5, 9, 900001}}};
  for (const auto &c : cases)
    EXPECT_EQ(DataStateChain(c.State, tree), c.Chain) << c.State;
}

// A state built from part of its chain would show wrong element data and could be saved
// that way; a damaged parent link is reported instead.
TEST(DataStateChainTest, DamagedParentLinksAreErrors) {
  struct {
    const char *What;
    std::map<int, int> Parents;
    int State;
  } cases[] = {{"state row missing", {{0, 0}}, 5},
               {"ancestor row missing", {{9, 5}}, 9},
               {"negative parent", {{5, -1}}, 5},
               {"parent loop", {{5, 9}, {9, 5}}, 9},
               {"own parent", {{5, 5}}, 5}};
  for (const auto &c : cases)
    EXPECT_THROW(DataStateChain(c.State, Parents(c.Parents)), ENetworkTableSet) << c.What;
  EXPECT_THROW(DataStateChain(-1, Parents({})), ENetworkTableSet);
}

namespace {

struct TEdRow {
  int Net, State, Typecode, Seqno;
  double Value; // REALVAL1
};

} // namespace

// A network database's element data holding networks 7 and 8: state 9 of network 7 has
// parent 5, state 5 and state 7 have parent 0.
class DataStateChainMergeTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    QDir().mkpath(Root() + "/net");
    QDir().mkpath(WorkDir());
    TDatabase(Root() + "/net").CreateTable("Net_ED.DB", NetworkTableSchema(TNetworkTableKind::ED));
    TDatabase(WorkDir()).CreateTable("ED000007000009.DB", WorkingTableSchema(TNetworkTableKind::ED));
    TTable source(TDatabase(Root() + "/net"), "Net_ED.DB");
    source.Open();
    for (const TEdRow &r : std::vector<TEdRow>{{7, 0, 1, 1, 11.0},
                                               {7, 0, 2, 1, 1.0},
                                               {7, 0, 2, 2, 2.0},
                                               {7, 0, 6, 1, 6.0},
                                               {7, 5, 2, 1, 1.5},
                                               {7, 5, 2, 2, 2.5},
                                               {7, 9, 2, 1, 1.9},
                                               {7, 9, 9, 1, 9.0},
                                               {7, 7, 1, 1, 77.0},
                                               {8, 0, 1, 1, 88.0}})
      AddRow(source, r.Net, r.State, r.Typecode, r.Seqno, 0, r.Value);
  }

  // One element row of phase 0 and CONTROL 0.
  static void AddRow(TTable &source, int net, int state, int typecode, int seqno, int recType, double value) {
    source.Append();
    for (const auto &[field, number] : {std::pair{"NETID", net}, {"STATEID", state}, {"TYPECODE", typecode},
                                        {"SEQNO", seqno}, {"PHASE", 0}, {"RECTYPE", recType}, {"CONTROL", 0}})
      source.FieldByName(field).SetAsInteger(number);
    source.FieldByName("REALVAL1").SetAsFloat(value);
    source.Post();
  }

  // Element (6, 1) deleted in state 5 and (3, 1) in the base state, where state 9 brings it
  // back; REALVAL1 is the type code and a tenth of the state.
  static void AddDeletionRows(TTable &source) {
    const struct {
      int State, Typecode, RecType;
    } rows[] = {{5, 6, -1}, {0, 3, -1}, {9, 3, 0}};
    for (const auto &r : rows)
      AddRow(source, 7, r.State, r.Typecode, 1, r.RecType, r.Typecode + r.State / 10.0);
  }
};

// Each element shows the values of the latest state of the chain that changed it; a sibling
// state and another network contribute nothing.
TEST_F(DataStateChainMergeTest, LaterStatesReplaceEarlierRowsThroughTheElementIndex) {
  TTable source(TDatabase(Root() + "/net"), "Net_ED.DB");
  source.SetReadOnly(true);
  source.Open();
  TTable target(TDatabase(WorkDir()), "ED000007000009.DB");
  target.Open();
  const std::vector<int> chain = DataStateChain(9, Parents({{5, 0}, {9, 5}, {7, 0}}));
  ASSERT_EQ(chain, (std::vector<int>{0, 5, 9}));
  EXPECT_EQ(MergeDataStateChain(source, target, 7, chain), 8);

  const std::vector<TEdRow> expected{
      {7, 0, 1, 1, 11.0}, {7, 9, 2, 1, 1.9}, {7, 5, 2, 2, 2.5}, {7, 0, 6, 1, 6.0}, {7, 9, 9, 1, 9.0}};
  std::vector<TEdRow> actual;
  target.SetIndexName("TCIndex");
  for (target.First(); !target.Eof(); target.Next())
    actual.push_back({target.FieldByName("NETID").AsInteger(), target.FieldByName("STATEID").AsInteger(),
                      target.FieldByName("TYPECODE").AsInteger(), target.FieldByName("SEQNO").AsInteger(),
                      target.FieldByName("REALVAL1").AsFloat()});
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].State, expected[i].State) << i;
    EXPECT_EQ(actual[i].Typecode, expected[i].Typecode) << i;
    EXPECT_EQ(actual[i].Seqno, expected[i].Seqno) << i;
    EXPECT_DOUBLE_EQ(actual[i].Value, expected[i].Value) << i;
  }
}

// A child state stores the deletion of an inherited element as its own row with RecType
// -1; the element is then deleted in the child and in its children, while a child that
// brings an element back replaces the ancestor's deletion.
TEST_F(DataStateChainMergeTest, AChildStatesDeletedRowHidesTheAncestorsRow) {
  {
    TTable source(TDatabase(Root() + "/net"), "Net_ED.DB");
    source.Open();
    AddDeletionRows(source);
  }
  TTable source(TDatabase(Root() + "/net"), "Net_ED.DB");
  source.SetReadOnly(true);
  source.Open();
  TTable target(TDatabase(WorkDir()), "ED000007000009.DB");
  target.Open();
  MergeDataStateChain(source, target, 7, {0, 5, 9});
  QStringList rows;
  target.SetIndexName("TCIndex");
  for (target.First(); !target.Eof(); target.Next())
    rows << QStringLiteral("%1:%2/%3").arg(target.FieldByName("TYPECODE").AsInteger())
                .arg(target.FieldByName("STATEID").AsInteger())
                .arg(target.FieldByName("RECTYPE").AsInteger());
  EXPECT_EQ(rows, (QStringList{"1:0/0", "2:9/0", "2:5/0", "3:9/0", "6:5/-1", "9:9/0"}));
}

// A network database holding the network alone gives the rows of the state as one holding
// other networks too does: the same rows and values, deleted rows hiding their ancestors',
// a sibling state left out, the same count of rows moved. A working element index ends
// unique, refusing a second row of an element; a copy laid out as the network tables (its
// element index not unique) keeps its index so when its rows are copied as stored, and has
// it made unique for the merge row by row.
TEST_F(DataStateChainMergeTest, ANetworkDatabaseOfOneNetworkGivesTheSameState) {
  TTable source(TDatabase(Root() + "/net"), "Net_ED.DB");
  source.Open();
  AddDeletionRows(source);
  for (const bool otherNetwork : {true, false}) {
    if (!otherNetwork) {
      ASSERT_TRUE(source.FindKey({8}));
      source.Delete();
    }
    for (const bool working : {true, false}) {
      SCOPED_TRACE(QStringLiteral("other network %1, working layout %2").arg(otherNetwork).arg(working).toStdString());
      TDatabase work(WorkDir());
      work.CreateTable("ED000007000009.DB",
                       working ? WorkingTableSchema(TNetworkTableKind::ED) : NetworkTableSchema(TNetworkTableKind::ED),
                       true);
      TTable target(work, "ED000007000009.DB");
      target.SetExclusive(true);
      target.Open();
      EXPECT_EQ(MergeDataStateChain(source, target, 7, {0, 5, 9}), 11);
      QStringList rows;
      target.SetIndexName("TCIndex");
      for (target.First(); !target.Eof(); target.Next())
        rows << QStringLiteral("%1:%2/%3=%4")
                    .arg(target.FieldByName("TYPECODE").AsInteger())
                    .arg(target.FieldByName("STATEID").AsInteger())
                    .arg(target.FieldByName("RECTYPE").AsInteger())
                    .arg(target.FieldByName("REALVAL1").AsFloat());
      EXPECT_EQ(rows, (QStringList{"1:0/0=11", "2:9/0=1.9", "2:5/0=2.5", "3:9/0=3.9", "6:5/-1=6.5", "9:9/0=9"}));
      const auto index = std::find_if(target.Schema().Indexes.begin(), target.Schema().Indexes.end(),
                                      [](const TIndexDef &i) { return i.Name == "TCIndex"; });
      ASSERT_NE(index, target.Schema().Indexes.end());
      EXPECT_EQ(index->Unique, working || otherNetwork);
      if (!index->Unique)
        continue;
      // Element (9, 1) again, under the base state.
      target.Append();
      for (const auto &[field, value] : {std::pair{"NETID", 7}, {"STATEID", 0}, {"TYPECODE", 9}, {"SEQNO", 1},
                                         {"PHASE", 0}, {"RECTYPE", 0}})
        target.FieldByName(field).SetAsInteger(value);
      EXPECT_THROW(target.Post(), EDBEngineError);
      target.Cancel();
    }
  }
}

// The base state alone, from a network database holding the network alone: its own rows,
// none of the later or sibling states', whether the database holds other states or none.
TEST_F(DataStateChainMergeTest, TheBaseStateAloneKeepsOnlyItsOwnRows) {
  TTable source(TDatabase(Root() + "/net"), "Net_ED.DB");
  source.Open();
  ASSERT_TRUE(source.FindKey({8}));
  source.Delete();
  for (const bool otherStates : {true, false}) {
    SCOPED_TRACE(otherStates);
    if (!otherStates)
      for (source.First(); !source.Eof();)
        if (source.FieldByName("STATEID").AsInteger() != 0)
          source.Delete();
        else
          source.Next();
    TDatabase work(WorkDir());
    work.CreateTable("ED000007000000.DB", WorkingTableSchema(TNetworkTableKind::ED), true);
    TTable target(work, "ED000007000000.DB");
    target.Open();
    EXPECT_EQ(MergeDataStateChain(source, target, 7, {0}), 4);
    QStringList rows;
    target.SetIndexName("TCIndex");
    for (target.First(); !target.Eof(); target.Next())
      rows << QStringLiteral("%1.%2:%3=%4")
                  .arg(target.FieldByName("TYPECODE").AsInteger())
                  .arg(target.FieldByName("SEQNO").AsInteger())
                  .arg(target.FieldByName("STATEID").AsInteger())
                  .arg(target.FieldByName("REALVAL1").AsFloat());
    EXPECT_EQ(rows, (QStringList{"1.1:0=11", "2.1:0=1", "2.2:0=2", "6.1:0=6"}));
  }
}
