#include "blox/core/benCode.h"

#include "blox/core/bCreate.h"

namespace {

// The listings have always spelt this kind with capitals where the registry does not.
constexpr uint8_t GeTurbineSpeedCode = 65;

} // namespace

void CastbCode(uint8_t AbCode, QString &AText) {
  if (AbCode > LastBlockCode) {
    AText = QStringLiteral("Out of range bCode value (%1) in CastbCode").arg(AbCode);
    return;
  }
  if (AbCode < FirstBlockCode) {
    AText = QStringLiteral("Illegal value in CastbCode");
    return;
  }
  const QString name = AbCode == GeTurbineSpeedCode
                           ? QStringLiteral("GETurbineSpeed")
                           : QLatin1String(BlockKindRows()[size_t(FindIndexOfbCode(AbCode))].Name);
  AText = name.leftJustified(CastbCodeWidth, QLatin1Char(' '), true);
}

QString CastbCode(uint8_t AbCode) {
  QString text;
  CastbCode(AbCode, text);
  return text;
}
