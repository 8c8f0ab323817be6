#include "interchange/import/LibImpCurves.h"

#include "foundation/ImpObj.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "protection/models/core/MpCurveData.h"

#include <algorithm>

void TLibImp_::AddError(const QString &message, QStringList &messages, bool &failed) const {
  messages.append(FormatLineError(LineNumber, message));
  failed = true;
}

int TLibImp_::ReadIntField(const TDelimitedString &line, int index, bool &failed, QStringList &messages,
                           const QString &fieldName) const {
  try {
    return line.GetIntField(index);
  } catch (const Exception &e) {
    AddError(fieldName + QStringLiteral(": ") + e.Message(), messages, failed);
    return 0;
  }
}

double TLibImp_::ReadFloatField(const TDelimitedString &line, int index, bool &failed, QStringList &messages,
                                const QString &fieldName) const {
  try {
    return line.GetFloatField(index);
  } catch (const Exception &e) {
    AddError(fieldName + QStringLiteral(": ") + e.Message(), messages, failed);
    return 0;
  }
}

bool TLibImp_::AddDifference(const QString &name, QStringList &differences, const QString &newValue,
                             const QString &oldValue) {
  differences.append(name + QStringLiteral(": New Value <") + newValue + QStringLiteral(">: Old Value <") + oldValue +
                     QStringLiteral(">"));
  return true;
}

bool TLibImp_::CompareInt(const QString &name, QStringList &differences, int libraryValue, int fileValue) {
  return libraryValue != fileValue &&
         AddDifference(name, differences, QString::number(fileValue), QString::number(libraryValue));
}

bool TLibImp_::CompareFloat(const QString &name, QStringList &differences, double libraryValue, double fileValue) {
  return !FloatsEqual(libraryValue, fileValue, 0) &&
         AddDifference(name, differences, FloatToGeneral5(fileValue), FloatToGeneral5(libraryValue));
}

bool LineHoldsItems(const TDelimitedString &line, qint64 first, qint64 perItem, qint64 count) {
  return count >= 0 && count <= line.Count() && first + perItem * count <= line.Count();
}

bool TLibImp_MPObject::ReadFromLine(const TDelimitedString &line, int lineNumber, QStringList &messages, int start) {
  LineNumber = lineNumber;
  bool failed = false;
  if (line.Count() <= start) {
    AddError(QStringLiteral("Not enough fields for multi-point record."), messages, failed);
    return false;
  }
  const int count = ReadIntField(line, start, failed, messages, QStringLiteral("NPoint"));
  if (failed)
    return false;
  if (count < 0) {
    AddError(QStringLiteral("NPoint (%1) must be at least 0").arg(count), messages, failed);
    return false;
  }
  if (!LineHoldsItems(line, start + 1, 2, count)) {
    AddError(QStringLiteral("Incorrect number of multi-point fields."), messages, failed);
    return false;
  }
  for (int k = 0; k < count; ++k) {
    const double x = ReadFloatField(line, start + 1 + 2 * k, failed, messages, XName);
    const double y = ReadFloatField(line, start + 2 + 2 * k, failed, messages, YName);
    AddPoint(float(x), float(y));
  }
  return !failed;
}

void TLibImp_MPObject::AddPoint(float x, float y) {
  const std::pair<float, float> point{x, y};
  FPoints.insert(std::upper_bound(FPoints.begin(), FPoints.end(), point), point);
}

void TLibImp_MPObject::Validate(QStringList &messages, bool &failed) {
  if (FPoints.empty()) {
    messages.append(QStringLiteral("Multi-point data has not been specified for the ") + OwnerKind +
                    QStringLiteral(" with name ") + OwnerName);
    failed = true;
    return;
  }
  if (GetCount() < MinPoints)
    AddError(QStringLiteral("There must be at least %1 points.").arg(MinPoints), messages, failed);
  if (GetCount() > MaxPoints)
    AddError(QStringLiteral("Only %1 are allowed.").arg(MaxPoints), messages, failed);
  if (FirstXOn && !FloatsEqual(FPoints.front().first, FirstX, 0))
    AddError(QStringLiteral("The first ") + XName + QStringLiteral(" value <> ") + FloatToGeneral5(FirstX), messages,
             failed);
  if (FirstYOn && !FloatsEqual(FPoints.front().second, FirstY, 0))
    AddError(QStringLiteral("The first ") + YName + QStringLiteral(" value <> ") + FloatToGeneral5(FirstY), messages,
             failed);
  for (int k = 1; k <= GetCount(); ++k) {
    const auto [x, y] = FPoints[size_t(k - 1)];
    const QString xAt = MessagePrefix + XName + QStringLiteral(" value No.%1").arg(k);
    const QString yAt = MessagePrefix + YName + QStringLiteral(" value No.%1").arg(k);
    if (XMinimumOn && x < XMinimum)
      AddError(xAt + QStringLiteral(" < ") + FloatToGeneral5(XMinimum), messages, failed);
    if (!XMinimumOn && x < 0)
      AddError(xAt + QStringLiteral(" < 0."), messages, failed);
    if (XMaximumOn && x > XMaximum)
      AddError(xAt + QStringLiteral(" > ") + FloatToGeneral5(XMaximum), messages, failed);
    if (YMinimumOn && y < YMinimum)
      AddError(yAt + QStringLiteral(" < ") + FloatToGeneral5(YMinimum), messages, failed);
    if (YMaximumOn && y > YMaximum)
      AddError(yAt + QStringLiteral(" > ") + FloatToGeneral5(YMaximum), messages, failed);
  }
}

double TLibImp_MPObject::GetYValue(int n) const {
  if (n < 1 || n > GetCount())
    throw ELibImp_MPObject(QStringLiteral("GetYValue: Invalid index."));
  return FPoints[size_t(n - 1)].second;
}

void TLibImp_MPObject::SaveToBlob(TDataSet &row, const QString &fieldName) const {
  TMpCurveBlock block;
  block.Count = std::min(GetCount(), MpMaxPoints);
  for (int k = 0; k < block.Count; ++k) {
    block.X[k] = FPoints[size_t(k)].first;
    block.Y[k] = FPoints[size_t(k)].second;
  }
  row.FieldByName(fieldName).SetAsBytes(block.ToBytes());
}

bool TLibImp_MPObject::CompareWithBlob(TDataSet &row, const QString &fieldName, QStringList &differences) const {
  const TMpCurveBlock block = TMpCurveBlock::FromBytes(row.FieldByName(fieldName).AsBytes());
  bool differs = CompareInt(QStringLiteral("Number of points"), differences, block.Count, GetCount());
  const int count = std::clamp(std::min<int>(block.Count, GetCount()), 0, MpMaxPoints);
  for (int k = 1; k <= count; ++k) {
    const auto [x, y] = FPoints[size_t(k - 1)];
    differs |= CompareFloat(MessagePrefix + XName + QStringLiteral(" value No.%1").arg(k), differences,
                            block.X[k - 1], x);
    differs |= CompareFloat(MessagePrefix + YName + QStringLiteral(" value No.%1").arg(k), differences,
                            block.Y[k - 1], y);
  }
  return differs;
}
