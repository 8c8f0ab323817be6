#pragma once

#include "studies/ElementLFlow.h"

#include <array>

// A built transformer record with the winding records, neutral earths and cables it references.
struct TLfWindingRecord {
  TLfWindingData Data{};
  std::unique_ptr<TLfNeutralEarthData> Earth;
  std::unique_ptr<TLfLineCableData> Cable;
};
struct TLfTxRecord {
  TLfTxData Data{};
  std::array<std::unique_ptr<TLfWindingRecord>, 4> Windings;
};

class TTransformerLFlow : public TElementLFlow {
public:
  using TElementLFlow::TElementLFlow;
  void FreeRecord() override;
  bool BuildRecord(TDataSet &row) override;
  bool StoreResults(TTable &er, int typeCode) override;
  bool PassRecord() override;

  // Builds winding w (1 to 4) of the transformer row into the record from record w of the
  // transformer's key. Raises EElementLFlowAbort once the failure has been reported.
  void BuildWinding(TDataSet &row, int w);
  // Hands the built record over to an owner that embeds it (a synchronous machine).
  std::unique_ptr<TLfTxRecord> TakeRecord() { return std::move(FRecord); }

protected:
  TLfKindMessages Messages() const override { return {13, 14, 16}; }

private:
  std::unique_ptr<TLfTxRecord> FRecord;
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
  std::unique_ptr<TLfTapData> FRecord;
};

// The position and result integer of a tap changer in the load flow of the data state's parent
// state; both 0 when the parent has none (reported by message).
void GetParentTapPosition(TLfStudyContext &study, int seqNo, float &position, int32_t &value);

// With taps fixed at the parent state's positions, the parent's load flow must be there and
// solved: the run checks it once before it passes any element and stops, after one message that
// says why and which setting to change, when it is not.
bool CheckParentLoadflow(TLfStudyContext &study);
