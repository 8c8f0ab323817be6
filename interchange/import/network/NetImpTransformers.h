#pragma once

#include "interchange/import/network/NetImpSwitches.h"

class TLibImpKey_Tx;
class TNetImpElm_Wdg;

// A neutral earth of a winding, a synchronous machine or a winding of a machine's embedded
// transformer; a data row only.
class TNetImpElm_Neut : public TNetImpElm_2 {
public:
  TNetImpElm_Neut(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  bool HasGraphicsRow() const override { return false; }

  double Re = 0, Xe = 0;
  // The type code of the row it hangs from when that is not its parent's own (the winding rows
  // of an embedded transformer); 0 for its parent's.
  int ParentRowTypecode = 0;

protected:
  void ReadFields(const TDelimitedString &line) override;
};

// An element embedded in a machine or winding: its key and number of circuits.
class TNetImpElm_2_1_2 : public TNetImpElm_2_1 {
public:
  using TNetImpElm_2_1::TNetImpElm_2_1;
  bool ValidData() override;
  bool HasGraphicsRow() const override { return false; }
  int NumCcts = 0;

protected:
  void ReadFields(const TDelimitedString &line) override;
};

class TNetImpElm_EmbCable : public TNetImpElm_2_1_2 {
public:
  TNetImpElm_EmbCable(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  double Length = 0;
  int RatSel = 0;

protected:
  void ReadFields(const TDelimitedString &line) override;
};

// The embedded transformer of a synchronous machine: its own row and the rows of its two
// windings, and their neutral earths.
class TNetImpElm_EmbTx : public TNetImpElm_2_1_2 {
public:
  TNetImpElm_EmbTx(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void LoadChild(std::unique_ptr<TNetImpElm> &child) override;
  void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) override;
  void WriteFields(TTable &data, TTable &graphics) override;
  // The last element of its chain: its last neutral, or itself (whose link is then written by
  // its second winding's row).
  TNetImpElm *ChainChildren();
  void CheckNeutral(int winding, const TNetImpElm *neutral);

  TNetImpChildSgl Neutral1{QStringLiteral("neutral for winding 1")};
  TNetImpChildSgl Neutral2{QStringLiteral("neutral for winding 2")};

protected:
  void ReadFields(const TDelimitedString &line) override;
};

class TNetImpElm_Tap : public TNetImpElm_2_1 {
public:
  TNetImpElm_Tap(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override;
  QString GetID() const override { return ID.ID(); }

  TNetImpID ID;
  TNetImpBusbar Busbar2{'2'};
  double HiTargetV = 0, LoTargetV = 0, CompR = 0, CompX = 0;
  int CompInd = 0;

protected:
  void ReadFields(const TDelimitedString &line) override;
};

class TNetImpElm_Wdg : public TNetImpElm_2_1 {
public:
  TNetImpElm_Wdg(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  ~TNetImpElm_Wdg() override;
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) override;
  void LoadChild(std::unique_ptr<TNetImpElm> &child) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;
  TNetImpElm *FindChild(int typeCode, const QString &identifier) override;
  int GetWindingNumber() const { return Typecode - 40; }
  // Chains its children behind it; the last element reached.
  TNetImpElm *ChainChildren();
  int Connection() const;

  TNetImpBusbar Busbar1{'1'};
  std::unique_ptr<TNetImpLinePoints> LinePoints;
  double TapPos = 0;
  // The transformer's resolved key.
  TLibImpKey_Tx *TxKey = nullptr;
  TNetImpChildSgl Neutral{QStringLiteral("neutral")};
  TNetImpChildSgl EmbCable{QStringLiteral("embedded cable")};
  TNetImpChildSgl Tap{QStringLiteral("tap changer")};
  TNetImpEnd End{QStringLiteral("switch"), QStringLiteral("protection device")};

protected:
  void ReadFields(const TDelimitedString &line) override;
};

class TNetImpElm_Tx : public TNetImpElm_1_1 {
public:
  TNetImpElm_Tx(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  bool ValidGraphics() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) override;
  void LoadChild(std::unique_ptr<TNetImpElm> &child) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;
  TNetImpElm *FindChild(int typeCode, const QString &identifier) override;
  bool IsParentOf(const TNetImpElm_2 &child) const override;
  void ParentKeys(std::vector<std::pair<int, QString>> &keys) const override;
  TNetImpElm_Wdg *Winding(int index) const;

  int NumWinding = 0;
  int Orientation = 0;
  int PositionX = 0, PositionY = 0;
  TNetImpChildColl Windings{QStringLiteral("winding"), 4};

protected:
  void ReadFields(const TDelimitedString &line) override;
};
