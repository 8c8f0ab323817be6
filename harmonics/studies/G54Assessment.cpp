#include "harmonics/studies/G54Assessment.h"

#include "foundation/Utils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double LowVoltageMin = 0.36;
constexpr double LowVoltageMax = 0.44;
constexpr double Stage2VoltageLimit = 33;

struct TNominalLevel {
  double KV;
  float FaultLevel;
};
// Stage 2's current limits are based on these fault levels at their voltages.
constexpr TNominalLevel Stage2FaultLevels[] = {{6.6, 60}, {11, 100}, {20, 182}, {22, 200}};
constexpr double DistributionVoltages[] = {6.6, 11, 20};

bool IsOneOf(float kv, std::initializer_list<double> nominals) {
  return std::any_of(nominals.begin(), nominals.end(), [kv](double n) { return IsG54Voltage(kv, n); });
}

bool IsDistributionVoltage(float kv) {
  return std::any_of(std::begin(DistributionVoltages), std::end(DistributionVoltages),
                     [kv](double n) { return IsG54Voltage(kv, n); });
}

float LargestPhase(const TG54PhaseRecord &r) { return *std::max_element(r.L.begin(), r.L.end()); }

// The order of records 2 to 50 whose value is greatest; the first wins a tie, -1 when none is
// above 0.
template <class F> int LargestOrder(F &&value) {
  int order = -1;
  float best = 0;
  for (int j = G54FirstOrder; j <= G54LastOrder; ++j) {
    const float v = value(j);
    if (v > best) {
      best = v;
      order = j;
    }
  }
  return order;
}

} // namespace

TG54PhaseArray NewG54PhaseArray() {
  TG54PhaseArray records{};
  for (int i = 1; i <= G54LastOrder; ++i)
    records[size_t(i)].Order = float(i);
  return records;
}

std::optional<int> G54OrderRecord(double order) {
  const double m = std::nearbyint(order);
  if (m < G54FirstOrder || m > G54LastOrder)
    return std::nullopt;
  return int(m);
}

bool IsG54LowVoltage(float kv) { return kv >= LowVoltageMin && kv <= LowVoltageMax; }

bool IsG54Voltage(float kv, double nominal) { return FloatsEqual(kv, nominal, 0); }

TG54VoltageCheck CheckPCCVoltage(int stageIndex, float kv) {
  const QString v = FloatToGeneral5(kv);
  switch (stageIndex) {
  case 0:
    if (!IsG54LowVoltage(kv))
      return {9, {v, QStringLiteral("400"), QStringLiteral("10")}, true};
    return {};
  case 1:
    if (kv < LowVoltageMin || kv >= Stage2VoltageLimit)
      return {12, {v, QStringLiteral("0.36"), QStringLiteral("33")}, true};
    return {};
  default:
    if (kv <= LowVoltageMax)
      return {13, {v, QStringLiteral("0.44")}, true};
    if (kv < Stage2VoltageLimit)
      return {15, {v, QStringLiteral("33")}, false};
    return {};
  }
}

float DefaultFaultLevel(int stage, float kv) {
  if (stage == 1)
    return 10;
  if (stage != 2)
    return 0;
  for (const TNominalLevel &level : Stage2FaultLevels)
    if (IsG54Voltage(kv, level.KV))
      return level.FaultLevel;
  return 0;
}

bool Stage1LimitsApply(float kv) { return IsG54LowVoltage(kv) || IsDistributionVoltage(kv); }

int LimitColumn(int tableId, float kv) { return tableId == 12 && IsG54Voltage(kv, 22) ? 2 : 1; }

int Stage2VoltageTable(float kv) {
  if (IsG54LowVoltage(kv))
    return 2;
  if (IsDistributionVoltage(kv))
    return 3;
  if (kv > 20 && kv < 145)
    return 4;
  return 0;
}

int Stage3VoltageTable(float kv, bool assessmentBusbar) {
  if (assessmentBusbar && IsG54LowVoltage(kv))
    return 2;
  if (IsDistributionVoltage(kv))
    return 3;
  if (kv > 20 && kv < 145)
    return 4;
  if (IsOneOf(kv, {275, 400}))
    return 5;
  return 0;
}

double DistortionMultiplier(float kv, double order) {
  if (IsG54LowVoltage(kv))
    return order > 7 ? 0.5 : 1.0;
  if (IsOneOf(kv, {6.6, 11, 20, 22}))
    return order > 8 ? 1.0 : 2.0;
  return 0;
}

std::optional<double> CalculatedDistortion(double current, double k, double order, float kv, double faultLevel) {
  if (!(faultLevel > 0))
    return std::nullopt;
  return std::sqrt(3.0) * current * k * order * (double(kv) * 1000) * 100 / (faultLevel * 1e6);
}

bool Stage2SumsArithmetically(int order, int maxMeasuredOrder) {
  return order <= 5 || (order % 2 == 1 && order % 3 == 0) || order == maxMeasuredOrder;
}

double CombinedDistortion(double measured, double calculated, bool arithmetic) {
  return arithmetic ? measured + calculated : std::sqrt(measured * measured + calculated * calculated);
}

int FindMaxMeasuredOrder(const TG54PhaseArray &measured) {
  return LargestOrder([&](int j) { return LargestPhase(measured[size_t(j)]); });
}

int FindDominantOrder(const TG54PhaseArray &measured, const TG54PhaseArray &calculated) {
  return LargestOrder([&](int j) {
    float best = 0;
    for (size_t p = 0; p < 3; ++p)
      best = std::max(best, measured[size_t(j)].L[p] + calculated[size_t(j)].L[p]);
    return best;
  });
}

void ComputeTHD(TG54PhaseArray &records) {
  TG54PhaseRecord &thd = records[G54THDRecord];
  thd.Order = 1;
  for (size_t p = 0; p < 3; ++p) {
    double sum = 0;
    for (int j = G54FirstOrder; j <= G54LastOrder; ++j)
      sum += double(records[size_t(j)].L[p]) * records[size_t(j)].L[p];
    thd.L[p] = float(std::sqrt(sum));
  }
}

std::optional<TG54Distortion> Stage2Distortion(const TG54OrderValues &currents, const TG54PhaseArray &measured, float kv,
                                               double faultLevel) {
  if (!(faultLevel > 0))
    return std::nullopt;
  TG54Distortion d{NewG54PhaseArray(), NewG54PhaseArray()};
  const int hMax = FindMaxMeasuredOrder(measured);
  for (int h = G54FirstOrder; h <= G54LastOrder; ++h) {
    const auto i = size_t(h);
    const float c = float(*CalculatedDistortion(currents[i], DistortionMultiplier(kv, h), h, kv, faultLevel));
    const bool arithmetic = Stage2SumsArithmetically(h, hMax);
    d.Calculated[i].L = {c, c, c};
    for (size_t p = 0; p < 3; ++p)
      d.Total[i].L[p] = float(CombinedDistortion(measured[i].L[p], c, arithmetic));
  }
  ComputeTHD(d.Calculated);
  ComputeTHD(d.Total);
  return d;
}

TG54PhaseArray Stage3Total(const TG54PhaseArray &measured, const TG54PhaseArray &calculated) {
  TG54PhaseArray total = NewG54PhaseArray();
  const int dominant = FindDominantOrder(measured, calculated);
  for (int j = G54FirstOrder; j <= G54LastOrder; ++j)
    for (size_t p = 0; p < 3; ++p)
      total[size_t(j)].L[p] =
          float(CombinedDistortion(measured[size_t(j)].L[p], calculated[size_t(j)].L[p], j == dominant));
  ComputeTHD(total);
  return total;
}

int AssessCurrentFlag(int flag, double current, double limit, std::optional<double> revised, bool forced) {
  if (!revised)
    return current > limit ? g54Exceeded : flag;
  if (forced)
    return current > *revised ? g54Exceeded : flag;
  if (current > limit)
    return current > *revised ? g54Exceeded : g54RevisedOnly;
  return g54Within;
}

bool ScalingForced(double actual, double defaultLevel) { return actual > 0 && actual < defaultLevel; }

double RevisedLimit(double limit, double actual, double defaultLevel) {
  return defaultLevel > 0 ? limit * (actual / defaultLevel) : 0;
}

QString OrdinalSuffix(int n) {
  const int a = std::abs(n);
  if ((a % 100) / 10 == 1)
    return QStringLiteral("th");
  static const char *const suffixes[] = {"th", "st", "nd", "rd", "th", "th", "th", "th", "th", "th"};
  return QLatin1String(suffixes[a % 10]);
}

QString InsertOrdinalSuffix(const QString &text) {
  const int blank = int(text.indexOf(QLatin1Char(' ')));
  const int bracket = int(text.indexOf(QLatin1Char('(')));
  if (blank < 0 || bracket < blank + 2)
    return text;
  const int end = bracket - 1; // the blank before "("
  bool whole = false;
  const int a = text.mid(blank + 1, end - blank - 1).toInt(&whole);
  if (!whole)
    return text;
  return text.left(end) + OrdinalSuffix(a) + text.mid(end);
}

TG54Listing::TG54Listing(std::function<QStringList(int page)> header) : FHeader(std::move(header)) {}

void TG54Listing::AddPageHeader() {
  ++FPage;
  for (int i = 0; i < 5; ++i)
    FLines << QString();
  FLines << FHeader(FPage);
}

bool TG54Listing::Add(const QString &line) {
  FLines << line;
  if (FLines.size() % PageLines != 0)
    return false;
  AddPageHeader();
  return true;
}

int TG54Listing::PadPage() {
  while (FLines.size() % PageLines != 0)
    FLines << QString();
  return int(FLines.size() / PageLines);
}
