#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <memory>
#include <tuple>
#include <vector>

class TCbNetData;
class TDataSet;
class TManufacturerList;
class TNetLibrary;
class TProtDevSettingColl;
class TTable;

KAVRO_EXCEPTION(EProtDevSettingColl, Exception)

// Told as a long load goes: (0, count) at the start, (position, count) per step and (-1, 0)
// at the end, when a progress bar hides.
using TProtDevProgress = std::function<void(int APosition, int ACount)>;

// The element rows of one data state, through one cursor on its key: every element the
// report reads is found by type code and sequence number, not by a query of its own.
class TProtDevElementCursor {
public:
  TProtDevElementCursor(int ANetworkId, int ADataStateId);
  ~TProtDevElementCursor();
  TProtDevElementCursor(const TProtDevElementCursor &) = delete;
  TProtDevElementCursor &operator=(const TProtDevElementCursor &) = delete;

  // Positions the cursor on the element's row; false when the data state has no such element.
  bool Locate(int ATypeCode, int ASeqNo);
  TTable &Row() { return *FTable; }
  // The switch fitted to the parent at the busbar (0 for none), from one pass over the switches.
  int BreakerAt(int ABusbar, int AParentTypeCode, int AParentSeqNo);
  // (type code, sequence number) of the elements of the kind whose row passes the test.
  std::vector<std::pair<int, int>> ElementsOfType(int ATypeCode, const std::function<bool(TDataSet &ARow)> &ATest);

private:
  std::unique_ptr<TTable> FTable;
  std::map<std::tuple<int, int, int>, int> FBreakers;
  bool FBreakersRead = false;
};

// What the report needs of one element: its name, description and kind.
class TProtDevElemInfo {
public:
  TProtDevElemInfo(int ANetworkId, int ADataStateId, int ATypeCode, int ASeqNo);
  virtual ~TProtDevElemInfo();
  TProtDevElemInfo(const TProtDevElemInfo &) = delete;
  TProtDevElemInfo &operator=(const TProtDevElemInfo &) = delete;

  // Reads the element through the cursor; false (nothing read) when it is not there.
  bool Load(TProtDevElementCursor &ACursor);
  // Description, or the kind name without one, and the name in brackets.
  QString GetCaption() const;

  QString ElementName;
  QString Description;
  int TypeCode;
  int SeqNo;
  QString KindName;
  int NetworkId;
  int DataStateId;

protected:
  virtual void LoadExtra(TDataSet &) {}
};

class TProtDevElemInfo_Busbar : public TProtDevElemInfo {
public:
  using TProtDevElemInfo::TProtDevElemInfo;
  float Voltage = 0; // kV

protected:
  void LoadExtra(TDataSet &ARow) override;
};

// The classes of the reported devices.
enum class TProtDevClass { None, NonRelay, RelaySimple, RelayMultiStage, CircuitBreaker };
// The class of the element row the cursor stands on; None for what is not reported.
TProtDevClass ProtDevClassOf(int ATypeCode, TDataSet &ARow);

// One reported device: where it sits, what it is and its settings.
class TProtDevSettingInfo : public TProtDevElemInfo {
public:
  TProtDevSettingInfo(TProtDevSettingColl &AOwner, int ATypeCode, int ASeqNo);
  ~TProtDevSettingInfo() override;

  // Reads busbar, parent, library device and the settings from the row the cursor stands on.
  virtual void LoadSettings(TProtDevElementCursor &ACursor);
  // The breaker of a protection device: the switch on its parent at its busbar; a breaker is its own.
  virtual void FindBreaker(TProtDevElementCursor &ACursor);
  virtual QString GetLibraryText() const;
  virtual TProtDevClass Class() const = 0;

  // The caption of the circuit: the breaker's when it has a description, else the parent's.
  QString GetCircuitCaption() const;
  bool IsRelay() const { return Class() == TProtDevClass::RelaySimple || Class() == TProtDevClass::RelayMultiStage; }

  TProtDevSettingColl &Owner;
  std::unique_ptr<TProtDevElemInfo_Busbar> Busbar;
  std::unique_ptr<TProtDevElemInfo> Parent;
  QString RatingText;
  QString Manufacturer;
  QString KeyDescription;
  QString KeyName;
  int DeviceKind = 0;
  std::unique_ptr<TProtDevElemInfo> CircuitBreaker;

protected:
  void LoadExtra(TDataSet &ARow) override;
  // Positions the network's libraries on the device's key; false when it has none or it is gone.
  bool LocateLibraryKey(TDataSet &ARow);
};

class TProtDevSettingInfo_NonRelay : public TProtDevSettingInfo {
public:
  using TProtDevSettingInfo::TProtDevSettingInfo;
  void LoadSettings(TProtDevElementCursor &ACursor) override;
  QString GetLibraryText() const override;
  TProtDevClass Class() const override { return TProtDevClass::NonRelay; }
};

// A device with overcurrent and earth-fault settings. A missing element has an empty one-line
// text and "N/A" on several lines.
class TProtDevSettingInfo_OCEF : public TProtDevSettingInfo {
public:
  using TProtDevSettingInfo::TProtDevSettingInfo;
  static QString NotApplicable() { return QStringLiteral("N/A"); }

  QString CTRatio;
  QString EarthFaultLine, EarthFaultLines;
  QString OverCurrentLine, OverCurrentLines;
  bool EarthFaultPresent = false;
  bool OverCurrentPresent = false;

protected:
  // An element's texts: the settings when it is fitted, else empty and "N/A".
  void SetOverCurrent(bool AFitted, const QString &ALine, const QString &ALines);
  void SetEarthFault(bool AFitted, const QString &ALine, const QString &ALines);
};

class TProtDevSettingInfo_Relay : public TProtDevSettingInfo_OCEF {
public:
  using TProtDevSettingInfo_OCEF::TProtDevSettingInfo_OCEF;
  bool IsDirectional() const { return Direction != 0; }
  QString GetDirectionText() const;
  QString GetAngleText() const;

  int Direction = 0;
  float DirectionAngle = 0;

protected:
  // The flags, direction and angle common to the relays.
  void LoadRelayFields(TDataSet &ARow);
};

class TProtDevSettingInfo_Relay_Simple : public TProtDevSettingInfo_Relay {
public:
  using TProtDevSettingInfo_Relay::TProtDevSettingInfo_Relay;
  void LoadSettings(TProtDevElementCursor &ACursor) override;
  TProtDevClass Class() const override { return TProtDevClass::RelaySimple; }
};

class TProtDevSettingInfo_Relay_MultiStage : public TProtDevSettingInfo_Relay {
public:
  using TProtDevSettingInfo_Relay::TProtDevSettingInfo_Relay;
  void LoadSettings(TProtDevElementCursor &ACursor) override;
  TProtDevClass Class() const override { return TProtDevClass::RelayMultiStage; }
};

class TProtDevSettingInfo_CircuitBreaker : public TProtDevSettingInfo_OCEF {
public:
  using TProtDevSettingInfo_OCEF::TProtDevSettingInfo_OCEF;
  void LoadSettings(TProtDevElementCursor &ACursor) override;
  void FindBreaker(TProtDevElementCursor &ACursor) override;
  TProtDevClass Class() const override { return TProtDevClass::CircuitBreaker; }

  QString TripUnitName;

private:
  // The stage summary of the breaker's fitted trip unit; empty when it is not fitted.
  QStringList TripUnitLines(TProtDevElementCursor &ACursor, bool AEarth);
};

// The protection devices and circuit breakers chosen for the setting report of one data
// state. While they are chosen they are ordered by name, kind and number; the report orders
// them by busbar voltage (highest first), busbar, circuit and device.
class TProtDevSettingColl {
public:
  static constexpr const char *BlobTagName = "TProtDevSettingColl";
  static constexpr int BlobTagValue = 1;
  static constexpr int StudyType = 104;

  TProtDevSettingColl(int ANetworkId, int AStudyNumber, int ADataStateId);
  ~TProtDevSettingColl();
  TProtDevSettingColl(const TProtDevSettingColl &) = delete;
  TProtDevSettingColl &operator=(const TProtDevSettingColl &) = delete;

  int Count() const { return int(FItems.size()); }
  // Null outside the range.
  TProtDevSettingInfo *GetItem(int AIndex) const;
  int IndexOf(int ATypeCode, int ASeqNo) const;
  bool Contains(int ATypeCode, int ASeqNo) const { return IndexOf(ATypeCode, ASeqNo) >= 0; }
  // Adds the element when it can be reported and is not listed; false when nothing was added.
  bool Add(int ATypeCode, int ASeqNo);
  bool Remove(int ATypeCode, int ASeqNo);
  void DeleteAt(int AIndex);
  void Clear();
  // Lists every circuit breaker with a trip-unit combination, then every reportable
  // protection device, of the data state.
  void AddAll(const TProtDevProgress &AProgress = {});
  // The breakers and protection devices the data state records at the busbar.
  std::vector<std::pair<int, int>> DevicesAtBusbar(int ABusbarSeqNo);

  // The device with its settings loaded, added when needed; null when it cannot be reported.
  TProtDevSettingInfo *GetSettingInfo(int ATypeCode, int ASeqNo);
  // The same as the class the type code gives; EProtDevSettingColl for another class.
  TProtDevSettingInfo_CircuitBreaker *GetCircuitBreaker(int ASeqNo);
  TProtDevSettingInfo_Relay_MultiStage *GetMultiStageRelay(int ASeqNo);
  TProtDevSettingInfo_Relay_Simple *GetSimpleRelay(int ASeqNo);

  // The stored form: the tag, the count and the type code and sequence number of each item.
  QByteArray SaveToBlob() const;
  using TDeviceKeys = std::vector<std::pair<int, int>>;
  static QByteArray BlobOfKeys(const TDeviceKeys &AKeys);
  // The (type code, sequence number) pairs of a stored form: empty for a blob without the tag
  // or whose count its bytes cannot hold.
  static TDeviceKeys KeysOfBlob(const QByteArray &ABlob);
  // Writes the stored form into EXTRADATA1 of the set-up row being edited.
  void SaveToSetup(TDataSet &ASetupRow) const;
  // Lists the devices of a stored form that are still reportable. A blob of another tag, or
  // one whose count its bytes cannot hold, loads as an empty list.
  void LoadFromBlob(const QByteArray &ABlob, const TProtDevProgress &AProgress = {});
  void LoadFromSetup(TDataSet &ASetupRow, const TProtDevProgress &AProgress = {});
  // Reads the stored choice of the study, loads every device's settings and orders the list
  // for the report.
  void LoadForReport(const TProtDevProgress &AProgress = {});

  int NetworkId() const { return FNetworkId; }
  int DataStateId() const { return FDataStateId; }
  int StudyNumber() const { return FStudyNumber; }
  TNetLibrary &Library();
  TManufacturerList &Manufacturers();
  TCbNetData &BreakerData();
  TProtDevElementCursor &Cursor() { return *FCursor; }

private:
  std::unique_ptr<TProtDevSettingInfo> MakeItem(int ATypeCode, int ASeqNo);
  void Insert(std::unique_ptr<TProtDevSettingInfo> AItem);
  // The report order of the loaded devices.
  void SortForReport();
  // Adds each reportable device of the keys, stepping the progress.
  void AddKeys(const TDeviceKeys &AKeys, const TProtDevProgress &AProgress);
  // The item, its settings loaded; false when its element has gone.
  bool LoadItemSettings(TProtDevSettingInfo &AItem);

  int FNetworkId;
  int FStudyNumber;
  int FDataStateId;
  std::unique_ptr<TProtDevElementCursor> FCursor;
  std::unique_ptr<TNetLibrary> FLibrary;
  std::unique_ptr<TManufacturerList> FManufacturers;
  std::unique_ptr<TCbNetData> FBreakerData;
  std::vector<std::unique_ptr<TProtDevSettingInfo>> FItems;
  std::set<std::pair<int, int>> FKeys; // (type code, sequence number) of the items
};
