#include "library/core/LibraryKeys.h"

#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

#include <vector>
#include <memory>

// A library of the templates' shape with its key indexes, in the test's own folder.
class LibraryKeysTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    TSession::Default().SetLockTimeoutMs(0);
    const TDatabase db(Root());
    db.CreateTable("Lib_KT.DB", LibraryKeyTableSchema());
    db.CreateTable("Lib_LD.DB", LibraryDataTableSchema());
    Keys = std::make_unique<TTable>(db, "Lib_KT.DB");
    Keys->Open();
    for (const TIndexDef &index : LibraryKeyIndexes())
      Keys->AddIndex(index);
    Data = std::make_unique<TTable>(db, "Lib_LD.DB");
    Data->Open();
    Writer.UserName = "tester";
    Writer.DataVersion = 13;
  }
  void TearDown() override {
    Keys.reset();
    Data.reset();
    TempEnvTest::TearDown();
  }
  void AddKeyWithData(int id, const QString &name, int typeCode, int versions = 1) {
    AddLibraryKey(*Keys, id, typeCode, 0, name, "desc", Writer);
    for (int v = 1; v <= versions; ++v)
      for (int rec = 0; rec < 2; ++rec) {
        Data->Append();
        SetLibraryDataKeyFields(*Data, id, v, rec, typeCode, 0, Writer);
        Data->FieldByName("REALVAL1").SetAsFloat(v * 10 + rec);
        Data->Post();
      }
  }
  std::vector<int> Statuses(int keyId) {
    std::vector<int> out;
    for (Data->First(); !Data->Eof(); Data->Next())
      if (Data->FieldByName("KEYID").AsInteger() == keyId)
        out.push_back(Data->FieldByName("STATUS").AsInteger());
    return out;
  }
  std::unique_ptr<TTable> Keys, Data;
  TLibraryWriter Writer;
};

TEST_F(LibraryKeysTest, NewKeyIdsFollowTheGreatestIdDeletedOrNot) {
  EXPECT_EQ(NewLibraryKeyId(*Keys), 1);
  AddKeyWithData(1, "", 0, 0); // the header row of a new library
  EXPECT_EQ(NewLibraryKeyId(*Keys), 2);
  AddKeyWithData(17, "C17", 3);
  DeleteLibraryKey(*Keys, *Data, 17);
  EXPECT_EQ(NewLibraryKeyId(*Keys), 18);
}

struct TNameCase {
  const char *Existing; // a key of kind 2
  const char *Asked;
  int TypeCode;
  bool Found;
};

TEST_F(LibraryKeysTest, NamesAreUniquePerKindWithoutRegardToCase) {
  const TNameCase cases[] = {{"Line1", "LINE1", 2, true},    {"Line1", "Line1", 3, false},
                             {"Câble", "CÂBLE", 2, true},    {"Straße", "STRASSE", 2, false},
                             {"Line1", "Line10", 2, false}};
  int id = 2;
  for (const TNameCase &c : cases) {
    Keys->EmptyTable();
    AddLibraryKey(*Keys, id, 2, 0, c.Existing, "d", Writer);
    EXPECT_EQ(FindLibraryKeyByName(*Keys, c.TypeCode, c.Asked) != 0, c.Found) << c.Asked;
    EXPECT_EQ(FindLibraryKeyByName(*Keys, 2, c.Asked, id), 0) << "the key being edited is left out";
    if (c.Found)
      EXPECT_THROW(AddLibraryKey(*Keys, id + 1, c.TypeCode, 0, c.Asked, "d", Writer), ELibraryTables) << c.Asked;
    else
      EXPECT_NO_THROW(AddLibraryKey(*Keys, id + 1, c.TypeCode, 0, c.Asked, "d", Writer)) << c.Asked;
    id += 2;
  }
}

TEST_F(LibraryKeysTest, ADeletedKeyKeepsItsRowsAndRestoresToStatusZero) {
  AddKeyWithData(2, "CAB", 3, 2);
  DeleteLibraryKey(*Keys, *Data, 2);
  EXPECT_EQ(Statuses(2), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_EQ(FindLibraryKeyByName(*Keys, 3, "cab"), 0);
  Keys->FindKey({2});
  EXPECT_EQ(Keys->FieldByName("KEYSTATUS").AsInteger(), KeyStatusDeleted);

  RestoreLibraryKey(*Keys, *Data, 2);
  EXPECT_EQ(Statuses(2), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(FindLibraryKeyByName(*Keys, 3, "cab"), 2);
}

TEST_F(LibraryKeysTest, RestoringIsRefusedWhenALiveKeyTookTheName) {
  AddKeyWithData(2, "CAB", 3);
  DeleteLibraryKey(*Keys, *Data, 2);
  AddKeyWithData(3, "Cab", 3);
  EXPECT_THROW(RestoreLibraryKey(*Keys, *Data, 2), ELibraryTables);
  EXPECT_EQ(Statuses(2), (std::vector<int>{-1, -1}));
}

TEST_F(LibraryKeysTest, ANewVersionCopiesTheRowsAndBecomesCurrent) {
  AddKeyWithData(2, "TX", 4);
  EXPECT_EQ(CurrentLibraryKeyVersion(*Keys, 2), 1);
  Writer.UserName = "editor";
  EXPECT_EQ(NewLibraryKeyVersion(*Keys, *Data, 2, 1, Writer), 2);
  EXPECT_EQ(CurrentLibraryKeyVersion(*Keys, 2), 2);
  EXPECT_EQ(Keys->FieldByName("CHANGE_ID").AsString(), "editor");
  ASSERT_TRUE(Data->FindKey({2, 2, 1}));
  EXPECT_EQ(Data->FieldByName("REALVAL1").AsFloat(), 11.0);
  EXPECT_EQ(Data->FieldByName("STATUS").AsInteger(), 1);
  EXPECT_EQ(Data->FieldByName("CHANGE_ID").AsString(), "editor");
  // Editing version 1 again does not meet the rows of version 2.
  EXPECT_EQ(NewLibraryKeyVersion(*Keys, *Data, 2, 1, Writer), 3);
  EXPECT_THROW(CurrentLibraryKeyVersion(*Keys, 99), ELibraryTables);
}

struct TUniqueCase {
  QStringList Existing;
  const char *Source;
  const char *Expected;
};

TEST(MakeUniqueLibraryKeyNameTest, NumbersTheNameUntilItIsFree) {
  const TUniqueCase cases[] = {
      {{"CAB"}, "CAB", "CAB001"},
      {{"CAB", "CAB001"}, "CAB", "CAB002"},
      {{"TR1-010"}, "TR1-010", "TR1-011"},
      {{"CABLE"}, "CABLE", "CABLE001"},
      {{"cable"}, "CABLE", "CABLE001"},
      {{"ABCDEFGHIJK"}, "ABCDEFGHIJK", "ABCDEFGHI001"},
      {{"ABCDEFGHIJKL"}, "ABCDEFGHIJKLMN", "ABCDEFGHI001"}, // cut to 12, then to 9 for the digits
      {{"CABLE12"}, "CABLE12", "CABLE12001"}, // "E12": the reading stops at once
      {{"Line001"}, "Line001", "Line002"},
      {{}, "FREE", "FREE"},
  };
  for (const TUniqueCase &c : cases) {
    QStringList names = c.Existing;
    EXPECT_EQ(MakeUniqueLibraryKeyName(c.Source, names), c.Expected) << c.Source;
    EXPECT_TRUE(names.contains(c.Expected));
  }
}

TEST(MakeUniqueLibraryKeyNameTest, SuccessiveNamesOfARunSeeEachOther) {
  QStringList names{"CAB"};
  EXPECT_EQ(MakeUniqueLibraryKeyName("CAB", names), "CAB001");
  EXPECT_EQ(MakeUniqueLibraryKeyName("CAB", names), "CAB002");
}

TEST(MakeUniqueLibraryKeyNameTest, FailsWhenTheThreeDigitsRunOut) {
  QStringList names{"TRAFO999"};
  EXPECT_THROW(MakeUniqueLibraryKeyName("TRAFO999", names), ELibraryTables);
  QStringList full{"AB"};
  for (int n = 1; n <= 999; ++n)
    full << QStringLiteral("AB%1").arg(n, 3, 10, QLatin1Char('0'));
  EXPECT_THROW(MakeUniqueLibraryKeyName("AB", full), ELibraryTables);
}

class LibraryDefaultsTest : public TempEnvTest {};

TEST_F(LibraryDefaultsTest, NewRowsStartFromTheRowOfTheirKind) {
  const QString text = Root() + "/defaults.txt";
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("# comment\n3\t0\t0\t13\tREALVAL1=250\tINTVAL2=4\n8\t0\t0\t12\tREALVAL30=5\n");
  f.close();
  WriteLibraryDefaultsTable(text, Root() + "/LibraryDefaults.db");
  const TDatabase db(Root());
  db.CreateTable("Lib_LD.DB", LibraryDataTableSchema());
  TTable data(db, "Lib_LD.DB"), defaults(db, "LibraryDefaults.db");
  data.Open();
  defaults.Open();

  AppendLibraryDataFromDefaults(data, defaults, 3, 0);
  EXPECT_EQ(data.FieldByName("REALVAL1").AsFloat(), 250.0);
  EXPECT_EQ(data.FieldByName("INTVAL2").AsInteger(), 4);
  EXPECT_EQ(data.FieldByName("VERSION").AsFloat(), 13.0);
  EXPECT_TRUE(data.FieldByName("REALVAL2").IsNull());
  data.Cancel();
  AppendLibraryDataFromDefaults(data, defaults, 8, 2); // machines share subclass 0
  EXPECT_EQ(data.FieldByName("REALVAL30").AsFloat(), 5.0);
  data.Cancel();
  EXPECT_THROW(AppendLibraryDataFromDefaults(data, defaults, 3, 1), ELibraryTables);
  EXPECT_EQ(data.RecordCount(), 0);
}

TEST_F(LibraryDefaultsTest, ABlobIsWrittenFromItsTypedNumbers) {
  const QString text = Root() + "/defaults.txt";
  const struct {
    const char *What;
    const char *Value;
    QByteArray Blob; // empty: refused
  } cases[] = {
      {"an integer, then singles", "int 2 single 5 -1.5", QByteArray("\x02\0\0\0\0\0\xA0\x40\0\0\xC0\xBF", 12)},
      {"a number before any type", "2 single 5", QByteArray()},
      {"a real where integers stand", "int 2.5", QByteArray()},
      {"a word where singles stand", "single five", QByteArray()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("102\t0\t0\t13\tEXTRADATA1=") + c.Value + "\n");
    f.close();
    if (c.Blob.isEmpty()) {
      EXPECT_THROW(WriteLibraryDefaultsTable(text, Root() + "/LibraryDefaults.db"), ELibraryTables);
      continue;
    }
    WriteLibraryDefaultsTable(text, Root() + "/LibraryDefaults.db");
    TTable defaults(TDatabase(Root()), "LibraryDefaults.db");
    defaults.Open();
    ASSERT_TRUE(defaults.FindKey({102, 0, 0}));
    EXPECT_EQ(defaults.FieldByName("EXTRADATA1").AsBytes(), c.Blob);
  }
}

TEST_F(LibraryDefaultsTest, TheShippedDefaultsHaveARowForEveryRecordFormKind) {
  // The table the build wrote into the installation's configuration folder.
  TTable defaults(TDatabase(Folders::ProgramFolder() + "/../data/Configuration"), "LibraryDefaults.db");
  defaults.Open();
  // Every kind and variant a record form starts: type code, its subclasses and record number
  // (machines and series elements share subclass 0; the transformer form also reads its
  // windings' row).
  struct TKind {
    int TypeCode;
    std::vector<int> SubClasses;
    int Record = 0;
  };
  std::vector<int> shunts;
  for (int s = 1; s <= 22; ++s)
    shunts.push_back(s);
  const TKind kinds[] = {{2, {0}},          {3, {0}},
                         {4, {0}},          {4, {0}, 1},
                         {5, {0}},          {6, {1, 2, 3, 4, 5, 6}},
                         {7, {0}},          {8, {0}},
                         {9, shunts},       {11, {4, 40, 400, 4000, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
                         {12, {0}},         {13, {0}},
                         {14, {0}},         {18, {0}},
                         {19, {0, 1}},      {20, {0}},
                         {21, {0, 1}},      {102, {0, 1}}};
  int rows = 0;
  for (const TKind &k : kinds)
    for (int s : k.SubClasses) {
      EXPECT_TRUE(defaults.FindKey({k.TypeCode, s, k.Record})) << k.TypeCode << "/" << s << "/" << k.Record;
      ++rows;
    }
  EXPECT_EQ(rows, 59);
}

TEST_F(LibraryDefaultsTest, OlderKeyTablesAreBroughtUpToDate) {
  TTableSchema old = LibraryKeyTableSchema();
  old.Fields.pop_back(); // no DocList
  old.Fields[10].Width = 40;
  const TDatabase db(Root());
  db.CreateTable("Old_KT.DB", old);
  {
    TTable t(db, "Old_KT.DB");
    t.Open();
    t.Append();
    t.FieldByName("KEYID").SetAsInteger(1);
    t.FieldByName("DESCRIPTION").SetAsString("kept");
    t.Post();
  }
  EXPECT_TRUE(AddKeyTableFields(db, "Old_KT.DB"));
  const TTableSchema now = db.TableSchema("Old_KT.DB");
  EXPECT_EQ(now.Fields[10].Width, 80);
  EXPECT_EQ(now.Fields.back().Name, "DocList");
  EXPECT_FALSE(AddKeyTableFields(db, "Old_KT.DB"));
  TTable t(db, "Old_KT.DB");
  t.Open();
  EXPECT_EQ(t.FieldByName("DESCRIPTION").AsString(), "kept");
}
