#pragma once
// The load-flow engine's facade: packs the engine's records from the typed study network, in
// one place, and passes them. A packed record owns everything it references until it is freed.

#include "engines/vostrel/Vostrel.h"
#include "studies/DynamicPacking.h"
#include "studies/model/StudyNetwork.h"
#include "studies/model/StudySettings.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class TLoadflowModule;

struct TLfPackedWinding {
  TLfWindingData Data{};
  std::unique_ptr<TLfNeutralEarthData> Earth;
  std::unique_ptr<TLfLineCableData> Cable;
};
struct TLfPackedTransformer {
  TLfTxData Data{};
  std::array<std::unique_ptr<TLfPackedWinding>, 4> Windings;
};
struct TLfPackedInductionMachine {
  TLfIndMachineData Data{};
  std::unique_ptr<TLfLineCableData> Cable;
  std::unique_ptr<TLfCurveBlock> Curve1, Curve2;
};
struct TLfPackedSyncMachine {
  TLfSyncMachineData Data{};
  std::unique_ptr<TLfNeutralEarthData> Earth;
  std::unique_ptr<TLfLineCableData> Cable;
  std::unique_ptr<TLfPackedTransformer> Transformer;
};
struct TLfPackedShunt {
  TLfShuntData Data{};
  std::vector<uint8_t> Block;
  std::vector<TLfExtParam> Params;
  std::unique_ptr<TLfPackedModels> Models;
};
struct TLfPackedWindTurbine {
  TLfWtgData Data{};
  std::unique_ptr<TLfPackedWindCurve> Wind;
  std::unique_ptr<TLfPackedInductionMachine> Machine;
  std::vector<TLfExtParam> Params;
  std::unique_ptr<TLfPackedModels> Models;
};

// What a run adds to the load flow's settings: the network's impedance data level, its last
// change and who runs it, and the program's choices.
struct TLoadFlowRunInfo {
  int32_t ImpedanceDataLevel = 0;
  QString ChangeDate;
  QString ChangeId;
  QString UserId;
  int32_t CalculationMode = 0;
  int32_t ConvergenceMethod = 0;
};

// The engine's set-up record.
TLfSetupData PackSetup(const TLoadFlowSettings &settings, const TLoadFlowRunInfo &run);

// The records of each kind, packed as the engine takes them into a record made by value
// initialisation (every byte zero); the owning kinds come with what their record references.
void PackBusbar(const TStudyBusbar &b, TLfBusbarData &r);
void PackBusSection(const TStudyBusSection &s, TLfBusSectionData &r);
void PackLineCable(const TStudyLineCable &l, TLfLineCableData &r);
void PackSeriesElement(const TStudySeriesElement &s, TLfSeriesElementData &r);
void PackTapChanger(const TStudyTapChanger &t, TLfTapData &r);
void PackInfeed(const TStudyInfeed &i, TLfInfiniteGeneratorData &r);
std::unique_ptr<TLfPackedTransformer> PackTransformer(const TStudyTransformer &t);
std::unique_ptr<TLfPackedInductionMachine> PackInductionMachine(const TStudyInductionMachine &m);
std::unique_ptr<TLfPackedSyncMachine> PackSyncMachine(const TStudySynchronousMachine &m);
std::unique_ptr<TLfPackedShunt> PackShunt(const TStudyShunt &s);
std::unique_ptr<TLfPackedWindTurbine> PackWindTurbine(const TStudyWindTurbine &t);

// Passes each element of the network to the engine through the module; an engine's refusal
// raises the module's error.
class TLoadflowFacade {
public:
  explicit TLoadflowFacade(TLoadflowModule &module) : FModule(module) {}

  void Pass(const TStudyBusbar &b);
  void Pass(const TStudyBusSection &s);
  // Lines and cables by their type code; the embedded cables are never passed on their own.
  void Pass(const TStudyLineCable &l);
  void Pass(const TStudySeriesElement &s);
  void Pass(const TStudyTapChanger &t);
  void Pass(const TStudyTransformer &t);
  void Pass(const TStudyInductionMachine &m);
  void Pass(const TStudyNetwork::TMachine &m);
  void Pass(const TStudyShunt &s);
  void Pass(const TStudyWindTurbine &t);

private:
  TLoadflowModule &FModule;
};
