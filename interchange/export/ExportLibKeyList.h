#pragma once

#include <QString>

#include <map>
#include <tuple>
#include <vector>

// A library key to export: its kind (type code normalized, and the caller's subclass), its id
// and version, and its name when the caller knows it.
struct TExportLibKey {
  int TypeCode = 0;
  int Subclass = 0;
  int KeyId = 0;
  int KeyVersion = 0;
  QString Name;
};

// The keys of one library that an export writes, ordered by type code, subclass and key id.
// Two versions of one key are one key: the first added stays.
class TExport_LibKeyList {
public:
  static constexpr int NameWidth = 12;
  // Embedded cables count as cables, the embedded transformer as a transformer.
  static int NormalizeTypeCode(int typeCode);
  static int KeyIdOf(int packedCode) { return int(quint32(packedCode) >> 16); }
  static int KeyVersionOf(int packedCode) { return packedCode & 0xFFFF; }

  void AddKey(const TExportLibKey &key);
  // Nothing for a packed code of 0 or below.
  void AddNamedKey(int typeCode, int subclass, int packedCode, const QString &keyName);
  // The name of the first key of the kind with the key id of the packed code, else
  // "Key Not Found".
  QString GetKeyName(int typeCode, int packedCode) const;
  int Count() const { return int(FKeys.size()); }
  // The key at a place in the list's order; none outside the list.
  const TExportLibKey *GetItem(int index) const;

private:
  void Rebuild() const;
  std::map<std::tuple<int, int, int>, TExportLibKey> FKeys;
  mutable std::vector<const TExportLibKey *> FOrder;
};
