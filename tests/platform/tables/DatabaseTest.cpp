#include "tests/platform/tables/TablesFixture.h"

#include "platform/tables/TableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// The number of a page holding rows of the table (not its root), found in the file.
int RowLeafPage(const QString &path) {
  sqlite3 *db = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 't' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 2",
                     -1, &stmt, nullptr);
  const int page = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return page;
}

} // namespace

class DatabaseTest : public TablesTest {};

TEST_F(DatabaseTest, AliasesAndPathsNameFolders) {
  TSession session;
  session.AddAlias("LIBDB1", Folder());
  EXPECT_TRUE(session.IsAlias("libdb1"));
  EXPECT_EQ(session.Database("LibDb1").Folder(), Folder());
  EXPECT_EQ(session.Database("LibDb1").Name(), "LIBDB1");
  EXPECT_EQ(session.Database(Folder()).Folder(), Folder()); // a path is a database too
  EXPECT_EQ(KindOf([&] { session.Database("NoSuchDB"); }), TDBErrorKind::Missing);
  bool asked = false;
  session.SetPasswordEvent([&asked](const QString &, QString &) { return asked = true; });
  EXPECT_TRUE(session.HasPasswordEvent());
  Db().CreateTable("A.DB", GraphicsSchema());
  TTable t(session.Database("LIBDB1"), "A");
  t.Open();
  EXPECT_FALSE(asked); // the files have no passwords to ask for
}

// The stamp stays while the file is only read, and changes with a commit that keeps the file's
// size and with the file put back from a copy of what it held before.
TEST_F(DatabaseTest, AFileStampChangesWithEveryCommitAndWithTheFileReplaced) {
  Db().CreateTable("ED", ElementSchema());
  const QString path = Db().TablePath("ED");
  TTable table(Db(), "ED");
  table.Open();
  table.Append();
  table.FieldByName("NETID").SetAsInteger(1);
  table.FieldByName("STATEID").SetAsInteger(1);
  table.FieldByName("ELEMENT_NAME").SetAsString("bob");
  table.Post();
  const QByteArray first = TableFileStamp(path);
  ASSERT_FALSE(first.isEmpty());
  ASSERT_TRUE(QFile::copy(path, path + ".old"));
  table.First();
  EXPECT_EQ(table.FieldByName("ELEMENT_NAME").AsString(), "bob");
  EXPECT_EQ(TableFileStamp(path), first);
  table.Edit();
  table.FieldByName("ELEMENT_NAME").SetAsString("bea");
  table.Post();
  const QByteArray edited = TableFileStamp(path);
  EXPECT_NE(edited, first);
  EXPECT_EQ(QFileInfo(path).size(), QFileInfo(path + ".old").size());
  table.Close();
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::rename(path + ".old", path));
  const QByteArray replaced = TableFileStamp(path);
  EXPECT_NE(replaced, first);
  EXPECT_NE(replaced, edited);
  EXPECT_TRUE(TableFileStamp(Folder() + "/missing.DB").isEmpty());
}

// A table's file is found by its name in any case; a name no file has (a table about to be
// made) gives the file it would be, and a folder of the name is never taken for it.
TEST_F(DatabaseTest, TableFilesAreFoundInAnyCase) {
  Db().CreateTable("Mixed.DB", ElementSchema());
  QDir().mkpath(Folder() + "/Folder.DB");
  const struct {
    const char *Asked;
    QString Path;
  } cases[] = {{"MIXED", Folder() + "/Mixed.DB"},
               {"mixed.db", Folder() + "/Mixed.DB"},
               {"Mixed", Folder() + "/Mixed.DB"},
               {"folder", Folder() + "/folder.DB"},
               {"Missing", Folder() + "/Missing.DB"}};
  for (const auto &c : cases)
    EXPECT_EQ(Db().TablePath(c.Asked), c.Path) << c.Asked;
  EXPECT_FALSE(Db().TableExists("FOLDER"));
}

// A table deleted or replaced after its cursors closed leaves no file open in the program:
// the disk gets the old file's space back at once.
TEST_F(DatabaseTest, ADeletedOrReplacedTableFileIsNotKeptOpen) {
  const auto openFiles = [](const QString &path) {
    int count = 0;
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
      count += fd.symLinkTarget().startsWith(path) ? 1 : 0;
    return count;
  };
  for (const char *name : {"ED.DB", "GR.DB"}) {
    Db().CreateTable(name, ElementSchema());
    TTable t(Db(), name);
    t.Open();
  }
  const QString ed = Db().TablePath("ED"), gr = Db().TablePath("GR");
  Db().DeleteTable("ED");
  EXPECT_EQ(openFiles(ed), 0);
  Db().AddField("GR", {"EXTRA", TFieldType::ftInteger});
  EXPECT_EQ(openFiles(gr), 0);
  TTable again(Db(), "GR");
  again.Open();
  EXPECT_TRUE(again.FindField("EXTRA"));
}

TEST_F(DatabaseTest, TableFilesAreCopiedRenamedAndDeleted) {
  Db().CreateTable("ED.DB", ElementSchema());
  AddElements("ED", {{1, 0, 1, 1, 0, "X"}});
  QDir().mkpath(Root() + "/work");
  const TDatabase work(Root() + "/work");
  work.CreateTableFromTemplate("ED000001000000.DB", Folder() + "/ED.DB");
  EXPECT_TRUE(work.TableExists("ed000001000000.db"));
  EXPECT_GT(work.TableSize("ED000001000000"), 0);
  EXPECT_EQ(KindOf([&] { Db().CopyTable("ED", work, "ED000001000000", false); }), TDBErrorKind::Exists);
  work.RenameTable("ED000001000000", "ED000002000000.DB");
  EXPECT_FALSE(work.TableExists("ED000001000000"));
  TTable copy(work, "ED000002000000");
  copy.Open();
  EXPECT_EQ(copy.FieldByName("ELEMENT_NAME").AsString(), "X");
  // An open table keeps its name and its file.
  EXPECT_EQ(KindOf([&] { work.DeleteTable("ED000002000000"); }), TDBErrorKind::Locked);
  EXPECT_EQ(KindOf([&] { Db().CopyTable("ED", work, "ED000002000000", true); }), TDBErrorKind::Locked);
  EXPECT_EQ(KindOf([&] { work.CreateTable("ED000002000000", GraphicsSchema(), true); }), TDBErrorKind::Locked);
  EXPECT_EQ(work.TableNames("*"), QStringList{"ED000002000000.DB"}); // no half-made files left
  EXPECT_EQ(KindOf([&] { work.RenameTable("ED000002000000", "ED3"); }), TDBErrorKind::Locked);
  copy.Close();
  work.DeleteTable("ED000002000000");
  EXPECT_FALSE(work.TableExists("ED000002000000"));
  EXPECT_NO_THROW(work.DeleteTable("ED000002000000"));
  EXPECT_EQ(work.TableNames("*.DB"), QStringList());
  EXPECT_EQ(Db().TableNames("e*.db"), QStringList{"ED.DB"});
  EXPECT_EQ(KindOf([&] { Db().TablePath("../ED.DB"); }), TDBErrorKind::UnknownName);
  EXPECT_EQ(KindOf([&] { Db().CreateTable("ED.DB", ElementSchema()); }), TDBErrorKind::Exists);
}

// A copy into the private folder is read and written in pieces: a file of several pieces
// comes over whole.
TEST_F(DatabaseTest, ALargeTableFileIsCopiedWhole) {
  Db().CreateTable("BIG.DB", GraphicsSchema());
  {
    TTable t(Db(), "BIG");
    t.Open();
    t.StartTransaction();
    for (int i = 0; i < 40; ++i) {
      t.Append();
      t.FieldByName("NETID").SetAsInteger(1);
      t.FieldByName("SEQNO").SetAsInteger(i);
      t.FieldByName("LINEARRAY").SetAsBytes(QByteArray(64 * 1024, char('a' + i % 26)));
      t.Post();
    }
    t.Commit();
  }
  ASSERT_GT(Db().TableSize("BIG"), 2 << 20);
  QDir().mkpath(Root() + "/work");
  const TDatabase work(Root() + "/work");
  Db().CopyTable("BIG", work, "BIG2", false);
  EXPECT_EQ(work.TableSize("BIG2"), Db().TableSize("BIG"));
  EXPECT_TRUE(work.VerifyTable("BIG2").isEmpty());
  TTable copy(work, "BIG2");
  copy.Open();
  copy.Last();
  EXPECT_EQ(copy.FieldByName("SEQNO").AsInteger(), 39);
  EXPECT_EQ(copy.FieldByName("LINEARRAY").AsBytes(), QByteArray(64 * 1024, char('a' + 39 % 26)));
}

TEST_F(DatabaseTest, RestructureWidensAddsAndRenamesKeepingRows) {
  Db().CreateTable("USERS.DB", [] {
    TTableSchema s;
    s.Fields = {F("ID", TFieldType::ftInteger, 0, true), F("NETWORK_DB", TFieldType::ftString, 40)};
    s.KeyFieldCount = 1;
    s.Indexes = {TIndexDef{"ByDb", {"NETWORK_DB"}, false, true, false}};
    return s;
  }());
  {
    TTable t(Db(), "USERS");
    t.Open();
    t.Append();
    t.FieldByName("ID").SetAsInteger(1);
    t.FieldByName("NETWORK_DB").SetAsString(QString(40, 'n'));
    t.Post();
  }
  Db().ModifyField("USERS", "network_db", F("NETWORK_DB", TFieldType::ftString, 50));
  Db().AddField("USERS", F("NOTE", TFieldType::ftMemo));
  Db().ModifyField("USERS", "NOTE", F("REMARK", TFieldType::ftMemo));
  const TTableSchema s = Db().TableSchema("USERS");
  ASSERT_EQ(s.Fields.size(), 3u);
  EXPECT_EQ(s.Fields[1].Width, 50);
  EXPECT_EQ(s.Fields[2].Name, "REMARK");
  EXPECT_EQ(s.Indexes.size(), 1u);
  TTable t(Db(), "USERS");
  t.Open();
  EXPECT_EQ(t.FieldByName("NETWORK_DB").AsString(), QString(40, 'n'));
  t.Edit();
  t.FieldByName("NETWORK_DB").SetAsString(QString(60, 'w'));
  t.Post();
  EXPECT_EQ(t.FieldByName("NETWORK_DB").AsString().size(), 50);
  // Narrowing below a stored value fails and leaves the table as it was; so does a
  // restructure while the table is open.
  EXPECT_EQ(KindOf([&] { Db().ModifyField("USERS", "NETWORK_DB", F("NETWORK_DB", TFieldType::ftString, 10)); }),
            TDBErrorKind::Locked);
  t.Close();
  EXPECT_EQ(KindOf([&] { Db().ModifyField("USERS", "NETWORK_DB", F("NETWORK_DB", TFieldType::ftString, 10)); }),
            TDBErrorKind::FieldTooLong);
  EXPECT_EQ(Db().TableSchema("USERS").Fields[1].Width, 50);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 1);
}

TEST_F(DatabaseTest, VerifyFindsDamageAndRebuildKeepsReadableRows) {
  Db().CreateTable("ED.DB", ElementSchema());
  std::vector<TElementRow> rows;
  for (int i = 0; i < 400; ++i)
    rows.push_back({1, 0, 1, i, 0, QString("N%1").arg(i)});
  AddElements("ED", rows);
  EXPECT_TRUE(Db().VerifyTable("ED").isEmpty());
  EXPECT_EQ(Db().RebuildTable("ED"), 400);
  EXPECT_TRUE(Db().VerifyTable("ED").isEmpty());

  // Overwrite one page of rows.
  const QString path = Db().TablePath("ED");
  const int page = RowLeafPage(path);
  ASSERT_GT(page, 1);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(qint64(page - 1) * 4096);
  f.write(QByteArray(4096, '\x5a'));
  f.close();
  EXPECT_FALSE(Db().VerifyTable("ED").isEmpty());
  const int kept = Db().RebuildTable("ED");
  EXPECT_GT(kept, 300); // only the rows of the damaged page are lost
  EXPECT_LT(kept, 400);
  EXPECT_TRUE(Db().VerifyTable("ED").isEmpty());
  TTable t(Db(), "ED");
  t.Open();
  EXPECT_EQ(t.RecordCount(), kept);
  EXPECT_EQ(Db().VerifyTable("MISSING"), QStringList{"Table does not exist"});
}

TEST_F(DatabaseTest, FieldNamesMayHoldHyphensButNothingElseOdd) {
  const struct {
    const char *Name;
    bool Accepted;
  } cases[] = {{"E-MAIL", true}, {"_x1", true}, {"-LEAD", false}, {"1ST", false},
               {"A B", false},   {"A\"B", false}, {"A;B", false}, {"", false}};
  for (const auto &c : cases) {
    TTableSchema s;
    s.Fields = {F("ID", TFieldType::ftInteger), F(c.Name, TFieldType::ftString, 20)};
    const auto create = [&] { Db().CreateTable("NAMES.DB", s, true); };
    if (!c.Accepted) {
      EXPECT_THROW(create(), EDBEngineError) << c.Name;
      continue;
    }
    ASSERT_NO_THROW(create()) << c.Name;
    TTable t(Db(), "NAMES");
    t.Open();
    t.Append();
    t.FieldByName(QString::fromLatin1(c.Name).toLower()).SetAsString("value");
    t.Post();
    t.First();
    EXPECT_EQ(t.FieldByName(c.Name).AsString(), "value") << c.Name;
  }
}
