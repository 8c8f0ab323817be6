#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class TDataSet;
class TDelimitedString;
class TTable;

KAVRO_EXCEPTION(ELibImp_, Exception)
KAVRO_EXCEPTION(ELibImp_MPObject, ELibImp_)

// The base of the small objects a key reads from its child records: the record's line,
// and the line errors, field reads and comparisons they share.
class TLibImp_ {
public:
  virtual ~TLibImp_() = default;
  virtual void Validate(QStringList &messages, bool &failed) = 0;
  int LineNumber = 0;

protected:
  void AddError(const QString &message, QStringList &messages, bool &failed) const;
  int ReadIntField(const TDelimitedString &line, int index, bool &failed, QStringList &messages,
                   const QString &fieldName) const;
  double ReadFloatField(const TDelimitedString &line, int index, bool &failed, QStringList &messages,
                        const QString &fieldName) const;
  static bool AddDifference(const QString &name, QStringList &differences, const QString &newValue,
                            const QString &oldValue);
  static bool CompareInt(const QString &name, QStringList &differences, int libraryValue, int fileValue);
  static bool CompareFloat(const QString &name, QStringList &differences, double libraryValue, double fileValue);
};

// A curve of points (X, Y), single precision, kept sorted by X and then by Y. The list grows
// as the record gives points, so a record of too many points reaches the count check.
class TLibImp_MPObject : public TLibImp_ {
public:
  static constexpr int MinPoints = 3;
  static constexpr int MaxPoints = 50;

  QString XName = QStringLiteral("X");
  QString YName = QStringLiteral("Y");
  QString OwnerName;
  QString OwnerKind;
  QString MessagePrefix;
  bool XMinimumOn = false;
  double XMinimum = 0;
  bool XMaximumOn = true;
  double XMaximum = 100;
  bool FirstXOn = true;
  double FirstX = 0;
  bool YMinimumOn = true;
  double YMinimum = 0;
  bool YMaximumOn = false;
  double YMaximum = 100;
  bool FirstYOn = false;
  double FirstY = 0;

  bool ReadFromLine(const TDelimitedString &line, int lineNumber, QStringList &messages, int start);
  void Validate(QStringList &messages, bool &failed) override;
  int GetCount() const { return int(FPoints.size()); }
  // Y of point n, counted from 1 in sorted order.
  double GetYValue(int n) const;
  // The 416-byte multi-point record.
  void SaveToBlob(TDataSet &row, const QString &fieldName) const;
  bool CompareWithBlob(TDataSet &row, const QString &fieldName, QStringList &differences) const;

private:
  void AddPoint(float x, float y);
  std::vector<std::pair<float, float>> FPoints;
};

// A bounded count read from a record: NPoint, NumHarm and the like come from outside, so a
// count below 0 or one the line cannot hold is refused before any size is worked out.
// True when the line holds at least first + perItem * count fields.
bool LineHoldsItems(const TDelimitedString &line, qint64 first, qint64 perItem, qint64 count);
