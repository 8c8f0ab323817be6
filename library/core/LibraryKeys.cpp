/*
 * Creates, versions, deletes and restores library keys as rows of a key table and a data table
 * that the caller passes in, and starts data rows from a table of defaults. A new key takes its id
 * from the key table and gets its key row first; its data rows are filled by the caller and posted
 * separately. The functions share the tables' cursor, active index and range: most of them select
 * the primary order and move the cursor, so a caller's position in a table does not survive a
 * call. Deleting and restoring change status columns only, which is why name searches must pass
 * over rows marked deleted. Copied keys get free names from two numbering schemes, one with three
 * digits and one with "v" and a number.
 */
#include "library/core/LibraryKeys.h"

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TextCollation.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>

namespace {

// This must agree with the width of KEYNAME in the key table's schema. The user name is cut to the
// same length for START_ID and CHANGE_ID, which are also 12 wide.
constexpr int MaxKeyNameLength = 12;
constexpr int KeyNameDigits = 3;
constexpr int LastKeyNameNumber = 999;
// In append mode the name keeps room for the digits, so every candidate differs.
constexpr int AppendStemLength = MaxKeyNameLength - KeyNameDigits;
// A name shorter than this is not examined for a trailing number: when "A001" is taken the next
// candidate is "A001001", not "A002".
constexpr int ShortestNumberedName = 5;
// The index is looked up by this name, so it must stay the same as the one in LibraryKeyIndexes.
constexpr const char *LibNameIndex = "LibName";

int IntOfLibraryKeys(TDataSet &row, const char *name) { return row.FieldByName(QString::fromLatin1(name)).AsInteger(); }

void SetIntOfLibraryKeys(TDataSet &row, const char *name, int value) {
  row.FieldByName(QString::fromLatin1(name)).SetAsInteger(value);
}

// A blob value of the defaults text: blank-separated numbers, each written little-endian in the
// width the last of the words "int" (32-bit integers) and "single" (32-bit reals) before it names.
QByteArray DefaultsBlob(const QString &text, const QString &where) {
  QByteArray blob;
  bool reals = false;
  bool typed = false;
  // "int 1 single 5 20 0" gives 16 bytes: one 32-bit integer followed by three 32-bit reals. A
  // type word writes nothing itself and holds until the next one; an empty text gives an empty
  // blob.
  for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (item == QLatin1String("int") || item == QLatin1String("single")) {
      reals = item == QLatin1String("single");
      typed = true;
      continue;
    }
    bool ok = false;
    char bytes[4];
    if (reals)
      qToLittleEndian(item.toFloat(&ok), bytes);
    else
      qToLittleEndian(qint32(item.toInt(&ok)), bytes);
    // A number that stands before the first type word is refused even when it parses, because its
    // width has not been stated.
    if (!ok || !typed)
      throw ELibraryTables(QStringLiteral("%1: \"%2\" is no %3 of the blob").arg(where, item,
                                                                               reals ? "single" : "int"));
    blob.append(bytes, 4);
  }
  return blob;
}

// The answer comes from the schema of the table itself, since a key table may lack the index; the
// name search then walks all the rows instead.
bool HasLibNameIndex(TTable &keys) {
  for (const TIndexDef &index : keys.Schema().Indexes)
    if (index.Name.compare(QLatin1String(LibNameIndex), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// Walks the key table in primary order from the first row; the visit returns false to stop.
template <class TVisit> void WalkKeyRows(TTable &keys, TVisit visit) {
  // With a range set, the walk covers the rows of that range only. The visit must leave the cursor
  // where it is, as Next continues from there.
  for (keys.First(); !keys.Eof(); keys.Next())
    if (!visit())
      return;
}

// The primary order is selected first so that the id is compared with KEYID and not with the field
// of another index. On success the cursor stays on the row, which the callers then read or edit.
bool LocateLibraryKeyRow(TTable &keys, int keyId) {
  keys.SetIndexName(QString());
  return keys.FindKey({keyId});
}

// Sets the status of every data row of a key, all versions.
void SetLibraryDataStatus(TTable &data, int keyId, int status) {
  data.SetIndexName(QString());
  // KEYID is the first of the three primary key fields, so a range on it alone takes in every
  // version and record number of the key.
  data.SetRange({keyId}, {keyId});
  for (data.First(); !data.Eof(); data.Next()) {
    // STATUS is not part of the primary key, so posting the change does not move the row and Next
    // goes on to the following one.
    data.Edit();
    SetIntOfLibraryKeys(data, "STATUS", status);
    data.Post();
  }
  // Without this, later work on the data table would see only the rows of this key.
  data.CancelRange();
}

TTableSchema MakeLibraryDefaultsSchema() {
  const TTableSchema &dataSchema = LibraryDataTableSchema();
  TTableSchema s;
  for (const char *key : {"TYPECODE", "SUBCLASS", "RECNUMBER"})
    s.Fields.push_back({QString::fromLatin1(key), TFieldType::ftInteger, 0, true});
  // VERSION is a plain value, not part of the key, and is the first column that
  // AppendLibraryDataFromDefaults copies; the three key fields must therefore stay in front of it.
  s.Fields.push_back({QStringLiteral("VERSION"), TFieldType::ftFloat, 0, false});
  // The value columns are taken from the data table's schema so that their names agree, because
  // defaults are copied into a data row by field name.
  for (int i = FirstLibraryValueField; i < int(dataSchema.Fields.size()); ++i)
    s.Fields.push_back(dataSchema.Fields[i]);
  s.KeyFieldCount = 3;
  return s;
}

// The kinds whose variants share the defaults row of subclass 0.
bool SharesDefaultsRow(int typeCode) { return typeCode == 7 || typeCode == 8 || typeCode == 14; }

} // namespace

// The last row in primary order has the greatest KEYID. Keys marked deleted keep their rows and
// count too, so their ids are not given out again. NextLibraryKeyId raises ELibraryTables when the
// ids have run out.
int NewLibraryKeyId(TTable &keys) {
  keys.SetIndexName(QString());
  if (keys.IsEmpty())
    return NextLibraryKeyId(true, 0);
  keys.Last();
  return NextLibraryKeyId(false, IntOfLibraryKeys(keys, "KEYID"));
}

// The index only narrows the rows to be examined; both paths run the same check. Afterwards the
// primary order is active and the cursor is no longer where the caller left it, so a row needed
// later must be located again.
int FindLibraryKeyByName(TTable &keys, int typeCode, const QString &keyName, int exceptKeyId) {
  const QString wanted = keyName.trimmed();
  int found = 0;
  const auto check = [&] {
    // Ids given out here start at 1, so the default exceptKeyId of 0 leaves out no key and a
    // result of 0 can mean that nothing was found.
    if (IntOfLibraryKeys(keys, "TYPECODE") == typeCode && IntOfLibraryKeys(keys, "KEYSTATUS") != KeyStatusDeleted &&
        IntOfLibraryKeys(keys, "KEYID") != exceptKeyId &&
        CompareTextNoCase(keys.FieldByName(QStringLiteral("KEYNAME")).AsString().trimmed(), wanted) == 0)
      found = IntOfLibraryKeys(keys, "KEYID");
    // Returning false ends the walk at the first match.
    return found == 0;
  };
  if (HasLibNameIndex(keys)) {
    keys.SetIndexName(QString::fromLatin1(LibNameIndex));
    // The range can still hold deleted keys and keys of other kinds with the same name, which is
    // why the check tests status and type code as well.
    keys.SetRange({wanted}, {wanted});
    WalkKeyRows(keys, check);
    keys.CancelRange();
    keys.SetIndexName(QString());
  } else {
    keys.SetIndexName(QString());
    WalkKeyRows(keys, check);
  }
  return found;
}

void AddLibraryKey(TTable &keys, int keyId, int typeCode, int subClass, const QString &keyName,
                   const QString &description, const TLibraryWriter &writer) {
  // The search comes before Append because it changes the index and moves the cursor, which must
  // not happen while a new row is being filled.
  if (const int other = FindLibraryKeyByName(keys, typeCode, keyName))
    throw ELibraryTables(QStringLiteral("The library already holds a key named %1 of this kind (key id %2).")
                             .arg(keyName.trimmed())
                             .arg(other));
  keys.Append();
  SetIntOfLibraryKeys(keys, "KEYID", keyId);
  SetIntOfLibraryKeys(keys, "KEYSTATUS", KeyStatusLive);
  SetIntOfLibraryKeys(keys, "TYPECODE", typeCode);
  SetIntOfLibraryKeys(keys, "SUBCLASS", subClass);
  keys.FieldByName(QStringLiteral("STARTDATE")).SetAsDate(writer.Today);
  keys.FieldByName(QStringLiteral("RECDATE")).SetAsDate(writer.Today);
  keys.FieldByName(QStringLiteral("START_ID")).SetAsString(writer.UserName.left(MaxKeyNameLength));
  keys.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(writer.UserName.left(MaxKeyNameLength));
  keys.FieldByName(QStringLiteral("VERSION")).SetAsFloat(writer.DataVersion);
  keys.FieldByName(QStringLiteral("KEYNAME")).SetAsString(keyName.left(MaxKeyNameLength));
  keys.FieldByName(QStringLiteral("DESCRIPTION")).SetAsString(description);
  // The key row points at version 1 from the start, though no data row is written here.
  SetIntOfLibraryKeys(keys, "CURRENT_VERSION", 1);
  keys.Post();
}

// KEYID, KEYVERSION and RECNUMBER form the primary key and so must be set before the row is
// posted. VERSION is left alone: a row started from the defaults or copied from an older version
// already holds the value that came with it.
void SetLibraryDataKeyFields(TTable &data, int keyId, int keyVersion, int recNumber, int typeCode, int subClass,
                             const TLibraryWriter &writer) {
  SetIntOfLibraryKeys(data, "KEYID", keyId);
  SetIntOfLibraryKeys(data, "KEYVERSION", keyVersion);
  SetIntOfLibraryKeys(data, "RECNUMBER", recNumber);
  SetIntOfLibraryKeys(data, "STATUS", DataStatusWritten);
  SetIntOfLibraryKeys(data, "TYPECODE", typeCode);
  SetIntOfLibraryKeys(data, "SUBCLASS", subClass);
  data.FieldByName(QStringLiteral("RECDATE")).SetAsDate(writer.Today);
  data.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(writer.UserName.left(MaxKeyNameLength));
}

// A key marked deleted still has its row, so its version is returned as well. The cursor stays on
// that row.
int CurrentLibraryKeyVersion(TTable &keys, int keyId) {
  if (!LocateLibraryKeyRow(keys, keyId))
    throw ELibraryTables(QStringLiteral("The library holds no key with id %1.").arg(keyId));
  return IntOfLibraryKeys(keys, "CURRENT_VERSION");
}

// All rows of the key are read before anything is written, so a missing key or a version without
// rows raises an error with both tables unchanged.
int NewLibraryKeyVersion(TTable &keys, TTable &data, int keyId, int fromVersion, const TLibraryWriter &writer) {
  if (!LocateLibraryKeyRow(keys, keyId))
    throw ELibraryTables(QStringLiteral("The library holds no key with id %1.").arg(keyId));
  data.SetIndexName(QString());
  // The next free version, so that editing an older version never meets rows already kept.
  data.SetRange({keyId}, {keyId});
  int newVersion = 1;
  std::vector<std::vector<QVariant>> rows;
  for (data.First(); !data.Eof(); data.Next()) {
    // The maximum runs over all versions, not just the copied one: with versions 1, 2 and 3
    // stored, starting from version 1 gives version 4.
    newVersion = std::max(newVersion, IntOfLibraryKeys(data, "KEYVERSION") + 1);
    if (IntOfLibraryKeys(data, "KEYVERSION") != fromVersion)
      continue;
    // The rows are kept in memory because appending during the walk would move the cursor and put
    // new rows into the range being read.
    std::vector<QVariant> row;
    for (int f = 0; f < data.FieldCount(); ++f)
      row.push_back(data.Fields(f).Value());
    rows.push_back(std::move(row));
  }
  data.CancelRange();
  if (rows.empty())
    throw ELibraryTables(QStringLiteral("Key %1 has no data rows of version %2.").arg(keyId).arg(fromVersion));
  for (const auto &row : rows) {
    data.Append();
    // The copy includes the old key columns; the call after it replaces KEYID, KEYVERSION, STATUS,
    // the date and the user, while record number, type code and subclass are read back from the
    // copy and stay as they were.
    for (int f = 0; f < data.FieldCount(); ++f)
      data.Fields(f).SetValue(row[size_t(f)]);
    SetLibraryDataKeyFields(data, keyId, newVersion, IntOfLibraryKeys(data, "RECNUMBER"), IntOfLibraryKeys(data, "TYPECODE"),
                            IntOfLibraryKeys(data, "SUBCLASS"), writer);
    data.Post();
  }
  // The cursor of the key table is still on the row located at the start, since only the data
  // table has moved. The key row is changed last, so that CURRENT_VERSION does not point at rows
  // that have yet to be posted.
  keys.Edit();
  keys.FieldByName(QStringLiteral("RECDATE")).SetAsDate(writer.Today);
  keys.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(writer.UserName.left(MaxKeyNameLength));
  SetIntOfLibraryKeys(keys, "CURRENT_VERSION", newVersion);
  keys.Post();
  return newVersion;
}

// CURRENT_VERSION and the name stay in the key row, which lets the key be restored later. The name
// becomes free for another key of the kind at once, because the name search skips deleted keys.
void DeleteLibraryKey(TTable &keys, TTable &data, int keyId) {
  if (!LocateLibraryKeyRow(keys, keyId))
    throw ELibraryTables(QStringLiteral("The library holds no key with id %1.").arg(keyId));
  keys.Edit();
  SetIntOfLibraryKeys(keys, "KEYSTATUS", KeyStatusDeleted);
  keys.Post();
  SetLibraryDataStatus(data, keyId, DataStatusDeleted);
}

void RestoreLibraryKey(TTable &keys, TTable &data, int keyId) {
  if (!LocateLibraryKeyRow(keys, keyId))
    throw ELibraryTables(QStringLiteral("The library holds no key with id %1.").arg(keyId));
  // Name and type code are read before the search, which moves the cursor off this row.
  const QString name = keys.FieldByName(QStringLiteral("KEYNAME")).AsString();
  const int typeCode = IntOfLibraryKeys(keys, "TYPECODE");
  // The key's own id is left out, so restoring a key that is already live is not refused because
  // of its own name.
  if (const int other = FindLibraryKeyByName(keys, typeCode, name, keyId))
    throw ELibraryTables(QStringLiteral("The key %1 cannot be restored: key id %2 of the same kind has its name.")
                             .arg(name)
                             .arg(other));
  // The search has moved the cursor; without locating the row again, Edit would not be working on
  // this key.
  LocateLibraryKeyRow(keys, keyId);
  keys.Edit();
  SetIntOfLibraryKeys(keys, "KEYSTATUS", KeyStatusLive);
  keys.Post();
  SetLibraryDataStatus(data, keyId, DataStatusRestored);
}

// The cut source is returned unchanged when it is free. Otherwise "CABLE007" leads to "CABLE008",
// and "ABCDEFGHIJKL" to "ABCDEFGHI001".
QString MakeUniqueLibraryKeyName(const QString &sourceName, QStringList &names) {
  const auto taken = [&names](const QString &candidate) {
    for (const QString &n : names)
      if (CompareTextNoCase(n, candidate) == 0)
        return true;
    return false;
  };
  const QString cut = sourceName.left(MaxKeyNameLength);
  bool replace = false;
  int counter = 0;
  if (cut.length() >= ShortestNumberedName) {
    const QString last = cut.right(KeyNameDigits);
    int digits = 0;
    // Digits are counted from the left within the last three characters, and only ASCII ones.
    // "PUMP12A" ends in "12A", which gives two digits: the counter starts at 12, but the number is
    // appended, so the first candidate is "PUMP12A013".
    while (digits < KeyNameDigits && last.at(digits).isDigit() && last.at(digits).unicode() < 128)
      ++digits;
    counter = digits > 0 ? last.left(digits).toInt() : 0;
    replace = digits == KeyNameDigits;
  }
  const QString stem = replace ? cut.left(cut.length() - KeyNameDigits) : cut.left(AppendStemLength);
  QString candidate = cut;
  while (taken(candidate)) {
    // Counting goes up from the source's own number and does not return to lower ones: from
    // "CABLE998" only "CABLE999" is tried before the error.
    if (++counter > LastKeyNameNumber)
      throw ELibraryTables(QStringLiteral("No free key name is left for %1: the numbers up to %2 are all taken.")
                               .arg(sourceName)
                               .arg(LastKeyNameNumber));
    candidate = (stem + QStringLiteral("%1").arg(counter, KeyNameDigits, 10, QLatin1Char('0'))).left(MaxKeyNameLength);
  }
  // Recording the name makes a later call with the same list and source take the next number.
  names.append(candidate);
  return candidate;
}

QString NumberedKeyName(const QString &name, int n) {
  constexpr qsizetype StemLength = 9;
  const QString suffix = QStringLiteral("v") + QString::number(n);
  // The stem gives way only from n = 100 on: "v5" and "v12" leave room for nine characters, "v100"
  // for eight.
  return name.left(std::min<qsizetype>(StemLength, MaxKeyNameLength - suffix.size())) + suffix;
}

QString FreeNumberedKeyName(const QString &name, int first, const std::function<bool(const QString &)> &taken) {
  // Blanks around the name are dropped first, so that they do not use up places of the stem.
  const QString stem = name.trimmed();
  // A first number above 999 skips the loop and raises the error without asking about any name.
  for (int n = first; n <= LastKeyNameNumber; ++n) {
    const QString candidate = NumberedKeyName(stem, n);
    if (!taken(candidate))
      return candidate;
  }
  throw ELibraryTables(QStringLiteral("No free name could be found in the target library for the library key ") +
                       stem + QStringLiteral(": every name from ") + NumberedKeyName(stem, first) +
                       QStringLiteral(" to ") + NumberedKeyName(stem, LastKeyNameNumber) +
                       QStringLiteral(" is taken."));
}

bool AddKeyTableFields(const TDatabase &database, const QString &keyTableName) {
  // This copy of the schema describes the table as it was before the changes, so both columns are
  // judged by their state on entry.
  const TTableSchema current = database.TableSchema(keyTableName);
  const TTableSchema &wanted = LibraryKeyTableSchema();
  bool changed = false;
  for (const char *name : {"DESCRIPTION", "DocList"}) {
    const QString field = QString::fromLatin1(name);
    const auto isField = [&field](const TFieldDef &f) { return f.Name.compare(field, Qt::CaseInsensitive) == 0; };
    // The result is used without a test against the end because both names are columns of
    // LibraryKeyTableSchema; a name added to the list must be in that schema too.
    const TFieldDef &target = *std::find_if(wanted.Fields.begin(), wanted.Fields.end(), isField);
    const auto have = std::find_if(current.Fields.begin(), current.Fields.end(), isField);
    if (have == current.Fields.end()) {
      database.AddField(keyTableName, target);
      // Only text columns narrower than the target are changed. A wider one keeps its width, and
      // an existing DocList is left as it is.
      changed = true;
    } else if (have->Type == TFieldType::ftString && have->Width < target.Width) {
      database.ModifyField(keyTableName, have->Name, target);
      changed = true;
    }
  }
  return changed;
}

const TTableSchema &LibraryDefaultsSchema() {
  static const TTableSchema schema = MakeLibraryDefaultsSchema();
  return schema;
}

void AppendLibraryDataFromDefaults(TTable &data, TTable &defaults, int typeCode, int subClass, int recNumber) {
  // For type code 7 with subclass 3 and record 0 the row looked up is (7, 0, 0); other kinds use
  // their own subclass.
  const int defaultsSubClass = SharesDefaultsRow(typeCode) ? 0 : subClass;
  defaults.SetIndexName(QString());
  if (!defaults.FindKey({typeCode, defaultsSubClass, recNumber}))
    throw ELibraryTables(QStringLiteral("The library defaults hold no row for type code %1, subclass %2, record %3.")
                             .arg(typeCode)
                             .arg(defaultsSubClass)
                             .arg(recNumber));
  data.Append();
  // Field 3 is VERSION, the first after the three key fields. Values are matched by name because
  // positions differ: VERSION is field 3 here but field 8 in the data table. The new row is left
  // unposted, for its key columns to be filled.
  for (int f = 3; f < defaults.FieldCount(); ++f) {
    TField &source = defaults.Fields(f);
    data.FieldByName(source.FieldName()).SetValue(source.Value());
  }
}

void WriteLibraryDefaultsTable(const QString &textFile, const QString &tablePath) {
  QFile file(textFile);
  // The text is opened before the table is created, so an unreadable text file leaves the target
  // as it was.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw ELibraryTables(QStringLiteral("Cannot read %1").arg(textFile));
  const QFileInfo target(tablePath);
  const TDatabase db(target.absolutePath());
  db.CreateTable(target.fileName(), LibraryDefaultsSchema(), true);
  TTable table(db, target.fileName());
  table.Open();
  QTextStream in(&file);
  int lineNo = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    // Blank and comment lines are counted too, so the number in a message is the line's place in
    // the text file.
    ++lineNo;
    // The '#' must be the first character; a line with blanks before it is read as data.
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    // Empty parts are skipped, so several tabs in a row may be used to align columns.
    const QStringList parts = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (parts.size() < 4)
      throw ELibraryTables(QStringLiteral("%1 line %2: type code, subclass, record number and version expected")
                               .arg(textFile)
                               .arg(lineNo));
    table.Append();
    // The first four parts go into the first four fields by position, so the text must keep the
    // order of the defaults schema.
    for (int i = 0; i < 4; ++i)
      table.Fields(i).SetAsString(parts[i]);
    for (int i = 4; i < parts.size(); ++i) {
      const QString name = parts[i].section(QLatin1Char('='), 0, 0);
      TField *field = table.FindField(name);
      if (!field)
        throw ELibraryTables(QStringLiteral("%1 line %2: no value field %3").arg(textFile).arg(lineNo).arg(name));
      // Everything after the first '=' is the value, including any further '=' signs.
      const QString value = parts[i].section(QLatin1Char('='), 1);
      if (field->DataType() == TFieldType::ftBlob)
        field->SetAsBytes(DefaultsBlob(value, QStringLiteral("%1 line %2").arg(textFile).arg(lineNo)));
      else
        field->SetAsString(value);
    }
    table.Post();
  }
}
