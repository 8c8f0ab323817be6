#pragma once

#include "companions/tabulon/Frm_CalculationResults.h"

class TLoadflowResultsLayout;

// The results window of a load-flow study.
class TFrm_LoadflowResults : public TFrm_CalculationResults {
  Q_OBJECT
public:
  TFrm_LoadflowResults();
  // Builds and shows the window.
  void FormCreate() override;

protected:
  void AddResultRow(const QString &AID, const QString &AParentID, const QString &ABusbar1ID, const QString &ABusbar2ID,
                    TDataSet &AQuery) override;

private:
  TLoadflowResultsLayout *FLayout = nullptr; // the window's layout
};
