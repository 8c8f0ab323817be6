#pragma once

#include <cstddef>
#include <cstdint>

// The records that cross the fault engine's entries, shared by the program and the engine.
// The set-up record is laid out byte for byte (251 bytes, no gaps): texts fixed-width, filled
// with blanks and not terminated, integers 32-bit, reals single precision. The result records
// are runs of 4-byte values in the order the study stores them; references are real pointers,
// since only our own programs load the engine. What each value means is written down in
// ResultColumns.md beside this header.

constexpr int QfSetupRecordSize = 251;

// Fault types of the set-up's INTVAL1.
enum TQfFaultType : int32_t {
  QfPhaseToEarth = 1,
  QfPhaseToPhase = 2,
  QfTwoPhasesToEarth = 3,
  QfThreePhase = 4,
  QfOneOpenConductor = 5,
  QfTwoOpenConductors = 6,
};

// Fault location option (INTVAL6): the chosen element, or every busbar in turn.
enum TQfLocationOption : int32_t { QfAtElement = 1, QfEveryBusbar = 2 };

struct __attribute__((packed)) TQfSetupData {
  char NetworkName[40];
  char DataStateName[40];
  char StudyTitle[80];
  char UserId[12];
  char ChangeId[12];
  char ChangeDate[11];      // dd-nnn-yyyy
  int32_t LocationOption;   // INTVAL6
  int32_t FaultType;        // INTVAL1
  int32_t ElementTypeCode;  // INTVAL2
  int32_t ElementSeqno;     // INTVAL3
  float Position;           // REALVAL1, per cent of the length from the first end (0 to 100)
  float FaultResistance;    // REALVAL2, ohms in each faulted phase
  float FaultReactance;     // REALVAL3
  float EarthResistance;    // REALVAL4, ohms from the fault point to earth
  float EarthReactance;     // REALVAL5
  int32_t ReactanceOption;  // INTVAL5
  int32_t OutputOption;     // INTVAL4
  float RealVal6;           // passed through unchanged
  int32_t CalculationMode;
  int32_t MotorContribution; // INTVAL7: 1 motors feed the fault, 0 they draw as impedances
};
static_assert(sizeof(TQfSetupData) == QfSetupRecordSize, "the set-up record has no gaps");

// Values 0 to 15: the busbar's sequence number, REALVAL1 to REALVAL15.
struct TQfBusbarResult {
  int32_t Seqno;
  float RealVal1, RealVal2, RealVal3, RealVal4, RealVal5, RealVal6, RealVal7, RealVal8, RealVal9, RealVal10,
      RealVal11, RealVal12, RealVal13, RealVal14, RealVal15;
};
static_assert(sizeof(TQfBusbarResult) == 16 * 4);

// The same fourteen values at either end of a branch (a line, cable, series element or bus
// section) and at a transformer winding's terminal.
struct TQfEndValues {
  float Value[14];
};

// Values 0 to 31: sequence number, REALVAL1 to 14 (first end), INTVAL1, a value never
// stored, REALVAL15 to 28 (second end), INTVAL2.
struct TQfBranchResult {
  int32_t Seqno;
  TQfEndValues End1;
  int32_t IntVal1;
  int32_t NotStored;
  TQfEndValues End2;
  int32_t IntVal2;
};
static_assert(sizeof(TQfBranchResult) == 32 * 4 && offsetof(TQfBranchResult, End2) == 17 * 4);

// Values 0 to 14 of a winding row (type code 40 + winding): REALVAL1 to 14, INTVAL1.
struct TQfWindingResult {
  TQfEndValues Values;
  int32_t IntVal1;
};
static_assert(sizeof(TQfWindingResult) == 15 * 4);

// REALVAL15 to 28 of the faulted winding's row: the fault itself.
struct TQfWindingInternalResult {
  TQfEndValues Values;
};
static_assert(sizeof(TQfWindingInternalResult) == 14 * 4);

struct TQfTxResult {
  int32_t Seqno;
  TQfWindingResult *Windings[4];       // nil for a winding the transformer does not have
  TQfWindingInternalResult *Internal;  // nil unless a winding of this transformer is faulted
};
static_assert(offsetof(TQfTxResult, Windings) == alignof(void *) &&
              offsetof(TQfTxResult, Internal) == alignof(void *) + 4 * sizeof(void *));

// Induction and synchronous machines, shunts and wind turbines: values 0 to 15.
struct TQfOnePortResult {
  int32_t Seqno;
  TQfEndValues Values;  // REALVAL1 to 14
  int32_t IntVal1;
};
static_assert(sizeof(TQfOnePortResult) == 16 * 4);

// Values 0 to 4: INTVAL1 (the sequence number), REALVAL1 to REALVAL4.
struct TQfNeutralEarthResult {
  int32_t IntVal1;
  float RealVal1, RealVal2, RealVal3, RealVal4;
};
static_assert(sizeof(TQfNeutralEarthResult) == 5 * 4);

// REALVAL1 to REALVAL19 of the study's summary row.
struct TQfSummaryResult {
  float RealVal[19];
};
static_assert(sizeof(TQfSummaryResult) == 19 * 4);
