#include "network/StudyData.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "harmonics/core/Fundamental.h"
#include "harmonics/core/HarmonicData.h"
#include "library/core/LibraryTables.h"
#include "platform/base/CodePage.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

constexpr int ElementNameWidth = 12;
constexpr int KeyNameWidth = 12;
constexpr int DescriptionWidth = 40;
constexpr int ElementKindWidth = 40;
constexpr int SpectrumEntrySize = 12;
// A source of the older layout without harmonics.
constexpr int OlderEntryMinSize = 89;
// The key's data row that holds its values and spectrum.
constexpr int KeyDataRecord = 0;
constexpr double G54SetupVersion = 13;

// Reads a blob in sequence; a read that would pass the end is a damaged blob.
class TBlobReader {
public:
  TBlobReader(const QByteArray &blob, QString context) : FBlob(blob), FContext(std::move(context)) {}
  int32_t Integer() {
    int32_t v = 0;
    Need(4);
    FOffset += ReadIntegerFromBlob(FBlob, v, FOffset);
    return v;
  }
  float Single() {
    float v = 0;
    Need(4);
    FOffset += ReadSingleFromBlob(FBlob, v, FOffset);
    return v;
  }
  bool Byte() {
    bool v = false;
    Need(1);
    FOffset += ReadBooleanFromBlob(FBlob, v, FOffset);
    return v;
  }
  // A fixed-width Windows-1252 text, ended early by a zero byte.
  QString Text(int width) {
    Need(width);
    QByteArray bytes = FBlob.mid(FOffset, width);
    FOffset += width;
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
      bytes.truncate(zero);
    return FromWindows1252(bytes).trimmed();
  }
  void Skip(qint64 count) {
    Need(count);
    FOffset += int(count);
  }
  // count items of itemSize bytes must still fit.
  void CheckCount(int32_t count, int itemSize) {
    try {
      CheckBlobCount(FBlob, count, itemSize, FOffset, FContext);
    } catch (const EBlobRoutines &e) {
      throw EStudyData(e.Message());
    }
  }

private:
  void Need(qint64 count) {
    if (count < 0 || FOffset + count > FBlob.size())
      throw EStudyData(QStringLiteral("%1: Damaged blob: %2 bytes needed at byte %3 of %4")
                           .arg(FContext)
                           .arg(count)
                           .arg(FOffset)
                           .arg(FBlob.size()));
  }
  const QByteArray &FBlob;
  QString FContext;
  int FOffset = 0;
};

// Locates a key in the network's libraries: its exact version, else, with latest, the current
// version of its id, which then replaces the version in keyCode. False when neither is there.
bool LocateLibraryKey(TNetLibrary &library, int libraryNumber, int32_t &keyCode, bool latest) {
  try {
    library.LocateKey(libraryNumber, keyCode, KeyDataRecord);
    return true;
  } catch (const ENetLibrary &) {
    if (!latest)
      return false;
  }
  try {
    library.LocateLatestKey(libraryNumber, TqvLibCode::GetKeyId(keyCode));
    keyCode = TqvLibCode::Make(TqvLibCode::GetKeyId(keyCode), library.KeyVersion);
    return true;
  } catch (const ENetLibrary &) {
    return false;
  }
}

bool AskReadWithLatestKeys(int context, int number) {
  return MessageDialog(TMessageKind::Confirmation, GetMessageText(5, context, number), mbYes | mbNo) == mbYes;
}

// Switches the window's display of isolated areas on while it lives.
class TIsolatedAreasShown {
public:
  explicit TIsolatedAreasShown(TStudyDiagramWindow *window) : FWindow(window) {
    if (!FWindow)
      return;
    FWas = FWindow->IsolatedAreasShown();
    FWindow->SetIsolatedAreasShown(true);
  }
  ~TIsolatedAreasShown() {
    if (FWindow)
      FWindow->SetIsolatedAreasShown(FWas);
  }
  TIsolatedAreasShown(const TIsolatedAreasShown &) = delete;
  TIsolatedAreasShown &operator=(const TIsolatedAreasShown &) = delete;

private:
  TStudyDiagramWindow *FWindow;
  bool FWas = false;
};

std::unique_ptr<TInjSourceRec> ReadCurrentSource(TBlobReader &in) {
  auto rec = std::make_unique<TInjSourceRec>();
  rec->TypeCode = in.Integer();
  rec->SeqNo = in.Integer();
  rec->Setting = in.Single();
  rec->HarmonicCount = in.Integer();
  rec->LibraryNumber = in.Integer();
  rec->KeyCode = in.Integer();
  rec->ScaleByFundamental = in.Byte();
  in.Skip(3);
  rec->Value = in.Single();
  return rec;
}

// The harmonics of this layout are passed over: the spectrum always comes from the library.
std::unique_ptr<TInjSourceRec> ReadOlderSource(TBlobReader &in) {
  auto rec = std::make_unique<TInjSourceRec>();
  rec->TypeCode = in.Integer();
  rec->SeqNo = in.Integer();
  rec->KeyName = in.Text(KeyNameWidth);
  rec->Description = in.Text(DescriptionWidth);
  rec->FormFlag = in.Integer();
  rec->BaseValue = in.Single();
  rec->Setting = in.Single();
  rec->HarmonicCount = in.Integer();
  in.CheckCount(rec->HarmonicCount, SpectrumEntrySize);
  in.Skip(qint64(rec->HarmonicCount) * SpectrumEntrySize);
  rec->LibraryNumber = in.Integer();
  rec->KeyCode = in.Integer();
  rec->ScaleByFundamental = in.Byte();
  rec->Value = in.Single();
  return rec;
}

bool SourceLess(const std::unique_ptr<TInjSourceRec> &a, const std::pair<int, int> &key) {
  return std::make_pair(a->TypeCode, a->SeqNo) < key;
}

} // namespace

// ---- TInjSrcColl -------------------------------------------------------------------------

TInjSrcColl::TInjSrcColl() = default;

TInjSrcColl::TInjSrcColl(TStudyDiagramWindow &window)
    : FWindow(&window), FLibrary(std::make_unique<TNetLibrary>(window.NetworkID())),
      FElementQuery(std::make_unique<TQuery_ED>(window.NetworkID(), window.DataStateID(), false)),
      FFundamental(std::make_unique<TFundamental>(window.NetworkID(), window.DataStateID())) {
  FElementQuery->SetPrefixAmpersandInElementName(false);
}

TInjSrcColl::~TInjSrcColl() = default;

void TInjSrcColl::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EInjSrcColl(QStringLiteral("CheckIndex: Invalid index  (%1).").arg(index));
}

TInjSourceRec &TInjSrcColl::GetItem(int index) {
  CheckIndex(index);
  return *FItems[size_t(index)];
}

void TInjSrcColl::DeleteItem(int index) {
  CheckIndex(index);
  FItems.erase(FItems.begin() + index);
}

void TInjSrcColl::RemoveSource(int typeCode, int seqNo) {
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), std::make_pair(typeCode, seqNo), SourceLess);
  if (at != FItems.end() && (*at)->TypeCode == typeCode && (*at)->SeqNo == seqNo)
    FItems.erase(at);
}

bool TInjSrcColl::Contains(int typeCode, int seqNo) const {
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), std::make_pair(typeCode, seqNo), SourceLess);
  return at != FItems.end() && (*at)->TypeCode == typeCode && (*at)->SeqNo == seqNo;
}

TInjSourceRec *TInjSrcColl::AddSource(int typeCode, int seqNo, bool scaleByFundamental, float value, float setting,
                                      int32_t keyCode, int libraryNumber) {
  auto rec = std::make_unique<TInjSourceRec>();
  rec->TypeCode = typeCode;
  rec->SeqNo = seqNo;
  rec->ScaleByFundamental = scaleByFundamental;
  rec->Value = value;
  rec->Setting = setting;
  rec->KeyCode = keyCode;
  rec->LibraryNumber = libraryNumber;
  return Add(std::move(rec));
}

TInjSourceRec *TInjSrcColl::Add(std::unique_ptr<TInjSourceRec> rec) {
  const auto key = std::make_pair(rec->TypeCode, rec->SeqNo);
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), key, SourceLess);
  if (at != FItems.end() && (*at)->TypeCode == rec->TypeCode && (*at)->SeqNo == rec->SeqNo)
    return nullptr;
  if (FWindow) {
    FElementQuery->LocateElement(rec->TypeCode, rec->SeqNo);
    if (!FElementQuery->ElementFound() || !FWindow->IsElementEnergised(rec->TypeCode, rec->SeqNo))
      return nullptr;
    rec->ElementKind = FElementQuery->TypecodeAsString().left(ElementKindWidth);
    rec->Name = FElementQuery->ElementName().left(ElementNameWidth);
    LoadKeyData(*rec);
  }
  return FItems.insert(at, std::move(rec))->get();
}

void TInjSrcColl::LoadKeyData(TInjSourceRec &rec) {
  if (!FLibrary)
    return;
  rec.Spectrum.clear();
  rec.KeyFound = LocateLibraryKey(*FLibrary, rec.LibraryNumber, rec.KeyCode, UseLatestKeys);
  if (!rec.KeyFound)
    return;
  TTable &data = *FLibrary->CurrentDataTable;
  rec.KeyName = FLibrary->KeyName.left(KeyNameWidth);
  rec.Description = FLibrary->Description.left(DescriptionWidth);
  rec.BaseValue = float(data.FieldByName(QStringLiteral("REALVAL1")).AsFloat());
  rec.FormFlag = data.FieldByName(QStringLiteral("INTVAL1")).AsInteger() == 0 ? 1 : 0;
  THarmonicData_CI spectrum;
  spectrum.LoadFromRecord(data);
  rec.HarmonicCount = spectrum.Count();
  rec.Spectrum = spectrum.AsArray();
}

void TInjSrcColl::ReadSources(const QByteArray &blob, int count) {
  FItems.clear();
  TBlobReader in(blob, QStringLiteral("TInjSrcColl.LoadFromRecord"));
  const bool current = count >= 0 && qint64(blob.size()) == qint64(count) * EntrySize;
  in.CheckCount(count, current ? EntrySize : OlderEntryMinSize);
  std::vector<std::unique_ptr<TInjSourceRec>> read;
  for (int i = 0; i < count; ++i)
    read.push_back(current ? ReadCurrentSource(in) : ReadOlderSource(in));
  for (auto &rec : read)
    Add(std::move(rec));
}

void TInjSrcColl::LoadFromRecord(TDataSet &studyRow, bool ask) {
  const TIsolatedAreasShown isolated(FWindow);
  const int count = studyRow.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
  const QByteArray blob = studyRow.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes();
  ReadSources(blob, count);
  const bool missingKey = std::any_of(FItems.begin(), FItems.end(), [](const auto &r) { return !r->KeyFound; });
  if (ask && FWindow && missingKey && AskReadWithLatestKeys(8026, 83)) {
    UseLatestKeys = true;
    ReadSources(blob, count);
  }
  if (!FWindow)
    return;
  for (auto &rec : FItems)
    if (rec->ScaleByFundamental)
      rec->Value = float(FFundamental->GetValue(rec->TypeCode, rec->SeqNo));
}

void TInjSrcColl::SaveToRecord(TDataSet &studyRow) const {
  QByteArray blob(Count() * EntrySize, '\0');
  int offset = 0;
  for (const auto &rec : FItems) {
    WriteIntegerToBlob(blob, rec->TypeCode, offset);
    WriteIntegerToBlob(blob, rec->SeqNo, offset + 4);
    WriteSingleToBlob(blob, rec->Setting, offset + 8);
    WriteIntegerToBlob(blob, rec->HarmonicCount, offset + 12);
    WriteIntegerToBlob(blob, rec->LibraryNumber, offset + 16);
    WriteIntegerToBlob(blob, rec->KeyCode, offset + 20);
    WriteBooleanToBlob(blob, rec->ScaleByFundamental, offset + 24);
    WriteSingleToBlob(blob, rec->Value, offset + 28);
    offset += EntrySize;
  }
  studyRow.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(blob);
}

// ---- Waveform selections -----------------------------------------------------------------

std::vector<TWaveformElement> ReadWaveformSelection(const QByteArray &blob) {
  std::vector<TWaveformElement> elements;
  if (blob.size() <= 4)
    return elements;
  TBlobReader in(blob, QStringLiteral("THarmonicWaveformInterface.ReadFromBlob"));
  const int32_t count = in.Integer();
  in.CheckCount(count, 8);
  elements.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    TWaveformElement e;
    e.TypeCode = in.Integer();
    e.SeqNo = in.Integer();
    elements.push_back(e);
  }
  return elements;
}

QByteArray WriteWaveformSelection(const std::vector<TWaveformElement> &elements) {
  QByteArray blob(4 + 8 * qsizetype(elements.size()), '\0');
  WriteIntegerToBlob(blob, int32_t(elements.size()), 0);
  int offset = 4;
  for (const TWaveformElement &e : elements) {
    WriteIntegerToBlob(blob, e.TypeCode, offset);
    WriteIntegerToBlob(blob, e.SeqNo, offset + 4);
    offset += 8;
  }
  return blob;
}

// ---- TTransientColl ----------------------------------------------------------------------

TTransientColl::~TTransientColl() = default;

void TTransientColl::DeleteItem(int index) {
  if (IsValidIndex(index))
    FItems.erase(FItems.begin() + index);
}

int TTransientColl::InsertOrdered(const QByteArray &item) {
  const auto at = std::upper_bound(FItems.begin(), FItems.end(), item,
                                   [this](const QByteArray &a, const QByteArray &b) { return ItemLess(a, b); });
  return int(FItems.insert(at, item) - FItems.begin());
}

void TTransientColl::SaveToRecord(TDataSet &studyRow) const {
  studyRow.FieldByName(CountColumn()).SetAsInteger(Count());
  QByteArray blob;
  for (int i = 0; i < Count(); ++i)
    WriteItem(blob, i, i * ItemSize());
  studyRow.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(blob);
}

void TTransientColl::LoadFromRecord(TDataSet &studyRow) {
  Clear();
  const int count = studyRow.FieldByName(CountColumn()).AsInteger();
  const QByteArray blob = studyRow.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes();
  TBlobReader(blob, QStringLiteral("TTransientColl.LoadFromRecord")).CheckCount(count, ItemSize());
  for (int i = 0; i < count; ++i)
    InsertOrdered(ItemRead(blob.mid(qsizetype(i) * ItemSize(), ItemSize())));
}

std::optional<TTransientChangeRec> TTransientChangeColl::GetItem(int index) const {
  if (!IsValidIndex(index))
    return std::nullopt;
  return TTransientChangeRec::FromBytes(FItems[size_t(index)]);
}

int TTransientChangeColl::Add(const TTransientChangeRec &event) { return InsertOrdered(event.ToBytes()); }

void TTransientChangeColl::WriteItem(QByteArray &blob, int index, int offset) const {
  WriteBlobBytes(blob, FItems[size_t(index)].constData(), TTransientChangeRec::Size, offset);
}

QString TTransientChangeColl::CountColumn() const { return QStringLiteral("INTVAL7"); }

int TTransientChangeColl::ItemSize() const { return TTransientChangeRec::Size; }

bool TTransientChangeColl::ItemLess(const QByteArray &a, const QByteArray &b) const {
  return CompareChangeEvents(TTransientChangeRec::FromBytes(a), TTransientChangeRec::FromBytes(b)) < 0;
}

int CompareChangeEvents(const TTransientChangeRec &a, const TTransientChangeRec &b) {
  if (a.Time() != b.Time())
    return a.Time() < b.Time() ? -1 : 1;
  const auto keys = [](const TTransientChangeRec &r) { return std::make_tuple(r.TypeCode(), r.Kind(), r.SeqNo()); };
  if (keys(a) == keys(b))
    return 0;
  return keys(a) < keys(b) ? -1 : 1;
}

// ---- TTransientPlotColl ------------------------------------------------------------------

namespace {

constexpr int PlotSeqNoOffset = 0;
constexpr int PlotTypeCodeOffset = 4;
constexpr int PlotElementNameOffset = 8;
constexpr int PlotQuantityCodeOffset = 21;
constexpr int PlotQuantityNameOffset = 25;
constexpr int PlotRangeMaxOffset = 66;
constexpr int PlotRangeMinOffset = 70;
constexpr int PlotOffsetOffset = 74;
constexpr int PlotMultiplierOffset = 78;

template <class T> T PlotValue(const QByteArray &bytes, int offset) {
  T value;
  std::memcpy(&value, bytes.constData() + offset, sizeof value);
  return value;
}
template <class T> void SetPlotValue(QByteArray &bytes, int offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}
// A length byte, then at most max Windows-1252 characters; a length beyond the field reads as
// the whole field.
QString PlotText(const QByteArray &bytes, int offset, int max) {
  const int length = std::min<int>(uint8_t(bytes[offset]), max);
  return FromWindows1252(bytes.constData() + offset + 1, length);
}
void SetPlotText(QByteArray &bytes, int offset, int max, const QString &text) {
  const QByteArray stored = ToWindows1252(text).left(max);
  bytes[offset] = char(stored.size());
  std::memcpy(bytes.data() + offset + 1, stored.constData(), size_t(stored.size()));
}

} // namespace

TTransientPlotRec TTransientPlotRec::FromBytes(const QByteArray &bytes) {
  if (bytes.size() != Size)
    throw EStudyData(QStringLiteral("TTransientPlotRec: %1 bytes where a plot has %2").arg(bytes.size()).arg(Size));
  TTransientPlotRec r;
  r.SeqNo = PlotValue<int32_t>(bytes, PlotSeqNoOffset);
  r.TypeCode = PlotValue<int32_t>(bytes, PlotTypeCodeOffset);
  r.ElementName = PlotText(bytes, PlotElementNameOffset, ElementNameMax);
  r.QuantityCode = PlotValue<int32_t>(bytes, PlotQuantityCodeOffset);
  r.QuantityName = PlotText(bytes, PlotQuantityNameOffset, QuantityNameMax);
  r.RangeMax = PlotValue<float>(bytes, PlotRangeMaxOffset);
  r.RangeMin = PlotValue<float>(bytes, PlotRangeMinOffset);
  r.Offset = PlotValue<float>(bytes, PlotOffsetOffset);
  r.Multiplier = PlotValue<float>(bytes, PlotMultiplierOffset);
  return r;
}

QByteArray TTransientPlotRec::ToBytes() const {
  QByteArray bytes(Size, '\0');
  SetPlotValue(bytes, PlotSeqNoOffset, SeqNo);
  SetPlotValue(bytes, PlotTypeCodeOffset, TypeCode);
  SetPlotText(bytes, PlotElementNameOffset, ElementNameMax, ElementName);
  SetPlotValue(bytes, PlotQuantityCodeOffset, QuantityCode);
  SetPlotText(bytes, PlotQuantityNameOffset, QuantityNameMax, QuantityName);
  SetPlotValue(bytes, PlotRangeMaxOffset, RangeMax);
  SetPlotValue(bytes, PlotRangeMinOffset, RangeMin);
  SetPlotValue(bytes, PlotOffsetOffset, Offset);
  SetPlotValue(bytes, PlotMultiplierOffset, Multiplier);
  return bytes;
}

std::optional<TTransientPlotRec> TTransientPlotColl::GetItem(int index) const {
  if (!IsValidIndex(index))
    return std::nullopt;
  return TTransientPlotRec::FromBytes(FItems[size_t(index)]);
}

int TTransientPlotColl::AddPlot(int32_t typeCode, int32_t seqNo, int32_t quantityCode, const QString &elementName,
                                const QString &quantityName, float rangeMin, float rangeMax) {
  TTransientPlotRec plot;
  plot.TypeCode = typeCode;
  plot.SeqNo = seqNo;
  plot.QuantityCode = quantityCode;
  plot.ElementName = elementName;
  plot.QuantityName = quantityName;
  plot.RangeMin = rangeMin;
  plot.RangeMax = rangeMax;
  return Add(plot);
}

int TTransientPlotColl::Add(const TTransientPlotRec &plot) { return InsertOrdered(plot.ToBytes()); }

void TTransientPlotColl::SetOffsetAndMultiplier(int index, float offset, float multiplier) {
  if (!IsValidIndex(index))
    return;
  SetPlotValue(FItems[size_t(index)], PlotOffsetOffset, offset);
  SetPlotValue(FItems[size_t(index)], PlotMultiplierOffset, multiplier);
}

void TTransientPlotColl::WriteItem(QByteArray &blob, int index, int offset) const {
  WriteBlobBytes(blob, FItems[size_t(index)].constData(), TTransientPlotRec::Size, offset);
}

QString TTransientPlotColl::CountColumn() const { return QStringLiteral("INTVAL6"); }

int TTransientPlotColl::ItemSize() const { return TTransientPlotRec::Size; }

bool TTransientPlotColl::ItemLess(const QByteArray &a, const QByteArray &b) const {
  const TTransientPlotRec x = TTransientPlotRec::FromBytes(a);
  const TTransientPlotRec y = TTransientPlotRec::FromBytes(b);
  if (x.TypeCode != y.TypeCode)
    return x.TypeCode < y.TypeCode;
  const int names = x.ElementName.compare(y.ElementName, Qt::CaseInsensitive);
  if (names != 0)
    return names < 0;
  return x.QuantityCode < y.QuantityCode;
}

QByteArray TTransientPlotColl::ItemRead(const QByteArray &stored) const {
  QByteArray item = stored;
  SetPlotValue(item, PlotOffsetOffset, 0.0f);
  SetPlotValue(item, PlotMultiplierOffset, 0.0f);
  return item;
}

// ---- TG54AssessBusbarColl ----------------------------------------------------------------

TG54AssessBusbar::TG54AssessBusbar(int32_t busbarSeqNo, int32_t keyCode, int libraryNumber)
    : HarmonicData(std::make_unique<THarmonicData_MV>()), KeyCode(keyCode), LibraryNumber(libraryNumber),
      BusbarSeqNo(busbarSeqNo) {}

TG54AssessBusbar::~TG54AssessBusbar() = default;

TG54AssessBusbarColl::TG54AssessBusbarColl() : TqvBaseColl(5, NoMaximumItems) {
  SetDescription(QStringLiteral("G5/4 Assessment Busbars"));
}

TG54AssessBusbarColl::TG54AssessBusbarColl(int networkId, int stateId) : TG54AssessBusbarColl() {
  FLibrary = std::make_unique<TNetLibrary>(networkId);
  FElementQuery = std::make_unique<TQuery_ED>(networkId, stateId, false);
  FElementQuery->SetPrefixAmpersandInElementName(false);
}

TG54AssessBusbarColl::~TG54AssessBusbarColl() = default;

TG54AssessBusbar *TG54AssessBusbarColl::GetItem(int index) const {
  return static_cast<TG54AssessBusbar *>(TqvBaseColl::GetItem(index));
}

int TG54AssessBusbarColl::IndexOfBusbar(int seqNo) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->BusbarSeqNo == seqNo)
      return i;
  return -1;
}

TG54AssessBusbar *TG54AssessBusbarColl::AddBusbar(int32_t seqNo, int32_t keyCode, int libraryNumber) {
  auto entry = std::make_unique<TG54AssessBusbar>(seqNo, keyCode, libraryNumber);
  if (FLibrary) {
    FElementQuery->LocateElement(tcBusbar, seqNo);
    if (!FElementQuery->ElementFound())
      return nullptr;
    entry->BusbarName = FElementQuery->ElementName();
    entry->NominalVoltage = float(FElementQuery->FieldByName(QStringLiteral("REALVAL1")).AsFloat());
    entry->KeyFound = LocateLibraryKey(*FLibrary, libraryNumber, entry->KeyCode, UseLatestKeys);
    if (entry->KeyFound) {
      entry->HarmonicData->LoadFromRecord(*FLibrary->CurrentDataTable);
      entry->KeyName = FLibrary->KeyName;
      entry->KeyDescription = FLibrary->Description;
    }
  }
  return AddItem(std::move(entry));
}

void TG54AssessBusbarColl::ReadBusbars(const QByteArray &blob) {
  Clear();
  TBlobReader in(blob, QStringLiteral("TG54AssessBusbarColl.LoadFromRecord"));
  if (blob.size() < 4)
    return;
  const int32_t count = in.Integer();
  in.CheckCount(count, EntrySize);
  for (int i = 0; i < count; ++i) {
    const int32_t seqNo = in.Integer();
    const int32_t libraryNumber = in.Integer();
    const int32_t keyCode = in.Integer();
    AddBusbar(seqNo, keyCode, libraryNumber);
  }
}

void TG54AssessBusbarColl::LoadFromRecord(TDataSet &studyRow) {
  const QByteArray blob = studyRow.FieldByName(QStringLiteral("EXTRADATA2")).AsBytes();
  ReadBusbars(blob);
  bool missingKey = false;
  for (int i = 0; i < Count(); ++i)
    missingKey = missingKey || !GetItem(i)->KeyFound;
  if (FLibrary && missingKey && AskReadWithLatestKeys(8030, 20)) {
    UseLatestKeys = true;
    ReadBusbars(blob);
  }
}

void TG54AssessBusbarColl::SaveToRecord(TDataSet &studyRow) const {
  QByteArray blob;
  int offset = WriteIntegerToBlob(blob, Count(), 0);
  for (int i = 0; i < Count(); ++i) {
    const TG54AssessBusbar &b = *GetItem(i);
    offset += WriteIntegerToBlob(blob, b.BusbarSeqNo, offset);
    offset += WriteIntegerToBlob(blob, b.LibraryNumber, offset);
    offset += WriteIntegerToBlob(blob, b.KeyCode, offset);
  }
  studyRow.FieldByName(QStringLiteral("EXTRADATA2")).SetAsBytes(blob);
  studyRow.FieldByName(QStringLiteral("VERSION")).SetAsFloat(G54SetupVersion);
}
