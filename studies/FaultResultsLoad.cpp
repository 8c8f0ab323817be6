#include "studies/FaultResultsLoad.h"

#include "diagram/ResultsLoader.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/Utils.h"

namespace {

constexpr int EndValues = 14;
constexpr int SurveyBusbarKind = 130;
constexpr int OpenCircuitSummaryKind = 129;
constexpr int FaultEverywhere = 2;

constexpr TSingleEndLabel MotorLabel{tcInductionMachine, tcInductionMachine, true, 1};
constexpr TSingleEndLabel SyncMachineLabel{tcSynchronousMachine, tcSynchronousMachine, false, -1};
constexpr TSingleEndLabel InfeedLabel{142, tcSynchronousMachine, false, -1};
constexpr TSingleEndLabel ShuntLabel{tcShunt, tcShunt, false, 1};
constexpr TSingleEndLabel WindTurbineLabel{tcWindTurbineGenerator, tcWindTurbineGenerator, false, 1};
constexpr TSingleEndLabel BusSectionLabel{tcBusSection, tcBusSection, false, 1};

// The end values' angles: those of the phase a, b and c currents.
constexpr bool IsAngleItem(int item) { return item == 2 || item == 4 || item == 6; }

void LoadBusbarItems(TResultsLoad &load, const TResultRowFields &row, int elementKind, int count) {
  for (int n = 1; n <= count; ++n)
    load.AddResultReal(elementKind, n, row.Real(n), ResultValueMarker);
  load.SendLabel(tcBusbar, row.SeqNo(), 0);
}

} // namespace

void LoadSummaryItems(TResultsLoad &load, TDataSet &summaryRow, const TShortCircuitSummary &summary,
                      QStringList &names, QStringList &values) {
  const TResultRowFields row(summaryRow);
  const int study = load.GetStudyKind();
  const int context = 13000 + study;
  for (int item = 1; item <= summary.Count; ++item) {
    if (!load.Selection().Contains(study, summary.SummaryKind, item))
      continue;
    const int number = 100 * summary.SummaryKind + item;
    names.append(load.GetSymbolText(context, number));
    values.append(load.FormatValue(row.Real(item + summary.FirstColumn - 1)) + load.GetUnitsText(context, number));
  }
  if (summary.FaultTypeLine && load.Selection().Contains(study, summary.SummaryKind, summary.Count + 1))
    load.AddFaultTypeLine(100 * summary.SummaryKind + summary.Count, names, values);
}

// --- Fault and protection loaders ---

void TShortCircuitResultsLoad::AddEndLines(const TResultRowFields &row, int elementKind, int end, bool reversed,
                                           int hashNumber) {
  FLines.clear();
  for (const TLinePieces &line : SelectedLines(elementKind, hashNumber)) {
    if (line.Item > EndValues)
      break;
    // A value the study could not give shows the symbol alone, whether or not its angle turns.
    const double value = row.Real(line.Item + EndValues * (end - 1));
    FLines.append(RealLine(line, value, reversed && IsAngleItem(line.Item) ? double(ReverseAngle180(float(value))) : value));
  }
}

void TShortCircuitResultsLoad::LoadBusbarResults(const TResultRowFields &row) {
  if (BusbarShown())
    LoadBusbarItems(*this, row, BusbarKind(), BusbarValues());
}

void TShortCircuitResultsLoad::LoadBranchResults(const TResultRowFields &row) {
  const int tc = row.TypeCode();
  for (int end = 1; end <= 2; ++end) {
    const int direction = row.Int(end);
    AddEndLines(row, tc, end, IsReversed(direction), end);
    FWindow.SetElementResults(tc, row.SeqNo(), FLines, PackResultFlags(0, end, direction));
  }
  FLines.clear();
}

void TShortCircuitResultsLoad::LoadTransformerResults(const TResultRowFields &row) {
  const int tc = row.TypeCode();
  if (tc <= 40) // only the windings carry results
    return;
  const int direction = row.Int(1);
  AddEndLines(row, WindingKind(tc), 1, IsReversed(direction), WindingNumber(tc));
  FWindow.SetElementResults(tc, row.SeqNo(), FLines, PackResultFlags(0, 1, direction));
  FLines.clear();
}

void TShortCircuitResultsLoad::LoadSingleEndResults(const TResultRowFields &row, const TSingleEndLabel &label) {
  const bool shown = label.ElementKind == InfeedLabel.ElementKind ? InfeedSelected() : KindSelected(label.ElementKind);
  if (!shown)
    return;
  const int direction = row.Int(1);
  const bool turn = FDirectionArrows && (label.TurnWhenPositive ? direction > 0 : direction < 0);
  AddEndLines(row, label.ElementKind, 1, turn, 0);
  SendLabel(label.LabelTypeCode, row.SeqNo(), PackResultFlags(0, 1, label.DirectionSign * direction));
}

void TShortCircuitResultsLoad::LoadMotorResults(const TResultRowFields &row) { LoadSingleEndResults(row, MotorLabel); }
void TShortCircuitResultsLoad::LoadSyncMachineResults(const TResultRowFields &row) {
  LoadSingleEndResults(row, SyncMachineLabel);
}
void TShortCircuitResultsLoad::LoadInfeedResults(const TResultRowFields &row) { LoadSingleEndResults(row, InfeedLabel); }
void TShortCircuitResultsLoad::LoadShuntResults(const TResultRowFields &row) { LoadSingleEndResults(row, ShuntLabel); }
void TShortCircuitResultsLoad::LoadWindTurbineResults(const TResultRowFields &row) {
  LoadSingleEndResults(row, WindTurbineLabel);
}
void TShortCircuitResultsLoad::LoadBusSectionResults(const TResultRowFields &row) {
  LoadSingleEndResults(row, BusSectionLabel);
}

void TShortCircuitResultsLoad::LoadSummaryResults(TDataSet &summaryRow, QStringList &names, QStringList &values) {
  LoadSummaryItems(*this, summaryRow, Summary(), names, values);
}

void TSCResultsLoad::Created() {
  FBusbarKind = FWindow.ShownFaultOption() == FaultEverywhere ? SurveyBusbarKind : tcBusbar;
  FBusbarShown = IsResultSelected(FBusbarKind);
}

TShortCircuitSummary TSCResultsLoad::Summary() const {
  const int faultType = FWindow.ShownFaultType();
  if (faultType == 5 || faultType == 6) // open conductors
    return {OpenCircuitSummaryKind, 18, 1, true};
  return {0, 16, 1, true};
}

// --- IEC 60909 loader ---

void TIEC909ResultsLoad::LoadBusbarResults(const TResultRowFields &row) {
  if (KindSelected(tcBusbar))
    LoadBusbarItems(*this, row, tcBusbar, 7);
}

void TIEC909ResultsLoad::LoadSummaryResults(TDataSet &summaryRow, QStringList &names, QStringList &values) {
  LoadSummaryItems(*this, summaryRow, {0, 7, 1, false}, names, values);
}
