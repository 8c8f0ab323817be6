/*
 * Copies the library keys a network uses into one archive library and rewrites the network's rows
 * to name the copies. Prepare comes first; UpdateNetworkLibraryRecord then starts a network, the
 * other update methods repoint its rows, and Finish translates the device ids inside the breaker
 * keys gathered on the way. The key requests end in UpdateLibraryRecord, which reuses an archive
 * key where it can and copies one otherwise. The items it places are shared by all networks of the
 * archive, and CancelArchiveUpdates drops those added since OpenArchiveTables.
 */
#include "netdb/ZipArchiveLibManager.h"

#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/ProgramSettings.h"
#include "library/core/LibraryKeys.h"
#include "network/StudyData.h"
#include "network/Switch.h"
#include "platform/tables/DiscardChanges.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "transient/core/TransientChangeRec.h"

#include <QDate>

#include <algorithm>

namespace {

// A transient event that switches a machine's model holds the key of the model it switches to.
constexpr int ModelChangeKindOffset = 16;
constexpr int ModelChangeKeyCodeOffset = 44;
constexpr int ModelChangeLibraryOffset = 48;
// A model switch is told by two values together: Kind() is 3 and the integer at offset 16 is 4. An
// event with just one of them keeps its bytes.
constexpr int32_t ModelChangeEvent = 3;
constexpr int32_t ModelChangeKind = 4;

constexpr int KeyNameLength = 12; // what KEYNAME holds

// AddItem folds the library's full name in the same way; the two must agree, or keys already
// copied would not be found again.
QString SourceLibraryKey(const TLibDBTables &library) { return library.FullName().toCaseFolded(); }

// Makes version V of key K the library's current key, raising when the library lacks it.
void LocateSourceKey(TLibDBTables &library, int keyId, int keyVersion) {
  if (!library.LocateKeyRecord(keyId, keyVersion, 0))
    throw EZipArchiveLib(QStringLiteral("Key %1 version %2 cannot be found in the library %3.")
                             .arg(keyId)
                             .arg(keyVersion)
                             .arg(library.FullName()));
}

// Runs an update, its failure raised again behind the operation's own text.
template <typename F> void Wrapped(const char *operation, F &&update) {
  // The update runs as a callback, so a return inside it ends the update and not the method around
  // it. Results therefore leave through captured variables.
  try {
    update();
  } catch (const std::exception &e) {
    throw EZipArchiveLib(QString::fromLatin1(operation) + QStringLiteral(": Error in updating library record:") +
                         MessageOf(e));
  }
}

} // namespace

TZipArchiveLibManager::TZipArchiveLibManager() = default;
TZipArchiveLibManager::~TZipArchiveLibManager() = default;

TLibDBTables &TZipArchiveLibManager::ArchiveLibrary() {
  RequirePrepared("TZipArchiveLibManager.ArchiveLibrary");
  return *FArchiveLibrary;
}

void TZipArchiveLibManager::RequirePrepared(const char *operation) const {
  // Fails both before the first Prepare and when the library object exists but its connection is
  // gone.
  if (!FArchiveLibrary || !FArchiveLibrary->IsLibraryConnected())
    throw EZipArchiveLib(QString::fromLatin1(operation) +
                         QStringLiteral(": ensure that Prepare is called to create ArchiveLib"));
}

void TZipArchiveLibManager::Prepare(const QString &libraryName, const QString &folder) {
  if (FArchiveLibrary)
    FArchiveLibrary->CloseLibraryTables();
  else
    FArchiveLibrary = std::make_unique<TLibDBTables>();
  // The items are owned by FKeyItems while the two source maps hold plain pointers to them, so
  // they must be emptied together. Ids and names gathered for an earlier archive would be wrong in
  // the new one.
  FKeyItems.clear();
  FBySourceKey.clear();
  FBySourceName.clear();
  FArchiveNames.clear();
  FBreakerKeys.clear();
  FCommittedItems = 0;
  FNextKeyId = 0;
  if (!FArchiveLibrary->OpenLibraryTables(libraryName, folder, true, false, false, false))
    throw EZipArchiveLib(QStringLiteral("The archive library ") + libraryName + QStringLiteral(" cannot be opened."));
}

std::vector<TTable *> TZipArchiveLibManager::OpenArchiveTables() {
  RequirePrepared("TZipArchiveLibManager.OpenArchiveTables");
  if (!FArchiveLibrary->OpenTables())
    throw EZipArchiveLib(QStringLiteral("The archive library ") + FArchiveLibrary->LibraryName() +
                         QStringLiteral(" cannot be opened."));
  // Marks the point CancelArchiveUpdates goes back to: with 5 items here and 8 at a failure, the
  // last 3 are dropped.
  FCommittedItems = FKeyItems.size();
  FNextKeyId = 0;
  // The pointers lead into the archive library's own tables, so the caller must not delete them.
  // The key table comes first.
  return {&FArchiveLibrary->KeyTable(), &FArchiveLibrary->DataTable()};
}

void TZipArchiveLibManager::UpdateNetworkLibraryRecord(QString &library1, QString &library2) {
  RequirePrepared("TZipArchiveLibManager.UpdateNetworkLibraryRecord");
  // The list belongs to one network, so this call has to precede the network's element updates,
  // which fill it.
  FBreakerKeys.clear();
  // Named without a folder, the library is found beside the archive database.
  library1 = FArchiveLibrary->LibraryName();
  // The archive has a single library, which is why the update methods write library number 1
  // wherever they repoint a key.
  library2.clear();
}

void TZipArchiveLibManager::AddItem(std::unique_ptr<TZipArchiveLibKeyItem> item) {
  // The plain pointer is taken before the move. It stays good while FKeyItems grows, because the
  // vector moves the owning pointers and not the items.
  TZipArchiveLibKeyItem *placed = item.get();
  FKeyItems.push_back(std::move(item));
  FBySourceKey[{placed->LibraryName.toCaseFolded(), placed->SourceKeyId}].push_back(placed);
  // The name indexed here is the source's and the one below is the archive's. They differ when a
  // key was shortened or renamed on its way in, and FindSameKey must still find such a key by its
  // old name.
  FBySourceName[{placed->SourceKeyName.toCaseFolded(), placed->TypeCode}].push_back(placed);
  FArchiveNames.insert({placed->ArchiveKeyName.toCaseFolded(), placed->TypeCode});
}

TZipArchiveLibKeyItem *TZipArchiveLibManager::FindItem(TLibDBTables &library, int keyId, int keyVersion,
                                                       bool &keyKnown) {
  // There are three outcomes: the item itself; null with keyKnown true, when another version of
  // the key was copied; and null with keyKnown false, when this source key has no entry.
  const auto found = FBySourceKey.find({SourceLibraryKey(library), keyId});
  keyKnown = found != FBySourceKey.end();
  if (!keyKnown)
    return nullptr;
  for (TZipArchiveLibKeyItem *item : found->second)
    if (item->KeyVersion == keyVersion)
      return item;
  return nullptr;
}

// An archive key of the same name and kind whose header and data rows equal those of the
// library's located key.
TZipArchiveLibKeyItem *TZipArchiveLibManager::FindSameKey(TLibDBTables &library, const QString &name, int typeCode) {
  // This finds the same key reached through another library or another id, which the index by
  // source key cannot show.
  const auto found = FBySourceName.find({name.toCaseFolded(), typeCode});
  if (found == FBySourceName.end())
    return nullptr;
  TTable &archiveKeys = FArchiveLibrary->KeyTable();
  TTable &archiveData = FArchiveLibrary->DataTable();
  const auto sourceRows = library.OpenKeyDataQuery();
  for (TZipArchiveLibKeyItem *item : found->second) {
    // Id and version come from the archive code, so the rows compared are the very ones the
    // returned item will name.
    const int archiveId = TqvLibCode::GetKeyId(item->ArchiveCode);
    const int version = TqvLibCode::GetKeyVersion(item->ArchiveCode);
    if (!archiveKeys.FindKey({archiveId}) || !SameKeyHeader(archiveKeys, library.KeyTable()))
      continue;
    // The archive's rows are read through its own cursor: they may be staged, not written yet.
    archiveData.SetRange({archiveId, version}, {archiveId, version});
    bool same = false;
    try {
      same = SameLibraryDataRecords(archiveData, *sourceRows);
    } catch (...) {
      // The range has to be lifted on this way out too, or later searches in the archive's data
      // table would see one key's rows alone.
      archiveData.CancelRange();
      throw;
    }
    archiveData.CancelRange();
    if (same)
      return item;
  }
  return nullptr;
}

const TZipArchiveLibKeyItem &TZipArchiveLibManager::UpdateLibraryRecord(TLibDBTables &library, int keyId,
                                                                        int keyVersion, bool &isNew) {
  RequirePrepared("TZipArchiveLibManager.UpdateLibraryRecord");
  const TZipArchiveLibKeyItem *answer = nullptr;
  // The cheapest answer is tried first: this very version, then for an unknown key an equal one
  // already in the archive, and last a copy. isNew becomes true just for the copy.
  Wrapped("UpdateLibraryRecord", [&] {
    bool keyKnown = false;
    isNew = false;
    if ((answer = FindItem(library, keyId, keyVersion, keyKnown)))
      return;
    const TZipArchiveLibKeyItem *otherVersion = nullptr;
    // Any item in this list would do, since further versions of a source key join the archive id
    // of the first.
    if (keyKnown)
      otherVersion = FBySourceKey.at({SourceLibraryKey(library), keyId}).front();
    else {
      // Both FindSameKey and CopyKeyToArchive read the library's current key row, so it must be
      // located before either runs.
      LocateSourceKey(library, keyId, keyVersion);
      TTable &keys = library.KeyTable();
      if ((answer = FindSameKey(library, keys.FieldByName(QStringLiteral("KEYNAME")).AsString(),
                                keys.FieldByName(QStringLiteral("TYPECODE")).AsInteger())))
        return;
    }
    answer = &CopyKeyToArchive(library, keyId, keyVersion, otherVersion);
    isNew = true;
  });
  return *answer;
}

TZipArchiveLibKeyItem &TZipArchiveLibManager::CopyKeyToArchive(TLibDBTables &library, int keyId, int keyVersion,
                                                              const TZipArchiveLibKeyItem *otherVersion) {
  // A key new to the archive was located by the caller, which looked for a key like it.
  if (otherVersion)
    LocateSourceKey(library, keyId, keyVersion);
  TTable &keys = library.KeyTable();
  const QString name = keys.FieldByName(QStringLiteral("KEYNAME")).AsString();
  const int typeCode = keys.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
  int archiveId = 0;
  QString archiveName;
  if (otherVersion) {
    // A further version of a key already in the archive joins that key, under its name there.
    archiveId = TqvLibCode::GetKeyId(otherVersion->ArchiveCode);
    archiveName = otherVersion->ArchiveKeyName;
    TTable &archiveKeys = FArchiveLibrary->KeyTable();
    if (!archiveKeys.FindKey({archiveId}))
      throw EZipArchiveLib(QStringLiteral("The archive library has no key %1.").arg(archiveId));
    // The number is raised and never lowered: with 3 in the archive, adding version 2 leaves 3 and
    // adding version 5 makes it 5.
    if (archiveKeys.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger() < keyVersion) {
      archiveKeys.Edit();
      archiveKeys.FieldByName(QStringLiteral("CURRENT_VERSION")).SetAsInteger(keyVersion);
      archiveKeys.Post();
    }
  } else {
    // The archive's keys are written by this copy alone: after the first new key, each takes the
    // id after the one before it.
    archiveId = FNextKeyId > 0 ? NextLibraryKeyId(false, FNextKeyId - 1) : FArchiveLibrary->FindNextID();
    if (archiveId < 0)
      throw EZipArchiveLib(QStringLiteral("Error locating next Key ID"));
    FNextKeyId = archiveId + 1;
    archiveName = MakeUniqueKeyName(name, typeCode);
    CopyKeyRow(library, archiveId, keyVersion, archiveName);
  }
  CopyDataRows(library, keyId, keyVersion, archiveId);
  // The item is recorded after its rows are posted, so a copy that raises leaves no entry pointing
  // at a key that is not whole.
  auto item = std::make_unique<TZipArchiveLibKeyItem>();
  item->LibraryName = library.FullName();
  item->SourceKeyId = keyId;
  item->KeyVersion = keyVersion;
  item->SourceKeyName = name;
  item->ArchiveKeyName = archiveName;
  item->ArchiveCode = TqvLibCode::Make(archiveId, keyVersion);
  item->TypeCode = typeCode;
  // The reference is taken before the item is moved from; the object itself stays where it is.
  TZipArchiveLibKeyItem &placed = *item;
  AddItem(std::move(item));
  return placed;
}

// The name a new archive key takes: its own, unless an archive key of the kind carries it
// (compared without regard to case), then the first free numbered name from "v1" on.
QString TZipArchiveLibManager::MakeUniqueKeyName(const QString &name, int typeCode) const {
  const auto taken = [this, typeCode](const QString &candidate) {
    return FArchiveNames.count({candidate.toCaseFolded(), typeCode}) > 0;
  };
  // The name is cut before it is compared, because two long names that agree in their first 12
  // characters would be the same once stored.
  const QString stored = name.left(KeyNameLength);
  return taken(stored) ? FreeNumberedKeyName(stored, 1, taken) : stored;
}

void TZipArchiveLibManager::CopyKeyRow(TLibDBTables &library, int archiveKeyId, int keyVersion,
                                       const QString &archiveName) {
  TTable &archiveKeys = FArchiveLibrary->KeyTable();
  const QDate today = QDate::currentDate();
  archiveKeys.Append();
  // The whole source row is copied first and the archive's own values are set over it; the other
  // way round the copy would undo them.
  archiveKeys.CopyFieldsFrom(library.KeyTable());
  archiveKeys.FieldByName(QStringLiteral("KEYID")).SetAsInteger(archiveKeyId);
  archiveKeys.FieldByName(QStringLiteral("STARTDATE")).SetAsDate(today);
  archiveKeys.FieldByName(QStringLiteral("RECDATE")).SetAsDate(today);
  archiveKeys.FieldByName(QStringLiteral("START_ID")).SetAsString(ProgramSettings.UserName);
  archiveKeys.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(ProgramSettings.UserName);
  // Not the source's current version but the one being copied, as this is the version the archive
  // has of the key so far.
  archiveKeys.FieldByName(QStringLiteral("CURRENT_VERSION")).SetAsInteger(keyVersion);
  archiveKeys.FieldByName(QStringLiteral("KEYNAME")).SetAsString(archiveName);
  archiveKeys.Post();
}

void TZipArchiveLibManager::CopyDataRows(TLibDBTables &library, int keyId, int keyVersion, int archiveKeyId) {
  TTable &source = library.DataTable();
  TTable &archiveData = FArchiveLibrary->DataTable();
  const QDate today = QDate::currentDate();
  // The key's rows follow one another in the table's order: they are read in passing from the
  // first of them, rather than by narrowing the table to them and widening it again, which
  // reads the table's first rows anew for every key copied.
  TField &id = source.FieldByName(QStringLiteral("KEYID"));
  TField &version = source.FieldByName(QStringLiteral("KEYVERSION"));
  // FindNearest stops at the first row not before the key. With rows (7,1), (7,2), (7,2), (8,1)
  // and key 7 version 2, the loop starts at the second row, copies two and ends at (8,1); a key
  // without rows copies nothing.
  for (source.FindNearest({keyId, keyVersion}); !source.Eof() && id.AsInteger() == keyId && version.AsInteger() == keyVersion;
       source.Next()) {
    archiveData.Append();
    archiveData.CopyFieldsFrom(source);
    // KEYVERSION stays as copied, so the rows match the archive code, which is made from the new
    // id and the old version.
    archiveData.FieldByName(QStringLiteral("KEYID")).SetAsInteger(archiveKeyId);
    archiveData.FieldByName(QStringLiteral("RECDATE")).SetAsDate(today);
    archiveData.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(ProgramSettings.UserName);
    archiveData.Post();
  }
}

const TZipArchiveLibKeyItem &TZipArchiveLibManager::RepointKey(const TArchiveSourceLibraries &libraries,
                                                               int libraryIndex, int32_t keyCode, bool &isNew) {
  // Library numbers run from 1 and the array from 0, so number 2 is slot 1. A slot without a
  // library is refused like a number out of range.
  if (libraryIndex < 1 || libraryIndex > 2 || !libraries[size_t(libraryIndex - 1)])
    throw EZipArchiveLib(QStringLiteral("The network has no library %1.").arg(libraryIndex));
  return UpdateLibraryRecord(*libraries[size_t(libraryIndex - 1)], TqvLibCode::GetKeyId(keyCode),
                             TqvLibCode::GetKeyVersion(keyCode), isNew);
}

void TZipArchiveLibManager::UpdateElementLibraryRecord(const TArchiveElementKeys &source, TArchiveElementKeys &copy,
                                                       const TArchiveSourceLibraries &libraries) {
  // For a negative record type the copy is left as the caller made it.
  if (source.RecType < 0)
    return;
  const bool breaker = source.TypeCode == tcSwitch && TSwitch::IsBreakerSwitchType(source.SwitchKind);
  Wrapped("UpdateElementLibraryRecord", [&] {
    for (size_t n = 0; n < source.Slots.size(); ++n) {
      const TElementKeySlot &slot = source.Slots[n];
      // A blank key name marks a slot without a key; its code is not looked at.
      if (slot.KeyName.trimmed().isEmpty())
        continue;
      bool isNew = false;
      const TZipArchiveLibKeyItem &item = RepointKey(libraries, slot.Library, slot.Code, isNew);
      copy.Slots[n] = {item.ArchiveCode, 1, item.ArchiveKeyName};
      // A newly copied breaker key still names its devices by source ids and has to be translated
      // later. A reused key is not listed, since translating it twice would take archive ids for
      // source ids.
      if (!isNew || !breaker)
        continue;
      const std::pair<int, int32_t> entry{slot.Library, item.ArchiveCode};
      // The list is kept in order of archive code, and a code already in it is not entered again.
      const auto at = std::lower_bound(FBreakerKeys.begin(), FBreakerKeys.end(), entry,
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
      if (at == FBreakerKeys.end() || at->second != item.ArchiveCode)
        FBreakerKeys.insert(at, entry);
    }
  });
}

void TZipArchiveLibManager::UpdateInjectionLibraryRecord(TDataSet &source, TDataSet &copy,
                                                         const TArchiveSourceLibraries &libraries) {
  Wrapped("UpdateInjectionLibraryRecord", [&] {
    TInjSrcColl sources;
    sources.LoadFromRecord(source, false);
    for (int i = 0; i < sources.Count(); ++i) {
      TInjSourceRec &rec = sources.GetItem(i);
      bool isNew = false;
      // The old library number is needed to find the key, so it is replaced after RepointKey and
      // not before.
      rec.KeyCode = RepointKey(libraries, rec.LibraryNumber, rec.KeyCode, isNew).ArchiveCode;
      rec.LibraryNumber = 1;
    }
    sources.SaveToRecord(copy);
  });
}

void TZipArchiveLibManager::UpdateTransientLibraryRecord(TDataSet &source, TDataSet &copy,
                                                         const TArchiveSourceLibraries &libraries) {
  Wrapped("UpdateTransientLibraryRecord", [&] {
    const int count = source.FieldByName(QStringLiteral("INTVAL7")).AsInteger();
    QByteArray events = source.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes();
    // The product is taken in 64 bits so that a huge count cannot wrap round and pass. After this
    // test each slice below is a full record.
    if (count < 0 || qint64(count) * TTransientChangeRec::Size > events.size())
      throw EZipArchiveLib(QStringLiteral("The study set-up row lists %1 events, more than its data holds.").arg(count));
    for (int i = 0; i < count; ++i) {
      const int offset = i * TTransientChangeRec::Size;
      TTransientChangeRec event = TTransientChangeRec::FromBytes(events.mid(offset, TTransientChangeRec::Size));
      if (event.Kind() != ModelChangeEvent || event.ReadI4(ModelChangeKindOffset) != ModelChangeKind)
        continue;
      bool isNew = false;
      const TZipArchiveLibKeyItem &item = RepointKey(libraries, event.ReadI4(ModelChangeLibraryOffset),
                                                     event.ReadI4(ModelChangeKeyCodeOffset), isNew);
      event.WriteI4(ModelChangeLibraryOffset, 1);
      event.WriteI4(ModelChangeKeyCodeOffset, item.ArchiveCode);
      // The replacement has the length of what it replaces, so the offsets of the later events
      // still hold.
      events.replace(offset, TTransientChangeRec::Size, event.ToBytes());
    }
    // The bytes are written back even when no event was changed; the source row is only read.
    copy.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(events);
  });
}

void TZipArchiveLibManager::UpdateG54LibraryRecord(TDataSet &source, TDataSet &copy,
                                                   const TArchiveSourceLibraries &libraries) {
  const int assessment = source.FieldByName(QStringLiteral("INTVAL5")).AsInteger();
  // Without a positive value here the row has no key to repoint, and the copy is left alone.
  if (assessment <= 0)
    return;
  bool isNew = false;
  const TZipArchiveLibKeyItem &item =
      RepointKey(libraries, source.FieldByName(QStringLiteral("INTVAL8")).AsInteger(),
                 source.FieldByName(QStringLiteral("INTVAL9")).AsInteger(), isNew);
  copy.FieldByName(QStringLiteral("INTVAL8")).SetAsInteger(1);
  copy.FieldByName(QStringLiteral("INTVAL9")).SetAsInteger(item.ArchiveCode);
  // The value 2 alone goes on to the busbars, each of which has a library number and key of its
  // own.
  if (assessment != 2)
    return;
  TG54AssessBusbarColl busbars;
  busbars.LoadFromRecord(source);
  for (int i = 0; i < busbars.Count(); ++i) {
    TG54AssessBusbar &busbar = *busbars.GetItem(i);
    busbar.KeyCode = RepointKey(libraries, busbar.LibraryNumber, busbar.KeyCode, isNew).ArchiveCode;
    busbar.LibraryNumber = 1;
  }
  busbars.SaveToRecord(copy);
}

void TZipArchiveLibManager::Finish(const TArchiveSourceLibraries &libraries) {
  RequirePrepared("TZipArchiveLibManager.Finish");
  // This has to wait until the network's elements have been updated, as they supply the breaker
  // keys it works through.
  UpdateBreakerLibraryData(libraries);
}

// A circuit breaker's data rows 1, 2, ... name its protection devices by key id in INTVAL1 and
// INTVAL2 (0 for none): each is copied at its current version and named by its archive key id.
void TZipArchiveLibManager::UpdateBreakerLibraryData(const TArchiveSourceLibraries &libraries) {
  TTable &data = FArchiveLibrary->DataTable();
  // The devices are copied by UpdateLibraryRecord directly, which adds nothing to FBreakerKeys, so
  // the list does not change under this loop.
  for (const auto &[libraryIndex, code] : FBreakerKeys) {
    const int archiveId = TqvLibCode::GetKeyId(code);
    const int version = TqvLibCode::GetKeyVersion(code);
    if (libraryIndex < 1 || libraryIndex > 2 || !libraries[size_t(libraryIndex - 1)])
      throw EZipArchiveLib(QStringLiteral("The network has no library %1.").arg(libraryIndex));
    TLibDBTables &source = *libraries[size_t(libraryIndex - 1)];
    // The rows are taken as numbered without gaps: the first number not found ends the key.
    for (int recNumber = 1; data.FindKey({archiveId, version, recNumber}); ++recNumber) {
      // Both ids are read before any device is copied, because the cursor will have left this row
      // by then.
      std::array<int, 2> devices{data.FieldByName(QStringLiteral("INTVAL1")).AsInteger(),
                                 data.FieldByName(QStringLiteral("INTVAL2")).AsInteger()};
      for (int &device : devices) {
        if (device <= 0)
          continue;
        bool isNew = false;
        // A row names a device by id alone, so the version has to be looked up in the source
        // library.
        const int current = CurrentLibraryKeyVersion(source.KeyTable(), device);
        device = TqvLibCode::GetKeyId(UpdateLibraryRecord(source, device, current, isNew).ArchiveCode);
      }
      // Copying a device appends rows and moves the cursor.
      if (!data.FindKey({archiveId, version, recNumber}))
        throw EZipArchiveLib(QStringLiteral("The archive library lost a data row of key %1.").arg(archiveId));
      data.Edit();
      data.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(devices[0]);
      data.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(devices[1]);
      data.Post();
    }
  }
  // The rows now hold archive ids, and a second Finish must not translate them again.
  FBreakerKeys.clear();
}

void TZipArchiveLibManager::CancelArchiveUpdates() {
  FBreakerKeys.clear();
  // The test, in place of RequirePrepared, lets this be called after a failed Prepare without
  // raising a second error.
  if (FArchiveLibrary && FArchiveLibrary->IsLibraryConnected())
    DiscardTableChanges({&FArchiveLibrary->KeyTable(), &FArchiveLibrary->DataTable()});
  // The discarded keys may have used up ids, so the next new key asks the table again.
  FNextKeyId = 0;
  // The keys placed for the failed network are not in the archive.
  FKeyItems.resize(std::min(FKeyItems.size(), FCommittedItems));
  FBySourceKey.clear();
  FBySourceName.clear();
  FArchiveNames.clear();
  std::vector<std::unique_ptr<TZipArchiveLibKeyItem>> kept;
  // The items are moved aside first because AddItem appends to FKeyItems, which could not be
  // walked at the same time. Adding them again rebuilds the indexes from the kept items alone.
  kept.swap(FKeyItems);
  for (auto &item : kept)
    AddItem(std::move(item));
}
