#pragma once

#include "studies/ElementLFlow.h"

#include <vector>

struct TLfTxRecord;

// A dynamic-model record list handed to the engine, with the records it points to.
struct TLfOwnedModels {
  TLfModelList List{};
  std::vector<uint8_t> Bytes;
};

// A built induction-machine record with its embedded cable and curve blocks.
struct TLfIndMachineRecord {
  TLfIndMachineData Data{};
  std::unique_ptr<TLfLineCableData> Cable;
  std::unique_ptr<TLfCurveBlock> Curve1;
  std::unique_ptr<TLfCurveBlock> Curve2;
};

// Fills the library part of an induction-machine record from the located library data row.
void FillIndMachineLibData(TDataSet &library, TLfIndMachineRecord &record);
// The multi-point curve of a blob field as a curve block; more than 50 points is refused.
std::unique_ptr<TLfCurveBlock> LoadMpDataFromField(const QString &fieldName, TDataSet &row);

class TMotorLFlow : public TElementLFlow {
public:
  using TElementLFlow::TElementLFlow;
  void FreeRecord() override;
  bool BuildRecord(TDataSet &row) override;
  bool StoreResults(TTable &er, int typeCode) override;
  bool PassRecord() override;

protected:
  TLfKindMessages Messages() const override { return {22, 23, 24}; }

private:
  std::unique_ptr<TLfIndMachineRecord> FRecord;
};

// Synchronous machines, and infinite generators (rows whose INTVAL4 is 10).
class TGeneratorLFlow : public TElementLFlow {
public:
  TGeneratorLFlow(TLfStudyContext &study);
  ~TGeneratorLFlow() override;
  void FreeRecord() override;
  bool BuildRecord(TDataSet &row) override;
  bool StoreResults(TTable &er, int typeCode) override;
  bool PassRecord() override;

protected:
  TLfKindMessages Messages() const override { return {26, 27, 28}; }

private:
  void BuildSyncMachine(TDataSet &row);

  bool FInfinite = false;
  std::unique_ptr<TLfInfiniteGeneratorData> FInfiniteRecord;
  std::unique_ptr<TLfSyncMachineData> FRecord;
  std::unique_ptr<TLfNeutralEarthData> FEarth;
  std::unique_ptr<TLfLineCableData> FCable;
  std::unique_ptr<TLfTxRecord> FTransformer;
};

class TShuntLFlow : public TElementLFlow {
public:
  using TElementLFlow::TElementLFlow;
  void FreeRecord() override;
  bool BuildRecord(TDataSet &row) override;
  bool StoreResults(TTable &er, int typeCode) override;
  bool PassRecord() override;

protected:
  TLfKindMessages Messages() const override { return {30, 31, 32}; }

private:
  void BuildDynamicShunt(TDataSet &row);

  std::unique_ptr<TLfShuntData> FRecord;
  std::vector<uint8_t> FBlock;
  std::vector<TLfExtParam> FParams;
  std::unique_ptr<TLfOwnedModels> FModels;
};

class TWtgLFlow : public TElementLFlow {
public:
  using TElementLFlow::TElementLFlow;
  void FreeRecord() override;
  bool BuildRecord(TDataSet &row) override;
  bool StoreResults(TTable &er, int typeCode) override;
  bool PassRecord() override;

protected:
  TLfKindMessages Messages() const override { return {44, 45, 46}; }

private:
  void LoadWindModelCurve(TDataSet &row);
  void BuildMachine(TDataSet &row);

  std::unique_ptr<TLfWtgData> FRecord;
  std::vector<TLfWindPoint> FWindPoints;
  TLfWindCurve FWindCurve{};
  std::unique_ptr<TLfIndMachineRecord> FMachine;
  std::vector<TLfExtParam> FParams;
  std::unique_ptr<TLfOwnedModels> FModels;
};
