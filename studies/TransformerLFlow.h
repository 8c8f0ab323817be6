#pragma once

#include "studies/ElementLFlow.h"

class TTransformerLFlow : public TElementLFlow {
public:
  using TElementLFlow::TElementLFlow;
  void FreeRecord() override;
  bool BuildRecord(TDataSet &row) override;
  bool StoreResults(TTable &er, int typeCode) override;
  bool PassRecord() override;

protected:
  TLfKindMessages Messages() const override { return {13, 14, 16}; }

private:
  std::optional<TStudyTransformer> FElement;
};

class TTapChangerLFlow : public TElementLFlow {
public:
  using TElementLFlow::TElementLFlow;
  void FreeRecord() override;
  // Tap changers are built from the run's tap-changer query with BuildTapChanger.
  bool BuildRecord(TDataSet &row) override { return BuildTapChanger(row); }
  bool BuildTapChanger(TDataSet &row);
  bool StoreResults(TTable &er, int typeCode) override;
  bool PassRecord() override;

protected:
  TLfKindMessages Messages() const override { return {18, 19, 20}; }

private:
  std::optional<TStudyTapChanger> FElement;
};
