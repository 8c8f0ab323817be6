#pragma once

#include "studies/ResultsLoading.h"

#include <initializer_list>

class TArcFlashFault;
class TNetDiagWin;

// The arc-flash study's busbar labels, made from the faults of the diagram window's open
// arc-flash results window rather than from result rows: without that window none show.
class TResultsLoad_ArcFlash : public TResultsLoad {
public:
  explicit TResultsLoad_ArcFlash(TResultsDiagram &window) : TResultsLoad(window) {}
  int GetStudyKind() const override { return 9; }

  // The label of the fault's busbar, items 1 to 16 (the category and the prohibited approach
  // only in label mode 1).
  void LoadFaultLabels(const TArcFlashFault &AFault, int ASeqNo);
  // A text item: without units when the text is one of the words (letter case ignored).
  void AddFaultText(int AItem, const QString &AText, std::initializer_list<const char *> AWords);
  // The same, the text without its first "*" and first "#" and trimmed.
  void AddCleanedFaultText(int AItem, const QString &AText, std::initializer_list<const char *> AWords);
  // The study's label mode (the set-up's 0 counting as 1).
  int LabelMode() const;

protected:
  void Created() override;
};

// The sixteen texts of the label items of the fault's busbar, with their units.
QStringList ArcFlashBusbarItemTexts(const TArcFlashFault &AFault);
// Lets the diagram windows show arc-flash labels.
void InstallArcFlashResultsLoad();
// The item texts of the busbar's fault in the window's open arc-flash results window, for
// the busbar's results view; false without such a window or fault.
bool ArcFlashBusbarValues(TNetDiagWin &AWindow, int ABusbarSeqNo, QStringList &AValues);
