#pragma once

#include "foundation/KavroQuery.h"

#include <memory>

class TCbLibData;

KAVRO_EXCEPTION(ECbNetData, Exception)

// One integral trip unit of a circuit breaker in a data state: the protection-device row (type
// code 11, a trip-unit subclass) whose parent is the breaker, by its element index.
class TCbNetTripUnit : public TQuery_ED {
public:
  static constexpr int PhaseIndex = 0;
  static constexpr int EarthIndex = 1;

  TCbNetTripUnit(int netId, int stateId);

  // The trip unit (elemInd 0 phase, 1 earth) of breaker cbSeqNo; EQuery when there is none.
  void LocateElement(int cbSeqNo, int elemInd) override;
  using TQuery_ED::LocateElement;

  int KeyId() const { return int(uint32_t(KeyCode) >> 16); }
  int KeyVersion() const { return KeyCode & 0xFFFF; }

  int32_t ElemInd = 0;
  int32_t KeyLib = 0;
  int32_t KeyCode = 0;
  bool HasLibraryKey = false;
  float Rating = 0;
  int32_t Subclass = 0;
};

// A circuit breaker of a data state with its phase and earth trip units and, on request, its
// library record; checks that the trip units stored in the network still agree with the
// library.
class TCbNetData : public TQuery_ED {
public:
  TCbNetData(int netId, int stateId);
  ~TCbNetData() override;

  // The breaker (6, seqNo) and both its trip units; EQuery when one of them is missing.
  void LocateElement(int seqNo);
  using TQuery_ED::LocateElement;

  // The breaker's library record, read once per located breaker.
  void CreateLibData();
  TCbLibData &GetLibData();
  float GetRatedCurrent();
  float GetSensorRating();
  // REALVAL1 in the general five-digit format; empty without a breaker or a value.
  void GetValue1Text(QString &text);
  // Raises ECbNetData naming the first trip-unit item that no longer agrees with the library.
  void CheckTripUnits();

  std::unique_ptr<TCbNetTripUnit> PhaseTripUnit;
  std::unique_ptr<TCbNetTripUnit> EarthTripUnit;
  std::unique_ptr<TCbLibData> LibData;
  bool ShuntTripFitted = false;
  int32_t TripUnitId = 0;
  bool HasTripUnit = false;
};
