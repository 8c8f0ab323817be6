#pragma once

#include "interchange/import/network/NetImpSwitches.h"

// A busbar: its ratings, arc-flash values, library key and box on the diagram.
class TNetImpElm_Busbar : public TNetImpElm_1 {
public:
  static constexpr int IDVisibleFieldCount = 21;
  TNetImpElm_Busbar(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  bool ValidGraphics() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;
  bool Imperial() const { return ArcFlashUnits == 1; }

  double Freq = 0, KV = 0, TphMVA = 0, SphMVA = 0;
  int EquipType = 0, LimAppSel = 0;
  // In the file's arc-flash units.
  double WorkDist = 0, CondGap = 0;
  int X = 0, Y = 0, Width = 0, Height = 0, IDX = -1, IDY = -1;
  bool IDVisible = true;
  int ArcFlashUnits = 0;
  TNetImpLibKey LibKey{102, '1'};

protected:
  void ReadFields(const TDelimitedString &line) override;
};

// Lines, cables and series elements: two busbars, and at each end a switch and protection
// devices.
class TNetImpElm_1_1_2 : public TNetImpElm_1_1 {
public:
  TNetImpElm_1_1_2(TNetImpContext &context, int seqNo, int fieldCount, int typeCode, const QString &symbolColumn);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) override;
  void LoadChild(std::unique_ptr<TNetImpElm> &child) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;
  TNetImpElm *FindChild(int typeCode, const QString &identifier) override;
  bool IsParentOf(const TNetImpElm_2 &child) const override;
  void ParentKeys(std::vector<std::pair<int, QString>> &keys) const override;

  int Res2X = -1, Res2Y = -1;
  TNetImpBusbar Busbar2{'2'};
  TNetImpEnd End1{QStringLiteral("switch at first connected end"), QStringLiteral("protection device at first connected end")};
  TNetImpEnd End2{QStringLiteral("switch at second connected end"),
                  QStringLiteral("protection device at second connected end")};

protected:
  void ReadFields(const TDelimitedString &line) override;
  virtual void ReadKindFields(const TDelimitedString &line) {}
  virtual void ValidKind() {}
  virtual void WriteKindFields(TTable &data) = 0;
  TNetImpEnd &EndOf(const TNetImpElm &child);
};

class TNetImpElm_Line : public TNetImpElm_1_1_2 {
public:
  TNetImpElm_Line(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
      : TNetImpElm_1_1_2(context, seqNo, fieldCount, typeCode, QString()) {}
  double Length = 0;

protected:
  void ReadKindFields(const TDelimitedString &line) override;
  void ValidKind() override;
  void WriteKindFields(TTable &data) override;
};

class TNetImpElm_Cable : public TNetImpElm_Line {
public:
  using TNetImpElm_Line::TNetImpElm_Line;
  int RatSel = 0;

protected:
  void ReadKindFields(const TDelimitedString &line) override;
  void ValidKind() override;
  void WriteKindFields(TTable &data) override;
};

class TNetImpElm_Series : public TNetImpElm_1_1_2 {
public:
  TNetImpElm_Series(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
      : TNetImpElm_1_1_2(context, seqNo, fieldCount, typeCode, QStringLiteral("STYLE")) {}

protected:
  void ValidKind() override;
  void WriteKindFields(TTable &data) override;
};

// A bus section: a switch between two busbars, with protection devices at each end.
class TNetImpElm_BusSection : public TNetImpElm_1 {
public:
  TNetImpElm_BusSection(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) override;
  void LoadChild(std::unique_ptr<TNetImpElm> &child) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override;
  void ResolveLibKeys(const TNetImpKeyFinder &finder) override;
  TNetImpElm *FindChild(int typeCode, const QString &identifier) override;

  TNetImpBusbar Busbar2{'2'};
  TNetImpSwitch Switching;
  TNetImpEnd End1{QStringLiteral("switch"), QStringLiteral("protection device at first connected end")};
  TNetImpEnd End2{QStringLiteral("switch"), QStringLiteral("protection device at second connected end")};

protected:
  void ReadFields(const TDelimitedString &line) override;
};

// The rated voltages of two busbars must be equal.
void CheckBusbarVoltagesEqual(TImpObj &owner, const TNetImpBusbar &first, const TNetImpBusbar &second);
