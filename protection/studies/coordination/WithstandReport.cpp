#include "protection/studies/coordination/WithstandReport.h"

#include "engines/galdric/GaldricRecords.h"
#include "foundation/ElementTypes.h"
#include "foundation/NetworkTableNames.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/models/core/WithstandCurve.h"
#include "protection/studies/coordination/PostProtection.h"
#include "studies/StudyResultWriter.h"

#include <QProgressBar>

#include <algorithm>
#include <array>

namespace {

int64_t ItemKey(int typeCode, int seqNo) { return (int64_t(typeCode) << 32) | uint32_t(seqNo); }

// The stored worst result of a cable: REALVAL1, INTVAL1, INTVAL2.
struct __attribute__((packed)) TWorstResultRec {
  float Percentage;
  int32_t Status;
  int32_t FaultIndex;
};
constexpr TResultDescriptor WorstResultColumns[] = {{rkFloat, 1}, {rkInteger, 1}, {rkInteger, 2}};

} // namespace

bool TWithstandReportItem::HasWithstandData() const { return FCurve.Defined; }

// --- The collection ---

TWithstandReportColl::TWithstandReportColl(int networkId, QProgressBar *progress, int stateId)
    : TqvBaseColl(30, NoMaximumItems), FProgress(progress), FNetworkId(networkId), FStateId(stateId),
      FCharacteristics(std::make_unique<TWithstandCurveColl>(networkId)) {
  SetDescription(QStringLiteral("Withstand report"));
}

TWithstandReportColl::~TWithstandReportColl() {
  // The items refer to the characteristics: they go first.
  FClearCharacteristics = false;
  TqvBaseColl::Clear();
}

void TWithstandReportColl::Clear() {
  TqvBaseColl::Clear();
  if (FClearCharacteristics)
    FCharacteristics->Clear();
}

void TWithstandReportColl::StartProgress(int maximum) {
  if (!FProgress)
    return;
  FProgress->setRange(0, std::max(1, maximum));
  FProgress->setValue(0);
  FProgress->show();
}

void TWithstandReportColl::StepProgress() {
  if (FProgress)
    FProgress->setValue(FProgress->value() + 1);
}

void TWithstandReportColl::EndProgress() {
  if (!FProgress)
    return;
  FProgress->hide();
  FProgress->setValue(0);
}

void TWithstandReportColl::Load(int typeCode) {
  if (!ItemClass)
    throw EWithstandReport(QStringLiteral("TWithstandReportColl.Load: report item class is not defined."));
  LoadCharacteristics(typeCode);
  BuildItems();
}

void TWithstandReportColl::LoadCharacteristics(int typeCode) {
  Clear();
  TQuery rows{QString(WorkingDBAlias)};
  rows.SetSQL(QStringList{QStringLiteral("SELECT * FROM ") +
                              SqlIdentifier(WorkingTableName(TNetworkTableKind::ED, FNetworkId, FStateId)),
                          QStringLiteral("WHERE (TYPECODE=:TypeCode)"), QStringLiteral("AND (RECTYPE=0)")});
  rows.ParamByName(QStringLiteral("TypeCode")).SetAsInteger(typeCode);
  rows.Open();
  // The bar is put away on every path: a failing row leaves no bar standing.
  struct TEnd {
    TWithstandReportColl &Coll;
    ~TEnd() { Coll.EndProgress(); }
  } end{*this};
  StartProgress(rows.RecordCount());
  for (rows.First(); !rows.Eof(); rows.Next()) {
    FCharacteristics->Add(rows);
    StepProgress();
  }
}

void TWithstandReportColl::BuildItems() {
  FClearCharacteristics = false;
  struct TRestore {
    TWithstandReportColl &Coll;
    ~TRestore() {
      Coll.FClearCharacteristics = true;
      Coll.EndProgress();
    }
  } restore{*this};
  Clear();
  StartProgress(FCharacteristics->Count());
  for (int i = 0; i < FCharacteristics->Count(); ++i) {
    TWithstandCurve &curve = *FCharacteristics->GetItem(i);
    if (FIncludeAll || curve.Defined)
      AddItem(ItemClass(curve));
    StepProgress();
  }
}

void TWithstandReportColl::SetIncludeAll(bool includeAll) {
  if (includeAll == FIncludeAll)
    return;
  FIncludeAll = includeAll;
  if (ItemClass)
    BuildItems();
}

// --- The fault survey's variant ---

float TWithstandReportItem_ProtAnalyser::GetPercentage() const { return Curve().WithstandUsed[0]; }

uint8_t TWithstandReportItem_ProtAnalyser::GetStatus() const { return uint8_t(Curve().Status[0]); }

int TWithstandReportItem_ProtAnalyser::GetFaultIndex() const { return Curve().ResultIndex; }

void TWithstandReportItem_ProtAnalyser::UpdateFromCableResult(const galdric::TCableResultRec &result, int faultIndex) {
  const int statuses[3] = {result.WithstandStatus[0], result.WithstandStatus[1], result.WithstandStatus[2]};
  const float percentages[3] = {result.WithstandUsed[0], result.WithstandUsed[1], result.WithstandUsed[2]};
  Curve().AccumulateWorst(statuses, percentages, faultIndex);
}

TWithstandReportColl_ProtAnalyser::TWithstandReportColl_ProtAnalyser(int networkId, QProgressBar *progress, int stateId)
    : TWithstandReportColl(networkId, progress, stateId) {
  ItemClass = [](TWithstandCurve &curve) { return std::make_unique<TWithstandReportItem_ProtAnalyser>(curve); };
}

void TWithstandReportColl_ProtAnalyser::BuildItems() {
  FIndex.clear();
  TWithstandReportColl::BuildItems();
  FIndex.reserve(size_t(Count()));
  for (int i = 0; i < Count(); ++i) {
    auto *item = static_cast<TWithstandReportItem_ProtAnalyser *>(GetItem(i));
    FIndex.emplace(ItemKey(item->Curve().Typecode, item->Curve().SeqNo), item);
  }
}

TWithstandReportItem_ProtAnalyser *TWithstandReportColl_ProtAnalyser::FindItem(int typeCode, int seqNo) const {
  const auto found = FIndex.find(ItemKey(typeCode, seqNo));
  return found == FIndex.end() ? nullptr : found->second;
}

void TWithstandReportColl_ProtAnalyser::SaveResults(TTable &elementResults, TStudyResultWriter &writer) const {
  const TStudyResultKey kept = writer.Key;
  writer.Key.StudyType = SurveyStudyType;
  writer.Key.StudyStage = 0;
  struct TRestore {
    TStudyResultWriter &Writer;
    TStudyResultKey Key;
    ~TRestore() { Writer.Key = Key; }
  } restore{writer, kept};
  for (int i = 0; i < Count(); ++i) {
    const auto *item = static_cast<const TWithstandReportItem_ProtAnalyser *>(GetItem(i));
    const TWorstResultRec row{item->GetPercentage(), int32_t(item->GetStatus() & 127), item->GetFaultIndex()};
    if (!writer.StoreElementResult(elementResults, &row, item->Curve().Typecode, item->Curve().SeqNo,
                                   WorstResultColumns)) {
      elementResults.Cancel();
      throw EWithstandReport(QStringLiteral("The withstand result of cable %1 could not be stored.").arg(item->Curve().Name));
    }
    elementResults.Post();
  }
}

void LoadAnalyserWithstandResults(TWithstandReportColl &collection, int studySeq) {
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, collection.NetworkId(), collection.StateId()));
  if (!er.Exists())
    return;
  er.SetReadOnly(true);
  er.Open();
  TWithstandCurveColl &curves = collection.Characteristics();
  for (int i = 0; i < curves.Count(); ++i) {
    TWithstandCurve &curve = *curves.GetItem(i);
    if (er.FindKey({collection.NetworkId(), collection.StateId(), TWithstandReportColl_ProtAnalyser::SurveyStudyType,
                    studySeq, 0, curve.Typecode, curve.SeqNo, 0}))
      curve.LoadSummaryRow(er);
    if (QProgressBar *bar = collection.ProgressBar())
      bar->setValue(bar->value() + 1);
  }
}

// --- The protection study's variant ---

float TWithstandReportItem_ProtStudy::GetPercentage() const {
  return std::max({Curve().WithstandUsed[0], Curve().WithstandUsed[1], Curve().WithstandUsed[2]});
}

uint8_t TWithstandReportItem_ProtStudy::GetStatus() const {
  const std::array<int, 3> &s = Curve().Status;
  return std::min({uint8_t(s[0]), uint8_t(s[1]), uint8_t(s[2])});
}

TWithstandReportColl_ProtStudy::TWithstandReportColl_ProtStudy(int networkId, QProgressBar *progress, int stateId)
    : TWithstandReportColl(networkId, progress, stateId) {
  if (!PostProtectionStudy())
    throw EWithstandReport(
        QStringLiteral("TWithstandReportColl_ProtStudy.Create: The PostProtectionStudy object must be assigned."));
  ItemClass = [](TWithstandCurve &curve) { return std::make_unique<TWithstandReportItem_ProtStudy>(curve); };
}
