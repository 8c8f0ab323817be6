#include "platform/tables/TextCollation.h"

#include "tests/platform/tables/TablesFixture.h"

#include <QVariant>

class TextCollationTest : public TablesTest {};

// The engine's language driver folded accented letters; a case-insensitive index and a
// key search on it must find a name whatever the case of its letters.
TEST_F(TextCollationTest, CaseInsensitiveIndexFoldsAccentedLetters) {
  TTableSchema s;
  s.Fields = {F("ID", TFieldType::ftInteger, 0, true), F("NAME", TFieldType::ftString, 12)};
  s.KeyFieldCount = 1;
  s.Indexes = {TIndexDef{"ByName", {"NAME"}, false, true, false}};
  Db().CreateTable("Names.DB", s);
  TTable t(Db(), "Names.DB");
  t.Open();
  const char *names[] = {"Ärger", "zebra", "Élan", "apple", "Œuvre", "Šibenik"};
  int id = 0;
  for (const char *n : names) {
    t.Append();
    t.FieldByName("ID").SetAsInteger(++id);
    t.FieldByName("NAME").SetAsString(QString::fromUtf8(n));
    t.Post();
  }
  t.SetIndexName("ByName");
  for (const char *n : {"élan", "ÉLAN", "œuvre", "ŠIBENIK", "ärger", "APPLE"}) {
    EXPECT_TRUE(t.FindKey({QString::fromUtf8(n)})) << n;
    EXPECT_EQ(CompareTextNoCase(t.FieldByName("NAME").AsString(), QString::fromUtf8(n)), 0) << n;
  }
  EXPECT_FALSE(t.FindKey({QStringLiteral("Elan")})); // folding keeps the accent
  EXPECT_TRUE(Db().VerifyTable("Names.DB").isEmpty());
}

TEST(CompareTextNoCaseTest, OrdersAsTheFoldedTexts) {
  EXPECT_EQ(CompareTextNoCase("CAB", "cab"), 0);
  EXPECT_LT(CompareTextNoCase("cab", "CABLE"), 0);
  EXPECT_GT(CompareTextNoCase("b", "A"), 0);
  EXPECT_EQ(CompareTextNoCase(QString::fromUtf8("ÿ"), QString::fromUtf8("Ÿ")), 0);
}
