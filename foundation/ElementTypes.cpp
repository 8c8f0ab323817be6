#include "foundation/ElementTypes.h"

#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

struct VariantName {
  int Variant;
  const char *Name;
};

// The display names of one code: by variant where the kind has variants, else the fallback.
struct KindNames {
  std::initializer_list<int> Codes;
  const char *Fallback;
  std::initializer_list<VariantName> Variants;
};

const KindNames ElementTypeNames[] = {
    {{tcBusbar}, "Busbar", {}},
    {{tcLine}, "Transmission Line", {}},
    {{tcCable, NestedTypecode(tcInductionMachine, tcCable),
      NestedTypecode(tcSynchronousMachine, tcCable)},
     "Cable",
     {}},
    {{tcTransformer},
     "Transformer",
     {{2, "2wdg Transformer"}, {3, "3wdg Transformer"}, {4, "4wdg Transformer"}}},
    {{tcTapChanger}, "Tap Changer", {}},
    {{tcSwitch},
     "Switch",
     {{1, "Air Circuit Breaker"},
      {2, "Moulded Case Circuit Breaker"},
      {3, "Vacuum Circuit Breaker"},
      {4, "Oil Circuit Breaker"},
      {5, "SF6 Circuit Breaker"},
      {6, "Ring Main Unit Circuit Breaker"}}},
    {{tcInductionMachine},
     "Induction Machine",
     {{1, "Induction Motor"}, {2, "Induction Generator"}}},
    {{tcSynchronousMachine},
     "Synchronous Machine",
     {{1, "Synchronous Motor"}, {2, "Synchronous Generator"}, {GridInfeedVariant, "Grid Infeed"}}},
    {{tcShunt}, "Shunt", {}},
    {{tcBusSection}, "Bus Section", {}},
    {{tcProtectionDevice},
     "Protection Device",
     {{4, "Relay"},
      {40, "Relay"},
      {400, "Relay"},
      {4000, "Relay"},
      {11, "Fuse"},
      {12, "CB (Integral Relay)"},
      {13, "Auto Recloser"},
      {14, "CB (Direct Acting Release)"},
      {15, "Moulded Case Circuit Breaker"},
      {16, "Miniature Circuit Breaker"},
      {17, "Electronic Trip Unit"},
      {18, "Thermal-magnetic Trip Unit"},
      {19, "Magnetic Trip Unit"}}},
    {{tcAvr}, "AVR", {}},
    {{tcGovernor}, "Governor", {}},
    {{tcSeriesElement},
     "Series Element",
     {{0, "Series Inductor"}, {1, "Series Capacitor"}, {2, "Series Resistor"}}},
    {{tcWindTurbineGenerator}, "Wind Turbine Generator", {}},
    {{tcNeutralEarth}, "Neutral Earth", {}},
    {{tcMechanicalLoad}, "Mechanical Load", {}},
    {{tcTimeVariantFunction},
     "Time Variant Function",
     {{0, "Torque Profile"}, {1, "Wind Speed Profile"}}},
    {{tcWindTurbineModel},
     "Wind Turbine Model",
     {{0, "Wind Turbine and DFIG"}, {1, "Wind Turbine and Controller"}}},
    {{41}, "Transformer Wdg.1", {}},
    {{42}, "Transformer Wdg.2", {}},
    {{43}, "Transformer Wdg.3", {}},
    {{44}, "Transformer Wdg.4", {}},
    {{tcAsymmetricFault}, "Asymmetric Fault", {}},
    {{tcSymmetricFault}, "Symmetric Fault", {}},
    {{tcHarmonicData},
     "Harmonic Data",
     {{0, "Current Injection"}, {1, "Measured Voltage Distortion"}}},
    {{tcText}, "Text", {}},
    {{EndTypecode(tcLine, 1)}, "Transmission Line, End 1", {}},
    {{EndTypecode(tcLine, 2)}, "Transmission Line, End 2", {}},
    {{EndTypecode(tcCable, 1)}, "Cable, End 1", {}},
    {{EndTypecode(tcCable, 2)}, "Cable, End 2", {}},
    {{EndTypecode(tcSeriesElement, 1)}, "Series Element, End 1", {}},
    {{EndTypecode(tcSeriesElement, 2)}, "Series Element, End 2", {}},
    {{NestedTypecode(tcSynchronousMachine, tcTransformer)}, "Transformer", {}},
    {{NestedTypecode(41, tcCable)}, "Cable in Wdg.1", {}},
    {{NestedTypecode(42, tcCable)}, "Cable in Wdg.2", {}},
    {{NestedTypecode(43, tcCable)}, "Cable in Wdg.3", {}},
    {{NestedTypecode(44, tcCable)}, "Cable in Wdg.4", {}},
};

struct CodeName {
  int Code;
  const char *Name;
};

QString NameOf(std::initializer_list<CodeName> table, int code, const char *fallback) {
  for (const CodeName &e : table)
    if (e.Code == code)
      return QString::fromLatin1(e.Name);
  return QString::fromLatin1(fallback);
}

const std::initializer_list<CodeName> KindTagNames = {
    {tcBusbar, "Busbar"},
    {tcLine, "Line"},
    {tcCable, "Cable"},
    {tcTransformer, "Transformer"},
    {tcTapChanger, "Tap"},
    {tcSwitch, "CB"},
    {tcInductionMachine, "IndMachine"},
    {tcSynchronousMachine, "SyncMachine"},
    {tcShunt, "Shunt"},
    {tcBusSection, "BusSection"},
    {tcProtectionDevice, "ProtDevice"},
    {tcSeriesElement, "Series"},
    {tcGridExport, "Grid"}};

const std::initializer_list<CodeName> KindXmlNames = {
    {tcBusbar, "busbar"},
    {tcLine, "line"},
    {tcCable, "cable"},
    {tcTransformer, "transformer"},
    {tcTapChanger, "tap_changer"},
    {tcSwitch, "circuit_breaker"},
    {tcInductionMachine, "induction_machine"},
    {tcSynchronousMachine, "synchronous_machine"},
    {tcShunt, "shunt"},
    {tcBusSection, "bus_section"},
    {tcProtectionDevice, "protection_device"},
    {tcSeriesElement, "series_element"},
    {tcGridExport, "grid_infeed"}};

// Besides the tag names, the import accepts the names of switch and protection device kinds.
const std::initializer_list<CodeName> KindNamesRead = {
    {tcBusbar, "Busbar"},
    {tcLine, "Line"},
    {tcCable, "Cable"},
    {tcTransformer, "Transformer"},
    {tcTapChanger, "Tap"},
    {tcSwitch, "CB"},
    {tcSwitch, "CB_Air"},
    {tcSwitch, "CB_MouldedCase"},
    {tcSwitch, "CB_Oil"},
    {tcSwitch, "CB_Vacuum"},
    {tcSwitch, "CB_SF6"},
    {tcSwitch, "CB_RingMainUnit"},
    {tcInductionMachine, "IndMachine"},
    {tcSynchronousMachine, "SyncMachine"},
    {tcShunt, "Shunt"},
    {tcBusSection, "BusSection"},
    {tcSeriesElement, "Series"},
    {tcProtectionDevice, "ProtDevice"},
    {tcProtectionDevice, "Fuse"},
    {tcProtectionDevice, "Prot_CB_IR"},
    {tcProtectionDevice, "Prot_CB_DAR"},
    {tcProtectionDevice, "Prot_CB_MCCB"},
    {tcProtectionDevice, "Prot_CB_MCB"},
    {tcProtectionDevice, "ARC"},
    {tcProtectionDevice, "CurrentRelayStd"},
    {tcProtectionDevice, "CurrentRelayMs"},
    {tcGridExport, "Grid"}};

const std::initializer_list<CodeName> StudyTypeNames = {
    {stElementData, "Element Data"},
    {stLoadflow, "Loadflow"},
    {stFault, "Fault"},
    {stHarmonicInjection, "Harmonic Injection"},
    {stTransientStability, "Transient Stability"},
    {stProtectionCoordination, "Protection Co-ordination"},
    {stHarmonicImpedance, "Harmonic Impedance"},
    {stIec909, "IEC 909"},
    {stG54, "G5/4"},
    {stArcFlash, "Arc Flash Risk Assessment"},
    {stProtectionAnalyser, "Protection Analyser"},
    {stProtectionStability, "Protection Stability"},
    {stMakeBreakDutyAnalyser, "Make and Break Duty Analyser"}};

const std::initializer_list<CodeName> SimTypeNames = {{0, "AVR"},
                                                      {1, "Governor"},
                                                      {2, "Wind Turbine + DFIG"},
                                                      {3, "Controlled Shunt"},
                                                      {4, "Mechanical Load"},
                                                      {5, "Wind Turbine"}};

// End codes and the element each belongs to.
const std::initializer_list<std::pair<int, int>> EndOwners = {
    {201, 2},    {202, 2},    {301, 3},    {302, 3},    {1001, 10},  {1002, 10},
    {1401, 14},  {1402, 14},  {4101, 41},  {4102, 41},  {4201, 42},  {4202, 42},
    {4301, 43},  {4302, 43},  {4401, 44},  {4402, 44}};

const char *const NetworkDatabaseKinds[] = {"_NT", "_GR", "_TX", "_ED", "_SS", "_SR", "_ER", "_VO"};


} // namespace

QString ElementTypeName(int typecode, int variant) {
  for (const KindNames &kind : ElementTypeNames) {
    if (std::find(kind.Codes.begin(), kind.Codes.end(), typecode) == kind.Codes.end())
      continue;
    for (const VariantName &v : kind.Variants)
      if (v.Variant == variant)
        return QString::fromLatin1(v.Name);
    return QString::fromLatin1(kind.Fallback);
  }
  return QStringLiteral("Invalid typecode");
}

int BaseTypecode(int typecode, bool windingsToTransformer) {
  for (const auto &[end, owner] : EndOwners)
    if (end == typecode)
      return owner;
  if (windingsToTransformer && typecode >= tcWinding1 && typecode <= tcWinding4)
    return tcTransformer;
  return typecode;
}

QString ElementKindTagName(int typecode) { return NameOf(KindTagNames, typecode, "Unknown"); }

QString ElementKindXmlName(int typecode) { return NameOf(KindXmlNames, typecode, "Unknown"); }

int TypecodeFromKindName(const QString &kindName) {
  for (const CodeName &e : KindNamesRead)
    if (kindName.compare(QLatin1String(e.Name), Qt::CaseInsensitive) == 0)
      return e.Code;
  return 0;
}

QString StudyTypeName(int studyType) { return NameOf(StudyTypeNames, studyType, ""); }

QString CastSimType(int simType) {
  return NameOf(SimTypeNames, simType & 127, "Unknown SimType in CastSimType");
}

bool IsTripUnitSubclass(int subclass) { return subclass >= 17 && subclass <= 19; }

bool IsCableTypecode(int typecode) { return typecode == tcCable; }

bool IsSwitchStatusOpen(int status) {
  return status >= 0 && status <= 15 && status % 2 == 0 && status != 4;
}

int ShuntCategoryFromPowers(int shuntType, double a, double b) {
  if (shuntType >= 1 && shuntType <= 8)
    return 0;
  if (shuntType >= 19 && shuntType <= 22)
    return 5;
  const double s = std::sqrt(a * a + b * b);
  const double p = s == 0 ? 0 : a / s;
  const double q = s == 0 ? 0 : b / s;
  if (shuntType >= 9 && shuntType <= 13) {
    if (FloatLessOrEqual(q, -0.05))
      return 1;
    if (FloatGreaterOrEqual(q, 0.05))
      return 2;
    return FloatLessOrEqual(p, 0.05) ? 3 : 4;
  }
  if (FloatGreaterOrEqual(q, 0.95))
    return 1;
  if (FloatLessOrEqual(q, -0.95))
    return 2;
  return FloatGreaterOrEqual(p, 0.95) ? 3 : 4;
}

QString IntToStrZeroPad(int n, int width) {
  return QString::number(n).rightJustified(width, u'0');
}

QString MakeStateDataFileName(const QString &prefix, const QString &folder, int networkId,
                              int stateId) {
  return AddTrailingBackslash(folder) + prefix + WorkingTableId(networkId) + WorkingTableId(stateId) + ".dat";
}

void ListNetworkDatabaseFiles(QStringList &list, const QString &baseName) {
  for (const char *kind : NetworkDatabaseKinds)
    list.append(baseName + QLatin1String(kind) + ".DB");
}

bool NetworkDatabaseFilesExist(const QString &baseName) {
  QStringList files;
  ListNetworkDatabaseFiles(files, baseName);
  return AllFilesExist(files);
}

bool AllFilesExist(const QStringList &fileNames) {
  return std::all_of(fileNames.begin(), fileNames.end(),
                     [](const QString &name) { return QFileInfo(name).isFile(); });
}
