#pragma once
// The rules of a G5/4 assessment, apart from the windows that show them: which limits apply at
// a voltage, the distortion a load's currents cause at the PCC, how it adds to the measured
// background, and the flags of a current against its limits. Voltages are in kV, fault levels
// in MVA, distortions in per cent.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// One record of a phase array: its order and the values of phases L1 to L3.
struct TG54PhaseRecord {
  float Order = 0;
  std::array<float, 3> L{};
};
// Records 1 to 50 (index 0 is not used): record 1 the total harmonic distortion, records 2 to 50
// the orders 2 to 50.
using TG54PhaseArray = std::array<TG54PhaseRecord, 51>;
// The calculated current at the PCC of orders 2 to 50, by order (0 and 1 not used).
using TG54OrderValues = std::array<float, 51>;

constexpr int G54THDRecord = 1;
constexpr int G54FirstOrder = 2;
constexpr int G54LastOrder = 50;

// Record i = (i, 0, 0, 0).
TG54PhaseArray NewG54PhaseArray();
// The record that a harmonic of this order fills: the order to the nearest integer when that is
// 2 to 50. Record 1 belongs to the total harmonic distortion alone, so an order near 0 or 1
// fills nothing.
std::optional<int> G54OrderRecord(double order);

// A PCC voltage against the stage (index 0 to 2 for stages 1 to 3): message 0 passes;
// otherwise message 5/8030/Message with Values, refusing the PCC unless it is only a notice.
struct TG54VoltageCheck {
  int Message = 0;
  QStringList Values;
  bool Refused = false;
};
TG54VoltageCheck CheckPCCVoltage(int stageIndex, float kv);
// Stage 1 needs more than this total rating of non-linear loads (A).
constexpr double Stage1MinimumRating = 16;

bool IsG54LowVoltage(float kv);             // 0.36 to 0.44 kV
bool IsG54Voltage(float kv, double nominal); // equal within the program's tolerance

// The fault level the stage's current limits are based on; 0 where the stage has none.
float DefaultFaultLevel(int stage, float kv);
// Whether stage 1's current limits (table 7) apply at the voltage.
bool Stage1LimitsApply(float kv);
// The limit column a table takes at the voltage: 2 for table 12 at 22 kV, else 1.
int LimitColumn(int tableId, float kv);
// The voltage planning-level table of a stage 2 PCC; 0 where G5/4 gives none.
int Stage2VoltageTable(float kv);
// The voltage planning-level table of a stage 3 busbar (the PCC busbar or an assessment
// busbar); 0 where G5/4 gives none.
int Stage3VoltageTable(float kv, bool assessmentBusbar);

// k of the calculated distortion at the PCC voltage for the order.
double DistortionMultiplier(float kv, double order);
// The distortion (%) a current I of order h causes at a PCC of voltage V and fault level F:
// sqrt(3) I k h V 1000 100 / (F 10^6). None when F is not above 0.
std::optional<double> CalculatedDistortion(double current, double k, double order, float kv, double faultLevel);
// Whether stage 2 adds the measured and calculated distortion of the order arithmetically
// (orders to 5, odd multiples of 3, and the order of largest measured distortion) rather than
// as the root of the sum of squares.
bool Stage2SumsArithmetically(int order, int maxMeasuredOrder);
double CombinedDistortion(double measured, double calculated, bool arithmetic);
// The order of records 2 to 50 whose largest phase is greatest (the first on a tie); -1 when
// none is above 0.
int FindMaxMeasuredOrder(const TG54PhaseArray &measured);
// The same over measured + calculated, phase by phase.
int FindDominantOrder(const TG54PhaseArray &measured, const TG54PhaseArray &calculated);
// Record 1 = (1, per phase the root of the sum of squares of records 2 to 50).
void ComputeTHD(TG54PhaseArray &records);

// Stage 2's calculated and total distortion at the PCC; none when the fault level is not
// above 0.
struct TG54Distortion {
  TG54PhaseArray Calculated;
  TG54PhaseArray Total;
};
std::optional<TG54Distortion> Stage2Distortion(const TG54OrderValues &currents, const TG54PhaseArray &measured, float kv,
                                               double faultLevel);
// Stage 3's total at a busbar: measured + calculated at the dominant order, root of the sum of
// squares elsewhere; record 1 the THD of the totals.
TG54PhaseArray Stage3Total(const TG54PhaseArray &measured, const TG54PhaseArray &calculated);

// The flag of a calculated current: 0 within the limit, 1 exceeded, 2 above the limit but
// within the revised limit.
enum TG54Flag { g54Within = 0, g54Exceeded = 1, g54RevisedOnly = 2 };
// The flag after assessing the current against the limit and, when shown, the revised limit;
// without a revised limit only an exceeded current changes the flag.
int AssessCurrentFlag(int flag, double current, double limit, std::optional<double> revised, bool forced);
// Currents are judged against the revised limits only when the actual fault level is known and
// below the default.
bool ScalingForced(double actual, double defaultLevel);
double RevisedLimit(double limit, double actual, double defaultLevel);

// "st", "nd", "rd" or "th" for a whole number.
QString OrdinalSuffix(int n);
// Puts the suffix after the number of a text that reads: a word, a blank, the number, a blank,
// a parenthesised rest ("Harmonic 5 (3 of 12)" gives "Harmonic 5th (3 of 12)"). Other texts are
// returned as they are.
QString InsertOrdinalSuffix(const QString &text);

// A listing in pages of 63 lines: whenever a line fills a page, the next line starts a new
// page with its header.
class TG54Listing {
public:
  static constexpr int PageLines = 63;
  // header gives the header lines of page n.
  explicit TG54Listing(std::function<QStringList(int page)> header);
  // Starts a new page: five empty lines and the header.
  void AddPageHeader();
  // Adds a line, then a new page header when the line filled the page; true when it did.
  bool Add(const QString &line);
  // Empty lines up to the end of the page; the number of pages.
  int PadPage();
  const QStringList &Lines() const { return FLines; }
  int Page() const { return FPage; }

private:
  std::function<QStringList(int page)> FHeader;
  QStringList FLines;
  int FPage = 0;
};
