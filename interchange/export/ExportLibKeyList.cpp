#include "interchange/export/ExportLibKeyList.h"

#include <algorithm>

int TExport_LibKeyList::NormalizeTypeCode(int typeCode) {
  static constexpr int embeddedCables[] = {1795, 2051, 10499, 10755, 11011, 11267};
  if (std::find(std::begin(embeddedCables), std::end(embeddedCables), typeCode) != std::end(embeddedCables))
    return 3;
  if (typeCode == 2052)
    return 4;
  return typeCode;
}

void TExport_LibKeyList::AddKey(const TExportLibKey &key) {
  TExportLibKey item = key;
  item.TypeCode = NormalizeTypeCode(key.TypeCode);
  item.Name = key.Name.left(NameWidth);
  if (FKeys.try_emplace({item.TypeCode, item.Subclass, item.KeyId}, item).second)
    FOrder.clear();
}

void TExport_LibKeyList::AddNamedKey(int typeCode, int subclass, int packedCode, const QString &keyName) {
  if (packedCode <= 0)
    return;
  AddKey({typeCode, subclass, KeyIdOf(packedCode), KeyVersionOf(packedCode), keyName});
}

QString TExport_LibKeyList::GetKeyName(int typeCode, int packedCode) const {
  const int normal = NormalizeTypeCode(typeCode);
  const int keyId = KeyIdOf(packedCode);
  for (const auto &[key, item] : FKeys)
    if (item.TypeCode == normal && item.KeyId == keyId)
      return item.Name;
  return QStringLiteral("Key Not Found");
}

void TExport_LibKeyList::Rebuild() const {
  FOrder.clear();
  for (const auto &[key, item] : FKeys)
    FOrder.push_back(&item);
}

const TExportLibKey *TExport_LibKeyList::GetItem(int index) const {
  if (index < 0 || index >= Count())
    return nullptr;
  if (int(FOrder.size()) != Count())
    Rebuild();
  return FOrder[size_t(index)];
}
