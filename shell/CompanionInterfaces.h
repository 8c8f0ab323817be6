#pragma once

#include "companions/common/CompanionEntries.h"
#include "shell/DllInterface.h"

#include <cstdint>

// The results table: set up for a diagram window with the study it shows.
class TTabulonInterface : public TExternalWindowInterface {
public:
  // Whether the table can show the study the window shows.
  bool IsStudySupported(const TCompanionDiagramWindow &AWindow);

protected:
  void BindEntryPoints() override;
  QString GetDllName() const override;
  void SetUpForWindow(TCompanionDiagramWindow &AWindow) override;
  void ReloadForWindow(TCompanionDiagramWindow &AWindow) override;

private:
  void LoadWindow(const TCompanionDiagramWindow &AWindow);

  TTabulonSetup Setup = nullptr;
  TTabulonLoadFromDatabase LoadFromDatabase = nullptr;
  TTabulonCheckStudyIsSupported CheckStudyIsSupported = nullptr;
};

// The make-and-break analysis window: it loads a make-and-break study a window shows, and
// otherwise calculates from the window's network state.
class TWexholtAnalysisInterface : public TExternalWindowInterface_1 {
public:
  static constexpr int MakeAndBreakStudy = 103;

protected:
  void BindEntryPoints() override;
  QString GetDllName() const override;
  void SetUpForWindow(TCompanionDiagramWindow &AWindow) override;
  int GetStudyCode() const override;

private:
  TWexholtSetup Setup = nullptr;
  TWexholtLoad Load = nullptr;
  TWexholtCalculate Calculate = nullptr;
};

// The library key usage report.
class TTallyonInterface : public TDllInterface {
public:
  // Shows the report for a network of the current network database; 0 for none.
  void Run(int ANetworkId);

protected:
  void BindEntryPoints() override;
  QString GetDllName() const override;

private:
  TTallyonSetup Setup = nullptr;
};
