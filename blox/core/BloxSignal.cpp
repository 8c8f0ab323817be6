#include "blox/core/BloxSignal.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <array>

namespace {

struct TBloxSignalRow {
  int32_t Number;
  const char *Description; // Windows-1252
  const char *ShortName;
  const char *Code;
  bool LabelEditable;
  uint8_t SimTypes;
  uint8_t Category;
};

// No signal lets the user change its code.
constexpr std::array<TBloxSignalRow, 96> BloxSignalTable{{
    {51, "Generator Direct Axis Current (pu)", "Gen DAxis Current", "CD", true, 0x01, 0},
    {52, "Generator Quadrature Axis Current (pu)", "Gen QAxis Current", "CQ", true, 0x01, 0},
    {53, "Generator Terminal Voltage Magnitude (pu)", "Gen Terminal Voltage", "VT", true, 0x03, 0},
    {54, "Generator Terminal Current Magnitude (pu)", "Gen Terminal Current", "CT", true, 0x03, 0},
    {55, "Generator Terminal Real Power (pu)", "Gen Real Power", "PT", true, 0x03, 0},
    {56, "Generator Terminal Reactive Power (pu)", "Gen Reactive Power", "QT", true, 0x03, 0},
    {82, "Generator Terminal Frequency (pu)", "Gen Terminal Freq", "FT", true, 0x03, 0},
    {57, "Generator Speed (pu)", "Gen Speed", "SP", true, 0x02, 0},
    {58, "Generator Rotor Angle (rad)", "Gen Rotor Angle", "RA", true, 0x02, 0},
    {108, "Generator Rotor Angle (deg)", "Gen Rotor Angle", "Ra", true, 0x02, 0},
    {59, "Generator Shaft Power (pu)", "Gen Shaft Power", "PM", true, 0x02, 0},
    {60, "Generator Field Current (pu)", "Gen Field Current", "CF", true, 0x01, 0},
    {61, "Generator Field Voltage (pu)", "Gen Field Voltage", "EF", true, 0x01, 0},
    {62, "Voltage of the busbar the Generator is attached to (pu)", "Gen bus voltage", "VB", true, 0x03, 0},
    {63, "Frequency of the busbar the Generator is attached to (pu)", "Gen bus frequency", "FB", true, 0x03, 0},
    {64, "AVR Control Bus Voltage (pu)", "AVR Ctrl Bus Voltage", "VC", true, 0x01, 0},
    {65, "Generator Terminal Voltage Angle (rad)", "Gen Voltage Angle", "VA", true, 0x03, 0},
    {109, "Generator Terminal Voltage Angle (deg)", "Gen Voltage Angle", "Va", true, 0x03, 0},
    {66, "Generator Terminal Current Angle (rad)", "Gen Current Angle", "CA", true, 0x03, 0},
    {110, "Generator Terminal Current Angle (deg)", "Gen Current Angle", "Ca", true, 0x03, 0},
    {67, "Machine Shaft Speed (pu)", "Machine Shaft Speed", "MS", true, 0x20, 0},
    {68, "Wind Speed", "Wind Speed", "WS", true, 0x24, 0},
    {69, "Sensed Busbar Voltage Magnitude (pu)", "Sensed Bus Voltage", "SV", true, 0x2F, 0},
    {94, "Sensed Busbar Voltage Angle (rad)", "Sensed Bus Volt Ang.", "SA", true, 0x2F, 0},
    {95, "Sensed Busbar Voltage Angle (deg)", "Sensed Bus Volt Ang.", "Sa", true, 0x2F, 0},
    {70, "Sensed Busbar Real Voltage (pu)", "Sensed Bus RealVolts", "SR", true, 0x2F, 0},
    {71, "Sensed Busbar Reactive Voltage (pu)", "Sensed Bus ReactVolt", "SI", true, 0x2F, 0},
    {77, "Sensed Busbar Frequency (pu)", "Sensed Bus Frequency", "SF", true, 0x2F, 0},
    {72, "Branch Real Power (MW)", "Branch P (MW)", "Bp", true, 0x2F, 0},
    {91, "Branch Real Power (pu)", "Branch P (pu)", "BP", true, 0x2F, 0},
    {73, "Branch Reactive Power (MVAr)", "Branch Q (MVAr)", "Bq", true, 0x2F, 0},
    {92, "Branch Reactive Power (pu)", "Branch Q (pu)", "BQ", true, 0x2F, 0},
    {74, "Branch Current Magnitude (kA)", "Branch Current (kA)", "Bc", true, 0x2F, 0},
    {93, "Branch Current Magnitude (pu)", "Branch Current (pu)", "BC", true, 0x2F, 0},
    {75, "Branch Current Angle (rad)", "Branch Current Angle", "BA", true, 0x2F, 0},
    {111, "Branch Current Angle (deg)", "Branch Current Angle", "Ba", true, 0x2F, 0},
    {76, "Branch Power Factor", "Branch Power Factor", "BW", true, 0x2F, 0},
    {79, "Terminal Voltage Magnitude (pu)", "Terminal Voltage", "TV", true, 0x2C, 0},
    {80, "Terminal Real Voltage (pu)", "Terminal Real Volts", "TR", true, 0x2C, 0},
    {81, "Terminal Reactive Voltage (pu)", "Terminal React Volts", "TI", true, 0x2C, 0},
    {78, "Terminal Frequency (pu)", "Terminal Frequency", "TF", true, 0x2C, 0},
    {83, "Terminal Real Power (MW)", "Terminal P (MW)", "Tp", true, 0x2C, 0},
    {88, "Terminal Real Power (pu)", "Terminal P (pu)", "TP", true, 0x2C, 0},
    {84, "Terminal Reactive Power (MVAr)", "Terminal Q (MVAr)", "Tq", true, 0x2C, 0},
    {89, "Terminal Reactive Power (pu)", "Terminal Q (pu)", "TQ", true, 0x2C, 0},
    {85, "Terminal Current Magnitude (kA)", "Terminal C (kA)", "Tc", true, 0x2C, 0},
    {90, "Terminal Current Magnitude (pu)", "Terminal C (pu)", "TC", true, 0x2C, 0},
    {86, "Terminal Current Angle (rad)", "Terminal Current Ang", "TA", true, 0x2C, 0},
    {112, "Terminal Current Angle (deg)", "Terminal Current Ang", "Ta", true, 0x2C, 0},
    {87, "Terminal Power Factor", "Terminal Pf", "TW", true, 0x2C, 0},
    {96, "Synchronising Switch: Generator Side Voltage Magnitude (pu)", "Sync:Gen Side V mag", "XV", true, 0x03, 0},
    {97, "Synchronising Switch: Generator Side Voltage Angle (rad)", "Sync:Gen Side V ang", "XA", true, 0x03, 0},
    {98, "Synchronising Switch: Generator Side Voltage Angle (deg)", "Sync:Gen Side V ang", "Xa", true, 0x03, 0},
    {99, "Synchronising Switch: Generator Side Frequency (pu)", "Sync:Gen Side Freq", "XF", true, 0x03, 0},
    {100, "Synchronising Switch: System Side Voltage Magnitude (pu)", "Sync:Sys Side V mag", "YV", true, 0x03, 0},
    {101, "Synchronising Switch: System Side Voltage Angle (rad)", "Sync:Sys Side V ang", "YA", true, 0x03, 0},
    {102, "Synchronising Switch: System Side Voltage Angle (deg)", "Sync:Sys Side V ang", "Ya", true, 0x03, 0},
    {103, "Synchronising Switch: System Side Frequency (pu)", "Sync:Sys Side Freq", "YF", true, 0x03, 0},
    {104, "Synchronising Switch: State", "Sync: Sw State", "ZS", true, 0x03, 0},
    {105, "Synchronising Switch: Current Magnitude (pu)", "Sync: Sw C mag", "ZC", true, 0x00, 0},
    {106, "Synchronising Switch: Current Angle (rad)", "Sync: Sw C ang", "ZA", true, 0x00, 0},
    {107, "Synchronising Switch: Current Angle (deg)", "Sync: Sw C ang", "Za", true, 0x00, 0},
    {113, "Machine Speed (pu)", "Mach. Speed (pu)", "MS", true, 0x0B, 0},
    {114, "Machine Terminal Current Magnitude (kA)", "Mach. I (kA)", "Mc", true, 0x0B, 0},
    {115, "Machine Terminal Current Magnitude (pu)", "Mach. I (pu)", "MC", true, 0x0B, 0},
    {117, "Machine Terminal Current Angle (deg)", "Mach. I (deg)", "Ma", true, 0x0B, 0},
    {116, "Machine Terminal Current Angle (rad)", "Mach. I (rad)", "MA", true, 0x0B, 0},
    {118, "Machine Terminal Real Power (MW)", "Mach. P (MW)", "Mp", true, 0x0B, 0},
    {119, "Machine Terminal Real Power (pu)", "Mach. P (pu)", "MP", true, 0x0B, 0},
    {120, "Machine Terminal Reactive Power (MVAr)", "Mach. Q (MVAr)", "Mq", true, 0x0B, 0},
    {121, "Machine Terminal Reactive Power (pu)", "Mach. Q (pu)", "MQ", true, 0x0B, 0},
    {122, "Machine Terminal Voltage Magnitude (kV)", "Mach. V (kV)", "Mv", true, 0x0B, 0},
    {123, "Machine Terminal Voltage Magnitude (pu)", "Mach. V (pu)", "MV", true, 0x0B, 0},
    {125, "Machine Terminal Voltage Angle (deg)", "Mach. V (deg)", "M\xE4", true, 0x0B, 0},
    {124, "Machine Terminal Voltage Angle (rad)", "Mach. V (rad)", "M\xC4", true, 0x0B, 0},
    {1, "Mechanical Power", "Mechanical Power", "Pm", true, 0x22, 1},
    {2, "Generator Field Voltage", "Gen Field Voltage", "Ef", true, 0x01, 1},
    {3, "DFIG Real Power", "DFIG Real Power", "Pe", true, 0x00, 1},
    {4, "DFIG Reactive Power", "DFIG Reactive Power", "Qe", true, 0x00, 1},
    {5, "Shunt Real Multiplier", "Shunt G Multiplier", "xG", true, 0x0C, 1},
    {6, "Shunt Reactive Multiplier", "Shunt B Multiplier", "xB", true, 0x0C, 1},
    {7, "Mechanical Load Torque", "Mech Load Torque", "MT", true, 0x10, 1},
    {8, "Rectifier Voltage Ratio", "Rectifier VoltsRatio", "RR", true, 0x00, 1},
    {9, "Controller Real Error", "Steady State Error", "PE", true, 0x0C, 1},
    {10, "Controller Reactive Error", "Steady State Error", "QE", true, 0x0C, 1},
    {1, "Target Inductance (pu on shunt rating)", "Target Inductance", "T", true, 0x08, 2},
    {2, "Target Capacitance (pu on shunt rating)", "Target Capacitance", "Tc", true, 0x08, 2},
    {3, "Target Voltage (pu)", "Target Voltage", "Tv", true, 0x2C, 2},
    {4, "Target Power Factor", "Target Power Factor", "Tw", true, 0x2C, 2},
    {5, "Target Reactive Power (MVAr)", "Target React Power", "Tq", true, 0x2C, 2},
    {6, "Target Real Power (MW)", "Target Real Power", "Tp", true, 0x2C, 2},
    {7, "Target Real Current", "Target Real Current", "Ir", true, 0x08, 2},
    {8, "Target Reactive Current", "Target React Current", "Ii", true, 0x08, 2},
    {9, "Controller gain - development purposes only", "Controller gain", "A", true, 0x00, 2},
    {10, "Real Control Input", "Real Control Input", "Cp", false, 0x0C, 3},
    {11, "Reactive Control Input", "Reac. Control Input", "Cq", false, 0x0C, 3},
}};

TBloxSignalEntry BloxSignalEntryOf(const TBloxSignalRow &ARow) {
  TBloxSignalEntry entry;
  entry.Number = ARow.Number;
  entry.Description = FromWindows1252(QByteArray(ARow.Description));
  entry.ShortName = FromWindows1252(QByteArray(ARow.ShortName));
  entry.Code = FromWindows1252(QByteArray(ARow.Code));
  entry.LabelEditable = ARow.LabelEditable;
  entry.SimTypes = ARow.SimTypes;
  entry.Category = ARow.Category;
  return entry;
}

bool BloxSignalBefore(const TBloxSignalEntry &A, const TBloxSignalEntry &B) {
  const int byDescription = A.Description.compare(B.Description, Qt::CaseInsensitive);
  return byDescription != 0 ? byDescription < 0 : A.Number < B.Number;
}

constexpr int BloxSignalSimTypeBits = 8;

} // namespace

TBloxSignal::TBloxSignal(uint8_t ACategory) {
  FDefault.Category = ACategory;
  for (const TBloxSignalRow &row : BloxSignalTable)
    if (row.Category == ACategory)
      FEntries.push_back(BloxSignalEntryOf(row));
  std::stable_sort(FEntries.begin(), FEntries.end(), BloxSignalBefore);
}

const TBloxSignalEntry &TBloxSignal::GetItem(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw EBloxSignal(QStringLiteral("GetItem: Invalid index (%1). Value must be between or equal to 0 and %2")
                          .arg(AIndex)
                          .arg(Count() - 1));
  return FEntries[AIndex];
}

int TBloxSignal::IndexOfNumber(int32_t ANumber) const {
  const auto found = std::find_if(FEntries.begin(), FEntries.end(),
                                  [ANumber](const TBloxSignalEntry &e) { return e.Number == ANumber; });
  return found == FEntries.end() ? -1 : static_cast<int>(found - FEntries.begin());
}

const TBloxSignalEntry &TBloxSignal::FindEntry(int32_t ANumber) const {
  const int index = ANumber == NoSignalChosen ? -1 : IndexOfNumber(ANumber);
  return index < 0 ? FDefault : FEntries[index];
}

bool SignalOffered(const TBloxSignalEntry &AEntry, uint8_t ASimType) {
  return ASimType < BloxSignalSimTypeBits && ((AEntry.SimTypes >> ASimType) & 1);
}

int TBloxSignal::CountForSimType(uint8_t ASimType) const {
  return static_cast<int>(std::count_if(FEntries.begin(), FEntries.end(),
                                        [ASimType](const TBloxSignalEntry &e) { return SignalOffered(e, ASimType); }));
}

const TBloxSignal &InputSignals() {
  static const TBloxSignal list(scInputSignal);
  return list;
}

const TBloxSignal &OutputSignals() {
  static const TBloxSignal list(scOutputSignal);
  return list;
}

const TBloxSignal &TargetSignals() {
  static const TBloxSignal list(scTarget);
  return list;
}

const TBloxSignal &ControlInputSignals() {
  static const TBloxSignal list(scControlInput);
  return list;
}

QString SignalDescription(uint8_t ACategory, int32_t ANumber) {
  for (const TBloxSignalRow &row : BloxSignalTable)
    if (row.Category == ACategory && row.Number == ANumber)
      return FromWindows1252(QByteArray(row.Description));
  return {};
}
