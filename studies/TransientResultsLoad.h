#pragma once

#include "studies/ResultsLoading.h"

// The transient stability loader: labels of busbars, branches, windings, machines, infeeds,
// shunts and wind turbine generators, the summary items, and the states of the switches and
// bus sections stored with the results, drawn as they were at the stage shown.
class TTSResultsLoad : public TResultsLoad {
public:
  explicit TTSResultsLoad(TResultsDiagram &window) : TResultsLoad(window) {}
  int GetStudyKind() const override { return 4; }
  QString GetStudyName() const override { return QStringLiteral("Transient"); }
  void LoadSummaryResults(TDataSet &summaryRow, QStringList &names, QStringList &values) override;
  TResultColumnsRead LabelColumnsRead() const override;
  // Sets the drawn state of the switches at the element's ends from the row's connection.
  void ApplyConnectionStates(const TResultRowFields &row);

protected:
  void LoadBusbarResults(const TResultRowFields &row) override;
  void LoadBusSectionResults(const TResultRowFields &row) override;
  void LoadSyncMachineResults(const TResultRowFields &row) override;
  void LoadInfeedResults(const TResultRowFields &row) override;
  void LoadBranchResults(const TResultRowFields &row) override;
  void LoadMotorResults(const TResultRowFields &row) override;
  void LoadSeriesElementResults(const TResultRowFields &row) override { LoadBranchResults(row); }
  void LoadShuntResults(const TResultRowFields &row) override;
  void LoadTransformerResults(const TResultRowFields &row) override;
  void LoadWindTurbineResults(const TResultRowFields &row) override;

private:
  struct TSingleEnd;
  void LoadSingleEnd(const TResultRowFields &row, const TSingleEnd &label, bool selected);
};
