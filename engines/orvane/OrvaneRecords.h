#pragma once

#include "engines/common/DynamicModels.h"

#include <cstdint>

// The records that cross the transient stability engine's entries, shared by the program and the
// engine. Every record is laid out byte for byte with no gaps, in the engine's field order:
// integers 32-bit, reals single precision, texts fixed fields filled with blanks and not
// terminated. References are real pointers of this platform (8 bytes), so a record that holds
// one is longer than the 32-bit layout by 4 bytes per reference; the fields keep their order.
// Records passed in belong to the caller and are freed as soon as the call returns: the engine
// copies whatever it keeps. Records the engine hands out stay the engine's until
// CalculationCleanUp.

constexpr int TsNameWidth = 12;
constexpr int TsPlotLabelWidth = 35;
// A dynamic model's block record as the engine reads it: the first half of the stored record,
// its words in the engine's order.
constexpr int TsBlockRecordSize = 128;
// The stored bytes of an event that the engine reads; the rest of the event item is the
// program's.
constexpr int TsEventBytes = 144;
// Plots one run draws at most.
constexpr int TsMaxPlots = 10;

struct __attribute__((packed)) TTSBranchRec {
  int32_t SeqNo;
  int32_t TypeCode;
};

struct __attribute__((packed)) TTransientSetupRec {
  char NetworkName[40];
  char DataStateName[40];
  char StudyTitle[80];
  char UserId[12];
  char ChangeId[12];
  char ChangeDate[11];  // dd-nnn-yyyy
  int32_t CalculationMode;
  int32_t RunState;            // 0: built in set-up mode
  float EndTime;               // s
  float InitialStep;           // s
  int32_t IntVal1;
  float MaxStep;               // s
  int32_t ReferenceMachine;    // sequence number
  int32_t ReactanceOption;     // never below 1
  float IndMachineVoltageThreshold;  // pu
  float ConvergenceTolerance;
  int32_t MaxIterations;
  int32_t OutputOption;
  int32_t PrintSteps;
  int32_t OutputTimeCount;
  float *OutputTimes;          // nil when none
  int32_t WriteInputData;
  int32_t WriteBusbarVoltages;
  int32_t WriteBranchFlows;
  int32_t BranchCount;
  TTSBranchRec *Branches;      // nil when none
};

// The sensed quantities of a dynamic model; a part is filled only when the model uses signals
// of that kind.
struct __attribute__((packed)) TTSSensedSignalsRec {
  int32_t Busbar;
  int32_t BranchSeqNo;
  int32_t BranchTypeCode;
  int32_t MachineSeqNo;
  int32_t MachineTypeCode;
};

// A controller's block records: the model's header, then each block, TsBlockRecordSize bytes
// each.
struct __attribute__((packed)) TTSModelBlocksRec {
  char KeyName[TsNameWidth];
  int32_t Count;
  uint8_t (*Records)[TsBlockRecordSize];
};

struct __attribute__((packed)) TTSCtrlShuntRec {
  int32_t SeqNo;
  int32_t Kind;  // 22
  float RealVal1;
  char KeyName[TsNameWidth];
  TLfModelList *Models;
  TTSSensedSignalsRec Sensed;
  int32_t ExtParamCount;
  TLfExtParam *ExtParams;
};

struct __attribute__((packed)) TTSMechLoadRec {
  char KeyName[TsNameWidth];
  float RealVal6;
  int32_t Kind;
  float Coefficients[5];  // kind 0 only: the key's REALVAL1, 4, 2, 5, 3
  TLfCurveBlock *Curve;   // kind 4 only
};

struct __attribute__((packed)) TTSIndMachineRec {
  int32_t SeqNo;
  char KeyName[TsNameWidth];
  int32_t KeyIntVal2;
  int32_t KeyIntVal4;
  TLfCurveBlock *Curve1;  // KeyIntVal4 1 only
  TLfCurveBlock *Curve2;
  int32_t KeyIntVal3;
  float KeyRealVal13;
  TTSMechLoadRec *MechLoad;  // nil without a load key
};

struct __attribute__((packed)) TTSSyncMachineRec {
  int32_t SeqNo;
  char KeyName[TsNameWidth];
  int32_t IntVal6;  // 2: a machine with AVR and governor
  int32_t KeyIntVal3;
  int32_t KeyIntVal2;
  float KeyReals[16];  // the key's REALVAL22, 11, 12, 19, 13, 14, 15, 24, 23, 16, 17, 18, 26, 25, 20, 21
  int32_t IntVal7;
  TTSModelBlocksRec *AvrBlocks;
  TLfModelList *AvrModels;
  TTSSensedSignalsRec AvrSensed;
  int32_t AvrReserved[2];
  TTSModelBlocksRec *GovernorBlocks;
  float GovernorRealVal1;
  TLfModelList *GovernorModels;
  TTSSensedSignalsRec GovernorSensed;
  int32_t GovernorReserved[2];
  int32_t SyncBusSection;  // only when a controller uses synchronising-switch signals
  int32_t IntVal15;
  int32_t KeyIntVal4;
  TLfCurveBlock *Curve1;  // KeyIntVal4 1 only
  TLfCurveBlock *Curve2;
  TTSMechLoadRec *MechLoad;  // nil without a load key
};

struct __attribute__((packed)) TTSWtgRec {
  int32_t SeqNo;
  int32_t WindModel;  // 0 for a constant wind
  TLfWindCurve *WindCurve;
  TLfModelList *Models;
  int32_t ExtParamCount;
  TLfExtParam *ExtParams;
  // After the fixed fields: the inertia of the turbine's induction machine, its key 3's INTVAL3
  // (the units) and REALVAL13; 0 and 0 for a doubly fed generator, which has no machine here.
  int32_t MachineIntVal3;
  float MachineRealVal13;
};

struct __attribute__((packed)) TTSSwitchRec {
  int32_t SeqNo;
  int32_t ParentSeq;
  int32_t ParentTC;
  int32_t Busbar1;
  char Name[TsNameWidth];
};

struct __attribute__((packed)) TTSPlotRec {
  int32_t SeqNo;
  int32_t TypeCode;
  int32_t QuantityCode;
  char Label[TsPlotLabelWidth];
  float RangeMax;
  float RangeMin;
};

struct __attribute__((packed)) TTSPlotListRec {
  int32_t Count;
  float YMin;
  float YMax;
  TTSPlotRec *Plots;
};

// One entry of the legend the engine hands back per plot: where the plot's range lies on the
// common Y axis.
struct __attribute__((packed)) TTSLegendRec {
  uint8_t EngineText[71];
  float Offset;
  float Multiplier;
};

// An event: the first TsEventBytes bytes of the stored event item, and the curve of an
// induction-machine torque variation by a time-variant function.
struct __attribute__((packed)) TTSEventRec {
  uint8_t Stored[TsEventBytes];
  TLfCurveBlock *Curve;  // nil for every other event
};

struct __attribute__((packed)) TTSEventListRec {
  int32_t Count;
  TTSEventRec *Events;
};

// The values of one step the engine hands back: the plots' values in axis units, one per plot.
struct __attribute__((packed)) TTSStepValuesRec {
  float Time;  // s; -1 for the starting values
  int32_t StepNumber;
  float StepLength;  // s
  float *Values;
  int32_t EventMarker;  // positive when events took effect at this step
};

// --- Results ----------------------------------------------------------------------------------
// Fields are named after the result column each one is stored in; Connection2 sets bit value 2
// of CONNECTION when it is 1.

struct __attribute__((packed)) TTSSummaryResultRec {
  float RealVal20;  // the simulated time reached
  int32_t IntVal2;
  int32_t IntVal1;
  int32_t IntVal4;
  float RealVal19;
  float RealVal1, RealVal2, RealVal3, RealVal4, RealVal5, RealVal6, RealVal7, RealVal8, RealVal9, RealVal10,
      RealVal11, RealVal12, RealVal13, RealVal14, RealVal15;
};

struct __attribute__((packed)) TTSBusbarResultRec {
  int32_t SeqNo;
  float RealVal1, RealVal2, RealVal3, RealVal4, RealVal5, RealVal6, RealVal7;
  int32_t IntVal1;
};

// Lines, cables and series elements.
struct __attribute__((packed)) TTSBranchResultRec {
  int32_t SeqNo;
  float RealVal1, RealVal2, RealVal3, RealVal4, RealVal5, RealVal6, RealVal7, RealVal8;
  int32_t IntVal1;
  int32_t Connection;
  float RealVal9, RealVal10, RealVal11, RealVal12, RealVal13, RealVal14, RealVal15, RealVal16;
  int32_t IntVal2;
  int32_t Connection2;
  float RealVal17, RealVal18, RealVal19, RealVal20;
  int32_t IntVal3;
};

struct __attribute__((packed)) TTSWindingResultRec {
  float RealVal1, RealVal2, RealVal3, RealVal4, RealVal5, RealVal6, RealVal7, RealVal8;
  int32_t IntVal1;
  int32_t IntVal2;
  int32_t Connection;
};

struct __attribute__((packed)) TTSTxResultRec {
  int32_t SeqNo;
  TTSWindingResultRec *Windings[4];  // nil for a winding the transformer does not have
};

struct __attribute__((packed)) TTSIndMachineResultRec {
  int32_t SeqNo;
  float RealVal1, RealVal2, RealVal3, RealVal4, RealVal5, RealVal6, RealVal7;
  int32_t IntVal1;
  float RealVal8, RealVal9, RealVal10, RealVal11, RealVal12, RealVal13, RealVal14, RealVal15, RealVal16, RealVal17;
  int32_t IntVal2;
  int32_t Connection;
};

struct __attribute__((packed)) TTSSyncMachineResultRec {
  int32_t SeqNo;
  float RealVal1, RealVal2, RealVal3, RealVal4, RealVal5, RealVal6, RealVal7;
  int32_t IntVal1;
  float RealVal8, RealVal9, RealVal10, RealVal11, RealVal12, RealVal13, RealVal14, RealVal15, RealVal16;
  int32_t IntVal2;
  int32_t Connection;
  TLfModelList *AvrModels;  // nil when none
  TLfModelList *GovernorModels;
};

struct __attribute__((packed)) TTSShuntResultRec {
  int32_t SeqNo;
  float RealVal1, RealVal2, RealVal3, RealVal4, RealVal5, RealVal6;
  int32_t IntVal1;
  float RealVal7, RealVal8, RealVal9;
  int32_t IntVal2;
  int32_t Connection;
  TLfModelList *Models;  // nil when none
};

struct __attribute__((packed)) TTSBusSectionResultRec {
  int32_t SeqNo;
  float RealVal1, RealVal2, RealVal3, RealVal4, RealVal5, RealVal6;
  int32_t IntVal1;
  int32_t IntVal2;
  int32_t Connection;
};

struct __attribute__((packed)) TTSWtgResultRec {
  int32_t SeqNo;
  float RealVal1, RealVal2, RealVal3, RealVal4, RealVal5, RealVal6, RealVal7, RealVal8;
  TLfModelList *Models;  // nil when none
  int32_t IntVal1;
  int32_t Connection;
};

// The records without references keep their stored sizes; each reference adds 4 bytes.
constexpr int TsPointerGrowth = int(sizeof(void *)) - 4;
static_assert(sizeof(TTSBranchRec) == 8);
static_assert(sizeof(TTSSensedSignalsRec) == 20);
static_assert(sizeof(TTSSwitchRec) == 28);
static_assert(sizeof(TTSPlotRec) == 55);
static_assert(sizeof(TTSLegendRec) == 79);
static_assert(sizeof(TTSSummaryResultRec) == 80);
static_assert(sizeof(TTransientSetupRec) == 275 + 2 * TsPointerGrowth);
static_assert(sizeof(TTSModelBlocksRec) == 20 + TsPointerGrowth);
static_assert(sizeof(TTSCtrlShuntRec) == 56 + 2 * TsPointerGrowth);
static_assert(sizeof(TTSMechLoadRec) == 44 + TsPointerGrowth);
static_assert(sizeof(TTSIndMachineRec) == 44 + 3 * TsPointerGrowth);
static_assert(sizeof(TTSSyncMachineRec) == 196 + 7 * TsPointerGrowth);
static_assert(sizeof(TTSWtgRec) == 32 + 3 * TsPointerGrowth);
static_assert(sizeof(TTSPlotListRec) == 16 + TsPointerGrowth);
static_assert(sizeof(TTSEventListRec) == 8 + TsPointerGrowth);
static_assert(sizeof(TTSStepValuesRec) == 20 + TsPointerGrowth);
static_assert(sizeof(TTSEventRec) == TsEventBytes + sizeof(void *));
