#include "studies/ResultSelection.h"

#include "foundation/BlobRoutines.h"
#include "foundation/Utils.h"
#include "platform/tables/Database.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"

#include <QDate>

#include <algorithm>

namespace {

constexpr int ResultSelectionDefaultType = 6000;
constexpr int ResultSelectionContextBase = 13000;
// The old layout's dimensions: study kinds 0-9, element kinds 0-22, items 1-30.
constexpr int OldStudyKinds = 10;
constexpr int OldElementKinds = 23;
constexpr int OldItems = 30;

} // namespace

int TResultSelection::IndexOf(int studyKind, int elementKind, int item) const {
  const TResultItem key{studyKind, elementKind, item};
  const auto it = std::lower_bound(FItems.begin(), FItems.end(), key);
  return it != FItems.end() && *it == key ? int(it - FItems.begin()) : -1;
}

int TResultSelection::Include(int studyKind, int elementKind, int item) {
  const TResultItem key{studyKind, elementKind, item};
  auto it = std::lower_bound(FItems.begin(), FItems.end(), key);
  if (it == FItems.end() || *it != key)
    it = FItems.insert(it, key);
  return int(it - FItems.begin());
}

void TResultSelection::Toggle(int studyKind, int elementKind, int item) {
  const int index = IndexOf(studyKind, elementKind, item);
  if (index >= 0)
    FItems.erase(FItems.begin() + index);
  else
    Include(studyKind, elementKind, item);
}

int TResultSelection::RemoveKind(int studyKind, int elementKind) {
  std::erase_if(FItems, [&](const TResultItem &i) { return i.StudyKind == studyKind && i.ElementKind == elementKind; });
  return Count();
}

bool TResultSelection::ElementDataDiffers(const TResultSelection &other) const {
  const auto elementData = [](const std::vector<TResultItem> &items) {
    std::vector<TResultItem> out;
    std::copy_if(items.begin(), items.end(), std::back_inserter(out), [](const TResultItem &i) { return i.StudyKind == 0; });
    return out;
  };
  return elementData(FItems) != elementData(other.FItems);
}

void TResultSelection::AddStored(const TResultItem &item, double version) {
  if (version < 10 && item.StudyKind == 4 && item.ElementKind == 8 && item.Item > 16)
    return;
  Include(item.StudyKind, item.ElementKind, item.Item);
}

void TResultSelection::ReadBlob(const QByteArray &blob, double version) {
  Clear();
  if (version < 8) {
    if (blob.size() < OldLayoutSize)
      return;
    for (int s = 0; s < OldStudyKinds; ++s)
      for (int e = 0; e < OldElementKinds; ++e)
        for (int i = 1; i <= OldItems; ++i)
          if (blob[s * 690 + e * 30 + (i - 1)] != 0)
            AddStored({s, e, i}, version);
    return;
  }
  int32_t last = -1;
  if (ReadBlobBytes(blob, &last, 4, 0) < 4 || last < 0)
    return;
  // The count says how many items follow; one the blob cannot hold is a damaged blob, read
  // as an empty selection rather than past its end.
  if ((qint64(last) + 1) * ItemSize > qint64(blob.size()) - 4)
    return;
  for (int k = 0; k <= last; ++k) {
    TResultItem item;
    const int at = 4 + ItemSize * k;
    ReadIntegerFromBlob(blob, item.StudyKind, at);
    ReadIntegerFromBlob(blob, item.ElementKind, at + 4);
    ReadIntegerFromBlob(blob, item.Item, at + 8);
    AddStored(item, version);
  }
}

QByteArray TResultSelection::ToBlob() const {
  QByteArray blob;
  WriteIntegerToBlob(blob, Count() - 1, 0);
  for (int k = 0; k < Count(); ++k) {
    const int at = 4 + ItemSize * k;
    WriteIntegerToBlob(blob, FItems[size_t(k)].StudyKind, at);
    WriteIntegerToBlob(blob, FItems[size_t(k)].ElementKind, at + 4);
    WriteIntegerToBlob(blob, FItems[size_t(k)].Item, at + 8);
  }
  return blob;
}

void TResultSelection::LoadFromRecord(TDataSet &table) {
  if (table.IsEmpty())
    return;
  ReadBlob(table.FieldByName(QStringLiteral("RES_SELECTION")).AsBytes(),
           table.FieldByName(QStringLiteral("VERSION")).AsFloat());
}

void TResultSelection::SaveToRecord(TDataSet &table) const {
  table.FieldByName(QStringLiteral("RES_SELECTION")).SetAsBytes(ToBlob());
  table.FieldByName(QStringLiteral("VERSION")).SetAsFloat(StoredVersion);
  table.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
}

void TResultSelection::LoadDefaults(std::optional<std::pair<int, int>> kind) {
  TQuery query{TDatabase(GetConfigurationFolder())};
  QStringList sql{QStringLiteral("SELECT * FROM messages.db"), QStringLiteral("WHERE (MESSAGE_TYPE=:MsgType)")};
  if (kind)
    sql << QStringLiteral("AND (MESSAGE_CONTEXT=:Context) AND ((MESSAGE_ID / 100)=:ElementKind)");
  query.SetSQL(sql);
  query.ParamByName(QStringLiteral("MsgType")).SetAsInteger(ResultSelectionDefaultType);
  if (kind) {
    query.ParamByName(QStringLiteral("Context")).SetAsInteger(kind->first + ResultSelectionContextBase);
    query.ParamByName(QStringLiteral("ElementKind")).SetAsInteger(kind->second);
  }
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    const int id = query.FieldByName(QStringLiteral("MESSAGE_ID")).AsInteger();
    Include(query.FieldByName(QStringLiteral("MESSAGE_CONTEXT")).AsInteger() - ResultSelectionContextBase, id / 100,
            id % 100);
  }
}

void TResultSelection::ResetToDefaults() {
  Clear();
  LoadDefaults();
}

void TResultSelection::ResetKindToDefaults(int studyKind, int elementKind) {
  RemoveKind(studyKind, elementKind);
  LoadDefaults(std::pair{studyKind, elementKind});
}
