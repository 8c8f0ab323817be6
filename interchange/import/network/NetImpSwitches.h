#pragma once

#include "interchange/import/network/NetImpParts.h"

#include <memory>

class TNetImpElm_SW;
class TNetImpElm_SW_CB;
class TNetImpElm_TripUnit;

KAVRO_EXCEPTION(ENetImpChildSgl, Exception)

// A role of a parent that holds at most one child, which it owns.
class TNetImpChildSgl {
public:
  explicit TNetImpChildSgl(const QString &caption) : FCaption(caption) {}
  virtual ~TNetImpChildSgl();
  // Takes the child, or raises ENetImpChildSgl leaving it with the caller.
  void Attach(std::unique_ptr<TNetImpElm> &child, TNetImpElm &parent);
  TNetImpElm *Get() const { return FChild.get(); }
  void ValidData(TImpObj &owner);
  // Gives the child the busbar of its end first.
  void ValidateAtBusbar(TNetImpElm_1 *busbar, TImpObj &owner);
  virtual void ResolveLibKeys(const TNetImpKeyFinder &finder);
  void ResolveBusbars(const TNetImpBusbarFinder &finder);
  void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId);

private:
  QString FCaption;
  std::unique_ptr<TNetImpElm> FChild;
};

// The slot of a switch or circuit breaker at one end of its parent.
class TNetImpChildSW : public TNetImpChildSgl {
public:
  using TNetImpChildSgl::TNetImpChildSgl;
  TNetImpElm_SW *Switch() const;
  TNetImpElm_SW_CB *Breaker() const;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;
  bool IsParentOfTripUnit(const TNetImpElm_2 &child) const;
  void LoadChild(std::unique_ptr<TNetImpElm> &child);
  // The last element of the switch's chain; none for an empty slot.
  TNetImpElm *GetChainEnd() const;
  TNetImpElm *FindByID(const QString &identifier) const;
};

// The switching data of a plain switch or bus section.
class TNetImpSwitch : public TNetImpObj {
public:
  static constexpr int GroupNotGiven = -170162;
  void WriteFields(TTable &data) override;

  int SwState = 0;
  double KV = 0, TphMVA = 0, SphMVA = 0, SymRat = 0, SymMVARat = 0, AsymRat = 0, AsymMVARat = 0, Time100 = 0;
  int SwGroup = GroupNotGiven;

protected:
  void ReadFields(const TDelimitedString &line, int firstField) override;
  bool ValidData() override;
};

// A switch or circuit breaker: a child of a branch, machine, shunt or winding at one of its ends.
class TNetImpElm_SW : public TNetImpElm_2 {
public:
  TNetImpElm_SW(TNetImpContext &context, int seqNo, int fieldCount, int typeCode, int kind, const QString &keyword);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override;
  void SetParentBusbar(TNetImpElm_1 *busbar) override;
  QString GetID() const override { return ID.ID(); }
  // Chains the switch's own children behind it; the last element of the chain.
  virtual TNetImpElm *LinkChildChain() { return this; }

  TNetImpID ID;
  TNetImpBusbar Busbar1{'1'};
  TNetImpElm_1 *ParentBusbar = nullptr;
  int Kind;
  QString KindKeyword;

protected:
  void ReadFields(const TDelimitedString &line) override;
};

class TNetImpElm_SW_Switch : public TNetImpElm_SW {
public:
  TNetImpElm_SW_Switch(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
      : TNetImpElm_SW(context, seqNo, fieldCount, typeCode, 0, QStringLiteral("CB")) {}
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  TNetImpSwitch Switching;

protected:
  void ReadFields(const TDelimitedString &line) override;
};

// A circuit breaker with its phase and earth trip units.
class TNetImpElm_SW_CB : public TNetImpElm_SW {
public:
  static constexpr int NoCombination = -1;
  TNetImpElm_SW_CB(TNetImpContext &context, int seqNo, int fieldCount, int typeCode, int kind, const QString &keyword);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void LoadChild(std::unique_ptr<TNetImpElm> &child) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;
  void SetParentBusbar(TNetImpElm_1 *busbar) override;
  void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) override;
  TNetImpElm *LinkChildChain() override;
  TNetImpElm_TripUnit *PhaseUnit() const;
  TNetImpElm_TripUnit *EarthUnit() const;
  // The default trip unit's identifier: the breaker's, cut so that the suffix fits, numbered
  // when another element has it already.
  QString DefaultTripUnitID(const QString &suffix) const;

  TNetImpLibKey LibKey{6, '1'};
  int SwState = 0;
  int SwGroup = TNetImpSwitch::GroupNotGiven;
  bool ShuntTripFitted = false;
  double SensorRating = 0;
  int CombinationID = NoCombination;
  TNetImpChildSgl PhaseSlot{QStringLiteral("phase trip unit")};
  TNetImpChildSgl EarthSlot{QStringLiteral("earth trip unit")};

protected:
  void ReadFields(const TDelimitedString &line) override;

private:
  void MatchTripUnitCombination();
  void CreateDefaultTripUnit(TNetImpChildSgl &slot, int elementInd, const QString &suffix);
};

struct TNetImpChain;

// The children at one end of a branch or at a machine, shunt, grid infeed or winding: a switch
// or breaker and up to ten protection devices.
class TNetImpEnd {
public:
  TNetImpEnd(const QString &switchRole, const QString &deviceRole);
  // Takes a switch, a trip unit of its breaker or a protection device (raising when its slot
  // or collection refuses it); false for a child of another kind, left with the caller.
  bool LoadChild(std::unique_ptr<TNetImpElm> &child, TNetImpElm &parent, int parentLine);
  TNetImpElm *FindChild(int typeCode, const QString &identifier) const;
  void AddParentKeys(std::vector<std::pair<int, QString>> &keys) const;
  void ResolveBusbars(const TNetImpBusbarFinder &finder);
  void ResolveLibKeys(const TNetImpKeyFinder &finder);
  // The switch and the devices validated at the busbar of the end.
  void ValidateAt(TNetImpElm_1 *busbar, TImpObj &owner);
  void ChainSwitch(TNetImpChain &chain) const;
  void ChainDevices(TNetImpChain &chain) const;
  void WriteSwitch(TTable &data, TTable &graphics, int netId, int stateId);
  void WriteDevices(TTable &data, TTable &graphics, int netId, int stateId);

  TNetImpChildSW Switch;
  TNetImpChildProt Devices;
};

// The busbar a switch or protection device names; empty for another child.
QString ChildBusbarID(const TNetImpElm &child);
