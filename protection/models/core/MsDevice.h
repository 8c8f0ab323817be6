#pragma once

#include "components/Collections.h"
#include "protection/models/core/Curve.h"
#include "protection/models/core/MsSetting.h"
#include "protection/models/core/TuSettingColl.h"
#include "platform/base/Exception.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTextStream;
class TDataSet;
class TManufacturerList;
class TMsDevice;
class TTable;
struct TLibraryWriter;

KAVRO_EXCEPTION(EMsBase, Exception)
KAVRO_EXCEPTION(EMsDevice, Exception)

// The library type code of a multi-stage protection device.
constexpr int MsDeviceTypeCode = 11;
constexpr int MsRelaySubclass = 40;
constexpr int MsElectronicTripUnit = 17;
constexpr int MsThermalMagneticTripUnit = 18;
constexpr int MsMagneticTripUnit = 19;

// Pick-up sources of a stage besides the number of another stage.
constexpr int MsPickupBaseCurrentMultiplier = -2;
constexpr int MsPickupFixed = -1;
constexpr int MsPickupDevice = 0;

// What stages and curves share: a number, a name and one owned setting.
class TMsBase {
public:
  TMsBase(int number, int quantityKind);
  virtual ~TMsBase();
  TMsBase(const TMsBase &) = delete;
  TMsBase &operator=(const TMsBase &) = delete;

  virtual void Assign(const TMsBase &other);
  virtual void Compare(const TMsBase *oldItem, QStringList &list);
  virtual void LoadFromRecord(TDataSet &row);
  virtual void SaveToRecord(TDataSet &row);

  int Number() const { return FNumber; }
  void SetNumber(int number);
  QString Name;
  TMsSetting &Setting() { return *FSetting; }
  const TMsSetting &Setting() const { return *FSetting; }
  void SetSettingType(int type);
  int GetSettingType() const { return FSetting ? FSetting->SettingType() : -1; }

  // Replaces a setting by one of the new type that takes over what the two kinds share.
  static void ChangeSettingType(std::unique_ptr<TMsSetting> &setting, int newType, int quantityKind);

protected:
  int FNumber = 1;
  std::unique_ptr<TMsSetting> FSetting;
  int FQuantityKind;
  bool FCompareSetting = true;
};

// The numbered items of a device or stage, at most a given count, named prefix + number.
class TMsBaseColl : public TqvBaseColl {
public:
  using TCreate = std::function<std::unique_ptr<TMsBase>(int number)>;
  TMsBaseColl(int maxItems, const QString &prefix, TCreate create);

  TMsBase *AddNew();
  TMsBase *GetItem(int index) const { return static_cast<TMsBase *>(TqvBaseColl::GetItem(index)); }
  void DeleteNumber(int number);
  void Swap(int i, int j);
  void MoveNumber(int number, bool up);
  bool Exists(const QString &name) const { return FindByName(name) != nullptr; }
  TMsBase *FindByName(const QString &name) const;

private:
  void Renumber();
  QString FPrefix;
  TCreate FCreate;
};

// A curve of a library stage: its time setting (the item's setting), its own current setting
// and the curve object.
class TMsCurve : public TMsBase {
public:
  explicit TMsCurve(int number);
  void Assign(const TMsBase &other) override;
  void Compare(const TMsBase *oldItem, QStringList &list) override;
  void LoadFromRecord(TDataSet &row) override;
  void SaveToRecord(TDataSet &row) override;

  TMsSetting &TimeSetting() { return *FSetting; }
  TMsSetting &CurrentSetting() { return *FCurrentSetting; }
  const TMsSetting &CurrentSetting() const { return *FCurrentSetting; }
  TCurve &Curve() { return *FCurve; }
  void SetCurveType(int type);
  int GetCurveType() const { return FCurve ? FCurve->TypeCode() : -1; }
  void SetCurrentSettingType(int type);
  int GetCurrentSettingType() const { return FCurrentSetting->SettingType(); }
  void WriteXml(QTextStream &file, int level) const;

private:
  std::unique_ptr<TMsSetting> FCurrentSetting;
  std::unique_ptr<TCurve> FCurve;
};

// A stage of a library device: its current setting (the item's setting) and its curves.
class TMsStage : public TMsBase {
public:
  static constexpr int MaxCurves = 20;

  explicit TMsStage(int number);
  void Assign(const TMsBase &other) override;
  void Compare(const TMsBase *oldItem, QStringList &list) override;
  void LoadFromRecord(TDataSet &row) override;
  void SaveToRecord(TDataSet &row) override;

  TMsBaseColl &Curves() { return FCurves; }
  const TMsBaseColl &Curves() const { return FCurves; }
  TMsCurve *GetCurve(int index) const { return static_cast<TMsCurve *>(FCurves.GetItem(index)); }
  void SetCurrentLimit(float value);
  void SetMinOperatingTime(float value);
  void SetHasCurrentLimit(bool value);
  void SetHasMinOperatingTime(bool value);
  void SetIsPickupMultiplier(bool value);
  void UpdateIsPickupMultiplier();
  void SetCurrentSettingLabel(const QString &label);
  bool IsValidCurveIndex(int index) const { return index >= 0 && index < FCurves.Count(); }
  void WriteXml(QTextStream &file, int level, const TMsDevice &device) const;

  int PickupSource = MsPickupDevice;
  QString TimeSettingLabel = QStringLiteral("t");
  bool CanBeDisabled = false;
  int DefaultCurve = -1;
  float CurrentLimit() const { return FCurrentLimit; }
  float MinOperatingTime() const { return FMinOperatingTime; }
  bool HasCurrentLimit() const { return FHasCurrentLimit; }
  bool HasMinOperatingTime() const { return FHasMinOperatingTime; }
  bool IsPickupMultiplier() const { return FPickupMultiplier; }
  const QString &CurrentSettingLabel() const { return FCurrentSettingLabel; }

private:
  TMsBaseColl FCurves;
  QString FCurrentSettingLabel = QStringLiteral("I");
  float FCurrentLimit = 0;
  bool FHasMinOperatingTime = false;
  bool FHasCurrentLimit = false;
  bool FPickupMultiplier = false;
  float FMinOperatingTime = 0;
};

// A multi-stage protection device of the library: one key of type code 11 whose data rows
// are the device (0), its stages (s) and their curves (100 s + c).
class TMsDevice {
public:
  static constexpr int MaxStages = 10;

  virtual ~TMsDevice();
  TMsDevice(const TMsDevice &) = delete;
  TMsDevice &operator=(const TMsDevice &) = delete;

  virtual void SetSubclass(int subclass) { FSubclass = subclass; }
  int Subclass() const { return FSubclass; }

  // Opens the library, finds the key and its device row and loads them; the library is
  // closed in every case.
  void LoadFromLibraryKey(const QString &libraryName, const QString &libraryFolder, int keyId, int keyVersion);
  void LoadFromLibrary(TDataSet &keyRow, TTable &dataRow, int keyVersion, int keyId);
  // The same from rows a reader holds: the key's row, its device row and its other data
  // rows (stages and curves) in record number order.
  virtual void LoadFromRows(TDataSet &keyRow, TDataSet &dataRow, TDataSet &stageRows, int keyVersion, int keyId);
  void WriteToLibKeyTable(const QString &startId, TTable &keys, const QDate &startDate,
                          const TLibraryWriter &writer);
  void WriteToLibDataTable(TTable &data, const TLibraryWriter &writer);
  // Change lines against the old device; true when there is more than the section headers.
  bool ListDifferences(TMsDevice &oldDevice, QStringList &list);
  QString WriteToText() const;
  void WriteXml(QTextStream &file, int level) const;
  // A device of the same class with the same values, stages and curves.
  std::unique_ptr<TMsDevice> Clone() const;

  TMsStage *GetStage(int index) const { return static_cast<TMsStage *>(FStages.GetItem(index)); }
  TMsBaseColl &Stages() { return FStages; }
  const TMsBaseColl &Stages() const { return FStages; }
  QString GetMemo() const { return Memo.join(QStringLiteral("\r\n")); }
  void SetMemo(const QString &text);
  // The pick-up source as the text and XML forms name it.
  QString PickupText(int source) const;
  void FixStageFlags();

  bool InterlockedStages = true;
  bool InterlockingCanBeChanged = false;
  QString Manufacturer;
  QString Description;
  int KeyId = 0;
  int KeyVersion = 0;
  QStringList Memo;
  QString DeviceName;
  bool PhaseElement = false;
  bool EarthElement = false;
  QString StartId;
  QDate StartDate;

protected:
  TMsDevice(int subclass, bool withManufacturerList);
  virtual std::unique_ptr<TMsDevice> CreateEmpty() const = 0;
  virtual void AssignSubclass(const TMsDevice &source) = 0;
  virtual void CompareSubclass(TMsDevice &oldDevice, QStringList &list) = 0;
  virtual void WriteSubclassFields(TDataSet &row) = 0;
  virtual void LoadSubclassFields(TDataSet &row) = 0;
  virtual QStringList WriteSubclassText() const = 0;
  virtual QStringList WriteSubclassLines() const { return {}; }
  virtual void WriteSubclassXml(QTextStream &file, int level) const = 0;
  void LoadStagesAndCurves(TDataSet &rows);
  void WriteRowKey(TTable &data, int recNumber, const TLibraryWriter &writer) const;

  TMsBaseColl FStages;
  std::unique_ptr<TManufacturerList> FManufacturerList;
  int FSubclass;
};

class TMsDevice_Relay : public TMsDevice {
public:
  explicit TMsDevice_Relay(bool withManufacturerList = false);

  float DeviceRating = 0;
  int NumberOfElements = 0;
  bool Directional = false;
  float PolarisationVoltage = 0;

protected:
  std::unique_ptr<TMsDevice> CreateEmpty() const override;
  void AssignSubclass(const TMsDevice &source) override;
  void CompareSubclass(TMsDevice &oldDevice, QStringList &list) override;
  void WriteSubclassFields(TDataSet &row) override;
  void LoadSubclassFields(TDataSet &row) override;
  QStringList WriteSubclassText() const override;
  void WriteSubclassXml(QTextStream &file, int level) const override;
};

class TMsDevice_TripUnit : public TMsDevice {
public:
  explicit TMsDevice_TripUnit(bool withManufacturerList = false);
  void SetSubclass(int subclass) override;
  void LoadFromRows(TDataSet &keyRow, TDataSet &dataRow, TDataSet &stageRows, int keyVersion, int keyId) override;
  // 0 electronic, 1 thermal-magnetic, 2 magnetic.
  int GetReleaseType() const;
  QString GetReleaseTypeText() const;

  TTuBaseCurrentMultiplierColl BaseCurrentMultipliers;
  TTuRatingColl Ratings;

protected:
  std::unique_ptr<TMsDevice> CreateEmpty() const override;
  void AssignSubclass(const TMsDevice &source) override;
  void CompareSubclass(TMsDevice &oldDevice, QStringList &list) override;
  void WriteSubclassFields(TDataSet &row) override;
  void LoadSubclassFields(TDataSet &row) override;
  QStringList WriteSubclassText() const override;
  QStringList WriteSubclassLines() const override;
  void WriteSubclassXml(QTextStream &file, int level) const override;
};
