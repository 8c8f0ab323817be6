#pragma once

#include "platform/base/Exception.h"
#include "platform/tables/Database.h"

#include <QHash>
#include <QPoint>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

class TExportFile;
class TExport_LibKeyList;
class TNetExport_LibInfo;
class TProtDevSettingColl;
class TUserDefinedFieldMgr;
class TViewingOptions;

KAVRO_EXCEPTION(ENetExport, Exception)

// One number for an element's type code and sequence number, by which the export finds it.
inline qint64 ExportElementKey(int typeCode, int seqNo) {
  return (qint64(typeCode) << 32) | quint32(seqNo);
}

// The export identifiers of the elements: the element's name cut to 12 characters, made
// unique within its type code without regard to case by a numbered suffix.
class TExportIdCollection {
public:
  static constexpr int IdWidth = 12;
  // Adds the element, its identifier made from its name; raises ENetExport when no free
  // suffix below 100000 is left.
  QString Add(int typeCode, int seqNo, const QString &name);
  // The identifier of an element, windings under their transformer and the embedded
  // transformer's windings under their machine; "Not Found" when the element has none.
  QString Find(int typeCode, int seqNo) const;
  // Makes room for this many more elements.
  void Reserve(qsizetype count);

private:
  // A taken identifier: its type code and its upper-case form.
  struct TTakenKey {
    int TypeCode;
    QString Upper;
    bool operator==(const TTakenKey &other) const { return TypeCode == other.TypeCode && Upper == other.Upper; }
  };
  struct TTakenKeyHash {
    size_t operator()(const TTakenKey &key) const { return qHash(key.Upper, size_t(key.TypeCode)); }
  };
  static TTakenKey TakenKey(int typeCode, const QString &id);
  QHash<qint64, QString> FById;
  // By taken identifier: the suffix that the next element of that name tries first. The
  // entries stay where they are while others are added.
  std::unordered_map<TTakenKey, int, TTakenKeyHash> FTaken;
};

// What every writer of one network export shares: the output file and its form, the
// temporary tables of the exported state in the work folder, the identifiers, and the key
// lists of the two network libraries that the exported elements use.
struct TNetExportContext {
  explicit TNetExportContext(TDatabase work) : Work(std::move(work)) {}
  TDatabase Work;
  // Every row of the temporary tables is this network's; the queries name it so that the
  // tables' keys serve them.
  int NetId = 0;
  QString EdTempTable;
  QString GrTempTable;
  QString NtTempTable;
  QString TxTempTable;
  TExportFile *File = nullptr;
  bool IsXml = false;
  TExportIdCollection Ids;
  TExport_LibKeyList *LibKeys[2] = {nullptr, nullptr};
  // The network's libraries, which the exporters tell every key an element uses.
  TNetExport_LibInfo *LibInfo = nullptr;
  // The network's own viewing options; none for an export that has not loaded them.
  const TViewingOptions *ViewingOptions = nullptr;
  // The network's user-defined field definitions; none for an export that has not loaded them.
  TUserDefinedFieldMgr *UdfManager = nullptr;
  // The setting texts of the state's protection devices and breakers; XML only, and none for
  // a state without them.
  TProtDevSettingColl *ProtDevSettings = nullptr;
  // Whether the library data of a cable key (its name cut to 12 characters, library number
  // and packed code) make a whole withstand characteristic.
  std::map<std::tuple<QString, int, int>, bool> CableWithstand;
  // The identifier label position of the protection device with the lowest sequence number
  // at each place (PARENTTC, PARENTSEQ, BUSBAR1); devices on switches are not listed. Read by
  // the first protection device exported.
  std::optional<std::map<std::tuple<int, int, int>, QPoint>> ProtDevLabels;
};
