/*
 * Loads a circuit breaker with its phase and earth trip units from the network tables and compares
 * them with the breaker's library record. LocateElement must run first, since it fills the stored
 * values and drops the library data of the breaker before. The library record is then read on
 * first need and shared by the rated current and the trip-unit check. A disagreement ends in an
 * ECbNetData exception whose text names the item concerned.
 */
#include "network/CbNetData.h"

#include "foundation/ElementTypes.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/CbLibData.h"

namespace {

[[noreturn]] void TripUnitsInconsistent(const QString &item) {
  throw ECbNetData(QStringLiteral("The ") + item + QStringLiteral(" used by this circuit breaker ") +
                   QStringLiteral("is inconsistent with that in the library. Perhaps the library data ") +
                   QStringLiteral("has changed. You will need to edit the trip unit information before ") +
                   QStringLiteral("a protection study can be performed."));
}

// The stored trip unit must name the combination's key and one of its ratings; a trip unit
// without a library key is not checked.
void CheckTripUnit(const TCbNetTripUnit &stored, const TTripUnit &library, const TTuRatingColl *ratings,
                   const QString &item) {
  if (!stored.HasLibraryKey)
    return;
  // Just the upper 16 bits of the stored key code take part, so the stored version in the lower 16
  // bits has no say here.
  if (stored.KeyId() != library.KeyId())
    TripUnitsInconsistent(item);
  // A combination without a rating collection counts as a mismatch, the same as a rating that the
  // collection lacks.
  if (!ratings || !ratings->ContainsValue(stored.Rating))
    TripUnitsInconsistent(QStringLiteral("rating for the ") + item);
}

} // namespace

TCbNetTripUnit::TCbNetTripUnit(int netId, int stateId) : TQuery_ED(netId, stateId, true) {
  Close();
  if (Prepared())
    Unprepare();
  SetSQL(QStringList{QStringLiteral("SELECT *"), QStringLiteral("FROM ") + GetTableName(),
                     QStringLiteral("WHERE (TYPECODE=%1)").arg(tcProtectionDevice),
                     QStringLiteral("AND (PARENTTC=%1)").arg(tcSwitch), QStringLiteral("AND (INTVAL1 IN (17,18,19))"),
                     QStringLiteral("AND (INTVAL4=:ElemInd)"), QStringLiteral("AND (PARENTSEQ=:CbSeqNo)")});
  // The statement is prepared once here; LocateElement then only binds new parameters and reopens
  // it, so one object can serve many breakers.
  Prepare();
  FTypecode = tcProtectionDevice;
}

void TCbNetTripUnit::LocateElement(int cbSeqNo, int elemInd) {
  Close();
  ParamByName(QStringLiteral("CbSeqNo")).SetAsInteger(cbSeqNo);
  ParamByName(QStringLiteral("ElemInd")).SetAsInteger(elemInd);
  Open();
  if (RecordCount() == 0) {
    // Cleared before the throw, while the key, rating and subclass are assigned only once a row
    // has been found.
    FElementFound = false;
    throw EQuery(QStringLiteral("TCbNetTripUnit.LocateElement: Unable to find trip unit: CbSeqNo %1: ElemInd %2")
                     .arg(cbSeqNo)
                     .arg(elemInd));
  }
  const auto value = [this](const char *field) { return int32_t(FieldByName(QLatin1String(field)).AsInteger()); };
  ElemInd = value("INTVAL4");
  FSeqNo = value("SEQNO");
  KeyLib = value("KEY1LIB");
  KeyCode = value("KEY1CODE");
  // Both parts must be positive: library 2 with code 0 counts as no key, and CheckTripUnit then
  // skips this unit.
  HasLibraryKey = KeyLib > 0 && KeyCode > 0;
  Rating = float(FieldByName(QStringLiteral("REALVAL2")).AsFloat());
  Subclass = value("INTVAL1");
  FElementFound = true;
}

TCbNetData::TCbNetData(int netId, int stateId)
    : TQuery_ED(netId, stateId, true), PhaseTripUnit(std::make_unique<TCbNetTripUnit>(netId, stateId)),
      EarthTripUnit(std::make_unique<TCbNetTripUnit>(netId, stateId)) {}

TCbNetData::~TCbNetData() = default;

void TCbNetData::LocateElement(int seqNo) {
  TQuery_ED::LocateElement(tcSwitch, seqNo);
  // CreateLibData returns at once while LibData is set, so without this reset the next breaker
  // would be compared with the previous one's library record.
  LibData.reset();
  ShuntTripFitted = FieldByName(QStringLiteral("INTVAL4")).AsInteger() == 1;
  TripUnitId = FieldByName(QStringLiteral("INTVAL5")).AsInteger();
  HasTripUnit = TripUnitId > 0;
  // Either call throws when its row is missing; a missing phase unit therefore ends the routine
  // before the earth unit is looked up.
  PhaseTripUnit->LocateElement(seqNo, TCbNetTripUnit::PhaseIndex);
  EarthTripUnit->LocateElement(seqNo, TCbNetTripUnit::EarthIndex);
}

void TCbNetData::CreateLibData() {
  if (LibData)
    return;
  if (!ElementFound())
    throw Exception(QStringLiteral("TCbNetData.CreateLibData: Use LocateElement before calling this routine."));
  const int32_t keyCode = FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
  TNetLibrary library(NetID());
  library.LocateKey(FieldByName(QStringLiteral("KEY1LIB")).AsInteger(), keyCode, 0);
  auto data = std::make_unique<TCbLibData>();
  // The key code holds the id in its upper half and the version in its lower: 196610 (0x00030002)
  // gives id 3 and version 2. The unsigned cast keeps a set top bit from being spread by the
  // shift.
  data->LoadFromLibrary(*library.CurrentKeyTable, *library.CurrentDataTable, int(uint32_t(keyCode) >> 16),
                        keyCode & 0xFFFF, library.LibraryFolder);
  // Handed over only after loading has succeeded, so a load that throws leaves LibData empty and a
  // later call tries again.
  LibData = std::move(data);
}

TCbLibData &TCbNetData::GetLibData() {
  CreateLibData();
  return *LibData;
}

float TCbNetData::GetRatedCurrent() { return float(GetLibData().RatedCurrent); }

float TCbNetData::GetSensorRating() { return float(FieldByName(QStringLiteral("REALVAL1")).AsFloat()); }

void TCbNetData::GetValue1Text(QString &text) {
  const bool value = ElementFound() && !FieldByName(QStringLiteral("REALVAL1")).IsNull();
  text = value ? FloatToGeneral5(FieldByName(QStringLiteral("REALVAL1")).AsFloat()) : QString();
}

void TCbNetData::CheckTripUnits() {
  // A breaker with no trip unit selected passes without its library record being read.
  if (!ElementFound() || !HasTripUnit)
    return;
  CreateLibData();
  const int index = LibData->TripUnits.IndexOfId(TripUnitId);
  if (index < 0)
    TripUnitsInconsistent(QStringLiteral("selected trip unit"));
  TCbTripUnit &combination = *LibData->TripUnits.GetItem(index);
  const TTuRatingColl *ratings = combination.GetRatingColl();
  // Phase comes first, so when both units disagree the exception names the phase one.
  CheckTripUnit(*PhaseTripUnit, combination.Phase, ratings, QStringLiteral("phase protection"));
  CheckTripUnit(*EarthTripUnit, combination.Earth, ratings, QStringLiteral("earth protection"));
}
