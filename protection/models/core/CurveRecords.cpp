#include "protection/models/core/CurveRecords.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "library/core/LibraryKeys.h"
#include "library/shared/ManufacturerList.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QByteArray>
#include <QRect>
#include <QVariant>
#include <cmath>

namespace {

constexpr double CurveRecordsRowVersion = 13;
constexpr int CurveRecordsTypeCode = 11;
constexpr int CurveRecordsNameWidth = 12;

TField &RecordsField(TTable &table, const char *name) { return table.FieldByName(QString::fromLatin1(name)); }

bool BlocksEqual(const TMpCurveBlock &a, const TMpCurveBlock &b) {
  if (a.Count != b.Count)
    return false;
  for (int k = 0; k < std::clamp(a.Count, 0, MpMaxPoints); ++k) {
    if (a.X[k] != b.X[k] || a.Y[k] != b.Y[k])
      return false;
  }
  return true;
}

bool RecordsEqual(const TprCurveRecord &a, const TprCurveRecord &b) {
  return a.Key == b.Key && BlocksEqual(a.Raw, b.Raw);
}

} // namespace

// --- TprCurveRecordColl ---

TprCurveRecordColl::TprCurveRecordColl(bool withManufacturerList) {
  if (withManufacturerList)
    FManufacturerList = std::make_unique<TManufacturerList>();
}

TprCurveRecordColl::~TprCurveRecordColl() = default;

void TprCurveRecordColl::SetSubclass(int subclass) {
  FSubclass = subclass;
  FScaleField = subclass == CurveRecordsMultipleSubclass ? QStringLiteral("REALVAL4") : QStringLiteral("REALVAL1");
  if (FManufacturerList)
    FManufacturerList->Load(CurveRecordsTypeCode, subclass);
}

bool TprCurveRecordColl::SetScaleValue(double value) {
  FScale = value;
  return ConvertAll();
}

bool TprCurveRecordColl::SetMode(int mode) {
  FMode = mode;
  return ConvertAll();
}

void TprCurveRecordColl::SetkV(double kV) {
  if (kV < 0)
    throw ECurveRecords(QStringLiteral("TprCurveRecordColl.SetkV: Rated kV (") + FloatToGeneral5(kV) +
                        QStringLiteral(") must be greater than or equal to zero"));
  FkV = kV;
}

int TprCurveRecordColl::IndexOfKey(double key) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (FloatsEqual(FRecords[size_t(i)].Key, key, 0))
      return i;
  }
  return -1;
}

bool TprCurveRecordColl::ConvertRecord(TprCurveRecord &record) const {
  record.Converted = record.Raw;
  TMpCurveBlock &block = record.Converted;
  // A record read from another party's library may claim more points than the block holds.
  if (block.Count < 0 || block.Count > MpMaxPoints) {
    ShowInfoMessage(QStringLiteral("The curve of key %1 holds %2 points; a curve holds 0 to %3 points. The curve "
                                   "has been left out.")
                        .arg(FloatToGeneral5(record.Key))
                        .arg(block.Count)
                        .arg(MpMaxPoints));
    return false;
  }
  if (FMode == 1 && FScale > 0) {
    for (int k = 0; k < block.Count; ++k) {
      const float amperes = float(std::pow(10.0, double(record.Raw.X[k]) / FScale));
      if (!std::isfinite(amperes)) {
        ShowInfoMessage(QStringLiteral("The following error occurred converting your data to absolute values: ") +
                        QStringLiteral("Floating point overflow converting ") + FloatToGeneral5(record.Raw.X[k]));
        return false;
      }
      block.X[k] = amperes;
    }
  } else if (FMode == 2 && FSubclass != CurveRecordsMultipleSubclass) {
    for (int k = 0; k < block.Count; ++k)
      block.X[k] = float(double(record.Raw.X[k]) * record.Key);
  }
  return true;
}

bool TprCurveRecordColl::ConvertAll() {
  if (FRecords.empty())
    return false;
  for (TprCurveRecord &record : FRecords) {
    if (!ConvertRecord(record))
      return false;
  }
  return true;
}

bool TprCurveRecordColl::AddRecord(const TMpCurveBlock &block, double key) {
  const int same = IndexOfKey(key);
  if (same >= 0)
    FRecords.erase(FRecords.begin() + same);
  TprCurveRecord record;
  record.Key = key;
  record.Raw = block;
  if (!ConvertRecord(record))
    return false;
  auto at = std::find_if(FRecords.begin(), FRecords.end(), [key](const TprCurveRecord &r) { return r.Key > key; });
  FRecords.insert(at, record);
  return true;
}

void TprCurveRecordColl::DeleteRecord(int i) {
  if (IsValidIndex(i))
    FRecords.erase(FRecords.begin() + i);
}

void TprCurveRecordColl::CheckSubclassSet() const {
  if (FSubclass == -2)
    throw ECurveRecords(QStringLiteral("TprCurveRecordColl: Subclass must be set before performing this operation."));
}

void TprCurveRecordColl::LoadFromTable(int keyId, int keyVersion, TTable &table) {
  CheckSubclassSet();
  FRecords.clear();
  if (table.FindKey({keyId, keyVersion, 0})) {
    FMode = RecordsField(table, "INTVAL2").AsInteger();
    FScale = table.FieldByName(FScaleField).AsFloat();
    if (FManufacturerList)
      FManufacturerList->GetNameFromRecord(table, Manufacturer);
    if (UsesRatedKv())
      FkV = RecordsField(table, "REALVAL2").AsFloat();
  }
  for (int n = 1; table.FindKey({keyId, keyVersion, n}); ++n) {
    if (RecordsField(table, "STATUS").AsInteger() == -1)
      continue;
    const double key = RecordsField(table, "REALVAL1").AsFloat();
    if (KeyExists(key))
      continue;
    TprCurveRecord record;
    record.Key = key;
    record.Raw = TMpCurveBlock::FromBytes(RecordsField(table, "EXTRADATA1").ReadBlob(0, MpCurveBlockSize));
    if (!ConvertRecord(record))
      continue;
    auto at = std::find_if(FRecords.begin(), FRecords.end(), [key](const TprCurveRecord &r) { return r.Key > key; });
    FRecords.insert(at, record);
  }
  FLoadedManufacturer = Manufacturer;
  FLoadedMode = FMode;
  FLoadedScale = FScale;
  FLoadedkV = FkV;
  FLoaded = FRecords;
}

void TprCurveRecordColl::SaveToTable(int keyId, int keyVersion, TTable &table, const QString &changeId) {
  CheckSubclassSet();
  TLibraryWriter writer;
  writer.UserName = changeId.left(CurveRecordsNameWidth);
  const auto writeKey = [&](int recNumber) {
    SetLibraryDataKeyFields(table, keyId, keyVersion, recNumber, CurveRecordsTypeCode, FSubclass, writer);
    RecordsField(table, "VERSION").SetAsFloat(CurveRecordsRowVersion);
  };
  if (table.State() == TDataSetState::dsBrowse)
    table.Edit();
  writeKey(0);
  table.FieldByName(FScaleField).SetAsFloat(FScale);
  RecordsField(table, "INTVAL2").SetAsInteger(FMode);
  RecordsField(table, "INTVAL1").SetAsInteger(GetCount());
  if (FManufacturerList)
    FManufacturerList->SetRecordFromName(table, Manufacturer);
  if (UsesRatedKv())
    RecordsField(table, "REALVAL2").SetAsFloat(FkV);
  table.Post();
  for (int n = 1; n <= GetCount(); ++n) {
    table.Append();
    writeKey(n);
    RecordsField(table, "REALVAL1").SetAsFloat(FRecords[size_t(n - 1)].Key);
    RecordsField(table, "EXTRADATA1").SetAsBytes(FRecords[size_t(n - 1)].Raw.ToBytes());
    table.Post();
  }
}

bool TprCurveRecordColl::HasChanged() const {
  if (FMode != FLoadedMode || FScale != FLoadedScale || (UsesRatedKv() && FkV != FLoadedkV) ||
      Manufacturer.compare(FLoadedManufacturer, Qt::CaseInsensitive) != 0 || FRecords.size() != FLoaded.size())
    return true;
  for (size_t i = 0; i < FRecords.size(); ++i) {
    if (!RecordsEqual(FRecords[i], FLoaded[i]))
      return true;
  }
  return false;
}

bool TprCurveRecordColl::IsValid() {
  if (!ConvertAll() || (FMode == 1 && !(FScale > 0)))
    return false;
  return std::none_of(FRecords.begin(), FRecords.end(), [](const TprCurveRecord &r) { return r.Raw.Count == 0; });
}

// --- TGraphPointColl ---

TGraphPointColl::TGraphPointColl() : TqvBaseColl(500, NoMaximumItems) { SetDescription(QStringLiteral("Graph points")); }

TGraphPoint *TGraphPointColl::AddPoint(double current, double time) {
  auto point = std::make_unique<TGraphPoint>();
  point->Current = current;
  point->Time = time;
  if (current > 0 && time > 0) {
    point->LogCurrent = std::log10(current);
    point->LogTime = std::log10(time);
  }
  return AddItem(std::move(point));
}

void TGraphPointColl::Assign(const TGraphPointColl &other) {
  Clear();
  for (int i = 0; i < other.Count(); ++i)
    AddItem(std::make_unique<TGraphPoint>(*other.GetPoint(i)));
}

TGraphPoint *TGraphPointColl::FindPointInRect(const QRect &rect, int start) const {
  if (Count() == 0)
    return nullptr;
  if (start >= Count() || start < 1)
    start = 1;
  const auto inside = [&rect](const TGraphPoint *p) {
    return rect.x() < p->X && p->X < rect.x() + rect.width() && rect.y() < p->Y && p->Y < rect.y() + rect.height();
  };
  for (int n = start; n <= Count(); ++n) {
    if (inside(GetPoint(n - 1)))
      return GetPoint(n - 1);
  }
  for (int n = 1; n < start; ++n) {
    if (inside(GetPoint(n - 1)))
      return GetPoint(n - 1);
  }
  return GetPoint(0);
}
