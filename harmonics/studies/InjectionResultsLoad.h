#pragma once

#include "studies/ResultsLoading.h"

// The harmonic injection study's labels: each element's values of the harmonic order the
// diagram window shows, read from the spectrum block of its result row.
class TInjectionResultsLoad : public TResultsLoad {
public:
  explicit TInjectionResultsLoad(TResultsDiagram &window) : TResultsLoad(window) {}
  int GetStudyKind() const override { return 3; }
  TResultColumnsRead LabelColumnsRead() const override;

  // The label of a machine, infeed, shunt or wind turbine generator: two reals of the row
  // and the pair of the order shown.
  void LoadSingleEndResults(const TResultRowFields &row, int elementKind);

protected:
  void LoadBusbarResults(const TResultRowFields &row) override;
  void LoadBranchResults(const TResultRowFields &row) override;
  void LoadSeriesElementResults(const TResultRowFields &row) override { LoadBranchResults(row); }
  void LoadTransformerResults(const TResultRowFields &row) override;
  void LoadSyncMachineResults(const TResultRowFields &row) override;
  void LoadInfeedResults(const TResultRowFields &row) override;
  void LoadMotorResults(const TResultRowFields &row) override;
  void LoadShuntResults(const TResultRowFields &row) override;
  void LoadWindTurbineResults(const TResultRowFields &row) override;
};

// The G5/4 assessment's labels: read as the injection study's, with its own items and texts.
class TG54ResultsLoad : public TInjectionResultsLoad {
public:
  explicit TG54ResultsLoad(TResultsDiagram &window) : TInjectionResultsLoad(window) {}
  int GetStudyKind() const override { return 8; }
};

// Lets the diagram windows show the labels of both studies.
void InstallInjectionResultsLoads();
