#pragma once

#include "engines/common/DynamicModels.h"

#include <cstdint>

// The load-flow engine's entry points and every record that crosses them, shared by the program
// and the engine. Only our own programs load the engine, so the records are plain structs of this
// platform: fields in the engine's order, integers 32-bit, reals single precision, texts fixed
// character fields filled with blanks and not terminated, references real pointers.
//
// Every entry takes its arguments by address and ends with the address of an error code, which
// the caller sets to 0 and the engine leaves non-zero on failure. Records passed in belong to the
// caller and are freed as soon as the call returns: the engine copies whatever it keeps. Records,
// texts and blocks the engine returns stay the engine's until CalculationCleanUp.

#define VOSTREL_EXPORT extern "C" __attribute__((visibility("default")))

constexpr int LfNameWidth = 12;
constexpr int LfFurnaceBlockSize = 432;

// --- Input records ----------------------------------------------------------------------------

// The set-up record is the one record laid out byte for byte, 175 bytes with no padding: the
// calculation mode and the integers after it sit straight after the user's id, at offset 159.
struct __attribute__((packed)) TLfSetupData {
  char NetworkName[40];
  char DataStateName[40];
  float BasePower;
  float Frequency;
  int32_t IterCount;
  int32_t AutoTap;  // 0 off, 1 on, 2 fixed at the positions of the parent study
  float PMult;
  float QMult;
  float ConvTol;
  float OlFlag;
  float BusLV;
  float BusHV;
  int32_t ImpedanceDataLevel;  // 3 when every impedance is complete
  char ChangeDate[11];         // dd-nnn-yyyy
  char ChangeId[12];
  char UserId[12];
  int32_t CalculationMode;
  int32_t ConvergenceMethod;  // 0 method 1, 1 method 2
  int32_t SlackVoltageFromPV;
  int32_t TxBaseVoltage;  // 0 winding rating, 1 tapped voltage
};

struct TLfBusbarData {
  int32_t Seqno;
  int32_t TypeCode;
  char Name[LfNameWidth];
  float RealVal1;
  float RealVal2;
  float RealVal3;
  float RealVal4;
};

struct TLfBusSectionData {
  int32_t Seqno;
  int32_t TypeCode;
  int32_t Busbar1;
  int32_t Busbar2;
  int32_t IntVal1;
  char Name[LfNameWidth];
  float RealVal1;
  float RealVal2;
};

// Lines (type code 2), cables (3), and the cables embedded in transformers and machines.
struct TLfLineCableData {
  int32_t Seqno;
  int32_t TypeCode;
  int32_t Busbar1;
  int32_t Busbar2;
  int32_t InService1;
  int32_t InService2;
  char Name[LfNameWidth];
  int32_t IntVal1;
  float RealVal1;
  char KeyName[LfNameWidth];
  float LibRealVal4;
  float Rating;
  int32_t LibIntVal1;
  float LibRealVal5;
  float LibRealVal6;
  float LibRealVal7;
  float LibRealVal8;
  float LibRealVal9;
  float LibRealVal10;
};

struct TLfSeriesElementData {
  int32_t Seqno;
  int32_t TypeCode;
  int32_t Busbar1;
  int32_t Busbar2;
  int32_t InService1;
  int32_t InService2;
  char Name[LfNameWidth];
  int32_t IntVal2;
  char KeyName[LfNameWidth];
  float LibRealVal1;
  float LibRealVal2;
  int32_t LibIntVal1;
  float LibRealVal3;
  float LibRealVal4;
  int32_t LibSubclass;
};

struct TLfNeutralEarthData {
  int32_t Seqno;
  float RealVal1;
  float RealVal2;
};

struct TLfWindingData {
  int32_t TypeCode;  // transformer type code + 36 + winding number
  int32_t Busbar1;
  int32_t InService;
  float RealVal1;
  float LibRealVal1;
  float LibRealVal2;
  int32_t Connection;
  float LibRealVal3;
  float LibRealVal4;
  float LibRealVal5;
  float LibRealVal6;
  float LibRealVal7;
  TLfNeutralEarthData *NeutralEarth;  // connections 1 and 5 only
  TLfLineCableData *Cable;
};

struct TLfTxData {
  int32_t Seqno;
  int32_t TypeCode;
  char Name[LfNameWidth];
  int32_t IntVal1;
  char KeyName[LfNameWidth];
  int32_t WindingCount;
  int32_t LibIntVal1;
  TLfWindingData *Windings[4];  // nil beyond WindingCount
  int32_t LibIntVal3;
  float LibRealVal3;
  float LibRealVal4;
  int32_t Nameplate;                  // 1 for a two-winding record entered from nameplate data
  char VectorGroup[LfNameWidth];      // a nameplate record's vector group, else blanks
};

struct TLfTapData {
  int32_t Seqno;
  int32_t TypeCode;
  int32_t ParentSeq;
  int32_t IntVal1;
  int32_t Busbar2;
  int32_t Busbar1;
  char Name[LfNameWidth];
  float RealVal2;
  float RealVal1;
  float LibRealVal1;
  float LibRealVal2;
  float LibRealVal3;
  int32_t IntVal3;
  float RealVal3;
  float RealVal4;
  int32_t LibRealVal4Rounded;  // halves to the even neighbour
  float ParentPosition;        // AUTOTAP 2 only
  int32_t ParentIntVal2;       // AUTOTAP 2 only
};

struct TLfIndMachineData {
  int32_t Seqno;
  int32_t TypeCode;
  int32_t Busbar1;
  int32_t InService;
  char Name[LfNameWidth];
  int32_t IntVal2;
  int32_t IntVal1;
  float RealVal1;
  char KeyName[LfNameWidth];
  float LibRealVal1;
  float LibRealVal2;
  float LibRealVal3;
  float LibRealVal4;
  int32_t LibIntVal2;
  float LibRealVal5;
  float LibRealVal6;
  float LibRealVal7;
  float LibRealVal8;
  float LibRealVal9;
  float LibRealVal10;
  float LibRealVal11;
  TLfLineCableData *Cable;
  int32_t LibIntVal4;
  TLfCurveBlock *Curve1;  // library INTVAL4 1 only
  TLfCurveBlock *Curve2;
};

struct TLfInfiniteGeneratorData {
  int32_t Seqno;
  int32_t TypeCode;
  int32_t Busbar1;
  int32_t InService;
  char Name[LfNameWidth];
  float RealVal1;
  float RealVal2;
  float RealVal3;
  float RealVal4;
  float RealVal5;
};

struct TLfSyncMachineData {
  int32_t Seqno;
  int32_t TypeCode;
  int32_t Busbar1;
  int32_t InService;
  char Name[LfNameWidth];
  int32_t IntVal4;
  float RealVal1;
  float RealVal2;
  int32_t IntVal1;
  float RealVal3;
  float RealVal4;
  int32_t IntVal2;
  char KeyName[LfNameWidth];
  float LibRealVal1;
  float LibRealVal2;
  float LibRealVal3;
  float LibRealVal5;
  float LibRealVal6;
  float LibRealVal7;
  float LibRealVal8;
  float LibRealVal9;
  float LibRealVal10;
  TLfNeutralEarthData *NeutralEarth;
  TLfLineCableData *Cable;
  TLfTxData *Transformer;
  int32_t BusbarNumber;
};

struct TLfShuntData {
  int32_t Seqno;
  int32_t TypeCode;
  int32_t Busbar1;
  int32_t InService;
  char Name[LfNameWidth];
  int32_t Kind;  // row INTVAL3
  int32_t IntVal1;
  char KeyName[LfNameWidth];
  float Value1;  // library REALVAL1, row REALVAL1 for kind 22
  float LibRealVal2;
  float LibRealVal3;
  float LibRealVal4;
  float LibRealVal5;
  float LibRealVal6;
  void *Reserved;  // always nil
  union {
    uint8_t *FurnaceBlock;    // kind 21: LfFurnaceBlockSize bytes
    TLfExtParam *ExtParams;   // kind 22: ExtParamCount entries
  };
  float RealVal1;
  float RealVal2;
  TLfModelList *Models;  // kind 22
  int32_t ControlBusbar;
  int32_t IntVal5;
  int32_t IntVal6;
  int32_t IntVal7;
  int32_t IntVal8;
  int32_t ExtParamCount;
};

struct TLfWtgData {
  int32_t Seqno;
  int32_t TypeCode;
  int32_t Busbar1;
  int32_t InService;
  char Name[LfNameWidth];
  int32_t IntVal2;
  float Rating;  // machine kind 1: the machine library's REALVAL1, kind 0: row REALVAL2
  int32_t WindModel;
  TLfWindCurve *WindCurve;
  int32_t MachineKind;  // 0 none, 1 induction machine
  char MachineKeyName[LfNameWidth];
  TLfIndMachineData *Machine;  // machine kind 1 only
  char LibKey2[LfNameWidth];
  TLfModelList *Models;
  int32_t IntVal5;
  int32_t IntVal6;
  int32_t IntVal7;
  int32_t ExtParamCount;
  TLfExtParam *ExtParams;
};

// --- Result records ---------------------------------------------------------------------------
// Fields are named after the result column each one is stored in.

struct TLfSummaryResult {
  float RealVal9;
  float RealVal10;
  float RealVal11;
  float RealVal12;
  float RealVal5;
  float RealVal4;
  float RealVal1;
  float RealVal8;
  float RealVal2;
  char TextVal1[12];
  float RealVal3;
  char TextVal2[12];
  float RealVal6;
  char TextVal3[12];
  float RealVal7;
  char TextVal4[12];
  int32_t IntVal1;
  float RealVal13;
};

struct TLfBusbarResult {
  int32_t Seqno;
  float RealVal1, RealVal2, RealVal3, RealVal17, RealVal4, RealVal5, RealVal6, RealVal7,
      RealVal8, RealVal9, RealVal10, RealVal11, RealVal12, RealVal13, RealVal14, RealVal15,
      RealVal16, RealVal18, RealVal19, RealVal20, RealVal21;
  int32_t IntVal1;
};

// Lines, cables and series elements.
struct TLfBranchResult {
  int32_t Seqno;
  float RealVal1, RealVal2, RealVal9, RealVal3, RealVal13, RealVal11, RealVal7;
  int32_t IntVal1;
  float RealVal4, RealVal5, RealVal10, RealVal6, RealVal14, RealVal12, RealVal8;
  int32_t IntVal2;
  float RealVal15, RealVal16, RealVal17, RealVal18;
  int32_t IntVal3;
};

struct TLfWindingResult {
  float RealVal1, RealVal2, RealVal6, RealVal3, RealVal7, RealVal8, RealVal5;
  int32_t IntVal1;
  float RealVal4, RealVal9, RealVal10;
  int32_t IntVal2;
  float RealVal11;
};

struct TLfTxResult {
  int32_t Seqno;
  TLfWindingResult *Windings[4];  // nil for a winding the transformer does not have
};

struct TLfTapResult {
  int32_t Seqno;
  int32_t IntVal2;
  float RealVal1;
  int32_t IntVal3;
};

struct TLfIndMachineResult {
  int32_t Seqno;
  float RealVal2, RealVal3, RealVal7, RealVal5, RealVal8, RealVal9, RealVal6;
  int32_t IntVal1;
  float RealVal4, RealVal10, RealVal1;
  int32_t IntVal2;
  float RealVal11, RealVal12;
};

// Synchronous machines and infinite generators.
struct TLfSyncMachineResult {
  int32_t Seqno;
  float RealVal1, RealVal2, RealVal6, RealVal4, RealVal7, RealVal8, RealVal5;
  int32_t IntVal1;
  float RealVal3, RealVal9;
  int32_t IntVal2;
  float RealVal10, RealVal11;
};

struct TLfShuntResult {
  int32_t Seqno;
  float RealVal1, RealVal2, RealVal5, RealVal3, RealVal6, RealVal7, RealVal4;
  int32_t IntVal1;
  float RealVal8, RealVal9;
  int32_t IntVal2;
  TLfModelList *Models;  // nil when none
};

struct TLfBusSectionResult {
  int32_t Seqno;
  float RealVal1, RealVal2, RealVal4, RealVal3, RealVal5, RealVal6, RealVal7;
  int32_t IntVal1;
  int32_t IntVal2;
};

struct TLfWtgResult {
  int32_t Seqno;
  float RealVal1, RealVal2, RealVal3, RealVal4, RealVal5, RealVal6, RealVal7;
  TLfModelList *Models;  // nil when none
  float RealVal8;
  int32_t IntVal2;
  int32_t IntVal1;
};

// --- Entry points -----------------------------------------------------------------------------

VOSTREL_EXPORT void CalculationCleanUp(int32_t *error);
VOSTREL_EXPORT void SetupCalculation(const TLfSetupData *setup, int32_t *error);
VOSTREL_EXPORT void LoadBusbarData(const TLfBusbarData *record, int32_t *error);
VOSTREL_EXPORT void LoadLineData(const TLfLineCableData *record, int32_t *error);
VOSTREL_EXPORT void LoadCableData(const TLfLineCableData *record, int32_t *error);
VOSTREL_EXPORT void LoadSeriesElementData(const TLfSeriesElementData *record, int32_t *error);
VOSTREL_EXPORT void LoadTapData(const TLfTapData *record, int32_t *error);
VOSTREL_EXPORT void LoadTxData(const TLfTxData *record, int32_t *error);
VOSTREL_EXPORT void LoadIndMachineData(const TLfIndMachineData *record, int32_t *error);
VOSTREL_EXPORT void LoadInfiniteGeneratorData(const TLfInfiniteGeneratorData *record, int32_t *error);
VOSTREL_EXPORT void LoadSyncMachineData(const TLfSyncMachineData *record, int32_t *error);
VOSTREL_EXPORT void LoadShuntData(const TLfShuntData *record, int32_t *error);
VOSTREL_EXPORT void LoadWtgData(const TLfWtgData *record, int32_t *error);
VOSTREL_EXPORT void LoadBusSectionData(const TLfBusSectionData *record, int32_t *error);
// The caller sets the status to 1; the engine leaves the solve status in it (0 solved). No error
// code: the status is the outcome.
VOSTREL_EXPORT void SolveCalculation(int32_t *status);
// Mode 1: the block is in memory at *block, *size bytes. Mode 2: the engine wrote it to the file
// named by *fileName, relative to the user's temporary folder.
VOSTREL_EXPORT void GetTDFBlock(int32_t *mode, const uint8_t **block, const char **fileName, int32_t *size,
                                int32_t *error);
// Paths of the files the engine wrote (NUL-terminated), empty for a file it did not write.
VOSTREL_EXPORT void GetFileNames(const char **listing, const char **resultsExport, const char **dataExport,
                                 int32_t *error);
VOSTREL_EXPORT void GetSummaryResults(TLfSummaryResult **record, int32_t *error);
// Each Get...Result hands out the next result of its kind, nil when all have been handed out.
VOSTREL_EXPORT void GetBusbarResult(TLfBusbarResult **record, int32_t *error);
VOSTREL_EXPORT void GetLineResult(TLfBranchResult **record, int32_t *error);
VOSTREL_EXPORT void GetCableResult(TLfBranchResult **record, int32_t *error);
VOSTREL_EXPORT void GetSeriesElementResult(TLfBranchResult **record, int32_t *error);
VOSTREL_EXPORT void GetTapResult(TLfTapResult **record, int32_t *error);
VOSTREL_EXPORT void GetTxResult(TLfTxResult **record, int32_t *error);
VOSTREL_EXPORT void GetIndMachineResult(TLfIndMachineResult **record, int32_t *error);
VOSTREL_EXPORT void GetSyncMachineResult(TLfSyncMachineResult **record, int32_t *error);
VOSTREL_EXPORT void GetShuntResult(TLfShuntResult **record, int32_t *error);
VOSTREL_EXPORT void GetWtgResult(TLfWtgResult **record, int32_t *error);
VOSTREL_EXPORT void GetBusSectionResult(TLfBusSectionResult **record, int32_t *error);
