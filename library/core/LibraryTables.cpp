/*
 * Defines the columns, primary keys and indexes of a library's key and data tables, creates empty
 * template tables from them, and holds the rules for the codes by which other records refer to a
 * key. Each schema is built on first use and then handed out by reference, so all users work from
 * one definition. Key ids are limited when they are given out because an id and a version are
 * packed into one 32-bit code. Element rows carry such references in numbered slots, whose slot
 * and library numbers are checked on both reading and writing.
 */
#include "library/core/LibraryTables.h"

#include "platform/tables/DataSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"

#include <QDir>

namespace {

TFieldDef Field(const char *name, TFieldType type, int width = 0, bool required = false) {
  return TFieldDef{QString::fromLatin1(name), type, width, required};
}

// Numbering starts at 1: "REALVAL" with last 30 adds REALVAL1 to REALVAL30, none of them required.
void AddNumbered(TTableSchema &s, const char *name, int last, TFieldType type) {
  for (int n = 1; n <= last; ++n)
    s.Fields.push_back({QString::fromLatin1(name) + QString::number(n), type, 0, false});
}

constexpr int UserIdWidth = 12;
// LibraryKeys.cpp cuts names to a limit of its own with the same value; the two must be changed
// together.
constexpr int KeyNameWidth = 12;
constexpr int DescriptionWidth = 80;

TTableSchema MakeKeySchema() {
  TTableSchema s;
  s.Fields = {Field("KEYID", TFieldType::ftInteger, 0, true),
              Field("KEYSTATUS", TFieldType::ftSmallint),
              Field("TYPECODE", TFieldType::ftInteger),
              Field("SUBCLASS", TFieldType::ftSmallint),
              Field("STARTDATE", TFieldType::ftDate),
              Field("START_ID", TFieldType::ftString, UserIdWidth),
              Field("RECDATE", TFieldType::ftDate),
              Field("CHANGE_ID", TFieldType::ftString, UserIdWidth),
              Field("VERSION", TFieldType::ftFloat),
              Field("KEYNAME", TFieldType::ftString, KeyNameWidth),
              Field("DESCRIPTION", TFieldType::ftString, DescriptionWidth),
              Field("KEYMEMO", TFieldType::ftMemo),
              Field("CURRENT_VERSION", TFieldType::ftSmallint),
              Field("DOSLIBNAME", TFieldType::ftString, 3),
              Field("DOSLIBKEY", TFieldType::ftString, 4),
              Field("DocList", TFieldType::ftBlob)};
  // The count refers to the leading fields, so KEYID must stay first.
  s.KeyFieldCount = 1;
  return s;
}

TTableSchema MakeDataSchema() {
  TTableSchema s;
  s.Fields = {Field("KEYID", TFieldType::ftInteger, 0, true),
              Field("KEYVERSION", TFieldType::ftSmallint, 0, true),
              Field("RECNUMBER", TFieldType::ftSmallint, 0, true),
              Field("STATUS", TFieldType::ftSmallint),
              Field("TYPECODE", TFieldType::ftInteger),
              Field("SUBCLASS", TFieldType::ftSmallint),
              Field("RECDATE", TFieldType::ftDate),
              Field("CHANGE_ID", TFieldType::ftString, UserIdWidth),
              Field("VERSION", TFieldType::ftFloat)};
  // The value columns follow the nine that identify and describe the row. The defaults table
  // copies its columns from this part of the schema, so a column added here appears there too.
  AddNumbered(s, "REALVAL", 30, TFieldType::ftFloat);
  AddNumbered(s, "INTVAL", 5, TFieldType::ftInteger);
  s.Fields.push_back(Field("EXTRADATA1", TFieldType::ftBlob));
  s.Fields.push_back(Field("EXTRADATA2", TFieldType::ftBlob));
  // KEYID, KEYVERSION and RECNUMBER together identify a row. In this order a range on KEYID alone
  // covers all versions of a key.
  s.KeyFieldCount = 3;
  return s;
}

} // namespace

const TTableSchema &LibraryKeyTableSchema() {
  static const TTableSchema schema = MakeKeySchema();
  return schema;
}

const TTableSchema &LibraryDataTableSchema() {
  static const TTableSchema schema = MakeDataSchema();
  return schema;
}

// LibName is the index that FindLibraryKeyByName looks for by name.
const std::vector<TIndexDef> &LibraryKeyIndexes() {
  static const std::vector<TIndexDef> indexes = {
      {QStringLiteral("LibTCode"), {QStringLiteral("TYPECODE"), QStringLiteral("SUBCLASS")}, false, false, false},
      {QStringLiteral("LibName"), {QStringLiteral("KEYNAME")}, false, true, false},
      {QStringLiteral("LibDOS"), {QStringLiteral("DOSLIBNAME"), QStringLiteral("DOSLIBKEY")}, false, false, false}};
  return indexes;
}

void WriteLibraryTemplates(const QString &folder) {
  // Missing parent folders are created as well, and a folder that already exists is no error.
  if (!QDir().mkpath(folder))
    throw ELibraryTables(QStringLiteral("Cannot create the template folder %1").arg(folder));
  const TDatabase db(folder);
  db.CreateTable(QString::fromLatin1(KeyTableTemplateFile), LibraryKeyTableSchema(), true);
  db.CreateTable(QString::fromLatin1(DataTableTemplateFile), LibraryDataTableSchema(), true);
}

// The id takes the upper 16 bits and the version the lower 16: id 5 with version 2 gives 5 x 65536
// + 2 = 327682. Both are cut to 16 bits first, so a version out of range cannot spill into the id;
// 65536 would become 0.
int32_t TqvLibCode::Make(int keyId, int keyVersion) {
  return int32_t((uint32_t(uint16_t(keyId)) << 16) | uint32_t(uint16_t(keyVersion)));
}

// The code is made unsigned before the shift because ids from 32768 up give a negative code; a
// signed shift would bring the sign bits down into the id.
int TqvLibCode::GetKeyId(int32_t code) { return int(uint32_t(code) >> 16); }

int TqvLibCode::GetKeyVersion(int32_t code) { return int(uint32_t(code) & 0xFFFFu); }

// The greatest id is ignored for an empty table. An id equal to MaxKeyId is already refused, since
// the next one would not fit the code.
int NextLibraryKeyId(bool keyTableEmpty, int greatestKeyId) {
  if (keyTableEmpty)
    return 1;
  if (greatestKeyId >= TqvLibCode::MaxKeyId)
    throw ELibraryTables(QStringLiteral("The library already holds key id %1, the largest a library key code "
                                        "can hold; no further key can be added to it.")
                             .arg(greatestKeyId));
  return greatestKeyId + 1;
}

// The rule depends on the record's age. Above version 3, realVal5 must truncate to 0; up to and
// including 3, a key version above 1 needs it to truncate to 1, so a value of 0 gives opposite
// answers. First key versions of those older records do not use realVal5 but go by intVal1 and
// realVal8, where the small limit takes in zero and negative values.
bool IsMultiTmRelayRecord(double version, int keyVersion, int intVal1, double realVal5, double realVal8) {
  if (version > 3)
    return int(realVal5) == 0;
  if (keyVersion > 1)
    return int(realVal5) == 1;
  return intVal1 > 1 || realVal8 <= 0.000001;
}

// The columns are read from the current record, which must have the layout of the data table.
bool IsMultiTmRelayRecord(TDataSet &row) {
  const auto field = [&row](const char *name) -> TField & { return row.FieldByName(QString::fromLatin1(name)); };
  return IsMultiTmRelayRecord(field("VERSION").AsFloat(), field("KEYVERSION").AsInteger(), field("INTVAL1").AsInteger(),
                              field("REALVAL5").AsFloat(), field("REALVAL8").AsFloat());
}

namespace {

constexpr int ElementKeyNameWidth = 12;

// "KEY%1CODE" with slot 2 becomes "KEY2CODE". The slot is checked first, so a bad number is
// reported as such and not as an unknown column.
QString ElementKeyColumn(const char *pattern, int slot) {
  if (slot < FirstElementKeySlot || slot > LastElementKeySlot)
    throw ELibraryTables(QStringLiteral("There is no library key slot %1 in an element row.").arg(slot));
  return QString::fromLatin1(pattern).arg(slot);
}

void CheckElementKeyLibrary(int library) {
  // The value 0 is accepted beside 1 and 2; -1 or 3 raises.
  if (library < 0 || library > 2)
    throw ELibraryTables(QStringLiteral("An element names library 1 or 2 of its network, not %1.").arg(library));
}

} // namespace

TElementKeySlot ReadElementKeySlot(TDataSet &row, int slot) {
  TElementKeySlot key;
  key.Code = row.FieldByName(ElementKeyColumn("KEY%1CODE", slot)).AsInteger();
  key.Library = row.FieldByName(ElementKeyColumn("KEY%1LIB", slot)).AsInteger();
  key.KeyName = row.FieldByName(ElementKeyColumn("LIBKEY%1", slot)).AsString();
  // The check follows the reading, so a row with a library number out of range raises an error
  // instead of giving the caller a slot.
  CheckElementKeyLibrary(key.Library);
  return key;
}

void WriteElementKeySlot(TDataSet &row, int slot, const TElementKeySlot &key) {
  // Checking first means a refused library number leaves all three columns untouched. The row must
  // already be open for editing or appending, and posting it is left to the caller.
  CheckElementKeyLibrary(key.Library);
  row.FieldByName(ElementKeyColumn("KEY%1CODE", slot)).SetAsInteger(key.Code);
  row.FieldByName(ElementKeyColumn("KEY%1LIB", slot)).SetAsInteger(key.Library);
  row.FieldByName(ElementKeyColumn("LIBKEY%1", slot)).SetAsString(key.KeyName.left(ElementKeyNameWidth));
}
