#include "harmonics/studies/InjectionResultsLoad.h"

#include "foundation/ElementTypes.h"
#include "harmonics/results/HarmonicResults.h"

namespace {

constexpr int GridInfeedKind = 142;
constexpr int TransformerKind = 4;
constexpr int RepaintWhenFlagged = 10; // INTVAL10: 1 asks for the window to be repainted

// The spectrum block, the one named column the labels read.
constexpr int BlockColumn = 0;

template <class TResult> TResult LoadedResult(int harmonics, const TResultRowFields &row) {
  TResult result(harmonics);
  result.LoadBlock(row.NamedBytes(BlockColumn));
  return result;
}

} // namespace

TResultColumnsRead TInjectionResultsLoad::LabelColumnsRead() const {
  TResultColumnsRead read;
  read.Named = {"EXTRADATA"};
  return read;
}

void TInjectionResultsLoad::LoadBusbarResults(const TResultRowFields &row) {
  if (!KindSelected(tcBusbar))
    return;
  const auto result = LoadedResult<TInjectionResult_Busbar>(FWindow.HarmonicSummaryValue(), row);
  const THarmonicFrequency entry = result.GetItem(FWindow.ShownHarmonic());
  const double values[] = {row.Real(1), row.Real(2), entry.KiloMagnitude, entry.Angle, entry.Magnitude, entry.Percent};
  int item = 0;
  for (const double value : values)
    AddResultReal(tcBusbar, ++item, value, ResultValueMarker);
  SendLabel(tcBusbar, row.SeqNo(), 0);
}

// Each end's label of its own, sent even without lines so that an earlier one goes.
void TInjectionResultsLoad::LoadBranchResults(const TResultRowFields &row) {
  const int typeCode = row.TypeCode();
  const auto result = LoadedResult<TInjectionResult_Branch>(FWindow.HarmonicSummaryValue(), row);
  for (int end = 1; end <= 2; ++end) {
    const THarmonicFrequency pair = result.GetItem(FWindow.ShownHarmonic(), end);
    const double values[] = {row.Real(2 * end - 1), row.Real(2 * end), pair.Magnitude, pair.Angle};
    QStringList lines;
    for (int item = 1; item <= 4; ++item)
      if (Selection().Contains(GetStudyKind(), typeCode, item))
        lines << BuildLine(typeCode, item, FormatValue(values[item - 1]), end);
    FWindow.SetElementResults(typeCode, row.SeqNo(), lines, (end - 1) * 256);
  }
}

void TInjectionResultsLoad::LoadTransformerResults(const TResultRowFields &row) {
  const auto result = LoadedResult<TInjectionResult_ShnCon>(FWindow.HarmonicSummaryValue(), row);
  const THarmonicFrequency pair = result.GetItem(FWindow.ShownHarmonic());
  const double values[] = {row.Real(1), row.Real(2), pair.Magnitude, pair.Angle, row.Real(3), row.Real(4), row.Real(5)};
  QStringList lines;
  for (int item = 1; item <= 7; ++item)
    if (Selection().Contains(GetStudyKind(), TransformerKind, item))
      lines << BuildLine(TransformerKind, item, FormatValue(values[item - 1]));
  FWindow.SetElementResults(row.TypeCode(), row.SeqNo(), lines, 0);
}

void TInjectionResultsLoad::LoadSingleEndResults(const TResultRowFields &row, int elementKind) {
  const bool infeed = elementKind == GridInfeedKind;
  if (!(infeed ? InfeedSelected() : KindSelected(elementKind)))
    return;
  const auto result = LoadedResult<TInjectionResult_ShnCon>(FWindow.HarmonicSummaryValue(), row);
  const THarmonicFrequency pair = result.GetItem(FWindow.ShownHarmonic());
  AddResultReal(elementKind, 1, row.Real(1), ResultValueMarker);
  AddResultReal(elementKind, 2, pair.Magnitude, ResultValueMarker);
  AddResultReal(elementKind, 3, pair.Angle, ResultValueMarker);
  SendLabel(infeed ? tcSynchronousMachine : row.TypeCode(), row.SeqNo(),
            row.Int(RepaintWhenFlagged) == 1 ? ResultFlagRepaint : 0);
}

void TInjectionResultsLoad::LoadSyncMachineResults(const TResultRowFields &row) {
  LoadSingleEndResults(row, tcSynchronousMachine);
}
void TInjectionResultsLoad::LoadInfeedResults(const TResultRowFields &row) { LoadSingleEndResults(row, GridInfeedKind); }
void TInjectionResultsLoad::LoadMotorResults(const TResultRowFields &row) {
  LoadSingleEndResults(row, tcInductionMachine);
}
void TInjectionResultsLoad::LoadShuntResults(const TResultRowFields &row) { LoadSingleEndResults(row, tcShunt); }
void TInjectionResultsLoad::LoadWindTurbineResults(const TResultRowFields &row) {
  LoadSingleEndResults(row, tcWindTurbineGenerator);
}

void InstallInjectionResultsLoads() {
  RegisterResultsLoad(stHarmonicInjection, [](TResultsDiagram &window) -> std::unique_ptr<TResultsLoad> {
    return std::make_unique<TInjectionResultsLoad>(window);
  });
  RegisterResultsLoad(stG54, [](TResultsDiagram &window) -> std::unique_ptr<TResultsLoad> {
    return std::make_unique<TG54ResultsLoad>(window);
  });
}
