#pragma once
// The typed study network: what a study needs of each live element of a data state, read once
// from the element rows and the network's libraries by the element readers
// (studies/ElementReaders.h), with switch chains followed and library keys resolved. The
// studies' facades pack their engines' records from it; nothing here knows a table or a column.
//
// Values keep the numbers stored with the units the stored unit code names: the unit dictionary
// (engines/common/UnitDictionary.h) says what each code means and converts to per unit, as the
// engines do. Reals are single precision, as stored values have always reached the engines.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What every element carries: its sequence number, type code and name.
struct TStudyElement {
  int32_t SeqNo = 0;
  int32_t TypeCode = 0;
  QString Name;
};

// An element at one busbar; in service when its busbar's switches in its chain are closed.
struct TStudyOneEnded : TStudyElement {
  int32_t Busbar = 0;
  int32_t InService = 1;
};

// A branch between two busbars, each end in service on its own.
struct TStudyTwoEnded : TStudyElement {
  int32_t Busbar1 = 0;
  int32_t Busbar2 = 0;
  int32_t InService1 = 1;
  int32_t InService2 = 1;
};

struct TStudyBusbar : TStudyElement {
  float Kv = 0;                   // nominal line voltage
  float FrequencyHz = 0;          // 0: the study's frequency
  float ThreePhaseRatingMva = 0;  // fault rating
  float SinglePhaseRatingMva = 0;
};

struct TStudyBusSection : TStudyElement {
  int32_t Busbar1 = 0;
  int32_t Busbar2 = 0;
  int32_t Closed = 0;  // 1 closed
  float ThreePhaseRatingMva = 0;
  float SinglePhaseRatingMva = 0;
};

// A line or cable key, in the impedance form its ImpedanceForm code names (LineImpedanceUnit).
struct TStudyLineKey {
  QString KeyName;
  float RatedKv = 0;
  float RatingKa = 0;  // at the rating selection of the element (lines: the data state's)
  int32_t ImpedanceForm = 0;
  float R = 0, X = 0, B = 0;    // per unit length; X an inductance in form 1
  float R0 = 0, X0 = 0, B0 = 0;
};

// Lines (type code 2), cables (3) and the cables embedded in transformers and machines.
struct TStudyLineCable : TStudyTwoEnded {
  int32_t Circuits = 0;
  float Length = 0;  // in the unit length of the key's values
  TStudyLineKey Key;
};

// A series element's key, in the units its UnitsCode names (SeriesElementToPerUnit).
struct TStudySeriesKey {
  QString KeyName;
  float RatingMva = 0;
  float RatedKv = 0;
  int32_t UnitsCode = 0;
  float R = 0, X = 0;
  int32_t Subclass = 0;
};

struct TStudySeriesElement : TStudyTwoEnded {
  int32_t Circuits = 0;
  TStudySeriesKey Key;
};

// A live neutral earth of an element (ohms).
struct TStudyNeutralEarth {
  int32_t SeqNo = 0;
  float ResistanceOhm = 0;
  float ReactanceOhm = 0;
};

// A transformer winding with its key record; impedances in the transformer key's conversion
// indicator (TransformerImpedanceToHundredMva).
struct TStudyWinding {
  int32_t TypeCode = 0;  // the transformer's type code + 36 + the winding's number
  int32_t Busbar = 0;
  int32_t InService = 1;
  float RowValue1 = 0;   // the winding row's first real, passed as stored
  float RatingMva = 0;
  float RatedKv = 0;
  int32_t Connection = 0;  // 1 YN, 2 Y, 3 D, 4 Z, 5 ZN
  float PhaseAngleDeg = 0;
  float R = 0, X = 0, R0 = 0, X0 = 0;
  std::optional<TStudyNeutralEarth> Earth;  // earthed stars (YN, ZN) only
  std::optional<TStudyLineCable> Cable;
};

struct TStudyTransformer : TStudyElement {
  int32_t RowKind = 0;  // the row's first integer, passed as stored
  QString KeyName;
  int32_t WindingCount = 0;
  int32_t ConversionIndicator = 0;
  int32_t EarthingKind = 0;  // 1: an earthing impedance on the earthed star
  float EarthingR = 0, EarthingX = 0;
  int32_t Nameplate = 0;     // 1: a two-winding key entered from nameplate data
  QString VectorGroup;       // a nameplate key's vector group, else empty
  std::array<std::optional<TStudyWinding>, 4> Windings;
};

struct TStudyTapChanger : TStudyElement {
  int32_t TransformerSeqNo = 0;
  int32_t Winding = 0;
  int32_t Busbar1 = 0;
  int32_t Busbar2 = 0;
  float UpperVoltage = 0;
  float LowerVoltage = 0;
  int32_t Control = 0;     // row INTVAL3
  float Setting3 = 0;      // row REALVAL3
  float Setting4 = 0;      // row REALVAL4
  float MinPercent = 0;
  float MaxPercent = 0;
  float StepPercent = 0;
  int32_t Positions = 0;   // the key's fourth real, halves to the even neighbour
  float ParentPosition = 0;   // taps fixed at the parent state's load flow only
  int32_t ParentResult = 0;
};

// A multi-point characteristic of at most 50 points.
struct TStudyCurve {
  int32_t Count = 0;
  std::array<float, 50> X{};
  std::array<float, 50> Y{};
};

// An induction machine's key: ratings, impedances in the unit ImpedanceUnit names
// (InductionImpedanceToOwnRating) and, for a key given by curves, its two curves.
struct TStudyInductionKey {
  QString KeyName;
  float RatingMva = 0, RatedMw = 0, RatedKv = 0, Value4 = 0;
  int32_t ImpedanceUnit = 0;
  std::array<float, 7> Impedances{};  // the key's reals 5 to 11
  int32_t InertiaUnit = 0;
  int32_t CurveKind = 0;              // 1: given by curves
  std::optional<TStudyCurve> Curve1, Curve2;
};

struct TStudyInductionMachine : TStudyOneEnded {
  int32_t Count = 0;
  int32_t Use = 0;  // 1 motor, 2 generator
  float PowerMw = 0;
  TStudyInductionKey Key;
  std::optional<TStudyLineCable> Cable;
};

// A grid infeed (a synchronous machine row of kind 10).
struct TStudyInfeed : TStudyOneEnded {
  std::array<float, 5> Values{};  // voltage, fault levels and ratios as the row holds them
};

struct TStudySynchronousMachine : TStudyOneEnded {
  int32_t Mode = 0;
  float VoltagePu = 0;
  float AngleDeg = 0;
  int32_t Use = 0;  // 1 motor
  float PowerMw = 0;
  float PowerMvar = 0;
  int32_t Count = 0;
  QString KeyName;
  float RatingMva = 0, RatedMw = 0, RatedKv = 0;
  std::array<float, 6> Impedances{};  // R1, X1, R2, X2, R0, X0 per unit on the rating
  int32_t KeyModel = 0;               // 1 ratings and sequence impedances only, 2 with the dynamic model's data
  float StatorR = 0, SubtransientX = 0;  // the dynamic model's, per unit on the rating
  int32_t ControlledBusbar = 0;
  int32_t EarthChoice = 0;  // the row's: the IEC 60909 study takes the neutral earth only at 0
  std::optional<TStudyNeutralEarth> Earth;
  std::optional<TStudyLineCable> Cable;
  std::optional<TStudyTransformer> Transformer;
};

// A dynamic model's external parameter: its block's ordinal and value.
struct TStudyExtParam {
  int32_t Number = 0;
  float Value = 0;
};

// A dynamic model: its fixed records, byte for byte.
struct TStudyModels {
  int32_t Count = 0;
  std::vector<uint8_t> Records;
};

struct TStudyShunt : TStudyOneEnded {
  int32_t Kind = 0;      // the shunt type
  int32_t Circuits = 0;
  QString KeyName;
  float Value1 = 0;      // the key's rating, the row's for a dynamic shunt
  std::array<float, 5> KeyValues{};  // the key's reals 2 to 6
  float RowValue1 = 0, RowValue2 = 0;
  std::vector<uint8_t> FurnaceBlock;  // arc furnaces only
  int32_t ControlBusbar = 0;
  std::array<int32_t, 4> Controls{};  // dynamic shunts: the row's integers 5 to 8
  std::vector<TStudyExtParam> Params;
  std::optional<TStudyModels> Models;
};

struct TStudyWindTurbine : TStudyOneEnded {
  int32_t Count = 0;
  float RatingMva = 0;
  int32_t WindModel = 0;
  std::vector<std::array<float, 2>> WindCurve;  // (time, speed); a constant wind is one point at 0
  int32_t MachineKind = 0;  // 0 none, 1 induction machine
  QString MachineKeyName;
  std::optional<TStudyInductionMachine> Machine;
  QString LibKey2;
  std::optional<TStudyModels> Models;
  std::array<int32_t, 3> Controls{};  // the row's integers 5 to 7
  std::vector<TStudyExtParam> Params;
};

// The live elements of a data state, each kind in the order its rows were read.
struct TStudyNetwork {
  std::vector<TStudyBusbar> Busbars;
  std::vector<TStudyLineCable> Lines;
  std::vector<TStudyLineCable> Cables;
  std::vector<TStudySeriesElement> SeriesElements;
  std::vector<TStudyTapChanger> TapChangers;
  std::vector<TStudyTransformer> Transformers;
  std::vector<TStudyInductionMachine> InductionMachines;
  // Synchronous machines and grid infeeds in row order: each is one or the other.
  struct TMachine {
    std::optional<TStudyInfeed> Infeed;
    std::optional<TStudySynchronousMachine> Machine;
  };
  std::vector<TMachine> SynchronousMachines;
  std::vector<TStudyShunt> Shunts;
  std::vector<TStudyBusSection> BusSections;
  std::vector<TStudyWindTurbine> WindTurbines;
};
