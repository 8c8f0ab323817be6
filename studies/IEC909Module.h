#pragma once

#include "engines/tessik/TessikRecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// The IEC 60909 engine as the study calls it: one call per entry point, each answering the
// engine's error code (0 done). Records passed in are read during the call alone; records
// handed out stay the engine's until CleanUp.
class TIEC909Engine {
public:
  virtual ~TIEC909Engine() = default;
  virtual int32_t SetupCalculation(const TTkSetupData &setup) = 0;
  virtual int32_t LoadBusbarData(const TTkBusbarData &record) = 0;
  virtual int32_t LoadLineData(const TTkLineCableData &record) = 0;
  virtual int32_t LoadCableData(const TTkLineCableData &record) = 0;
  virtual int32_t LoadSeriesElementData(const TTkSeriesElementData &record) = 0;
  virtual int32_t LoadTxData(const TTkTxData &record) = 0;
  virtual int32_t LoadIndMachineData(const TTkIndMachineData &record) = 0;
  virtual int32_t LoadInfiniteGeneratorData(const TTkInfiniteGeneratorData &record) = 0;
  virtual int32_t LoadSyncMachineData(const TTkSyncMachineData &record) = 0;
  virtual int32_t LoadShuntData(const TTkShuntData &record) = 0;
  virtual int32_t LoadBusSectionData(const TTkBusSectionData &record) = 0;
  virtual int32_t SolveCalculation() = 0;
  virtual int32_t GetFileNames(QString &listing, QString &firstCsv, QString &secondCsv) = 0;
  virtual int32_t GetSummaryResult(TTkSummaryResult *&record) = 0;
  virtual int32_t GetBusbarResult(TTkBusbarResult *&record) = 0;
  virtual int32_t CleanUp() = 0;
};

// Makes the engine of an IEC 60909 run; the real one, libtessik.so from the program folder,
// unless a test binds its own. A missing library or entry raises the loader's failure.
using TIEC909EngineFactory = std::function<std::unique_ptr<TIEC909Engine>()>;
// An empty factory gives the real engine back.
void SetIEC909EngineFactory(TIEC909EngineFactory AFactory);
std::unique_ptr<TIEC909Engine> CreateIEC909Engine();
