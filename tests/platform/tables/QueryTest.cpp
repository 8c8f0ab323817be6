#include "platform/tables/Query.h"
#include "tests/platform/tables/TablesFixture.h"

class QueryTest : public TablesTest {
protected:
  void SetUp() override {
    TablesTest::SetUp();
    Db().CreateTable("ED000012000003.DB", ElementSchema());
    AddElements("ED000012000003", {{12, 3, 1, 1, 0, "BUS1", 0, 11.0},
                                   {12, 3, 1, 2, 0, "KEYNAME", 1, 33.0},
                                   {12, 3, 6, 1, 0, "SW1", 1, 0},
                                   {12, 3, 6, 1, -1, "SW1", -1, 0}});
    TSession::Default().AddAlias("QueryDB", Folder());
  }
  void TearDown() override {
    TSession::Default().DeleteAlias("QueryDB");
    TablesTest::TearDown();
  }
};

TEST_F(QueryTest, SelectsWithNamedParametersFromATableFile) {
  TQuery q("querydb"); // aliases are found without regard to case
  q.SetSQL(QStringList{"SELECT", "  *", "FROM", "\"ED000012000003.DB\"", "WHERE", "  (TYPECODE=:TC) AND",
                       "  (SEQNO=:SN) AND", "  (RECTYPE=0)"});
  q.ParamByName("tc").SetAsInteger(6);
  q.ParamByName("SN").SetAsInteger(1);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("ELEMENT_NAME").AsString(), "SW1");
  EXPECT_EQ(q.FieldByName("ELEMENT_NAME").Size(), 12); // fields keep their table types
  EXPECT_EQ(q.FieldByName("RECDATE").DataType(), TFieldType::ftDate);
  // Reopening with other values reuses the prepared statement.
  q.Close();
  q.ParamByName("TC").SetAsInteger(1);
  q.ParamByName("SN").SetAsInteger(2);
  q.Open();
  EXPECT_EQ(q.FieldByName("ELEMENT_NAME").AsString(), "KEYNAME");
  EXPECT_EQ(q.DisplayName(), "ED000012000003.DB");
}

TEST_F(QueryTest, TableNamesMayBeBareOrWithoutExtension) {
  Db().CopyTable("ED000012000003.DB", Db(), "MyLib_LD.DB", false);
  const char *texts[] = {
      "SELECT count(*) AS N FROM ED000012000003.DB",
      "SELECT count(*) AS N FROM \"MyLib_LD\"",
      "SELECT count(*) AS N FROM \"mylib_ld.db\" a, \"ED000012000003.DB\" b WHERE a.SEQNO = b.SEQNO AND a.TYPECODE = b.TYPECODE AND a.RECTYPE = b.RECTYPE",
      "SELECT count(*) AS N FROM \"MyLib_LD.DB\" a JOIN ED000012000003.DB b ON a.SEQNO = b.SEQNO AND a.TYPECODE = b.TYPECODE AND a.RECTYPE = b.RECTYPE",
  };
  for (const char *text : texts) {
    TQuery q(Db());
    q.SetSQL(QString::fromLatin1(text));
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 4) << text;
  }
}

TEST_F(QueryTest, DoubleQuotedValueNeverMatchesEveryRow) {
  // The engine read "KEYNAME" as a text; here a value goes in a parameter, and a value
  // left in double quotes is refused instead of comparing the field with itself.
  TQuery q(Db());
  q.SetSQL("SELECT * FROM \"ED000012000003.DB\" WHERE (ELEMENT_NAME=:N)");
  q.ParamByName("N").SetAsString("KEYNAME");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1);

  TQuery quoted(Db());
  quoted.SetSQL("SELECT * FROM \"ED000012000003.DB\" WHERE (ELEMENT_NAME=\"KEYNAME2\")");
  EXPECT_EQ(KindOf([&] { quoted.Open(); }), TDBErrorKind::UnknownName);

  TQuery hostile(Db());
  hostile.SetSQL("SELECT * FROM \"ED000012000003.DB\" WHERE (ELEMENT_NAME=:N)");
  hostile.ParamByName("N").SetAsString("x' OR '1'='1");
  hostile.Open();
  EXPECT_EQ(hostile.RecordCount(), 0);
}

TEST_F(QueryTest, ExecSqlChangesRowsAndReportsTheCount) {
  TQuery q(Db());
  q.SetSQL("UPDATE \"ED000012000003.DB\" SET RECTYPE=-1, CONTROL=-1 WHERE TYPECODE = :TC AND RECTYPE = 0");
  q.ParamByName("TC").SetAsInteger(1);
  EXPECT_EQ(q.ExecSQL(), 2);
  TQuery count(Db());
  count.SetSQL("SELECT MAX(STATEID) AS OrgStateID, count(*) AS N FROM ED000012000003.DB WHERE RECTYPE = -1");
  count.Open();
  EXPECT_EQ(count.FieldByName("N").AsInteger(), 3);
  EXPECT_EQ(count.FieldByName("OrgStateID").AsInteger(), 3);
  // A text longer than its field is refused, not stored.
  TQuery wide(Db());
  wide.SetSQL("UPDATE ED000012000003.DB SET ELEMENT_NAME = :N");
  wide.ParamByName("N").SetAsString("far too long for twelve");
  EXPECT_EQ(KindOf([&] { wide.ExecSQL(); }), TDBErrorKind::FieldTooLong);
}

TEST_F(QueryTest, FailuresNameTheTable) {
  struct TCase {
    const char *Sql;
    TDBErrorKind Kind;
    const char *Named;
  };
  const TCase cases[] = {
      {"SELECT * FROM \"ED000099000000.DB\"", TDBErrorKind::Missing, "ED000099000000.DB"},
      {"SELECT NOSUCH FROM \"ED000012000003.DB\"", TDBErrorKind::UnknownName, "ED000012000003.DB"},
      {"SELECT * FROM \"ED000012000003.DB\"; DELETE FROM \"ED000012000003.DB\"", TDBErrorKind::BadExpression,
       "ED000012000003.DB"},
      {"SELECT * FROM \"../ED000012000003.DB\"", TDBErrorKind::UnknownName, "../ED000012000003.DB"},
  };
  for (const auto &c : cases) {
    TQuery q(Db());
    q.SetSQL(QString::fromLatin1(c.Sql));
    QString message;
    EXPECT_EQ(KindOf([&] { q.Open(); }, &message), c.Kind) << c.Sql;
    EXPECT_TRUE(message.contains(QString::fromLatin1(c.Named))) << message;
  }
  TTable owner(Db(), "ED000012000003");
  owner.SetExclusive(true);
  owner.Open();
  TQuery q(Db());
  q.SetSQL("SELECT * FROM \"ED000012000003.DB\"");
  EXPECT_EQ(KindOf([&] { q.Open(); }), TDBErrorKind::Locked);
}

TEST_F(QueryTest, TempTableJoinsTheFilesAndLeavesTheFolderAsItWas) {
  const QStringList before = QDir(Folder()).entryList(QDir::Files);
  TQuery q(Db());
  q.AddTempTable("tblNames", {"ID", "Description"}, {{1, "one"}, {6, "six"}, {7, "it's \"quoted\""}});
  q.SetSQL("SELECT e.ELEMENT_NAME, tblNames.Description AS Kind FROM \"ED000012000003.DB\" e "
           "LEFT JOIN tblNames ON e.TYPECODE = tblNames.ID WHERE e.RECTYPE = 0 ORDER BY e.SEQNO, e.TYPECODE");
  q.Open();
  QStringList kinds;
  for (q.First(); !q.Eof(); q.Next())
    kinds << q.FieldByName("ELEMENT_NAME").AsString() + "=" + q.FieldByName("Kind").AsString();
  EXPECT_EQ(kinds, QStringList({"BUS1=one", "SW1=six", "KEYNAME=one"}));
  // Prepared again (new SQL) the table is made again in the new connection.
  q.SetSQL("SELECT Description FROM \"tblNames\" WHERE ID = :id");
  q.ParamByName("id").SetAsInteger(7);
  q.Open();
  EXPECT_EQ(q.FieldByName("Description").AsString(), "it's \"quoted\"");
  EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), before);
  EXPECT_THROW(q.AddTempTable("../escape", {"ID"}, {}), EDBEngineError);
}

// A table of its own holds every row given, in order, however many: a row short of values has
// nulls in the columns after them, one of more values leaves the rest out.
TEST_F(QueryTest, TempTableHoldsEveryRowOfALongList) {
  for (const int count : {0, 1, 166, 167, 500, 1001}) {
    std::vector<std::vector<QVariant>> rows;
    for (int n = 0; n < count; ++n)
      rows.push_back(n % 3 == 0 ? std::vector<QVariant>{n, n * 2.5} : n % 3 == 1 ? std::vector<QVariant>{n, n * 2.5, QString::number(n), 9}
                                                                             : std::vector<QVariant>{n});
    TQuery q(Db());
    q.AddTempTable("Many", {"N", "R", "T"}, std::move(rows));
    q.SetSQL("SELECT rowid, N, R, T FROM Many ORDER BY rowid");
    q.Open();
    int read = 0;
    for (q.First(); !q.Eof(); q.Next(), ++read) {
      SCOPED_TRACE(testing::Message() << count << " rows, row " << read);
      ASSERT_EQ(q.FieldByName("rowid").AsInteger(), read + 1);
      EXPECT_EQ(q.FieldByName("N").AsInteger(), read);
      EXPECT_EQ(q.FieldByName("R").IsNull(), read % 3 == 2);
      if (read % 3 != 2)
        EXPECT_EQ(q.FieldByName("R").AsFloat(), read * 2.5);
      EXPECT_EQ(q.FieldByName("T").AsString(), read % 3 == 1 ? QString::number(read) : QString());
    }
    EXPECT_EQ(read, count);
  }
}

TEST_F(QueryTest, AForwardOnlyQueryWalksOnceAndHoldsItsTableUntilTheEnd) {
  TQuery q(Db());
  q.SetSQL("SELECT SEQNO, RECTYPE, ELEMENT_NAME FROM \"ED000012000003.DB\" ORDER BY TYPECODE, SEQNO, RECTYPE");
  q.SetUnidirectional(true);
  q.Open();
  QStringList names;
  for (; !q.Eof(); q.Next()) {
    names << q.FieldByName("ELEMENT_NAME").AsString() + "/" + QString::number(q.FieldByName("RECTYPE").AsInteger());
    // While rows are left the table is held: nobody may take it for himself.
    TTable owner(Db(), "ED000012000003");
    owner.SetExclusive(true);
    EXPECT_EQ(KindOf([&] { owner.Open(); }), TDBErrorKind::Locked);
  }
  EXPECT_EQ(names, QStringList({"BUS1/0", "KEYNAME/0", "SW1/-1", "SW1/0"}));
  // Past the end the last row stays current, the table is free and the walk cannot turn back.
  EXPECT_EQ(q.FieldByName("ELEMENT_NAME").AsString(), "SW1");
  {
    TTable owner(Db(), "ED000012000003");
    owner.SetExclusive(true);
    EXPECT_NO_THROW(owner.Open());
  }
  EXPECT_EQ(KindOf([&] { q.Prior(); }), TDBErrorKind::Other);
  EXPECT_EQ(KindOf([&] { q.Last(); }), TDBErrorKind::Other);
  EXPECT_EQ(KindOf([&] { q.RecordCount(); }), TDBErrorKind::Other);
  EXPECT_EQ(KindOf([&] { q.SetUnidirectional(false); }), TDBErrorKind::Other);

  // Closed early, it lets the table go too; an empty result is at its end at once.
  q.Close();
  q.SetSQL("SELECT * FROM \"ED000012000003.DB\" WHERE TYPECODE = :TC");
  q.ParamByName("TC").SetAsInteger(1);
  q.Open();
  EXPECT_FALSE(q.Eof());
  q.Close();
  {
    TTable owner(Db(), "ED000012000003");
    owner.SetExclusive(true);
    EXPECT_NO_THROW(owner.Open());
  }
  q.ParamByName("TC").SetAsInteger(99);
  q.Open();
  EXPECT_TRUE(q.Eof());
  EXPECT_TRUE(q.Bof());
  EXPECT_TRUE(q.FieldByName("ELEMENT_NAME").IsNull());
}

// A forward-only query takes a column from the row only when it is read: a column first read
// late in the walk gives each later row's own value, and past the end the last row keeps the
// columns read on the way and refuses the others rather than giving a value of another row.
TEST_F(QueryTest, AForwardOnlyQueryTakesTheColumnsItIsAskedFor) {
  TQuery q(Db());
  q.SetSQL("SELECT SEQNO, RECTYPE, ELEMENT_NAME FROM \"ED000012000003.DB\" ORDER BY TYPECODE, SEQNO, RECTYPE");
  q.SetUnidirectional(true);
  q.Open();
  QStringList seen;
  for (int row = 0; !q.Eof(); q.Next(), ++row) {
    if (row == 1 || row == 3)
      seen << q.FieldByName("ELEMENT_NAME").AsString();
    if (row == 2)
      seen << QString::number(q.FieldByName("RECTYPE").AsInteger());
  }
  EXPECT_EQ(seen, QStringList({"KEYNAME", "-1", "SW1"}));
  EXPECT_EQ(q.FieldByName("ELEMENT_NAME").AsString(), "SW1");
  EXPECT_EQ(q.FieldByName("RECTYPE").AsInteger(), 0);
  EXPECT_EQ(KindOf([&] { q.FieldByName("SEQNO").AsInteger(); }), TDBErrorKind::State);
}

TEST_F(QueryTest, AReadHoldKeepsTheTablesBetweenOpeningsUntilItEnds) {
  TQuery q(Db());
  q.SetSQL("SELECT ELEMENT_NAME FROM \"ED000012000003.DB\" WHERE TYPECODE = :TC");
  const auto exclusiveOpen = [&] {
    TTable owner(Db(), "ED000012000003");
    owner.SetExclusive(true);
    owner.Open();
  };
  {
    const TQuery::TReadHold hold;
    for (int tc : {1, 6}) {
      q.Close();
      q.ParamByName("TC").SetAsInteger(tc);
      q.Open();
      EXPECT_FALSE(q.Eof()) << tc;
      // Closed, the query still holds its table while the hold lives.
      q.Close();
      EXPECT_EQ(KindOf(exclusiveOpen), TDBErrorKind::Locked) << tc;
    }
  }
  EXPECT_NO_THROW(exclusiveOpen());

  // Another statement cannot change what a hold keeps; a query given up lets its table go at once.
  TQuery change(Db());
  change.SetSQL("UPDATE \"ED000012000003.DB\" SET ELEMENT_NAME = 'BUS9' WHERE TYPECODE = 1 AND SEQNO = 1");
  {
    const TQuery::TReadHold hold;
    q.Close();
    q.ParamByName("TC").SetAsInteger(1);
    q.Open();
    q.Close();
    EXPECT_EQ(KindOf([&] { change.ExecSQL(); }), TDBErrorKind::Locked);
    q.Unprepare();
    EXPECT_EQ(change.ExecSQL(), 1);
  }
  TQuery check(Db());
  check.SetSQL("SELECT ELEMENT_NAME FROM \"ED000012000003.DB\" WHERE TYPECODE = 1 AND SEQNO = 1");
  check.Open();
  EXPECT_EQ(check.FieldByName("ELEMENT_NAME").AsString(), "BUS9");
}
