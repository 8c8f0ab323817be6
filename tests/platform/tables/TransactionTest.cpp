#include "platform/tables/Transaction.h"

#include "platform/tables/SqliteConnection.h"
#include "platform/tables/TableNames.h"
#include "tests/platform/tables/TablesFixture.h"
#include "tests/support/FailingTableWrites.h"

#include <stdexcept>

class TransactionTest : public TablesTest {
protected:
  void SetUp() override {
    TablesTest::SetUp();
    for (const char *name : {"ED000001000000", "ED000002000000", "ED000003000000"}) {
      Db().CreateTable(name, ElementSchema());
      AddElements(name, {{1, 0, 1, 1, 0, "KEEP"}});
    }
  }
  // Every row of the table, in key order: its sequence number and name.
  QString RowsIn(const char *table) {
    TTable reader(Db(), table);
    reader.Open();
    QStringList rows;
    for (reader.First(); !reader.Eof(); reader.Next())
      rows << reader.FieldByName("SEQNO").AsString() + reader.FieldByName("ELEMENT_NAME").AsString();
    return rows.join(' ');
  }
  QString NameIn(const char *table) {
    TTable reader(Db(), table);
    reader.Open();
    return reader.FieldByName("ELEMENT_NAME").AsString();
  }
  static void Rename(TTable &t, const char *name) {
    t.Edit();
    t.FieldByName("ELEMENT_NAME").SetAsString(name);
    t.Post();
  }
};

TEST_F(TransactionTest, TablesKeepTheirWorkOnlyWhenCommitted) {
  TTable one(Db(), "ED000001000000"), two(Db(), "ED000002000000");
  one.Open();
  two.Open();
  {
    TTransaction work({&one, &two});
    Rename(one, "LOST");
    Rename(two, "LOST");
  }
  EXPECT_FALSE(one.InTransaction());
  EXPECT_EQ(NameIn("ED000001000000"), "KEEP");
  EXPECT_EQ(NameIn("ED000002000000"), "KEEP");
  EXPECT_EQ(one.FieldByName("ELEMENT_NAME").AsString(), "KEEP");
  try {
    TTransaction work(one);
    Rename(one, "LOST");
    one.Edit();
    one.FieldByName("ELEMENT_NAME").SetAsString("HALF");
    throw std::runtime_error("failure part way");
  } catch (const std::runtime_error &) {
  }
  EXPECT_EQ(one.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(NameIn("ED000001000000"), "KEEP");
  {
    TTransaction work({&one, &two});
    Rename(one, "SAVED");
    two.Edit();
    two.FieldByName("ELEMENT_NAME").SetAsString("SAVED"); // posted by the commit
    work.Commit();
  }
  EXPECT_EQ(NameIn("ED000001000000"), "SAVED");
  EXPECT_EQ(NameIn("ED000002000000"), "SAVED");
}

TEST_F(TransactionTest, ATableAlreadyInATransactionLeavesTheOthersUntouched) {
  TTable one(Db(), "ED000001000000"), two(Db(), "ED000002000000");
  one.Open();
  two.Open();
  two.StartTransaction();
  EXPECT_EQ(KindOf([&] { TTransaction work({&one, &two}); }), TDBErrorKind::State);
  EXPECT_FALSE(one.InTransaction());
  EXPECT_TRUE(two.InTransaction()); // the caller's own transaction is not the guard's to end
  two.Rollback();
}

// Work joined to its caller's transaction is one part of it: undone alone when it fails,
// written only by the caller's commit; a table outside any transaction takes its own.
TEST_F(TransactionTest, JoinedWorkIsAPartOfTheCallersTransaction) {
  TTable one(Db(), "ED000001000000"), two(Db(), "ED000002000000");
  one.Open();
  two.Open();
  one.StartTransaction();
  Rename(one, "CALLER");
  {
    TTransaction work(TTransaction::Join, {&one, &two});
    EXPECT_TRUE(two.InTransaction());
    Rename(one, "LOST");
    Rename(two, "LOST");
  }
  EXPECT_TRUE(one.InTransaction()); // the caller's transaction is not the joined work's to end
  EXPECT_FALSE(two.InTransaction());
  EXPECT_EQ(one.FieldByName("ELEMENT_NAME").AsString(), "CALLER");
  EXPECT_EQ(NameIn("ED000002000000"), "KEEP");
  {
    TTransaction work(TTransaction::Join, {&one, &two});
    Rename(one, "JOINED");
    Rename(two, "OWN");
    work.Commit();
  }
  EXPECT_EQ(NameIn("ED000002000000"), "OWN");
  EXPECT_TRUE(one.InTransaction());
  one.Rollback();
  EXPECT_EQ(NameIn("ED000001000000"), "KEEP");
  one.StartTransaction();
  {
    TTransaction work(TTransaction::Join, {&one});
    Rename(one, "JOINED");
    work.Commit();
  }
  one.Commit();
  EXPECT_EQ(NameIn("ED000001000000"), "JOINED");
}

// A table's own transaction keeps what it writes in memory until it ends, four times more
// than SQLite's own page cache holds: another cursor meanwhile reads the file as it was,
// rather than being shut out by pages spilled into it part way, whether the transaction is
// then rolled back or committed.
TEST_F(TransactionTest, ALargeStoreLeavesTheFileReadableUntilItsCommit) {
  TTable table(Db(), "ED000001000000");
  table.Open();
  const QByteArray block(4000, 'x');
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit);
    {
      TTransaction work(table);
      for (int seq = 2; seq <= 2001; ++seq) {
        table.Append();
        for (const char *key : {"NETID", "TYPECODE"})
          table.FieldByName(key).SetAsInteger(1);
        for (const char *key : {"STATEID", "PHASE", "RECTYPE"})
          table.FieldByName(key).SetAsInteger(0);
        table.FieldByName("SEQNO").SetAsInteger(seq);
        table.FieldByName("EXTRADATA").SetAsBytes(block);
        table.Post();
      }
      TTable reader(Db(), "ED000001000000");
      reader.Open();
      EXPECT_EQ(reader.RecordCount(), 1);
      if (commit)
        work.Commit();
    }
    TTable reader(Db(), "ED000001000000");
    reader.Open();
    EXPECT_EQ(reader.RecordCount(), commit ? 2001 : 1);
  }
}

TEST_F(TransactionTest, AttachedFilesAreWrittenAllOrNothing) {
  TSqliteConnection::TOptions options;
  TSqliteConnection conn(Db().TablePath("ED000001000000"), "ED000001000000.DB", options);
  conn.Exec("ATTACH DATABASE '" + Db().TablePath("ED000002000000").toStdString() + "' AS other");
  const auto renameBoth = [&conn](const char *name) {
    conn.Exec(std::string("UPDATE main.t SET ELEMENT_NAME = '") + name + "'");
    conn.Exec(std::string("UPDATE other.t SET ELEMENT_NAME = '") + name + "'");
  };
  {
    TTransaction work(conn, true);
    renameBoth("LOST");
  }
  EXPECT_FALSE(conn.InTransaction());
  EXPECT_EQ(NameIn("ED000001000000"), "KEEP");
  EXPECT_EQ(NameIn("ED000002000000"), "KEEP");
  {
    TTransaction work(conn);
    renameBoth("SAVED");
    work.Commit();
  }
  EXPECT_EQ(NameIn("ED000001000000"), "SAVED");
  EXPECT_EQ(NameIn("ED000002000000"), "SAVED");
}

TEST_F(TransactionTest, TableNamesReachSqlOnlyAsPlainFilesOfTheDatabase) {
  const struct {
    const char *Name;
    TDBErrorKind Kind; // Other: accepted
  } cases[] = {
      {"ED000001000000.DB", TDBErrorKind::Other},
      {"ed000001000000.db", TDBErrorKind::Other},
      {"ED000001000000", TDBErrorKind::Other},
      {"ED000009000000.DB", TDBErrorKind::Missing},
      {"ED000001000000.DB\" WHERE 1=1 --", TDBErrorKind::UnknownName},
      {"../db/ED000001000000.DB", TDBErrorKind::UnknownName},
      {"sub\\ED000001000000.DB", TDBErrorKind::UnknownName},
      {".hidden.DB", TDBErrorKind::UnknownName},
      {"  ", TDBErrorKind::UnknownName},
      {"ED\n.DB", TDBErrorKind::UnknownName},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Kind == TDBErrorKind::Other)
      EXPECT_EQ(CheckedTableName(Db(), c.Name), c.Name);
    else
      EXPECT_EQ(KindOf([&] { CheckedTableName(Db(), c.Name); }), c.Kind);
  }
  EXPECT_EQ(SqlIdentifier("My Lib_KT"), "\"My Lib_KT\"");
  EXPECT_EQ(SqlIdentifier(Db(), "ED000001000000.DB"), "\"ED000001000000.DB\"");
  for (const QString name : {"My \"Lib\"_KT", "a/b", "", ".x"})
    EXPECT_EQ(KindOf([&] { SqlIdentifier(name); }), TDBErrorKind::UnknownName) << name.toStdString();
  EXPECT_EQ(KindOf([&] { SqlIdentifier(Db(), "ED000009000000.DB"); }), TDBErrorKind::Missing);
  // The engine's own statements take the same text in UTF-8, and refuse the same names.
  EXPECT_EQ(SqlIdentifierUtf8(QStringLiteral("My Lib_KT")), "\"My Lib_KT\"");
  EXPECT_EQ(SqlIdentifierUtf8(QStringLiteral("Stra\u00dfe \u6bcd\u7ebf")), "\"Stra\xc3\x9f" "e \xe6\xaf\x8d\xe7\xba\xbf\"");
  for (const QString name : {"My \"Lib\"_KT", "a/b", "", ".x", "  ", "a\tb"})
    EXPECT_EQ(KindOf([&] { SqlIdentifierUtf8(name); }), TDBErrorKind::UnknownName) << name.toStdString();
}

// A disk failing at one step of the commit of three tables, each step in turn: a row changed
// in the first, one added to the second and one deleted from the third. The files commit one
// after another; a failure at any step leaves all three as they were (the files committed
// before it put back), and a commit that meets no failure writes all three.
TEST_F(TransactionTest, ADiskFailingAtAnyStepOfACommitOverSeveralTablesLeavesThemAllAsTheyWere) {
  const char *names[] = {"ED000001000000", "ED000002000000", "ED000003000000"};
  const auto seed = [&] {
    for (const char *name : names) {
      Db().DeleteTable(name);
      Db().CreateTable(name, ElementSchema());
      AddElements(name, {{1, 0, 1, 1, 0, "KEEP"}});
    }
    AddElements(names[2], {{1, 0, 1, 2, 0, "GONE"}});
  };
  const QStringList before{"1KEEP", "1KEEP", "1KEEP 2GONE"};
  const QStringList after{"1SAVED", "1KEEP 2ADDED", "1KEEP"};
  const auto rows = [&] {
    QStringList all;
    for (const char *name : names)
      all << RowsIn(name);
    return all;
  };
  int failedRuns = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE(step);
    seed();
    ASSERT_EQ(rows(), before);
    bool refused = false, reached = false;
    {
      // The tables' connections open on the failing disk.
      TFailingTableWrites disk;
      TTable one(Db(), names[0]), two(Db(), names[1]), three(Db(), names[2]);
      one.Open();
      two.Open();
      three.Open();
      disk.FailAt(step);
      try {
        TTransaction work({&one, &two, &three});
        Rename(one, "SAVED");
        two.Append();
        for (const auto &[field, value] : {std::pair{"NETID", 1}, {"STATEID", 0}, {"TYPECODE", 1}, {"SEQNO", 2},
                                           {"PHASE", 0}, {"RECTYPE", 0}})
          two.FieldByName(field).SetAsInteger(value);
        two.FieldByName("ELEMENT_NAME").SetAsString("ADDED");
        two.Post();
        ASSERT_TRUE(three.FindKey({1, 0, 1, 2, 0, 0}));
        three.Delete();
        work.Commit();
      } catch (const EDBEngineError &) {
        refused = true;
      }
      reached = disk.Failed();
      EXPECT_FALSE(one.InTransaction() || two.InTransaction() || three.InTransaction());
    }
    if (refused) {
      EXPECT_TRUE(reached);
      EXPECT_EQ(rows(), before);
      ++failedRuns;
      continue;
    }
    EXPECT_EQ(rows(), after);
    if (!reached) {
      // Failures at the second and third files' commits, after the first had committed.
      EXPECT_GT(failedRuns, 2);
      break;
    }
  }
}
