#pragma once

#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QString>

#include <cstdint>

// Reading element and library rows by column name, as the library checks do throughout.

inline int RowInt(TDataSet &row, const QString &field) { return row.FieldByName(field).AsInteger(); }
inline int RowInt(TDataSet &row, const char *field) { return RowInt(row, QLatin1String(field)); }
inline QString RowText(TDataSet &row, const char *field) { return row.FieldByName(QLatin1String(field)).AsString(); }

// The column of key slot n: "KEY%1CODE", "KEY%1LIB" or "LIBKEY%1".
inline QString KeySlotField(const char *pattern, int n) { return QString::fromLatin1(pattern).arg(n); }

// A switch kind (INTVAL3) that is one of the six circuit breakers.
inline bool IsCircuitBreakerKind(int kind) { return kind >= 1 && kind <= 6; }

// The live row of an element, else its first row (a retired one).
inline bool LocateElementRow(TTable &elements, int32_t typecode, int32_t seqNo) {
  return elements.Locate(QStringLiteral("TYPECODE;SEQNO;RECTYPE"), {typecode, seqNo, 0}) ||
         elements.Locate(QStringLiteral("TYPECODE;SEQNO"), {typecode, seqNo});
}

// Moves the cursor from the row it stands on along the chain of rows (CHILDTC, CHILDSEQ) to
// the first row of which reached holds, that row included: true there. False when the chain
// ends (CHILDTC 0) or breaks first, or runs in a circle: no chain is longer than the table.
template <class TReached> bool FollowRowChain(TTable &elements, TReached reached) {
  const int rows = elements.RecordCount();
  for (int hop = 0; hop <= rows; ++hop) {
    if (reached(elements))
      return true;
    const int32_t childTc = RowInt(elements, "CHILDTC");
    if (childTc == 0 || !LocateElementRow(elements, childTc, RowInt(elements, "CHILDSEQ")))
      return false;
  }
  return false;
}
