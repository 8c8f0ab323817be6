#pragma once

#include "components/Collections.h"
#include "components/foundation/ColourConversions.h"
#include "platform/base/Exception.h"

#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class QByteArray;
class QPainter;
class TDataSet;
class TGraphPointColl;
class TRelayEquation;
class TSpecialLineDraw;
class TTable;
class TprCurveRecordColl;
class TpgInfoBox;

KAVRO_EXCEPTION(EpgGraph, Exception)

// Kinds of the entries of a grading graph's device list.
enum : quint8 { pgdkSingleStage = 1, pgdkMultiStage = 2, pgdkWithstand = 3 };

// One entry of a grading graph's device list, 16 bytes as stored: the kind and three bytes
// of padding, the element's type code and sequence number, and the index of the device in
// the list of its kind.
struct TPGDevice {
  quint8 Kind = 0;
  int32_t TypeCode = 0;
  int32_t SeqNo = 0;
  int32_t ListIndex = 0;
};

// The devices a grading graph shows, numbered from 1 in the order added, at most ten.
class TPGDeviceColl : public TqvBaseColl {
public:
  static constexpr int MaxDevices = 10;
  static constexpr int32_t BlobMarker = 896754;
  static constexpr int EntrySize = 16;

  TPGDeviceColl();
  // n from 1.
  TPGDevice *GetDevice(int n) const;
  TPGDevice *AddDevice(quint8 kind, int32_t typeCode, int32_t seqNo);
  TPGDevice *AddCopy(const TPGDevice &entry);
  void Assign(const TPGDeviceColl &other);
  // The entry number (from 1) of the device with that type code and sequence number; 0 when
  // it is not listed.
  int IndexOf(int32_t typeCode, int32_t seqNo) const;
  QByteArray SaveToBlob() const;
  // A blob without the marker, with a count beyond the list's limit or shorter than its
  // count says loads as an empty list: stored graphs travel in shared archives.
  void LoadFromBlob(const QByteArray &blob);
};

// The settings of one device graph as the grading window puts them back: 48 bytes.
struct TpgStandardDeviceSetting {
  int32_t SeqNo = 0;
  int32_t Subclass = 0;
  int32_t CurveIndex = 0;
  int32_t CurrentPosition = 0;
  // Fuses and breakers: the rating; relays: the time-multiplier position, then 4 zero bytes.
  double Rating = 0;
  int32_t TimePosition = 0;
  double CurrentSetting = 0;
  double TimeMultiplier = 0;
  bool EarthFault = false;
  static constexpr int RecordSize = 48;
  QByteArray ToBytes() const;
  static TpgStandardDeviceSetting FromBytes(const QByteArray &bytes);
};

class TpgStandardDeviceSettingColl : public TqvBaseColl {
public:
  TpgStandardDeviceSettingColl();
  TpgStandardDeviceSetting *GetSetting(int i) const;
  void AddCopy(const TpgStandardDeviceSetting &setting);
  void Assign(const TpgStandardDeviceSettingColl &other);
  TpgStandardDeviceSetting *Find(int32_t seqNo, int32_t subclass, bool earthFault) const;
};

// The plot geometry a device graph takes from its grid.
struct TpgPlotGeometry {
  int CurrentDecadeLow = 0;
  int CurrentDecadeHigh = 4;
  int Left = 0;
  int CurrentSpan = 4;
  int TimeDecadeLow = -1;
  int TimeDecadeHigh = 3;
  int Top = 0;
  int TimeSpan = 4;
  int Width = 100;
  int Height = 100;
};

// A value snapped to the steps of a setting range, with its position (from 1).
struct TpgSnapped {
  double Value = 0;
  int Position = 1;
};
TpgSnapped SnapToRange(double value, double minimum, double maximum, double step, int positions);

// The curve of one single-stage protection device on a grading graph (a fuse, breaker or
// relay of the library's table-defined, IEC-formula or equation kinds), or of one element of
// a relay: its characteristic as stored, its settings, and its points on the graph.
class TpgGraph {
public:
  static constexpr int MaxPoints = 50;
  static constexpr double NoOperation = 1000000.0;

  TpgGraph();
  ~TpgGraph();
  TpgGraph(const TpgGraph &) = delete;
  TpgGraph &operator=(const TpgGraph &) = delete;

  void SetNumber(int n);
  // Loads the graph of the element (the element table positioned on it) from its library
  // row; a relay's earth-fault graph is marked before loading.
  void Load(int number, TTable &elementRow, TDataSet &libraryRow, double referencekV);
  void SetReferenceVoltage(double kV);
  void SetCurrentFactor(double factor);
  void SetColour(TColor colour);
  void SetBoxFlag(bool shown);

  int CurveCode() const;
  double GraphCurrent(int code, double x) const;
  double GraphTime(int code, double y) const;
  int CurrentToX(int code, double x) const;
  int TimeToY(int code, double y) const;
  double MaxPlotCurrent() const;
  double MaxPlotTime() const;

  void BuildCharacteristic();
  void BuildPoints();
  void Draw(QPainter &canvas, bool monochrome, double scale);
  bool HitTest(int x, int y) const;
  QPoint GetLastPoint() const;
  double TimeAtCurrent(double current) const;
  // Base-10 logarithms of the smallest and largest current and time over all settings.
  void GetExtents(double &minCurrent, double &maxCurrent, double &minTime, double &maxTime);

  void ChangeCurrentSetting(double x);
  void ChangeTimeMultiplier(double x);
  void SetCurrentSetting(double x);
  void SetTimeMultiplier(double x);
  void SelectCurveRecord(int i);
  void SelectCurveByValue(double x);
  // The record whose key equals the rating (time multiplier), the last such one; record 0,
  // whose key the value then takes, when that is record 0 or none matches.
  void SelectRecordOfKey(double &key);
  void PlaceInfoLine();
  bool IsLineEndOffCurve() const;
  void FillInfoBox();
  TpgStandardDeviceSetting GetSetting() const;
  void ApplySetting(const TpgStandardDeviceSetting &setting);
  bool SettingsChanged() const;
  void StoreSettings();
  bool IsRelay() const { return Subclass == 4 || Subclass == 400 || Subclass == 4000; }

  TprCurveRecordColl &CurveRecords() { return *FCurveRecords; }
  TGraphPointColl &Points() { return *FPoints; }
  const TGraphPointColl &Points() const { return *FPoints; }
  TpgInfoBox &InfoBox() { return *FInfoBox; }
  TRelayEquation *Equation() const { return FEquation.get(); }
  void SetEquation(std::unique_ptr<TRelayEquation> equation);
  void SetStoredPoints(int count, const double *currents, const double *times);

  int LibraryNumber = 0;
  double K = 0, Alpha = 0;
  std::array<double, MaxPoints> CurrentValues{};
  std::array<double, MaxPoints> TimeValues{};
  int PointCount = 0;
  double ScaleValue = 0;
  int CurveMode = 0;
  int LineWidth = 1;
  double MinMultiple = 1, MaxMultiple = 20;
  double StoredCurrentSetting = 0, StoredTimeMultiplier = 0, StoredRating = 0;
  QString NumberText;
  int Subclass = 0;
  double CsMin = 0, CsMax = 0, CsStep = 0;
  double TmMin = 0, TmMax = 0, TmStep = 0;
  QString ElementName;
  int GraphNumber = 1;
  QString TypeText;
  double CTRating = 0;
  int SeqNo = 0;
  bool SingleTimeMultiplier = false;
  int KeyId = 0, KeyVersion = 0;
  int CsPosition = 1, CsPositions = 1, TmPosition = 1, TmPositions = 1;
  QString ParentName, BusbarName;
  double BusbarkV = 0;
  bool Shown = true;
  int DashLength = 0;
  TColor Colour = 0;
  double CurrentSetting = 0, TimeMultiplier = 0, Rating = 0;
  int SelectedRecord = 0;
  double ReferencekV = 0;
  double CurrentFactor = 1;
  bool EarthFault = false;
  TpgPlotGeometry Plot;

private:
  void LoadSubclass(TDataSet &element, TDataSet &library);
  void LoadRecords(TDataSet &library);
  void LoadPlacement(TTable &elementRow);
  double StoredTimeAt(double abscissa, bool linear) const;
  void MoveLineToNewCurve();
  int PixelX(double current) const;
  int PixelY(double time) const;

  std::unique_ptr<TprCurveRecordColl> FCurveRecords;
  std::unique_ptr<TSpecialLineDraw> FDashes;
  std::unique_ptr<TRelayEquation> FEquation;
  std::unique_ptr<TGraphPointColl> FPoints;
  std::unique_ptr<TpgInfoBox> FInfoBox;
};

// Set while a relay's earth-fault (phase) graph is loaded; the grading window clears both
// before it builds a graph.
extern bool pgEarthFaultGraphLoaded;
extern bool pgPhaseGraphLoaded;
