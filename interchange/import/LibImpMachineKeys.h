#pragma once

#include "interchange/import/LibImpKey.h"

#include <memory>

class TLibImp_MPObject;
class TMpChartData;

// A key with one curve given by a child record ("MP_TVF", "MP_MLOAD").
class TLibImpKey_MP1 : public TLibImpKey {
public:
  using TLibImpKey::TLibImpKey;
  ~TLibImpKey_MP1() override;
  bool LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) override;
  bool LoadCurveRecord(const TDelimitedString &line, int lineNumber);
  const TMpChartData *Curve() const { return FCurve.get(); }

protected:
  bool CompareCurve(TDataSet &dataRow, const QString &blobField);
  void SaveCurve(TTable &dataRow, const QString &blobField) const;
  std::unique_ptr<TMpChartData> FCurve;
};

// A time variant function: a time-torque or a wind-speed curve.
class TLibImpKey_TVF : public TLibImpKey_MP1 {
public:
  explicit TLibImpKey_TVF(const QString &keyName);
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;

private:
  int FConvInd = 0;
};

class TLibImpKey_MechLoad : public TLibImpKey_MP1 {
public:
  explicit TLibImpKey_MechLoad(const QString &keyName);
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;

private:
  float FInertia = 0;
  int FConvInd = 0;
  float FT1 = 0, FS1 = 0, FT2 = 0, FS2 = 0, FT3 = 0;
};

// Induction and synchronous machines, each with rotor resistance and reactance curves against
// speed when its rotor impedance indicator is 1.
class TLibImpKey_Machine : public TLibImpKey {
public:
  TLibImpKey_Machine(const QString &keyName, int typeCode, int fieldCount);
  ~TLibImpKey_Machine() override;
  bool LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) override;
  bool LoadRotorCurveRecord(const QString &keyword, const TDelimitedString &line, int lineNumber);
  bool Validate() override;
  double RatedKV() const { return FkV; }

protected:
  QString OwnerKind() const;
  void WriteLibraryRecord(TTable &dataRow) override;
  bool CompareRotorCurves(TDataSet &dataRow);

  int FRotorInd = 0;
  float FMVA = 0, FMW = 0, FHz = 0;
  double FkV = 0;
  std::unique_ptr<TLibImp_MPObject> FResistance;
  std::unique_ptr<TLibImp_MPObject> FReactance;
};

class TLibImpKey_Ind : public TLibImpKey_Machine {
public:
  explicit TLibImpKey_Ind(const QString &keyName);
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;

private:
  int FInertiaInd = 0, FConvInd = 0;
  float FInertia = 0, FRs = 0, FXs = 0, FXm = 0, FRrs = 0, FXrs = 0, FRrr = 0, FXrr = 0;
};

class TLibImpKey_Sync : public TLibImpKey_Machine {
public:
  static constexpr int Model2FieldCount = 39;
  explicit TLibImpKey_Sync(const QString &keyName);
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;

private:
  float &Value(int field) { return FValues[size_t(field - 15)]; }
  float Value(int field) const { return FValues[size_t(field - 15)]; }
  int SequenceData() const;
  int FModel = 0;
  int FInertiaInd = 0;
  float FValues[38 - 15 + 1] = {}; // fields 15 to 38 but 21 and 38, which are integers
};
