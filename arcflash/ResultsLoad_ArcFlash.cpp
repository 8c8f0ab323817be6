#include "arcflash/ResultsLoad_ArcFlash.h"

#include "arcflash/ArcFlashFaultColl_Main.h"
#include "arcflash/FrmArcFlashResult_Main.h"
#include "diagram/ResultForms.h"
#include "foundation/ElementTypes.h"
#include "network/ViewingOptions.h"

namespace {

constexpr int BusbarKind = 1;

} // namespace

int TResultsLoad_ArcFlash::LabelMode() const {
  const int mode = FWindow.ShownFaultOption();
  return mode == 0 ? 1 : mode;
}

void TResultsLoad_ArcFlash::Created() {
  if (!IsResultSelected(BusbarKind))
    return;
  const auto *results = dynamic_cast<const TFrm_ArcFlashResult *>(FWindow.ResultForm(stArcFlash));
  if (!results)
    return;
  const TArcFlashFaultColl &faults = results->Faults();
  for (int i = 0; i < faults.Count(); ++i)
    if (const auto *fault = dynamic_cast<const TArcFlashFault_Main *>(&faults.GetItem(i)))
      LoadFaultLabels(*fault, fault->SeqNo());
}

void TResultsLoad_ArcFlash::AddFaultText(int AItem, const QString &AText, std::initializer_list<const char *> AWords) {
  if (FWindow.ViewingOptions().IncludeUnits)
    for (const char *word : AWords)
      if (AText.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
        AddResultTextWithoutUnits(BusbarKind, AItem, AText);
        return;
      }
  AddResultText(BusbarKind, AItem, AText);
}

void TResultsLoad_ArcFlash::AddCleanedFaultText(int AItem, const QString &AText,
                                                std::initializer_list<const char *> AWords) {
  QString text = AText;
  for (const QChar mark : {QLatin1Char('*'), QLatin1Char('#')}) {
    const qsizetype at = text.indexOf(mark);
    if (at >= 0)
      text.remove(at, 1);
  }
  AddFaultText(AItem, text.trimmed(), AWords);
}

void TResultsLoad_ArcFlash::LoadFaultLabels(const TArcFlashFault &AFault, int ASeqNo) {
  FLines.clear();
  const bool firstMode = LabelMode() == 1;
  AddResultReal(BusbarKind, 1, AFault.RatedKV(), ResultValueMarker);
  AddFaultText(2, AFault.WorkingDistance().MmText, {});
  AddFaultText(3, AFault.BusbarID(), {});
  AddResultReal(BusbarKind, 4, AFault.BoltedResult().FaultCurrent, ResultValueMarker);
  AddFaultText(5, AFault.BoltedResult().ClearanceTimeUsedText, {"N/A", "FNC"});
  AddCleanedFaultText(6, AFault.ArcingResult().FaultCurrentText, {"N/A"});
  AddFaultText(7, AFault.ArcingResult().ClearanceTimeUsedText, {"N/A", "FNC"});
  AddCleanedFaultText(8, AFault.ReducedArcingResult().FaultCurrentText, {"N/A"});
  AddFaultText(9, AFault.ReducedArcingResult().ClearanceTimeUsedText, {"N/A", "FNC"});
  AddFaultText(10, AFault.IncidentEnergy().JText, {"FNC"});
  if (firstMode)
    AddResultText(BusbarKind, 11, QString(AFault.Category()));
  AddFaultText(12, AFault.ArcFlashBoundary().MmText, {"FNC"});
  AddFaultText(13, AFault.Limited().MmText, {"Avoid contact", "Not specified"});
  AddFaultText(14, AFault.Restricted().MmText, {"Avoid contact", "Not specified"});
  if (firstMode)
    AddFaultText(15, AFault.Prohibited().MmText, {"Avoid contact", "Not specified"});
  AddFaultText(16, AFault.IncidentEnergy().CalText, {"FNC"});
  SendLabel(tcBusbar, ASeqNo, 0);
}

QStringList ArcFlashBusbarItemTexts(const TArcFlashFault &AFault) {
  return {AFault.RatedKVText() + QStringLiteral(" kV"),
          AFault.WorkingDistance().MmTextUnit,
          AFault.BusbarID(),
          AFault.BoltedResult().FaultCurrentTextUnit,
          AFault.BoltedResult().ClearanceTimeUsedText,
          AFault.ArcingResult().FaultCurrentText,
          AFault.ArcingResult().ClearanceTimeUsedText,
          AFault.ReducedArcingResult().FaultCurrentText,
          AFault.ReducedArcingResult().ClearanceTimeUsedText,
          AFault.IncidentEnergy().JTextUnit,
          QString(AFault.Category()),
          AFault.ArcFlashBoundary().MmTextUnit,
          AFault.Limited().MmTextUnit,
          AFault.Restricted().MmTextUnit,
          AFault.Prohibited().MmTextUnit,
          AFault.IncidentEnergy().CalTextUnit};
}

void InstallArcFlashResultsLoad() {
  RegisterResultsLoad(stArcFlash, [](TResultsDiagram &window) -> std::unique_ptr<TResultsLoad> {
    return std::make_unique<TResultsLoad_ArcFlash>(window);
  });
}

bool ArcFlashBusbarValues(TNetDiagWin &AWindow, int ABusbarSeqNo, QStringList &AValues) {
  const auto *results = dynamic_cast<const TFrm_ArcFlashResult_Main *>(FindResultForm(AWindow, stArcFlash));
  const TArcFlashFault_Main *fault = results ? results->FaultList().FindBySeqNo(ABusbarSeqNo) : nullptr;
  if (!fault)
    return false;
  AValues = ArcFlashBusbarItemTexts(*fault);
  return true;
}
