#pragma once

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "tests/support/NetworkRowsComparison.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

// The element rows of one data state of a network, for comparing a network with its copy
// carried through an import file: the copy numbers its elements anew, so each row is known by
// a key that survives the trip. An element of a kind the file names by identifier is
// "type code/IDENTIFIER"; a row without one (windings, neutrals, embedded elements) is its
// parent's key, ">" and its type code. References (busbars, parents, children) are compared
// through these keys.
class TNetworkElementRows {
public:
  using TRow = std::map<QString, QVariant>;
  // Graphics columns are read as "GR." + column.
  TNetworkElementRows(const TDatabase &db, const QString &ed, const QString &gr, int netId, int stateId) {
    TQuery rows(db);
    rows.SetSQL(QStringLiteral("SELECT * FROM %1 WHERE NETID = :N AND STATEID = :S AND RECTYPE = 0")
                    .arg(SqlIdentifier(db, ed)));
    rows.ParamByName(QStringLiteral("N")).SetAsInteger(netId);
    rows.ParamByName(QStringLiteral("S")).SetAsInteger(stateId);
    for (rows.Open(); !rows.Eof(); rows.Next()) {
      TRow row;
      for (int i = 0; i < rows.FieldCount(); ++i)
        row[rows.Fields(i).FieldName().toUpper()] = rows.Fields(i).Value();
      FRows[{row["TYPECODE"].toInt(), row["SEQNO"].toInt()}] = row;
    }
    TQuery graphics(db);
    graphics.SetSQL(QStringLiteral("SELECT * FROM %1 WHERE NETID = :N").arg(SqlIdentifier(db, gr)));
    graphics.ParamByName(QStringLiteral("N")).SetAsInteger(netId);
    for (graphics.Open(); !graphics.Eof(); graphics.Next()) {
      const auto at = FRows.find({graphics.FieldByName(QStringLiteral("TYPECODE")).AsInteger(),
                                  graphics.FieldByName(QStringLiteral("SEQNO")).AsInteger()});
      if (at == FRows.end())
        continue;
      for (int i = 0; i < graphics.FieldCount(); ++i)
        at->second[QStringLiteral("GR.") + graphics.Fields(i).FieldName().toUpper()] = graphics.Fields(i).Value();
    }
    for (const auto &entry : FRows)
      FByKey[KeyOf(entry.first.first, entry.first.second)] = entry.first;
  }

  int Count() const { return int(FRows.size()); }
  // The row of a key; null when there is none.
  const TRow *Find(const QString &key) const {
    const auto at = FByKey.find(key);
    return at == FByKey.end() ? nullptr : &FRows.at(at->second);
  }
  int CountOf(int typeCode) const {
    return int(std::count_if(FRows.begin(), FRows.end(), [typeCode](const auto &e) { return e.first.first == typeCode; }));
  }

  // The key of a row; "?tc/seq" for a reference to no row.
  QString KeyOf(int typeCode, int seqNo) const {
    const auto at = FRows.find({typeCode, seqNo});
    if (at == FRows.end())
      return QStringLiteral("?%1/%2").arg(typeCode).arg(seqNo);
    const QString name = at->second.at(QStringLiteral("ELEMENT_NAME")).toString();
    if (Named().count(typeCode) && !name.isEmpty())
      return QStringLiteral("%1/%2").arg(typeCode).arg(name.toUpper());
    const int parentType = at->second.at(QStringLiteral("PARENTTC")).toInt();
    const int parentSeq = at->second.at(QStringLiteral("PARENTSEQ")).toInt();
    if (parentType == 0 || (parentType == typeCode && parentSeq == seqNo))
      return QStringLiteral("?%1/%2").arg(typeCode).arg(seqNo);
    return KeyOf(parentType, parentSeq) + QStringLiteral(">%1").arg(typeCode);
  }

  // "key column: a | b" for each value of the columns asked (per type code) the two hold
  // differently, and the rows of those type codes only one holds. A reference column is
  // compared by the key it leads to; skip tells a value the file does not carry.
  static QStringList Differences(const TNetworkElementRows &a, const TNetworkElementRows &b,
                                 const std::map<int, QStringList> &columns,
                                 const std::function<bool(const TRow &, const QString &)> &skip = {}) {
    QStringList differences;
    for (const auto &[typeCode, names] : columns)
      for (const auto &[key, at] : a.FByKey) {
        if (at.first != typeCode)
          continue;
        const auto other = b.FByKey.find(key);
        if (other == b.FByKey.end()) {
          differences << key + QStringLiteral(": only in the first");
          continue;
        }
        const TRow &first = a.FRows.at(at);
        const TRow &second = b.FRows.at(other->second);
        for (const QString &column : names) {
          if (skip && skip(first, column))
            continue;
          const QVariant x = a.Value(first, column);
          const QVariant y = b.Value(second, column);
          if (!networkrows::SameValue(x, y))
            differences << QStringLiteral("%1 %2: %3 | %4").arg(key, column, x.toString().left(40), y.toString().left(40));
        }
      }
    for (const auto &[typeCode, names] : columns)
      for (const auto &[key, at] : b.FByKey)
        if (at.first == typeCode && !a.FByKey.count(key))
          differences << key + QStringLiteral(": only in the second");
    return differences;
  }

  // The chains of the masters: each walks from its master to a 0 link, each row is reached
  // once, and no row is left out of every chain. Empty when they hold.
  QStringList BrokenChains() const {
    QStringList broken;
    std::set<std::pair<int, int>> reached;
    for (const auto &[id, row] : FRows) {
      if (!Masters().count(id.first))
        continue;
      std::pair<int, int> at{row.at(QStringLiteral("CHILDTC")).toInt(), row.at(QStringLiteral("CHILDSEQ")).toInt()};
      while (at.first != 0) {
        if (!FRows.count(at)) {
          broken << KeyOf(id.first, id.second) + QStringLiteral(": chain leads to no row %1/%2").arg(at.first).arg(at.second);
          break;
        }
        if (!reached.insert(at).second) {
          broken << KeyOf(id.first, id.second) + QStringLiteral(": chain reaches %1 again").arg(KeyOf(at.first, at.second));
          break;
        }
        const TRow &next = FRows.at(at);
        at = {next.at(QStringLiteral("CHILDTC")).toInt(), next.at(QStringLiteral("CHILDSEQ")).toInt()};
      }
    }
    for (const auto &entry : FRows)
      if (!Masters().count(entry.first.first) && !reached.count(entry.first))
        broken << KeyOf(entry.first.first, entry.first.second) + QStringLiteral(": in no chain");
    return broken;
  }

private:
  static const std::set<int> &Named() {
    static const std::set<int> kinds{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14};
    return kinds;
  }
  static const std::set<int> &Masters() {
    static const std::set<int> kinds{1, 2, 3, 4, 7, 8, 9, 10, 14};
    return kinds;
  }
  QVariant Value(const TRow &row, const QString &column) const {
    const auto found = row.find(column);
    const QVariant value = found == row.end() ? QVariant() : found->second;
    const auto reference = [&](int typeCode) { return value.isNull() ? QVariant() : QVariant(KeyOf(typeCode, value.toInt())); };
    if (column == QLatin1String("BUSBAR1") || column == QLatin1String("BUSBAR2"))
      return reference(1);
    if (column == QLatin1String("PARENTSEQ"))
      return reference(row.at(QStringLiteral("PARENTTC")).toInt());
    if (column == QLatin1String("CHILDSEQ"))
      return reference(row.at(QStringLiteral("CHILDTC")).toInt());
    return value;
  }
  std::map<std::pair<int, int>, TRow> FRows;
  std::map<QString, std::pair<int, int>> FByKey;
};
