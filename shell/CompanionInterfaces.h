#pragma once

#include "companions/common/CompanionEntries.h"
#include "shell/DllInterface.h"

#include <cstdint>
#include <functional>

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

// What the post-protection study does with the sequence window's events; its layer installs
// them. A stage chosen in the window opens there, a device double-clicked opens its pop-up, and
// the window's print form hides the control panel while it is open; when it closes, the panel
// and the highlight come back and the window shows the stage again.
struct TSequorEvents {
  std::function<void(TCompanionDiagramWindow &window, int stage)> ActiveChange;
  std::function<void(TCompanionDiagramWindow &window, int typeCode, int seqNo)> RowDoubleClicked;
  std::function<void()> PrintFormOpened;
  std::function<void()> PrintFormClosed;
};
TSequorEvents &SequorEvents();

// The protection sequence of operation: a protection study's stages on a timeline and in a
// table, set up for the diagram window that shows the study. The user's choice of a stage or a
// device in it goes to the post-protection study through SequorEvents.
class TSequorInterface : public TExternalWindowInterface_1 {
public:
  static constexpr int PostProtectionRestart = -16;

  // Shows the window for the diagram window at the stage, printing on the program's printer.
  void ShowAtStage(TCompanionDiagramWindow &AWindow, int AStage);
  // The stage, when the window is set up for the diagram window.
  void ChangeStageForWindow(const TCompanionDiagramWindow &AWindow, int AStage);

protected:
  void BindEntryPoints() override;
  QString GetDllName() const override;
  void SetUpForWindow(TCompanionDiagramWindow &AWindow) override;
  int GetStudyCode() const override;

private:
  static TSequorInterface &Of(void *ABinding);
  // The library's print form takes the program's printer, and the program the printer chosen
  // there.
  static void PrintFormOpened(void *ABinding, int32_t ASlot);
  static void PrintFormClosed(void *ABinding, int32_t ASlot);
  static void WindowClosed(void *ABinding, int32_t ASlot, int32_t AAction);
  static void ActiveChange(void *ABinding, int32_t ASlot, int32_t AStage);
  static void RowDoubleClicked(void *ABinding, int32_t ASlot, int32_t ATypeCode, int32_t ASeqNo);

  TSequorSetup Setup = nullptr;
  TSequorLoad Load = nullptr;
  TSequorChangeStage ChangeStage = nullptr;
  TSequorSetPrinterIndex SetPrinterIndex = nullptr;
  TSequorGetPrinterIndex GetPrinterIndex = nullptr;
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
