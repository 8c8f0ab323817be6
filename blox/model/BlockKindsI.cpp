#include "blox/model/BlockKindsI.h"

#include "blox/model/bLimiters.h"
#include "blox/model/bSelectorDelay.h"
#include "blox/model/bSignals.h"
#include "blox/model/bSummers.h"
#include "blox/model/bTwoInput.h"

void AddBlockKindsI(std::array<TBlockConstructor, LastBlockCode + 1> &AConstructors) {
  const std::pair<uint8_t, TBlockConstructor> kinds[] = {
      {10, BlockConstructorOf<TbInputSignal>()}, {11, BlockConstructorOf<TbOutput>()},
      {12, BlockConstructorOf<TbVariableSetPoint>()}, {13, BlockConstructorOf<TbFixedSetPoint>()},
      {14, BlockConstructorOf<TbExternalParameter>()}, {15, BlockConstructorOf<TbControlInput>()},
      {16, BlockConstructorOf<TbLag>()}, {17, BlockConstructorOf<TbLeadLag>()},
      {18, BlockConstructorOf<TbDifferential>()}, {19, BlockConstructorOf<TbDifferentiator>()},
      {20, BlockConstructorOf<TbIntegrator>()}, {21, BlockConstructorOf<TbPID>()},
      {22, BlockConstructorOf<TbDelay>()}, {23, BlockConstructorOf<TbBacklash>()},
      {24, BlockConstructorOf<TbSmallSummer>()}, {25, BlockConstructorOf<TbGreatest>()},
      {26, BlockConstructorOf<TbLeast>()}, {27, BlockConstructorOf<TbMultiplier>()},
      {28, BlockConstructorOf<TbDivider>()}, {29, BlockConstructorOf<TbComplexLimiter>()},
      {30, BlockConstructorOf<TbRateLimiter>()}, {31, BlockConstructorOf<TbSimpleLimiter>()},
      {34, BlockConstructorOf<TbIEEEType3>()}, {35, BlockConstructorOf<TbGainBreak>()},
      {39, BlockConstructorOf<TbExhaust>()}, {40, BlockConstructorOf<TbSelector>()},
      {62, BlockConstructorOf<TbDummy>()}, {66, BlockConstructorOf<TbDeadband>()},
      {67, BlockConstructorOf<TbIEEEFexFunction>()},
  };
  for (const auto &kind : kinds)
    AConstructors[kind.first] = kind.second;
}
