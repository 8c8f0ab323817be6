#include "blox/model/BlockKindsI.h"

#include "blox/model/bLimiters.h"
#include "blox/model/bSelectorDelay.h"
#include "blox/model/bSignals.h"
#include "blox/model/bSummers.h"
#include "blox/model/bTwoInput.h"

namespace {

template <class T> TBlockConstructor Make() {
  return [](uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight) -> std::unique_ptr<TbMain> {
    return std::make_unique<T>(AbCode, AOwner, AWidth, AHeight);
  };
}

} // namespace

void AddBlockKindsI(std::array<TBlockConstructor, LastBlockCode + 1> &AConstructors) {
  const std::pair<uint8_t, TBlockConstructor> kinds[] = {
      {10, Make<TbInputSignal>()},     {11, Make<TbOutput>()},         {12, Make<TbVariableSetPoint>()},
      {13, Make<TbFixedSetPoint>()},   {14, Make<TbExternalParameter>()}, {15, Make<TbControlInput>()},
      {16, Make<TbLag>()},             {17, Make<TbLeadLag>()},        {18, Make<TbDifferential>()},
      {19, Make<TbDifferentiator>()},  {20, Make<TbIntegrator>()},     {21, Make<TbPID>()},
      {22, Make<TbDelay>()},           {23, Make<TbBacklash>()},       {24, Make<TbSmallSummer>()},
      {25, Make<TbGreatest>()},        {26, Make<TbLeast>()},          {27, Make<TbMultiplier>()},
      {28, Make<TbDivider>()},         {29, Make<TbComplexLimiter>()}, {30, Make<TbRateLimiter>()},
      {31, Make<TbSimpleLimiter>()},   {34, Make<TbIEEEType3>()},      {35, Make<TbGainBreak>()},
      {39, Make<TbExhaust>()},         {40, Make<TbSelector>()},       {62, Make<TbDummy>()},
      {66, Make<TbDeadband>()},        {67, Make<TbIEEEFexFunction>()},
  };
  for (const auto &kind : kinds)
    AConstructors[kind.first] = kind.second;
}
