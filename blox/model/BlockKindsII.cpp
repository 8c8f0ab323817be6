#include "blox/model/BlockKindsII.h"

#include "blox/model/bCurves.h"
#include "blox/model/bFunctions.h"
#include "blox/model/bInitTime.h"
#include "blox/model/bLookup2D.h"
#include "blox/model/bTurbines.h"

namespace {

template <class T> TBlockConstructor Make() {
  return [](uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight) -> std::unique_ptr<TbMain> {
    return std::make_unique<T>(AbCode, AOwner, AWidth, AHeight);
  };
}

} // namespace

void AddBlockKindsII(std::array<TBlockConstructor, LastBlockCode + 1> &AConstructors) {
  const std::pair<uint8_t, TBlockConstructor> kinds[] = {
      {32, Make<TbFourPieceLinear>()},      {33, Make<TbTenPieceLinear>()},   {36, Make<TbGain>()},
      {37, Make<TbSaturationCurve>()},      {38, Make<TbSaturation>()},       {41, Make<TbSine>()},
      {42, Make<TbCosine>()},               {43, Make<TbTangent>()},          {44, Make<TbSecondOrderFilter>()},
      {45, Make<TbAbsolute>()},             {46, Make<TbSqrRoot>()},          {47, Make<TbSignedSqrRoot>()},
      {48, Make<TbNaturalLog>()},           {49, Make<TbLogBase10>()},        {50, Make<TbExponential>()},
      {51, Make<TbUnidirectionalFormula>()}, {52, Make<TbBidirectionalFormula>()}, {53, Make<TbThevenin>()},
      {54, Make<TbFunction3>()},            {55, Make<TbFunction6>()},        {56, Make<TbFunction7>()},
      {57, Make<TbLM6000PA>()},             {58, Make<TbLM6000PC>()},         {59, Make<TbLM2500>()},
      {60, Make<TbGeCurve>()},              {61, Make<Tb2D>()},               {63, Make<TbTime0>()},
      {64, Make<TbInitValue>()},            {65, Make<TbGeTurbineSpeed>()},
  };
  for (const auto &kind : kinds)
    AConstructors[kind.first] = kind.second;
}
