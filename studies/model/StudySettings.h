#pragma once
// The settings of each study, read once from the rows that hold them before its run.

#include <QString>

#include <array>
#include <cstdint>

// The load flow's settings: the network's row and the data state's row of the network table.
struct TLoadFlowSettings {
  QString NetworkName;
  QString DataStateName;
  int32_t TxBaseVoltage = 0;  // 0 a winding's rating, 1 its tapped voltage
  float BasePowerMva = 0;
  float FrequencyHz = 0;
  int32_t IterationLimit = 0;
  int32_t AutoTap = 0;        // 0 off, 1 on, 2 fixed at the parent state's positions
  float PMultiplier = 0;
  float QMultiplier = 0;
  float Tolerance = 0;
  float OverloadFlag = 0;
  float BusLowerLimit = 0;
  float BusUpperLimit = 0;
  int32_t SlackVoltageFromPV = 0;
  int32_t RatingSelection = 1;  // 1 winter, 2 spring and autumn, 3 summer
};

// A fault or IEC 60909 study's settings: its set-up row.
struct TFaultSettings {
  int32_t FaultType = 0;          // 1 to 4
  int32_t ElementTypeCode = 0;    // the faulted element, one location only
  int32_t ElementSeqNo = 0;
  int32_t OutputOption = 0;
  int32_t ReactanceOption = 0;    // 1 subtransient, 2 transient, 3 ...
  int32_t LocationOption = 0;     // 1 one element, 2 every busbar in turn
  int32_t MotorContribution = 0;  // 1 motors feed the fault
  int32_t ReactanceOptionOnSimpleModels = 0;
  double PositionPercent = 0;     // along a faulted branch
  double FaultResistanceOhm = 0;
  double FaultReactanceOhm = 0;
  double EarthResistanceOhm = 0;
  double EarthReactanceOhm = 0;
  double Option6 = 0;             // IEC 60909: the break time's choice; the fault engine takes it as stored
  int32_t Option8 = 0;            // the protection study: 1
  int32_t ProtectionTableOption = 0; // the protection study's tables: 1 or 2
};

// The settings a new fault or IEC 60909 study starts from: the first fault type at one element
// still to be chosen, the second output option, the first reactance option, motors feeding the
// fault, the first break time.
inline TFaultSettings NewFaultSettings() {
  return {.FaultType = 1, .OutputOption = 2, .ReactanceOption = 1, .LocationOption = 1, .MotorContribution = 1,
          .Option6 = 1};
}

// A harmonic impedance study's settings: its set-up row.
struct TImpedanceSettings {
  static constexpr int MaxTransfers = 6;
  double HarmonicMin = 1.0;
  double HarmonicMax = 50.0;
  double HarmonicInterval = 0.1;
  double OffsetPercent = 0;
  int32_t StudyKind = 0;        // 0 single point study, 1 impedance survey
  int32_t TransferCount = 0;
  int32_t InjectionBusbar = 0;  // 0 for none
  std::array<int32_t, MaxTransfers> TransferBusbars{}; // packed from the first; unused slots 0
  int32_t OutputUnits = 1;      // 1 per unit, 2 ohms
  int32_t OutputOption = 2;
};

// A harmonic injection study's settings: its set-up row. The sources and the waveform list
// live in the row's blobs, kept by their own lists.
struct TInjectionSettings {
  double VoltageThreshold = 90;   // per cent, output option 3
  double CurrentThreshold = 90;
  double OffsetPercent = 0;
  int32_t OutputOption = 2;       // 1 to 3
  int32_t SourceCount = 0;
  int32_t Tripind = 0;            // 0 or 1
  int32_t TifWeighting = 2;       // 0 1935 values, 1 IEEE 519-1992, 2 CCITT
};

// The G5/4 assessment's own set-up, besides the injection study's: the stage (index 0 to 2 for
// stages 1 to 3), the PCC connection as picked and its busbar, the measured voltage distortion
// key and the total rating of the non-linear loads (A).
struct TG54Settings {
  static constexpr int32_t NoElement = -1234567;
  int32_t StageIndex = 0;
  int32_t PccSeqNo = NoElement;
  int32_t PccTypeCode = NoElement; // 201/202, 301/302, 1401/1402 for a branch end; 8; 41 to 44
  int32_t KeyLibrary = 0;          // 1 or 2; 0 none
  int32_t KeyCode = 0;             // key id in the high 16 bits, version in the low; 0 none
  int32_t PccBusbar = NoElement;
  double TotalRating = 0;
};

// What the rated current of a harmonic source is worked from: the element's count, kind and
// values, its key's values and its busbar.
struct TStudySourceRating {
  int32_t TypeCode = 0;
  int32_t SeqNo = 0;
  int32_t Busbar = 0;
  bool GridInfeed = false;
  int32_t Count = 1;
  int32_t ShuntType = 0;
  double Element1 = 0, Element2 = 0;       // the element's first two values
  double Key1 = 0, Key2 = 0, Key3 = 0, Key4 = 0; // its key's first four values
  int32_t KeyLibrary = 0;
  int32_t KeyCode = 0;
};

// What a harmonic injection run needs of a transformer: its winding count, and the factor K
// data of its key's unit record.
struct TStudyTransformerFactorK {
  int32_t SeqNo = 0;
  int32_t WindingCount = 0;
  float Q = 0;
  float E = 0;
  int32_t CoreConstruction = 0; // 1 for a core-constructed transformer
};
