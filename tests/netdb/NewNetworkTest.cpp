#include "netdb/NetworkStateLoader.h"

#include "netdb/core/NetworkTableSet.h"
#include "tests/netdb/NetworkDatabaseFixture.h"

#include <QDate>

namespace {

class NewNetworkTest : public NetworkDatabaseTest {
protected:
  TDatabase WorkingDb() const { return TDatabase(Working()); }
  void MakeWorkingTable(K kind, int net, int state) {
    WorkingDb().CreateTable(WorkingTableName(kind, net, state), WorkingTableSchema(kind));
  }
};

TEST_F(NewNetworkTest, WorkingIdsSkipThoseInUse) {
  EXPECT_EQ(FirstFreeWorkingNetworkId(WorkingDb()), 900000);
  MakeWorkingTable(K::NT, 900000, 0);
  MakeWorkingTable(K::NT, 900001, 0);
  MakeWorkingTable(K::NT, 900003, 0);
  MakeWorkingTable(K::ED, 900002, 0); // an element table claims no network id
  EXPECT_EQ(FirstFreeWorkingNetworkId(WorkingDb()), 900002);

  EXPECT_EQ(FirstFreeWorkingStateId(WorkingDb(), 12), 900000);
  MakeWorkingTable(K::ED, 12, 900000);
  MakeWorkingTable(K::ED, 13, 900001); // another network's state
  MakeWorkingTable(K::SS, 12, 900001); // only element tables claim a state id
  EXPECT_EQ(FirstFreeWorkingStateId(WorkingDb(), 12), 900001);
}

TEST_F(NewNetworkTest, NewNetworkTakesTheFirstFreeIdWithItsTwoRowsAndViewingOptions) {
  MakeWorkingTable(K::NT, 900000, 0);
  MakeWorkingTable(K::NT, 900001, 0);
  TNetworkStateLoader loader;
  int net = 0;
  ASSERT_TRUE(loader.LoadNetworkState(net, 0, 0, 0, 0));
  EXPECT_EQ(net, 900002);
  EXPECT_EQ(WorkingRows("NT900002.DB", {"NETID", "STATEID", "RECTYPE", "START_ID", "CHANGE_ID", "VERSION"}),
            (std::vector<QString>{"900002|0|1|tester|tester|7.5", "900002|0|2|tester|tester|7.5"}));
  // The template's default row, taken over by the network, with an empty result selection
  // in the layout of row version 13.
  EXPECT_EQ(WorkingRows("VO900002.DB", {"NETID", "RECTYPE", "CHANGE_ID", "VERSION", "GREYSTATE", "INTVAL4", "INTVAL5"}),
            (std::vector<QString>{"900002|0|tester|13|0|1|1"}));
  TTable options(WorkingDb(), "VO900002.DB");
  options.Open();
  EXPECT_EQ(options.FieldByName("RECDATE").AsDate(), QDate::currentDate());
  EXPECT_EQ(options.FieldByName("RES_SELECTION").AsBytes(), QByteArray("\xff\xff\xff\xff", 4));
  const TTableSchema elements = WorkingDb().TableSchema("ED900002000000.DB");
  ASSERT_EQ(elements.Indexes.size(), 1u);
  EXPECT_TRUE(elements.Indexes[0].Unique);
  for (const char *name : {"GR900002.DB", "TX900002.DB", "SS900002000000.DB", "SR900002000000.DB", "ER900002000000.DB"})
    EXPECT_TRUE(WorkingDb().TableExists(name)) << name;
}

// The copy's own message says what failed, and the new network's message at which step.
TEST_F(NewNetworkTest, FailedNewNetworkTellsItsStepAndLeavesNoTablesOfItsId) {
  QFile::remove(Templates() + "/SS.DB");
  TNetworkStateLoader loader;
  EXPECT_FALSE(loader.CreateNewNetwork());
  EXPECT_EQ(loader.FailedStep(), StepNewNetworkTemplate + 5);
  EXPECT_TRUE(Shown(2, 2000, 2));
  int count = 0;
  const QString told = FormatMessageText(2, 2000, 14, {"2035"}, count).trimmed();
  const std::vector<QString> boxes = Boxes->Texts();
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const QString &box) { return box.startsWith(told); }));
  EXPECT_TRUE(WorkingFiles().isEmpty());
}

// State 3 of network 12 (chain 0 -> 2 -> 3) loaded, then copied as a new network.
class CopyStateTest : public NewNetworkTest {
protected:
  void SetUp() override {
    NewNetworkTest::SetUp();
    AddNetwork(12, "Grid");
    AddState(12, 0, 0, "Base");
    AddState(12, 2, 0, "Two");
    AddState(12, 3, 2, "Three");
    AddState(12, 4, 0, "Four");
    AddElement(12, 0, 1, 1, "B1", 11);
    AddElement(12, 2, 1, 2, "B2", 22);
    AddElement(12, 3, 1, 1, "B1", 33);
    AddStored(K::TX, {{"NETID", 12}, {"SEQNO", 2}, {"STATEID", 3}, {"RECTYPE", 2}, {"TEXT", "own state"}});
    AddStored(K::TX, {{"NETID", 12}, {"SEQNO", 3}, {"STATEID", 4}, {"RECTYPE", 2}, {"TEXT", "other state"}});
    AddStored(K::TX, {{"NETID", 12}, {"SEQNO", 4}, {"STATEID", 3}, {"RECTYPE", 3}, {"TEXT", "results"}});
    for (int state : {3, 4})
      AddStored(K::SS, {{"NETID", 12}, {"STATEID", state}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}});
    AddStored(K::SR, {{"NETID", 12}, {"STATEID", 3}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}});
    AddStored(K::ER, {{"NETID", 12}, {"STATEID", 3}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}, {"TYPECODE", 1}, {"SEQNO", 1}});
    int net = 12;
    ASSERT_TRUE(TNetworkStateLoader().LoadNetworkState(net, 4, 0, 0, 0)); // a second state in the NT table
    ASSERT_TRUE(TNetworkStateLoader().LoadNetworkState(net, 3, 0, 0, 0));
  }
};

TEST_F(CopyStateTest, StateCopiedAsNewNetworkIsRekeyedToItsBaseState) {
  for (bool keepResults : {true, false}) {
    SCOPED_TRACE(keepResults);
    int net = 12, state = 3;
    TNetworkStateLoader loader;
    ASSERT_TRUE(loader.CopyAsNewNetwork(net, state, keepResults));
    const int expectedNet = keepResults ? 900000 : 900001;
    EXPECT_EQ(net, expectedNet);
    EXPECT_EQ(state, 0);
    const QString id = QString::number(expectedNet);
    const auto name = [&](K kind) { return WorkingTableName(kind, net, 0); };
    EXPECT_EQ(WorkingRows(name(K::NT), {"NETID", "STATEID", "RECTYPE", "PSTATE", "NAME"}),
              (std::vector<QString>{id + "|0|1|0|Grid", id + "|0|2|0|Three"}));
    // The element rows keep the state ids of the copied state's chain.
    EXPECT_EQ(WorkingRows(name(K::ED), {"NETID", "STATEID", "TYPECODE", "SEQNO", "REALVAL1"}, "TCIndex"),
              (std::vector<QString>{id + "|3|1|1|33", id + "|2|1|2|22"}));
    EXPECT_EQ(WorkingRows(name(K::TX), {"NETID", "SEQNO", "STATEID", "RECTYPE"}),
              (std::vector<QString>{id + "|1|0|1", id + "|2|0|2"}));
    EXPECT_EQ(WorkingRows(name(K::GR), {"NETID"}), (std::vector<QString>{id}));
    EXPECT_EQ(WorkingRows(name(K::VO), {"NETID", "GridX"}), (std::vector<QString>{id + "|20"}));
    EXPECT_EQ(WorkingRows(name(K::SS), {"NETID", "STATEID"}), (std::vector<QString>{id + "|0"}));
    EXPECT_EQ(WorkingRows(name(K::SR), {"NETID", "STATEID"}), (std::vector<QString>{id + "|0"}));
    EXPECT_EQ(WorkingRows(name(K::ER), {"NETID", "STATEID"}),
              keepResults ? std::vector<QString>{id + "|0"} : std::vector<QString>{});
  }
  // The source state is untouched.
  EXPECT_EQ(WorkingRows("NT000012.DB", {"STATEID", "RECTYPE"}), (std::vector<QString>{"0|1", "3|2", "4|2"}));
}

// A failure from the viewing options on is told as one of the tables of the new network.
TEST_F(CopyStateTest, FailureFromTheViewingOptionsOnIsToldAsSuch) {
  WorkingDb().CreateTable("VO000012.DB", TTableSchema{{{"GRIDX", TFieldType::ftInteger}}, 1, {}}, true);
  int net = 12, state = 3;
  TNetworkStateLoader loader;
  EXPECT_FALSE(loader.CopyAsNewNetwork(net, state, false));
  EXPECT_EQ(net, 12);
  EXPECT_TRUE(Shown(2, 2000, 35));
  EXPECT_FALSE(Shown(2, 2000, 34));
}

TEST_F(CopyStateTest, StateCopiedAsNewDataStateKeepsDataAndSetupsButNoResults) {
  int state = 3;
  TNetworkStateLoader loader;
  ASSERT_TRUE(loader.CopyAsNewDataState(12, state));
  EXPECT_EQ(state, 900000);
  EXPECT_EQ(WorkingRows("NT000012.DB", {"STATEID", "RECTYPE", "PSTATE", "NAME"}),
            (std::vector<QString>{"0|1||Grid", "3|2|2|Three", "4|2|0|Four", "900000|2|3|Three"}));
  EXPECT_EQ(WorkingRows("ED000012900000.DB", {"STATEID", "TYPECODE", "SEQNO", "REALVAL1"}, "TCIndex"),
            (std::vector<QString>{"3|1|1|33", "2|1|2|22"}));
  EXPECT_EQ(WorkingRows("SS000012900000.DB", {"STATEID"}).size(), 2u);
  EXPECT_TRUE(WorkingRows("SR000012900000.DB", {"STATEID"}).empty());
  EXPECT_TRUE(WorkingRows("ER000012900000.DB", {"STATEID"}).empty());

  int next = 3;
  ASSERT_TRUE(loader.CopyAsNewDataState(12, next));
  EXPECT_EQ(next, 900001);
}

TEST_F(CopyStateTest, NewDataStateWithoutItsStateRowFailsAndKeepsTheOldId) {
  {
    TTable rows(WorkingDb(), "NT000012.DB");
    rows.Open();
    ASSERT_TRUE(rows.FindKey({12, 3, 2}));
    rows.Delete();
  }
  int state = 3;
  TNetworkStateLoader loader;
  EXPECT_FALSE(loader.CopyAsNewDataState(12, state));
  EXPECT_EQ(state, 3);
  EXPECT_TRUE(Boxes->Texts().empty());
  EXPECT_TRUE(WorkingRows("ER000012900000.DB", {"STATEID"}).empty());
}

} // namespace
