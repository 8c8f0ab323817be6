#pragma once

#include "interchange/import/LibImpMultiRecord.h"

#include <memory>

class TManufacturerList;
class TRelayEquation;

// The keys of protection devices (type code 11) that carry rating or time-multiplier curves,
// and the relays given by ranges of settings.

// One curve of a protection key: a rating in A (or a time multiplier) and its points.
class TLibImpChild_Prot : public TLibImpChild {
public:
  explicit TLibImpChild_Prot(TLibImpKey_MR *owner);
  bool ReadFields(const TDelimitedString &line, int lineNumber, QStringList &messages) override;
  void Validate(QStringList &messages, bool &failed) override;
  void WriteDataColumns(TTable &row) const override;
  bool CompareWithRow(TDataSet &row, QStringList &differences) const override;
  double SortValue() const override { return Rating; }
  // 4000 (time multiplier curves) or the subclass of a rated device.
  void SetSubclass(int subclass);

  float Rating = 0;
  QString Caption = QStringLiteral("Rating");
  TLibImp_MPObject Points;
};

// A key whose children are curves: their records, checks, rows and comparison.
class TLibImpKey_Curves : public TLibImpKey_MR {
public:
  using TLibImpKey_MR::TLibImpKey_MR;
  const QString &Manufacturer() const { return FManufacturer; }

protected:
  // The curve record ("MP_GeneralProt" or "MP_TMCurve"; any other child record is refused);
  // duplicate names the message for a second curve of the same value.
  bool LoadCurveRecord(const QString &keyword, const TDelimitedString &line, int lineNumber, const QString &duplicate);
  void ValidateCurves();
  // The curve rows of the stored version, matched by value; missing names the message for a
  // row no curve matches (the value follows it).
  bool CompareCurveRows(TDataSet &keyRow, TDataSet &dataRow, const QString &missing, const QString &missingUnit);
  void WriteManufacturer(TTable &row, const TManufacturerList &list) const;
  bool CompareManufacturer(TDataSet &row, const TManufacturerList &list);

  QString FManufacturer;
};

// Devices described by rated curves: fuses, miniature breakers, auto reclosers and breakers
// with integral relays, direct acting releases or as moulded case protection.
class TLibImpKey_Prot0 : public TLibImpKey_Curves {
public:
  TLibImpKey_Prot0(const QString &keyName, int subclass, int fieldCount, bool withCatalogue);
  bool LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) override;
  bool Validate() override;
  bool HasRating(double rating) const { return FindChild(rating) != nullptr; }
  int ConversionIndicator() const { return FConvInd; }

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;
  bool CompareData(TDataSet &keyRow, TDataSet &dataRow) override;
  const TManufacturerList &Catalogue() const;

  int FConvInd = 0;
  float FLogOff = 0;
  float FKVRat = 0;

private:
  bool FWithCatalogue;
};

// Devices with fault ratings.
class TLibImpKey_Prot1 : public TLibImpKey_Prot0 {
public:
  using TLibImpKey_Prot0::TLibImpKey_Prot0;
  bool Validate() override;

protected:
  void WriteLibraryRecord(TTable &dataRow) override;
  bool CompareData(TDataSet &keyRow, TDataSet &dataRow) override;
  float FSymA = 0, FSymMVA = 0, FAsymA = 0, FAsymMVA = 0;
};

// The breaker kinds: field 10 on kV, the four fault ratings, ConvInd, LogOff.
class TLibImpKey_Prot2 : public TLibImpKey_Prot1 {
public:
  TLibImpKey_Prot2(const QString &keyName, int subclass) : TLibImpKey_Prot1(keyName, subclass, 16, true) {}

protected:
  void ReadFields(const TDelimitedString &line) override;
};

class TLibImpKey_Fuse : public TLibImpKey_Prot0 {
public:
  explicit TLibImpKey_Fuse(const QString &keyName) : TLibImpKey_Prot0(keyName, 11, 12, true) {}

protected:
  void ReadFields(const TDelimitedString &line) override;
};

class TLibImpKey_MCB : public TLibImpKey_Prot0 {
public:
  static constexpr int NotGiven = -10;
  static constexpr int NotRecognised = -1;
  explicit TLibImpKey_MCB(const QString &keyName) : TLibImpKey_Prot0(keyName, 16, 16, true) {}
  bool Validate() override;
  int Characteristic() const { return FCharacteristic; }

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;
  bool CompareData(TDataSet &keyRow, TDataSet &dataRow) override;

private:
  float FSymA = 0, FPowerFactor = 0;
  int FCharacteristic = NotGiven;
};

class TLibImpKey_ARC : public TLibImpKey_Prot1 {
public:
  explicit TLibImpKey_ARC(const QString &keyName) : TLibImpKey_Prot1(keyName, 13, 18, false) {}
  bool Validate() override;

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;
  bool CompareData(TDataSet &keyRow, TDataSet &dataRow) override;

private:
  float FCloseTime = 0;
  int FNumClose = 0;
};

class TLibImpKey_Prot_CB_IR : public TLibImpKey_Prot2 {
public:
  explicit TLibImpKey_Prot_CB_IR(const QString &keyName) : TLibImpKey_Prot2(keyName, 12) {}
};
class TLibImpKey_Prot_CB_DAR : public TLibImpKey_Prot2 {
public:
  explicit TLibImpKey_Prot_CB_DAR(const QString &keyName) : TLibImpKey_Prot2(keyName, 14) {}
};
class TLibImpKey_Prot_CB_MCCB : public TLibImpKey_Prot2 {
public:
  explicit TLibImpKey_Prot_CB_MCCB(const QString &keyName) : TLibImpKey_Prot2(keyName, 15) {}
};

// Relays: the element values every relay kind has, and the grid questions of the network
// import.
class TLibImpKey_Rel0 : public TLibImpKey_Curves {
public:
  TLibImpKey_Rel0(const QString &keyName, int subclass, int fieldCount);
  bool Validate() override;
  virtual bool IsValidPlugSetting(bool earth, double value) const { return false; }
  virtual bool IsValidTimeMultiplier(bool earth, double value) const { return false; }
  int PhaseInd() const { return FPhaseInd; }
  int EarthInd() const { return FEarthInd; }
  int NumElements() const { return FNumElms; }
  int DirInd() const { return FDirInd; }

protected:
  void WriteLibraryRecord(TTable &dataRow) override;
  bool CompareData(TDataSet &keyRow, TDataSet &dataRow) override;
  void CheckPlugSettingRange(const QString &prefix, double minimum, double maximum, double interval);
  void CheckTimeMultiplierRange(const QString &prefix, double minimum, double maximum, double interval);
  void ReadElements(const TDelimitedString &line, int first);
  static const TManufacturerList &Catalogue();

  int FPhaseInd = 0, FEarthInd = 0, FNumElms = 0, FDirInd = 0;
  float FVoltPolar = 0;
};

// A value on a grid of settings: minimum + interval x a whole number, within the range.
bool IsOnSettingGrid(double value, double minimum, double maximum, double interval);

class TLibImpKey_Rel1 : public TLibImpKey_Rel0 {
public:
  using TLibImpKey_Rel0::TLibImpKey_Rel0;
  bool Validate() override;
  bool IsValidPlugSetting(bool earth, double value) const override;
  bool IsValidTimeMultiplier(bool earth, double value) const override;

protected:
  double FMinPS = 0, FMaxPS = 0, FPSInt = 0, FMinTM = 0, FMaxTM = 0, FTMInt = 0;
};

class TLibImpKey_Rel2 : public TLibImpKey_Rel1 {
public:
  TLibImpKey_Rel2(const QString &keyName, int fieldCount) : TLibImpKey_Rel1(keyName, 4000, fieldCount) {}
  bool LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) override;
  bool Validate() override;

protected:
  void ReadRelayFields(const TDelimitedString &line, bool withTimeMultipliers);
  void WriteLibraryRecord(TTable &dataRow) override;
  bool CompareData(TDataSet &keyRow, TDataSet &dataRow) override;
  float FLogOff = 0;
  int FConvInd = 0;
};

class TLibImpKey_Rel_1Curve : public TLibImpKey_Rel2 {
public:
  explicit TLibImpKey_Rel_1Curve(const QString &keyName) : TLibImpKey_Rel2(keyName, 22) {}
  bool Validate() override;

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;
  bool CompareData(TDataSet &keyRow, TDataSet &dataRow) override;
};

class TLibImpKey_Rel_nCurve : public TLibImpKey_Rel2 {
public:
  explicit TLibImpKey_Rel_nCurve(const QString &keyName) : TLibImpKey_Rel2(keyName, 19) {}
  bool Validate() override;
  bool IsValidTimeMultiplier(bool earth, double value) const override;

protected:
  void ReadFields(const TDelimitedString &line) override;
};

class TLibImpKey_RelEqu : public TLibImpKey_Rel1 {
public:
  explicit TLibImpKey_RelEqu(const QString &keyName);
  ~TLibImpKey_RelEqu() override;
  bool Validate() override;

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;
  bool CompareData(TDataSet &keyRow, TDataSet &dataRow) override;

private:
  float FMinMS = 0, FMaxMS = 0;
  std::unique_ptr<TRelayEquation> FEquation;
};

class TLibImpKey_RelIEC : public TLibImpKey_Rel0 {
public:
  explicit TLibImpKey_RelIEC(const QString &keyName) : TLibImpKey_Rel0(keyName, 4, 35) {}
  bool Validate() override;
  bool IsValidPlugSetting(bool earth, double value) const override;
  bool IsValidTimeMultiplier(bool earth, double value) const override;
  // Element 0 phase, 1 earth.
  struct TElement {
    float K = 0, N = 0;
    double MinPS = 0, MaxPS = 0, PSInt = 0, MinTM = 0, MaxTM = 0, TMInt = 0;
  };
  const TElement &Element(int n) const { return FElements[n]; }

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;
  bool CompareData(TDataSet &keyRow, TDataSet &dataRow) override;

private:
  // The standard curves' constants, and zeros for an element that is not there.
  void SettleElements();
  int FCurveInd = 0;
  float FRating = 0, FMinPSM = 0, FMaxPSM = 0, FContPSM = 0;
  TElement FElements[2];
};
