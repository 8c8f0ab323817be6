#pragma once

#include "interchange/import/network/NetImpSwitches.h"

struct TNetImpChain;

// A machine or shunt: one busbar, its switch and protection devices, children of its own.
class TNetImpElm_1_1_1 : public TNetImpElm_1_1 {
public:
  TNetImpElm_1_1_1(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) override;
  void LoadChild(std::unique_ptr<TNetImpElm> &child) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;
  TNetImpElm *FindChild(int typeCode, const QString &identifier) override;
  bool IsParentOf(const TNetImpElm_2 &child) const override;
  void ParentKeys(std::vector<std::pair<int, QString>> &keys) const override;

  TNetImpEnd End{QStringLiteral("switch"), QStringLiteral("protection device")};

protected:
  void ReadFields(const TDelimitedString &line) override;
  virtual void ReadKindFields(const TDelimitedString &line) = 0;
  // The kind's own children, chained between the switch and the protection devices.
  virtual void ChainOwnChildren(TNetImpChain &chain) {}
  virtual void WriteOwnChildren(TTable &data, TTable &graphics, int netId, int stateId) {}
};

class TNetImpElm_Ind : public TNetImpElm_1_1_1 {
public:
  TNetImpElm_Ind(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void LoadChild(std::unique_ptr<TNetImpElm> &child) override;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;

  int MachType = 0;
  double P = 0;
  TNetImpLibKey LibKey2{18, '2'};
  TNetImpChildSgl EmbCable{QStringLiteral("embedded cable")};

protected:
  void ReadKindFields(const TDelimitedString &line) override;
  void ChainOwnChildren(TNetImpChain &chain) override;
  void WriteOwnChildren(TTable &data, TTable &graphics, int netId, int stateId) override;
};

class TNetImpElm_EmbTx;

class TNetImpElm_Sync : public TNetImpElm_1_1_1 {
public:
  static constexpr int RemoteBusFieldCount = 2;
  TNetImpElm_Sync(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void LoadChild(std::unique_ptr<TNetImpElm> &child) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;
  TNetImpElm_EmbTx *EmbTx() const;

  int Model = 0, MachType = 0, GType = 0;
  double R1 = 0, R2 = 0;
  bool CtrlRemoteBus = false;
  TNetImpBusbar RemoteBus{' '};
  TNetImpChildSgl Neutral{QStringLiteral("neutral")};
  TNetImpChildSgl EmbCable{QStringLiteral("embedded cable")};
  TNetImpChildSgl EmbTransformer{QStringLiteral("embedded transformer")};

protected:
  void ReadKindFields(const TDelimitedString &line) override;
  void ChainOwnChildren(TNetImpChain &chain) override;
  void WriteOwnChildren(TTable &data, TTable &graphics, int netId, int stateId) override;
};

class TNetImpElm_Shunt : public TNetImpElm_1_1_1 {
public:
  using TNetImpElm_1_1_1::TNetImpElm_1_1_1;
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  double R1 = 0, R2 = 0;

protected:
  void ReadKindFields(const TDelimitedString &line) override;
};

// A grid infeed: a synchronous machine's type code, no key, its fault infeeds.
class TNetImpElm_Grid : public TNetImpElm_1 {
public:
  TNetImpElm_Grid(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) override;
  void LoadChild(std::unique_ptr<TNetImpElm> &child) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;
  TNetImpElm *FindChild(int typeCode, const QString &identifier) override;
  bool IsParentOf(const TNetImpElm_2 &child) const override;
  void ParentKeys(std::vector<std::pair<int, QString>> &keys) const override;
  bool IsGridInfeed() const override { return true; }

  double Vpu = 0, TphMVA = 0, TphX2R = 0, SphMVA = 0, SphX2R = 0;
  TNetImpEnd End{QStringLiteral("switch"), QStringLiteral("protection device")};

protected:
  void ReadFields(const TDelimitedString &line) override;
};
