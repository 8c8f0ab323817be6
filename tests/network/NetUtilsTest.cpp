#include "netdb/core/NetworkTableSet.h"
#include "network/NetUtils.h"

#include "foundation/MessageTable.h"
#include "foundation/NetworkRowMarkers.h"
#include "tests/support/NetworkRowsFixture.h"
#include "tests/support/RecordedMessageBoxes.h"

TEST(NetUtilsTest, HashesBecomeTheNumber) {
  struct TCase {
    const char *Text;
    int Number;
    const char *Expected;
  } cases[] = {{"##", 7, "77"}, {"I#", 12, "I12"}, {"no mark", 3, "no mark"}, {"#", -4, "-4"}};
  for (const TCase &c : cases)
    EXPECT_EQ(SubstituteHashNumber(QString::fromLatin1(c.Text), c.Number), QString::fromLatin1(c.Expected)) << c.Text;
}

class NetUtilsRowsTest : public NetworkRowsTest {
protected:
  void SetUp() override {
    NetworkRowsTest::SetUp();
    InstallMessageCatalogue();
    SetMessageBoxService(&Boxes);
  }
  void TearDown() override {
    SetMessageBoxService(nullptr);
    FreeMessageTable();
    NetworkRowsTest::TearDown();
  }
  TRecordedMessageBoxes Boxes;
};

TEST_F(NetUtilsRowsTest, ElementIsActiveByItsLatestStatesRow) {
  Element(tcSwitch, 1, {{"STATEID", 1}});
  Element(tcSwitch, 1, {{"STATEID", 4}, {"RECTYPE", RecTypeDeleted}}, false);
  Element(tcSwitch, 2, {{"STATEID", 1}, {"RECTYPE", RecTypeDeleted}});
  Element(tcSwitch, 2, {{"STATEID", 4}}, false);
  struct TCase {
    int SeqNo;
    bool Active;
  } cases[] = {{1, false}, {2, true}, {3, false}};
  for (const TCase &c : cases)
    EXPECT_EQ(IsElementRecordActive(QString(WorkingDBAlias), ElementTable(), tcSwitch, c.SeqNo), c.Active) << c.SeqNo;
}

TEST_F(NetUtilsRowsTest, ProtectionDeviceKindsAreNamed) {
  for (int32_t relay : {4, 40, 400, 4000})
    EXPECT_EQ(GetProtDeviceTypeText(relay), GetMessageText(5, 8017, 3)) << relay;
  EXPECT_EQ(GetProtDeviceTypeText(11), GetMessageText(5, 8017, 0));
  EXPECT_EQ(GetProtDeviceTypeText(15), GetMessageText(5, 8017, 9));
  EXPECT_EQ(GetProtDeviceTypeText(16), "MCB");
  EXPECT_EQ(GetProtDeviceTypeText(17), "");
}

TEST_F(NetUtilsRowsTest, RecordFieldsCopyByPosition) {
  Element(tcBusbar, 1, {{"REALVAL1", 11.0}});
  TTable source(Working(), ElementTable());
  TTable destination(Working(), WorkingTableName(TNetworkTableKind::GR, Net));
  source.Open();
  destination.Open();
  destination.First();
  // A destination that is not being edited takes nothing and names both tables.
  EXPECT_FALSE(CopyRecordFields(source, destination));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains(source.DisplayName())) << Boxes.Texts()[0];
  EXPECT_TRUE(Boxes.Texts()[0].contains(destination.DisplayName()));

  TTable copy(Working(), ElementTable());
  copy.Open();
  copy.Append();
  source.First();
  ASSERT_TRUE(CopyRecordFields(source, copy));
  copy.FieldByName("SEQNO").SetAsInteger(2);
  copy.Post();
  EXPECT_EQ(Value(tcBusbar, 2, "REALVAL1").toDouble(), 11.0);
  EXPECT_EQ(Value(tcBusbar, 2, "ELEMENT_NAME").toString(), "E1_1");
}

TEST(NetUtilsWindowTest, DashedConnectionReachesEveryWindowOfTheNetworkAndState) {
  THeaderCollection first, second, otherState;
  for (THeaderCollection *headers : {&first, &second, &otherState}) {
    auto header = std::make_unique<TElementHeaderRec>();
    header->Typecode = tcCable;
    header->SeqNo = 5;
    headers->Insert(std::move(header));
  }
  int refreshed = 0;
  SetDiagramWindowLister([&] {
    return std::vector<TDiagramWindowSlot>{{12, 3, &first, [&] { ++refreshed; }},
                                           {12, 3, &second, [&] { ++refreshed; }},
                                           {12, 4, &otherState, [&] { ++refreshed; }}};
  });
  EXPECT_TRUE(SetDashedConnectionInWindows(12, 3, tcCable, 5, true));
  SetDiagramWindowLister({});
  EXPECT_EQ(first.FindElement(tcCable, 5)->DashedConnection, 1);
  EXPECT_EQ(second.FindElement(tcCable, 5)->DashedConnection, 1);
  EXPECT_EQ(otherState.FindElement(tcCable, 5)->DashedConnection, 0);
  EXPECT_EQ(refreshed, 2);
}
