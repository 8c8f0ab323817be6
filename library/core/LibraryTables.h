#pragma once

#include "platform/base/Exception.h"
#include "platform/tables/TableSchema.h"

#include <QString>
#include <cstdint>
#include <vector>

class TDataSet;

KAVRO_EXCEPTION(ELibraryTables, Exception)

// An equipment library is a key table (name + "_KT.DB", one row per key) and a data table
// (name + "_LD.DB", the value rows of every version of every key) in one folder.

// The key table: KEYID, KEYSTATUS, TYPECODE, SUBCLASS, STARTDATE, START_ID, RECDATE,
// CHANGE_ID, VERSION, KEYNAME, DESCRIPTION, KEYMEMO, CURRENT_VERSION, DOSLIBNAME, DOSLIBKEY,
// DocList; keyed by KEYID. Its secondary indexes are added when a library is created
// (LibraryKeyIndexes), so the template carries none.
const TTableSchema &LibraryKeyTableSchema();
// The data table: KEYID, KEYVERSION, RECNUMBER (the key), STATUS, TYPECODE, SUBCLASS,
// RECDATE, CHANGE_ID, VERSION, REALVAL1 to REALVAL30, INTVAL1 to INTVAL5, EXTRADATA1,
// EXTRADATA2. The value columns stand at positions 9 to 43 (from 0), which key comparisons
// walk by position.
const TTableSchema &LibraryDataTableSchema();
// "LibTCode" (TYPECODE; SUBCLASS), "LibName" (KEYNAME, without regard to case) and "LibDOS"
// (DOSLIBNAME; DOSLIBKEY), in the order a new library gets them.
const std::vector<TIndexDef> &LibraryKeyIndexes();

inline constexpr int FirstLibraryValueField = 9;
inline constexpr int LastLibraryValueField = 43;

inline constexpr int LibraryHeaderKeyId = 1;
inline constexpr int KeyStatusLive = 0;
inline constexpr int KeyStatusDeleted = -1;

// The template files a new library is copied from, and the suffixes of a library's tables.
inline constexpr const char *KeyTableTemplateFile = "KT.DB";
inline constexpr const char *DataTableTemplateFile = "LD.DB";
inline constexpr const char *KeyTableSuffix = "_KT.DB";
inline constexpr const char *DataTableSuffix = "_LD.DB";

// Writes the two empty templates into a folder (created when missing), replacing older ones.
void WriteLibraryTemplates(const QString &folder);

// A packed library key code: the key id in the high 16 bits, the key version in the low 16
// bits, both read back unsigned (0 to 65535). An id of 32768 or more makes the stored
// integer negative, which still decodes to the same id.
class TqvLibCode {
public:
  static constexpr int MaxKeyId = 65535;
  static constexpr int MaxKeyVersion = 65535;
  static int32_t Make(int keyId, int keyVersion);
  static int GetKeyId(int32_t code);
  static int GetKeyVersion(int32_t code);
};

// The id a new key takes: 1 for an empty key table, else the greatest id + 1. An id that a
// key code cannot hold is refused with ELibraryTables, so no key is ever written that no
// element could refer to.
int NextLibraryKeyId(bool keyTableEmpty, int greatestKeyId);

// True when a protection relay's data row keeps its time multipliers as one row each
// (record numbers 1, 2, ...) rather than as a range: decided by the row's VERSION, then by
// its KEYVERSION, then by INTVAL1 and REALVAL8.
bool IsMultiTmRelayRecord(TDataSet &row);
// The same rule on a row's values: `version` and `keyVersion` are those the row is (or will
// be) stored under, which for a form's edit copy are not yet in the row.
bool IsMultiTmRelayRecord(double version, int keyVersion, int intVal1, double realVal5, double realVal8);

// A library key slot of an element row (1 to 4): KEY<n>CODE the packed key code,
// KEY<n>LIB the library (1 or 2 of the network's, 0 for none) and LIBKEY<n> the key name
// (at most 12 characters). Code 0 with library 0 is an empty slot.
struct TElementKeySlot {
  int32_t Code = 0;
  int Library = 0;
  QString KeyName;
  bool IsEmpty() const { return Code == 0 && Library == 0; }
};
inline constexpr int FirstElementKeySlot = 1;
inline constexpr int LastElementKeySlot = 4;
// A slot outside 1 to 4 raises ELibraryTables; so does a library other than 0, 1 or 2.
TElementKeySlot ReadElementKeySlot(TDataSet &row, int slot);
// Writes the slot into the row being edited (the name cut to 12 characters).
void WriteElementKeySlot(TDataSet &row, int slot, const TElementKeySlot &key);
