#pragma once

#include "library/core/LibraryTables.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class TTable;
class TDatabase;

// The rules every writer of library keys keeps: ids, adding, versioning, deleting and
// restoring keys, reading a key's current version, finding a key by its name, and new data
// rows started from the installation's defaults. The tables are the key table and data
// table of one library (LibraryTables.h), opened by the caller.

// Who writes and when: the logged-on user (at most 12 characters), the configuration's
// data version and the day of the change.
struct TLibraryWriter {
  QString UserName;
  double DataVersion = 0;
  QDate Today = QDate::currentDate();
};

inline constexpr int DataStatusWritten = 1;
inline constexpr int DataStatusDeleted = -1;
inline constexpr int DataStatusRestored = 0;

// The id the next key takes: 1 for an empty key table, else the greatest KEYID + 1.
int NewLibraryKeyId(TTable &keys);

// The live key of the kind with that name, compared without regard to case (accented
// letters included), leaving out the key exceptKeyId; 0 when there is none.
int FindLibraryKeyByName(TTable &keys, int typeCode, const QString &keyName, int exceptKeyId = 0);

// Appends and posts the key row of a new key (version 1). A name that a live key of the
// same kind already has (without regard to case) is refused with ELibraryTables.
void AddLibraryKey(TTable &keys, int keyId, int typeCode, int subClass, const QString &keyName,
                   const QString &description, const TLibraryWriter &writer);
// Fills the key columns of the data row being appended or edited: the key, its version
// and record number, STATUS 1, the kind, the day and the writer. The row is not posted.
void SetLibraryDataKeyFields(TTable &data, int keyId, int keyVersion, int recNumber, int typeCode, int subClass,
                             const TLibraryWriter &writer);

// The key's CURRENT_VERSION; ELibraryTables when the library has no such key.
int CurrentLibraryKeyVersion(TTable &keys, int keyId);
// Starts a new version of a key: the data rows of fromVersion are copied under the next
// free version with STATUS 1, and the key row points at it. Returns the new version.
int NewLibraryKeyVersion(TTable &keys, TTable &data, int keyId, int fromVersion, const TLibraryWriter &writer);

// Marks the key deleted (KEYSTATUS -1) and every data row of it, all versions, STATUS -1;
// nothing is removed.
void DeleteLibraryKey(TTable &keys, TTable &data, int keyId);
// Makes a deleted key live again: KEYSTATUS 0 and STATUS 0 on all its rows. Refused with
// ELibraryTables when a live key of the kind has taken its name meanwhile.
void RestoreLibraryKey(TTable &keys, TTable &data, int keyId);

// A key name made unique among names (compared without regard to case) for a key added
// without the user: the source cut to 12 characters, then numbered with three digits,
// appended or in place of a trailing three-digit number. The name is added to names.
// ELibraryTables when the three digits run out.
QString MakeUniqueLibraryKeyName(const QString &sourceName, QStringList &names);

// A copied key's name in place of a taken one: the first 9 characters of the name, "v" and the
// number n, the name cut further so that the whole fits the 12 characters a key name holds
// ("ABCDEFGHv100").
QString NumberedKeyName(const QString &name, int n);
// The first of NumberedKeyName(name, first) ... NumberedKeyName(name, 999) that taken refuses
// (taken is asked the name as it will be stored); raises ELibraryTables when every one is.
QString FreeNumberedKeyName(const QString &name, int first, const std::function<bool(const QString &)> &taken);

// Brings an older key table up to date: DESCRIPTION widened to 80 characters and the DocList
// blob added when missing. The table must be closed by everyone. True when it changed.
bool AddKeyTableFields(const TDatabase &database, const QString &keyTableName);

// The defaults table of the configuration folder: one row per kind, variant and record
// number with the data table's value columns.
inline constexpr const char *LibraryDefaultsTable = "LibraryDefaults.db";
const TTableSchema &LibraryDefaultsSchema();
// Appends a data row whose values come from the defaults row of the kind (subclass 0 for
// induction and synchronous machines and series elements, which share one row). A missing
// row raises ELibraryTables and appends nothing. The key columns are left to the writer.
void AppendLibraryDataFromDefaults(TTable &data, TTable &defaults, int typeCode, int subClass, int recNumber = 0);
// Writes the defaults table at path from a text file of tab-separated lines
// "TYPECODE SUBCLASS RECNUMBER VERSION FIELD=value ..." ('#' starts a comment line). A blob's
// value is its numbers, blank-separated, after "int" or "single": "int 1 single 5 20 0".
void WriteLibraryDefaultsTable(const QString &textFile, const QString &tablePath);
