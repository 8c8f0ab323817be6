/*
 * Holds integer columns of element rows and document lists of graphics rows in memory, so that a
 * pass over the elements can look them up without moving a table cursor. Both row sets are kept
 * sorted by key and searched from the last hit first, then by binary search. Element rows are
 * added by a scan or one at a time, and need Finish before Find can see them. Graphics rows are
 * searchable as soon as they are read or gathered.
 */
#include "network/DocumentPassRows.h"

#include "foundation/NetworkRowMarkers.h"
#include "platform/tables/Field.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/Table.h"

#include <algorithm>
#include <limits>
#include <utility>

TDocPassElementRows::TDocPassElementRows(TTable &elements) {
  QStringList wanted{QStringLiteral("NETID"), QStringLiteral("CHILDTC"), QStringLiteral("CHILDSEQ")};
  for (const TFieldDef &field : elements.FieldDefs())
    if (field.Name.startsWith(QLatin1String("KEY"), Qt::CaseInsensitive) &&
        (field.Name.endsWith(QLatin1String("CODE"), Qt::CaseInsensitive) ||
         field.Name.endsWith(QLatin1String("LIB"), Qt::CaseInsensitive)))
      wanted << field.Name;
  const QStringList present = elements.PresentFields(wanted);
  // Places 0 and 1 of a row belong to TYPECODE and SEQNO, so the first of the present fields sits
  // at place 2.
  for (int i = 0; i < present.size(); ++i)
    FColumns.insert(present[i].toUpper(), i + 2);
  FRead = QStringList{QStringLiteral("TYPECODE"), QStringLiteral("SEQNO")} + present;
}

void TDocPassElementRows::Add(const int32_t *values) {
  // Start is taken before the values are appended: with 8 fields read, the third row starts at 16.
  FRows.push_back({values[0], values[1], int(FValues.size())});
  FValues.insert(FValues.end(), values, values + FRead.size());
}

void TDocPassElementRows::Scan(TTable &elements) {
  elements.ScanIntegers(FRead, [&](qint64, const std::vector<int> &v) { Add(v.data()); });
}

void TDocPassElementRows::Add(const TSqlValueView *values) {
  if (!FWhole)
    return;
  std::vector<int32_t> row(size_t(FRead.size()));
  for (size_t i = 0; i < row.size(); ++i) {
    // As the pass over the table reads a column: an empty one as 0.
    const TSqlValueView &v = values[i];
    // A whole number beyond 32 bits, such as 2147483648, spoils the rows just as a text value
    // would, instead of being cut down to fit.
    if (v.Kind == TSqlValue::vkInteger && v.Int >= std::numeric_limits<int32_t>::min() &&
        v.Int <= std::numeric_limits<int32_t>::max())
      row[i] = int32_t(v.Int);
    else if (v.Kind != TSqlValue::vkNull) {
      Spoil();
      return;
    }
  }
  Add(row.data());
}

void TDocPassElementRows::Finish(TTable &elements) {
  // Int falls back on this table for columns not held here, so the table must outlive the lookups.
  FElements = &elements;
  // The table's order mostly has the elements in order already.
  const auto before = [](const TFirst &a, const TFirst &b) {
    return std::pair(a.Typecode, a.SeqNo) < std::pair(b.Typecode, b.SeqNo);
  };
  // The sort has to be stable: rows with the same type code and sequence number keep their table
  // order, which is what makes the first of them the element's first row.
  if (!std::is_sorted(FRows.begin(), FRows.end(), before))
    std::stable_sort(FRows.begin(), FRows.end(), before);
  FFirst.clear();
  // Rows (5,1), (5,1), (5,2) leave two entries, the first pointing at the values of the earlier
  // (5,1).
  for (const TFirst &row : FRows)
    if (FFirst.empty() || std::pair(FFirst.back().Typecode, FFirst.back().SeqNo) != std::pair(row.Typecode, row.SeqNo))
      FFirst.push_back(row);
}

int TDocPassElementRows::Find(int32_t typecode, int32_t seqNo) const {
  // A pass asks for the elements in order: mostly the one after the last found.
  for (size_t at : {FLastFound, FLastFound + 1})
    if (at < FFirst.size() && FFirst[at].Typecode == typecode && FFirst[at].SeqNo == seqNo) {
      FLastFound = at;
      return FFirst[at].Start;
    }
  const auto it = std::lower_bound(FFirst.begin(), FFirst.end(), std::pair(typecode, seqNo),
                                   [](const TFirst &row, const std::pair<int32_t, int32_t> &key) {
                                     return std::pair(row.Typecode, row.SeqNo) < key;
                                   });
  if (it == FFirst.end() || it->Typecode != typecode || it->SeqNo != seqNo)
    return -1;
  // Remembered so that the next call, usually for the following element, is answered without a
  // search.
  FLastFound = size_t(it - FFirst.begin());
  return it->Start;
}

int32_t TDocPassElementRows::Int(int row, const QString &field) const {
  auto it = FColumns.constFind(field);
  // The name is tried as given first, which spares building an upper-case copy on the usual path.
  if (it == FColumns.constEnd())
    it = FColumns.constFind(field.toUpper());
  if (it == FColumns.constEnd())
    return int32_t(FElements->FieldByName(field).AsInteger());
  // The row argument is the Start that Find returned, not a row number: 16 with a column at place
  // 3 reads FValues[19].
  return FValues[size_t(row + *it)];
}

const QString &TDocPassElementRows::KeyName(std::vector<QString> &names, int n, const char *pattern) {
  // Fills in the missing names up to n, which must be at least 1. The returned reference holds
  // only until a later call makes the vector grow.
  while (int(names.size()) < n)
    names.push_back(QString::fromLatin1(pattern).arg(names.size() + 1));
  return names[size_t(n - 1)];
}

TDocPassGraphicsRows::TDocPassGraphicsRows(TTable &graphics) {
  TTable *master = graphics.MasterSource();
  const QString masterFields = graphics.MasterFields();
  if (master)
    graphics.SetMasterSource(nullptr, QString());
  // The master link is put back on both ways out, so a failed read leaves the table linked as it
  // was.
  try {
    Read(graphics);
  } catch (...) {
    if (master)
      graphics.SetMasterSource(master, masterFields);
    throw;
  }
  if (master)
    graphics.SetMasterSource(master, masterFields);
}

void TDocPassGraphicsRows::Gather(int32_t netId, int32_t typecode, int32_t seqNo, const TField &docList) {
  const TKey key{netId, typecode, seqNo};
  // The elements come in key order: a key is mostly the last one's or past it.
  if (!FRows.empty() && FRows.back().Key == key)
    return;
  auto at = FRows.end();
  // A key that comes out of order is inserted at its sorted place, because Find's binary search
  // relies on the order; a key already present keeps the list gathered first.
  if (!FRows.empty() && key < FRows.back().Key) {
    at = std::lower_bound(FRows.begin(), FRows.end(), key, [](const TRow &row, const TKey &k) { return row.Key < k; });
    if (at != FRows.end() && at->Key == key)
      return;
  }
  FRows.insert(at, TRow{key, true, CopyOf(docList.View()).Bytes});
}

const QByteArray *TDocPassGraphicsRows::Find(int32_t netId, int32_t typecode, int32_t seqNo) const {
  const TKey key{netId, typecode, seqNo};
  // A pass asks for the elements in order: mostly the one after the last found.
  for (size_t at : {FLastFound, FLastFound + 1})
    if (at < FRows.size() && FRows[at].Key == key) {
      FLastFound = at;
      // Points into FRows, so it must not be held across a later Gather, which may move the rows.
      return &FRows[at].DocList;
    }
  const auto it =
      std::lower_bound(FRows.begin(), FRows.end(), key, [](const TRow &row, const TKey &k) { return row.Key < k; });
  if (it == FRows.end() || it->Key != key)
    return nullptr;
  FLastFound = size_t(it - FRows.begin());
  return &it->DocList;
}

void TDocPassGraphicsRows::Read(TTable &graphics) {
  std::vector<TRow> rows;
  // Seen where the engine holds them: only a document list there is is copied.
  graphics.ScanViews({QStringLiteral("NETID"), QStringLiteral("TYPECODE"), QStringLiteral("SEQNO"),
                      QStringLiteral("RECTYPE"), QStringLiteral("DocList")},
                     [&rows](qint64, const TSqlValueView *v) {
                       rows.push_back({{int32_t(v[0].Int), int32_t(v[1].Int), int32_t(v[2].Int)},
                                       int32_t(v[3].Int) >= RecTypeLive, CopyOf(v[4]).Bytes});
                     });
  const auto before = [](const TRow &a, const TRow &b) { return a.Key < b.Key; };
  if (!std::is_sorted(rows.begin(), rows.end(), before))
    std::stable_sort(rows.begin(), rows.end(), before);
  for (TRow &row : rows) {
    if (!FRows.empty() && FRows.back().Key == row.Key) {
      // A live row replaces a kept one only if that one is not live: of rows dead A, live B, live
      // C under one key, B stays.
      if (!FRows.back().Live && row.Live)
        FRows.back() = std::move(row);
      continue;
    }
    FRows.push_back(std::move(row));
  }
}

TDocPassGathered::TDocPassGathered(TTable &graphics, std::optional<TDocPassElementRows> elements)
    : Elements(std::move(elements)) {
  const QStringList docList = graphics.PresentFields({QStringLiteral("DocList")});
  // Stays null when the table has no such column; otherwise it belongs to the graphics table and
  // follows its cursor.
  if (!docList.isEmpty())
    DocList = &graphics.FieldByName(docList.front());
}
