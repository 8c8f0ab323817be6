#include "interchange/export/NetExportContext.h"

#include "foundation/ElementTypes.h"

namespace {

std::pair<int, QString> TakenKey(int typeCode, const QString &id) {
  return {typeCode, id.toUpper()};
}

// The prefix kept before a suffix, so that the identifier never exceeds 12 characters.
int PrefixWidth(int suffix) {
  static constexpr struct {
    int Below;
    int Width;
  } widths[] = {{10, 10}, {100, 9}, {1000, 8}, {10000, 7}, {100000, 6}};
  for (const auto &w : widths)
    if (suffix < w.Below)
      return w.Width;
  return 0;
}

int OwnerTypeCode(int typeCode) {
  if (typeCode >= 41 && typeCode <= 44)
    return 4;
  if (typeCode == 2089 || typeCode == 2090)
    return 8;
  return typeCode;
}

} // namespace

QString TExportIdCollection::Add(int typeCode, int seqNo, const QString &name) {
  const QString cut = name.left(IdWidth);
  QString id = cut;
  // The key of the identifier taken is made once, for the look-up and the insertion alike.
  std::pair<int, QString> key = TakenKey(typeCode, id);
  if (id.isEmpty() || FTaken.contains(key)) {
    id.clear();
    // The suffixes of a name are tried from the first not found taken before: an identifier
    // once taken stays so, so none before it can have come free.
    int &suffix = FNextSuffix[key];
    for (; suffix < 100000 && id.isEmpty(); ++suffix) {
      const QString candidate = cut.left(PrefixWidth(suffix)) + u'_' + QString::number(suffix);
      key = TakenKey(typeCode, candidate);
      if (!FTaken.contains(key))
        id = candidate;
    }
    if (id.isEmpty())
      throw ENetExport(QStringLiteral("Unable to create a unique ID for %1 element").arg(ElementTypeName(typeCode, 0)));
  }
  FTaken.insert(std::move(key));
  FById.insert(ExportElementKey(typeCode, seqNo), id);
  return id;
}

QString TExportIdCollection::Find(int typeCode, int seqNo) const {
  return FById.value(ExportElementKey(OwnerTypeCode(typeCode), seqNo), QStringLiteral("Not Found"));
}
