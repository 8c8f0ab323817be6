#include "interchange/export/NetExportContext.h"

#include "foundation/ElementTypes.h"

namespace {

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

// ASCII text is upper-cased here, the rest by QString; text already upper case is shared.
TExportIdCollection::TTakenKey TExportIdCollection::TakenKey(int typeCode, const QString &id) {
  const char16_t *chars = reinterpret_cast<const char16_t *>(id.constData());
  const qsizetype size = id.size();
  qsizetype firstLower = -1;
  for (qsizetype i = 0; i < size; ++i) {
    if (chars[i] >= 0x80)
      return {typeCode, id.toUpper()};
    if (firstLower < 0 && chars[i] >= u'a' && chars[i] <= u'z')
      firstLower = i;
  }
  if (firstLower < 0)
    return {typeCode, id};
  QString upper(size, Qt::Uninitialized);
  char16_t *out = reinterpret_cast<char16_t *>(upper.data());
  for (qsizetype i = 0; i < size; ++i)
    out[i] = chars[i] >= u'a' && chars[i] <= u'z' ? char16_t(chars[i] - (u'a' - u'A')) : chars[i];
  return {typeCode, std::move(upper)};
}

void TExportIdCollection::Reserve(qsizetype count) {
  FById.reserve(FById.size() + count);
  FTaken.reserve(FTaken.size() + size_t(count));
}

QString TExportIdCollection::Add(int typeCode, int seqNo, const QString &name) {
  const QString cut = name.left(IdWidth);
  QString id = cut;
  // One look-up both finds the name taken and takes it when free.
  auto [entry, added] = FTaken.try_emplace(TakenKey(typeCode, id), 0);
  if (id.isEmpty() || !added) {
    id.clear();
    // The suffixes of a name are tried from the first not found taken before: an identifier
    // once taken stays so, so none before it can have come free.
    int &suffix = entry->second;
    for (; suffix < 100000 && id.isEmpty(); ++suffix) {
      const QString candidate = cut.left(PrefixWidth(suffix)) + u'_' + QString::number(suffix);
      if (FTaken.try_emplace(TakenKey(typeCode, candidate), 0).second)
        id = candidate;
    }
    if (id.isEmpty())
      throw ENetExport(QStringLiteral("Unable to create a unique ID for %1 element").arg(ElementTypeName(typeCode, 0)));
  }
  FById.insert(ExportElementKey(typeCode, seqNo), id);
  return id;
}

QString TExportIdCollection::Find(int typeCode, int seqNo) const {
  return FById.value(ExportElementKey(OwnerTypeCode(typeCode), seqNo), QStringLiteral("Not Found"));
}
