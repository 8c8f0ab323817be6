#pragma once

#include "interchange/import/network/NetImpElm.h"

#include <memory>
#include <vector>

class TLibImpKey;
class TMsDevice;
class TMsNetDevice;

// The settings of the stages of a multi-stage relay or trip unit read from its record, checked
// against the device model of its library key and written through the network device.
class TNetImpMsNetDevice : public TNetImpObj {
public:
  static constexpr int MaxStages = 10;
  static constexpr int MaxNameLength = 12;
  struct TStage {
    int StageIndex = -1;
    QString Name;
    int CurveIndex = -1;
    QString CurveName;
    float Cs = 0, Ts = 0;
    bool Enabled = false, Directional = false, GradientEnabled = false;
  };

  TNetImpMsNetDevice(const TNetImpContext &context, std::unique_ptr<TMsNetDevice> device);
  ~TNetImpMsNetDevice() override;
  void WriteFields(TTable &data) override;
  TMsNetDevice &Device() const { return *FDevice; }
  int NumStg() const { return FNumStg; }
  const std::vector<TStage> &Stages() const { return FStages; }

protected:
  void ReadFields(const TDelimitedString &line, int firstField) override;
  bool ValidData() override;

private:
  void CheckStage(TStage &stage);
  const TNetImpContext &FContext;
  std::unique_ptr<TMsNetDevice> FDevice;
  bool FInterlocked = true;
  int FNumStg = 0;
  std::vector<TStage> FStages; // sorted by name, case ignored
};

// A protection device: a child at one end of its parent, next to a busbar, with a library key
// of type code 11.
class TNetImpElm_2_1_1 : public TNetImpElm_2_1 {
public:
  TNetImpElm_2_1_1(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  void ResolveBusbars(const TNetImpBusbarFinder &finder) override;
  void SetParentBusbar(TNetImpElm_1 *busbar) override;
  QString GetID() const override { return ID.ID(); }

  TNetImpID ID;
  TNetImpBusbar Busbar1{'1'};
  TNetImpElm_1 *ParentBusbar = nullptr;
  int Status = 0;
  // The device class (INTVAL1) of the record's kind, written when no key gives its own.
  int KindSubclass = 0;

protected:
  void ReadFields(const TDelimitedString &line) override;
  virtual std::set<int> AllowedParents() const;
  // Whether a resolved key of type code 11 is of the kind this device asks questions of.
  virtual bool IsKeyOfKind(const TLibImpKey &key) const = 0;
  // The resolved key when it is of the device's kind.
  template <typename K> K *KeyAs() const { return dynamic_cast<K *>(LibKey.Key()); }
  bool KeyUsable() const;
};

// Fuses and miniature breakers: a rating among the key's curves and a warning threshold.
class TNetImpElm_Prot1 : public TNetImpElm_2_1_1 {
public:
  using TNetImpElm_2_1_1::TNetImpElm_2_1_1;
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  double Recovery = 0, Rating = 0;

protected:
  void ReadFields(const TDelimitedString &line) override;
  bool IsKeyOfKind(const TLibImpKey &key) const override;
};

// Breakers with protection and auto reclosers: also their breaking capacities.
class TNetImpElm_ProtSw : public TNetImpElm_Prot1 {
public:
  using TNetImpElm_Prot1::TNetImpElm_Prot1;
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  double TphMVA = 0, SphMVA = 0;

protected:
  void ReadFields(const TDelimitedString &line) override;
};

// Relays: CT, elements, direction and the switches they trip.
class TNetImpElm_Prot2 : public TNetImpElm_2_1_1 {
public:
  static constexpr int MaxSwitches = 10;
  static constexpr int SwitchBlockBytes = 80;
  enum TElementBit { Red = 1, Yellow = 2, Blue = 4, Earth = 8, PosSeq = 16, NegSeq = 32, ZerSeq = 64 };
  struct TControlledSwitch {
    QString ID;
    int Typecode = 0;
    int SeqNo = 0;
  };
  TNetImpElm_Prot2(TNetImpContext &context, int seqNo, int fieldCount, int typeCode, int numSwField);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;

  double DisMarg = 0, CTRat = 0, CTSat = 0, DirAng = 0;
  int DirInd = 0;
  int Elements = 0;
  int NumSw = 0;
  std::vector<TControlledSwitch> Switches; // by type code, then identifier

protected:
  void ReadFields(const TDelimitedString &line) override;
  bool HasPhaseOrSequence() const { return (Elements & ~int(Earth)) != 0; }
  // The field after the controlled switches.
  int FieldAfterSwitches() const { return FNumSwField + 2 * NumSw + 1; }

private:
  void ReadSwitches(const TDelimitedString &line);
  int FNumSwField;
};

class TNetImpElm_CRelayStd : public TNetImpElm_Prot2 {
public:
  TNetImpElm_CRelayStd(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
      : TNetImpElm_Prot2(context, seqNo, fieldCount, typeCode, 26) {}
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  double PhPS = 0, PhTM = 0, EthPS = 0, EthTM = 0;

protected:
  void ReadFields(const TDelimitedString &line) override;
  bool IsKeyOfKind(const TLibImpKey &key) const override;
};

class TNetImpElm_CRelayMs : public TNetImpElm_Prot2 {
public:
  TNetImpElm_CRelayMs(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  TNetImpMsNetDevice Stages;

protected:
  void ReadFields(const TDelimitedString &line) override;
  bool IsKeyOfKind(const TLibImpKey &key) const override;
};

// A trip unit of a circuit breaker: its phase (0) or earth (1) release.
class TNetImpElm_TripUnit : public TNetImpElm_2_1_1 {
public:
  TNetImpElm_TripUnit(TNetImpContext &context, int seqNo, int fieldCount, int typeCode);
  bool ValidData() override;
  void WriteFields(TTable &data, TTable &graphics) override;
  // The default unit of a breaker that has none of this role: identifier, parent, busbar and
  // values set as a record would give them.
  void MakeDefault(const QString &identifier, const QString &parentKind, const QString &parentID, int elementInd);

  double DisMarg = 0, BCM = 1, SensorRating = 0;
  int ElemInd = 0;
  TNetImpMsNetDevice Stages;

protected:
  void ReadFields(const TDelimitedString &line) override;
  std::set<int> AllowedParents() const override { return {6}; }
  bool IsKeyOfKind(const TLibImpKey &key) const override;
};
