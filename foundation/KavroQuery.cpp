/*
 * Finds single rows in a network's working tables and in the user table. Each class builds its SQL
 * around a table name made from the network and state ids, and the values follow as parameters. A
 * locate closes the query, sets the parameters, opens it again and notes whether a row came back;
 * the accessors then read either that open row or the copies taken from it. So a locate has to
 * come before the accessors, and moving to another row changes what the row readers give.
 */
#include "foundation/KavroQuery.h"

#include "foundation/ElementTypes.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "platform/tables/Field.h"

#include <QStringList>

namespace {

// Parameter names, which must match the ":TC", ":SN" and ":EN" markers written out in the SQL
// below.
const QString TC = QStringLiteral("TC");
const QString SN = QStringLiteral("SN");
const QString EN = QStringLiteral("EN");

// The field of an element row that tells which variant of its kind the element is.
struct TVariantField {
  int Typecode;
  const char *Field;
};
// A type code that is not in this table, and is not the synchronous machine's, gets variant 0.
constexpr TVariantField VariantFields[] = {{6, "INTVAL3"}, {7, "INTVAL1"}, {11, "INTVAL1"}, {14, "INTVAL1"}};
constexpr int SynchronousMachine = 8;

} // namespace

// ---- TKavroQuery ----------------------------------------------------------------------

TKavroQuery::TKavroQuery() : TQelQuery(WorkingDBAlias) {}

// ---- TQuery_NT ------------------------------------------------------------------------

TQuery_NT::TQuery_NT(int ANetworkID) {
  // Must be set before GetTableName is called, since the table name is made from it.
  FNetworkID = ANetworkID;
  // The first query fetches the names of the network record, which are copied because the row is
  // closed again. The second SQL then replaces it and stays prepared, so each LocateDataState only
  // has to set one parameter.
  SetSQL(QStringList{"SELECT", "  *", "FROM", GetTableName(), "WHERE", "  (STATEID=0) AND", "  (RECTYPE=1)"});
  Open();
  FNetworkName = FieldByName(QStringLiteral("NAME")).AsString();
  FLibraryName1 = FieldByName(QStringLiteral("LIBRARY_1")).AsString();
  FLibraryName2 = FieldByName(QStringLiteral("LIBRARY_2")).AsString();
  Close();
  SetSQL(QStringList{"SELECT", "  *", "FROM", GetTableName(), "WHERE", "  (STATEID=:DsID) AND", "  (RECTYPE=2)"});
  Prepare();
}

QString TQuery_NT::GetTableName() const { return WorkingTableName(TNetworkTableKind::NT, FNetworkID); }

// The copied fields are set after the check, so when this raises they still describe the data
// state found before.
void TQuery_NT::LocateDataState(int AStateID) {
  Close();
  ParamByName(QStringLiteral("DsID")).SetAsInteger(AStateID);
  Open();
  if (RecordCount() == 0)
    throw EQuery(QStringLiteral("TQuery_NT.LocateDataState: Unable to locate data state: ") + QString::number(AStateID));
  FDataStateID = AStateID;
  FParentStateID = FieldByName(QStringLiteral("PSTATE")).AsInteger();
  FChangeID = FieldByName(QStringLiteral("Change_ID")).AsString();
  FRecordDate = FieldByName(QStringLiteral("RecDate")).AsDateTime();
}

// Reads the open row, not a copy, so LocateDataState must have succeeded first; the constructor
// leaves the query closed.
QString TQuery_NT::DataStateName() { return FieldByName(QStringLiteral("NAME")).AsString(); }

float TQuery_NT::BaseMVA() { return float(FieldByName(QStringLiteral("BASE")).AsFloat()); }

// ---- TQuery_S, TQuery_SS, TQuery_SR ----------------------------------------------------

TQuery_S::TQuery_S(int ANetworkID, int ADataStateID) : FDataStateID(ADataStateID) { FNetworkID = ANetworkID; }

// Leaves the query closed so that the caller can add conditions before opening it. The table name
// comes from the subclass; TQuery_S itself has only the empty one.
void TQuery_S::SetStudySQL(int AStudyType, int AStudySeq) {
  Close();
  SetSQL(QStringList{"SELECT", "  *", "FROM", GetTableName(), "WHERE", "  (NETID=:NetID) AND",
                     "  (STATEID=:StateID) AND", "  (STUDYTYPE=:SType) AND", "  (STUDYSEQ=:SSeq) AND",
                     "  (RECTYPE=0)"});
  ParamByName(QStringLiteral("NetID")).SetAsInteger(FNetworkID);
  ParamByName(QStringLiteral("StateID")).SetAsInteger(FDataStateID);
  ParamByName(QStringLiteral("SType")).SetAsInteger(AStudyType);
  ParamByName(QStringLiteral("SSeq")).SetAsInteger(AStudySeq);
}

QString TQuery_SS::GetTableName() const { return WorkingTableName(TNetworkTableKind::SS, FNetworkID, FDataStateID); }

// The row stays open after a hit, for the caller to read its fields.
bool TQuery_SS::LocateStudy(int AStudyType, int AStudySeq) {
  SetStudySQL(AStudyType, AStudySeq);
  Open();
  FStudyFound = RecordCount() > 0;
  return FStudyFound;
}

QString TQuery_SR::GetTableName() const { return WorkingTableName(TNetworkTableKind::SR, FNetworkID, FDataStateID); }

bool TQuery_SR::LocateStudy(int AStudyType, int AStudySeq, int AStudyStage) {
  SetStudySQL(AStudyType, AStudySeq);
  // The condition can simply be appended because the SQL ends inside its WHERE clause. It must be
  // there before the SStage parameter is set, and before Open.
  AddSQL(QStringLiteral("AND (STUDYSTAGE=:SStage)"));
  ParamByName(QStringLiteral("SStage")).SetAsInteger(AStudyStage);
  Open();
  FStudyFound = RecordCount() > 0;
  return FStudyFound;
}

// ---- TQuery_KAVRO ---------------------------------------------------------------------

TQuery_KAVRO::TQuery_KAVRO(int ANetID, int AStateID)
    : TQuery(WorkingDBAlias), FNetID(ANetID), FStateID(AStateID) {}

// The row set is closed before the statement behind it is released.
TQuery_KAVRO::~TQuery_KAVRO() {
  Close();
  if (Prepared())
    Unprepare();
}

// The variant is read from the current row, so the query must still be open on the located
// element.
QString TQuery_KAVRO::TypecodeAsString() {
  if (!FElementFound)
    return QString();
  return ElementKindName(FTypecode, *this);
}

QString ElementKindName(int ATypecode, TDataSet &ARow) {
  int variant = 0;
  if (ATypecode == SynchronousMachine) {
    // A 10 in INTVAL4 takes precedence; any other value hands the choice to INTVAL1. With INTVAL4
    // = 10 and INTVAL1 = 2 the variant is 10, with INTVAL4 = 3 and INTVAL1 = 2 it is 2.
    variant = ARow.FieldByName(QStringLiteral("INTVAL4")).AsInteger();
    if (variant != 10)
      variant = ARow.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  } else {
    for (const TVariantField &v : VariantFields)
      if (v.Typecode == ATypecode)
        variant = ARow.FieldByName(QLatin1String(v.Field)).AsInteger();
  }
  return ElementTypeName(ATypecode, variant);
}

// ---- TQuery_ED ------------------------------------------------------------------------

TQuery_ED::TQuery_ED(int ANetID, int AStateID, bool ARaiseErrorIfNotFound)
    : TQuery_KAVRO(ANetID, AStateID), FRaiseErrorIfNotFound(ARaiseErrorIfNotFound) {
  // Prepares the search by number at once, so the first LocateElement by number needs no rebuild.
  // Inside a constructor GetTableName is this class's own, even for a derived object.
  SetLocateSQL(QStringLiteral("(SEQNO=:SN)"), lmSeqNo);
}

QString TQuery_ED::GetTableName() const { return WorkingTableName(TNetworkTableKind::ED, FNetID, FStateID); }

// ACondition becomes part of the SQL text, so it should hold a parameter marker and never a value.
// AMode must match it, because LocateElement trusts the mode to decide whether the SQL still fits.
void TQuery_ED::SetLocateSQL(const QString &ACondition, TQuery_EDLocateMode AMode) {
  Close();
  if (Prepared())
    Unprepare();
  SetSQL(QStringList{"SELECT", "  *", "FROM", GetTableName(), "WHERE", "  (TYPECODE=:TC) AND",
                     ACondition + QStringLiteral(" AND"), "  (RECTYPE=0)"});
  Prepare();
  FLocateMode = AMode;
}

void TQuery_ED::LocateElement(int ATypecode, int ASeqno) {
  if (FLocateMode == lmElementName)
    SetLocateSQL(QStringLiteral("(SEQNO=:SN)"), lmSeqNo);
  // The reduced code is what the table is searched for and what Typecode() returns afterwards, not
  // the code passed in.
  FTypecode = BaseTypecode(ATypecode, false);
  FSeqNo = ASeqno;
  Close();
  ParamByName(TC).SetAsInteger(FTypecode);
  ParamByName(SN).SetAsInteger(FSeqNo);
  Open();
  // Noted before the raise, so ElementFound() is right even for a caller that catches the
  // exception.
  FElementFound = RecordCount() != 0;
  if (!FElementFound && FRaiseErrorIfNotFound)
    throw EQuery(QStringLiteral("TQuery_ED.LocateElement: Unable to locate element: TC %1: SN %2")
                     .arg(ATypecode)
                     .arg(ASeqno));
}

// On a miss FSeqNo keeps its earlier value, so SeqNo() belongs to this element only when
// ElementFound() is true.
void TQuery_ED::LocateElement(int ATypecode, const QString &AElementName) {
  if (FLocateMode != lmElementName)
    SetLocateSQL(QStringLiteral("(ELEMENT_NAME=:EN)"), lmElementName);
  FTypecode = BaseTypecode(ATypecode, false);
  Close();
  ParamByName(TC).SetAsInteger(FTypecode);
  ParamByName(EN).SetAsString(AElementName);
  Open();
  FElementFound = RecordCount() != 0;
  if (FElementFound) {
    FSeqNo = FieldByName(QStringLiteral("SEQNO")).AsInteger();
    return;
  }
  if (FRaiseErrorIfNotFound)
    throw EQuery(QStringLiteral("TQuery_ED.LocateElement: Unable to locate element: TC %1: EN ").arg(ATypecode) +
                 AElementName);
}

int TQuery_ED::Busbar1() { return FieldByName(QStringLiteral("BUSBAR1")).AsInteger(); }

int TQuery_ED::Busbar2() { return FieldByName(QStringLiteral("BUSBAR2")).AsInteger(); }

QString TQuery_ED::Description() { return FieldByName(QStringLiteral("DESCRIPTION")).AsString(); }

QString TQuery_ED::ElementName() {
  if (!FElementFound)
    return QString();
  if (FTypecode == tcWinding1 || FTypecode == tcWinding2) {
    // A separate query finds the transformer under the winding's own sequence number, so the row
    // open here is not moved. It takes over the ampersand setting and its result is returned as it
    // is, so "A&B" becomes "A&&B" once and not twice.
    TQuery_ED transformer(FNetID, FStateID, FRaiseErrorIfNotFound);
    transformer.SetPrefixAmpersandInElementName(FPrefixAmpersandInElementName);
    transformer.LocateElement(tcTransformer, FSeqNo);
    return transformer.ElementName();
  }
  const QString name = FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
  return FPrefixAmpersandInElementName ? DoubleAmpersands(name) : name;
}

// ---- TQuery_ER ------------------------------------------------------------------------

TQuery_ER::TQuery_ER(int ANetID, int AStateID, int AStudyType, int AStudySeq, int AStudyStage)
    : TQuery_KAVRO(ANetID, AStateID) {
  SetSQL(QStringList{"SELECT * FROM " + GetTableName(), "WHERE (TYPECODE=:TC)", "AND (SEQNO=:SN)",
                     "AND (RECTYPE=0)", "AND (STUDYTYPE=:SType)", "AND (STUDYSEQ=:SSeq)",
                     "AND (STUDYSTAGE=:SStage)"});
  Prepare();
  // The study is fixed for the life of the object; LocateElement changes just the type code and
  // sequence number.
  ParamByName(QStringLiteral("SType")).SetAsInteger(AStudyType);
  ParamByName(QStringLiteral("SSeq")).SetAsInteger(AStudySeq);
  ParamByName(QStringLiteral("SStage")).SetAsInteger(AStudyStage);
}

QString TQuery_ER::GetTableName() const { return WorkingTableName(TNetworkTableKind::ER, FNetID, FStateID); }

// Never raises for a missing row; the caller tells a miss by the 0 returned or by ElementFound().
int TQuery_ER::LocateElement(int ATypecode, int ASeqno) {
  FTypecode = BaseTypecode(ATypecode, false);
  FSeqNo = ASeqno;
  Close();
  ParamByName(TC).SetAsInteger(FTypecode);
  ParamByName(SN).SetAsInteger(FSeqNo);
  Open();
  const int count = RecordCount();
  FElementFound = count != 0;
  return count;
}

// ---- TUserProfileQuery ----------------------------------------------------------------

TUserProfileQuery::TUserProfileQuery(const QString &ADatabaseName, int AProfileNumber) : TQelQuery(ADatabaseName) {
  // The row is open when construction ends; a profile number without a row leaves an empty result.
  SetSQL(QStringList{"SELECT", "  *", "FROM", "kavrouser.db", "WHERE", "  PROFILE_NUMBER=:ProfileNumber"});
  ParamByName(QStringLiteral("ProfileNumber")).SetAsInteger(AProfileNumber);
  Open();
}
