#include "diagram/NetDiagWin.h"

#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/core/ElementColl.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QPoint>
#include <QSize>

#include <algorithm>
#include <vector>

namespace {

// The fixture network's state 3 derives from state 2 and holds stored load-flow results.
class NetDiagWinStatesTest : public OpenDiagramWindowTest {
protected:
  void SetUp() override {
    OpenDiagramWindowTest::SetUp();
    FSavedWorkFolder = ProgramSettings.WorkFolder;
    ProgramSettings.WorkFolder = Folder();
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net), {{"NETID", Net}, {"STATEID", State}, {"RECTYPE", 2}, {"PSTATE", 2}, {"NAME", "Base"}});
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", stLoadflow}, {"STUDYSEQ", 1}});
    AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State), {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", stLoadflow},
                                                  {"STUDYSEQ", 1}, {"TYPECODE", tcBusbar}, {"SEQNO", 1}});
  }
  void TearDown() override {
    ProgramSettings.WorkFolder = FSavedWorkFolder;
    OpenDiagramWindowTest::TearDown();
  }
  bool WorkingTable(const QString &name) const { return TDatabase(Folder()).TableExists(name); }
  // STATEID|PSTATE of each data-state row of a network's working NT table.
  std::vector<QString> StateRows(int networkId) const {
    TTable rows(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::NT, networkId));
    rows.Open();
    std::vector<QString> found;
    for (rows.First(); !rows.Eof(); rows.Next())
      if (rows.FieldByName("RECTYPE").AsInteger() == 2)
        found.push_back(rows.FieldByName("STATEID").AsString() + "|" + rows.FieldByName("PSTATE").AsString());
    return found;
  }
  int RowCount(const QString &name) const {
    TTable table(TDatabase(Folder()), name);
    table.Open();
    return table.RecordCount();
  }
  TNetDiagWin *OpenSecond() {
    auto *second = static_cast<TNetDiagWin *>(Main->Open(Net, State, "Grid", "Base"));
    if (second)
      second->resize(400, 300);
    return second;
  }

private:
  QString FSavedWorkFolder;
};

TEST_F(NetDiagWinStatesTest, AChildStateKeepsTheDataButNotTheResultsAndTheWindowMovesToIt) {
  Window->SetChangeFlag(ChangeFlagGraphics);

  ASSERT_TRUE(Window->NewChildDataState());

  EXPECT_EQ(Window->DataStateID(), 900000);
  EXPECT_EQ(Window->GetEDTableName(), WorkingTableName(TNetworkTableKind::ED, Net, 900000));
  EXPECT_EQ(StateRows(Net), (std::vector<QString>{"3|2", "900000|3"}));
  EXPECT_EQ(RowCount(WorkingTableName(TNetworkTableKind::ED, Net, 900000)), RowCount(WorkingTableName(TNetworkTableKind::ED, Net, State)));
  EXPECT_EQ(RowCount(WorkingTableName(TNetworkTableKind::ER, Net, 900000)), 0);
  EXPECT_EQ(RowCount(WorkingTableName(TNetworkTableKind::SR, Net, 900000)), 0);
  // The parent's results stay for the states that derive from it.
  EXPECT_EQ(RowCount(WorkingTableName(TNetworkTableKind::ER, Net, State)), 1);
  EXPECT_EQ(Window->ChangeFlags(), ChangeFlagDataState);
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(NetDiagWinStatesTest, AStateOfTheWorkingDatabaseDerivesNothingAndGoesOn) {
  ASSERT_TRUE(Window->NewChildDataState());
  Window->SetChangeFlag(ChangeFlagGraphics);

  EXPECT_TRUE(Window->NewChildDataState());

  EXPECT_EQ(Window->DataStateID(), 900000);
  EXPECT_FALSE(WorkingTable(WorkingTableName(TNetworkTableKind::ED, Net, 900001)));
  EXPECT_EQ(Window->ChangeFlags(), ChangeFlagGraphics);
}

TEST_F(NetDiagWinStatesTest, UnsavedResultsKeptByTheUserKeepTheWindowWhereItIs) {
  Window->SetChangeFlag(ChangeFlagStudies);
  for (const bool newNetwork : {false, true}) {
    Boxes.QueueAnswer(mbNo);
    EXPECT_FALSE(newNetwork ? Window->MakeStateNewNetwork() : Window->NewChildDataState()) << newNetwork;
  }
  EXPECT_EQ(std::pair(Window->NetworkID(), Window->DataStateID()), std::pair(Net, State));
  EXPECT_FALSE(WorkingTable(WorkingTableName(TNetworkTableKind::ED, Net, 900000)));
  EXPECT_FALSE(WorkingTable(WorkingTableName(TNetworkTableKind::NT, 900000)));
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>(2, GetMessageText(2, 3000, 33)));
}

TEST_F(NetDiagWinStatesTest, AWindowAloneOnItsNetworkRenumbersTheNetworkObject) {
  TNetwork *network = Window->Network();

  ASSERT_TRUE(Window->MakeStateNewNetwork());

  EXPECT_EQ(Window->Network(), network);
  EXPECT_EQ(network->NetId, 900000);
  EXPECT_EQ(std::pair(Window->NetworkID(), Window->DataStateID()), std::pair(900000, 0));
  EXPECT_EQ(StateRows(900000), std::vector<QString>{"0|0"});
  EXPECT_EQ(RowCount(WorkingTableName(TNetworkTableKind::ED, 900000, 0)), RowCount(WorkingTableName(TNetworkTableKind::ED, Net, State)));
  EXPECT_EQ(Window->ChangeFlags(), ChangeFlagNetwork);
}

TEST_F(NetDiagWinStatesTest, AWindowSharingItsNetworkGetsAnObjectOfItsOwn) {
  TNetDiagWin *other = OpenSecond();
  ASSERT_NE(other, nullptr);
  TNetwork *shared = Window->Network();
  ASSERT_EQ(other->Network(), shared);

  ASSERT_TRUE(Window->MakeStateNewNetwork());

  TNetwork *own = Window->Network();
  ASSERT_NE(own, shared);
  EXPECT_EQ(other->Network(), shared);
  EXPECT_EQ(std::pair(shared->NetId, own->NetId), std::pair(Net, 900000));
  EXPECT_EQ(own->NetworkName, "Grid");
  // The display cleared before the split has worked the extent out afresh; the copy takes it.
  EXPECT_EQ(own->Extent, shared->Extent);
  ASSERT_EQ(own->DrawRecords->Count(), shared->DrawRecords->Count());
  // The records are copies: a move in one window leaves the other's diagram alone.
  own->DrawRecords->FindElement(tcBusbar, 1)->SymbolX += 40;
  EXPECT_EQ(shared->DrawRecords->FindElement(tcBusbar, 1)->SymbolX, 100);
  int slot = 0;
  EXPECT_TRUE(Main->IsNetworkOpen(900000, slot));
  EXPECT_EQ(NetworkSlots()[size_t(slot - 1)].get(), own);
  EXPECT_EQ(other->ChangeFlags(), 0);
}

TEST_F(NetDiagWinStatesTest, AWindowGivenANewNetworkKeepsTheVoltageLevelKeyItShowed) {
  TNetDiagWin *other = OpenSecond();
  ASSERT_NE(other, nullptr);
  TNetwork *shared = Window->Network();
  // The key lists the voltages of the busbars as they stand after a load.
  TTable rows(TDatabase(Folder()), Window->GetEDTableName());
  rows.Open();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    rows.Edit();
    rows.FieldByName("CONTROL").SetAsInteger(0);
    rows.Post();
  }
  rows.Close();
  TNetworkKey_VoltageLevel &key = *shared->VoltageLevelKey;
  key.Rebuild(Window->GetEDTableName());
  ASSERT_EQ(key.Count(), 2);
  // Shown and moved since the last save: the network row holds neither yet.
  key.SetVisible(true);
  key.SetLeft(700);
  key.SetTop(40);

  ASSERT_TRUE(Window->MakeStateNewNetwork());

  const TNetworkKey_VoltageLevel &own = *Window->Network()->VoltageLevelKey;
  ASSERT_NE(&own, &key);
  EXPECT_EQ(own.Count(), key.Count());
  for (int i = 0; i < std::min(own.Count(), key.Count()); ++i)
    EXPECT_EQ(own.GetItem(i).Caption, key.GetItem(i).Caption);
  EXPECT_TRUE(own.Visible());
  EXPECT_EQ(QPoint(own.GetLeft(), own.GetTop()), QPoint(700, 40));
  EXPECT_EQ(QSize(own.Right() - own.GetLeft(), own.Bottom() - own.GetTop()),
            QSize(key.Right() - key.GetLeft(), key.Bottom() - key.GetTop()));
}

TEST_F(NetDiagWinStatesTest, ANewNetworkOfTheWorkingDatabaseDerivesNoChildState) {
  ASSERT_TRUE(Window->MakeStateNewNetwork());
  Boxes.Clear();

  EXPECT_FALSE(Window->NewChildDataState());

  EXPECT_EQ(Window->DataStateID(), 0);
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{GetMessageText(2, 2000, 47)});
  EXPECT_FALSE(WorkingTable(WorkingTableName(TNetworkTableKind::ED, 900000, 900000)));
}

} // namespace
