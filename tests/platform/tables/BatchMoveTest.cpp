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

// A source whose view holds every row of its file fills an empty table of the same layout
// with its rows as stored, every value kept; where that cannot be (a range leaves rows out,
// the destination has rows, its layout differs) a move asked for stored rows only writes
// nothing, and any other move takes the rows field by field as before.
TEST_F(BatchMoveTest, AWholeTableIsCopiedAsStoredIntoAnEmptyTableLaidOutAlike) {
  TTableSchema network = ElementSchema();
  network.Indexes.clear();
  Db().CreateTable("COPY.DB", network);
  AddElements("NET_ED", {{12, 5, 1, 2, 0, "B2-5", 1, 2.5}, {12, 0, 1, 1, -1, "B1", 0, -0.125}, {12, 0, 6, 1, 0, ""}});
  {
    TTable rows(Db(), "NET_ED");
    rows.Open();
    ASSERT_TRUE(rows.FindKey({12, 0, 6, 1, 0, 0}));
    rows.Edit();
    rows.FieldByName("EXTRADATA").SetAsBytes(QByteArray("\0\1\2", 3));
    rows.FieldByName("RECDATE").SetAsString("2024-02-29");
    rows.Post();
  }
  const auto rowsOf = [this](const QString &table) {
    TTable t(Db(), table);
    t.Open();
    QStringList rows;
    for (t.First(); !t.Eof(); t.Next()) {
      QStringList cells;
      for (int i = 0; i < t.FieldCount(); ++i) {
        const TField &f = t.Fields(i);
        cells << (f.IsNull()                                ? QStringLiteral("<null>")
                  : f.DataType() == TFieldType::ftBlob ? QString::fromLatin1(f.AsBytes().toHex())
                                                            : f.AsString());
      }
      rows << cells.join('|');
    }
    return rows;
  };
  const QStringList stored = rowsOf("NET_ED");
  ASSERT_EQ(stored.size(), 3);

  struct {
    const char *What;
    const char *Target;
    bool Range, Filled, StoredOnly;
    int Moved;
    int Rows;
  } cases[] = {{"whole table, stored rows only", "COPY", false, false, true, 3, 3},
               {"whole table", "COPY", false, false, false, 3, 3},
               {"range leaving a row out, stored rows only", "COPY", true, false, true, -1, 0},
               {"range leaving a row out", "COPY", true, false, false, 2, 2},
               {"destination with rows, stored rows only", "COPY", false, true, true, -1, 1},
               {"destination with an index the source lacks, stored rows only", "ED000012000009", false, false, true,
                -1, 0},
               {"destination with an index the source lacks", "ED000012000009", false, false, false, 3, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TTable source(Db(), "NET_ED");
    source.Open();
    if (c.Range)
      source.SetRange({12, 0}, {12, 0});
    TTable target(Db(), c.Target);
    target.Open();
    target.EmptyTable();
    if (c.Filled)
      AddElements(c.Target, {{13, 0, 1, 1, 0, "OTHER"}});
    TBatchMove move(source, target, TBatchMode::batAppend);
    move.SetStoredRowsOnly(c.StoredOnly);
    EXPECT_EQ(move.Execute(), c.Moved);
    EXPECT_EQ(target.RecordCount(), c.Rows);
    target.Close();
    if (!c.Range && !c.Filled && c.Moved > 0)
      EXPECT_EQ(rowsOf(c.Target), stored);
  }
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
