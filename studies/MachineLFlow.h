#pragma once

#include "studies/ElementLFlow.h"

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
  std::optional<TStudyInductionMachine> FElement;
};

// Synchronous machines, and grid infeeds (rows of the infinite kind).
class TGeneratorLFlow : public TElementLFlow {
public:
  using TElementLFlow::TElementLFlow;
  void FreeRecord() override;
  bool BuildRecord(TDataSet &row) override;
  bool StoreResults(TTable &er, int typeCode) override;
  bool PassRecord() override;

protected:
  TLfKindMessages Messages() const override { return {26, 27, 28}; }

private:
  std::optional<TStudyNetwork::TMachine> FElement;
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
  std::optional<TStudyShunt> FElement;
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
  std::optional<TStudyWindTurbine> FElement;
};
