#include "blox/core/bCreate.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"

#include <algorithm>

namespace {

constexpr std::array<TBlockKindRow, BlockKindCount> BlockKindTable{{
    {10, 100, 30, 30, "InputSignal"},
    {11, 101, 30, 30, "Output"},
    {12, 102, 30, 30, "VariableSetPoint"},
    {13, 103, 30, 30, "FixedSetPoint"},
    {14, 104, 30, 30, "ExternalParameter"},
    {15, 105, 30, 30, "ControlInput"},
    {16, 1, 80, 44, "Lag"},
    {17, 2, 130, 44, "LeadLag"},
    {18, 3, 80, 44, "Differential"},
    {19, 4, 80, 44, "Differentiator"},
    {20, 5, 80, 44, "Integrator"},
    {21, 6, 212, 44, "PID"},
    {22, 7, 50, 50, "Delay"},
    {23, 8, 50, 50, "Backlash"},
    {24, 9, 0, 0, "SmallSummer"},
    {25, 10, 50, 35, "Greatest"},
    {26, 11, 50, 35, "Least"},
    {27, 12, 50, 50, "Multiplier"},
    {28, 13, 50, 50, "Divider"},
    {29, 14, 120, 80, "ComplexLimiter"},
    {30, 30, 80, 44, "RateLimiter"},
    {31, 31, 80, 44, "SimpleLimiter"},
    {32, 15, 86, 80, "FourPieceLinear"},
    {33, 16, 86, 160, "TenPieceLinear"},
    {34, 19, 180, 70, "IEEEType3"},
    {35, 22, 140, 60, "GainBreak"},
    {36, 23, 50, 50, "Gain"},
    {37, 32, 80, 100, "SaturationCurve"},
    {38, 24, 80, 60, "Saturation"},
    {39, 25, 100, 50, "Exhaust"},
    {40, 26, 60, 60, "Selector"},
    {41, 27, 50, 50, "Sine"},
    {42, 28, 50, 50, "Cosine"},
    {43, 29, 50, 50, "Tangent"},
    {44, 33, 130, 100, "SecondOrderFilter"},
    {45, 34, 50, 50, "Absolute"},
    {46, 35, 50, 50, "SqrRoot"},
    {47, 36, 50, 50, "SignedSqrRoot"},
    {48, 37, 50, 50, "NaturalLog"},
    {49, 38, 50, 50, "LogBase10"},
    {50, 39, 50, 50, "Exponential"},
    {51, 40, 90, 80, "UnidirectionalFormula"},
    {52, 41, 90, 160, "BidirectionalFormula"},
    {53, 18, 175, 36, "Thevenin"},
    {54, 17, 175, 36, "Function3"},
    {55, 20, 125, 30, "Function6"},
    {56, 21, 120, 30, "Function7"},
    {57, 200, 260, 200, "LM6000PA"},
    {58, 201, 260, 200, "LM6000PC"},
    {59, 202, 260, 200, "LM2500"},
    {60, 210, 100, 50, "GeCurve"},
    {61, 220, 100, 50, "TwoDLookUp"},
    {62, 42, 50, 50, "FunctionA"},
    {63, 998, 30, 30, "Time0"},
    {64, 999, 30, 30, "InitValue"},
    {65, 211, 120, 50, "GeTurbineSpeed"},
    {66, 43, 50, 50, "Deadband"},
    {67, 44, 50, 50, "IEEEFexFunction"},
}};

// The legacy TS codes of Sine, Cosine and Tangent.
constexpr int32_t FirstLegacyTrigCode = 28;
constexpr int32_t LastLegacyTrigCode = 30;

template <typename Pred> int FindRow(Pred APred) {
  const auto at = std::find_if(BlockKindTable.begin(), BlockKindTable.end(), APred);
  return at == BlockKindTable.end() ? -1 : int(at - BlockKindTable.begin());
}

} // namespace

const std::array<TBlockKindRow, BlockKindCount> &BlockKindRows() { return BlockKindTable; }

int FindIndexOfName(const QString &AName) {
  return FindRow([&](const TBlockKindRow &r) { return AName == QLatin1String(r.Name); });
}

int FindIndexOfbCode(uint8_t AbCode) {
  return FindRow([&](const TBlockKindRow &r) { return r.bCode == AbCode; });
}

int FindIndexOfTSCode(int32_t ATSCode) {
  return FindRow([&](const TBlockKindRow &r) { return r.TSCode == ATSCode; });
}

int IndexFrombName(const QString &AName) {
  const int index = FindIndexOfName(AName);
  if (index < 0)
    ShowErrorMessage(QStringLiteral("Block name ") + DoubleQuoteStr(AName) + QStringLiteral(" not found in IndexFrombName"));
  return index;
}

void bNameFrombCode(uint8_t AbCode, QString &AName) {
  const int index = FindIndexOfbCode(AbCode);
  if (index >= 0) {
    AName = QLatin1String(BlockKindTable[size_t(index)].Name);
    return;
  }
  AName = QStringLiteral("Block type (%1) not found in bNameFrombCode").arg(AbCode);
  ShowErrorMessage(AName);
}

uint8_t bCodeFrombName(const QString &AName) {
  const int index = FindIndexOfName(AName);
  if (index >= 0)
    return BlockKindTable[size_t(index)].bCode;
  ShowErrorMessage(QStringLiteral("Block name ") + DoubleQuoteStr(AName) + QStringLiteral(" not found in bCodeFrombName"));
  return 0;
}

int IndexFrombCode(uint8_t AbCode) {
  const int index = FindIndexOfbCode(AbCode);
  if (index < 0) {
    ShowErrorMessage(QStringLiteral("Block code not found in IndexFrombCode : %1").arg(AbCode));
    ShowErrorMessage(QStringLiteral("Probable that SpeedButton tag needs setting : %1").arg(AbCode));
  }
  return index;
}

int IndexFromTSCode(int32_t ATSCode) {
  const int index = FindIndexOfTSCode(ATSCode);
  if (index < 0)
    ShowErrorMessage(QStringLiteral("Block code not found in IndexFromTSCode : %1").arg(ATSCode));
  return index;
}

int IndexFromLegacyTSCode(int32_t ACode) {
  const bool trig = ACode >= FirstLegacyTrigCode && ACode <= LastLegacyTrigCode;
  return IndexFromTSCode(trig ? ACode - 1 : ACode);
}

int32_t TSCodeFrombCode(uint8_t AbCode) {
  const int index = IndexFrombCode(AbCode);
  return index < 0 ? 0 : BlockKindTable[size_t(index)].TSCode;
}

bool CheckDuplicatebCodes() {
  for (size_t i = 0; i < BlockKindTable.size(); ++i)
    for (size_t j = i + 1; j < BlockKindTable.size(); ++j)
      if (BlockKindTable[i].bCode == BlockKindTable[j].bCode)
        return true;
  return false;
}

const TSpecialBlockIndexes &SpecialBlockIndexes() {
  static const TSpecialBlockIndexes indexes = [] {
    const auto find = [](const char *AName) { return IndexFrombName(QLatin1String(AName)); };
    TSpecialBlockIndexes i;
    i.InputSignal = find("InputSignal");
    i.Output = find("Output");
    i.VariableSetPoint = find("VariableSetPoint");
    i.FixedSetPoint = find("FixedSetPoint");
    i.ExternalParameter = find("ExternalParameter");
    i.ControlInput = find("ControlInput");
    i.Time0 = find("Time0");
    i.InitValue = find("InitValue");
    return i;
  }();
  return indexes;
}
