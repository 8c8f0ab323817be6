#include "platform/tables/BatchMove.h"
#include "platform/tables/Query.h"
#include "tests/platform/tables/TablesFixture.h"

class BatchMoveTest : public TablesTest {
protected:
  void SetUp() override {
    TablesTest::SetUp();
    TTableSchema network = ElementSchema(); // a network database holds every state: no TCIndex
    network.Indexes.clear();
    Db().CreateTable("NET_ED.DB", network);
    Db().CreateTable("ED000012000009.DB", ElementSchema());
  }
};

TEST_F(BatchMoveTest, AppendUpdateOverTCIndexMergesTheStateChain) {
  // Chain 0 -> 5 -> 9: element (1,2) changed in 5 and again in 9, (1,3) only in 5,
  // (6,1) deleted in 9 (RECTYPE -1 row of its own), (1,1) only in the base state.
  AddElements("NET_ED", {{12, 0, 1, 1, 0, "B1-0"},
                         {12, 0, 1, 2, 0, "B2-0"},
                         {12, 0, 1, 3, 0, "B3-0"},
                         {12, 0, 6, 1, 0, "S1-0"},
                         {12, 5, 1, 2, 0, "B2-5"},
                         {12, 5, 1, 3, 0, "B3-5"},
                         {12, 9, 1, 2, 0, "B2-9"},
                         {12, 9, 6, 1, -1, "S1-9"},
                         {12, 7, 1, 1, 0, "OTHER STATE"},
                         {13, 0, 1, 1, 0, "OTHER NET"}});
  TQuery source(Db());
  source.SetSQL(QStringList{"SELECT * FROM \"NET_ED.DB\"", "WHERE (NETID = :Net) AND (STATEID IN (9, 5, 0))",
                            "ORDER BY StateID"});
  source.ParamByName("Net").SetAsInteger(12);
  TTable target(Db(), "ED000012000009");
  target.SetIndexName("TCIndex");
  target.Open();
  TBatchMove move(source, target, TBatchMode::batAppendUpdate);
  EXPECT_EQ(move.Execute(), 8);
  std::vector<QString> names;
  for (target.First(); !target.Eof(); target.Next())
    names.push_back(target.FieldByName("ELEMENT_NAME").AsString());
  EXPECT_EQ(names, (std::vector<QString>{"B1-0", "B2-9", "B3-5", "S1-9", "S1-0"}));
  ASSERT_TRUE(target.FindKey({1, 2, 0, 0}));
  EXPECT_EQ(target.FieldByName("STATEID").AsInteger(), 9);
}

// A table source moves the rows of its range and filter in its key order, so a later state's
// row replaces an earlier one through the destination's unique order; a destination inside a
// transaction of its own takes them the same way, and its rollback undoes them.
TEST_F(BatchMoveTest, ATableSourceMovesTheRowsItShowsInItsOrder) {
  AddElements("NET_ED", {{12, 0, 1, 1, 0, "B1-0"},
                         {12, 0, 1, 2, 0, "B2-0", 1},
                         {12, 5, 1, 2, 0, "B2-5"},
                         {12, 9, 1, 2, 0, "B2-9"},
                         {12, 9, 1, 3, 0, "B3-9", -1},
                         {13, 0, 1, 1, 0, "OTHER NET"}});
  TTable source(Db(), "NET_ED");
  source.Open();
  source.SetRange({12, 0}, {12, 5});
  source.SetFilter("CONTROL = 0");
  source.SetFiltered(true);
  TTable target(Db(), "ED000012000009");
  target.SetIndexName("TCIndex");
  target.Open();
  for (const bool inTransaction : {true, false}) {
    SCOPED_TRACE(inTransaction);
    if (inTransaction)
      target.StartTransaction();
    EXPECT_EQ(TBatchMove(source, target, TBatchMode::batAppendUpdate).Execute(), 2);
    std::vector<QString> names;
    for (target.First(); !target.Eof(); target.Next())
      names.push_back(target.FieldByName("ELEMENT_NAME").AsString());
    EXPECT_EQ(names, (std::vector<QString>{"B1-0", "B2-5"}));
    if (inTransaction)
      target.Rollback();
  }
  source.CancelRange();
  source.SetFilter("NETID = 12");
  EXPECT_EQ(TBatchMove(source, target, TBatchMode::batAppendUpdate).Execute(), 5);
  ASSERT_TRUE(target.FindKey({1, 2, 0, 0}));
  EXPECT_EQ(target.FieldByName("ELEMENT_NAME").AsString(), "B2-9");
  EXPECT_EQ(target.RecordCount(), 3);
}

TEST_F(BatchMoveTest, AppendFromARangeSkipsKeyViolationsUnlessAsked) {
  AddElements("NET_ED", {{12, 0, 1, 1, 0, "A"}, {12, 0, 1, 2, 0, "B"}, {13, 0, 1, 1, 0, "C"}});
  AddElements("ED000012000009", {{12, 0, 1, 2, 0, "EXISTING"}});
  TTable source(Db(), "NET_ED");
  source.Open();
  source.SetRange({12}, {12});
  TTable target(Db(), "ED000012000009");
  target.Open();
  TBatchMove move(source, target, TBatchMode::batAppend);
  EXPECT_EQ(move.Execute(), 1);
  EXPECT_EQ(move.KeyViolCount(), 1);
  EXPECT_EQ(target.RecordCount(), 2);

  // With AbortOnKeyViol the whole move is undone.
  target.EmptyTable();
  AddElements("ED000012000009", {{12, 0, 1, 2, 0, "EXISTING"}});
  TBatchMove strict(source, target, TBatchMode::batAppend);
  strict.SetAbortOnKeyViol(true);
  QString message;
  EXPECT_EQ(KindOf([&] { strict.Execute(); }, &message), TDBErrorKind::KeyViolation);
  EXPECT_TRUE(message.contains("ED000012000009.DB"));
  EXPECT_EQ(target.RecordCount(), 1);
}

TEST_F(BatchMoveTest, AppendUpdateNeedsAUniqueOrder) {
  TTable source(Db(), "NET_ED");
  TTable target(Db(), "ED000012000009");
  target.Open();
  target.SetIndexFieldNames("SEQNO");
  TBatchMove move(source, target, TBatchMode::batAppendUpdate);
  EXPECT_EQ(KindOf([&] { move.Execute(); }), TDBErrorKind::State);
}

TEST_F(BatchMoveTest, FieldsAreMatchedByName) {
  TTableSchema narrow;
  narrow.Fields = {F("SEQNO", TFieldType::ftInteger), F("NetId", TFieldType::ftInteger), F("NOTE", TFieldType::ftString, 5)};
  Db().CreateTable("NARROW.DB", narrow);
  {
    TTable n(Db(), "NARROW");
    n.Open();
    n.Append();
    n.FieldByName("SEQNO").SetAsInteger(4);
    n.FieldByName("NETID").SetAsInteger(12);
    n.FieldByName("NOTE").SetAsString("x");
    n.Post();
  }
  TTable source(Db(), "NARROW");
  TTable target(Db(), "ED000012000009");
  TTableSchema wide = ElementSchema();
  wide.Fields[1].Required = false;
  Db().CreateTable("ED000012000009.DB", wide, true);
  EXPECT_EQ(TBatchMove(source, target, TBatchMode::batAppend).Execute(), 1);
  target.First();
  EXPECT_EQ(target.FieldByName("NETID").AsInteger(), 12);
  EXPECT_EQ(target.FieldByName("SEQNO").AsInteger(), 4);
  EXPECT_TRUE(target.FieldByName("TYPECODE").IsNull());
}
