#pragma once
// The dynamic elements of a data state as the transient stability study reads them, one at a
// time, from the element rows and the network's libraries (studies/DynamicReaders.h): the
// element's machine or controller data, its stored dynamic models and what each model senses.
// Values keep the stored numbers; nothing here knows a table or a column.

#include "studies/model/StudyNetwork.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The elements a dynamic model senses; a part is zero when the model uses no signal of its kind.
struct TStudySensedSignals {
  int32_t Busbar = 0;
  int32_t BranchSeqNo = 0;
  int32_t BranchTypeCode = 0;
  int32_t MachineSeqNo = 0;
  int32_t MachineTypeCode = 0;
};

// A controller model's stored records: a current model's header and each block's head record
// (RecordSize bytes each, in block order), or a legacy model's LegacyRecordSize-byte records as
// stored.
struct TStudyModelBlocks {
  static constexpr int RecordSize = 256;
  static constexpr int LegacyRecordSize = 128;
  QString KeyName;
  bool Legacy = false;
  int32_t Count = 0;
  std::vector<uint8_t> Records;
};

// An AVR or governor of a synchronous machine.
struct TStudyController {
  TStudyModelBlocks Blocks;
  std::optional<TStudyModels> Models;
  TStudySensedSignals Sensed;
  float KeyValue1 = 0;  // governor: the first real of its key's data row
  bool UsesSyncSwitch = false;
};

// The mechanical load of a machine: its key's data.
struct TStudyMechanicalLoad {
  QString KeyName;
  float Value6 = 0;
  int32_t Kind = 0;                      // 0 coefficients, 4 a curve
  std::array<float, 5> Coefficients{};   // kind 0: the key's reals 1, 4, 2, 5, 3
  std::optional<TStudyCurve> Curve;      // kind 4
};

// A controlled shunt (shunt type 22).
struct TStudyDynamicShunt : TStudyElement {
  float Value1 = 0;  // the row's first real
  QString KeyName;
  std::optional<TStudyModels> Models;
  TStudySensedSignals Sensed;
  std::vector<TStudyExtParam> Params;
};

struct TStudyDynamicInductionMachine : TStudyElement {
  TStudyInductionKey Key;
  float Inertia = 0;  // in the unit of Key.InertiaUnit
  std::optional<TStudyMechanicalLoad> Load;
};

struct TStudyDynamicSyncMachine : TStudyElement {
  QString KeyName;
  int32_t ControlModel = 0;  // 2: a machine with AVR and governor
  int32_t KeyModel = 0;      // the key's third integer
  int32_t KeyUnits = 0;      // the key's second integer
  std::array<float, 16> KeyDynamics{};  // the key's reals 22, 11, 12, 19, 13, 14, 15, 24, 23, 16, 17, 18, 26, 25, 20, 21
  int32_t ControlledBusbar = 0;  // the busbar whose voltage the AVR controls
  std::optional<TStudyController> Avr;
  std::optional<TStudyController> Governor;
  int32_t SyncBusSection = 0;  // only when a controller synchronises
  int32_t SyncValue = 0;
  int32_t CurveKind = 0;       // 1: given by curves
  std::optional<TStudyCurve> Curve1, Curve2;
  std::optional<TStudyMechanicalLoad> Load;
};

struct TStudyDynamicWindTurbine : TStudyElement {
  int32_t WindModel = 0;  // 0 a constant wind
  std::vector<std::array<float, 2>> WindCurve;
  std::optional<TStudyModels> Models;
  std::vector<TStudyExtParam> Params;
  // The inertia of its induction machine (key 3), in the unit of the key's indicator; 0 and 0 for
  // a doubly fed generator.
  int32_t MachineInertiaUnit = 0;
  float MachineInertia = 0;
};

struct TStudySwitch : TStudyElement {
  int32_t ParentSeqNo = 0;
  int32_t ParentTypeCode = 0;
  int32_t Busbar = 0;
};
