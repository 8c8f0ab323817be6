#include "harmonics/studies/ElementRating.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "platform/tables/Table.h"
#include "studies/ElementReaders.h"

#include <cmath>

namespace {

// The power (MVA, or kVA for the shunt types divided by 1000 below) of a shunt of type u from
// its values a, b and its key's R3, R4; none where the type gives the current directly.
struct TShuntRule {
  int First, Last;
  double (*Power)(const TStudySourceRating &s);
  double Divisor;
};
double Apparent(const TStudySourceRating &s) {
  return std::sqrt(std::pow(s.Key3 * s.Element1, 2) + std::pow(s.Key4 * s.Element2, 2));
}
double ByRatio(const TStudySourceRating &s) { return s.Key4 != 0 ? s.Element1 * s.Key3 / s.Key4 : 0; }
double Scaled(const TStudySourceRating &s) { return s.Key3 * s.Element1; }
double KeyPower(const TStudySourceRating &s) { return s.Key1; }
double OwnPower(const TStudySourceRating &s) { return s.Element1; }

constexpr TShuntRule ShuntRules[] = {
    {1, 1, &Apparent, 1}, {5, 5, &Apparent, 1000}, {2, 2, &ByRatio, 1}, {6, 6, &ByRatio, 1000},
    {3, 4, &Scaled, 1},   {7, 8, &Scaled, 1000},   {9, 18, &KeyPower, 1}, {22, 22, &OwnPower, 1},
};

double AmperesOf(double power, double kv, int count) {
  return kv > 0 ? power / (std::sqrt(3.0) * kv) * count * 1000 : 0;
}

double ShuntRatedCurrent(const TStudySourceRating &s, double busbarKV) {
  const int u = s.ShuntType;
  if (u == 19 || u == 20)
    return std::sqrt(s.Key3 * s.Key3 + s.Key4 * s.Key4) * s.Element1 * (u == 20 ? 1000 : 1);
  for (const TShuntRule &rule : ShuntRules)
    if (u >= rule.First && u <= rule.Last)
      return AmperesOf(rule.Power(s) / rule.Divisor, u == 22 ? busbarKV : s.Key2, s.Count);
  throw EElementRating(QStringLiteral("ElementRating: Invalid shunt type [%1]").arg(u));
}

} // namespace

double SourceRatedCurrent(const TStudySourceRating &source, double busbarKV) {
  switch (source.TypeCode) {
  case tcInductionMachine:
    return AmperesOf(source.Key1, source.Key3, source.Count);
  case tcSynchronousMachine:
    return source.GridInfeed ? AmperesOf(source.Element2, busbarKV, 1) : AmperesOf(source.Key1, source.Key3, source.Count);
  case tcShunt:
    return ShuntRatedCurrent(source, busbarKV);
  case tcWindTurbineGenerator:
    // A turbine's rated MVA is its own second value, as its form keeps it.
    return AmperesOf(source.Element2, busbarKV, source.Count);
  default:
    throw EElementRating(QStringLiteral("ElementRating: Invalid typecode [%1]").arg(source.TypeCode));
  }
}

TBusbarRatedKV::TBusbarRatedKV(int networkId, int stateId)
    : FQuery(std::make_unique<TQuery_ED>(networkId, stateId, false)) {}

TBusbarRatedKV::~TBusbarRatedKV() = default;

float TBusbarRatedKV::GetRatedKV(int seqNo) {
  FQuery->LocateElement(tcBusbar, seqNo);
  return FQuery->ElementFound() ? ReadBusbarRatedKV(*FQuery) : 0;
}

QString TBusbarRatedKV::GetRatedKVText(int seqNo) { return FloatToGeneral5(GetRatedKV(seqNo)); }

TElementRating::TElementRating(int networkId, int stateId)
    : FQuery(std::make_unique<TQuery_ED>(networkId, stateId, false)), FLibrary(std::make_unique<TNetLibrary>(networkId)),
      FBusbars(networkId, stateId) {}

TElementRating::~TElementRating() = default;

double TElementRating::GetRating(int typeCode, int seqNo) {
  FQuery->LocateElement(typeCode, seqNo);
  if (!FQuery->ElementFound())
    throw EElementRating(QStringLiteral("ElementRating: Unable to locate element [%1, %2]").arg(typeCode).arg(seqNo));
  TStudySourceRating source = ReadSourceRating(*FQuery);
  if (typeCode != tcInductionMachine && typeCode != tcSynchronousMachine && typeCode != tcShunt &&
      typeCode != tcWindTurbineGenerator)
    return SourceRatedCurrent(source, 0);
  if (RatingNeedsKey(source)) {
    FLibrary->LocateKey(source.KeyLibrary, source.KeyCode, 0);
    ReadSourceRatingKey(*FLibrary->CurrentDataTable, source);
  }
  const bool ownBusbar = source.GridInfeed || source.TypeCode == tcWindTurbineGenerator || source.ShuntType == 22;
  return SourceRatedCurrent(source, ownBusbar ? FBusbars.GetRatedKV(source.Busbar) : 0);
}
