/*
 * These are free helpers for the rest of the program: name checks and upkeep on database tables,
 * fixed-width text fields, number and angle arithmetic, hit tests for drawing, and file and folder
 * lookups. The name checks share one pattern, in which a query narrows the rows and
 * CountUpperCaseMatches compares the names in memory. Column upkeep goes through FieldDefOf, which
 * turns SQL type text into field definitions. Apart from compiled patterns the functions keep no
 * state between calls, so they need no set order.
 */
#include "foundation/KavroGlobal.h"

#include "foundation/KavroTable.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The number of rows of the open query whose field equals the name in upper case.
int CountUpperCaseMatches(TQuery &query, const QString &field, const QString &name) {
  // Case is folded here by Qt on both sides, not in the SQL, so accented letters match regardless
  // of case too.
  const QString upper = name.toUpper();
  int count = 0;
  for (query.First(); !query.Eof(); query.Next())
    if (query.FieldByName(field).AsString().toUpper() == upper)
      ++count;
  return count;
}

// The condition must contain :NetID, and :StateID exactly when stateId is zero or more; a negative
// stateId leaves that parameter unbound.
int CountNetworkRows(const QString &databaseAlias, const QString &baseName, const QString &name,
                     const QString &condition, int networkId, int stateId) {
  TQuery query(databaseAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT NAME"),
                           QStringLiteral("FROM ") + SqlIdentifier(TSession::Default().Database(databaseAlias), baseName + QStringLiteral("_NT")),
                           condition});
  query.ParamByName(QStringLiteral("NetID")).SetAsInteger(networkId);
  if (stateId >= 0)
    query.ParamByName(QStringLiteral("StateID")).SetAsInteger(stateId);
  query.Open();
  const int count = CountUpperCaseMatches(query, QStringLiteral("NAME"), name);
  query.Close();
  return count;
}

// The field types of SQL table definitions that older tables are brought up to date with.
struct TSqlTypeName {
  const char *Name;
  TFieldType Type;
};
constexpr TSqlTypeName PlainSqlTypes[] = {
    {"SMALLINT", TFieldType::ftSmallint}, {"INTEGER", TFieldType::ftInteger}, {"INT", TFieldType::ftInteger},
    {"FLOAT", TFieldType::ftFloat},       {"NUMERIC", TFieldType::ftFloat},   {"MONEY", TFieldType::ftCurrency},
    {"BOOLEAN", TFieldType::ftBoolean},   {"DATE", TFieldType::ftDate},       {"TIME", TFieldType::ftTime},
    {"TIMESTAMP", TFieldType::ftDateTime}, {"AUTOINC", TFieldType::ftAutoInc},
};
// The blob subtypes that hold text; the others hold bytes.
constexpr int MemoBlobSubtype = 1;
constexpr int FormattedMemoBlobSubtype = 3;
constexpr int MaxStringWidth = 255;

// The name must be a plain identifier; the type is then tried as character, blob and plain type in
// turn. "VARCHAR(20)" gives a string of width 20, "BLOB(10,1)" a memo, "BLOB(10,2)" a byte blob
// and "int" an integer. Anything else raises.
TFieldDef FieldDefOf(const QString &name, const QString &type) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  static const QRegularExpression character(QStringLiteral("^(?:CHARACTER|CHAR|VARCHAR)\\s*\\(\\s*(\\d+)\\s*\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression blob(QStringLiteral("^BLOB\\s*\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)$"),
                                       QRegularExpression::CaseInsensitiveOption);
  if (!identifier.match(name).hasMatch())
    throw Exception(QStringLiteral("AddFieldsToTable: invalid field name '%1'").arg(name));
  TFieldDef def;
  def.Name = name;
  const QString t = type.trimmed();
  if (const auto m = character.match(t); m.hasMatch()) {
    def.Type = TFieldType::ftString;
    def.Width = m.captured(1).toInt();
    // A width out of range, such as CHAR(300), leaves the chain and reaches the throw at the end.
    // So does a number too large for an int, which toInt turns into 0.
    if (def.Width >= 1 && def.Width <= MaxStringWidth)
      return def;
  } else if (const auto b = blob.match(t); b.hasMatch()) {
    const int subtype = b.captured(1).toInt();
    def.Type = subtype == MemoBlobSubtype || subtype == FormattedMemoBlobSubtype ? TFieldType::ftMemo
                                                                                : TFieldType::ftBlob;
    return def;
  } else {
    for (const TSqlTypeName &p : PlainSqlTypes)
      if (t.compare(QLatin1String(p.Name), Qt::CaseInsensitive) == 0) {
        def.Type = p.Type;
        return def;
      }
  }
  throw Exception(QStringLiteral("AddFieldsToTable: invalid field type '%1' of field %2").arg(type, name));
}

// Fills the whole field: "AB" in a field of 12 becomes the two letters and ten spaces, and longer
// text is cut at the size. No terminating zero is written, so readers must go by the field's size.
// Zero characters inside the text become spaces.
void SetFixedText(const QString &text, char *field, int size) {
  QByteArray bytes = ToWindows1252(text);
  bytes.replace('\0', ' ');
  std::memset(field, ' ', size);
  std::memcpy(field, bytes.constData(), std::min<qsizetype>(bytes.size(), size));
}

// The platform's rectangle from (left, top) to (right, bottom), right and bottom excluded.
QRect EdgeRect(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

} // namespace

// The key's own row is left out by its id, so a key saved again under its present name still
// counts as unique. Rows with KEYSTATUS -1 do not block a name.
bool IsKeyNameUnique(const QString &database, const QString &table, const QString &keyName, int typeCode, int keyId) {
  TQuery query(database);
  query.SetSQL(QStringList{QStringLiteral("SELECT KEYNAME FROM ") + SqlIdentifier(TSession::Default().Database(database), table),
                           QStringLiteral("WHERE (TYPECODE = :TypeCode)"), QStringLiteral("AND (KEYID <> :KeyID)"),
                           QStringLiteral("AND (KEYSTATUS <> -1)")});
  query.ParamByName(QStringLiteral("TypeCode")).SetAsInteger(typeCode);
  query.ParamByName(QStringLiteral("KeyID")).SetAsInteger(keyId);
  query.Open();
  const bool unique = CountUpperCaseMatches(query, QStringLiteral("KEYNAME"), keyName) == 0;
  query.Close();
  return unique;
}

bool NetworkNameExists(int networkId, const QString &name, const QString &databaseAlias, const QString &baseName) {
  // The network's own row is excluded. The -1 says that this condition has no :StateID to bind.
  return CountNetworkRows(databaseAlias, baseName, name, QStringLiteral("WHERE (RECTYPE = 1) AND (NETID <> :NetID)"),
                          networkId, -1) > 0;
}

bool DataStateNameExists(int networkId, int stateId, const QString &name, const QString &databaseAlias,
                         const QString &baseName) {
  return CountNetworkRows(databaseAlias, baseName, name,
                          QStringLiteral("WHERE (RECTYPE = 2) AND (NETID = :NetID) AND (STATEID <> :StateID)"),
                          networkId, stateId) > 0;
}

// An Exception raised while reading is shown to the user and not passed on, so the caller gets
// whatever entries were collected before it.
void GetLibrariesUsedByDatabase(const QString &folder, const QString &baseName, QStringList &list,
                                bool withNetworkNames) {
  list.clear();
  try {
    TTable table(TDatabase(folder), baseName + QStringLiteral("_NT.DB"));
    table.SetReadOnly(true);
    table.SetFilter(QStringLiteral("RECTYPE = 1"));
    table.SetFiltered(true);
    table.Open();
    for (table.First(); !table.Eof(); table.Next()) {
      for (const char *column : {"Library_1", "Library_2"}) {
        QString library = WithoutMarkerFolder(table.FieldByName(QLatin1String(column)).AsString(), folder);
        if (library.isEmpty())
          continue;
        // A library stored without a path is taken to lie in the database's own folder, so that
        // every entry carries a path.
        if (LibraryPathPart(library).isEmpty())
          library = AddTrailingBackslash(folder) + library;
        if (list.contains(library.toUpper()))
          continue;
        if (withNetworkNames)
          library += QStringLiteral("&delim;") + table.FieldByName(QStringLiteral("Name")).AsString();
        const QString entry = library.toUpper();
        // The binary search relies on the list being sorted; it starts empty, and each entry goes
        // in at the position found here.
        const auto at = std::lower_bound(list.begin(), list.end(), entry);
        if (at != list.end() && *at == entry)
          throw Exception(QStringLiteral("String list does not allow duplicates"));
        list.insert(at, entry);
      }
    }
  } catch (const Exception &e) {
    ShowAdviseIssueError(QStringLiteral("GetLibrariesUsedByDatabase"), QStringLiteral("Error Setting Library Filenames"),
                         e.Message());
  }
}

// True means the name is too long and the user has been told. The lengths are taken in encoded
// bytes, the unit of both limits, so an accented letter may count as more than one. The path must
// stay below PATH_MAX because that limit includes the terminating zero.
bool CheckParadoxFileNameLength(const QString &folder, const QString &table) {
  const QString full = AddTrailingBackslash(folder) + table;
  if (QFile::encodeName(table).size() <= NAME_MAX && QFile::encodeName(full).size() < PATH_MAX)
    return false;
  ShowInfoMessage(QStringLiteral("File name is too long for a Paradox version 5.0 table.") + CRLF +
                  QStringLiteral("File: ") + full + QStringLiteral(".") + CRLF + QStringLiteral("Please select another."));
  return true;
}

// A folder of 100 characters, trailing separator included, allows the full 50; one of 230 leaves
// 20. A path beyond 250 gives a negative result.
int MaxNewNameLength(const QString &path) {
  constexpr int MaxPathLength = 250;
  constexpr int MaxNameLength = 50;
  return std::min(MaxPathLength - int(AddTrailingBackslash(path).length()), MaxNameLength);
}

void AddFieldsToTable(const QString &database, const QString &table, const QStringList &fieldNames,
                      const QStringList &fieldTypes) {
  if (fieldNames.size() != fieldTypes.size())
    throw Exception(QStringLiteral("AddFieldsToTable: FieldNames does not match FieldTypes"));
  // All definitions are parsed before the table is opened, so one bad name or type raises with no
  // field added.
  std::vector<TFieldDef> missing;
  for (qsizetype i = 0; i < fieldNames.size(); ++i)
    missing.push_back(FieldDefOf(fieldNames[i], fieldTypes[i]));
  const TDatabase db = TSession::Default().Database(database);
  TTable t(db, table);
  t.Open();
  const bool canModify = QFileInfo(t.FilePath()).isWritable();
  // A field already present under any letter case is dropped from the list, even if its type
  // differs; existing columns are never converted.
  for (const TFieldDef &existing : t.Schema().Fields)
    std::erase_if(missing, [&existing](const TFieldDef &f) {
      return f.Name.compare(existing.Name, Qt::CaseInsensitive) == 0;
    });
  // The cursor is closed before the definition changes below. A table file that cannot be written
  // is then left as it is, without an error.
  t.Close();
  if (!canModify)
    return;
  for (const TFieldDef &f : missing)
    db.AddField(table, f);
}

std::unique_ptr<TTable> CreateWorkingTable(const QString &tableName, bool open) {
  auto table = std::make_unique<TKavroTable>(tableName);
  if (open)
    table->Open();
  return table;
}

bool IsRecordDeleted(TDataSet &dataSet) {
  return dataSet.FieldByName(QStringLiteral("RECTYPE")).AsInteger() < 0 ||
         dataSet.FieldByName(QStringLiteral("CONTROL")).AsInteger() < 0;
}

// The pointer is null afterwards, so a second call does nothing.
void CloseAndFreeTable(std::unique_ptr<TTable> &table) {
  if (!table)
    return;
  table->Close();
  table.reset();
}

// Zero stands both for a full volume and for one that is missing or not ready; bytesAvailable may
// itself answer -1, hence the lower bound.
qint64 DriveFreeSpace(const QString &path) {
  const QStorageInfo storage(path);
  if (!storage.isValid() || !storage.isReady())
    return 0;
  return std::max<qint64>(storage.bytesAvailable(), 0);
}

// Taking the array by reference makes the compiler check its size, so the length passed on always
// fits the field.
void SetFixedText80(const QString &text, char (&field)[80]) { SetFixedText(text, field, 80); }
void SetFixedText40(const QString &text, char (&field)[40]) { SetFixedText(text, field, 40); }
void SetFixedText12(const QString &text, char (&field)[12]) { SetFixedText(text, field, 12); }
void SetFixedText11(const QString &text, char (&field)[11]) { SetFixedText(text, field, 11); }

double StrToFloatOrZero(const QString &text) {
  if (text.isEmpty())
    return 0;
  QString s = text.trimmed();
  const QChar separator = DecimalSeparator();
  // With a comma as separator, "1,5" is read as 1.5, while "1.5" is refused: the replacement below
  // would otherwise let the wrong separator pass. Text of spaces only is refused as well, as only
  // the empty string means zero.
  bool ok = separator == QLatin1Char('.') || !s.contains(QLatin1Char('.'));
  s.replace(separator, QLatin1Char('.'));
  const double value = ok ? s.toDouble(&ok) : 0;
  if (!ok || !std::isfinite(value))
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  return value;
}

// The difference is taken in 64 bits because that of two ints far apart would overflow.
bool IntsWithinTwo(int a, int b) { return std::abs(qint64(a) - qint64(b)) <= 2; }

QString OrdinalSuffix(int n) {
  constexpr int FirstRegular = 14;
  if (n >= FirstRegular) {
    // Strips the leading digit until the rest is below 14, so the teens are still seen: 112
    // becomes 112 % 100 = 12, "th", while 23 becomes 3, "rd". Comparing with n / 10 keeps power
    // from overflowing for large n.
    int power = 10;
    while (power <= n / 10)
      power *= 10;
    return OrdinalSuffix(n % power);
  }
  if (n >= 11 && n <= 13)
    return QStringLiteral("th");
  static const char *const byLastDigit[] = {"th", "st", "nd", "rd", "th", "th", "th", "th", "th", "th"};
  return QLatin1String(byLastDigit[std::abs(n) % 10]);
}

QString IntToOrdinal(int n) { return QString::number(n) + OrdinalSuffix(n); }

// Needs x above zero. 500 gives 100. A power of ten, or a value just above one, goes a full decade
// lower: 1000 and 1010 both give 100, but 1030 gives 1000. Below 1 the truncation rounds upwards,
// so one is subtracted there too: 0.5 gives 0.1.
double DecadeBelow(double x) {
  constexpr double ExactDecadeFraction = 0.01;
  const double c = std::log10(x);
  const double whole = std::trunc(c);
  const double exponent = c < 0 || c - whole < ExactDecadeFraction ? whole - 1 : whole;
  return std::pow(10.0, exponent);
}

// 500 gives 1000, and an exact power moves on to the next: 1000 gives 10000.
double DecadeAbove(double x) { return std::pow(10.0, std::trunc(std::log10(x) + 1)); }

float ReverseAngle180(float angle) {
  constexpr float Tiny = 1e-6f;
  if (angle > Tiny)
    return angle - 180;
  if (angle < -Tiny)
    return angle + 180;
  return 0;
}

// Two pixels each way: for (5, 5) it holds the coordinates 4 and 5 but not 6.
QRect PointRect(const QPoint &point) { return EdgeRect(point.x() - 1, point.y() - 1, point.x() + 1, point.y() + 1); }

// The tests run from cheap to costly: the end points, the box around the segment, then the line
// itself. The box also keeps points on the line's extension beyond A or B from counting.
bool PointNearSegment(const QPoint &P, const QPoint &A, const QPoint &B) {
  if (PointRect(A).contains(P) || PointRect(B).contains(P))
    return true;
  const QRect around = EdgeRect(std::min(A.x(), B.x()) - 1, std::min(A.y(), B.y()) - 1, std::max(A.x(), B.x()) + 1,
                                std::max(A.y(), B.y()) + 1);
  if (!around.contains(P))
    return false;
  // For an upright or level segment the box is only two pixels thick, so lying inside it is
  // enough. Returning here also keeps the divisions below from having a zero divisor.
  if (A.x() == B.x() || A.y() == B.y())
    return true;
  const float f = float(B.y() - A.y()) / float(B.x() - A.x());
  const float g = float(A.y()) - f * float(A.x());
  const auto nearest = [](float v) { return int(std::nearbyint(v)); };
  // The line is tested at P's column and at P's row, since on a steep line one column spans many
  // rows. From (0, 0) to (2, 20), the point (1, 13) misses at its column, where the line is at 10,
  // but at its row the line is at 1.3, rounded to 1, and it hits.
  return PointRect(QPoint(P.x(), nearest(f * float(P.x()) + g))).contains(P) ||
         PointRect(QPoint(nearest((float(P.y()) - g) / f), P.y())).contains(P);
}

void ClampBusbarThickness(int &value) {
  // Out-of-range values are not moved to the nearest bound: both 1 and 30 become 4.
  if (value < 2 || value > 22)
    value = 4;
}

void ClampBusbarLength(int &value) {
  // There is no upper bound here; only values below 2 are replaced.
  if (value < 2)
    value = 4;
}

QString RemoveFileExt(const QString &fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const qsizetype separator = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
  // A dot counts only after the last separator of either kind, so "a.b/net" stays whole while
  // "a.b/net.DB" loses ".DB". With neither present both positions are -1 and the name is returned
  // unchanged.
  return dot > separator ? fileName.left(dot) : fileName;
}

// Any failure to read the registry entry becomes the marker text instead of an exception, so
// callers must compare with the marker before using the result as a path.
QString GetArcFlashCalculatorFolder() {
  try {
    return TQelAppRegistry(QStringLiteral("Drevant"), false).InstallFolder();
  } catch (const std::exception &) {
    return QLatin1String(ArcFlashCalculatorNotInstalled);
  }
}

bool IsArcFlashCalculatorInstalled() {
  const QString folder = GetArcFlashCalculatorFolder();
  // A product key without its folder value would otherwise name the current folder.
  return !folder.isEmpty() && folder != QLatin1String(ArcFlashCalculatorNotInstalled) && QDir(folder).exists();
}
