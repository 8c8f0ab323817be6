#include "platform/tables/Field.h"

#include "platform/tables/DBEngineError.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/TableFile.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <limits>

namespace {

// The engine's day zero: date-times stored as numbers count days from it.
const QDate DayZero(1899, 12, 30);

bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftAutoInc;
}

bool IsRealType(TFieldType t) { return t == TFieldType::ftFloat || t == TFieldType::ftCurrency; }

bool IsDateType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

QDateTime ParseDateTime(const QString &text) {
  const QString s = text.trimmed();
  if (s.isEmpty())
    return {};
  if (s.size() == 10)
    return QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
  if (s.size() > 10 && (s[10] == QLatin1Char(' ') || s[10] == QLatin1Char('T')))
    return QDateTime(QDate::fromString(s.left(10), Qt::ISODate), QTime::fromString(s.mid(11), Qt::ISODateWithMs));
  return QDateTime(DayZero, QTime::fromString(s, Qt::ISODateWithMs));
}

QString DateText(TFieldType type, const QDateTime &dt) {
  switch (type) {
  case TFieldType::ftDate: {
    // Written for every row a save stamps: digits put in place rather than formatted.
    int y = 0, m = 0, d = 0;
    dt.date().getDate(&y, &m, &d);
    if (y < 0 || y > 9999)
      return dt.date().toString(Qt::ISODate);
    const char16_t text[] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                             char16_t(u'0' + y % 10),   u'-',
                             char16_t(u'0' + m / 10),   char16_t(u'0' + m % 10),
                             u'-',                      char16_t(u'0' + d / 10),
                             char16_t(u'0' + d % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
  }
  case TFieldType::ftTime:
    return dt.time().toString(QStringLiteral("HH:mm:ss.zzz"));
  default:
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  }
}

} // namespace

const QString &TField::FieldName() const { return FDataSet->FFieldDefs[FIndex].Name; }
TFieldType TField::DataType() const { return FDataSet->FFieldDefs[FIndex].Type; }
int TField::Size() const {
  const TFieldDef &def = FDataSet->FFieldDefs[FIndex];
  return def.Type == TFieldType::ftString ? def.Width : 0;
}

void TField::ConversionError(const QString &text) const {
  throw EDBEngineError(TDBErrorKind::Other, FDataSet->DisplayName(), text + QStringLiteral(" (field ") + FieldName() + QLatin1Char(')'));
}

bool TField::IsNull() const { return FDataSet->CellValue(FIndex).IsNull(); }
void TField::Clear() { FDataSet->SetCellValue(FIndex, TSqlValue()); }

QString TField::AsString() const {
  const TSqlValue &v = FDataSet->CellValue(FIndex);
  switch (v.Kind) {
  case TSqlValue::vkNull:
    return {};
  case TSqlValue::vkInteger:
    if (DataType() == TFieldType::ftBoolean)
      return v.Int ? QStringLiteral("True") : QStringLiteral("False");
    return QString::number(v.Int);
  case TSqlValue::vkReal:
    return QString::number(v.Real, 'g', 15);
  case TSqlValue::vkText:
    return QString::fromUtf8(v.Bytes);
  case TSqlValue::vkBlob:
    return QString::fromLatin1(v.Bytes);
  }
  return {};
}

qint64 TField::AsLargeInt() const {
  std::int64_t r = 0;
  if (!IntegerOfValue(ViewOf(FDataSet->CellValue(FIndex)), r))
    ConversionError(QStringLiteral("Not a valid integer: ") + AsString());
  return r;
}

int TField::AsInteger() const {
  // Most cells hold a whole number in range: read where it lies.
  const TSqlValue &cell = FDataSet->CellValue(FIndex);
  if (cell.Kind == TSqlValue::vkInteger && cell.Int >= std::numeric_limits<int>::min() &&
      cell.Int <= std::numeric_limits<int>::max())
    return int(cell.Int);
  // Any other (an empty cell most often) is converted from the cell already found.
  std::int64_t v = 0;
  if (!IntegerOfValue(ViewOf(cell), v))
    ConversionError(QStringLiteral("Not a valid integer: ") + AsString());
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    ConversionError(QStringLiteral("Value out of integer range: ") + QString::number(v));
  return int(v);
}

double TField::AsFloat() const {
  const TSqlValue &v = FDataSet->CellValue(FIndex);
  if ((v.Kind == TSqlValue::vkText || v.Kind == TSqlValue::vkBlob) && IsDateType(DataType())) {
    const QDateTime dt = AsDateTime();
    return double(DayZero.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
  }
  double r = 0;
  if (!RealOfValue(ViewOf(v), r))
    ConversionError(QStringLiteral("Not a valid number: ") + AsString());
  return r;
}

bool TField::AsBoolean() const {
  const TSqlValue &v = FDataSet->CellValue(FIndex);
  switch (v.Kind) {
  case TSqlValue::vkNull:
    return false;
  case TSqlValue::vkInteger:
    return v.Int != 0;
  case TSqlValue::vkReal:
    return v.Real != 0;
  default: {
    const QString s = AsString().trimmed().toUpper();
    return s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("YES") ||
           s == QLatin1String("Y") || s == QLatin1String("1");
  }
  }
}

QDateTime TField::AsDateTime() const {
  const TSqlValue &v = FDataSet->CellValue(FIndex);
  switch (v.Kind) {
  case TSqlValue::vkNull:
    return {};
  case TSqlValue::vkInteger:
  case TSqlValue::vkReal: {
    const double days = v.Kind == TSqlValue::vkReal ? v.Real : double(v.Int);
    const double whole = std::floor(days);
    return QDateTime(DayZero.addDays(qint64(whole)),
                     QTime(0, 0).addMSecs(int(std::nearbyint((days - whole) * 86400000.0))));
  }
  default:
    return ParseDateTime(AsString());
  }
}

QDate TField::AsDate() const { return AsDateTime().date(); }
QTime TField::AsTime() const { return AsDateTime().time(); }

QByteArray TField::AsBytes() const {
  const TSqlValue &v = FDataSet->CellValue(FIndex);
  if (v.Kind == TSqlValue::vkText || v.Kind == TSqlValue::vkBlob)
    return QByteArray(v.Bytes.constData(), v.Bytes.size()); // bytes of its own: the row may go
  return AsString().toUtf8();
}

TSqlValueView TField::View() const { return ViewOf(FDataSet->CellValue(FIndex)); }

QVariant TField::Value() const {
  const TSqlValue &v = FDataSet->CellValue(FIndex);
  const TFieldType type = DataType();
  switch (v.Kind) {
  case TSqlValue::vkNull:
    return {};
  case TSqlValue::vkInteger:
    if (type == TFieldType::ftBoolean)
      return QVariant(v.Int != 0);
    if (v.Int < std::numeric_limits<int>::min() || v.Int > std::numeric_limits<int>::max())
      return QVariant(qlonglong(v.Int));
    return QVariant(int(v.Int));
  case TSqlValue::vkReal:
    return QVariant(v.Real);
  case TSqlValue::vkText:
    if (type == TFieldType::ftDate)
      return QVariant(AsDate());
    if (type == TFieldType::ftTime)
      return QVariant(AsTime());
    if (type == TFieldType::ftDateTime)
      return QVariant(AsDateTime());
    return QVariant(QString::fromUtf8(v.Bytes));
  case TSqlValue::vkBlob:
    return QVariant(QByteArray(v.Bytes.constData(), v.Bytes.size()));
  }
  return {};
}

void TField::SetAsString(const QString &value) {
  const TFieldType type = DataType();
  if (type == TFieldType::ftString) {
    FDataSet->SetCellValue(FIndex, TSqlValue::FromText(value.left(Size())));
  } else if (type == TFieldType::ftMemo) {
    FDataSet->SetCellValue(FIndex, TSqlValue::FromText(value));
  } else if (type == TFieldType::ftBlob) {
    FDataSet->SetCellValue(FIndex, TSqlValue::FromBlob(value.toLatin1()));
  } else if (value.trimmed().isEmpty()) {
    Clear();
  } else if (IsIntegerType(type)) {
    bool ok = false;
    const qint64 v = value.trimmed().toLongLong(&ok);
    if (!ok)
      ConversionError(QStringLiteral("Not a valid integer: ") + value);
    SetAsLargeInt(v);
  } else if (IsRealType(type)) {
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    if (!ok)
      ConversionError(QStringLiteral("Not a valid number: ") + value);
    SetAsFloat(v);
  } else if (type == TFieldType::ftBoolean) {
    const QString s = value.trimmed().toUpper();
    SetAsBoolean(s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("YES") ||
                 s == QLatin1String("Y") || s == QLatin1String("1"));
  } else {
    const QDateTime dt = ParseDateTime(value);
    if (!dt.isValid())
      ConversionError(QStringLiteral("Not a valid date or time: ") + value);
    SetAsDateTime(dt);
  }
}

void TField::SetAsLargeInt(qint64 value) {
  const TFieldType type = DataType();
  if (type == TFieldType::ftSmallint && (value < -32768 || value > 32767))
    ConversionError(QStringLiteral("Value out of range for a small integer: ") + QString::number(value));
  if ((type == TFieldType::ftInteger || type == TFieldType::ftAutoInc) &&
      (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()))
    ConversionError(QStringLiteral("Value out of range for an integer: ") + QString::number(value));
  if (IsTextType(type))
    SetAsString(QString::number(value));
  else if (IsRealType(type))
    FDataSet->SetCellValue(FIndex, TSqlValue::FromReal(double(value)));
  else if (type == TFieldType::ftBoolean)
    FDataSet->SetCellValue(FIndex, TSqlValue::FromInt(value != 0));
  else if (IsIntegerType(type))
    FDataSet->SetCellValue(FIndex, TSqlValue::FromInt(value));
  else
    ConversionError(QStringLiteral("Cannot store an integer in this field"));
}

void TField::SetAsInteger(int value) { SetAsLargeInt(value); }

void TField::SetAsFloat(double value) {
  const TFieldType type = DataType();
  if (IsRealType(type))
    FDataSet->SetCellValue(FIndex, TSqlValue::FromReal(value));
  else if (IsIntegerType(type) || type == TFieldType::ftBoolean)
    SetAsLargeInt(qint64(std::nearbyint(value)));
  else if (IsTextType(type))
    SetAsString(QString::number(value, 'g', 15));
  else if (IsDateType(type)) {
    const double whole = std::floor(value);
    SetAsDateTime(QDateTime(DayZero.addDays(qint64(whole)),
                            QTime(0, 0).addMSecs(int(std::nearbyint((value - whole) * 86400000.0)))));
  } else
    ConversionError(QStringLiteral("Cannot store a number in this field"));
}

void TField::SetAsBoolean(bool value) {
  const TFieldType type = DataType();
  if (IsTextType(type))
    SetAsString(value ? QStringLiteral("True") : QStringLiteral("False"));
  else
    SetAsLargeInt(value ? 1 : 0);
}

void TField::SetAsDateTime(const QDateTime &value) {
  const TFieldType type = DataType();
  if (!value.isValid())
    Clear();
  else if (IsDateType(type) || IsTextType(type))
    FDataSet->SetCellValue(FIndex, TSqlValue::FromText(DateText(IsDateType(type) ? type : TFieldType::ftDateTime, value)));
  else if (IsRealType(type))
    SetAsFloat(double(DayZero.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0);
  else
    ConversionError(QStringLiteral("Cannot store a date in this field"));
}

// Stored dates carry no zone: the date and time are taken as they are, in UTC, so that no
// conversion through the local zone (which reads the zone's rules on every call) is made.
void TField::SetAsDate(const QDate &value) {
  SetAsDateTime(value.isValid() ? QDateTime(value, QTime(0, 0), Qt::UTC) : QDateTime());
}
void TField::SetAsTime(const QTime &value) {
  SetAsDateTime(value.isValid() ? QDateTime(DayZero, value, Qt::UTC) : QDateTime());
}

void TField::SetAsBytes(const QByteArray &value) {
  const TFieldType type = DataType();
  if (type == TFieldType::ftBlob)
    FDataSet->SetCellValue(FIndex, TSqlValue::FromBlob(value));
  else
    SetAsString(QString::fromUtf8(value));
}

void TField::SetValue(const QVariant &value) {
  if (!value.isValid() || value.isNull()) {
    Clear();
    return;
  }
  switch (value.typeId()) {
  case QMetaType::Bool:
    SetAsBoolean(value.toBool());
    break;
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Long:
    SetAsLargeInt(value.toLongLong());
    break;
  case QMetaType::Double:
  case QMetaType::Float:
    SetAsFloat(value.toDouble());
    break;
  case QMetaType::QDate:
    SetAsDate(value.toDate());
    break;
  case QMetaType::QTime:
    SetAsTime(value.toTime());
    break;
  case QMetaType::QDateTime:
    SetAsDateTime(value.toDateTime());
    break;
  case QMetaType::QByteArray:
    SetAsBytes(value.toByteArray());
    break;
  default:
    SetAsString(value.toString());
  }
}

qint64 TField::BlobSize() const {
  const TSqlValue &v = FDataSet->CellValue(FIndex);
  return (v.Kind == TSqlValue::vkText || v.Kind == TSqlValue::vkBlob) ? v.Bytes.size() : 0;
}

QByteArray TField::ReadBlob(qint64 offset, qint64 count) const {
  const TSqlValue &v = FDataSet->CellValue(FIndex);
  if (offset < 0 || count < 0)
    ConversionError(QStringLiteral("Negative blob offset or length"));
  if (offset >= v.Bytes.size())
    return {};
  return QByteArray(v.Bytes.constData() + offset, std::min<qint64>(count, v.Bytes.size() - offset));
}

void TField::WriteBlob(qint64 offset, const QByteArray &bytes) {
  if (offset < 0)
    ConversionError(QStringLiteral("Negative blob offset"));
  const TSqlValue &current = FDataSet->CellValue(FIndex);
  TSqlValue v;
  v.Kind = DataType() == TFieldType::ftBlob ? TSqlValue::vkBlob : TSqlValue::vkText;
  v.Bytes = QByteArray(current.Bytes.constData(), current.Bytes.size());
  if (v.Bytes.size() < offset + bytes.size())
    v.Bytes.resize(offset + bytes.size(), '\0');
  std::copy(bytes.begin(), bytes.end(), v.Bytes.begin() + offset);
  FDataSet->SetCellValue(FIndex, std::move(v));
}

void TField::TruncateBlob(qint64 size) {
  const TSqlValue &current = FDataSet->CellValue(FIndex);
  TSqlValue v;
  v.Kind = DataType() == TFieldType::ftBlob ? TSqlValue::vkBlob : TSqlValue::vkText;
  v.Bytes = QByteArray(current.Bytes.constData(), std::clamp<qint64>(size, 0, current.Bytes.size()));
  FDataSet->SetCellValue(FIndex, std::move(v));
}
