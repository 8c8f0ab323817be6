#pragma once

#include "components/Collections.h"
#include "components/foundation/ColourConversions.h"
#include "platform/base/Exception.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QPainter;
class TDataSet;
class TMsCharacteristic;
class TMsDevice;
class TMsDevice_TripUnit;
class TMsNetDevice;
class TMsNetStage;
class TMsStage;
class TTable;
class TTuBaseCurrentMultiplierColl;
class TpgInfoBox;

KAVRO_EXCEPTION(EMsNetDevice, Exception)
// A value of the library that a stage's pick-up comes from, and that the characteristic divides
// by, is zero or not a number: floating division gives no error of its own, so the check
// names it.
KAVRO_EXCEPTION(EMsDivisorZero, EMsNetDevice)

// The chosen base-current multiplier of a trip unit placed in a network, over the library
// trip unit's list of multipliers (not owned).
class TMsNetBCM {
public:
  explicit TMsNetBCM(const TTuBaseCurrentMultiplierColl *list);
  QString GetText() const;
  bool HasValues() const;
  const TTuBaseCurrentMultiplierColl *List() const { return FList; }
  float Value = 1.0f;

private:
  const TTuBaseCurrentMultiplierColl *FList;
};

// The network stages of a device, owned, at most ten.
class TMsNetStageColl : public TqvBaseColl {
public:
  TMsNetStageColl();
  TMsNetStage *AddStage(TMsStage *libraryStage);
  TMsNetStage *GetStage(int index) const { return static_cast<TMsNetStage *>(GetItem(index)); }
};

// The setting control panel as the device sees it: the panel's form lies above this model,
// so a device going away reaches its panel through this link only.
class TMsControlPanelLink {
public:
  virtual ~TMsControlPanelLink() = default;
  virtual TMsNetDevice *EditedDevice() const = 0;
  // The edited device is being destroyed: the panel goes without calling back into it.
  virtual void DeviceDestroyed() = 0;
};

// The program's one current setting control panel (a form, so guarded by its QObject); null
// when no panel is open or it has gone.
TMsControlPanelLink *CurrentMsControlPanel();
void SetCurrentMsControlPanel(QObject *panel, TMsControlPanelLink *link);

// A point of the combined characteristic as the tracing hands it on: the stage, the current
// in amperes and the time in seconds.
using TMsPointCallback = std::function<void(int stage, double current, double time)>;

// A multi-stage protection device placed in a network: the library device, the settings the
// engineer chose for this element and its graph state. It turns them into the pick-up of every
// stage and the combined time-current characteristic of the device.
class TMsNetDevice {
public:
  using TNotify = std::function<void()>;

  TMsNetDevice();
  virtual ~TMsNetDevice();
  TMsNetDevice(const TMsNetDevice &) = delete;
  TMsNetDevice &operator=(const TMsNetDevice &) = delete;

  // A new empty instance of the same class.
  virtual std::unique_ptr<TMsNetDevice> CreateEmpty() const = 0;

  virtual void RefreshStages();
  virtual void ReadElementData(TDataSet &elementRow);
  virtual bool SettingsChanged() const;
  virtual QString WriteToText() const;
  virtual QString GetRatingCaption() = 0;
  virtual void Assign(const TMsNetDevice &source);
  virtual void AssignStageSettings(const TMsNetDevice &source);
  virtual void SetupForPrinting(const QString &libraryName, const QString &databaseName, int keyId, int keyVersion);
  // Takes the library device over and rebuilds the stages on it.
  virtual void SetupFromLibraryDevice(std::unique_ptr<TMsDevice> device);
  virtual void LoadFromRecords(TTable &elementRow, TDataSet &keyRow, TTable &dataRow);
  // The same without the characteristic: for a reader of the settings alone (an export), which
  // spares the curve of some 1,500 points each device computes.
  void LoadSettingsFromRecords(TTable &elementRow, TDataSet &keyRow, TTable &dataRow);
  // The same from a library device loaded beforehand (LoadLibraryDevice), of which the device
  // takes a copy: a reader of many devices of few keys loads each key once.
  void LoadSettingsFromRecords(TTable &elementRow, const TMsDevice &libraryDevice);
  // The library device of a key row and its data row, of the data row's subclass.
  static std::unique_ptr<TMsDevice> LoadLibraryDevice(TDataSet &keyRow, TTable &dataRow);
  virtual void FillStageLabels(const QString &prefix, QObject &form) const;
  virtual QString GetStagesText(const QString &separator) const;
  virtual float GetPickupMultiplier(const TMsStage &libraryStage) const = 0;

  void SetDirectional(bool value);
  bool Directional() const { return FDirectional; }
  void SetAllowStageDisable(bool value);
  bool AllowStageDisable() const { return FAllowStageDisable; }
  void SetDeviceNumber(int number);
  int DeviceNumber() const { return FDeviceNumber; }
  void SetColour(TColor colour);
  TColor Colour() const { return FColour; }
  void SetVisible(bool value);
  bool Visible() const { return FVisible; }
  void SetOffset(float value);
  float Offset() const { return FOffset; }
  void SetRating(float value) { FRating = value; }
  float Rating() const { return FRating; }
  void SetShowAllCurves(bool value) { FShowAllCurves = value; }
  bool ShowAllCurves() const { return FShowAllCurves; }

  void ClearStages();
  void CreateObj_MsDevice(int subclass);
  void ReleaseSettingValueLists();
  void WriteElementData(TTable &elementRow);
  // Raises EMsNetDevice naming the element, before the target is touched, for a source row
  // whose stage data is damaged.
  void CopyElementSettings(TDataSet &sourceRow, TTable &targetRow);
  void ReloadFromLibraryRows(TTable &elementRow, TDataSet &keyRow, TTable &dataRow);
  void UpdateStagePickups();
  // A relay before its CT ratio is given, or a trip unit before its sensor rating is chosen, has
  // no reference current: its stages then have no pick-up and it draws no characteristic.
  bool HasReferenceCurrent() const;
  int IndexOfStageName(const QString &name) const;
  // Raises EMsDivisorZero naming the first stage whose pick-up multiplier or current setting,
  // taken from the library, is not above zero or not finite.
  void CheckPickupDivisors() const;
  bool HasPhaseElement() const;
  bool HasEarthElement() const;
  int GetInfoRows(QStringList &cells) const;
  // The change notification runs after the panel closes; with hookStages every stage's change
  // reaches StageChanged while the panel edits.
  void BeginSettingsPanel(bool hookStages, TNotify changeNotification);
  void PanelClosed();
  void TakeSnapshot();

  // The combined characteristic.
  void FindFastestStage(bool includeDirectional, double current, double &time, int &stage) const;
  void BuildCharacteristic(const TMsPointCallback &callback);
  void AddCharacteristicPoint(int stage, double current, double time);
  void AddCharacteristicScreenPoint(int stage, double current, double time);
  void CalculateCharacteristic();
  void CalculateCharacteristic2();
  void CalculateScreenCharacteristic();
  void DrawCharacteristic(QPainter &canvas, bool mono, double scale, const QRect &plot, double minCurrent,
                          double maxCurrent, double minTime, double maxTime);
  float GetCurrentAxisMin();
  float GetCurrentAxisMax();
  float GetTimeAxisMin();
  float GetTimeAxisMax();
  // Hands every point of a chart series to addXY (current, time).
  void AddCharacteristicToSeries(const std::function<void(double, double)> &addXY) const;
  bool HitTest(int x, int y, float &current, float &time, QString &label) const;
  QPoint GetLastPointScreenPos() const;
  QStringList GetInfoText();
  bool IsLineEndOffCurve() const;
  void RepositionInfoLine(int start);
  void StageChanged();

  TMsNetStageColl &Stages() { return *FStages; }
  const TMsNetStageColl &Stages() const { return *FStages; }
  TMsNetStage *GetStage(int index) const;
  int StageCount() const;
  TMsCharacteristic &Characteristic() { return *FCharacteristic; }
  const TMsCharacteristic &Characteristic() const { return *FCharacteristic; }
  TpgInfoBox &InfoBox() { return *FInfoBox; }
  TMsDevice *LibraryDevice() const { return FLibraryDevice.get(); }
  int NumberOfPasses() const { return FNumberOfPasses; }
  int StageDataOffset() const { return FStageDataOffset; }
  const QString &TypeCaption() const { return FTypeCaption; }
  const QString &Label() const { return FLabel; }
  double MinCurrent() const { return FMinCurrent; }
  double MaxCurrent() const { return FMaxCurrent; }
  double MinTime() const { return FMinTime; }
  double MaxTime() const { return FMaxTime; }
  const QRect &PlotRect() const { return FPlot; }
  int DashLength() const { return FDashLength; }
  // The plot scales of the last drawing.
  void SetPlotScales(double xScale, double xOffset, double yScale, double yOffset);

  float BusbarVoltage = 0;
  QString BusbarName;
  int BusbarSeqNo = 0;
  QString Description;
  float DiscriminationMargin = 0;
  bool InterlockingCanBeChanged = false;
  bool StagesInterlocked = true;
  bool SavedStagesInterlocked = true;
  QString ElementName;
  QString ParentName;
  int ParentSeqNo = 0;
  int SeqNo = 0;
  bool DirectionalInBlack = false;
  int IntVal2 = 0;
  int Subclass = 0;
  int LineWidth = 1;
  QChar LabelSuffix;
  bool EarthElement = false;
  bool PhaseElement = false;

protected:
  // Gives the byte offset in EXTRADATA at which the stage data begins.
  virtual int WriteSubclassData(TTable &elementRow) = 0;
  // The subclass's own columns of the element row, read while loading.
  virtual void ReadSubclassFields(TDataSet &elementRow) = 0;
  void ResolvePickupPasses();
  void MarkDisableableStages();
  void RebuildStagesFrom(const TMsNetDevice &source);

  QString FTypeCaption;
  int FStageDataOffset = 0;
  float FRating = 1.0f;
  std::unique_ptr<TMsDevice> FLibraryDevice;

private:
  static QByteArray StageRecords(const TMsNetStageColl &stages);
  void LoadSettings(TTable &elementRow, std::unique_ptr<TMsDevice> libraryDevice);
  void ReadStageRecords(const QByteArray &blob, int offset, int version);

  bool FDirectional = false;
  bool FAllowStageDisable = false;
  float FOffset = 1.0f;
  TColor FColour = 0;
  int FDeviceNumber = 1;
  QString FLabel;
  bool FVisible = true;
  bool FShowAllCurves = false;
  std::unique_ptr<TMsCharacteristic> FCharacteristic;
  std::unique_ptr<TMsNetStageColl> FStages;
  std::unique_ptr<TMsNetStageColl> FSnapshot;
  std::unique_ptr<TpgInfoBox> FInfoBox;
  double FMinCurrent = 1e6, FMaxCurrent = 0, FMinTime = 1e6, FMaxTime = 20;
  float FKeptCurrentMin = 1e6f, FKeptCurrentMax = 0, FKeptTimeMin = 1e6f, FKeptTimeMax = 0;
  int FNumberOfPasses = 1;
  double FXScale = 1, FXOffset = 0, FYScale = 1, FYOffset = 0;
  QRect FPlot;
  int FDashLength = 0;
  TNotify FChangeNotification;
};

class TMsNetDevice_Relay : public TMsNetDevice {
public:
  static constexpr int LeadingBlockSize = 80;

  TMsNetDevice_Relay();
  std::unique_ptr<TMsNetDevice> CreateEmpty() const override;
  float GetPickupMultiplier(const TMsStage &libraryStage) const override;
  QString GetRatingCaption() override;
  void SetupForPrinting(const QString &libraryName, const QString &databaseName, int keyId, int keyVersion) override;
  float GetDeviceRating() const;

protected:
  int WriteSubclassData(TTable &elementRow) override;
  void ReadSubclassFields(TDataSet &elementRow) override;
};

class TMsNetDevice_TripUnit : public TMsNetDevice {
public:
  TMsNetDevice_TripUnit();
  ~TMsNetDevice_TripUnit() override;
  std::unique_ptr<TMsNetDevice> CreateEmpty() const override;
  void RefreshStages() override;
  void ReadElementData(TDataSet &elementRow) override;
  float GetPickupMultiplier(const TMsStage &libraryStage) const override;
  bool SettingsChanged() const override;
  QString WriteToText() const override;
  QString GetRatingCaption() override;
  void Assign(const TMsNetDevice &source) override;
  void AssignStageSettings(const TMsNetDevice &source) override;
  void SetupFromLibraryDevice(std::unique_ptr<TMsDevice> device) override;
  void FillStageLabels(const QString &prefix, QObject &form) const override;

  TMsNetBCM *BCM() const { return FBCM.get(); }
  int NetworkId = 0;
  int StateId = 0;
  float SavedBaseCurrentMultiplier = 1.0f;

protected:
  int WriteSubclassData(TTable &elementRow) override;
  void ReadSubclassFields(TDataSet &elementRow) override;

private:
  std::unique_ptr<TMsNetBCM> FBCM;
  QString FRatingCaption;
};

// The device instances of one graph or study, owned.
class TMsNetDeviceColl : public TqvBaseColl {
public:
  explicit TMsNetDeviceColl(int maxItems);
  static std::unique_ptr<TMsNetDevice> CreateMsNetDevice(int subclass);
  TMsNetDevice *AddFromRecords(TTable &elementRow, TDataSet &keyRow, TTable &dataRow);
  void AssignFrom(const TMsNetDeviceColl &other);
  TMsNetDevice *GetDevice(int index) const { return static_cast<TMsNetDevice *>(GetItem(index)); }
  TMsNetDevice *FindBySeqNo(int seqNo) const;
  bool AnySettingsChanged() const;
};
