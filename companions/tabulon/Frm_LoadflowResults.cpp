#include "companions/tabulon/Frm_LoadflowResults.h"

#include "companions/tabulon/LoadflowResultsLayout.h"

TFrm_LoadflowResults::TFrm_LoadflowResults()
    : TFrm_CalculationResults(QStringLiteral("Frm_LoadflowResults"), QStringLiteral("Loadflow Results Table")) {}

void TFrm_LoadflowResults::FormCreate() {
  TFrm_CalculationResults::FormCreate();
  StudyType = 1;
  CalculationPrefix = QStringLiteral("LF");
  auto layout = TResultsLayout::Create<TLoadflowResultsLayout>(FormStatePersist(), CalculationPrefix);
  FLayout = layout.get();
  SetResultsLayout(std::move(layout));
}

void TFrm_LoadflowResults::AddResultRow(const QString &AID, const QString &AParentID, const QString &ABusbar1ID,
                                        const QString &ABusbar2ID, TDataSet &AQuery) {
  FLayout->AddResultRow(
      ResultsControl(), ElementRows(), [this]() -> TDataSet & { return QueryED(); }, AID, AParentID, ABusbar1ID,
      ABusbar2ID, AQuery);
}
