#pragma once

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <functional>
#include <map>
#include <utility>

// The rows of one data state of a network, in the four tables of a database, for comparing a
// network with its copy carried through an import file. The copy numbers its elements anew, so
// element rows (ED) are matched by type code and element name (the copy's names are the
// export's identifiers, so a network's names should differ within a kind), graphics rows (GR) by their
// element's, network rows (NT) by RECTYPE and texts (TX) in order of sequence number.
struct TNetworkRows {
  TDatabase Db;
  QString Nt, Ed, Gr, Tx;
  int NetId = 0;
  // The ED rows of this state alone (a state that holds them all, as a working table does).
  int StateId = 0;
};

// The columns a file carries, per table; an element kind's by its type code.
struct TNetworkColumns {
  std::map<int, QStringList> Nt;
  std::map<int, QStringList> Ed;
  std::map<int, QStringList> Gr;
  QStringList Tx;
};

namespace networkrows {

// Values as a file carries them: numbers to five significant digits (a null as 0), texts and
// blobs exactly.
inline bool SameValue(const QVariant &a, const QVariant &b) {
  if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
    return a.toByteArray() == b.toByteArray();
  bool aNumber = false, bNumber = false;
  const double x = a.isNull() ? 0 : a.toDouble(&aNumber);
  const double y = b.isNull() ? 0 : b.toDouble(&bNumber);
  if ((a.isNull() || aNumber) && (b.isNull() || bNumber))
    return std::abs(x - y) <= 5e-5 * std::max(std::abs(x), std::abs(y));
  return a.toString() == b.toString();
}

// Each row of a query by its key, as column -> value for the columns asked; a key met again
// is numbered (" #2", " #3", ...) in the query's order.
using TKeyedRows = std::map<QString, std::map<QString, QVariant>>;

inline TKeyedRows ReadRows(const TNetworkRows &rows, const QString &sql, const QStringList &columns,
                           const std::function<QString(TDataSet &, int)> &key) {
  TQuery query(rows.Db);
  query.SetSQL(sql);
  if (sql.contains(QStringLiteral(":N")))
    query.ParamByName(QStringLiteral("N")).SetAsInteger(rows.NetId);
  if (sql.contains(QStringLiteral(":S")))
    query.ParamByName(QStringLiteral("S")).SetAsInteger(rows.StateId);
  TKeyedRows read;
  int order = 0;
  for (query.Open(); !query.Eof(); query.Next()) {
    QString at = key(query, order++);
    for (int n = 2; read.count(at); ++n)
      at = key(query, order - 1) + QStringLiteral(" #%1").arg(n);
    auto &row = read[at];
    for (const QString &column : columns)
      row[column] = query.FieldByName(column).Value();
  }
  return read;
}

inline void Compare(const QString &table, const TKeyedRows &a, const TKeyedRows &b, QStringList &differences) {
  for (const auto &[key, row] : a) {
    const auto other = b.find(key);
    if (other == b.end()) {
      differences << QStringLiteral("%1 %2: only in the first").arg(table, key);
      continue;
    }
    for (const auto &[column, value] : row)
      if (!SameValue(value, other->second.at(column)))
        differences << QStringLiteral("%1 %2 %3: %4 | %5")
                           .arg(table, key, column, value.toString().left(40), other->second.at(column).toString().left(40));
  }
  for (const auto &entry : b)
    if (!a.count(entry.first))
      differences << QStringLiteral("%1 %2: only in the second").arg(table, entry.first);
}

} // namespace networkrows

// "table key column: a | b" for each value the two networks hold differently on the columns
// asked, and the rows only one of them has; empty when they agree.
inline QStringList DifferingNetworkRows(const TNetworkRows &a, const TNetworkRows &b, const TNetworkColumns &columns) {
  using namespace networkrows;
  QStringList differences;
  const auto table = [](const TNetworkRows &rows, const QString &name) { return SqlIdentifier(rows.Db, name); };
  const auto typeAndName = [](TDataSet &row, int) {
    return row.FieldByName(QStringLiteral("TYPECODE")).AsString() + u'/' +
           row.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
  };
  for (const auto &[recType, names] : columns.Nt) {
    const auto read = [&](const TNetworkRows &rows) {
      return ReadRows(rows,
                      QStringLiteral("SELECT * FROM %1 WHERE NETID = :N AND RECTYPE = %2").arg(table(rows, rows.Nt)).arg(recType),
                      names, [recType](TDataSet &, int) { return QString::number(recType); });
    };
    Compare(QStringLiteral("NT"), read(a), read(b), differences);
  }
  for (const auto &[typeCode, names] : columns.Ed) {
    const auto read = [&](const TNetworkRows &rows) {
      return ReadRows(rows,
                      QStringLiteral("SELECT * FROM %1 WHERE NETID = :N AND STATEID = :S AND RECTYPE = 0 AND TYPECODE = %2")
                          .arg(table(rows, rows.Ed))
                          .arg(typeCode),
                      names, typeAndName);
    };
    Compare(QStringLiteral("ED"), read(a), read(b), differences);
  }
  for (const auto &[typeCode, names] : columns.Gr) {
    const auto read = [&](const TNetworkRows &rows) {
      QStringList selected;
      for (const QString &name : names)
        selected << QStringLiteral("g.") + name;
      return ReadRows(rows,
                      QStringLiteral("SELECT e.TYPECODE, e.ELEMENT_NAME, %1 FROM %2 e JOIN %3 g ON g.NETID = e.NETID AND "
                                     "g.TYPECODE = e.TYPECODE AND g.SEQNO = e.SEQNO AND g.RECTYPE = 0 WHERE e.NETID = :N "
                                     "AND e.STATEID = :S AND e.RECTYPE = 0 AND e.TYPECODE = %4")
                          .arg(selected.join(QStringLiteral(", ")), table(rows, rows.Ed), table(rows, rows.Gr))
                          .arg(typeCode),
                      names, typeAndName);
    };
    Compare(QStringLiteral("GR"), read(a), read(b), differences);
  }
  if (!columns.Tx.isEmpty()) {
    const auto read = [&](const TNetworkRows &rows) {
      return ReadRows(rows,
                      QStringLiteral("SELECT * FROM %1 WHERE NETID = :N AND RECTYPE > 0 ORDER BY SEQNO").arg(table(rows, rows.Tx)),
                      columns.Tx, [](TDataSet &, int order) { return QStringLiteral("%1").arg(order, 6, 10, QLatin1Char('0')); });
    };
    Compare(QStringLiteral("TX"), read(a), read(b), differences);
  }
  return differences;
}
