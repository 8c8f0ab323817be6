/*
 * Keeps a protection device in memory as a tree, in which the device owns stages, a stage owns
 * curves, and both carry settings, and moves that tree to and from library table rows. Loading
 * starts at a key row and a device row, reads stage and curve rows in record order, then derives
 * the flags that depend on the finished tree. Saving numbers the rows so that loading can tell
 * which stage a curve belongs to. The same tree is walked to clone a device, list its differences
 * from an older one, and write it as delimited text or XML. Device classes fill in their own
 * fields through hooks that the shared load, save, compare, clone and output methods call.
 */
#include "protection/models/core/MsDevice.h"

#include "foundation/BlobRoutines.h"
#include "foundation/LibDBTables.h"
#include "foundation/LibraryReadScope.h"
#include "foundation/MarkupWriter.h"
#include "foundation/Utils.h"
#include "library/core/LibraryKeys.h"
#include "library/shared/ManufacturerList.h"
#include "network/core/ChangeLog.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QTextStream>
#include <QVariant>


namespace {

// Goes into the VERSION column of the key row and of each data row written here. Loading does not
// look at it.
constexpr double MsRowVersion = 13;
// Stage n is stored as record n and its curve c as record 100 * n + c, so curve 2 of stage 3 is
// record 302 and 302 / 100 gives stage 3 back. This holds while stage and curve numbers stay below
// 100: a curve 100 of stage 1 would become record 200 and be read as belonging to stage 2.
constexpr int MsCurveRowsPerStage = 100;
// Upper end of the stage and curve record numbers, used both for the cursor range and for the
// check on each row.
constexpr int MsLastRecNumber = 32767;

TField &MsField(TDataSet &row, const char *name) { return row.FieldByName(name); }

int MsInt(TDataSet &row, const char *name) { return MsField(row, name).AsInteger(); }

float MsReal(TDataSet &row, const char *name) { return float(MsField(row, name).AsFloat()); }

// Flags kept in integer and real columns as 1 and 0.
double MsFlag(bool b) { return b ? 1.0 : 0.0; }

QString MsQuoted(const QString &text) { return DoubleQuoteStr(text); }

// Joins without quoting or escaping, so text fields have to pass through MsQuoted first.
QString MsLine(const QStringList &fields) { return fields.join(ListSeparator()); }

QString MsYesNo(bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); }

// WriteToText indexes this array with the curve type, so the order must follow the curve type
// constants. A new type needs its entry at the matching position, with ctInstantaneous staying the
// highest one that SetCurveType accepts.
const char *const MsCurveKeywords[] = {"MS_CurveMP",  "MS_CurveIECSI", "MS_CurveIECEI",     "MS_CurveIECVI",
                                       "MS_CurveIECLTD", "MS_CurveIEC", "MS_CurveEQU", "MS_CurveDT",
                                       "MS_CurveDTGradient", "MS_CurveInstantaneous"};

} // namespace

// --- TMsBase ---

TMsBase::TMsBase(int number, int quantityKind)
    : FSetting(std::make_unique<TMsSetting_EqualInterval>(quantityKind)), FQuantityKind(quantityKind) {
  SetNumber(number);
}

TMsBase::~TMsBase() = default;

// Numbers are one-based because record numbers and pick-up sources are built on them; record 0
// belongs to the device itself. A number below 1 throws and leaves the old one in place.
void TMsBase::SetNumber(int number) {
  if (number < 1)
    throw EMsBase(QStringLiteral("TMsBase.SetNumber: Invalid number (%1).").arg(number));
  FNumber = number;
}

// Does nothing when the type already fits, so the existing object and its values survive.
// Otherwise the object is replaced, and a reference taken earlier to the old setting no longer
// holds.
void TMsBase::ChangeSettingType(std::unique_ptr<TMsSetting> &setting, int newType, int quantityKind) {
  std::unique_ptr<TMsSetting> old;
  if (setting) {
    if (setting->SettingType() == newType)
      return;
    // The old setting is parked in a local so that it outlives the replacement and can still serve
    // as the source for Assign.
    old = std::move(setting);
  }
  setting = CreateMsSetting(newType, quantityKind);
  if (old)
    setting->Assign(*old);
}

void TMsBase::SetSettingType(int type) { ChangeSettingType(FSetting, type, FQuantityKind); }

// The type is switched before the setting is assigned, so both settings are of the same type when
// values are copied. The number is copied too, which leaves the target with the number of its
// source. The quantity kind stays that of the target.
void TMsBase::Assign(const TMsBase &other) {
  if (&other == this)
    return;
  FNumber = other.FNumber;
  Name = other.Name;
  SetSettingType(other.GetSettingType());
  FSetting->Assign(*other.FSetting);
  FCompareSetting = other.FCompareSetting;
}

// Derived classes set FCompareSetting before calling this, which decides whether the setting takes
// part at all. A null old item throws, so code after this call in an override can rely on having
// one.
void TMsBase::Compare(const TMsBase *oldItem, QStringList &list) {
  if (oldItem == nullptr)
    throw EMsBase(QStringLiteral("TMsBase.Compare: OrgMsBase set Nil"));
  if (!FSetting || !oldItem->FSetting)
    throw EMsBase(QStringLiteral("TMsBase.Compare: Setting has not been assigned"));
  LogStringChange(Name, oldItem->Name, QStringLiteral("Name"), list);
  if (!FCompareSetting)
    return;
  // Setting values are compared within one type only; when the types differ, the change of type is
  // the entry that gets logged.
  LogIntegerChange(GetSettingType(), oldItem->GetSettingType(), QStringLiteral("Setting type"), list);
  if (GetSettingType() == oldItem->GetSettingType())
    FSetting->Compare(oldItem->FSetting.get(), list);
}

// The setting type must be known first, because the setting object created for it is the one that
// decodes the blob. EXTRADATA1 holds the name followed directly by the setting, so the length of
// the name gives the offset of the setting.
void TMsBase::LoadFromRecord(TDataSet &row) {
  SetSettingType(MsInt(row, "INTVAL3"));
  const QByteArray blob = MsField(row, "EXTRADATA1").AsBytes();
  int offset = ReadStringFromBlob(blob, Name, 0);
  FSetting->LoadFromBlobField(blob, offset);
}

// Must keep the order that LoadFromRecord expects: the type in its own column, then name and
// setting back to back in one blob.
void TMsBase::SaveToRecord(TDataSet &row) {
  MsField(row, "INTVAL3").SetAsInteger(GetSettingType());
  QByteArray blob;
  int offset = WriteStringToBlob(blob, Name, 0);
  FSetting->SaveToBlobField(blob, offset);
  MsField(row, "EXTRADATA1").SetAsBytes(blob);
}

// --- TMsBaseColl ---

TMsBaseColl::TMsBaseColl(int maxItems, const QString &prefix, TCreate create)
    : TqvBaseColl(maxItems, maxItems), FPrefix(prefix), FCreate(std::move(create)) {}

// The name takes the lowest free suffix while the number follows the count, so the two can differ.
// With Stage1 and Stage3 present, the new item is named Stage2 but gets number 3.
TMsBase *TMsBaseColl::AddNew() {
  int free = 1;
  while (Exists(FPrefix + QString::number(free)))
    ++free;
  std::unique_ptr<TMsBase> item = FCreate(Count() + 1);
  item->Name = FPrefix + QString::number(free);
  return AddItem(std::move(item));
}

// Ignores case and returns the first match, or null when no item has the name.
TMsBase *TMsBaseColl::FindByName(const QString &name) const {
  for (int i = 0; i < Count(); ++i) {
    if (GetItem(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
      return GetItem(i);
  }
  return nullptr;
}

// Restores the rule that an item's number is its index plus one, which the record numbers written
// to the library rely on.
void TMsBaseColl::Renumber() {
  for (int i = 0; i < Count(); ++i)
    GetItem(i)->SetNumber(i + 1);
}

// Takes the one-based number, not the index. The items behind the gap move up, so they need new
// numbers.
void TMsBaseColl::DeleteNumber(int number) {
  DeleteItem(number - 1);
  Renumber();
}

// Both indices are checked before anything moves, so a bad one cannot leave the list half changed.
void TMsBaseColl::Swap(int i, int j) {
  CheckIndex(i);
  CheckIndex(j);
  if (i == j)
    return;
  const int low = std::min(i, j);
  const int high = std::max(i, j);
  // Exchanges two items with two moves. For A B C D with low 0 and high 2, the first move gives B
  // C A D. Item C has slipped to index 1, which is high - 1, and moving it to 0 gives C B A D.
  MoveItem(low, high);
  MoveItem(high - 1, low);
  Renumber();
}

// Moving up means towards a lower number. At either end the call does nothing: number 1 moved up
// would need index -1.
void TMsBaseColl::MoveNumber(int number, bool up) {
  const int index = number - 1;
  const int other = up ? index - 1 : index + 1;
  if (other < 0 || other >= Count())
    return;
  Swap(index, other);
}

// --- TMsCurve ---

TMsCurve::TMsCurve(int number)
    : TMsBase(number, MsTimeQuantity), FCurrentSetting(std::make_unique<TMsSetting_EqualInterval>(MsCurrentQuantity)),
      FCurve(CreateCurve(ctIecSI)) {}

// Changing the type replaces the curve object and drops its parameters, while setting the same
// type again keeps them. The range check also keeps the type usable as an index into
// MsCurveKeywords.
void TMsCurve::SetCurveType(int type) {
  if (type < 0 || type > ctInstantaneous)
    throw EMsBase(QStringLiteral("Invalid curve type."));
  if (GetCurveType() != type)
    FCurve = CreateCurve(type);
  // The flag goes to the time setting object in place at this moment. Loading and Assign therefore
  // settle the setting type before they set the curve type.
  FSetting->SetZeroAllowed(type == ctDefiniteTime);
}

void TMsCurve::SetCurrentSettingType(int type) { ChangeSettingType(FCurrentSetting, type, MsCurrentQuantity); }

// The class is checked before anything is copied, so a wrong source throws and leaves this curve
// unchanged.
void TMsCurve::Assign(const TMsBase &other) {
  const auto *curve = dynamic_cast<const TMsCurve *>(&other);
  if (curve == nullptr)
    throw EMsBase(QStringLiteral("TMsCurve.Assign: AMsBase must be a TMsCurve object"));
  if (curve == this)
    return;
  TMsBase::Assign(other);
  SetCurrentSettingType(curve->GetCurrentSettingType());
  FCurrentSetting->Assign(*curve->FCurrentSetting);
  // The curve type comes first, so that the curve object receiving the parameters is of the same
  // type as the source.
  SetCurveType(curve->GetCurveType());
  FCurve->Assign(*curve->FCurve);
}

// An instantaneous curve keeps its time setting out of the comparison, just as WriteToText leaves
// it out of the text. The flag has to be set before the base method runs, since that is where it
// is read.
void TMsCurve::Compare(const TMsBase *oldItem, QStringList &list) {
  FCompareSetting = GetCurveType() != ctInstantaneous;
  TMsBase::Compare(oldItem, list);
  const auto *old = dynamic_cast<const TMsCurve *>(oldItem);
  if (old == nullptr)
    return;
  LogIntegerChange(GetCurveType(), old->GetCurveType(), QStringLiteral("Type of curve"), list);
  // Parameters of two different curve types are not compared; the change of type above stands for
  // them.
  if (GetCurveType() == old->GetCurveType())
    FCurve->Compare(*old->FCurve, list);
  FCurrentSetting->Compare(old->FCurrentSetting.get(), list);
}

// EXTRADATA2 holds the curve's own data, then an integer marker, then the current setting. The
// curve reports through bytes how long its part is. When the row has no current setting, the early
// returns leave the one that LoadStagesAndCurves copied from the stage.
void TMsCurve::LoadFromRecord(TDataSet &row) {
  TMsBase::LoadFromRecord(row);
  SetCurveType(MsInt(row, "INTVAL1"));
  int bytes = 0;
  FCurve->LoadFromLibrary(row, bytes);
  if (MsField(row, "REALVAL30").IsNull())
    return;
  const QByteArray blob = MsField(row, "EXTRADATA2").AsBytes();
  // A blob that ends with the curve's own data has no room for the marker, so reading on would run
  // past its end.
  if (blob.size() < bytes + SizeOfInteger)
    return;
  int32_t present = 0;
  ReadIntegerFromBlob(blob, present, bytes);
  // A marker below 1 means that no current setting follows.
  if (present < 1)
    return;
  SetCurrentSettingType(int(MsField(row, "REALVAL30").AsFloat()));
  int offset = bytes + SizeOfInteger;
  FCurrentSetting->LoadFromBlobField(blob, offset);
}

// The curve writes its part into EXTRADATA2 first. That part is then read back, extended with the
// marker and the current setting, and stored again, so SaveToLibrary has to run before the blob is
// fetched.
void TMsCurve::SaveToRecord(TDataSet &row) {
  TMsBase::SaveToRecord(row);
  int bytes = 0;
  FCurve->SaveToLibrary(row, bytes);
  MsField(row, "REALVAL30").SetAsFloat(GetCurrentSettingType());
  QByteArray blob = MsField(row, "EXTRADATA2").ReadBlob(0, bytes);
  // Pads with zeros when the field returned fewer bytes than the curve reported, so the marker
  // lands exactly at the offset where loading looks for it. With 40 bytes reported and 32
  // returned, 8 zeros are added.
  blob.append(QByteArray(bytes - blob.size(), '\0'));
  // The value 1 is the marker that LoadFromRecord tests before it reads the setting behind it.
  int offset = bytes + WriteIntegerToBlob(blob, 1, bytes);
  FCurrentSetting->SaveToBlobField(blob, offset);
  MsField(row, "EXTRADATA2").SetAsBytes(blob);
}

void TMsCurve::WriteXml(QTextStream &file, int level) const {
  file << MarkupOpenTag(level, QStringLiteral("ms_curve")) << '\n';
  file << XmlTextElement(level + 1, QStringLiteral("curvename"), Name) << '\n';
  file << MarkupCloseTag(level, QStringLiteral("ms_curve")) << '\n';
}

// --- TMsStage ---

TMsStage::TMsStage(int number)
    : TMsBase(number, MsCurrentQuantity),
      FCurves(MaxCurves, QStringLiteral("Curve"), [](int n) { return std::make_unique<TMsCurve>(n); }) {
  FSetting->SetSettingLabel(FCurrentSettingLabel);
}

// Zero, negative values and NaN all count as no limit; the negated test is what catches NaN, for
// which value <= 0 would be false.
void TMsStage::SetCurrentLimit(float value) {
  if (!(value > 0)) {
    SetHasCurrentLimit(false);
    return;
  }
  FCurrentLimit = value;
  FHasCurrentLimit = true;
}

// Follows the same rule as the current limit, but clearing the time also clears the current limit
// through SetHasMinOperatingTime.
void TMsStage::SetMinOperatingTime(float value) {
  if (!(value > 0)) {
    SetHasMinOperatingTime(false);
    return;
  }
  FMinOperatingTime = value;
  FHasMinOperatingTime = true;
}

// Without the flag the value is held at 0, so saving and comparing need only look at the value.
void TMsStage::SetHasCurrentLimit(bool value) {
  FHasCurrentLimit = value;
  if (!value)
    FCurrentLimit = 0;
}

// Taking away the minimum operating time takes the current limit with it. Callers that set both
// must therefore set the time first.
void TMsStage::SetHasMinOperatingTime(bool value) {
  FHasMinOperatingTime = value;
  if (value)
    return;
  FMinOperatingTime = 0;
  SetHasCurrentLimit(false);
}

// Switching on reshapes the stage: it can no longer be disabled, loses its minimum time and
// current limit, and uses its first curve as a definite time curve that does not operate.
// Switching off clears just the flag and does not bring the earlier values back.
void TMsStage::SetIsPickupMultiplier(bool value) {
  if (value == FPickupMultiplier)
    return;
  FPickupMultiplier = value;
  if (!value)
    return;
  CanBeDisabled = false;
  SetHasMinOperatingTime(false);
  DefaultCurve = 0;
  // A stage without curves gets one here, because the steps below need a first curve to work on.
  TMsCurve *first = FCurves.Count() > 0 ? GetCurve(0) : static_cast<TMsCurve *>(FCurves.AddNew());
  first->SetCurveType(ctDefiniteTime);
  first->SetSettingType(mstEqualInterval);
  // The cast relies on the line before it, which has made the time setting an equal interval one.
  static_cast<TMsSetting_EqualInterval &>(first->TimeSetting()).SetNoOperation();
}

// Works the flag out from the curves, since SaveToRecord does not store it. It holds for exactly
// one curve, of definite time type, with an equal interval time setting whose minimum reaches
// NoOperationTime. The curves must already be loaded when this is called.
void TMsStage::UpdateIsPickupMultiplier() {
  bool flag = false;
  if (FCurves.Count() == 1) {
    TMsCurve *curve = GetCurve(0);
    flag = curve->GetCurveType() == ctDefiniteTime && curve->GetSettingType() == mstEqualInterval &&
           curve->TimeSetting().Minimum() >= float(NoOperationTime);
  }
  FPickupMultiplier = flag;
}

// The label is held both by the stage and by its setting. Changing it here keeps the two alike.
void TMsStage::SetCurrentSettingLabel(const QString &label) {
  FCurrentSettingLabel = label;
  FSetting->SetSettingLabel(label);
}

// Copies the stage together with its curves. The pick-up multiplier flag is copied directly
// instead of going through its setter, which would reshape the first curve.
void TMsStage::Assign(const TMsBase &other) {
  const auto *stage = dynamic_cast<const TMsStage *>(&other);
  if (stage == nullptr)
    throw EMsBase(QStringLiteral("TMsStage.Assign: AMsBase must be a TMsStage object"));
  if (stage == this)
    return;
  TMsBase::Assign(other);
  SetCurrentSettingLabel(stage->FCurrentSettingLabel);
  TimeSettingLabel = stage->TimeSettingLabel;
  DefaultCurve = stage->DefaultCurve;
  PickupSource = stage->PickupSource;
  CanBeDisabled = stage->CanBeDisabled;
  FCurrentLimit = stage->FCurrentLimit;
  FHasCurrentLimit = stage->FHasCurrentLimit;
  FMinOperatingTime = stage->FMinOperatingTime;
  FHasMinOperatingTime = stage->FHasMinOperatingTime;
  FPickupMultiplier = stage->FPickupMultiplier;
  // The check for self-assignment above matters here, as clearing would otherwise empty the
  // source. Each curve made by AddNew gets a generated name and number, which Assign then replaces
  // with those of the source.
  FCurves.Clear();
  for (int i = 0; i < stage->FCurves.Count(); ++i)
    FCurves.AddNew()->Assign(*stage->GetCurve(i));
}

// Logs the number of curves but not their contents; ListDifferences of the device compares the
// curves pair by pair.
void TMsStage::Compare(const TMsBase *oldItem, QStringList &list) {
  FCompareSetting = true;
  TMsBase::Compare(oldItem, list);
  const auto *old = dynamic_cast<const TMsStage *>(oldItem);
  if (old == nullptr)
    return;
  LogIntegerChange(PickupSource, old->PickupSource, QStringLiteral("Pick-up"), list);
  LogStringChange(FCurrentSettingLabel, old->FCurrentSettingLabel, QStringLiteral("Current setting label"), list);
  LogStringChange(TimeSettingLabel, old->TimeSettingLabel, QStringLiteral("Time setting label"), list);
  LogIntegerChange(DefaultCurve, old->DefaultCurve, QStringLiteral("Default curve"), list);
  LogBooleanChange(CanBeDisabled, old->CanBeDisabled, QStringLiteral("Stage can be disabled"), list);
  LogFloatChange(QStringLiteral("Minimum operating time"), list, FMinOperatingTime, old->FMinOperatingTime);
  LogFloatChange(QStringLiteral("Current limit"), list, FCurrentLimit, old->FCurrentLimit);
  LogIntegerChange(FCurves.Count(), old->FCurves.Count(), QStringLiteral("Number of curves"), list);
}

void TMsStage::LoadFromRecord(TDataSet &row) {
  TMsBase::LoadFromRecord(row);
  PickupSource = MsInt(row, "INTVAL1");
  DefaultCurve = MsInt(row, "INTVAL2");
  // A null column counts as true, and so does any value other than 0, which covers the -1 that
  // SaveToRecord writes.
  CanBeDisabled = MsField(row, "REALVAL1").IsNull() || MsField(row, "REALVAL1").AsFloat() != 0;
  // The time has to come before the limit. With a stored time of 0 and a limit of 5, this order
  // ends with limit 5, while the reverse would set 5 and then clear it together with the time.
  SetMinOperatingTime(MsReal(row, "REALVAL2"));
  SetCurrentLimit(MsReal(row, "REALVAL3"));
  const QByteArray labels = MsField(row, "EXTRADATA2").AsBytes();
  QString currentLabel;
  QString timeLabel;
  int offset = 0;
  // The labels are optional: one is read only if at least the size of an integer is left in the
  // blob at its offset.
  if (labels.size() >= SizeOfInteger)
    offset += ReadStringFromBlob(labels, currentLabel, offset);
  if (labels.size() >= offset + SizeOfInteger)
    ReadStringFromBlob(labels, timeLabel, offset);
  SetCurrentSettingLabel(currentLabel);
  // A missing or empty time label leaves the present one standing, whereas the current label above
  // is replaced even by an empty one.
  if (!timeLabel.isEmpty())
    TimeSettingLabel = timeLabel;
}

void TMsStage::SaveToRecord(TDataSet &row) {
  TMsBase::SaveToRecord(row);
  MsField(row, "INTVAL1").SetAsInteger(PickupSource);
  MsField(row, "INTVAL2").SetAsInteger(DefaultCurve);
  // The count is informative for readers of the table; LoadFromRecord does not use it, and loading
  // counts the curve rows it meets instead.
  MsField(row, "INTVAL4").SetAsInteger(FCurves.Count());
  MsField(row, "REALVAL1").SetAsFloat(CanBeDisabled ? -1.0 : 0.0);
  MsField(row, "REALVAL2").SetAsFloat(FMinOperatingTime);
  MsField(row, "REALVAL3").SetAsFloat(FCurrentLimit);
  QByteArray labels;
  // The returned length of the first label is the offset of the second, in the order in which
  // LoadFromRecord reads them.
  const int offset = WriteStringToBlob(labels, FCurrentSettingLabel, 0);
  WriteStringToBlob(labels, TimeSettingLabel, offset);
  MsField(row, "EXTRADATA2").SetAsBytes(labels);
}

// The device is passed in because a pick-up source may be the number of another stage, whose name
// only the device can look up.
void TMsStage::WriteXml(QTextStream &file, int level, const TMsDevice &device) const {
  const int in = level + 1;
  file << MarkupOpenTag(level, QStringLiteral("ms_stage")) << '\n';
  file << XmlTextElement(in, QStringLiteral("stagename"), Name) << '\n';
  file << XmlTextElement(in, QStringLiteral("pickup"), device.PickupText(PickupSource)) << '\n';
  // DefaultCurve is a zero-based index, so the stage must hold a curve at that position before it
  // is written out.
  file << XmlTextElement(in, QStringLiteral("defaultcurve"), FCurves.GetItem(DefaultCurve)->Name) << '\n';
  file << XmlTextElement(in, QStringLiteral("cslabel"), FCurrentSettingLabel) << '\n';
  file << XmlTextElement(in, QStringLiteral("tslabel"), TimeSettingLabel) << '\n';
  file << XmlTextElement(in, QStringLiteral("canbedisabled"), CanBeDisabled ? QStringLiteral("true")
                                                                             : QStringLiteral("false"))
       << '\n';
  file << XmlRealElement(in, QStringLiteral("minoptime"), QString(), FMinOperatingTime) << '\n';
  file << XmlRealElement(in, QStringLiteral("currentlimit"), QString(), FCurrentLimit) << '\n';
  file << MarkupOpenTag(in, QStringLiteral("ms_curves")) << '\n';
  file << XmlIntegerElement(in + 1, QStringLiteral("numcurves"), FCurves.Count()) << '\n';
  for (int i = 0; i < FCurves.Count(); ++i)
    GetCurve(i)->WriteXml(file, in + 1);
  file << MarkupCloseTag(in, QStringLiteral("ms_curves")) << '\n';
  file << MarkupCloseTag(level, QStringLiteral("ms_stage")) << '\n';
}

// --- TMsDevice ---

TMsDevice::TMsDevice(int subclass, bool withManufacturerList)
    : FStages(MaxStages, QStringLiteral("Stage"), [](int n) { return std::make_unique<TMsStage>(n); }),
      FSubclass(subclass) {
  // Without the list, loading leaves Manufacturer alone and saving does not write it to the row.
  if (!withManufacturerList)
    return;
  FManufacturerList = std::make_unique<TManufacturerList>();
  FManufacturerList->Load(MsDeviceTypeCode, subclass);
}

TMsDevice::~TMsDevice() = default;

// The pattern tries the two-character break first, so "\r\n" gives one line break and not two.
// Splitting an empty text yields one empty line, which is removed so that an empty memo has no
// lines.
void TMsDevice::SetMemo(const QString &text) {
  static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\n|\r"));
  Memo = text.split(lineBreaks);
  if (text.isEmpty())
    Memo.clear();
}

// Beyond the three fixed sources, the value is a one-based stage number: 2 means the stage at
// index 1. The text is then that stage's name, so it follows a renamed stage.
QString TMsDevice::PickupText(int source) const {
  switch (source) {
  case MsPickupBaseCurrentMultiplier:
    return QStringLiteral("MS_PickupBCM");
  case MsPickupFixed:
    return QStringLiteral("MS_PickupFixed");
  case MsPickupDevice:
    return QStringLiteral("MS_PickupDevice");
  default:
    return FStages.GetItem(source - 1)->Name;
  }
}

// Opens the library, finds the key and loads from the two tables. The tables are closed whether
// loading succeeds or throws; a failed opening throws before that part begins.
void TMsDevice::LoadFromLibraryKey(const QString &libraryName, const QString &libraryFolder, int keyId,
                                   int keyVersion) {
  TLibDBTables library;
  if (!library.OpenLibraryTables(libraryName, libraryFolder, false, true, false, false))
    throw EMsDevice(QStringLiteral("TMsDevice.LoadFromLibraryKey: library %1 could not be opened.").arg(libraryName));
  try {
    if (!library.LocateKeyRecord(keyId, keyVersion, 0))
      throw EMsDevice(QStringLiteral("TMsDevice.LoadFromLibraryKey: library %1 holds no key %2 version %3.")
                          .arg(libraryName)
                          .arg(keyId)
                          .arg(keyVersion));
    LoadFromLibrary(library.KeyTable(), library.DataTable(), keyVersion, keyId);
  } catch (...) {
    // Closes the tables before passing the exception on, as the normal close below is not reached
    // in that case.
    library.CloseLibraryTables();
    throw;
  }
  library.CloseLibraryTables();
}

// The data table must already stand on the device row. The version comes before the key id here,
// the reverse of LoadFromLibraryKey, and as both are integers the compiler does not notice a swap.
void TMsDevice::LoadFromLibrary(TDataSet &keyRow, TTable &dataRow, int keyVersion, int keyId) {
  // A cursor of its own on the same table, so the caller's row stays where it is; a pass over
  // many keys keeps one open.
  const TSecondCursor cursor(dataRow, "device stages");
  TTable &rows = *cursor;
  // Starting at record 1 leaves out record 0, the device row, which is passed on separately.
  rows.SetRange({keyId, keyVersion, 1}, {keyId, keyVersion, MsLastRecNumber});
  LoadFromRows(keyRow, dataRow, rows, keyVersion, keyId);
}

// Key and version are stored first because the error raised for a stray curve row names the key.
// Stages and curves follow, then the flags derived from them, and last the fields of the device
// class.
void TMsDevice::LoadFromRows(TDataSet &keyRow, TDataSet &dataRow, TDataSet &stageRows, int keyVersion, int keyId) {
  KeyId = keyId;
  KeyVersion = keyVersion;
  DeviceName = MsField(keyRow, "KEYNAME").AsString();
  Description = MsField(keyRow, "DESCRIPTION").AsString();
  SetMemo(MsField(keyRow, "KEYMEMO").AsString());
  StartId = MsField(keyRow, "START_ID").AsString();
  StartDate = MsField(keyRow, "STARTDATE").AsDate();
  EarthElement = MsInt(dataRow, "INTVAL5") == 1;
  PhaseElement = MsInt(dataRow, "INTVAL2") == 1;
  // A null column counts as interlocked, while a stored value has to be exactly 1.
  InterlockedStages = MsField(dataRow, "REALVAL3").IsNull() || MsField(dataRow, "REALVAL3").AsFloat() == 1;
  InterlockingCanBeChanged = MsField(dataRow, "REALVAL4").AsFloat() == 1;
  if (FManufacturerList)
    FManufacturerList->GetNameFromRecord(dataRow, Manufacturer);
  LoadStagesAndCurves(stageRows);
  FixStageFlags();
  LoadSubclassFields(dataRow);
}

// Rows must arrive in rising record number, so that the stages, numbered below 100, exist before
// their curves. Rows of another type or subclass are skipped, so FSubclass has to be right
// beforehand.
void TMsDevice::LoadStagesAndCurves(TDataSet &rows) {
  FStages.Clear();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    if (MsInt(rows, "TYPECODE") != MsDeviceTypeCode || MsInt(rows, "SUBCLASS") != FSubclass)
      continue;
    const int recNumber = MsInt(rows, "RECNUMBER");
    if (recNumber < 1 || recNumber > MsLastRecNumber)
      continue;
    // Stages are numbered in the order they arrive, not by their record number. Rows 1 and 3
    // become stages 1 and 2.
    if (recNumber < MsCurveRowsPerStage) {
      FStages.AddNew()->LoadFromRecord(rows);
      continue;
    }
    // Integer division gives the stage: record 203 belongs to stage 2, at index 1. The remainder
    // is not used, so curves are numbered in the order they arrive.
    const int stageNumber = recNumber / MsCurveRowsPerStage;
    // Stops the load instead of attaching the curve to a wrong stage. With two stages loaded,
    // record 301 asks for stage 3 and throws.
    if (stageNumber > FStages.Count())
      throw EMsDevice(QStringLiteral("TMsDevice.LoadStagesAndCurves: curve row %1 of key %2 has no stage %3.")
                          .arg(recNumber)
                          .arg(KeyId)
                          .arg(stageNumber));
    TMsStage *stage = GetStage(stageNumber - 1);
    auto *curve = static_cast<TMsCurve *>(stage->Curves().AddNew());
    // The curve starts with a copy of the stage's setting as its current setting. LoadFromRecord
    // replaces it only when the row carries one of its own, so this must come before that call.
    curve->SetCurrentSettingType(stage->GetSettingType());
    curve->CurrentSetting().Assign(stage->Setting());
    curve->TimeSetting().SetSettingLabel(stage->TimeSettingLabel);
    curve->LoadFromRecord(rows);
  }
}

// Needs the whole tree, since a stage may be picked up from any other. A stage that serves as
// pick-up source cannot be disabled: if stage 2 has PickupSource 1, stage 1 loses the flag
// whatever its row said.
void TMsDevice::FixStageFlags() {
  for (int i = 0; i < FStages.Count(); ++i) {
    TMsStage *stage = GetStage(i);
    stage->UpdateIsPickupMultiplier();
    if (!stage->CanBeDisabled)
      continue;
    for (int j = 0; j < FStages.Count(); ++j) {
      if (GetStage(j)->PickupSource == i + 1)
        stage->CanBeDisabled = false;
    }
  }
}

// Start id and start date come from the caller, not from the members of the same meaning. Key id
// and version must be set beforehand, as 0 is taken as not set and throws before the table is
// touched.
void TMsDevice::WriteToLibKeyTable(const QString &startId, TTable &keys, const QDate &startDate,
                                   const TLibraryWriter &writer) {
  if (KeyId == 0)
    throw EMsDevice(QStringLiteral("TMsDevice.WriteToLibKeyTable: KeyID has not been set."));
  if (KeyVersion == 0)
    throw EMsDevice(QStringLiteral("TMsDevice.WriteToLibKeyTable: KeyVersion has not been set."));
  // A row the caller has already put into edit or insert state is used as it is; a row that is
  // merely being browsed is switched to editing first.
  if (keys.State() == TDataSetState::dsBrowse)
    keys.Edit();
  MsField(keys, "KEYID").SetAsInteger(KeyId);
  MsField(keys, "KEYSTATUS").SetAsInteger(0);
  MsField(keys, "TYPECODE").SetAsInteger(MsDeviceTypeCode);
  MsField(keys, "SUBCLASS").SetAsInteger(FSubclass);
  MsField(keys, "STARTDATE").SetAsDate(startDate);
  MsField(keys, "START_ID").SetAsString(startId);
  MsField(keys, "RECDATE").SetAsDate(writer.Today);
  MsField(keys, "CHANGE_ID").SetAsString(writer.UserName);
  MsField(keys, "VERSION").SetAsFloat(MsRowVersion);
  MsField(keys, "KEYNAME").SetAsString(DeviceName);
  MsField(keys, "DESCRIPTION").SetAsString(Description);
  MsField(keys, "CURRENT_VERSION").SetAsInteger(KeyVersion);
  MsField(keys, "DOSLIBNAME").SetAsString(QString());
  MsField(keys, "DOSLIBKEY").SetAsString(QString());
  MsField(keys, "KEYMEMO").SetAsString(GetMemo());
  keys.Post();
}

// Gives each data row its identity. The record number decides on loading whether the row is read
// as a stage or as a curve.
void TMsDevice::WriteRowKey(TTable &data, int recNumber, const TLibraryWriter &writer) const {
  SetLibraryDataKeyFields(data, KeyId, KeyVersion, recNumber, MsDeviceTypeCode, FSubclass, writer);
  MsField(data, "VERSION").SetAsFloat(MsRowVersion);
}

// Writes the device into the current row as record 0, then appends every stage, each followed by
// its curves. Rows already stored under the same key and version are not removed here.
void TMsDevice::WriteToLibDataTable(TTable &data, const TLibraryWriter &writer) {
  if (KeyId == 0)
    throw EMsDevice(QStringLiteral("TMsDevice.WriteToLibDataTable: KeyID has not been set."));
  if (KeyVersion == 0)
    throw EMsDevice(QStringLiteral("TMsDevice.WriteToLibDataTable: KeyVersion has not been set."));
  if (data.State() == TDataSetState::dsBrowse)
    data.Edit();
  WriteRowKey(data, 0, writer);
  MsField(data, "INTVAL2").SetAsInteger(PhaseElement ? 1 : 0);
  MsField(data, "INTVAL5").SetAsInteger(EarthElement ? 1 : 0);
  MsField(data, "REALVAL3").SetAsFloat(MsFlag(InterlockedStages));
  MsField(data, "REALVAL4").SetAsFloat(MsFlag(InterlockingCanBeChanged));
  if (FManufacturerList)
    FManufacturerList->SetRecordFromName(data, Manufacturer);
  // The device class adds its columns to the same row, so this has to happen before the row is
  // posted.
  WriteSubclassFields(data);
  data.Post();
  for (int s = 0; s < FStages.Count(); ++s) {
    TMsStage *stage = GetStage(s);
    data.Append();
    WriteRowKey(data, stage->Number(), writer);
    stage->SaveToRecord(data);
    data.Post();
    for (int c = 0; c < stage->Curves().Count(); ++c) {
      data.Append();
      // The index c is zero-based, hence the + 1: the second curve of stage 2 gets 100 * 2 + 1 + 1
      // = 202.
      WriteRowKey(data, MsCurveRowsPerStage * stage->Number() + c + 1, writer);
      stage->GetCurve(c)->SaveToRecord(data);
      data.Post();
    }
  }
}

// Returns true when at least one change was logged. Headings are added whether or not anything
// differs, so they are counted and set against the lines added. One stage with one curve gives 3
// headings; 3 new lines mean no difference, 4 mean one. Lines already in the list do not count.
bool TMsDevice::ListDifferences(TMsDevice &oldDevice, QStringList &list) {
  const qsizetype start = list.size();
  int headers = 1;
  list << QStringLiteral("DEVICE DATA...");
  LogStringChange(DeviceName, oldDevice.DeviceName, QStringLiteral("Device name"), list);
  LogStringChange(Description, oldDevice.Description, QStringLiteral("Device desciption"), list);
  LogStringChange(GetMemo(), oldDevice.GetMemo(), QStringLiteral("Memo"), list);
  LogStringChange(Manufacturer, oldDevice.Manufacturer, QStringLiteral("Manufacturer"), list);
  LogIntegerChange(FStages.Count(), oldDevice.FStages.Count(), QStringLiteral("Number of stages"), list);
  LogBooleanChange(PhaseElement, oldDevice.PhaseElement, QStringLiteral("Phase element indicator"), list);
  LogBooleanChange(EarthElement, oldDevice.EarthElement, QStringLiteral("Earth element indicator"), list);
  LogBooleanChange(InterlockedStages, oldDevice.InterlockedStages, QStringLiteral("Interlocked stages indicator"),
                   list);
  LogBooleanChange(InterlockingCanBeChanged, oldDevice.InterlockingCanBeChanged,
                   QStringLiteral("Interlocking can be changed indicator"), list);
  CompareSubclass(oldDevice, list);
  // Pairs stages by position as far as both devices have them. Surplus stages show up through the
  // logged count alone, and the same goes for curves below.
  const int stages = std::min(FStages.Count(), oldDevice.FStages.Count());
  for (int s = 0; s < stages; ++s) {
    TMsStage *stage = GetStage(s);
    TMsStage *oldStage = oldDevice.GetStage(s);
    list << QStringLiteral("STAGE No.%1 DATA...").arg(stage->Number());
    ++headers;
    stage->Compare(oldStage, list);
    const int curves = std::min(stage->Curves().Count(), oldStage->Curves().Count());
    for (int c = 0; c < curves; ++c) {
      list << QStringLiteral("CURVE No.%1 DATA...").arg(stage->GetCurve(c)->Number());
      ++headers;
      stage->GetCurve(c)->Compare(oldStage->GetCurve(c), list);
    }
  }
  return list.size() - start > headers;
}

// CreateEmpty supplies an object of the same class, on which the later AssignSubclass relies. The
// subclass is copied as a plain field, and the stages bring their derived flags along, so
// FixStageFlags is not needed.
std::unique_ptr<TMsDevice> TMsDevice::Clone() const {
  std::unique_ptr<TMsDevice> copy = CreateEmpty();
  copy->FSubclass = FSubclass;
  copy->InterlockedStages = InterlockedStages;
  copy->InterlockingCanBeChanged = InterlockingCanBeChanged;
  copy->Manufacturer = Manufacturer;
  copy->Description = Description;
  copy->KeyId = KeyId;
  copy->KeyVersion = KeyVersion;
  copy->Memo = Memo;
  copy->DeviceName = DeviceName;
  copy->PhaseElement = PhaseElement;
  copy->EarthElement = EarthElement;
  copy->StartId = StartId;
  copy->StartDate = StartDate;
  for (int s = 0; s < FStages.Count(); ++s)
    copy->FStages.AddNew()->Assign(*GetStage(s));
  copy->AssignSubclass(*this);
  return copy;
}

// Writes one line for the device, then those of its class, then each stage followed by its curves.
// Stage and curve lines repeat the names of their owners, which ties them together in the flat
// text.
QString TMsDevice::WriteToText() const {
  QStringList lines;
  QStringList device = {MsQuoted(Manufacturer), BoolToTrueFalse(PhaseElement), BoolToTrueFalse(EarthElement),
                        BoolToTrueFalse(InterlockedStages), BoolToTrueFalse(InterlockingCanBeChanged)};
  lines << MsLine(device + WriteSubclassText());
  lines << WriteSubclassLines();
  const QString sep(ListSeparator());
  for (int s = 0; s < FStages.Count(); ++s) {
    const TMsStage *stage = GetStage(s);
    lines << MsLine({MsQuoted(QStringLiteral("MS_Stage")), MsQuoted(DeviceName), MsQuoted(stage->Name),
                     MsQuoted(PickupText(stage->PickupSource)),
                     MsQuoted(stage->Curves().GetItem(stage->DefaultCurve)->Name),
                     MsQuoted(stage->CurrentSettingLabel()), MsQuoted(stage->TimeSettingLabel),
                     BoolToTrueFalse(stage->CanBeDisabled), FloatToGeneral5(stage->MinOperatingTime()),
                     FloatToGeneral5(stage->CurrentLimit()), stage->Setting().WriteToText()});
    for (int c = 0; c < stage->Curves().Count(); ++c) {
      TMsCurve *curve = stage->GetCurve(c);
      const QStringList head = {MsQuoted(DeviceName), MsQuoted(stage->Name), MsQuoted(curve->Name)};
      // No separator is added between the names and the curve's own text, unlike before the time
      // setting below.
      QString line = MsLine(QStringList{MsQuoted(QString::fromLatin1(MsCurveKeywords[curve->GetCurveType()]))} + head) +
                     curve->Curve().WriteToText();
      if (curve->GetCurveType() != ctInstantaneous)
        line += sep + curve->TimeSetting().WriteToText();
      lines << line;
      // A separate line appears only where the curve's current setting departs from that of its
      // stage. A missing line therefore means that the stage's setting applies, matching what
      // loading does.
      if (curve->CurrentSetting().HasDifferences(stage->Setting()))
        lines << MsLine(QStringList{MsQuoted(QStringLiteral("MS_CurveCurrentSetting"))} + head +
                        QStringList{curve->CurrentSetting().WriteToText()});
    }
  }
  // The last line is ended with a line break as well, so further text can follow directly.
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Writes neither an enclosing element nor the device name, so the caller has to provide the
// element around it.
void TMsDevice::WriteXml(QTextStream &file, int level) const {
  file << XmlTextElement(level, QStringLiteral("manufacturer"), Manufacturer) << '\n';
  file << XmlTextElement(level, QStringLiteral("phelm"), MsYesNo(PhaseElement)) << '\n';
  file << XmlTextElement(level, QStringLiteral("ethelm"), MsYesNo(EarthElement)) << '\n';
  file << XmlTextElement(level, QStringLiteral("isinterlocked"), MsYesNo(InterlockedStages)) << '\n';
  file << XmlTextElement(level, QStringLiteral("interlockcanchange"), MsYesNo(InterlockingCanBeChanged)) << '\n';
  WriteSubclassXml(file, level);
  file << MarkupOpenTag(level, QStringLiteral("ms_stages")) << '\n';
  file << XmlIntegerElement(level + 1, QStringLiteral("numstages"), FStages.Count()) << '\n';
  for (int s = 0; s < FStages.Count(); ++s)
    GetStage(s)->WriteXml(file, level + 1, *this);
  file << MarkupCloseTag(level, QStringLiteral("ms_stages")) << '\n';
}

// --- TMsDevice_Relay ---

TMsDevice_Relay::TMsDevice_Relay(bool withManufacturerList) : TMsDevice(MsRelaySubclass, withManufacturerList) {}

std::unique_ptr<TMsDevice> TMsDevice_Relay::CreateEmpty() const { return std::make_unique<TMsDevice_Relay>(); }

// The cast is unchecked and relies on the source being a relay, which Clone ensures by creating
// the copy through CreateEmpty.
void TMsDevice_Relay::AssignSubclass(const TMsDevice &source) {
  const auto &relay = static_cast<const TMsDevice_Relay &>(source);
  DeviceRating = relay.DeviceRating;
  NumberOfElements = relay.NumberOfElements;
  Directional = relay.Directional;
  PolarisationVoltage = relay.PolarisationVoltage;
}

void TMsDevice_Relay::CompareSubclass(TMsDevice &oldDevice, QStringList &list) {
  const auto &old = static_cast<TMsDevice_Relay &>(oldDevice);
  LogFloatChange(QStringLiteral("Device rating"), list, DeviceRating, old.DeviceRating);
  LogIntegerChange(NumberOfElements, old.NumberOfElements, QStringLiteral("Number of elements"), list);
  LogBooleanChange(Directional, old.Directional, QStringLiteral("Directional indicator"), list);
  // The voltage counts only when both relays are directional. If just one is, the directional
  // entry above already reports the change.
  if (Directional && old.Directional)
    LogFloatChange(QStringLiteral("Polarisation voltage"), list, PolarisationVoltage, old.PolarisationVoltage);
}

// Shares the device row with WriteToLibDataTable, which uses INTVAL2, INTVAL5, REALVAL3 and
// REALVAL4. Columns chosen here must stay clear of those and match LoadSubclassFields.
void TMsDevice_Relay::WriteSubclassFields(TDataSet &row) {
  MsField(row, "REALVAL1").SetAsFloat(DeviceRating);
  MsField(row, "REALVAL2").SetAsFloat(PolarisationVoltage);
  MsField(row, "INTVAL3").SetAsInteger(NumberOfElements);
  MsField(row, "INTVAL4").SetAsInteger(Directional ? 1 : 0);
}

void TMsDevice_Relay::LoadSubclassFields(TDataSet &row) {
  DeviceRating = MsReal(row, "REALVAL1");
  PolarisationVoltage = MsReal(row, "REALVAL2");
  NumberOfElements = MsInt(row, "INTVAL3");
  Directional = MsInt(row, "INTVAL4") == 1;
}

// A relay that is not directional writes a placeholder for the voltage, so the line keeps the same
// number of fields.
QStringList TMsDevice_Relay::WriteSubclassText() const {
  return {FloatToGeneral5(DeviceRating), QString::number(NumberOfElements), BoolToTrueFalse(Directional),
          Directional ? FloatToGeneral5(PolarisationVoltage) : QStringLiteral("Qel_none")};
}

void TMsDevice_Relay::WriteSubclassXml(QTextStream &file, int level) const {
  file << XmlRealElement(level, QStringLiteral("rating"), QString(), DeviceRating) << '\n';
  file << XmlIntegerElement(level, QStringLiteral("numelms"), NumberOfElements) << '\n';
  file << XmlTextElement(level, QStringLiteral("directional"), MsYesNo(Directional)) << '\n';
  if (Directional)
    file << XmlRealElement(level, QStringLiteral("voltpolar"), QString(), PolarisationVoltage) << '\n';
  else
    file << MarkupEmptyTag(level, QStringLiteral("voltpolar")) << '\n';
}

// --- TMsDevice_TripUnit ---

TMsDevice_TripUnit::TMsDevice_TripUnit(bool withManufacturerList) : TMsDevice(0, withManufacturerList) {}

// Electronic units work with base current multipliers and the other subclasses with ratings, so
// the list that does not fit is emptied. Loading sets the field directly and does not pass through
// here.
void TMsDevice_TripUnit::SetSubclass(int subclass) {
  TMsDevice::SetSubclass(subclass);
  if (subclass == MsElectronicTripUnit)
    Ratings.Clear();
  else
    BaseCurrentMultipliers.Reset();
}

void TMsDevice_TripUnit::LoadFromRows(TDataSet &keyRow, TDataSet &dataRow, TDataSet &stageRows, int keyVersion,
                                      int keyId) {
  // Has to precede the shared load, which skips stage and curve rows whose subclass differs from
  // FSubclass. A new trip unit starts with 0 there.
  FSubclass = MsInt(dataRow, "SUBCLASS");
  TMsDevice::LoadFromRows(keyRow, dataRow, stageRows, keyVersion, keyId);
}

// Any subclass other than electronic or magnetic gives 1, so the result stays within 0 to 2 and
// can index the texts below.
int TMsDevice_TripUnit::GetReleaseType() const {
  if (FSubclass == MsElectronicTripUnit)
    return 0;
  return FSubclass == MsMagneticTripUnit ? 2 : 1;
}

QString TMsDevice_TripUnit::GetReleaseTypeText() const {
  static const char *const texts[] = {"Electronic", "Thermal-magnetic", "Magnetic"};
  return QString::fromLatin1(texts[GetReleaseType()]);
}

std::unique_ptr<TMsDevice> TMsDevice_TripUnit::CreateEmpty() const {
  return std::make_unique<TMsDevice_TripUnit>();
}

// Copies the multipliers by saving them to a blob and loading them again. The label and default
// value are stored apart from that blob, as in WriteSubclassFields, and so are copied one by one.
void TMsDevice_TripUnit::AssignSubclass(const TMsDevice &source) {
  const auto &tripUnit = static_cast<const TMsDevice_TripUnit &>(source);
  QByteArray blob;
  int offset = 0;
  tripUnit.BaseCurrentMultipliers.Save(blob, offset);
  // Save has moved the offset to the end of the blob, so it is set back for reading from the
  // start.
  offset = 0;
  BaseCurrentMultipliers.LoadFromBlob(blob, offset);
  BaseCurrentMultipliers.Label = tripUnit.BaseCurrentMultipliers.Label;
  BaseCurrentMultipliers.DefaultValue = tripUnit.BaseCurrentMultipliers.DefaultValue;
  Ratings.CopyFrom(tripUnit.Ratings);
}

void TMsDevice_TripUnit::CompareSubclass(TMsDevice &oldDevice, QStringList &list) {
  const auto &old = static_cast<TMsDevice_TripUnit &>(oldDevice);
  LogStringChange(BaseCurrentMultipliers.Label, old.BaseCurrentMultipliers.Label,
                  QStringLiteral("Base current multiplier label"), list);
  LogFloatChange(QStringLiteral("Base current multiplier default value"), list, BaseCurrentMultipliers.DefaultValue,
                 old.BaseCurrentMultipliers.DefaultValue);
  BaseCurrentMultipliers.ListDifferences(old.BaseCurrentMultipliers, list);
  Ratings.ListDifferences(old.Ratings, list);
}

// The blob holds the multipliers, their label and the ratings in that order, with no table of
// offsets, so LoadSubclassFields must read them in the same sequence. Save moves the offset
// itself, while WriteStringToBlob returns a length that has to be added.
void TMsDevice_TripUnit::WriteSubclassFields(TDataSet &row) {
  QByteArray blob;
  int offset = 0;
  BaseCurrentMultipliers.Save(blob, offset);
  offset += WriteStringToBlob(blob, BaseCurrentMultipliers.Label, offset);
  Ratings.Save(blob, offset);
  MsField(row, "EXTRADATA2").SetAsBytes(blob);
  MsField(row, "REALVAL1").SetAsFloat(BaseCurrentMultipliers.DefaultValue);
}

void TMsDevice_TripUnit::LoadSubclassFields(TDataSet &row) {
  const QByteArray blob = MsField(row, "EXTRADATA2").AsBytes();
  int offset = 0;
  BaseCurrentMultipliers.LoadFromBlob(blob, offset);
  // A blob that ends after the multipliers has no label; the present label and the offset then
  // stay as they are.
  if (blob.size() >= offset + SizeOfInteger)
    offset += ReadStringFromBlob(blob, BaseCurrentMultipliers.Label, offset);
  BaseCurrentMultipliers.DefaultValue = MsReal(row, "REALVAL1");
  Ratings.LoadFromBlob(blob, offset);
}

QStringList TMsDevice_TripUnit::WriteSubclassText() const { return {QString::number(GetReleaseType())}; }

// Each list gets a line of its own carrying the device name, and an empty list gets none.
QStringList TMsDevice_TripUnit::WriteSubclassLines() const {
  QStringList lines;
  if (BaseCurrentMultipliers.HasValues())
    lines << MsLine({MsQuoted(QStringLiteral("TU_BcmList")), MsQuoted(DeviceName),
                     MsQuoted(BaseCurrentMultipliers.Label), FloatToGeneral5(BaseCurrentMultipliers.DefaultValue),
                     BaseCurrentMultipliers.SaveToDelimitedString()});
  if (Ratings.HasValues())
    lines << MsLine({MsQuoted(QStringLiteral("TU_RatingList")), MsQuoted(DeviceName), Ratings.SaveToDelimitedString()});
  return lines;
}

// The release type is written in every case, while an empty list leaves no element behind.
void TMsDevice_TripUnit::WriteSubclassXml(QTextStream &file, int level) const {
  file << XmlIntegerElement(level, QStringLiteral("release_type"), GetReleaseType()) << '\n';
  if (BaseCurrentMultipliers.HasValues())
    BaseCurrentMultipliers.WriteXml(file, level);
  if (Ratings.HasValues())
    Ratings.WriteXml(file, level);
}
