#include "network/NetworkDatabaseCheck.h"

#include "foundation/MessageTable.h"
#include "foundation/ProtCheck.h"
#include "foundation/dbCheckMessageForm.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "tests/support/NetworkRowsFixture.h"

#include <algorithm>
#include <tuple>

// Busbars 1 and 2 and a line between them, which every fixture starts from; the boxes take
// their texts from the installation's catalogue.
class NetworkDatabaseCheckTest : public NetworkRowsTest {
protected:
  void SetUp() override {
    NetworkRowsTest::SetUp();
    FreeMessageTable();
    ASSERT_TRUE(InstallMessageCatalogue());
    Element(tcBusbar, 1);
    Element(tcBusbar, 2);
  }
  void TearDown() override {
    FreeMessageTable();
    NetworkRowsTest::TearDown();
  }
  void Line(int seq, const TValues &values = {}) {
    TValues v{{"BUSBAR1", 1}, {"BUSBAR2", 2}};
    for (const auto &[k, x] : values)
      v[k] = x;
    Element(tcLine, seq, v);
  }
  bool Check() { return CheckNetworkDatabase(Net, 0, Working()); }
};

TEST_F(NetworkDatabaseCheckTest, SoundNetworkPassesUnchanged) {
  Line(1, {{"CHILDTC", 6}, {"CHILDSEQ", 1}});
  Element(tcSwitch, 1, {{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}});
  const auto before = Rows(ElementTable());
  EXPECT_TRUE(Check());
  EXPECT_EQ(Rows(ElementTable()), before);
  EXPECT_EQ(FatalErrors, 0);
}

TEST_F(NetworkDatabaseCheckTest, BusbarOnABusbarIsFatalButKept) {
  Element(tcBusbar, 3, {{"BUSBAR1", 1}});
  EXPECT_FALSE(Check());
  EXPECT_GT(FatalErrors, 0);
  EXPECT_EQ(Control(tcBusbar, 3), 0);
}

TEST_F(NetworkDatabaseCheckTest, FindingsAreShownWithTheCatalogueTexts) {
  Element(tcBusbar, 3, {{"BUSBAR1", 1}});
  Line(4, {{"BUSBAR2", 9}});
  Element(99, 5);
  EXPECT_FALSE(Check());
  const std::vector<QString> texts = Boxes.Texts();
  for (const auto &[context, number, values] :
       std::vector<std::tuple<int, int, QStringList>>{{5000, 46, {"3"}}, {5000, 50, {"4"}}, {4000, 70, {}}}) {
    SCOPED_TRACE(number);
    int filled = 0;
    const QString expected = FillPlaceholders(GetMessageText(2, context, number), values, filled).trimmed();
    EXPECT_FALSE(expected.startsWith("Undefined message"));
    EXPECT_NE(std::find_if(texts.begin(), texts.end(), [&](const QString &t) { return t.trimmed() == expected; }),
              texts.end());
  }
}

TEST_F(NetworkDatabaseCheckTest, SwitchOnItsSecondBusbarIsMovedToTheFirst) {
  Line(1, {{"CHILDTC", 6}, {"CHILDSEQ", 1}});
  Element(tcSwitch, 1, {{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 0}, {"BUSBAR2", 2}});
  EXPECT_FALSE(Check());
  EXPECT_EQ(Value(tcSwitch, 1, "BUSBAR1").toInt(), 2);
  EXPECT_EQ(Value(tcSwitch, 1, "BUSBAR2").toInt(), 0);
  EXPECT_EQ(Control(tcSwitch, 1), 1);
}

struct TSwitchPairCase {
  const char *Name;
  int LineChild;          // the line's first switch
  int Switch1Child[2];    // CHILDTC, CHILDSEQ of switch 1
  int Switch2Child[2];
  bool DeviceUnderSwitch2;
  int Killed;             // the switch marked deleted, 0 for none
};

// Two switches of line 1 on busbar 1, chained line -> first -> second.
TEST_F(NetworkDatabaseCheckTest, OneOfTwoSwitchesOnOneBusbarIsKilled) {
  const TSwitchPairCase cases[] = {
      {"second without child", 1, {6, 2}, {0, 0}, false, 2},
      {"first without child", 2, {0, 0}, {6, 1}, false, 1},
      // Both have children: both are kept, so no protection device goes with either.
      {"both with children", 1, {6, 2}, {11, 1}, true, 0},
  };
  int net = 20;
  for (const TSwitchPairCase &c : cases) {
    SCOPED_TRACE(c.Name);
    UseNetwork(++net);
    Element(tcBusbar, 1);
    Element(tcBusbar, 2);
    Line(1, {{"CHILDTC", 6}, {"CHILDSEQ", c.LineChild}});
    const int *children[] = {c.Switch1Child, c.Switch2Child};
    for (int seq = 1; seq <= 2; ++seq)
      Element(tcSwitch, seq,
              {{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"CHILDTC", children[seq - 1][0]},
               {"CHILDSEQ", children[seq - 1][1]}});
    if (c.DeviceUnderSwitch2)
      Element(tcProtectionDevice, 1, {{"PARENTTC", 6}, {"PARENTSEQ", 2}, {"BUSBAR1", 1}, {"INTVAL1", 11}});
    EXPECT_EQ(Check(), c.Killed == 0);
    for (int seq = 1; seq <= 2; ++seq)
      EXPECT_EQ(Control(tcSwitch, seq), seq == c.Killed ? -1 : 0) << "switch " << seq;
    if (c.DeviceUnderSwitch2)
      EXPECT_EQ(Control(tcProtectionDevice, 1), 0);
  }
}

TEST_F(NetworkDatabaseCheckTest, WindingOnAMissingBusbarTakesItsTransformerAndWindings) {
  Element(tcTransformer, 1, {{"CHILDTC", 41}, {"CHILDSEQ", 1}});
  Element(41, 1, {{"PARENTTC", 4}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"CHILDTC", 42}, {"CHILDSEQ", 1}});
  Element(42, 1, {{"PARENTTC", 4}, {"PARENTSEQ", 1}, {"BUSBAR1", 9}});
  EXPECT_FALSE(Check());
  for (int tc : {4, 41, 42})
    EXPECT_EQ(Control(tc, 1), -1) << tc;
  EXPECT_EQ(Control(tcBusbar, 1), 0);
  EXPECT_TRUE(DbCheckReportLines().join("\n").contains("Transformer"));
}

TEST_F(NetworkDatabaseCheckTest, OnlyTheDeletedRowOfASupersededTapChangerIsKilled) {
  Element(tcTapChanger, 1, {{"RECTYPE", -1}, {"PHASE", -1}, {"BUSBAR1", 1}});
  Element(tcTapChanger, 1, {{"BUSBAR1", 1}}, false);
  Check();
  EXPECT_EQ(Control(tcTapChanger, 1, -1), -1);
  EXPECT_EQ(Control(tcTapChanger, 1, 0), 0);
}

TEST_F(NetworkDatabaseCheckTest, LinkToAMissingChildIsCleared) {
  Line(1, {{"CHILDTC", 6}, {"CHILDSEQ", 5}});
  Check();
  EXPECT_EQ(Value(tcLine, 1, "CHILDTC").toInt(), 0);
  EXPECT_EQ(Value(tcLine, 1, "CHILDSEQ").toInt(), 0);
  EXPECT_EQ(Control(tcLine, 1), 1);
}

TEST_F(NetworkDatabaseCheckTest, ProtectionDeviceOutsideEveryChainJoinsItsParentsChain) {
  Line(1, {{"CHILDTC", 6}, {"CHILDSEQ", 1}});
  Element(tcSwitch, 1, {{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}});
  Element(tcProtectionDevice, 1, {{"PARENTTC", 6}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"INTVAL1", 11}});
  EXPECT_TRUE(Check());
  EXPECT_EQ(Value(tcSwitch, 1, "CHILDTC").toInt(), 11);
  EXPECT_EQ(Value(tcSwitch, 1, "CHILDSEQ").toInt(), 1);
  EXPECT_EQ(Control(tcSwitch, 1), 1);
  // Once in the chain, a second check finds nothing to do.
  const auto after = Rows(ElementTable());
  EXPECT_TRUE(Check());
  EXPECT_EQ(Rows(ElementTable()), after);
}

// A line drawn nowhere is killed; one whose graphics row is of another phase or marked
// deleted still has its row.
TEST_F(NetworkDatabaseCheckTest, AnElementWithoutAGraphicsRowIsKilled) {
  Line(1);
  Element(tcLine, 2, {{"BUSBAR1", 1}, {"BUSBAR2", 2}}, false);
  Element(tcLine, 3, {{"BUSBAR1", 1}, {"BUSBAR2", 2}}, false);
  TTable g(Working(), WorkingTableName(TNetworkTableKind::GR, Net));
  g.Open();
  g.Append();
  for (const auto &[field, value] :
       std::vector<std::pair<const char *, int>>{{"NETID", Net}, {"TYPECODE", tcLine}, {"SEQNO", 3}, {"PHASE", 2}, {"RECTYPE", -1}})
    g.FieldByName(field).SetAsInteger(value);
  g.Post();
  g.Close();
  Check();
  EXPECT_EQ(Control(tcLine, 1), 0);
  EXPECT_EQ(Control(tcLine, 2), -1);
  EXPECT_EQ(Control(tcLine, 3), 0);
}

TEST_F(NetworkDatabaseCheckTest, OrphanGraphicsRowsAreRemovedButNeverThoseOfSwitches) {
  Line(1);
  Graphics(tcLine, 7);
  Graphics(tcSwitch, 7);
  EXPECT_TRUE(Check());
  TTable g(Working(), WorkingTableName(TNetworkTableKind::GR, Net));
  g.Open();
  ASSERT_TRUE(g.FindKey({Net, tcLine, 7, 0, -1}));
  EXPECT_EQ(g.FieldByName("CONTROL").AsInteger(), -1);
  ASSERT_TRUE(g.FindKey({Net, tcSwitch, 7, 0, 0}));
  EXPECT_EQ(g.FieldByName("CONTROL").AsInteger(), 0);
}

TEST_F(NetworkDatabaseCheckTest, ShuntMultipliersGetTheirDefaultWithoutAffectingTheResult) {
  Element(tcShunt, 1, {{"BUSBAR1", 1}, {"REALVAL1", 2.0}});
  EXPECT_TRUE(Check());
  EXPECT_EQ(Value(tcShunt, 1, "REALVAL2").toDouble(), 1.0);
  EXPECT_EQ(Value(tcShunt, 1, "REALVAL1").toDouble(), 2.0);
  EXPECT_EQ(Control(tcShunt, 1), 1);
}

// A relay of a library whose data table lacks a column: the check fails at that relay, after
// a line was killed and a switch's busbars fixed in memory. Nothing of it may reach the tables.
TEST_F(NetworkDatabaseCheckTest, FailureLeavesEveryRowAsItWas) {
  TTableSchema damaged = LibraryDataTableSchema();
  damaged.Fields.erase(damaged.Fields.begin() + 26); // REALVAL18
  const TDatabase netdb(NetDBFolder());
  netdb.CreateTable("RELAYS_LD.DB", damaged);
  netdb.CreateTable("RELAYS_KT.DB", LibraryKeyTableSchema());
  AddData(NetDBFolder(), "RELAYS", 2, 1, 0, tcProtectionDevice, 4);
  Line(1, {{"BUSBAR2", 9}});
  Line(2, {{"CHILDTC", 6}, {"CHILDSEQ", 1}});
  Element(tcSwitch, 1, {{"PARENTTC", 2}, {"PARENTSEQ", 2}, {"BUSBAR2", 1}, {"CHILDTC", 11}, {"CHILDSEQ", 1}});
  Element(tcProtectionDevice, 1,
          {{"PARENTTC", 6}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"INTVAL1", 4}, {"KEY1LIB", 1},
           {"KEY1CODE", TqvLibCode::Make(2, 1)}});
  Graphics(tcLine, 8);
  const auto elements = Rows(ElementTable());
  const auto graphics = Rows(WorkingTableName(TNetworkTableKind::GR, Net));
  EXPECT_FALSE(Check());
  EXPECT_EQ(Rows(ElementTable()), elements);
  EXPECT_EQ(Rows(WorkingTableName(TNetworkTableKind::GR, Net)), graphics);
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_TRUE(Boxes.Texts().back().contains("REALVAL18"));
  EXPECT_FALSE(CheckProtRelays);
}

// A damaged row whose parent number is no number: the check fails there, naming the field and
// the row, and leaves every row as it was.
TEST_F(NetworkDatabaseCheckTest, ANonNumberInACheckedFieldFailsTheCheckAtItsRow) {
  Line(1);
  Line(7);
  Line(9);
  TQuery damage(Working());
  damage.SetSQL(QStringLiteral("UPDATE %1 SET PARENTSEQ = 'x' WHERE SEQNO = 7").arg(SqlIdentifier(Working(), ElementTable())));
  damage.ExecSQL();
  const auto elements = Rows(ElementTable());
  EXPECT_FALSE(Check());
  EXPECT_EQ(Rows(ElementTable()), elements);
  ASSERT_FALSE(Boxes.Texts().empty());
  const QString text = Boxes.Texts().back();
  EXPECT_TRUE(text.contains("PARENTSEQ")) << text.toStdString();
  EXPECT_TRUE(text.contains("sequence number 7")) << text.toStdString();
}

TEST_F(NetworkDatabaseCheckTest, RelaysOfAWorkingNetworkAreNotChecked) {
  UseNetwork(900001);
  CreateLib("RELAYS", NetDBFolder());
  AddKey(NetDBFolder(), "RELAYS", 2, "IDMT", tcProtectionDevice, 4, 1);
  AddData(NetDBFolder(), "RELAYS", 2, 1, 0, tcProtectionDevice, 4, {{"REALVAL9", 0.5}, {"REALVAL8", 2.5}});
  Element(tcBusbar, 1);
  Element(tcBusbar, 2);
  Line(1, {{"CHILDTC", 6}, {"CHILDSEQ", 1}});
  Element(tcSwitch, 1, {{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"CHILDTC", 11}, {"CHILDSEQ", 1}});
  Element(tcProtectionDevice, 1,
          {{"PARENTTC", 6}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"INTVAL1", 4}, {"KEY1LIB", 1},
           {"KEY1CODE", TqvLibCode::Make(2, 1)}, {"REALVAL5", 9.0}});
  EXPECT_TRUE(Check());
  EXPECT_EQ(Value(tcProtectionDevice, 1, "REALVAL5").toDouble(), 9.0);
}

TEST(DbCheckNamesTest, ReportKindNamesAndChildKinds) {
  EXPECT_EQ(DbCheckElementTypeName(11), QString("Protection Device").leftJustified(30));
  EXPECT_EQ(DbCheckElementTypeName(16), QString(34, '?'));
  EXPECT_TRUE(IsAllowedChildKind(4, 41));
  EXPECT_FALSE(IsAllowedChildKind(4, 0));
  EXPECT_TRUE(IsAllowedChildKind(44, 10755));
  EXPECT_FALSE(IsAllowedChildKind(16, 0));
  TdbCheckRec r;
  r.TypeCode = 6;
  r.SeqNo = 12;
  r.Name = "SW";
  r.Kill = true;
  EXPECT_EQ(FormatDbCheckElementLine(r), "    6  12   0   0    0   0   0   0 SW           Del ");
}
