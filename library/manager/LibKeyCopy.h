#pragma once

#include "library/core/LibraryKeys.h"
#include "library/manager/LibMan.h"
#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class QProgressBar;
class TLibDBTables;
class TTable;

// A copy of library keys that did not go through; the stage says what failed.
class ELibKeyCopy : public Exception {
public:
  enum TStage {
    ksMissingKey, // the source has no key row of an entry's id
    ksDataRows,   // a data row of a key could not be copied
    ksNameTaken,  // a live key of the kind in the target carries the name already
    ksApply,      // the staged rows could not be written
  };
  ELibKeyCopy(TStage stage, int keyId, const QString &message) : Exception(message), FStage(stage), FKeyId(keyId) {}
  TStage Stage() const { return FStage; }
  int KeyId() const { return FKeyId; }

private:
  TStage FStage;
  int FKeyId;
};

// Copies keys from one library into another: each key row under the target's next free key
// id, the data rows of its current version as version 1, the trip units the copied circuit
// breakers name (unless the target holds the same trip unit already) and the breakers'
// references to them, renumbered. Everything is staged in the target's cached tables, so a
// failure anywhere leaves the target as it was; Copy writes both tables in one transaction,
// Stage leaves that to a caller that writes other tables with them. The keys to copy are the
// caller's collection; each copied entry receives its new key id.
class TLibKeyCopy {
public:
  // The target must be open with cached updates; the source as the caller has it.
  TLibKeyCopy(TLibDBTables &source, TLibDBTables &target, TLibraryWriter writer);

  // Adds to keys the trip units the breakers among them name, except those the target holds
  // with the same name (without regard to case) and the same data, which are remembered so
  // that the breakers' references name the target's keys. A trip unit already among the
  // keys stays as it is.
  void AddTripUnits(TSharedKeySelection &keys);
  // Stages the keys (and the trip units of their breakers) in the target; raises
  // ELibKeyCopy, or the tables' own error, with the target's cached updates as they were
  // before the call would have been only when the caller cancels them (Copy does).
  void Stage(TSharedKeySelection &keys, const std::function<void()> &step = {});
  // Stage and write; on any failure both tables' updates are cancelled, the entries carry no
  // new key id and the error is raised again.
  void Copy(TSharedKeySelection &keys, const std::function<void()> &step = {});

protected:
  // The steps a key goes through, apart so that a test can make one of them fail.
  virtual void CopyDataRows(int sourceKeyId, int version, int newKeyId);
  virtual void RenumberTripUnits(const TSharedKeySelection &keys);

private:
  void CopyKeyRow(const TSelectedLibKey &entry, int newKeyId, const QString &keyName);
  void CancelStaged();

  TLibDBTables &FSource;
  TLibDBTables &FTarget;
  TLibraryWriter FWriter;
  // Trip units the target holds alike: source key id -> target key id.
  std::map<int, int> FFoundTripUnits;
  std::vector<int> FCopiedBreakers; // their new key ids
};

// Installs the library-key stager the block paste copies its missing keys with.
void InstallLibraryKeyStaging();

// The whole copy as the user meets it: the target's consistency checked, its key table
// brought up to date, a connection of its own opened on it, the keys copied (the progress bar,
// when given, counting them) and every failure told to the user. True when the copy was
// written. Errors before the copy begins (a key table held elsewhere) reach the caller.
bool CopyLibraryKeys(TLibDBTables &source, TSharedKeySelection &keys, const QString &targetName,
                     const QString &targetFolder, QProgressBar *progress);
// True when no data row of the library lacks its key row; otherwise tells the user which do.
bool CheckLibraryConsistency(const QString &libraryName, const QString &folder);
// The KEYIDs of data rows without a key row in the library, in order; a library that has
// any is not in order to receive keys.
QList<int> OrphanLibraryDataKeys(const QString &libraryName, const QString &folder);
// Sets the rename flag of every entry whose name a live key of its type code in the key
// table carries (without regard to case), or an entry of the same type code before it in the
// collection; answers how many were flagged.
int MarkTakenKeyNames(TSharedKeySelection &keys, TTable &targetKeys);
// How many keys of any kind and status carry the name in the key table of the library
// (without regard to case).
int CountKeysNamed(const QString &libraryName, const QString &folder, const QString &keyName);
