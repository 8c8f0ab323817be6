#pragma once

#include "interchange/import/LibImpProtKeys.h"

#include <memory>
#include <vector>

class TCbLibData;
class TMsBase;
class TMsCurve;
class TMsDevice;
class TMsSetting;
class TMsStage;

// Keys stored by their device models: multi-stage relays and trip units (type code 11), and
// breakers with their trip-unit combinations (type code 6). The model is built from the key
// line and the child records, checked, compared with the library's model of the key, and
// writes its own rows.

class TLibImpKey_RelMs : public TLibImpKey_Rel0 {
public:
  static constexpr int MaxPickupName = 20;
  TLibImpKey_RelMs(const QString &keyName, std::unique_ptr<TMsDevice> device, int subclass, int fieldCount,
                   int lowestPickup, int catalogueSubclass);
  ~TLibImpKey_RelMs() override;
  bool LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) override;
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;
  void WriteToLibrary(TTable &keyTable, TTable &dataTable, const TLibraryWriter &writer) override;
  TMsDevice &GetDevice() const { return *FDevice; }

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &) override {}
  bool CompareData(TDataSet &, TDataSet &) override { return false; }
  // The fields after the interlock fields; s is the first of them.
  virtual void ReadKindFields(const TDelimitedString &line, int s) = 0;
  virtual void ValidateKind() = 0;
  virtual std::unique_ptr<TMsDevice> NewDevice() const = 0;

  std::unique_ptr<TMsDevice> FDevice;

private:
  struct TPickup {
    QString Name;
    QString DefaultCurve;
    int LineNumber = 0;
  };
  bool ReadStage(const TDelimitedString &line);
  bool ReadCurve(const QString &keyword, const TDelimitedString &line);
  bool ReadCurveCurrentSetting(const TDelimitedString &line);
  // The setting named by the type field, replaced by one of that type and read from the
  // fields after it.
  bool ReadSetting(const TDelimitedString &line, int typeField, const std::function<void(int)> &setType,
                   const std::function<TMsSetting &()> &setting);
  bool HasFields(const TDelimitedString &line, int needed, const QString &what);
  void CheckStage(TMsStage &stage, int lineNumber);
  void CheckCurve(TMsStage &stage, TMsCurve &curve, int lineNumber);
  void CheckPickupChains();
  void CheckCanBeDisabled();

  int FLowestPickup;
  int FCatalogueSubclass;
  std::vector<TPickup> FPickups;
};

class TLibImpKey_MsRelay : public TLibImpKey_RelMs {
public:
  explicit TLibImpKey_MsRelay(const QString &keyName);

protected:
  void ReadKindFields(const TDelimitedString &line, int s) override;
  void ValidateKind() override;
  std::unique_ptr<TMsDevice> NewDevice() const override;
};

class TLibImpKey_TripUnit : public TLibImpKey_RelMs {
public:
  explicit TLibImpKey_TripUnit(const QString &keyName);
  bool LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) override;
  int ReleaseType() const { return FReleaseType; }

protected:
  void ReadKindFields(const TDelimitedString &line, int s) override;
  void ValidateKind() override;
  std::unique_ptr<TMsDevice> NewDevice() const override;

private:
  int FReleaseType = 0;
};

// Circuit breakers with integral trip units.
class TLibImpKey_SW : public TLibImpKey_MR {
public:
  TLibImpKey_SW(const QString &keyName, int subclass);
  ~TLibImpKey_SW() override;
  bool LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) override;
  void ResolveReferences(const TLibImpKeyFinder &finder, TLibImport &importer) override;
  bool RefersToOtherKeys() const override { return true; }
  bool Validate() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;
  void WriteToLibrary(TTable &keyTable, TTable &dataTable, const TLibraryWriter &writer) override;
  TCbLibData &Breaker() const { return *FBreaker; }

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &) override {}
  bool CompareData(TDataSet &, TDataSet &) override { return false; }

private:
  bool ReadTripUnitRecord(const TDelimitedString &line);
  std::unique_ptr<TCbLibData> FBreaker;
};
