#include "diagram/NameSearchList.h"

#include "foundation/CompareNames.h"
#include "foundation/ElementTypes.h"
#include "network/core/ElementRecords.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/Table.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

constexpr int TypeNameLength = 30;
constexpr int IdentifierLength = 12;
constexpr int DescriptionLength = 40;
// The index orders rows by type code: neutral earths, windings and texts lie beyond it.
constexpr int LastListedTypeCode = 15;

using TElementKey = std::pair<int, int>;

bool HasTwinCheck(int typeCode) {
  return typeCode == tcTapChanger || typeCode == tcSwitch || typeCode == tcProtectionDevice;
}

QString Text(const TSqlValue &value) { return value.IsNull() ? QString() : QString::fromUtf8(value.Bytes); }

// The pairs of the kinds that may have a deleted twin, from the rows marked RECTYPE -1.
QSet<TElementKey> DeletedTwins(TTable &table) {
  QSet<TElementKey> twins;
  table.SetFilter(QStringLiteral("RECTYPE = -1"));
  table.SetFiltered(true);
  table.ScanIntegers({QStringLiteral("TYPECODE"), QStringLiteral("SEQNO")},
                     [&twins](qint64, const std::vector<int> &v) {
                       if (HasTwinCheck(v[0]))
                         twins.insert({v[0], v[1]});
                     });
  table.SetFiltered(false);
  table.SetFilter(QString());
  return twins;
}

} // namespace

const QString &TNameSearchItem::Field(int column) const {
  return column == 0 ? TypeName : column == 2 ? Description : Identifier;
}

int TNameSearchItem::FilterEntry() const {
  return TypeCode == tcSynchronousMachine && Subtype == GridInfeedVariant ? 22 : TypeCode;
}

std::vector<TNameSearchItem> LoadNameSearchItems(TTable &elementData, const TDrawRecordCollection *drawn,
                                                 const std::function<void()> &rowRead) {
  TTable &table = elementData;
  table.SetIndexName(QStringLiteral("TCIndex"));
  table.Open();
  struct TCloseTable {
    TTable &Table;
    ~TCloseTable() { Table.Close(); }
  } closeTable{table};
  const QSet<TElementKey> twins = DeletedTwins(table);
  table.SetRange({std::numeric_limits<int>::min()}, {LastListedTypeCode});
  std::vector<TNameSearchItem> items;
  // Type names repeat: one per kind and subtype.
  QHash<TElementKey, QString> typeNames;
  enum { TypeCode, SeqNo, RecType, Control, Name, Description, IntVal1, Key1Code, Key1Lib };
  table.ScanValues({QStringLiteral("TYPECODE"), QStringLiteral("SEQNO"), QStringLiteral("RECTYPE"),
                    QStringLiteral("CONTROL"), QStringLiteral("ELEMENT_NAME"), QStringLiteral("DESCRIPTION"),
                    QStringLiteral("INTVAL1"), QStringLiteral("KEY1CODE"), QStringLiteral("KEY1LIB")},
                   [&](qint64, const std::vector<TSqlValue> &v) {
                     rowRead();
                     const int typeCode = int(v[TypeCode].Int);
                     const int seqNo = int(v[SeqNo].Int);
                     if (v[RecType].Int < 0 || v[Control].Int < 0)
                       return;
                     const QString name = Text(v[Name]).left(IdentifierLength);
                     const QString description = Text(v[Description]).left(DescriptionLength);
                     if (name.isEmpty() && description.isEmpty())
                       return;
                     const bool tripUnit = typeCode == tcProtectionDevice && IsTripUnitSubclass(int(v[IntVal1].Int));
                     if (tripUnit ? !(v[Key1Code].Int > 0 && v[Key1Lib].Int > 0)
                                  : HasTwinCheck(typeCode) && twins.contains({typeCode, seqNo}))
                       return;
                     TNameSearchItem item;
                     item.TypeCode = typeCode;
                     item.SeqNo = seqNo;
                     const TDrawElementRec *rec = drawn ? drawn->FindElement(typeCode, seqNo) : nullptr;
                     item.Subtype = rec ? rec->Subtype : -1;
                     auto typeName = typeNames.find({typeCode, item.Subtype});
                     if (typeName == typeNames.end())
                       typeName = typeNames.insert({typeCode, item.Subtype},
                                                   ElementTypeName(typeCode, item.Subtype).left(TypeNameLength));
                     item.TypeName = *typeName;
                     item.Identifier = name;
                     item.Description = description;
                     item.Upper = {item.TypeName.toUpper(), name.toUpper(), description.toUpper()};
                     items.push_back(std::move(item));
                   });
  return items;
}

void SortNameSearchItems(std::vector<TNameSearchItem> &items, int column, int direction) {
  if (items.size() < 2)
    return;
  std::vector<TNameSortKey> keys;
  keys.reserve(items.size());
  for (const TNameSearchItem &item : items)
    keys.emplace_back(item.Field(column));
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&keys, direction](size_t a, size_t b) {
    return CompareNameSortKeys(keys[a], keys[b]) * direction < 0;
  });
  std::vector<TNameSearchItem> sorted;
  sorted.reserve(items.size());
  for (size_t i : order)
    sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

std::vector<const TNameSearchItem *> FilterNameSearchItems(const std::vector<TNameSearchItem> &items,
                                                           const std::array<bool, 23> &ticked, const QString &text,
                                                           int column) {
  const bool all = text.trimmed().isEmpty();
  const QString upper = text.toUpper();
  std::vector<const TNameSearchItem *> shown;
  shown.reserve(items.size());
  for (const TNameSearchItem &item : items) {
    const int entry = item.FilterEntry();
    if (entry < 1 || entry >= int(ticked.size()) || !ticked[size_t(entry)])
      continue;
    if (all || item.Upper[size_t(column)].contains(upper))
      shown.push_back(&item);
  }
  return shown;
}
