/*
 * Each cursor here opens its table and then searches the primary key or a named index for one row,
 * leaving itself on that row for the field reads that follow. The constructors only build the
 * table name and store the ids that later form the leading key values. For element tables, the
 * base LocateElement reduces the code and readies the table, and the subclass then runs its own
 * FindKey. A locate must therefore come before any field is read.
 */
#include "foundation/KavroDBTables.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "platform/tables/Field.h"

#include <QVariantList>

namespace {

constexpr int StateRecord = 2;

} // namespace

TTable_KAVRO::TTable_KAVRO(int ANetworkID, const QString &ATableName)
    : TTable(WorkingDBAlias, ATableName), FNetworkID(ANetworkID) {}

TTable_KAVRO::~TTable_KAVRO() { Close(); }

TTable_KAVRO_1::TTable_KAVRO_1(TNetworkTableKind AKind, int ANetworkID, int AStateID)
    : TTable_KAVRO(ANetworkID, WorkingTableName(AKind, ANetworkID, AStateID)), FPrefix(NetworkTableKindCode(AKind)),
      FStateID(AStateID) {}

// While held open, the first locate opens the table and starts the transaction; later ones find
// both in place and go straight to the search. When not held, the table is closed and opened on
// every call. FElementFound is left as it was: only the subclass's search sets it.
void TTable_KAVRO_1_1::LocateElement(int ATypecode, int ASeqno) {
  FTypecode = BaseTypecode(ATypecode, false);
  FSeqNo = ASeqno;
  if (!FHeldOpen || !Active()) {
    Close();
    Open();
  }
  if (FHeldOpen && !InTransaction())
    StartTransaction(true);
}

// Setting the flag takes no lock yet; the next locate does. Clearing it ends the read transaction
// with a rollback, which loses nothing because the holder edits no row. The table itself stays
// open until the next locate reopens it.
void TTable_KAVRO_1_1::SetHeldOpen(bool AValue) {
  FHeldOpen = AValue;
  if (!AValue && Active() && InTransaction())
    Rollback();
}

// ---- TTable_ED ------------------------------------------------------------------------

TTable_ED::TTable_ED(int ANetworkID, int AStateID) : TTable_KAVRO_1_1(TNetworkTableKind::ED, ANetworkID, AStateID) {
  SetIndexName(QStringLiteral("TCIndex"));
}

void TTable_ED::LocateElement(int ATypecode, int ASeqno) {
  // Must run before FindKey: it opens the table and sets FTypecode to the reduced code that the
  // key uses. The error below names the code as the caller passed it.
  TTable_KAVRO_1_1::LocateElement(ATypecode, ASeqno);
  FElementFound = FindKey({FTypecode, FSeqNo, 0, 0});
  if (!FElementFound && FRaiseErrorIfNotFound)
    throw Exception(
        QStringLiteral("TTable_ED.LocateElement: Unable to locate element: TC %1: SN %2").arg(ATypecode).arg(ASeqno));
}

QString TTable_ED::GetDescription() { return FieldByName(QStringLiteral("DESCRIPTION")).AsString(); }

QString TTable_ED::GetElementName() {
  if (!FElementFound)
    return QString();
  if (FTypecode == tcWinding1 || FTypecode == tcWinding2) {
    // A second cursor on the same table does the lookup, so this one stays on the winding's row.
    // It takes over both settings: with raising turned off, a missing transformer gives an empty
    // name through the test above.
    TTable_ED transformer(FNetworkID, FStateID);
    transformer.SetRaiseErrorIfNotFound(FRaiseErrorIfNotFound);
    transformer.SetPrefixAmpersandInElementName(FPrefixAmpersandInElementName);
    transformer.LocateElement(tcTransformer, FSeqNo);
    return transformer.GetElementName();
  }
  const QString name = FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
  return FPrefixAmpersandInElementName ? DoubleAmpersands(name) : name;
}

// ---- TTable_ER ------------------------------------------------------------------------

TTable_ER::TTable_ER(int ANetworkID, int AStateID, int AStudyType, int AStudySeq)
    : TTable_KAVRO_1_1(TNetworkTableKind::ER, ANetworkID, AStateID), FStudyType(AStudyType), FStudySeq(AStudySeq) {}

// This overload hides the inherited two-argument one, which would open the table without searching
// it. The study type and sequence come from the constructor and the stage from the call, so one
// cursor can step through the stages of its study.
void TTable_ER::LocateElement(int ATypecode, int ASeqno, int AStudyStage) {
  TTable_KAVRO_1_1::LocateElement(ATypecode, ASeqno);
  FElementFound =
      FindKey({FNetworkID, FStateID, FStudyType, FStudySeq, AStudyStage, FTypecode, FSeqNo, 0, 0});
  if (!FElementFound && FRaiseErrorIfNotFound)
    throw Exception(QStringLiteral("TTable_ER.LocateElement: Unable to locate element: TC %1: SN %2: SType %3: "
                                   "SSeq %4: SStage %5")
                        .arg(ATypecode)
                        .arg(ASeqno)
                        .arg(FStudyType)
                        .arg(FStudySeq)
                        .arg(AStudyStage));
}

// ---- TTable_SS, TTable_SR, TTable_NT --------------------------------------------------

TTable_SS::TTable_SS(int ANetworkID, int AStateID) : TTable_KAVRO_1(TNetworkTableKind::SS, ANetworkID, AStateID) {}

// Unlike the element tables, a miss raises in every case, so a normal return means the cursor is
// on the row.
void TTable_SS::LocateRecord(int AStudyType, int AStudySeq, int ARecType) {
  Close();
  Open();
  if (!FindKey({FNetworkID, FStateID, AStudyType, AStudySeq, ARecType}))
    throw Exception(QStringLiteral("TTable_SS.LocateRecord: Unable to locate record: SType %1: SSeq %2: RT %3")
                        .arg(AStudyType)
                        .arg(AStudySeq)
                        .arg(ARecType));
}

TTable_SR::TTable_SR(int ANetworkID, int AStateID) : TTable_KAVRO_1(TNetworkTableKind::SR, ANetworkID, AStateID) {}

void TTable_SR::LocateRecord(int AStudyType, int AStudySeq, int AStudyStage) {
  Close();
  Open();
  if (!FindKey({FNetworkID, FStateID, AStudyType, AStudySeq, AStudyStage, 0}))
    throw Exception(QStringLiteral("TTable_SR.LocateRecord: Unable to locate record: SType %1: SSeq %2: Sstage %3")
                        .arg(AStudyType)
                        .arg(AStudySeq)
                        .arg(AStudyStage));
}

TTable_NT::TTable_NT(int ANetworkID) : TTable_KAVRO(ANetworkID, WorkingTableName(TNetworkTableKind::NT, ANetworkID)) {}

void TTable_NT::LocateStateRecord(int ADataStateID) {
  Close();
  Open();
  if (!FindKey({FNetworkID, ADataStateID, StateRecord}))
    throw Exception(QStringLiteral("TTable_NT.LocateStateRecord: Unable to locate record: NetID %1: DSID %2")
                        .arg(FNetworkID)
                        .arg(ADataStateID));
}
