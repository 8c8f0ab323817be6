#include "blox/model/Connection.h"

#include "blox/core/RecObj.h"
#include "tests/support/BloxTestKinds.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SimModelRecords.h"

#include <gtest/gtest.h>

namespace {

std::vector<int> IndexesOf(const TConnPointColl &points) {
  std::vector<int> indexes;
  for (const auto &p : points)
    indexes.push_back(p->Index);
  return indexes;
}

std::unique_ptr<TConnection> Line(std::initializer_list<TIntPoint> points, const QString &name = "K") {
  const TIntPoint first = *points.begin();
  auto c = std::make_unique<TConnection>(first, name, 1, 1, NoParentConnection, first.x, first.y, false);
  for (const TIntPoint &p : points)
    c->AddPoint(p.x, p.y);
  c->EndBlock = 2;
  return c;
}

} // namespace

TEST(ConnPoints, AddPointSkipsOnlyARepeatOfTheLast) {
  TConnPointColl points;
  points.AddPoint(10, 10);
  points.AddPoint(10, 10);
  EXPECT_EQ(points.Count(), 1);
  points.AddPoint(20, 10);
  points.AddPoint(10, 10);
  EXPECT_EQ(points.Count(), 3);
  EXPECT_EQ(IndexesOf(points), (std::vector<int>{0, 1, 2}));
}

TEST(ConnPoints, InsertAndDeleteRenumber) {
  TConnPointColl points;
  points.AddPoint(10, 10);
  points.AddPoint(20, 10)->Marked = true;
  points.InsertPointAfter(15, 10, 0);
  ASSERT_EQ(points.Count(), 3);
  EXPECT_EQ(points.GetPoint(1)->X, 15);
  EXPECT_EQ(points.GetPoint(2)->X, 20);
  EXPECT_FALSE(points.GetPoint(2)->Marked) << "renumbering copies without the marks";
  EXPECT_EQ(IndexesOf(points), (std::vector<int>{0, 1, 2}));
  points.DeletePoint(0);
  points.DeletePoint(7);
  EXPECT_EQ(IndexesOf(points), (std::vector<int>{0, 1}));
  EXPECT_EQ(points.GetPoint(0)->X, 15);
  EXPECT_EQ(points.GetPoint(5), nullptr);
}

TEST(Connection, PointsAndSectionsAreFoundNearby) {
  auto c = Line({{0, 0}, {100, 100}, {100, 200}});
  TConnPoint *found = nullptr;
  EXPECT_TRUE(c->FindPointNear(104, 96, found));
  EXPECT_EQ(found, c->Points->GetPoint(1));
  EXPECT_FALSE(c->FindPointNear(105, 100, found));
  int section = 0;
  EXPECT_TRUE(c->FindSegmentNear(50, 53, section));
  EXPECT_EQ(section, 0);
  EXPECT_TRUE(c->FindSegmentNear(103, 150, section));
  EXPECT_EQ(section, 1);
  EXPECT_FALSE(c->FindSegmentNear(50, 57, section));
  EXPECT_EQ(section, -1);
}

TEST(Connection, NodesAreRefusedWhereTheyDoNotFit) {
  TRecordedMessageBoxes boxes;
  auto c = Line({{0, 0}});
  for (int i = 1; i <= MaxDiagramSections; ++i)
    c->AddPoint(10 * i, 0);
  ASSERT_EQ(c->NumSection(), 10);
  EXPECT_FALSE(c->InsertNode(5, 5, 0));
  EXPECT_EQ(c->NumSection(), 10);
  c->DeleteNode(10);
  EXPECT_FALSE(c->InsertNode(5, 5, 10));
  EXPECT_FALSE(c->InsertNode(20, 0, 0));
  EXPECT_TRUE(c->InsertNode(5, 5, 0));
  EXPECT_EQ(c->Points->GetPoint(1)->X, 5);
  const std::vector<QString> expected{"Too many nodes exist in this connection.", "Serious logic error in InsertNode.",
                                      "Cannot insert node on top of existing node."};
  EXPECT_EQ(boxes.Texts(), expected);
}

TEST(Connection, ChildReferencesAreCleared) {
  TRecordedMessageBoxes boxes;
  auto c = Line({{0, 0}, {50, 0}});
  c->ChildCount = 1;
  c->Points->GetPoint(1)->Children[1] = 8;
  c->RemoveChildReference(8);
  EXPECT_EQ(c->ChildCount, 0);
  EXPECT_EQ(c->Points->GetPoint(1)->Children[1], NoChildConnection);
  EXPECT_TRUE(boxes.Requests().empty());
  c->RemoveChildReference(8);
  EXPECT_EQ(c->ChildCount, 0);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Serious logic error in RemoveChildReference: "});
}

TEST(Connection, RecordsCarryTheSectionsTheyHaveRoomFor) {
  TRecordedMessageBoxes boxes;
  TRecObj record = BloxConnection(3, 1, 2, {{10, 20}, {30, 20}, {30, 50}});
  TConnection c;
  ASSERT_TRUE(c.ReadInputRec(record));
  EXPECT_EQ(PointsOf(c), (std::vector<TIntPoint>{{10, 20}, {30, 20}, {30, 50}}));
  EXPECT_FALSE(c.IsChild);
  EXPECT_EQ(c.SeqNo, 3);
  TRecObj written;
  c.PrepareOutputRec(written);
  EXPECT_EQ(written, record);
  EXPECT_TRUE(boxes.Requests().empty());

  std::vector<std::pair<int, int>> most(27, {1, 1});
  TRecObj full = BloxConnection(4, 1, 2, most);
  EXPECT_TRUE(TConnection().ReadInputRec(full));
  for (int sections : {27, -1, 1000000}) {
    TRecObj bad = BloxConnection(5, 1, 2, {{1, 1}}, NoParentConnection, sections);
    TConnection refused;
    EXPECT_FALSE(refused.ReadInputRec(bad)) << sections;
    EXPECT_EQ(refused.Points, nullptr);
  }
  ASSERT_EQ(boxes.Texts().size(), 3u);
  EXPECT_EQ(boxes.Texts()[0], "Connection record of connection 5 holds 27 sections; a record holds 0 to 26");
  TRecObj end = BloxEnd("x", 0, 0, 0, 0);
  EXPECT_FALSE(TConnection().ReadInputRec(end));
  EXPECT_EQ(boxes.Texts().back(), "Wrong type found in TConnection.ReadInputRec");
}

TEST(Connection, TextLineReadsBack) {
  auto c = Line({{10, 20}, {30, 20}});
  c->ParentSeqNo = 4;
  c->IsChild = true;
  c->Name = "Key, with comma";
  QString text;
  c->ConnectionText(text);
  EXPECT_EQ(text, "Connection,\"Key, with comma\",1,1,2,0,1,0,4,10,20,30,20");
  auto back = TConnection::CreateConnectionFromText(text);
  EXPECT_TRUE(back->IsChild);
  EXPECT_EQ(back->Name, "Key, with co");
  EXPECT_EQ(PointsOf(*back), PointsOf(*c));
  EXPECT_THROW(TConnection::CreateConnectionFromText("Connection,K,1,1,2,0,11,0,-80808"), EBloxBlock);
  EXPECT_THROW(TConnection::CreateConnectionFromText("Connection,K,1,1,2,0,-1,0,-80808"), EBloxBlock);
  EXPECT_THROW(TConnection::CreateConnectionFromText("Connection,K,1,1,2,0,2,0,-80808,1,2,3,4"), Exception)
      << "a point's fields are missing";
}

TEST(Connection, ComparisonIgnoresTheCaseOfTheName) {
  TConnectionColl a, b;
  a.Insert(Line({{0, 0}, {5, 5}}, "Key"));
  b.Insert(Line({{0, 0}, {5, 5}}, "KEY"));
  EXPECT_FALSE(a.Differs(b));
  b.GetConnection(0)->Points->GetPoint(1)->Y = 6;
  EXPECT_TRUE(a.Differs(b));
  TConnectionColl copy;
  copy.Assign(a);
  EXPECT_FALSE(copy.Differs(a));
}

TEST(Connection, ConnectingToABlockIsAsked) {
  TTestBlock open(bGain, nullptr, 50, 50, 1), none(bInputSignal, nullptr, 30, 30, 0);
  auto c = Line({{0, 0}});
  c->StartBlock = 1;
  c->EndBlock = NoEndBlock;
  QString msg;
  bool abandon = false;
  EXPECT_TRUE(c->ConnectionOK(-1, open, msg, abandon));
  EXPECT_FALSE(c->ConnectionOK(-1, none, msg, abandon));
  EXPECT_EQ(msg, "Cannot connect TO this type of block");
  EXPECT_FALSE(abandon);
  open.SetNoInputs(1);
  EXPECT_FALSE(c->ConnectionOK(-1, open, msg, abandon));
  EXPECT_EQ(msg, "Inputs to this element are already defined.");
}
