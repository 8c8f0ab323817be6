#pragma once

#include "platform/tables/SqlValue.h"
#include "platform/tables/TableSchema.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class QDate;
class QDateTime;
class QTime;
class TDataSet;

// One field of a dataset's current row. Reads follow the engine's field objects: a
// blank (null) field reads as an empty text, 0, false or an invalid date. Writes go to
// the edit buffer (Edit/Append first) and convert to the field's type; a text longer
// than a string field's width is cut to the width, as the engine's string fields did.
// Blob and memo fields can be read and written in pieces at byte offsets; writing past
// the end extends the blob with zero bytes.
class TField {
public:
  const QString &FieldName() const;
  TFieldType DataType() const;
  int Size() const; // width of a string field, else 0
  int Index() const { return FIndex; }

  bool IsNull() const;
  void Clear();

  QString AsString() const;
  int AsInteger() const;
  qint64 AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  QDateTime AsDateTime() const;
  QDate AsDate() const;
  QTime AsTime() const;
  QByteArray AsBytes() const;
  QVariant Value() const;
  // The value as stored, seen where the row holds it: valid until the cursor moves or writes.
  TSqlValueView View() const;

  void SetAsString(const QString &value);
  void SetAsInteger(int value);
  void SetAsLargeInt(qint64 value);
  void SetAsFloat(double value);
  void SetAsBoolean(bool value);
  void SetAsDateTime(const QDateTime &value);
  void SetAsDate(const QDate &value);
  void SetAsTime(const QTime &value);
  void SetAsBytes(const QByteArray &value);
  void SetValue(const QVariant &value);

  qint64 BlobSize() const;
  // Up to count bytes from offset (fewer at the end of the blob).
  QByteArray ReadBlob(qint64 offset, qint64 count) const;
  void WriteBlob(qint64 offset, const QByteArray &bytes);
  void TruncateBlob(qint64 size);

private:
  friend class TDataSet;
  TField(TDataSet *dataSet, int index) : FDataSet(dataSet), FIndex(index) {}
  [[noreturn]] void ConversionError(const QString &text) const;
  TDataSet *FDataSet;
  int FIndex;
};
