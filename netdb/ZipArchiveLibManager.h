#pragma once

#include "library/core/LibraryTables.h"
#include "platform/base/Exception.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class TDataSet;
class TLibDBTables;
class TTable;

KAVRO_EXCEPTION(EZipArchiveLib, Exception)

// One source key version placed in the archive library.
struct TZipArchiveLibKeyItem {
  QString LibraryName; // full path of the source library
  int32_t SourceKeyId = 0;
  int32_t KeyVersion = 0; // the same in source and archive
  QString SourceKeyName;
  QString ArchiveKeyName;
  int32_t ArchiveCode = 0; // archive key id in the high 16 bits, the version in the low 16 bits
  int32_t TypeCode = 0;
};

// The libraries a copied network names: [0] its library 1, [1] its library 2 (none when it
// names one library only).
using TArchiveSourceLibraries = std::array<TLibDBTables *, 2>;

// The library references of an element data row.
struct TArchiveElementKeys {
  int RecType = 0;
  int TypeCode = 0;
  int SwitchKind = 0; // INTVAL3: which kind of switch a switch row is
  std::array<TElementKeySlot, 4> Slots; // LIBKEY<n>, KEY<n>LIB, KEY<n>CODE of slots 1 to 4
};

// Keeps the library of an archive database self-contained: every network copied into the
// archive is re-pointed at the archive library (library 1, named without a folder), and every
// library key version a copied network uses is copied into that library once. Identical keys
// of the same name and kind from different libraries become one archive key; keys of a name
// taken by other data get a numbered name. The keys stay staged in the archive library's
// cached tables, which the network copier writes together with the network's rows.
class TZipArchiveLibManager {
public:
  TZipArchiveLibManager();
  ~TZipArchiveLibManager();
  TZipArchiveLibManager(const TZipArchiveLibManager &) = delete;
  TZipArchiveLibManager &operator=(const TZipArchiveLibManager &) = delete;

  // Opens the archive library of that name in the folder with cached updates and forgets the
  // keys placed so far.
  void Prepare(const QString &libraryName, const QString &folder);
  // The archive library's two tables, opened afresh for the next network's copy, so that the
  // copier can write them in its own transaction.
  std::vector<TTable *> OpenArchiveTables();
  // The library names a network row copied into the archive takes.
  void UpdateNetworkLibraryRecord(QString &library1, QString &library2);
  // Re-points the element row's library keys (copy starts as source) at the archive library.
  void UpdateElementLibraryRecord(const TArchiveElementKeys &source, TArchiveElementKeys &copy,
                                  const TArchiveSourceLibraries &libraries);
  // Study set-up rows: harmonic injection sources, transient events and the G5/4 assessment's
  // keys, read from the source row and written into the copied row being appended.
  void UpdateInjectionLibraryRecord(TDataSet &source, TDataSet &copy, const TArchiveSourceLibraries &libraries);
  void UpdateTransientLibraryRecord(TDataSet &source, TDataSet &copy, const TArchiveSourceLibraries &libraries);
  void UpdateG54LibraryRecord(TDataSet &source, TDataSet &copy, const TArchiveSourceLibraries &libraries);
  // After the network's rows: the protection devices that the data rows of newly copied
  // circuit breakers name are copied too, and those rows re-pointed at them. The caller
  // writes the archive tables.
  void Finish(const TArchiveSourceLibraries &libraries);
  // Drops what the failed network's copy staged: the archive tables' updates and the keys it
  // placed.
  void CancelArchiveUpdates();

  // The item standing for version V of key K of the library, copying the key when needed;
  // isNew tells whether it was copied now.
  const TZipArchiveLibKeyItem &UpdateLibraryRecord(TLibDBTables &library, int keyId, int keyVersion, bool &isNew);

  const std::vector<std::unique_ptr<TZipArchiveLibKeyItem>> &KeyItems() const { return FKeyItems; }
  TLibDBTables &ArchiveLibrary();

private:
  TZipArchiveLibKeyItem *FindItem(TLibDBTables &library, int keyId, int keyVersion, bool &keyKnown);
  TZipArchiveLibKeyItem *FindSameKey(TLibDBTables &library, const QString &name, int typeCode);
  TZipArchiveLibKeyItem &CopyKeyToArchive(TLibDBTables &library, int keyId, int keyVersion,
                                          const TZipArchiveLibKeyItem *otherVersion);
  QString MakeUniqueKeyName(const QString &name, int typeCode) const;
  void CopyKeyRow(TLibDBTables &library, int archiveKeyId, int keyVersion, const QString &archiveName);
  void CopyDataRows(TLibDBTables &library, int keyId, int keyVersion, int archiveKeyId);
  const TZipArchiveLibKeyItem &RepointKey(const TArchiveSourceLibraries &libraries, int libraryIndex,
                                          int32_t keyCode, bool &isNew);
  void UpdateBreakerLibraryData(const TArchiveSourceLibraries &libraries);
  void AddItem(std::unique_ptr<TZipArchiveLibKeyItem> item);
  void RequirePrepared(const char *operation) const;

  // (library index, archive code) of the circuit breakers copied for the current network, by code.
  std::vector<std::pair<int, int32_t>> FBreakerKeys;
  // In the order placed.
  std::vector<std::unique_ptr<TZipArchiveLibKeyItem>> FKeyItems;
  // The items by source library (upper case) and key id, and by source name (upper case) and type code.
  std::map<std::pair<QString, int32_t>, std::vector<TZipArchiveLibKeyItem *>> FBySourceKey;
  std::map<std::pair<QString, int32_t>, std::vector<TZipArchiveLibKeyItem *>> FBySourceName;
  // The archive names (case folded) the items carry, with their type codes.
  std::set<std::pair<QString, int32_t>> FArchiveNames;
  // How many items the keys of networks written before the current one account for.
  size_t FCommittedItems = 0;
  // The id the next new archive key of the current copy takes; 0 until its first new key.
  int32_t FNextKeyId = 0;
  std::unique_ptr<TLibDBTables> FArchiveLibrary;
};
