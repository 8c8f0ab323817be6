#include "platform/tables/RowUndo.h"

#include "platform/tables/SqlValue.h"
#include "platform/tables/SqliteConnection.h"
#include "platform/tables/Transaction.h"
#include "tests/platform/tables/TablesFixture.h"
#include "tests/support/TableFileRows.h"

#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

// One element table of four rows, written through a connection of its own: the rows a
// committed transaction changed are put back by the undo, with their row ids.
class RowUndoTest : public TablesTest {
protected:
  void SetUp() override {
    TablesTest::SetUp();
    Db().CreateTable(Name, ElementSchema());
    AddElements(Name, {{1, 0, 1, 1, 0, "A"}, {1, 0, 1, 2, 0, "B"}, {1, 0, 1, 3, 0, "C"}, {1, 0, 1, 4, 0, "D"}});
    Conn = std::make_unique<TSqliteConnection>(Path(), Name, TSqliteConnection::TOptions{});
  }
  void TearDown() override {
    Conn.reset();
    TablesTest::TearDown();
  }
  QString Path() const { return Db().TablePath(Name); }
  void Run(const char *sql) { Conn->Exec(sql); }

  static constexpr const char *Name = "ED000001000000";
  std::unique_ptr<TSqliteConnection> Conn;
};

} // namespace

// A transaction that moves a row to another key and gives its unique key to a new row,
// deletes a row, changes rows twice (one again after rows with higher ids were added), adds
// rows beyond the last row id and changes a row in a part rolled back to a savepoint: the
// undo finds every key free and writes each row back as it was before the first change.
TEST_F(RowUndoTest, TheUndoPutsEveryRowBackAsTheTransactionFoundIt) {
  const QStringList before = TableFileRows(Path());
  TRowUndo undo(*Conn);
  {
    TTransaction work(*Conn, TTransaction::TLock::Immediate);
    Run("UPDATE t SET SEQNO = 9, ELEMENT_NAME = 'A moved' WHERE SEQNO = 1");
    Run("INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, ELEMENT_NAME) VALUES(1, 0, 1, 1, 0, 0, 'new 1')");
    Run("DELETE FROM t WHERE SEQNO = 2");
    Run("UPDATE t SET ELEMENT_NAME = 'C1', EXTRADATA = x'00ff' WHERE SEQNO = 3");
    Run("UPDATE t SET ELEMENT_NAME = 'C2', REALVAL1 = NULL WHERE SEQNO = 3");
    Run("INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, ELEMENT_NAME) VALUES(1, 0, 1, 7, 0, 0, 'new 7')");
    Run("UPDATE t SET ELEMENT_NAME = 'A again' WHERE SEQNO = 9");
    EXPECT_THROW(Conn->InSavepoint("part", [&] {
      Run("UPDATE t SET ELEMENT_NAME = 'D lost' WHERE SEQNO = 4");
      throw std::runtime_error("the part fails");
    }),
                 std::runtime_error);
    undo.Seal();
    work.Commit();
  }
  ASSERT_NE(TableFileRows(Path()), before);
  undo.Undo();
  EXPECT_EQ(TableFileRows(Path()), before);
  // The undo wrote through a transaction of its own, which left nothing to undo after it.
  undo.Seal();
  undo.Undo();
  EXPECT_EQ(TableFileRows(Path()), before);
}

// The images belong to the transaction open when they are taken: a transaction committed
// without being sealed, or rolled back, leaves nothing for a later undo to put back.
TEST_F(RowUndoTest, OnlyTheSealedTransactionIsUndone) {
  TRowUndo undo(*Conn);
  Run("UPDATE t SET ELEMENT_NAME = 'kept' WHERE SEQNO = 1");
  {
    TTransaction dropped(*Conn, TTransaction::TLock::Immediate);
    Run("UPDATE t SET ELEMENT_NAME = 'dropped' WHERE SEQNO = 2");
  }
  const QStringList committed = TableFileRows(Path());
  {
    TTransaction work(*Conn, TTransaction::TLock::Immediate);
    Run("UPDATE t SET ELEMENT_NAME = 'undone' WHERE SEQNO = 3");
    undo.Seal();
    work.Commit();
  }
  undo.Undo();
  EXPECT_EQ(TableFileRows(Path()), committed);
  EXPECT_TRUE(committed.join(' ').contains("kept"));
}

// A caller that reads rows just before changing them hands them over as the images: such a
// row is put back from what the caller read, and a row the transaction had changed before
// keeps the image of its first change.
TEST_F(RowUndoTest, RowsTheCallerKeepsArePutBackAsTheyStoodBeforeTheFirstChange) {
  const QStringList before = TableFileRows(Path());
  TRowUndo undo(*Conn);
  const auto keepAsItStands = [&](const char *seqNo) {
    sqlite3_stmt *read = Conn->Prepare(std::string("SELECT rowid, * FROM t WHERE SEQNO = ") + seqNo);
    TStatementReset reset(read);
    ASSERT_TRUE(Conn->Step(read));
    std::vector<TSqlValueView> row(size_t(sqlite3_column_count(read) - 1));
    ColumnViews(read, 1, row.data(), row.size());
    undo.KeepBefore("main", "t", sqlite3_column_int64(read, 0), row);
  };
  {
    TTransaction work(*Conn, TTransaction::TLock::Immediate);
    Run("UPDATE t SET ELEMENT_NAME = 'A first', EXTRADATA = x'01' WHERE SEQNO = 1");
    keepAsItStands("1");
    Run("UPDATE t SET ELEMENT_NAME = 'A second' WHERE SEQNO = 1");
    keepAsItStands("2");
    Run("UPDATE t SET ELEMENT_NAME = 'B changed', REALVAL1 = 7.5, EXTRADATA = x'00ff' WHERE SEQNO = 2");
    keepAsItStands("3");
    Run("DELETE FROM t WHERE SEQNO = 3");
    undo.Seal();
    work.Commit();
  }
  ASSERT_NE(TableFileRows(Path()), before);
  undo.Undo();
  EXPECT_EQ(TableFileRows(Path()), before);
}
