/*
 * Checks changes to the structure of database tables and the copying and deleting of whole tables.
 * Each test builds a small table with one known row in a temporary folder, runs the operation,
 * then reopens the table to compare its schema and values. This shows that a change of structure
 * keeps the data, and that a refused change leaves the table as it was. Errors are told apart by
 * kind: some calls throw, some do nothing, and CopyNetworkTable returns false.
 */
#include "foundation/NetworkTableNames.h"
#include "foundation/qvTableRestructure.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {

// Matches names without regard to case and returns null when there is none. The pointer leads into
// the given schema, so it must not be kept beyond that schema's life; with a temporary schema it
// is good only within the same expression.
const TFieldDef *FindSchemaField(const TTableSchema &schema, const QString &name) {
  for (const TFieldDef &f : schema.Fields)
    if (f.Name.compare(name, Qt::CaseInsensitive) == 0)
      return &f;
  return nullptr;
}

} // namespace

class TableRestructureTest : public TempEnvTest {
protected:
  // The base part runs first because both folders lie under Root().
  void SetUp() override {
    TempEnvTest::SetUp();
    QDir().mkpath(Folder());
    QDir().mkpath(OtherFolder());
  }
  QString Folder() const { return Root() + "/db"; }
  QString OtherFolder() const { return Root() + "/other"; }

  // A user-like table: ID (key), NETWORK_DB string of a width, COUNT integer, one row.
  void MakeTable(const QString &name, int width, const QString &value = "Networks") {
    TTableSchema schema;
    schema.Fields = {{"ID", TFieldType::ftInteger, 0, true},
                     {"NETWORK_DB", TFieldType::ftString, width, false},
                     {"COUNT", TFieldType::ftInteger, 0, false}};
    // The count agrees with the one field marked as key above, ID, which stands first.
    schema.KeyFieldCount = 1;
    const TDatabase db(Folder());
    db.CreateTable(name, schema);
    TTable table(db, name);
    table.Open();
    table.Append();
    table.FieldByName("ID").SetAsInteger(1);
    table.FieldByName("NETWORK_DB").SetAsString(value);
    table.FieldByName("COUNT").SetAsInteger(7);
    // Post stores the appended row; the values set above belong to a pending record until then.
    table.Post();
    table.Close();
  }
  TTableSchema Schema(const QString &folder, const QString &name) const {
    return TDatabase(folder).TableSchema(name);
  }
  // Opens the table anew, so the value comes from the stored table and not from an object used by
  // the test. It reads the first row and so expects a table with at least one; integers come back
  // as text, such as "7".
  QString FirstValue(const QString &folder, const QString &name, const QString &field) const {
    TTable table(TDatabase(folder), name);
    table.Open();
    table.First();
    return table.FieldByName(field).AsString();
  }
  // Replaces the whole permission set, which takes away the owner's right to write. The name must
  // be the exact file name with its extension.
  void MarkReadOnly(const QString &name) {
    QFile::setPermissions(QDir(Folder()).filePath(name), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  }
};

// A string field is made at least as wide as asked, never narrower; the rows keep their
// values. A field one character short is widened too: callers rely on the full width.
TEST_F(TableRestructureTest, WideningMakesTheFieldAtLeastTheWidth) {
  struct {
    int Width, Requested, Expected;
  } cases[] = {{40, 50, 50}, {49, 50, 50}, {50, 50, 50}, {60, 50, 60}};
  for (const auto &c : cases) {
    // Each case gets its own table, such as users49.db, so no widening affects the next. There 49
    // grows to 50, while in users60.db the request for 50 leaves 60.
    const QString name = QStringLiteral("users%1.db").arg(c.Width);
    MakeTable(name, c.Width);
    WidenTableStringField(name, Folder(), "network_db", c.Requested);
    const TTableSchema schema = Schema(Folder(), name);
    // Stops the test before the next line would follow a null pointer.
    ASSERT_NE(FindSchemaField(schema, "NETWORK_DB"), nullptr);
    EXPECT_EQ(FindSchemaField(schema, "NETWORK_DB")->Width, c.Expected) << c.Width;
    EXPECT_EQ(FirstValue(Folder(), name, "NETWORK_DB"), QStringLiteral("Networks"));
    EXPECT_EQ(FirstValue(Folder(), name, "COUNT"), QStringLiteral("7"));
  }
}

TEST_F(TableRestructureTest, WideningAFieldThatIsNoStringOrMissingIsAnError) {
  MakeTable("users.db", 40);
  // A wrong type and an unknown field both raise ENetworkTableSet; for a missing table only the
  // general Exception is expected.
  EXPECT_THROW(WidenTableStringField("users.db", Folder(), "COUNT", 50), ENetworkTableSet);
  EXPECT_THROW(WidenTableStringField("users.db", Folder(), "NOSUCH", 50), ENetworkTableSet);
  EXPECT_THROW(WidenTableStringField("missing.db", Folder(), "NETWORK_DB", 50), Exception);
  EXPECT_EQ(FindSchemaField(Schema(Folder(), "users.db"), "COUNT")->Type, TFieldType::ftInteger);
}

// Blank parts of the description keep the field's own name, type and width.
TEST_F(TableRestructureTest, ModifyFieldChangesOnlyTheGivenParts) {
  MakeTable("users", 40);
  TqvTableRestructure restructure("users", Folder());
  ASSERT_TRUE(restructure.CanModify());
  // Only the name is given: no type and a width of 0 leave the string type and the 40 characters
  // in place.
  restructure.ModifyField("network_db", {"NETDB", std::nullopt, 0});
  // An unknown field is passed over without an error, unlike in WidenTableStringField, and the
  // field count stays at three.
  restructure.ModifyField("NOSUCH", {"OTHER", TFieldType::ftInteger, 0});
  // The table was made as "users" and is found as "users.DB", so a name without an extension gets
  // this one.
  const TTableSchema schema = Schema(Folder(), "users.DB");
  ASSERT_EQ(schema.Fields.size(), 3u);
  // The renamed field keeps its place between ID and COUNT.
  EXPECT_EQ(schema.Fields[1].Name, QStringLiteral("NETDB"));
  EXPECT_EQ(schema.Fields[1].Type, TFieldType::ftString);
  EXPECT_EQ(schema.Fields[1].Width, 40);
  EXPECT_EQ(FirstValue(Folder(), "users.DB", "NETDB"), QStringLiteral("Networks"));
  EXPECT_THROW(restructure.ModifyField("NETDB", {QString(33, 'N'), std::nullopt, 0}),
               ENetworkTableSet);
}

// A read-only table is never restructured, yet it is copied as any other.
TEST_F(TableRestructureTest, ReadOnlyTableIsCopiedButNotRestructured) {
  MakeTable("users.DB", 40, "Shared");
  MarkReadOnly("users.DB");
  TqvTableRestructure restructure("users.DB", Folder());
  EXPECT_FALSE(restructure.CanModify());
  // The call returns quietly instead of throwing, so callers must ask CanModify to learn that the
  // width stays 40 and not 80.
  restructure.ModifyField("NETWORK_DB", {QString(), TFieldType::ftString, 80});
  EXPECT_EQ(FindSchemaField(Schema(Folder(), "users.DB"), "NETWORK_DB")->Width, 40);

  restructure.CopyTable("copy", false);
  EXPECT_EQ(FirstValue(Folder(), "copy.DB", "NETWORK_DB"), QStringLiteral("Shared"));
  // The target now exists, so a copy without permission to replace throws; with it, the copy made
  // from the read-only table can be replaced.
  EXPECT_THROW(restructure.CopyTable("copy", false), Exception);
  restructure.CopyTable("copy", true);
  EXPECT_EQ(FirstValue(Folder(), "copy.DB", "NETWORK_DB"), QStringLiteral("Shared"));
}

TEST_F(TableRestructureTest, CopyReplacesATargetOnlyWhenAsked) {
  MakeTable("users.DB", 40, "First");
  MakeTable("target.DB", 40, "Target");
  TqvTableRestructure restructure("users.DB", Folder());
  EXPECT_THROW(restructure.CopyTable("target", false), Exception);
  // The refused copy must leave the old target whole, not emptied or half written.
  EXPECT_EQ(FirstValue(Folder(), "target.DB", "NETWORK_DB"), QStringLiteral("Target"));
  restructure.CopyTable("target", true);
  EXPECT_EQ(FirstValue(Folder(), "target.DB", "NETWORK_DB"), QStringLiteral("First"));
}

// The health check copies its repaired working copy back over the table and removes the
// working copy; neither raises.
TEST_F(TableRestructureTest, HealthCheckCopyAndDelete) {
  MakeTable("~$kavro_Net_ED.DB", 40, "Repaired");
  QDir().mkpath(OtherFolder());
  {
    TDatabase other(OtherFolder());
    TTableSchema schema = Schema(Folder(), "~$kavro_Net_ED.DB");
    // The target gets the same fields but no row, so the value read later can only have come from
    // the copy.
    other.CreateTable("Net_ED.DB", schema);
  }
  EXPECT_TRUE(CopyNetworkTable(Folder() + "/~$kavro_Net_ED.DB", OtherFolder() + "/Net_ED.DB"));
  EXPECT_EQ(FirstValue(OtherFolder(), "Net_ED.DB", "NETWORK_DB"), QStringLiteral("Repaired"));
  // A missing source is reported by the result and not by an exception.
  EXPECT_FALSE(CopyNetworkTable(Folder() + "/missing.DB", OtherFolder() + "/Net_ED.DB"));

  DeleteNetworkTable(Folder() + "/~$kavro_Net_ED.DB");
  EXPECT_FALSE(TDatabase(Folder()).TableExists("~$kavro_Net_ED.DB"));
  // The table is already gone here, so deleting twice is harmless to the caller.
  EXPECT_NO_THROW(DeleteNetworkTable(Folder() + "/~$kavro_Net_ED.DB"));
}
