/*
 * Checks how the holder of a table is recorded: AddField under another cursor's open table is
 * refused with an error naming login and host, and deleting the table removes the record. Both
 * tests start from the Keys.DB that SetUp creates.
 */
#include "platform/tables/TableLock.h"

#include "platform/tables/DBEngineError.h"
#include "platform/tables/Database.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

// A table of a durable folder (not the session's scratch folder) held open by a cursor.
class TableLockTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    // With a zero timeout the expected refusal comes without waiting for the holder to let go.
    TSession::Default().SetLockTimeoutMs(0);
    QDir().mkpath(Folder());
    TTableSchema schema;
    schema.Fields = {{"ID", TFieldType::ftInteger, 0, true}, {"NAME", TFieldType::ftString, 12, false}};
    schema.KeyFieldCount = 1;
    TDatabase(Folder()).CreateTable("Keys.DB", schema);
  }
  QString Folder() const { return Root() + "/lib"; }
  // Built at run time from the effective user and the machine name, as login@host, so the
  // comparison with Holder() holds on whichever machine runs it.
  static QString LoginAtHost() {
    return QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name) + "@" + QSysInfo::machineHostName();
  }
};

TEST_F(TableLockTest, ALockRefusedNamesWhoHoldsTheTable) {
  TTable holder(TDatabase(Folder()), "Keys.DB");
  holder.Open();
  try {
    TDatabase(Folder()).AddField("Keys.DB", {"MEMO", TFieldType::ftMemo, 0, false});
    FAIL() << "the table was restructured under an open cursor";
  } catch (const EDBTableLocked &e) {
    EXPECT_EQ(e.Kind(), TDBErrorKind::Locked);
    EXPECT_EQ(e.Holder(), LoginAtHost());
  }
  // The record is hidden: the folder still shows its tables alone.
  EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList({"Keys.DB"}));
}

TEST_F(TableLockTest, ADeletedTableTakesItsHolderRecordWithIt) {
  {
    // The inner scope closes this cursor before the delete; the record outlasts it, as the first
    // check below shows.
    TTable t(TDatabase(Folder()), "Keys.DB");
    t.Open();
  }
  const QString record = TTableLock::HolderRecordPath(Folder() + "/Keys.DB");
  EXPECT_TRUE(QFileInfo::exists(record));
  TDatabase(Folder()).DeleteTable("Keys.DB");
  EXPECT_FALSE(QFileInfo::exists(record));
  // Without a record, the holder reads as empty.
  EXPECT_TRUE(TTableLock::ReadHolder(Folder() + "/Keys.DB").isEmpty());
}
