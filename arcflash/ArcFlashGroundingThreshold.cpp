#include "arcflash/ArcFlashGroundingThreshold.h"

#include "foundation/BlobRoutines.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "network/NetworkKey.h"
#include "network/VoltageLevels.h"
#include "platform/base/CodePage.h"

#include <QHeaderView>
#include <QtEndian>
#include <array>
#include <cstring>

namespace {

constexpr int CaptionLength = 20;

// Default thresholds (kA) by the lower bound of a range: the first row whose bound lies
// above it.
struct TDefaultThresholds {
  double Below, Threshold1, Threshold2;
};
constexpr TDefaultThresholds DefaultThresholds[] = {{0.415, 1.25, 2.0}, {3.3, 1.5, 2.5},  {6.6, 1.75, 2.75},
                                                    {11, 2.0, 3.0},     {33, 2.25, 3.25}, {66, 2.5, 3.5},
                                                    {132, 2.75, 3.75}};
constexpr TDefaultThresholds HighestRange = {0, 3.0, 4.0};

const TDefaultThresholds &DefaultsFor(double lowerKV) {
  for (const TDefaultThresholds &d : DefaultThresholds)
    if (lowerKV < d.Below)
      return d;
  return HighestRange;
}

using TStoredEntry = std::array<uchar, TArcFlashGroundingThresholdColl::StoredItemSize>;

void PutSingle(TStoredEntry &bytes, int offset, float value) { qToLittleEndian(value, bytes.data() + offset); }
float GetSingle(const TStoredEntry &bytes, int offset) { return qFromLittleEndian<float>(bytes.data() + offset); }

// Level index, the caption as a length byte and 20 characters, 3 bytes of padding, then
// the two thresholds and the two bounds as singles; unused bytes are 0.
TStoredEntry Encode(const TArcFlashGroundingThreshold &t) {
  TStoredEntry bytes{};
  qToLittleEndian<qint32>(t.LevelIndex, bytes.data());
  const QByteArray caption = ToWindows1252(t.Caption.left(CaptionLength)).left(CaptionLength);
  bytes[4] = static_cast<uchar>(caption.size());
  std::memcpy(bytes.data() + 5, caption.constData(), caption.size());
  PutSingle(bytes, 28, t.Threshold1);
  PutSingle(bytes, 32, t.Threshold2);
  PutSingle(bytes, 36, t.LowerKV);
  PutSingle(bytes, 40, t.UpperKV);
  return bytes;
}

TArcFlashGroundingThreshold Decode(const TStoredEntry &bytes) {
  TArcFlashGroundingThreshold t;
  t.LevelIndex = qFromLittleEndian<qint32>(bytes.data());
  t.Caption = FromWindows1252(reinterpret_cast<const char *>(bytes.data() + 5), std::min<int>(bytes[4], CaptionLength));
  t.Threshold1 = GetSingle(bytes, 28);
  t.Threshold2 = GetSingle(bytes, 32);
  t.LowerKV = GetSingle(bytes, 36);
  t.UpperKV = GetSingle(bytes, 40);
  return t;
}

// Level 0 starts at 0 kV; the top level runs to 1000 times the level below it.
constexpr int TopLevel = 9;

} // namespace

TArcFlashGroundingThresholdColl::TArcFlashGroundingThresholdColl(int ALimit) : TqvSortedColl(10), FLimit(ALimit) {
  SetDescription(QStringLiteral("Arc Flash Grounding Threshold"));
  SetItemSize(StoredItemSize);
  SetClearBeforeLoad(false);
}

TArcFlashGroundingThresholdColl::TArcFlashGroundingThresholdColl(const TNetworkKey_VoltageLevel &AKey,
                                                                 const TVoltageLevels &ALevels)
    : TArcFlashGroundingThresholdColl(AKey.Count()) {
  for (int k = 0; k < AKey.Count(); ++k) {
    const TVoltageLevelKeyEntry &entry = AKey.GetItem(k);
    const int i = entry.LevelIndex;
    const double lower = i == 0 ? 0 : ALevels.GetLevel(i == TopLevel ? TopLevel - 1 : i - 1).Voltage;
    const double upper = i == TopLevel ? 1000 * ALevels.GetLevel(TopLevel - 1).Voltage : ALevels.GetLevel(i).Voltage;
    AddLevel(i, entry.Caption, lower, upper);
  }
}

const TArcFlashGroundingThreshold &TArcFlashGroundingThresholdColl::GetItem(int AIndex) const {
  return *static_cast<const TArcFlashGroundingThreshold *>(ItemAt(AIndex));
}

void TArcFlashGroundingThresholdColl::AddLevel(int32_t ALevelIndex, const QString &ACaption, double ALowerKV,
                                               double AUpperKV) {
  auto entry = std::make_unique<TArcFlashGroundingThreshold>();
  entry->LevelIndex = ALevelIndex;
  int at = 0;
  if (Count() >= FLimit || Search(entry.get(), at))
    return;
  const TDefaultThresholds &defaults = DefaultsFor(ALowerKV);
  entry->Caption = ACaption.left(CaptionLength);
  entry->Threshold1 = static_cast<float>(defaults.Threshold1);
  entry->Threshold2 = static_cast<float>(defaults.Threshold2);
  entry->LowerKV = static_cast<float>(ALowerKV);
  entry->UpperKV = static_cast<float>(AUpperKV);
  Insert(std::move(entry));
}

void TArcFlashGroundingThresholdColl::ValidateThresholds(double AThreshold1, double AThreshold2) {
  if (!(AThreshold1 > 0))
    throw EArcFlashGroundingThreshold(QStringLiteral("Please ensure that Threshold 1 is greater than zero"));
  if (!(AThreshold2 > AThreshold1))
    throw EArcFlashGroundingThreshold(QStringLiteral("Please ensure that Threshold 2 is greater than Threshold 1"));
}

void TArcFlashGroundingThresholdColl::SetThresholds(int AIndex, double AThreshold1, double AThreshold2) {
  ValidateThresholds(AThreshold1, AThreshold2);
  auto &entry = *static_cast<TArcFlashGroundingThreshold *>(ItemAt(AIndex));
  entry.Threshold1 = static_cast<float>(AThreshold1);
  entry.Threshold2 = static_cast<float>(AThreshold2);
}

int TArcFlashGroundingThresholdColl::GroundingForVoltage(double AFaultKA, double AKV) const {
  if (Count() == 0)
    return NoGrounding;
  int chosen = Count() - 1;
  for (int k = 0; k < Count(); ++k)
    if (AKV < GetItem(k).UpperKV || FloatsEqual(AKV, GetItem(k).UpperKV, 0)) {
      chosen = k;
      break;
    }
  const TArcFlashGroundingThreshold &t = GetItem(chosen);
  if (AFaultKA < t.Threshold1 || FloatsEqual(AFaultKA, t.Threshold1, 0))
    return Ungrounded;
  if (AFaultKA > t.Threshold2 && !FloatsEqual(AFaultKA, t.Threshold2, 0))
    return SolidlyGrounded;
  return ImpedanceGrounded;
}

int TArcFlashGroundingThresholdColl::CompareItems(const void *ALeft, const void *ARight) const {
  const int32_t left = static_cast<const TArcFlashGroundingThreshold *>(ALeft)->LevelIndex;
  const int32_t right = static_cast<const TArcFlashGroundingThreshold *>(ARight)->LevelIndex;
  return left < right ? -1 : left > right ? 1 : 0;
}

void TArcFlashGroundingThresholdColl::CompareItem(int AIndex, const void *AOtherItem, QStringList &ALines) const {
  const TArcFlashGroundingThreshold &mine = GetItem(AIndex);
  const auto &other = *static_cast<const TArcFlashGroundingThreshold *>(AOtherItem);
  if (mine.Threshold1 != other.Threshold1 || mine.Threshold2 != other.Threshold2)
    ALines << QStringLiteral("%1: thresholds %2 and %3 kA, were %4 and %5 kA")
                  .arg(mine.Caption)
                  .arg(mine.Threshold1)
                  .arg(mine.Threshold2)
                  .arg(other.Threshold1)
                  .arg(other.Threshold2);
}

void TArcFlashGroundingThresholdColl::LoadItem(const QByteArray &ABlob, int APosition) {
  TStoredEntry bytes{};
  if (ReadBlobBytes(ABlob, bytes.data(), StoredItemSize, APosition) < StoredItemSize)
    throw EArcFlashGroundingThreshold(
        QStringLiteral("TArcFlashGroundingThresholdColl.LoadItem: Error loading item from blob"));
  const TArcFlashGroundingThreshold stored = Decode(bytes);
  // Ranges are matched by their bounds: the level indices may have moved since.
  for (int k = 0; k < Count(); ++k) {
    const TArcFlashGroundingThreshold &t = GetItem(k);
    if (FloatsEqual(t.LowerKV, stored.LowerKV, 0) && FloatsEqual(t.UpperKV, stored.UpperKV, 0)) {
      SetThresholds(k, stored.Threshold1, stored.Threshold2);
      return;
    }
  }
}

void TArcFlashGroundingThresholdColl::SaveItem(int AIndex, QByteArray &ABlob, int APosition) const {
  const TStoredEntry bytes = Encode(GetItem(AIndex));
  if (WriteBlobBytes(ABlob, bytes.data(), StoredItemSize, APosition) < StoredItemSize)
    throw EArcFlashGroundingThreshold(
        QStringLiteral("TArcFlashGroundingThresholdColl.SaveItem: Error writing item (%1) to blob").arg(AIndex));
}

// The thresholds are kept only in their blob.
void TArcFlashGroundingThresholdColl::AddItemFromText(int, const TDelimitedString &) {
  throw EArcFlashGroundingThreshold(QStringLiteral("TArcFlashGroundingThresholdColl: not kept as text"));
}

QString TArcFlashGroundingThresholdColl::ItemToText(int AIndex) const {
  const TArcFlashGroundingThreshold &t = GetItem(AIndex);
  return QStringLiteral("%1,%2,%3").arg(t.Caption).arg(t.Threshold1).arg(t.Threshold2);
}

// ---- TArcFlashGroundingThresholdGrid ----

TArcFlashGroundingThresholdGrid::TArcFlashGroundingThresholdGrid(QWidget *AParent) : TDynamicGrid(AParent) {
  SetColCount(3);
  SetRowCount(2);
  SetFixedCols(1);
  SetCentreHeadings(true);
  SetCellText(0, 0, QStringLiteral("Voltage Range"));
  SetCellText(1, 0, QStringLiteral("Threshold 1 (kA)"));
  SetCellText(2, 0, QStringLiteral("Threshold 2 (kA)"));
  SetColInputFilter(1, ifPosFloat);
  SetColInputFilter(2, ifPosFloat);
}

void TArcFlashGroundingThresholdGrid::SetThresholds(TArcFlashGroundingThresholdColl *AThresholds) {
  FThresholds = AThresholds;
  SetCollection(AThresholds);
}

int TArcFlashGroundingThresholdGrid::MaxCount() const { return FThresholds ? FThresholds->Limit() : 0; }

bool TArcFlashGroundingThresholdGrid::IsRowModified() {
  const int row = Row();
  if (!FThresholds || row < 1 || row > FThresholds->Count() || Col() < 1)
    return false;
  const TArcFlashGroundingThreshold &t = FThresholds->GetItem(row - 1);
  return !FloatsEqual(GetCellFloat(Col(), row), Col() == 1 ? t.Threshold1 : t.Threshold2, 0);
}

void TArcFlashGroundingThresholdGrid::UpdateValueFromRow() {
  const int row = Row();
  FThresholds->SetThresholds(row - 1, GetCellFloat(1, row), GetCellFloat(2, row));
}

void TArcFlashGroundingThresholdGrid::RestoreRow() { ShowRow(Row()); }

void TArcFlashGroundingThresholdGrid::ShowRow(int ARow) {
  if (!FThresholds || ARow < 1 || ARow > FThresholds->Count())
    return;
  const TArcFlashGroundingThreshold &t = FThresholds->GetItem(ARow - 1);
  SetCellText(0, ARow, t.Caption);
  SetCellFloat(1, ARow, t.Threshold1);
  SetCellFloat(2, ARow, t.Threshold2);
}

void TArcFlashGroundingThresholdGrid::resizeEvent(QResizeEvent *AEvent) {
  TDynamicGrid::resizeEvent(AEvent);
  const int width = viewport()->width() / 3 - (showGrid() ? 1 : 0);
  for (int col = 0; col < 3; ++col)
    setColumnWidth(col, width);
}
