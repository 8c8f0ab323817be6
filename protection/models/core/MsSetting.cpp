#include "protection/models/core/MsSetting.h"

#include <algorithm>
#include <limits>

#include "components/foundation/mtCheck.h"
#include "foundation/BlobRoutines.h"
#include "foundation/Utils.h"
#include "network/core/ChangeLog.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t MsSettingBlobTag = 12101;
constexpr int32_t MsSettingBlobVersion = 3;
constexpr int MsValueListCapacity = 100;
constexpr int MsMultiRangeMaxItems = 20;
constexpr double MsMaxSteps = 1000000;
const char *const MsVersionWithLabel = "3.9.1";
const char *const MsVersionWithDisplayAbsolute = "3.9.2";

bool MsEqual(double a, double b) { return FloatsEqual(a, b, 0); }

QString MsText(double v) { return FloatToGeneral5(v); }

// Round as the stored arithmetic did: halves to even.
double MsRound(double v) { return std::nearbyint(v); }

bool MsFileOlderThan(const QString &fileVersion, const char *version) {
  try {
    return CompareVersionNumbers(fileVersion, QString::fromLatin1(version)) < 0;
  } catch (const EImpObj &) {
    return false;
  }
}

// A cell of the setting grid as a number; the form shows the message of a cell that is none.
float MsCellValue(const TMsSettingCells &grid, int col, int row) {
  QString text = grid.GetCell(col, row).trimmed();
  text.replace(DecimalSeparator(), QLatin1Char('.'));
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v))
    throw EMsSetting(QStringLiteral("'%1' is not a valid floating point value").arg(grid.GetCell(col, row)));
  return float(v);
}

QString MsCellText(double v) { return FloatToGeneral(v, 7); }

// Sorted insertion into an item list; false (and nothing inserted) for a duplicate key.
template <typename T, typename Key> bool MsInsertSorted(std::vector<T> &items, const T &item, Key key) {
  const double k = key(item);
  // Values mostly arrive in order.
  if (items.empty() || (key(items.back()) < k && !MsEqual(key(items.back()), k))) {
    items.push_back(item);
    return true;
  }
  auto at = items.begin();
  for (; at != items.end(); ++at) {
    if (MsEqual(key(*at), k))
      return false;
    if (key(*at) > k)
      break;
  }
  items.insert(at, item);
  return true;
}

float MsRangeKey(const TMsRange &r) { return r.Maximum; }
float MsValueKey(const float &v) { return v; }
float MsLabelKey(const TMsLabelItem &i) { return i.Value; }

template <typename T, typename Key> int MsFindKey(const std::vector<T> &items, float value, Key key) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (MsEqual(key(items[i]), value))
      return int(i);
  }
  return -1;
}

QString MsLabelCut(const QString &label) { return label.left(TMsSetting_Label::LabelWidth); }

} // namespace

// --- TMsSetting ---

TMsSetting::TMsSetting(int quantityKind)
    : FQuantityKind(quantityKind),
      FUnitText(quantityKind == MsCurrentQuantity ? QStringLiteral("A") : QStringLiteral("s")) {
  FValueList.emplace();
  FValueList->reserve(MsValueListCapacity);
}

TMsSetting::~TMsSetting() = default;

template <typename Check> void TMsSetting::RecordCheck(const QString &prefix, Check check) {
  try {
    check();
  } catch (const EMsSetting &e) {
    AddError(prefix + e.Message(), CheckError);
  }
}

void TMsSetting::ReadFromText(const TDelimitedString &line, int d) { ReadCommonText(line, d); }

void TMsSetting::ReadCommonText(const TDelimitedString &line, int d) {
  FIncludeInSchedule = IncludeNotSet;
  FDefault = float(ReadFloatField(line, d, QStringLiteral("Default setting")));
  FBaseFieldCount = 3;
  if (MsFileOlderThan(FImportFileVersion, MsVersionWithLabel)) {
    FBaseFieldCount = 1;
    return;
  }
  FSettingLabel = ReadTextField(line, d + 1, QStringLiteral("Setting label"));
  if (MsFileOlderThan(FImportFileVersion, MsVersionWithDisplayAbsolute)) {
    FBaseFieldCount = 2;
    SetDisplayAbsolute(false);
    return;
  }
  SetDisplayAbsolute(ReadBooleanField(line, d + 2, QStringLiteral("Display absolute values")));
}

QString TMsSetting::ReadTextField(const TDelimitedString &line, int index, const QString &name) {
  try {
    return line.GetStrField(index);
  } catch (const EDelimitedString &e) {
    AddError(name + QStringLiteral(": ") + e.Message(), FieldError);
    return QString();
  }
}

bool TMsSetting::HasSettingFields(const TDelimitedString &line, int d, int needed) {
  const int available = line.Count() - d;
  if (available >= needed)
    return true;
  AddError(QStringLiteral("Incorrect number of setting fields (%1): Expecting %2 fields").arg(available).arg(needed),
           FieldError);
  return false;
}

QStringList TMsSetting::CommonTextFields() const {
  return {DoubleQuoteStr(FTypeName), MsText(FDefault), DoubleQuoteStr(FSettingLabel),
          BoolToTrueFalse(FDisplayAbsolute)};
}

QString TMsSetting::WriteToText() const { return CommonTextFields().join(ListSeparator()); }

void TMsSetting::SetDefaultValue(float value) {
  if (value > 0)
    FDefault = value;
}

void TMsSetting::SetDisplayAbsolute(bool value) { FDisplayAbsolute = value; }

void TMsSetting::SetIncludeInSchedule(bool) {}

bool TMsSetting::GetIncludeInSchedule() const { return true; }

void TMsSetting::CheckValues(const QString &prefix) {
  CheckRealInRange(FDefault, FMinimum, FMaximum, prefix + QStringLiteral("Default setting"),
                   QStringLiteral("Minimum setting"), QStringLiteral("Maximum setting"));
}

void TMsSetting::AssignBase(const TMsSetting &other) {
  SetDisplayAbsolute(other.FDisplayAbsolute);
  FUnitText = other.FUnitText;
  FIncludeInSchedule = other.FIncludeInSchedule;
  FQuantityKind = other.FQuantityKind;
  FBaseValue = other.FBaseValue;
  FDefault = other.FDefault;
  FSettingLabel = other.FSettingLabel;
  FMinimum = other.FMinimum;
  FMaximum = other.FMaximum;
  FZeroAllowed = other.FZeroAllowed;
}

void TMsSetting::Assign(const TMsSetting &other) {
  if (&other != this)
    AssignBase(other);
}

void TMsSetting::Compare(const TMsSetting *oldSetting, QStringList &list) const {
  if (oldSetting == nullptr)
    throw EMsSetting(QStringLiteral("TMsSetting.Compare: AOrgSetting set Nil"));
  LogIntegerChange(SettingType(), oldSetting->SettingType(), QStringLiteral("Type of setting"), list);
  LogFloatChange(QStringLiteral("Default setting"), list, FDefault, oldSetting->FDefault);
  LogStringChange(FSettingLabel, oldSetting->FSettingLabel, QStringLiteral("Setting label"), list);
  LogBooleanChange(FDisplayAbsolute, oldSetting->FDisplayAbsolute, QStringLiteral("Display absolute values"), list);
  LogBooleanChange(GetIncludeInSchedule(), oldSetting->GetIncludeInSchedule(), QStringLiteral("Include in schedule"),
                   list);
}

bool TMsSetting::HasDifferences(const TMsSetting &other) const {
  QStringList lines;
  Compare(&other, lines);
  return !lines.isEmpty();
}

void TMsSetting::CheckBlobSize(const QByteArray &blob, int offset, qint64 needed) const {
  const qint64 remaining = qint64(blob.size()) - offset;
  if (needed < 0 || remaining < needed)
    throw EMsSetting(QStringLiteral("TMsSetting.CheckBlobSize: Incorrect blob size: Expected: %1 Actual: %2")
                         .arg(needed)
                         .arg(remaining));
}

void TMsSetting::LoadFromBlobField(const QByteArray &blob, int &offset) {
  CheckBlobSize(blob, offset, SizeOfInteger);
  int32_t tag = 0;
  ReadIntegerFromBlob(blob, tag, offset);
  if (tag != MsSettingBlobTag) {
    // The oldest form stored nothing of the common part but the default.
    ReadSingleFromBlob(blob, FDefault, offset);
    offset += SizeOfSingle;
    return;
  }
  offset += SizeOfInteger;
  CheckBlobSize(blob, offset, SizeOfInteger);
  int32_t version = 0;
  offset += ReadIntegerFromBlob(blob, version, offset);
  if (version > MsSettingBlobVersion)
    throw EMsSetting(QStringLiteral("TMsSetting.LoadFromBlobField: Blob version [%1] not recognised. Perhaps the "
                                    "setting information was created by a newer version of KAVRO")
                         .arg(version));
  bool flag = false;
  if (version >= 2) {
    CheckBlobSize(blob, offset, SizeOfBoolean);
    offset += ReadBooleanFromBlob(blob, flag, offset);
    SetDisplayAbsolute(flag);
  }
  if (version >= 3) {
    CheckBlobSize(blob, offset, SizeOfBoolean);
    offset += ReadBooleanFromBlob(blob, flag, offset);
    SetIncludeInSchedule(flag);
  }
  offset += ReadStringFromBlob(blob, FSettingLabel, offset);
  CheckBlobSize(blob, offset, SizeOfSingle);
  offset += ReadSingleFromBlob(blob, FDefault, offset);
}

void TMsSetting::SaveToBlobField(QByteArray &blob, int &offset) const {
  offset += WriteIntegerToBlob(blob, MsSettingBlobTag, offset);
  offset += WriteIntegerToBlob(blob, MsSettingBlobVersion, offset);
  offset += WriteBooleanToBlob(blob, FDisplayAbsolute, offset);
  offset += WriteBooleanToBlob(blob, GetIncludeInSchedule(), offset);
  offset += WriteStringToBlob(blob, FSettingLabel, offset);
  offset += WriteSingleToBlob(blob, FDefault, offset);
}

void TMsSetting::BuildValueList() {
  if (!FValueList)
    FValueList.emplace();
  FValueList->clear();
  FValueList->reserve(MsValueListCapacity);
}

void TMsSetting::AddAllowedValue(float value) {
  MsInsertSorted(*FValueList, value, MsValueKey);
}

void TMsSetting::AddSteps(float minimum, float maximum, float increment) {
  // Stored data from elsewhere may hold a step no editor would accept; it must not turn into
  // an endless or unbounded list.
  if (!(increment > 0) || !std::isfinite(minimum) || !std::isfinite(maximum))
    throw EMsSetting(QStringLiteral("TMsSetting.BuildValueList: Setting increment (") + MsText(increment) +
                     QStringLiteral(") cannot step from ") + MsText(minimum) + QStringLiteral(" to ") +
                     MsText(maximum));
  const double n = MsRound((double(maximum) - minimum) / increment);
  if (n < 0)
    return;
  if (n > MsMaxSteps)
    throw EMsSetting(QStringLiteral("TMsSetting.BuildValueList: Too many setting values (%1) from ").arg(n + 1) +
                     MsText(minimum) + QStringLiteral(" to ") + MsText(maximum) + QStringLiteral(" in steps of ") +
                     MsText(increment));
  for (int i = 0; i <= int(n); ++i)
    AddAllowedValue(float(double(minimum) + double(increment) * i));
}

int TMsSetting::GetValueCount() const { return FValueList ? int(FValueList->size()) : 0; }

float TMsSetting::GetValue(int index) const {
  if (!FValueList)
    throw EMsSetting(QStringLiteral("TMsSetting.GetValue: Setting collection not set."));
  if (index < 0 || index >= int(FValueList->size()))
    throw EMsSetting(QStringLiteral("TMsSetting.GetValue: Invalid ItemIndex."));
  return (*FValueList)[size_t(index)];
}

int TMsSetting::Position(float value) const {
  if (!FValueList)
    throw EMsSetting(QStringLiteral("TMsSetting.Position: Setting collection not set."));
  const std::vector<float> &list = *FValueList;
  if (list.empty())
    throw EMsSetting(QStringLiteral("TMsSetting.Position: Setting collection not filled."));
  const int last = int(list.size()) - 1;
  if (value < list.front())
    return 0;
  if (value > list.back() || MsEqual(value, list.back()))
    return last;
  const int equal = MsFindKey(list, value, MsValueKey);
  if (equal >= 0)
    return equal;
  int below = 0;
  while (below < last && list[size_t(below + 1)] < value)
    ++below;
  return below;
}

bool TMsSetting::IsValidValue(float value) const {
  return FloatLessOrEqual(FMinimum, value) && FloatLessOrEqual(value, FMaximum);
}

bool TMsSetting::IsOnStep(float value, float increment, float start) {
  const float snapped = float(double(start) + double(increment) * MsRound((double(value) - start) / increment));
  return MsEqual(snapped, value);
}

QString TMsSetting::FormatValueText(float value, bool withUnit) const {
  if (!FDisplayAbsolute)
    return MsText(value);
  QString text = MsText(double(value) * FBaseValue);
  if (withUnit && !FUnitText.isEmpty())
    text += QLatin1Char(' ') + FUnitText;
  return text;
}

QString TMsSetting::DescribeValue(float value) const { return FSettingLabel + QStringLiteral(": ") + FormatValue(value); }

QString TMsSetting::GetRangeText() const {
  if (!GetIncludeInSchedule())
    return QString();
  return QLatin1Char('(') + FormatValueText(FMinimum, false) + QLatin1Char('-') + FormatValueText(FMaximum, false) +
         QLatin1Char(')');
}

void TMsSetting::CheckIncrement(float minimum, float maximum, float increment) const {
  const QString head = QStringLiteral("Setting increment (") + MsText(increment) + QStringLiteral(") failed test: ");
  if (!(increment > 0))
    throw EMsSetting(head + QStringLiteral("Please ensure that it is greater than zero."));
  const float reached =
      float(double(minimum) + double(increment) * MsRound((double(maximum) - minimum) / increment));
  if (!MsEqual(reached, maximum))
    throw EMsSetting(head + QStringLiteral("Please ensure that its value gives rise to an integer number of steps."));
}

void TMsSetting::CheckMinMax(float minimum, float maximum) const {
  if (!FZeroAllowed && !(minimum > 0))
    throw EMsSetting(QStringLiteral("Minimum setting (") + MsText(minimum) +
                     QStringLiteral(") failed test: Please ensure that it is greater than zero."));
  if (maximum < minimum)
    throw EMsSetting(QStringLiteral("Maximum setting (") + MsText(maximum) +
                     QStringLiteral(") failed test: Please ensure that it is greater than or equal to the minimum "
                                    "setting (") +
                     MsText(minimum) + QStringLiteral(")."));
}

void TMsSetting::Validate(const QString &prefix, int lineReference, bool &errorFlag, QStringList &errorList) {
  LineNumber = lineReference;
  Errors.clear();
  CheckValues(prefix);
  if (Errors.isEmpty())
    return;
  errorList.append(Errors);
  errorFlag = true;
}

void TMsSetting::ImportFromText(const TDelimitedString &line, int firstField, bool &errorFlag,
                                const QString &fileVersion, int lineReference, QStringList &errorList) {
  FImportFileVersion = fileVersion;
  LineNumber = lineReference;
  Errors.clear();
  ReadFromText(line, firstField);
  if (Errors.isEmpty())
    return;
  errorList.append(Errors);
  errorFlag = true;
}

// --- TMsSetting_1 ---

void TMsSetting_1::SetRange(float minimum, float maximum, float increment) {
  FMinimum = minimum;
  FMaximum = maximum;
  FIncrement = increment;
  UpdateIncrement();
}

void TMsSetting_1::ReadFromText(const TDelimitedString &line, int d) {
  ReadCommonText(line, d);
  if (!HasSettingFields(line, d, HasOwnIncrement() ? 4 : 3))
    return;
  const int at = d + FBaseFieldCount;
  FMinimum = float(ReadFloatField(line, at, QStringLiteral("Minimum setting")));
  FMaximum = float(ReadFloatField(line, at + 1, QStringLiteral("Maximum setting")));
  if (HasOwnIncrement())
    FIncrement = float(ReadFloatField(line, at + 2, QStringLiteral("Setting increment")));
  UpdateIncrement();
}

void TMsSetting_1::CheckValues(const QString &prefix) {
  TMsSetting::CheckValues(prefix);
  RecordCheck(prefix, [this] { CheckMinMax(FMinimum, FMaximum); });
  if (HasOwnIncrement())
    RecordCheck(prefix, [this] { CheckIncrement(FMinimum, FMaximum, FIncrement); });
}

void TMsSetting_1::Assign(const TMsSetting &other) {
  if (&other == this)
    return;
  FSettingLabel = other.SettingLabel();
  const auto *stepped = dynamic_cast<const TMsSetting_1 *>(&other);
  if (stepped == nullptr)
    return;
  AssignBase(other);
  FIncrement = stepped->FIncrement;
}

void TMsSetting_1::Compare(const TMsSetting *oldSetting, QStringList &list) const {
  TMsSetting::Compare(oldSetting, list);
  if (oldSetting->SettingType() != SettingType())
    return;
  const auto &old = static_cast<const TMsSetting_1 &>(*oldSetting);
  LogFloatChange(QStringLiteral("Minimum setting"), list, FMinimum, old.FMinimum);
  LogFloatChange(QStringLiteral("Maximum setting"), list, FMaximum, old.FMaximum);
  if (HasOwnIncrement())
    LogFloatChange(QStringLiteral("Setting increment"), list, FIncrement, old.FIncrement);
}

void TMsSetting_1::LoadFromBlobField(const QByteArray &blob, int &offset) {
  TMsSetting::LoadFromBlobField(blob, offset);
  CheckBlobSize(blob, offset, 3 * SizeOfSingle);
  offset += ReadSingleFromBlob(blob, FMinimum, offset);
  offset += ReadSingleFromBlob(blob, FMaximum, offset);
  offset += ReadSingleFromBlob(blob, FIncrement, offset);
}

void TMsSetting_1::SaveToBlobField(QByteArray &blob, int &offset) const {
  TMsSetting::SaveToBlobField(blob, offset);
  offset += WriteSingleToBlob(blob, FMinimum, offset);
  offset += WriteSingleToBlob(blob, FMaximum, offset);
  offset += WriteSingleToBlob(blob, FIncrement, offset);
}

void TMsSetting_1::LoadFromGrid(const TMsSettingCells &grid) {
  const float minimum = MsCellValue(grid, 0, 0);
  const float maximum = MsCellValue(grid, 1, 0);
  CheckMinMax(minimum, maximum);
  float increment = FIncrement;
  if (HasOwnIncrement()) {
    increment = MsCellValue(grid, 2, 0);
    CheckIncrement(minimum, maximum, increment);
  }
  SetRange(minimum, maximum, increment);
}

void TMsSetting_1::ShowInGrid(TMsSettingCells &grid) const {
  grid.SetRowCount(1);
  grid.SetCell(0, 0, MsCellText(FMinimum));
  grid.SetCell(1, 0, MsCellText(FMaximum));
  if (HasOwnIncrement())
    grid.SetCell(2, 0, MsCellText(FIncrement));
}

void TMsSetting_1::BuildValueList() {
  TMsSetting::BuildValueList();
  AddSteps(FMinimum, FMaximum, FIncrement);
}

QString TMsSetting_1::WriteToText() const {
  QStringList fields = CommonTextFields();
  fields << MsText(FMinimum) << MsText(FMaximum);
  if (HasOwnIncrement())
    fields << MsText(FIncrement);
  return fields.join(ListSeparator());
}

TMsSetting_EqualInterval::TMsSetting_EqualInterval(int quantityKind) : TMsSetting_1(quantityKind) {
  FTypeName = QStringLiteral("EqualInterval");
  SetRange(0.1f, 10, 0.01f);
}

void TMsSetting_EqualInterval::SetNoOperation() {
  constexpr float NoOperation = 1000000.0f;
  SetRange(NoOperation, NoOperation, NoOperation);
  FDefault = NoOperation;
}

bool TMsSetting_EqualInterval::IsValidValue(float value) const {
  return TMsSetting::IsValidValue(value) && IsOnStep(value, FIncrement, FMinimum);
}

TMsSetting_Continuous::TMsSetting_Continuous(int quantityKind) : TMsSetting_1(quantityKind) {
  FTypeName = QStringLiteral("Continuous");
  SetRange(0.1f, 10, 0);
}

void TMsSetting_Continuous::UpdateIncrement() {
  if (MsEqual(FMinimum, FMaximum))
    FIncrement = 0.01f;
  else
    FIncrement = float(std::max(1e-4, (double(FMaximum) - FMinimum) / 5000));
}

// --- TMsSetting_2 ---

void TMsSetting_2::ReadFromText(const TDelimitedString &line, int d) {
  ReadCommonText(line, d);
  if (!HasSettingFields(line, d, 2))
    return;
  const int at = d + FBaseFieldCount;
  const int count = ReadIntField(line, at, FCountName);
  // The count comes from the file: the fields it needs are worked out without overflow.
  const qint64 needed = qint64(ItemTextFields()) * count + 2;
  if (!HasSettingFields(line, d, int(std::min<qint64>(needed, std::numeric_limits<int>::max()))))
    return;
  ClearItems();
  for (int i = 1; i <= count; ++i)
    ReadItemText(line, at + 1 + ItemTextFields() * (i - 1), i);
  UpdateLimits();
}

void TMsSetting_2::CheckValues(const QString &prefix) {
  TMsSetting::CheckValues(prefix);
  CheckIntGreater(ItemCount(), 0, prefix + FCountName, QString());
}

void TMsSetting_2::CheckFirstValue(const QString &prefix) {
  if (ItemCount() > 0)
    CheckRealGreater(FMinimum, 0, prefix + QStringLiteral("setting value"), QString());
}

void TMsSetting_2::LoadFromBlobField(const QByteArray &blob, int &offset) {
  TMsSetting::LoadFromBlobField(blob, offset);
  CheckBlobSize(blob, offset, SizeOfInteger);
  int32_t count = 0;
  offset += ReadIntegerFromBlob(blob, count, offset);
  CheckBlobSize(blob, offset, qint64(count) * ItemBlobSize());
  ClearItems();
  for (int i = 0; i < count; ++i) {
    ReadItemBlob(blob, offset);
    offset += ItemBlobSize();
  }
  UpdateLimits();
}

void TMsSetting_2::SaveToBlobField(QByteArray &blob, int &offset) const {
  TMsSetting::SaveToBlobField(blob, offset);
  offset += WriteIntegerToBlob(blob, ItemCount(), offset);
  for (int i = 0; i < ItemCount(); ++i) {
    WriteItemBlob(i, blob, offset);
    offset += ItemBlobSize();
  }
}

QString TMsSetting_2::WriteToText() const {
  QStringList fields = CommonTextFields();
  fields << QString::number(ItemCount());
  for (int i = 0; i < ItemCount(); ++i)
    WriteItemText(i, fields);
  return fields.join(ListSeparator());
}

void TMsSetting_2::CompareCount(const TMsSetting_2 &old, QStringList &list) const {
  LogIntegerChange(ItemCount(), old.ItemCount(), QStringLiteral("Number of values"), list);
}

// --- TMsSetting_MultiRange ---

TMsSetting_MultiRange::TMsSetting_MultiRange(int quantityKind) : TMsSetting_2(quantityKind) {
  FTypeName = QStringLiteral("MultiRange");
  FMaxItemCount = MsMultiRangeMaxItems;
  FCountName = QStringLiteral("Number of ranges");
  SetRanges({{0.1f, 1, 0.01f}, {1, 2, 0.05f}, {2, 4, 0.1f}});
}

void TMsSetting_MultiRange::SetRanges(const std::vector<TMsRange> &ranges) {
  std::vector<TMsRange> sorted;
  for (const TMsRange &r : ranges) {
    if (!MsInsertSorted(sorted, r, MsRangeKey))
      throw EMsSetting(QStringLiteral("Setting range failed test: Please ensure that they are unique and do not "
                                      "overlap."));
  }
  FRanges = std::move(sorted);
  UpdateLimits();
}

void TMsSetting_MultiRange::UpdateLimits() {
  if (FRanges.empty())
    return;
  FMinimum = FRanges.front().Minimum;
  FMaximum = FRanges.back().Maximum;
}

void TMsSetting_MultiRange::CheckValues(const QString &prefix) {
  TMsSetting_2::CheckValues(prefix);
  for (size_t i = 0; i < FRanges.size(); ++i) {
    const TMsRange &r = FRanges[i];
    RecordCheck(prefix, [&] { CheckMinMax(r.Minimum, r.Maximum); });
    RecordCheck(prefix, [&] { CheckIncrement(r.Minimum, r.Maximum, r.Increment); });
    if (i == 0)
      continue;
    CheckRealEqual(r.Minimum, FRanges[i - 1].Maximum,
                   prefix + QStringLiteral("Minimum setting for range No.") + QString::number(i),
                   QStringLiteral("Maximum setting for range No.") + QString::number(i - 1));
  }
}

void TMsSetting_MultiRange::Assign(const TMsSetting &other) {
  if (&other == this)
    return;
  FSettingLabel = other.SettingLabel();
  const auto *multi = dynamic_cast<const TMsSetting_MultiRange *>(&other);
  if (multi == nullptr)
    return;
  AssignBase(other);
  FRanges = multi->FRanges;
}

void TMsSetting_MultiRange::Compare(const TMsSetting *oldSetting, QStringList &list) const {
  TMsSetting::Compare(oldSetting, list);
  if (oldSetting->SettingType() != SettingType())
    return;
  const auto &old = static_cast<const TMsSetting_MultiRange &>(*oldSetting);
  CompareCount(old, list);
  const size_t n = std::min(FRanges.size(), old.FRanges.size());
  for (size_t i = 0; i < n; ++i) {
    const QString suffix = QStringLiteral(" for range No.") + QString::number(i);
    LogFloatChange(QStringLiteral("Minimum setting") + suffix, list, FRanges[i].Minimum, old.FRanges[i].Minimum);
    LogFloatChange(QStringLiteral("Maximum setting") + suffix, list, FRanges[i].Maximum, old.FRanges[i].Maximum);
    LogFloatChange(QStringLiteral("Setting increment") + suffix, list, FRanges[i].Increment,
                   old.FRanges[i].Increment);
  }
}

void TMsSetting_MultiRange::LoadFromGrid(const TMsSettingCells &grid) {
  std::vector<TMsRange> ranges;
  for (int r = 0; r < grid.RowCount(); ++r) {
    const TMsRange range{MsCellValue(grid, 0, r), MsCellValue(grid, 1, r), MsCellValue(grid, 2, r)};
    CheckMinMax(range.Minimum, range.Maximum);
    CheckIncrement(range.Minimum, range.Maximum, range.Increment);
    if (r > 0 && !MsEqual(range.Minimum, MsCellValue(grid, 1, r - 1)))
      throw EMsSetting(QStringLiteral("Setting Range No.%1: The minimum value (%2) failed test. It should be the same "
                                      "as the previous range's maximum value (%3)")
                           .arg(r)
                           .arg(grid.GetCell(0, r), grid.GetCell(1, r - 1)));
    if (!MsInsertSorted(ranges, range, MsRangeKey))
      throw EMsSetting(QStringLiteral("Setting range failed test: Please ensure that they are unique and do not "
                                      "overlap."));
  }
  FRanges = std::move(ranges);
  if (grid.RowCount() > 0) {
    FMinimum = MsCellValue(grid, 0, 0);
    FMaximum = MsCellValue(grid, 1, grid.RowCount() - 1);
  }
}

void TMsSetting_MultiRange::ShowInGrid(TMsSettingCells &grid) const {
  grid.SetRowCount(ItemCount());
  for (int r = 0; r < ItemCount(); ++r) {
    grid.SetCell(0, r, MsCellText(FRanges[size_t(r)].Minimum));
    grid.SetCell(1, r, MsCellText(FRanges[size_t(r)].Maximum));
    grid.SetCell(2, r, MsCellText(FRanges[size_t(r)].Increment));
  }
}

void TMsSetting_MultiRange::BuildValueList() {
  TMsSetting::BuildValueList();
  for (size_t i = 0; i < FRanges.size(); ++i) {
    const TMsRange &r = FRanges[i];
    // A later range starts at the previous maximum, which is already listed.
    AddSteps(i == 0 ? r.Minimum : float(double(r.Minimum) + r.Increment), r.Maximum, r.Increment);
  }
}

bool TMsSetting_MultiRange::IsValidValue(float value) const {
  if (!TMsSetting::IsValidValue(value))
    return false;
  for (const TMsRange &r : FRanges) {
    if (FloatGreaterOrEqual(r.Maximum, value))
      return IsOnStep(value, r.Increment, r.Minimum);
  }
  return false;
}

void TMsSetting_MultiRange::ReadItemText(const TDelimitedString &line, int at, int i) {
  const QString suffix = QStringLiteral(" for range No.") + QString::number(i);
  const TMsRange r{float(ReadFloatField(line, at, QStringLiteral("Minimum setting") + suffix)),
                   float(ReadFloatField(line, at + 1, QStringLiteral("Maximum setting") + suffix)),
                   float(ReadFloatField(line, at + 2, QStringLiteral("Setting increment") + suffix))};
  if (!MsInsertSorted(FRanges, r, MsRangeKey))
    AddError(QStringLiteral("Setting range failed test: Please ensure that they are unique."), FieldError);
}

void TMsSetting_MultiRange::WriteItemText(int index, QStringList &fields) const {
  const TMsRange &r = FRanges[size_t(index)];
  fields << MsText(r.Minimum) << MsText(r.Maximum) << MsText(r.Increment);
}

void TMsSetting_MultiRange::ReadItemBlob(const QByteArray &blob, int offset) {
  TMsRange r;
  ReadSingleFromBlob(blob, r.Minimum, offset);
  ReadSingleFromBlob(blob, r.Maximum, offset + 4);
  ReadSingleFromBlob(blob, r.Increment, offset + 8);
  MsInsertSorted(FRanges, r, MsRangeKey);
}

void TMsSetting_MultiRange::WriteItemBlob(int index, QByteArray &blob, int offset) const {
  const TMsRange &r = FRanges[size_t(index)];
  WriteSingleToBlob(blob, r.Minimum, offset);
  WriteSingleToBlob(blob, r.Maximum, offset + 4);
  WriteSingleToBlob(blob, r.Increment, offset + 8);
}

// --- TMsSetting_Uneven ---

TMsSetting_Uneven::TMsSetting_Uneven(int quantityKind) : TMsSetting_2(quantityKind) {
  FTypeName = QStringLiteral("Uneven");
  FCountName = QStringLiteral("Number of settings");
  SetValues({0.5f, 0.6f, 0.7f, 0.8f, 1, 1.2f, 1.5f, 2, 2.5f, 3, 4});
}

void TMsSetting_Uneven::SetValues(const std::vector<float> &values) {
  std::vector<float> sorted;
  for (float v : values) {
    if (!MsInsertSorted(sorted, v, MsValueKey))
      throw EMsSetting(QStringLiteral("Setting failed test: Please remove duplicate values."));
  }
  FValues = std::move(sorted);
  UpdateLimits();
}

void TMsSetting_Uneven::UpdateLimits() {
  if (FValues.empty())
    return;
  FMinimum = FValues.front();
  FMaximum = FValues.back();
}

void TMsSetting_Uneven::CheckValues(const QString &prefix) {
  TMsSetting_2::CheckValues(prefix);
  CheckFirstValue(prefix);
}

void TMsSetting_Uneven::Assign(const TMsSetting &other) {
  if (&other == this)
    return;
  FSettingLabel = other.SettingLabel();
  if (const auto *uneven = dynamic_cast<const TMsSetting_Uneven *>(&other)) {
    AssignBase(other);
    FValues = uneven->FValues;
  } else if (const auto *labelled = dynamic_cast<const TMsSetting_Label *>(&other)) {
    AssignBase(other);
    FValues.clear();
    for (const TMsLabelItem &item : labelled->Items()) {
      if (ItemCount() >= FMaxItemCount)
        break;
      MsInsertSorted(FValues, item.Value, MsValueKey);
    }
  }
}

void TMsSetting_Uneven::Compare(const TMsSetting *oldSetting, QStringList &list) const {
  TMsSetting::Compare(oldSetting, list);
  if (oldSetting->SettingType() != SettingType())
    return;
  const auto &old = static_cast<const TMsSetting_Uneven &>(*oldSetting);
  CompareCount(old, list);
  const size_t n = std::min(FValues.size(), old.FValues.size());
  for (size_t i = 0; i < n; ++i)
    LogFloatChange(QStringLiteral("Setting No.") + QString::number(i), list, FValues[i], old.FValues[i]);
}

void TMsSetting_Uneven::LoadFromGrid(const TMsSettingCells &grid) {
  std::vector<float> values;
  for (int r = 0; r < grid.RowCount(); ++r) {
    if (!MsInsertSorted(values, MsCellValue(grid, 0, r), MsValueKey))
      throw EMsSetting(QStringLiteral("Setting failed test: Please remove duplicate values."));
  }
  FValues = std::move(values);
  UpdateLimits();
}

void TMsSetting_Uneven::ShowInGrid(TMsSettingCells &grid) const {
  grid.SetRowCount(ItemCount());
  for (int r = 0; r < ItemCount(); ++r)
    grid.SetCell(0, r, MsCellText(FValues[size_t(r)]));
}

void TMsSetting_Uneven::BuildValueList() {
  TMsSetting::BuildValueList();
  for (float v : FValues)
    AddAllowedValue(v);
}

bool TMsSetting_Uneven::IsValidValue(float value) const {
  return TMsSetting::IsValidValue(value) && MsFindKey(FValues, value, MsValueKey) >= 0;
}

void TMsSetting_Uneven::ReadItemText(const TDelimitedString &line, int at, int i) {
  const float v = float(ReadFloatField(line, at, QStringLiteral("Setting No.") + QString::number(i)));
  if (!MsInsertSorted(FValues, v, MsValueKey))
    AddError(QStringLiteral("Setting value (") + MsText(v) +
                 QStringLiteral(") failed test: Duplicate values are not allowed."),
             FieldError);
}

void TMsSetting_Uneven::WriteItemText(int index, QStringList &fields) const { fields << MsText(FValues[size_t(index)]); }

void TMsSetting_Uneven::ReadItemBlob(const QByteArray &blob, int offset) {
  float v = 0;
  ReadSingleFromBlob(blob, v, offset);
  MsInsertSorted(FValues, v, MsValueKey);
}

void TMsSetting_Uneven::WriteItemBlob(int index, QByteArray &blob, int offset) const {
  WriteSingleToBlob(blob, FValues[size_t(index)], offset);
}

// --- TMsSetting_Label ---

TMsSetting_Label::TMsSetting_Label(int quantityKind) : TMsSetting_2(quantityKind) {
  FTypeName = QStringLiteral("Label");
  FCountName = QStringLiteral("Number of settings");
  SetItems({{0.2f, "A"}, {0.3f, "B"}, {0.4f, "C"}, {0.5f, "D"}, {0.6f, "E"}, {0.7f, "F"}, {0.8f, "G"},
            {0.9f, "H"}, {1.0f, "J"}});
}

void TMsSetting_Label::SetItems(const std::vector<TMsLabelItem> &items) {
  std::vector<TMsLabelItem> sorted;
  for (const TMsLabelItem &item : items) {
    if (!MsInsertSorted(sorted, {item.Value, MsLabelCut(item.Label)}, MsLabelKey))
      throw EMsSetting(QStringLiteral("Setting failed test: Please remove duplicate values."));
  }
  FItems = std::move(sorted);
  UpdateLimits();
}

void TMsSetting_Label::UpdateLimits() {
  if (FItems.empty())
    return;
  FMinimum = FItems.front().Value;
  FMaximum = FItems.back().Value;
}

void TMsSetting_Label::SetDisplayAbsolute(bool) { FDisplayAbsolute = false; }

void TMsSetting_Label::CheckValues(const QString &prefix) {
  TMsSetting_2::CheckValues(prefix);
  CheckFirstValue(prefix);
  for (const TMsLabelItem &item : FItems)
    CheckIsTrue(!item.Label.trimmed().isEmpty(), prefix + QStringLiteral("setting label"),
                QStringLiteral("label must be specified"));
}

void TMsSetting_Label::Assign(const TMsSetting &other) {
  if (&other == this)
    return;
  FSettingLabel = other.SettingLabel();
  if (const auto *uneven = dynamic_cast<const TMsSetting_Uneven *>(&other)) {
    AssignBase(other);
    FItems.clear();
    for (float v : uneven->Values()) {
      if (ItemCount() >= FMaxItemCount)
        break;
      MsInsertSorted(FItems, {v, MsLabelCut(MsText(v))}, MsLabelKey);
    }
  } else if (const auto *labelled = dynamic_cast<const TMsSetting_Label *>(&other)) {
    AssignBase(other);
    FItems = labelled->FItems;
  }
}

void TMsSetting_Label::Compare(const TMsSetting *oldSetting, QStringList &list) const {
  TMsSetting::Compare(oldSetting, list);
  if (oldSetting->SettingType() != SettingType())
    return;
  const auto &old = static_cast<const TMsSetting_Label &>(*oldSetting);
  CompareCount(old, list);
  const size_t n = std::min(FItems.size(), old.FItems.size());
  for (size_t i = 0; i < n; ++i) {
    LogFloatChange(QStringLiteral("Setting Value No.") + QString::number(i), list, FItems[i].Value,
                   old.FItems[i].Value);
    LogStringChange(FItems[i].Label, old.FItems[i].Label, QStringLiteral("Setting Label No.") + QString::number(i),
                    list);
  }
}

void TMsSetting_Label::LoadFromGrid(const TMsSettingCells &grid) {
  std::vector<TMsLabelItem> items;
  for (int r = 0; r < grid.RowCount(); ++r) {
    const float value = MsCellValue(grid, 0, r);
    const QString label = grid.GetCell(1, r);
    if (label.trimmed().isEmpty())
      throw EMsSetting(QStringLiteral("Setting No.%1: Please specify a setting label").arg(r));
    if (!MsInsertSorted(items, {value, MsLabelCut(label)}, MsLabelKey))
      throw EMsSetting(QStringLiteral("Setting failed test: Please remove duplicate values."));
  }
  FItems = std::move(items);
  UpdateLimits();
}

void TMsSetting_Label::ShowInGrid(TMsSettingCells &grid) const {
  grid.SetRowCount(ItemCount());
  for (int r = 0; r < ItemCount(); ++r) {
    grid.SetCell(0, r, MsCellText(FItems[size_t(r)].Value));
    grid.SetCell(1, r, FItems[size_t(r)].Label);
  }
}

void TMsSetting_Label::BuildValueList() {
  TMsSetting::BuildValueList();
  for (const TMsLabelItem &item : FItems)
    AddAllowedValue(item.Value);
}

bool TMsSetting_Label::IsValidValue(float value) const {
  return TMsSetting::IsValidValue(value) && MsFindKey(FItems, value, MsLabelKey) >= 0;
}

QString TMsSetting_Label::FormatValueText(float value, bool) const {
  const int at = MsFindKey(FItems, value, MsLabelKey);
  return at < 0 ? QStringLiteral("????") : FItems[size_t(at)].Label;
}

void TMsSetting_Label::ReadItemText(const TDelimitedString &line, int at, int i) {
  const float v = float(ReadFloatField(line, at, QStringLiteral("Setting Value No.") + QString::number(i)));
  const QString label = ReadTextField(line, at + 1, QStringLiteral("Setting Label No.") + QString::number(i));
  if (!MsInsertSorted(FItems, {v, MsLabelCut(label)}, MsLabelKey))
    AddError(QStringLiteral("Setting value (") + MsText(v) +
                 QStringLiteral(") failed test: Duplicate values are not allowed."),
             FieldError);
}

void TMsSetting_Label::WriteItemText(int index, QStringList &fields) const {
  fields << MsText(FItems[size_t(index)].Value) << DoubleQuoteStr(FItems[size_t(index)].Label);
}

void TMsSetting_Label::ReadItemBlob(const QByteArray &blob, int offset) {
  TMsLabelItem item;
  ReadSingleFromBlob(blob, item.Value, offset);
  const int length = std::min<int>(uint8_t(blob.at(offset + 4)), LabelWidth);
  item.Label = FromWindows1252(blob.constData() + offset + 5, length);
  MsInsertSorted(FItems, item, MsLabelKey);
}

void TMsSetting_Label::WriteItemBlob(int index, QByteArray &blob, int offset) const {
  const QByteArray text = ToWindows1252(FItems[size_t(index)].Label).left(LabelWidth);
  QByteArray bytes(ItemBlobSize(), '\0');
  WriteSingleToBlob(bytes, FItems[size_t(index)].Value, 0);
  bytes[4] = char(text.size());
  std::copy(text.begin(), text.end(), bytes.begin() + 5);
  WriteBlobBytes(blob, bytes.constData(), int(bytes.size()), offset);
}

// --- TMsSetting_Fixed ---

TMsSetting_Fixed::TMsSetting_Fixed(int quantityKind) : TMsSetting(quantityKind) {
  FTypeName = QStringLiteral("Fixed");
  SetDefaultValue(1);
}

void TMsSetting_Fixed::ReadFromText(const TDelimitedString &line, int d) {
  ReadCommonText(line, d);
  FMinimum = FDefault;
  FMaximum = FDefault;
  if (!MsFileOlderThan(FImportFileVersion, MsVersionWithDisplayAbsolute))
    SetIncludeInSchedule(ReadBooleanField(line, d + FBaseFieldCount, QStringLiteral("Include in schedule")));
}

void TMsSetting_Fixed::SetDefaultValue(float value) {
  TMsSetting::SetDefaultValue(value);
  FMinimum = value;
  FMaximum = value;
}

void TMsSetting_Fixed::SetIncludeInSchedule(bool value) { FIncludeInSchedule = value ? 1 : 0; }

bool TMsSetting_Fixed::GetIncludeInSchedule() const {
  if (FIncludeInSchedule == IncludeNotSet)
    return FQuantityKind != MsTimeQuantity;
  return FIncludeInSchedule != 0;
}

void TMsSetting_Fixed::LoadFromBlobField(const QByteArray &blob, int &offset) {
  TMsSetting::LoadFromBlobField(blob, offset);
  FMinimum = FDefault;
  FMaximum = FDefault;
}

void TMsSetting_Fixed::BuildValueList() {
  TMsSetting::BuildValueList();
  AddAllowedValue(FDefault);
}

QString TMsSetting_Fixed::WriteToText() const {
  QStringList fields = CommonTextFields();
  fields << BoolToTrueFalse(GetIncludeInSchedule());
  return fields.join(ListSeparator());
}

// --- Factory ---

std::unique_ptr<TMsSetting> CreateMsSetting(int settingType, int quantityKind) {
  switch (settingType) {
  case mstMultiRange:
    return std::make_unique<TMsSetting_MultiRange>(quantityKind);
  case mstEqualInterval:
    return std::make_unique<TMsSetting_EqualInterval>(quantityKind);
  case mstContinuous:
    return std::make_unique<TMsSetting_Continuous>(quantityKind);
  case mstUneven:
    return std::make_unique<TMsSetting_Uneven>(quantityKind);
  case mstLabel:
    return std::make_unique<TMsSetting_Label>(quantityKind);
  case mstFixed:
    return std::make_unique<TMsSetting_Fixed>(quantityKind);
  default:
    throw Exception(QStringLiteral("CreateMsSetting: Invalid setting type (%1)").arg(settingType));
  }
}
