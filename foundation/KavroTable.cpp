/*
 * Opens a network's working tables as cursors and finds rows by key in them, where the query
 * classes use SQL. Table names are made from the ids given at construction.
 */
#include "foundation/KavroTable.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/NetworkTableNames.h"

#include <QVariantList>

TQelTable::TQelTable(const QString &ADatabaseName, const QString &ATableName) : TTable(ADatabaseName, ATableName) {}

// Closes while the object is still a TQelTable, before the base destructor runs.
TQelTable::~TQelTable() { Close(); }

TKavroTable::TKavroTable(const QString &ATableName) : TQelTable(WorkingDBAlias, ATableName) {}

namespace KavroTable {

TTable_NT::TTable_NT(int ANetworkID) : TKavroTable(WorkingTableName(TNetworkTableKind::NT, ANetworkID)) { Open(); }

TTable_ED::TTable_ED(int ANetworkID, int AStateID)
    : TKavroTable(WorkingTableName(TNetworkTableKind::ED, ANetworkID, AStateID)) {
  // Chosen before opening, because FindKey matches its values by position against this index.
  SetIndexName(QStringLiteral("TCIndex"));
  Open();
}

void TTable_ED::LocateElement(int ATypecode, int ASeqno) {
  if (!FindKey({ATypecode, ASeqno, 0, 0}))
    throw Exception(
        QStringLiteral("TTable_ED.LocateElement: unable to locate element: TC=%1; SN=%2").arg(ATypecode).arg(ASeqno));
}

TTable_SS::TTable_SS(int ANetworkID, int AStateID)
    : TKavroTable(WorkingTableName(TNetworkTableKind::SS, ANetworkID, AStateID)), FNetworkID(ANetworkID),
      FStateID(AStateID) {
  Open();
}

bool TTable_SS::LocateStudy(int AStudyType, int AStudySeq) {
  // The values follow the key's order, ending with record type 0; FFound always reflects the
  // latest search.
  FFound = FindKey({FNetworkID, FStateID, AStudyType, AStudySeq, 0});
  return FFound;
}

} // namespace KavroTable
