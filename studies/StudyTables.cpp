/*
 * Keeps open what a study reads its network from: four cursors on one element table, up to two
 * libraries and a prepared neutral-earth query. The cursors and the query are made on first use,
 * while the libraries wait for OpenNetworkLibraries. SetKey drops whatever depends on the part of
 * the key that changed, and later calls open it again under the new key. Library look-ups all pass
 * through LocateKeyRecord, which leaves the library's cursors on the record for the caller to
 * read.
 */
#include "studies/StudyTables.h"

#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/NetLibrary.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <initializer_list>
#include <utility>

TStudyTables::TStudyTables(int networkId, int dataStateId) : FNetworkId(networkId), FDataStateId(dataStateId) {}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them.
TStudyTables::~TStudyTables() = default;

void TStudyTables::SetKey(int networkId, int dataStateId) {
  // The libraries belong to the network, so a change of data state alone keeps them open. Both
  // tests must come before the new key is stored.
  if (networkId != FNetworkId) {
    FreeNetworkLibraries();
    FLibraryNames.reset();
  }
  if (networkId != FNetworkId || dataStateId != FDataStateId) {
    CloseElementTables();
    // The query has the old table's name in its text, so it must be built again, not just rebound.
    FNeutralQuery.reset();
  }
  FNetworkId = networkId;
  FDataStateId = dataStateId;
}

void TStudyTables::OpenElementTables() {
  const QString name = WorkingTableName(TNetworkTableKind::ED, FNetworkId, FDataStateId);
  // Each cursor is replaced by a new object, so references obtained earlier from the accessors no
  // longer hold.
  for (std::unique_ptr<TTable> *table :
       {&FElementDataTable, &FElementLookupTable, &FSubElementTable, &FEmbeddedElementTable}) {
    *table = std::make_unique<TTable>(QString(WorkingDBAlias), name);
    (*table)->SetReadOnly(true);
    (*table)->SetIndexName(QStringLiteral("TCIndex"));
    // Each kind of element reads a few of the many fields of a row.
    (*table)->SetReadFieldsOnDemand(true);
    (*table)->Open();
  }
}

bool TStudyTables::ElementTablesOpen() const { return FElementDataTable && FElementDataTable->Active(); }

// The other three cursors stay as they are. If one of them is asked for while not open, Opened
// replaces all four, this one included.
void TStudyTables::OpenLookupTable() {
  FElementLookupTable =
      std::make_unique<TTable>(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, FNetworkId, FDataStateId));
  FElementLookupTable->SetReadOnly(true);
  FElementLookupTable->SetIndexName(QStringLiteral("TCIndex"));
  FElementLookupTable->Open();
}

TTable &TStudyTables::Opened(std::unique_ptr<TTable> &cursor) {
  if (!cursor || !cursor->Active())
    OpenElementTables();
  // The argument refers to the member itself, so this yields the new table after a reopening.
  return *cursor;
}

TTable &TStudyTables::ElementDataTable() { return Opened(FElementDataTable); }
TTable &TStudyTables::ElementLookupTable() { return Opened(FElementLookupTable); }
TTable &TStudyTables::SubElementTable() { return Opened(FSubElementTable); }
TTable &TStudyTables::EmbeddedElementTable() { return Opened(FEmbeddedElementTable); }

void TStudyTables::OpenNetworkLibraries() {
  // The names are kept until the network changes, so freeing and reopening the libraries does not
  // build them again.
  if (!FLibraryNames)
    FLibraryNames = std::make_unique<TLibraryNames>(FNetworkId);
  for (int i = 1; i <= FLibraryNames->Count(); ++i) {
    auto library = std::make_unique<TLibDBTables>();
    if (!library->OpenLibraryTables(FLibraryNames->GetFileName(i), FLibraryNames->GetPath(i), false, true, false,
                                    false))
      throw EStudyAbort(QStringLiteral("The library ") + FLibraryNames->GetFullName(i) +
                        QStringLiteral(" could not be opened."));
    // Names count from 1 and the array from 0. A library is stored only once open; when one fails,
    // those before it stay open.
    FLibraryTables[i - 1] = std::move(library);
  }
}

void TStudyTables::FreeNetworkLibraries() {
  for (std::unique_ptr<TLibDBTables> &library : FLibraryTables)
    library.reset();
}

TLibDBTables *TStudyTables::LibraryTables(int index) const {
  return index == 1 || index == 2 ? FLibraryTables[index - 1].get() : nullptr;
}

TTable &TStudyTables::LocateLibraryKey(int library, int keyCode, int recNumber) {
  // For example, key code 196618 is 3 * 65536 + 10: key id 3, version 10. The mask after the shift
  // removes the sign bits a negative code would bring in.
  const int keyId = (keyCode >> 16) & 0xFFFF;
  const int keyVersion = keyCode & 0xFFFF;
  if (!LocateKeyRecord(library, keyId, keyVersion, recNumber))
    throw EStudyMainForm(
        QStringLiteral("TStudyMainForm.LocateLibraryKey: Unable to locate record (%1,%2)").arg(keyId).arg(keyVersion));
  return LibraryTables(library)->DataTable();
}

// Takes the key from the look-up cursor's current row, so the caller positions that cursor first.
int TStudyTables::ElementKeyValue(int recNumber, const char *column, int notFound) {
  TTable &lookup = ElementLookupTable();
  const int keyCode = lookup.FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
  const int library = lookup.FieldByName(QStringLiteral("KEY1LIB")).AsInteger();
  if (!LocateKeyRecord(library, (keyCode >> 16) & 0xFFFF, keyCode & 0xFFFF, recNumber))
    return notFound;
  return LibraryTables(library)->DataTable().FieldByName(QLatin1String(column)).AsInteger();
}

bool TStudyTables::LocateKeyRecord(int library, int keyId, int keyVersion, int recNumber) {
  TLibDBTables *tables = LibraryTables(library);
  if (!tables)
    return false;
  TTable &keys = tables->KeyTable();
  TTable &data = tables->DataTable();
  // True when the cursor is open, browsing, not past the end, and its row has all the given
  // values.
  const auto standsOn = [](TTable &table, std::initializer_list<std::pair<const char *, int>> values) {
    if (!table.Active() || table.State() != TDataSetState::dsBrowse || table.Eof())
      return false;
    for (const auto &[column, value] : values)
      if (table.FieldByName(QLatin1String(column)).AsInteger() != value)
        return false;
    return true;
  };
  // Both cursors must match, because callers may read from either; if one is elsewhere, the full
  // search places them.
  if (standsOn(keys, {{"KEYID", keyId}}) &&
      standsOn(data, {{"KEYID", keyId}, {"KEYVERSION", keyVersion}, {"RECNUMBER", recNumber}}))
    return true;
  return tables->LocateKeyRecord(keyId, keyVersion, recNumber);
}

TQuery &TStudyTables::NeutralQuery() {
  // Prepared once per key; the caller binds PTc and PSeq and opens it for each parent.
  if (!FNeutralQuery) {
    FNeutralQuery = std::make_unique<TQuery>(QString(WorkingDBAlias));
    FNeutralQuery->SetSQL(
        QStringList{QStringLiteral("SELECT * FROM ") +
                        SqlIdentifier(WorkingTableName(TNetworkTableKind::ED, FNetworkId, FDataStateId)),
                    QStringLiteral("WHERE (PARENTTC=:PTc)"), QStringLiteral("AND (PARENTSEQ=:PSeq)"),
                    QStringLiteral("AND (TYPECODE=") + QString::number(tcNeutralEarth) + QLatin1Char(')'),
                    QStringLiteral("ORDER BY STATEID DESC, RECTYPE DESC")});
    FNeutralQuery->Prepare();
  }
  return *FNeutralQuery;
}

void TStudyTables::CloseElementTables() {
  for (std::unique_ptr<TTable> *table :
       {&FElementDataTable, &FElementLookupTable, &FSubElementTable, &FEmbeddedElementTable})
    if (*table)
      (*table)->Close();
}

// The key and the library names stay, so the cursors and the query come back on next use, but the
// libraries need OpenNetworkLibraries again.
void TStudyTables::Close() {
  CloseElementTables();
  FNeutralQuery.reset();
  FreeNetworkLibraries();
}
