#include "transient/models/SimExtPar.h"

#include "foundation/BlobRoutines.h"
#include "foundation/Utils.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "transient/models/SimBlocks.h"

#include <algorithm>

namespace {

constexpr int SimExtParCapacity = 10;

int SimExtParKeyField(TDataSet &row, int keyNumber, const char *suffix) {
  return row.FieldByName(QStringLiteral("KEY%1%2").arg(keyNumber).arg(QLatin1String(suffix))).AsInteger();
}

} // namespace

void TSimExtPar::Clear() {
  FByOrdinal.clear();
  FByName.clear();
}

TSimExtParItem *TSimExtPar::FindByOrdinal(int32_t ordinal) {
  const auto at = std::lower_bound(FByOrdinal.begin(), FByOrdinal.end(), ordinal,
                                   [](const TSimExtParItem &item, int32_t o) { return item.Ordinal < o; });
  return at != FByOrdinal.end() && at->Ordinal == ordinal ? &*at : nullptr;
}

TSimExtParItem *TSimExtPar::FindByName(const QString &name) {
  const auto at = std::lower_bound(
      FByName.begin(), FByName.end(), name,
      [](const TSimExtParItem &item, const QString &n) { return QString::compare(item.Name, n, Qt::CaseInsensitive) < 0; });
  return at != FByName.end() && QString::compare(at->Name, name, Qt::CaseInsensitive) == 0 ? &*at : nullptr;
}

void TSimExtPar::AddParameter(int32_t ordinal, const QString &label) {
  const TSimExtParItem item{ordinal, 0, label.left(TSimExtParItem::MaxNameLength)};
  if (!FindByOrdinal(ordinal)) {
    const auto at = std::lower_bound(FByOrdinal.begin(), FByOrdinal.end(), ordinal,
                                     [](const TSimExtParItem &i, int32_t o) { return i.Ordinal < o; });
    FByOrdinal.insert(at, item);
  }
  if (!FindByName(item.Name)) {
    const auto at = std::lower_bound(FByName.begin(), FByName.end(), item.Name,
                                     [](const TSimExtParItem &i, const QString &n) {
                                       return QString::compare(i.Name, n, Qt::CaseInsensitive) < 0;
                                     });
    FByName.insert(at, item);
  }
}

void TSimExtPar::Load(int keyNumber, TDataSet &elementRow, int networkId) {
  Clear();
  FByOrdinal.reserve(SimExtParCapacity);
  FByName.reserve(SimExtParCapacity);
  {
    TSimBlocks blocks(networkId);
    blocks.LoadFromLib(SimExtParKeyField(elementRow, keyNumber, "LIB"), SimExtParKeyField(elementRow, keyNumber, "CODE"));
    for (int i = 0; i < blocks.Count(); ++i) {
      const TBlock &block = *blocks.GetBlock(i);
      if (block.Kind() == BlockKindExternalParameter)
        AddParameter(block.Ordinal(), block.Label());
    }
  }
  const QByteArray blob = elementRow.FieldByName(QStringLiteral("EXTRADATA")).AsBytes();
  for (int offset = 0; offset + PairSize <= blob.size(); offset += PairSize) {
    int32_t ordinal = 0;
    float value = 0;
    ReadIntegerFromBlob(blob, ordinal, offset);
    ReadSingleFromBlob(blob, value, offset + 4);
    TSimExtParItem *item = FindByOrdinal(ordinal);
    if (!item)
      continue;
    item->Value = value;
    FindByName(item->Name)->Value = value;
  }
}

void TSimExtPar::SaveToRecord(TTable &elementTable) const {
  if (elementTable.State() == TDataSetState::dsBrowse)
    elementTable.Edit();
  TField &field = elementTable.FieldByName(QStringLiteral("EXTRADATA"));
  field.Clear();
  const QByteArray pairs = AsArray();
  if (!pairs.isEmpty())
    field.SetAsBytes(pairs);
}

void TSimExtPar::ApplyNamedValues() {
  for (TSimExtParItem &item : FByOrdinal)
    item.Value = FindByName(item.Name)->Value;
}

TSimExtParItem &TSimExtPar::GetItem(int index) {
  if (index < 0 || index >= NamedCount())
    throw ESimExtPar(QStringLiteral("GetItem: Invalid index (%1).").arg(index));
  return FByName[size_t(index)];
}

QString TSimExtPar::GetValueText(int index) { return FloatToGeneral5(GetItem(index).Value); }

QByteArray TSimExtPar::AsArray() const {
  QByteArray pairs;
  int offset = 0;
  for (const TSimExtParItem &item : FByOrdinal) {
    WriteIntegerToBlob(pairs, item.Ordinal, offset);
    WriteSingleToBlob(pairs, item.Value, offset + 4);
    offset += PairSize;
  }
  return pairs;
}
