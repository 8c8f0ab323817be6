/*
 * Binds one more engine entry beside the inherited ones and uses it to hand over the stored load
 * flow of the study's data state. BindEntryPoints must run before PassLoadflowResults, which
 * passes on the pointer it fills.
 */
#include "studies/LoadflowDependentModule.h"

#include "foundation/MessageTable.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "studies/ElementStudyContext.h"

namespace {
constexpr int LoadFlowStudyType = 1;
constexpr int NoLoadFlowMessage = 4;  // message 5/8028/4
} // namespace

TLoadflowDependentCalculationModule::TLoadflowDependentCalculationModule(TElementStudyContext &study)
    : FStudy(study), FNetworkId(study.NetworkId()), FDataStateId(study.DataStateId()) {}

void TLoadflowDependentCalculationModule::BindEntryPoints() {
  TCalculationModule::BindEntryPoints();
  Bind(FPassTDFBlock, PassTDFBlockName);
}

void TLoadflowDependentCalculationModule::PassLoadflowResults() {
  const QString name = WorkingTableName(TNetworkTableKind::SR, FNetworkId, FDataStateId);
  // A missing table and, further down, a missing row raise the same message, so callers see one
  // "no load flow" case.
  TTable summary(QString(WorkingDBAlias), name);
  if (!summary.Exists())
    throw ECalculationModule(GetMessageText(5, 8028, NoLoadFlowMessage));
  summary.SetReadOnly(true);
  summary.Open();
  if (!summary.FindKey({FNetworkId, FDataStateId, LoadFlowStudyType}))
    throw ECalculationModule(GetMessageText(5, 8028, NoLoadFlowMessage));
  PassCommonDataToCalculation(summary, FPassTDFBlock);
}
