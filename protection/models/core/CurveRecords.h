#pragma once

#include "components/Collections.h"
#include "protection/models/core/MpCurveData.h"
#include "platform/base/Exception.h"

#include <QString>
#include <memory>
#include <vector>

class QRect;
class TManufacturerList;
class TTable;

KAVRO_EXCEPTION(ECurveRecords, Exception)

// One time-current curve of a table-defined protection device, keyed by the rating (fuses,
// breakers) or the time multiplier (relays with curves): the data block as stored and the
// same block with its currents in amperes.
struct TprCurveRecord {
  double Key = 0;
  int32_t Reserved1 = 0;
  int32_t Reserved2 = 0;
  TMpCurveBlock Raw;
  TMpCurveBlock Converted;
};

// The subclass whose mode-2 currents stay multiples of the setting.
constexpr int CurveRecordsMultipleSubclass = 4000;

// The curve records of one library protection device, sorted by key, with the way their
// currents are stored (mode 1 scaled logarithms, mode 2 multiples of the key, else amperes).
class TprCurveRecordColl {
public:
  explicit TprCurveRecordColl(bool withManufacturerList = false);
  ~TprCurveRecordColl();
  TprCurveRecordColl(const TprCurveRecordColl &) = delete;
  TprCurveRecordColl &operator=(const TprCurveRecordColl &) = delete;

  void SetSubclass(int subclass);
  int Subclass() const { return FSubclass; }
  // Both convert every record again; false when a conversion failed.
  bool SetScaleValue(double value);
  bool SetMode(int mode);
  void SetkV(double kV);
  double ScaleValue() const { return FScale; }
  int Mode() const { return FMode; }
  double RatedkV() const { return FkV; }
  const QString &ScaleField() const { return FScaleField; }
  bool UsesRatedKv() const { return FSubclass >= 11 && FSubclass <= 16; }
  QString Manufacturer;

  int GetCount() const { return int(FRecords.size()); }
  bool IsValidIndex(int i) const { return i >= 0 && i < GetCount(); }
  const TprCurveRecord *GetRecord(int i) const { return IsValidIndex(i) ? &FRecords[size_t(i)] : nullptr; }
  // Replaces a record of an equal key; false, with the record dropped, when it does not convert.
  bool AddRecord(const TMpCurveBlock &block, double key);
  void DeleteRecord(int i);
  bool KeyExists(double key) const { return IndexOfKey(key) >= 0; }

  void LoadFromTable(int keyId, int keyVersion, TTable &table);
  void SaveToTable(int keyId, int keyVersion, TTable &table, const QString &changeId);
  bool HasChanged() const;
  bool ConvertAll();
  bool IsValid();

private:
  int IndexOfKey(double key) const;
  // False, after telling the user why, when the record cannot be converted.
  bool ConvertRecord(TprCurveRecord &record) const;
  void CheckSubclassSet() const;

  int FMode = 2;
  double FScale = 0;
  double FkV = 0;
  int FSubclass = -2;
  QString FScaleField = QStringLiteral("REALVAL1");
  double FLoadedkV = 0;
  int FLoadedMode = 2;
  double FLoadedScale = 0;
  QString FLoadedManufacturer;
  std::vector<TprCurveRecord> FLoaded;
  std::vector<TprCurveRecord> FRecords;
  std::unique_ptr<TManufacturerList> FManufacturerList;
};

// A point of a curve as drawn.
struct TGraphPoint {
  double Current = 0;
  double Time = 0;
  double LogCurrent = 0; // set only when current and time are both positive
  double LogTime = 0;
  int32_t X = 0;
  int32_t Y = 0;
  QString Name; // at most 12 characters
  int32_t Colour = 0;
};

class TGraphPointColl : public TqvBaseColl {
public:
  TGraphPointColl();
  TGraphPoint *AddPoint(double current, double time);
  TGraphPoint *GetPoint(int i) const { return static_cast<TGraphPoint *>(GetItem(i)); }
  void Assign(const TGraphPointColl &other);
  // The first point strictly inside the rectangle, searching from point number start (from 1)
  // round to the one before it; the first point when none is inside, none without points.
  TGraphPoint *FindPointInRect(const QRect &rect, int start) const;
};
