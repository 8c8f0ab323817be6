#pragma once
// The IEC 60909 engine's facade: packs the engine's element records from the typed study
// network, in one place, and passes them. A packed record owns every record it references
// until it is freed; the engine reads it during the call alone.

#include "engines/tessik/TessikRecords.h"
#include "studies/model/StudyNetwork.h"

#include <array>
#include <cstdint>
#include <memory>

class TIEC909Engine;

// Packed type codes of the sub-elements of machines: (element type code) × 256 + (part type code).
constexpr int IndMachineCableTypeCode = 1795;  // induction machine (7), its cable (3)
constexpr int SyncMachineCableTypeCode = 2051; // synchronous machine (8), its cable (3)
constexpr int SyncMachineTxTypeCode = 2052;    // synchronous machine (8), its transformer (4)
// The windings of a synchronous machine's transformer: 2089 to 2092.
constexpr int SyncMachineWinding1TypeCode = SyncMachineTxTypeCode - 4 + 41;

struct TIecWindingRecord {
  TTkWindingData Data{};
  std::unique_ptr<TTkNeutralEarthData> Earth;
  std::unique_ptr<TTkLineCableData> Cable;
};
struct TIecTxRecord {
  TTkTxData Data{};
  std::array<std::unique_ptr<TIecWindingRecord>, 4> Windings;
};
struct TIecIndMachineRecord {
  TTkIndMachineData Data{};
  std::unique_ptr<TTkLineCableData> Cable;
};
struct TIecSyncMachineRecord {
  TTkSyncMachineData Data{};
  std::unique_ptr<TTkNeutralEarthData> Earth;
  std::unique_ptr<TTkLineCableData> Cable;
  std::unique_ptr<TIecTxRecord> Transformer;
};

// The records of the kinds that reference others, packed as the engine takes them; the busbar,
// bus-section, line-and-cable, series-element and infeed records are packed as the load flow's
// (studies/StudyRecordPacking.h).
std::unique_ptr<TIecTxRecord> PackIecTransformer(const TStudyTransformer &t);
// A rotor given by curves passes the first point's value of each as its standstill resistance
// and reactance; the stored reactance goes on beside them.
std::unique_ptr<TIecIndMachineRecord> PackIecInductionMachine(const TStudyInductionMachine &m);
// The dynamic model (key model 2) gives X″d and the stator resistance, any other model its
// positive-sequence values; the neutral earth goes only with the row's earth choice 0.
std::unique_ptr<TIecSyncMachineRecord> PackIecSyncMachine(const TStudySynchronousMachine &m);

// Packs each element of the network and passes it to the engine: the engine's code (0 taken).
class TIec60909Facade {
public:
  explicit TIec60909Facade(TIEC909Engine &engine) : FEngine(engine) {}

  int32_t Pass(const TStudyBusbar &b);
  int32_t Pass(const TStudyBusSection &s);
  // Lines and cables by their type code.
  int32_t Pass(const TStudyLineCable &l);
  int32_t Pass(const TStudySeriesElement &s);
  int32_t Pass(const TStudyTransformer &t);
  int32_t Pass(const TStudyInductionMachine &m);
  int32_t Pass(const TStudyNetwork::TMachine &m);
  int32_t Pass(const TStudyShunt &s);

private:
  TIEC909Engine &FEngine;
};
