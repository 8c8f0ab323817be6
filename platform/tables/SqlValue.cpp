/*
 * Converts single stored values between Qt types, an owning form, a borrowed view and SQLite's
 * columns, parameters and function results. Reading goes from the engine to a view through one
 * shared switch on the storage class, and bytes are copied only when an owned value is made from
 * that view. Binding runs through one routine that is told whether SQLite must copy the bytes. A
 * view owns nothing, so whoever holds one must keep its source alive and unchanged.
 */
#include "platform/tables/SqlValue.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <sqlite3.h>

#include <cmath>

const TSqlValue NullSqlValue;

TSqlValue TSqlValue::FromInt(std::int64_t v) {
  TSqlValue r;
  r.Kind = vkInteger;
  r.Int = v;
  return r;
}

TSqlValue TSqlValue::FromReal(double v) {
  TSqlValue r;
  r.Kind = vkReal;
  r.Real = v;
  return r;
}

TSqlValue TSqlValue::FromText(const QString &s) {
  TSqlValue r;
  r.Kind = vkText;
  r.Bytes = s.toUtf8();
  return r;
}

TSqlValue TSqlValue::FromBlob(const QByteArray &b) {
  TSqlValue r;
  r.Kind = vkBlob;
  r.Bytes = b;
  return r;
}

TSqlValue TSqlValue::FromVariant(const QVariant &v) {
  // An invalid variant and a typed one without a value both become NULL, before the type is looked
  // at.
  if (!v.isValid() || v.isNull())
    return {};
  switch (v.typeId()) {
  case QMetaType::Bool:
    return FromInt(v.toBool() ? 1 : 0);
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
    return FromInt(v.toLongLong());
  case QMetaType::ULongLong:
    return FromInt(static_cast<std::int64_t>(v.toULongLong()));
  case QMetaType::Double:
  case QMetaType::Float:
    return FromReal(v.toDouble());
  case QMetaType::QByteArray:
    return FromBlob(v.toByteArray());
  case QMetaType::QDate:
    return FromText(v.toDate().toString(Qt::ISODate));
  case QMetaType::QTime:
    // Every part has a fixed width, so these texts sort in time order: five past nine is stored as
    // 09:05:00.000.
    return FromText(v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
  case QMetaType::QDateTime:
    return FromText(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
  default:
    return FromText(v.toString());
  }
}

// Kinds are compared first, so integer 1 and real 1.0 differ, as do a text and a blob with the
// same bytes. Two NULLs are equal here, unlike in SQL.
bool TSqlValue::operator==(const TSqlValue &other) const {
  if (Kind != other.Kind)
    return false;
  switch (Kind) {
  case vkNull:
    return true;
  case vkInteger:
    return Int == other.Int;
  case vkReal:
    return Real == other.Real;
  default:
    return Bytes == other.Bytes;
  }
}

// The view points into the value's own byte array, so the value must outlive it and stay
// unmodified.
TSqlValueView ViewOf(const TSqlValue &v) {
  TSqlValueView view{v.Kind, v.Int, v.Real, nullptr, 0};
  if (v.Kind == TSqlValue::vkText || v.Kind == TSqlValue::vkBlob) {
    view.Bytes = v.Bytes.constData();
    view.Size = std::uint32_t(v.Bytes.size());
  }
  return view;
}

TSqlValue CopyOf(const TSqlValueView &v) {
  TSqlValue r;
  r.Kind = v.Kind;
  r.Int = v.Int;
  r.Real = v.Real;
  if (v.Kind == TSqlValue::vkText || v.Kind == TSqlValue::vkBlob)
    r.Bytes = QByteArray(v.Bytes, qsizetype(v.Size));
  return r;
}

QString TextOfValue(const TSqlValueView &v) {
  switch (v.Kind) {
  case TSqlValue::vkText:
    return QString::fromUtf8(v.Bytes, qsizetype(v.Size));
  case TSqlValue::vkBlob:
    // Latin-1 maps each byte to the character of the same number, so no byte sequence is rejected:
    // 0xE9 becomes U+00E9.
    return QString::fromLatin1(v.Bytes, qsizetype(v.Size));
  default:
    return {};
  }
}

bool RealOfValue(const TSqlValueView &v, double &real) {
  bool ok = true;
  switch (v.Kind) {
  case TSqlValue::vkNull:
    real = 0;
    break;
  case TSqlValue::vkInteger:
    real = double(v.Int);
    break;
  case TSqlValue::vkReal:
    real = v.Real;
    break;
  default:
    // The text " 12.5 " gives 12.5, while an empty or blank one makes the call return false.
    real = TextOfValue(v).trimmed().toDouble(&ok);
    break;
  }
  return ok;
}

bool IntegerOfValue(const TSqlValueView &v, std::int64_t &integer) {
  bool ok = true;
  switch (v.Kind) {
  case TSqlValue::vkNull:
    integer = 0;
    break;
  case TSqlValue::vkInteger:
    integer = v.Int;
    break;
  case TSqlValue::vkReal:
    // Under the default rounding mode a tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    integer = std::int64_t(std::nearbyint(v.Real));
    break;
  default:
    // Only whole-number text is accepted: "12" succeeds, but "2.5" returns false although the real
    // 2.5 would be rounded.
    integer = TextOfValue(v).trimmed().toLongLong(&ok);
    break;
  }
  return ok;
}

namespace {

// Kept to this file, so that a row's columns are read without a call through the library's
// exported name for each. The column's value is looked up once and read through it: the
// value is unprotected, which is sound as long as its connection serves one thread at a time,
// as every connection of the table layer does.
TSqlValueView ViewOfEngineValue(sqlite3_value *value) {
  TSqlValueView v;
  switch (sqlite3_value_type(value)) {
  case SQLITE_INTEGER:
    v.Kind = TSqlValue::vkInteger;
    v.Int = sqlite3_value_int64(value);
    break;
  case SQLITE_FLOAT:
    v.Kind = TSqlValue::vkReal;
    v.Real = sqlite3_value_double(value);
    break;
  case SQLITE_TEXT:
    v.Kind = TSqlValue::vkText;
    // The text is fetched before its size, because fetching may convert it to UTF-8 and the size
    // must count the converted bytes.
    v.Bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    v.Size = std::uint32_t(sqlite3_value_bytes(value));
    break;
  case SQLITE_BLOB:
    v.Kind = TSqlValue::vkBlob;
    v.Bytes = static_cast<const char *>(sqlite3_value_blob(value));
    v.Size = std::uint32_t(sqlite3_value_bytes(value));
    break;
  // NULL lands here and leaves the view at its defaults, which already mean NULL.
  default:
    break;
  }
  return v;
}

TSqlValueView ViewOfColumn(sqlite3_stmt *stmt, int i) { return ViewOfEngineValue(sqlite3_column_value(stmt, i)); }

} // namespace

TSqlValueView ValueView(sqlite3_value *value) { return ViewOfEngineValue(value); }

TSqlValueView ColumnView(sqlite3_stmt *stmt, int i) { return ViewOfColumn(stmt, i); }

void ColumnViews(sqlite3_stmt *stmt, int first, TSqlValueView *views, size_t count) {
  for (size_t i = 0; i < count; ++i)
    views[i] = ViewOfColumn(stmt, first + int(i));
}

// The bytes are copied, so the result survives the statement's next step or reset.
TSqlValue ColumnValue(sqlite3_stmt *stmt, int i) { return CopyOf(ViewOfColumn(stmt, i)); }

namespace {

// The last argument is SQLite's destructor marker: SQLITE_TRANSIENT makes it copy the bytes at
// once, SQLITE_STATIC makes it use them in place.
void BindBytes(sqlite3_stmt *stmt, int i, const TSqlValueView &v, void (*keep)(void *)) {
  switch (v.Kind) {
  case TSqlValue::vkNull:
    sqlite3_bind_null(stmt, i);
    break;
  case TSqlValue::vkInteger:
    sqlite3_bind_int64(stmt, i, v.Int);
    break;
  case TSqlValue::vkReal:
    sqlite3_bind_double(stmt, i, v.Real);
    break;
  case TSqlValue::vkText:
    sqlite3_bind_text(stmt, i, v.Bytes ? v.Bytes : "", int(v.Size), keep);
    break;
  case TSqlValue::vkBlob:
    sqlite3_bind_blob(stmt, i, v.Bytes ? v.Bytes : "", int(v.Size), keep);
    break;
  }
}

} // namespace

void BindValue(sqlite3_stmt *stmt, int i, const TSqlValue &v) { BindBytes(stmt, i, ViewOf(v), SQLITE_TRANSIENT); }

void BindView(sqlite3_stmt *stmt, int i, const TSqlValueView &v) { BindBytes(stmt, i, v, SQLITE_STATIC); }

void ResultValue(sqlite3_context *context, const TSqlValue &v) {
  switch (v.Kind) {
  case TSqlValue::vkNull:
    sqlite3_result_null(context);
    break;
  case TSqlValue::vkInteger:
    sqlite3_result_int64(context, v.Int);
    break;
  case TSqlValue::vkReal:
    sqlite3_result_double(context, v.Real);
    break;
  case TSqlValue::vkText:
    sqlite3_result_text(context, v.Bytes.constData(), int(v.Bytes.size()), SQLITE_TRANSIENT);
    break;
  case TSqlValue::vkBlob:
    sqlite3_result_blob(context, v.Bytes.constData(), int(v.Bytes.size()), SQLITE_TRANSIENT);
    break;
  }
}
