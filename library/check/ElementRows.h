#pragma once

#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

#include <QString>

// Reading element and library rows by column name, as the library checks do throughout.

inline int RowInt(TDataSet &row, const QString &field) { return row.FieldByName(field).AsInteger(); }
inline int RowInt(TDataSet &row, const char *field) { return RowInt(row, QLatin1String(field)); }
inline QString RowText(TDataSet &row, const char *field) { return row.FieldByName(QLatin1String(field)).AsString(); }

// The column of key slot n: "KEY%1CODE", "KEY%1LIB" or "LIBKEY%1".
inline QString KeySlotField(const char *pattern, int n) { return QString::fromLatin1(pattern).arg(n); }

// A switch whose kind (INTVAL3) is one of the six circuit breakers.
inline bool IsCircuitBreakerRow(TDataSet &row) {
  const int kind = RowInt(row, "INTVAL3");
  return kind >= 1 && kind <= 6;
}
