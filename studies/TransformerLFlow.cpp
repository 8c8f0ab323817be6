#include "studies/TransformerLFlow.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/LfStudyContext.h"

// --- Transformers ---------------------------------------------------------------------------

void TTransformerLFlow::FreeRecord() { FElement.reset(); }

bool TTransformerLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(row, [&] { FElement = ReadTransformer(FStudy, row); }, true);
}

bool TTransformerLFlow::PassRecord() { return PassInto(FElement, FStudy.Network.Transformers); }

bool TTransformerLFlow::StoreResults(TTable &er, int) {
  try {
    while (const TLfTxResult *result = FStudy.Module().GetTxResult()) {
      for (int w = 1; w <= 4; ++w) {
        const TLfWindingResult *winding = result->Windings[w - 1];
        if (!winding)
          continue;
        try {
          if (!FStudy.StoreElementResult(er, winding, 40 + w, result->Seqno, LfWindingResultSlots())) {
            er.Cancel();
            return false;
          }
          er.Post();
        } catch (const std::exception &e) {
          FStudy.ShowMessage(15, {}, MessageOf(e));
          return false;
        }
      }
    }
    return true;
  } catch (const std::exception &e) {
    FStudy.ShowMessage(16, {}, MessageOf(e));
    return false;
  }
}

// --- Tap changers ---------------------------------------------------------------------------

void TTapChangerLFlow::FreeRecord() { FElement.reset(); }

bool TTapChangerLFlow::BuildTapChanger(TDataSet &row) {
  return GuardBuild(row, [&] { FElement = ReadTapChanger(FStudy, row); }, true);
}

bool TTapChangerLFlow::PassRecord() { return PassInto(FElement, FStudy.Network.TapChangers); }

bool TTapChangerLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetTapResult(); }, LfTapResultSlots());
}

// --- The parent state's tap positions -------------------------------------------------------

namespace {

KAVRO_EXCEPTION(ELfParentMissing, Exception)


// The parent data state of the study's data state; raises ELfParentMissing without one.
int LfParentState(TElementStudyContext &study) {
  TTable network(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::NT, study.NetworkId()));
  network.SetReadOnly(true);
  network.Open();
  if (!network.FindKey({study.NetworkId(), study.DataStateId(), 2}))
    throw ELfParentMissing(QStringLiteral("The data state's record is missing."));
  return LfInt(network, "PSTATE");
}

// The parent's working SR and ER tables, loaded when they are not in the working folder.
void LfEnsureParentTables(TElementStudyContext &study, int parent) {
  const auto present = [&](TNetworkTableKind kind) {
    return TTable(QString(WorkingDBAlias), WorkingTableName(kind, study.NetworkId(), parent)).Exists();
  };
  if (present(TNetworkTableKind::SR) && present(TNetworkTableKind::ER))
    return;
  if (!study.LoadWorkingDataSet || !study.LoadWorkingDataSet(study.NetworkId(), parent))
    throw ELfParentMissing(QStringLiteral("The parent data state's working tables could not be loaded."));
}

// The parent's load-flow summary row must be there and solved.
void LfCheckParentSummary(TElementStudyContext &study, int parent) {
  TTable summary(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, study.NetworkId(), parent));
  summary.SetReadOnly(true);
  summary.Open();
  if (!summary.FindKey({study.NetworkId(), parent, 1, 0}))
    throw ELfParentMissing(QStringLiteral("The parent data state has no load flow."));
  if (LfInt(summary, "STATUSCODE") != 0)
    throw ELfParentMissing(QStringLiteral("The parent data state's load flow is not solved."));
}

} // namespace

void GetParentTapPosition(TElementStudyContext &study, int seqNo, float &position, int32_t &value) {
  position = 0;
  value = 0;
  try {
    const int parent = LfParentState(study);
    LfEnsureParentTables(study, parent);
    LfCheckParentSummary(study, parent);
    TTable results(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, study.NetworkId(), parent));
    results.SetReadOnly(true);
    results.Open();
    if (!results.FindKey({study.NetworkId(), parent, 1, 0, 0, tcTapChanger, seqNo}))
      throw ELfParentMissing(QStringLiteral("The tap changer has no result in the parent data state."));
    position = LfFloat(results, "REALVAL1");
    value = LfInt(results, "INTVAL2");
  } catch (const ELfParentMissing &) {
    study.ShowMessage(42, {QString::number(seqNo)});
  } catch (const std::exception &e) {
    study.ShowMessage(43, {QString::number(seqNo)}, MessageOf(e));
  }
}

bool CheckParentLoadflow(TElementStudyContext &study) {
  if (study.AutoTapMode != 2)
    return true;
  try {
    const int parent = LfParentState(study);
    LfEnsureParentTables(study, parent);
    LfCheckParentSummary(study, parent);
    return true;
  } catch (const std::exception &e) {
    study.ShowMessage(47, {}, MessageOf(e));
    return false;
  }
}
