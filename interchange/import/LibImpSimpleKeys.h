#pragma once

#include "interchange/import/LibImpKey.h"

#include <memory>
#include <optional>

class THarmonicData;

// Lines and cables share their electrical values.
class TLibImpKey_LineAndCable : public TLibImpKey {
public:
  TLibImpKey_LineAndCable(const QString &keyName, int typeCode, int fieldCount);
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;
  double RatedKV() const { return FkV; }

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;

private:
  double FkV = 0;
  float FkA1 = 0, FkA2 = 0, FkA3 = 0;
  int FConvInd = 0;
  float FR = 0, FX = 0, FC = 0, FR0 = 0, FX0 = 0, FC0 = 0;
};

class TLibImpKey_Line : public TLibImpKey_LineAndCable {
public:
  explicit TLibImpKey_Line(const QString &keyName);
};

class TLibImpKey_Cable : public TLibImpKey_LineAndCable {
public:
  explicit TLibImpKey_Cable(const QString &keyName);
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;

private:
  QString FManufacturer;
  std::optional<float> FCsa;
  int FCsaUnits = 0, FConductor = 0, FNumCores = 0, FSheath = 0, FArmour = 0, FPuLength = 0, FInsulation = 0;
};

class TLibImpKey_Series : public TLibImpKey {
public:
  explicit TLibImpKey_Series(const QString &keyName);
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;
  int GetSeriesType() const { return FSubclass; }
  double RatedKV() const { return FkV; }

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;

private:
  double FkV = 0, FMVA = 0, FR = 0, FX = 0;
  int FConvInd = 0;
};

class TLibImpKey_Tap : public TLibImpKey {
public:
  static constexpr int MaxTapPositions = 101;
  explicit TLibImpKey_Tap(const QString &keyName);
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;

private:
  float FMaxTap = 0, FMinTap = 0, FTapInc = 0;
  int FAddTaps = 0;
};

class TLibImpKey_Shunt : public TLibImpKey {
public:
  explicit TLibImpKey_Shunt(const QString &keyName);
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;
  double RatedKV() const { return FkV; }
  double ValP1() const { return FValP1; }
  double ValP2() const { return FValP2; }

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;

private:
  bool HasRatedMVA() const { return FSubclass >= 9 && FSubclass <= 18; }
  double FkV = 0, FValP1 = 0, FValP2 = 0;
  float FValZ1 = 0, FValZ2 = 0, FMVA = 0;
};

// Harmonic sources: a spectrum kept sorted by harmonic number.
class TLibImpKey_HData : public TLibImpKey {
public:
  // A count beyond this many harmonics cannot be held by any spectrum: the record is refused
  // before its size is worked out.
  static constexpr int MaxHarmonics = 49;
  TLibImpKey_HData(const QString &keyName, int subclass, std::unique_ptr<THarmonicData> data);
  ~TLibImpKey_HData() override;
  bool CheckFieldCount(const TDelimitedString &line) override;
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;

protected:
  void WriteLibraryRecord(TTable &dataRow) override;
  virtual int NumHarmField() const = 0;
  virtual int FieldsFor(int numHarm) const = 0;
  virtual bool CompareEntries(const THarmonicData &stored) = 0;
  // Adds one entry; a value the spectrum refuses becomes the record's line error.
  template <typename Add> void AddEntry(Add add);

  std::unique_ptr<THarmonicData> FData;
  int FNumHarm = 0;
};

class TLibImpKey_HSource : public TLibImpKey_HData {
public:
  explicit TLibImpKey_HSource(const QString &keyName);
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;
  int NumHarmField() const override { return 11; }
  int FieldsFor(int numHarm) const override { return 12 + 3 * numHarm; }
  bool CompareEntries(const THarmonicData &stored) override;

private:
  float FFundMag = 0;
  int FUnits = 0;
};

class TLibImpKey_HVoltage : public TLibImpKey_HData {
public:
  explicit TLibImpKey_HVoltage(const QString &keyName);

protected:
  void ReadFields(const TDelimitedString &line) override;
  int NumHarmField() const override { return 9; }
  int FieldsFor(int numHarm) const override { return 10 + 7 * numHarm; }
  bool CompareEntries(const THarmonicData &stored) override;
};
