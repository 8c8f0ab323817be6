#include "blox/model/BlockKindsII.h"

#include "blox/model/bCurves.h"
#include "blox/model/bFunctions.h"
#include "blox/model/bInitTime.h"
#include "blox/model/bLookup2D.h"
#include "blox/model/bTurbines.h"

void AddBlockKindsII(std::array<TBlockConstructor, LastBlockCode + 1> &AConstructors) {
  const std::pair<uint8_t, TBlockConstructor> kinds[] = {
      {32, BlockConstructorOf<TbFourPieceLinear>()}, {33, BlockConstructorOf<TbTenPieceLinear>()},
      {36, BlockConstructorOf<TbGain>()}, {37, BlockConstructorOf<TbSaturationCurve>()},
      {38, BlockConstructorOf<TbSaturation>()}, {41, BlockConstructorOf<TbSine>()},
      {42, BlockConstructorOf<TbCosine>()}, {43, BlockConstructorOf<TbTangent>()},
      {44, BlockConstructorOf<TbSecondOrderFilter>()}, {45, BlockConstructorOf<TbAbsolute>()},
      {46, BlockConstructorOf<TbSqrRoot>()}, {47, BlockConstructorOf<TbSignedSqrRoot>()},
      {48, BlockConstructorOf<TbNaturalLog>()}, {49, BlockConstructorOf<TbLogBase10>()},
      {50, BlockConstructorOf<TbExponential>()}, {51, BlockConstructorOf<TbUnidirectionalFormula>()},
      {52, BlockConstructorOf<TbBidirectionalFormula>()}, {53, BlockConstructorOf<TbThevenin>()},
      {54, BlockConstructorOf<TbFunction3>()}, {55, BlockConstructorOf<TbFunction6>()},
      {56, BlockConstructorOf<TbFunction7>()}, {57, BlockConstructorOf<TbLM6000PA>()},
      {58, BlockConstructorOf<TbLM6000PC>()}, {59, BlockConstructorOf<TbLM2500>()},
      {60, BlockConstructorOf<TbGeCurve>()}, {61, BlockConstructorOf<Tb2D>()},
      {63, BlockConstructorOf<TbTime0>()}, {64, BlockConstructorOf<TbInitValue>()},
      {65, BlockConstructorOf<TbGeTurbineSpeed>()},
  };
  for (const auto &kind : kinds)
    AConstructors[kind.first] = kind.second;
}
