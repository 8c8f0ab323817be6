#include "studies/TransientResultsLoad.h"

#include "diagram/ResultsLoader.h"
#include "foundation/ElementTypes.h"
#include "studies/FaultResultsLoad.h"

namespace {

using LfC = TLfItemColumn;

// Items 1 to n read REALVAL1 to REALVALn; items 1 and 2 are powers and one item an angle.
template <size_t N> constexpr std::array<LfC, N> RealItems(int angleItem) {
  std::array<LfC, N> items{};
  for (size_t i = 0; i < N; ++i)
    items[i] = i < 2 ? LfP(int(i) + 1) : int(i) + 1 == angleItem ? LfA(int(i) + 1) : LfR(int(i) + 1);
  return items;
}

constexpr auto TsBusbarItems = [] {
  std::array<LfC, 5> items{};
  for (size_t i = 0; i < items.size(); ++i)
    items[i] = LfR(int(i) + 1);
  return items;
}();
constexpr auto TsMotorItems = RealItems<17>(6);
constexpr auto TsSyncMachineItems = RealItems<16>(6);
constexpr auto TsShuntItems = RealItems<9>(5);
constexpr auto TsWindTurbineItems = RealItems<8>(6);
constexpr LfC TsInfeedItems[] = {LfP(1), LfP(2), LfR(3), LfR(5), LfA(6), LfR(7)};
constexpr auto TsWindingItems = RealItems<8>(5);
constexpr LfC TsBranchEnd1[] = {LfP(1), LfP(2), LfR(3), LfR(4), LfA(5), LfR(6), LfR(7), LfR(8), LfR(17), LfR(19), LfR(20)};
constexpr LfC TsBranchEnd2[] = {LfP(9),  LfP(10), LfR(11), LfR(12), LfA(13), LfR(14),
                                LfR(15), LfR(16), LfR(17), LfR(19), LfR(20)};

enum TNamedColumn { ncConnection };
constexpr int InfeedKind = 142;
constexpr int SummaryItems = 15;

int OverloadFlag(bool overloaded) { return overloaded ? ResultFlagOverload : 0; }

} // namespace

// A label of one end: the element kind whose items it shows, the label's type code, where its
// flag and direction are read, and whether the direction is sent negated.
struct TTSResultsLoad::TSingleEnd {
  int ElementKind;
  int LabelTypeCode;
  const LfC *Items;
  int ItemCount;
  int FlagColumn; // 0: never flagged
  int DirectionColumn; // 0: none
  bool NegateDirection;
};

TResultColumnsRead TTSResultsLoad::LabelColumnsRead() const { return {20, 3, 0, {"CONNECTION"}}; }

void TTSResultsLoad::LoadSingleEnd(const TResultRowFields &row, const TSingleEnd &label, bool selected) {
  if (selected) {
    const int direction = label.DirectionColumn > 0 ? row.Int(label.DirectionColumn) : 0;
    AddItemLines(row, label.ElementKind, label.Items, label.ItemCount, direction, 0);
    const bool overloaded = label.FlagColumn > 0 && row.Int(label.FlagColumn) > 0;
    SendLabel(label.LabelTypeCode, row.SeqNo(),
              PackResultFlags(OverloadFlag(overloaded), 1, label.NegateDirection ? -direction : direction));
  }
  if (label.ElementKind != tcBusbar)
    ApplyConnectionStates(row);
}

void TTSResultsLoad::LoadBusbarResults(const TResultRowFields &row) {
  LoadSingleEnd(row, {tcBusbar, tcBusbar, TsBusbarItems.data(), int(TsBusbarItems.size()), 1, 0, false},
                KindSelected(tcBusbar));
}

void TTSResultsLoad::LoadMotorResults(const TResultRowFields &row) {
  LoadSingleEnd(row,
                {tcInductionMachine, tcInductionMachine, TsMotorItems.data(), int(TsMotorItems.size()), 2, 1, false},
                KindSelected(tcInductionMachine));
}

void TTSResultsLoad::LoadSyncMachineResults(const TResultRowFields &row) {
  LoadSingleEnd(row,
                {tcSynchronousMachine, tcSynchronousMachine, TsSyncMachineItems.data(), int(TsSyncMachineItems.size()),
                 2, 1, true},
                KindSelected(tcSynchronousMachine));
}

void TTSResultsLoad::LoadInfeedResults(const TResultRowFields &row) {
  LoadSingleEnd(row, {InfeedKind, tcSynchronousMachine, TsInfeedItems, int(std::size(TsInfeedItems)), 2, 1, true},
                InfeedSelected());
}

void TTSResultsLoad::LoadShuntResults(const TResultRowFields &row) {
  LoadSingleEnd(row, {tcShunt, tcShunt, TsShuntItems.data(), int(TsShuntItems.size()), 2, 1, false},
                KindSelected(tcShunt));
}

void TTSResultsLoad::LoadWindTurbineResults(const TResultRowFields &row) {
  LoadSingleEnd(row,
                {tcWindTurbineGenerator, tcWindTurbineGenerator, TsWindTurbineItems.data(),
                 int(TsWindTurbineItems.size()), 0, 1, true},
                KindSelected(tcWindTurbineGenerator));
}

// Both ends are sent, with or without lines, so that the flag and direction of each are drawn.
void TTSResultsLoad::LoadBranchResults(const TResultRowFields &row) {
  const int tc = row.TypeCode();
  const int flag = OverloadFlag(row.Int(3) > 0);
  const bool selected = KindSelected(tc);
  for (const int end : {1, 2}) {
    const int direction = row.Int(end);
    FLines.clear();
    if (selected)
      AddItemLines(row, tc, end == 1 ? TsBranchEnd1 : TsBranchEnd2, int(std::size(TsBranchEnd1)), direction, end);
    FWindow.SetElementResults(tc, row.SeqNo(), FLines, PackResultFlags(flag, end, direction));
  }
  FLines.clear();
  ApplyConnectionStates(row);
}

void TTSResultsLoad::LoadTransformerResults(const TResultRowFields &row) {
  const int tc = row.TypeCode();
  if (tc <= 40)
    return;
  const int direction = row.Int(1);
  FLines.clear();
  if (KindSelected(tcTransformer))
    AddItemLines(row, tcTransformer, TsWindingItems.data(), int(TsWindingItems.size()), direction, tc - 40);
  FWindow.SetElementResults(tc, row.SeqNo(), FLines, PackResultFlags(OverloadFlag(row.Int(2) > 0), 1, direction));
  FLines.clear();
  ApplyConnectionStates(row);
}

// A bus section shows its stored state and no label.
void TTSResultsLoad::LoadBusSectionResults(const TResultRowFields &row) {
  const int state = row.NamedInt(ncConnection);
  if (state >= 0)
    FWindow.SetBusSectionState(row.SeqNo(), state);
}

void TTSResultsLoad::ApplyConnectionStates(const TResultRowFields &row) {
  const int connection = row.NamedInt(ncConnection);
  if (connection < 0)
    return;
  const int tc = row.TypeCode();
  FWindow.SetEndSwitchState(tc, row.SeqNo(), 1, connection & 1 ? 1 : 0);
  if (tc == tcLine || tc == tcCable || tc == tcSeriesElement)
    FWindow.SetEndSwitchState(tc, row.SeqNo(), 2, connection & 2 ? 1 : 0);
}

void TTSResultsLoad::LoadSummaryResults(TDataSet &summaryRow, QStringList &names, QStringList &values) {
  LoadSummaryItems(*this, summaryRow, {0, SummaryItems, 1, true}, names, values);
}
