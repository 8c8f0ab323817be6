#include "components/Collections.h"

#include "foundation/BlobRoutines.h"
#include "foundation/MarkupWriter.h"
#include "network/core/ChangeLog.h"
#include "office/foundation/DelimitedString.h"

#include <QByteArray>
#include <QTextStream>
#include <QtEndian>

// --- TqvBaseColl ---

TqvBaseColl::TqvBaseColl(int APageSize, int AMaxItems) : FMaximumItems(AMaxItems) {
  FItems.reserve(std::max(APageSize, 0));
}

TqvBaseColl::~TqvBaseColl() { TqvBaseColl::Clear(); }

void TqvBaseColl::Dispose(const TqvCollEntry &AEntry) const {
  if (AEntry.Data)
    AEntry.Free(AEntry.Data);
}

void TqvBaseColl::AddEntry(const TqvCollEntry &AEntry) {
  if (FMaximumItems != NoMaximumItems && Count() >= FMaximumItems)
    throw EqvBaseColl(QStringLiteral("AddItem: Cannot add another item to the %1 collection as it already "
                                     "contains the maximum (%2) number of items.")
                          .arg(FDescription, QString::number(FMaximumItems)));
  if (!AEntry.Data)
    throw EqvBaseColl(
        QStringLiteral("AddItem: Attempt to add a Nil pointer to the %1 collection.").arg(FDescription));
  FItems.push_back(AEntry);
}

void *TqvBaseColl::GetItem(int AIndex) const {
  CheckIndex(AIndex);
  return FItems[AIndex].Data;
}

void TqvBaseColl::DeleteItem(int AItemIndex) {
  CheckIndex(AItemIndex);
  const TqvCollEntry entry = FItems[AItemIndex];
  FItems.erase(FItems.begin() + AItemIndex);
  Dispose(entry);
}

void TqvBaseColl::Clear() {
  std::vector<TqvCollEntry> items;
  items.swap(FItems);
  for (const TqvCollEntry &entry : items)
    Dispose(entry);
}

void TqvBaseColl::CheckIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw EqvBaseColl(QStringLiteral("CheckIndex: Invalid index for %1 collection (%2).")
                          .arg(FDescription, QString::number(AIndex)));
}

void *TqvBaseColl::Iterate(const TIterateFunc &AIterateFunc, void *AOtherData) const {
  if (!AIterateFunc)
    throw EqvBaseColl(QStringLiteral("Iterate: The iteration function for the %1 collection is not defined.")
                          .arg(FDescription));
  for (const TqvCollEntry &entry : FItems)
    if (entry.Data && !AIterateFunc(*this, entry.Data, AOtherData))
      return entry.Data;
  return nullptr;
}

void TqvBaseColl::MoveItem(int AFromIndex, int AToIndex) {
  CheckIndex(AFromIndex);
  CheckIndex(AToIndex);
  const TqvCollEntry entry = FItems[AFromIndex];
  FItems.erase(FItems.begin() + AFromIndex);
  FItems.insert(FItems.begin() + AToIndex, entry);
}

void TqvBaseColl::BringToFront(int AItemIndex) {
  if (AItemIndex >= 0 && AItemIndex < Count() - 1)
    MoveItem(AItemIndex, Count() - 1);
}

void TqvBaseColl::SendToBack(int AItemIndex) {
  if (AItemIndex > 0 && AItemIndex < Count())
    MoveItem(AItemIndex, 0);
}

// --- TqvSortedColl ---

TqvSortedColl::TqvSortedColl(int APageSize) { FItems.reserve(std::max(APageSize, 0)); }

TqvSortedColl::~TqvSortedColl() { Clear(); }

int TqvSortedColl::InsertEntry(const TqvCollEntry &AEntry) {
  int index = 0;
  if (Search(AEntry.Data, index))
    throw EqvBaseColl(QStringLiteral("TqvSortedColl.Insert (%1): Duplicate item").arg(FDescription));
  FItems.insert(FItems.begin() + index, AEntry);
  return index;
}

bool TqvSortedColl::Search(const void *AKey, int &AIndex) const {
  const auto place = std::lower_bound(
      FItems.cbegin(), FItems.cend(), AKey,
      [this](const TqvCollEntry &entry, const void *key) { return CompareItems(entry.Data, key) < 0; });
  AIndex = static_cast<int>(place - FItems.cbegin());
  return place != FItems.cend() && CompareItems(place->Data, AKey) == 0;
}

void TqvSortedColl::CheckIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw EqvBaseColl(QStringLiteral("TqvSortedColl.CheckIndex: Invalid index for %1 collection (%2).")
                          .arg(FDescription, QString::number(AIndex)));
}

void *TqvSortedColl::ItemAt(int AIndex) const {
  CheckIndex(AIndex);
  return FItems[AIndex].Data;
}

void TqvSortedColl::DeleteItem(int AIndex) {
  CheckIndex(AIndex);
  const TqvCollEntry entry = FItems[AIndex];
  FItems.erase(FItems.begin() + AIndex);
  entry.Free(entry.Data);
}

void TqvSortedColl::Clear() {
  std::vector<TqvCollEntry> items;
  items.swap(FItems);
  for (const TqvCollEntry &entry : items)
    entry.Free(entry.Data);
}

void TqvSortedColl::CheckItemSizeIsSet() const {
  if (FItemSize == 0)
    throw EqvBaseColl(
        QStringLiteral("TqvSortedColl.CheckItemSizeIsSet (%1): ItemSize is not set").arg(FDescription));
}

void TqvSortedColl::Save(QByteArray &ABlob, int &APosition) const {
  CheckItemSizeIsSet();
  if (WriteIntegerToBlob(ABlob, Count(), APosition) < 4)
    throw EqvBaseColl(
        QStringLiteral("TqvSortedColl.Save (%1): Error writing number of items to blob").arg(FDescription));
  APosition += 4;
  for (int index = 0; index < Count(); ++index) {
    SaveItem(index, ABlob, APosition);
    APosition += FItemSize;
  }
}

void TqvSortedColl::LoadFromBlob(const QByteArray &ABlob, int &APosition) {
  CheckItemSizeIsSet();
  // A field that ends before the count holds no collection.
  uchar stored[4] = {};
  const bool countRead = ReadBlobBytes(ABlob, stored, 4, APosition) == 4;
  const int32_t count = qFromLittleEndian<qint32>(stored);
  // A count that the rest of the blob cannot hold means a damaged blob: refuse it before
  // anything is cleared or read.
  if (countRead && count > 0) {
    try {
      CheckBlobCount(ABlob, count, FItemSize, APosition + 4,
                     QStringLiteral("TqvSortedColl.LoadFromBlob (%1)").arg(FDescription));
    } catch (const EBlobRoutines &e) {
      throw EqvBaseColl(e.Message());
    }
  }
  if (FClearBeforeLoad)
    Clear();
  if (!countRead)
    return;
  APosition += 4;
  for (int32_t k = 0; k < count; ++k) {
    LoadItem(ABlob, APosition);
    APosition += FItemSize;
  }
}

QString TqvSortedColl::SaveToDelimitedString() const {
  const QChar separator = ListSeparator();
  QString text;
  if (!FDelimitedName.isEmpty())
    text = FDelimitedName + separator;
  text += QString::number(Count());
  for (int index = 0; index < Count(); ++index)
    text += separator + ItemToText(index);
  return text;
}

void TqvSortedColl::LoadFromDelimitedString(const QString &AText) {
  Clear();
  TDelimitedString line;
  line.SetText(AText);
  if (line.Count() == 0)
    return;
  if (FFieldsPerItem < 1)
    throw EqvBaseColl(QStringLiteral("TqvSortedColl.LoadFromDelimitedString (%1): FieldsPerItem is not set")
                          .arg(FDescription));
  const int count = line.GetIntField(FCountFieldIndex);
  if (count != (line.Count() - FCountFieldIndex - 1) / FFieldsPerItem)
    throw EqvBaseColl(QStringLiteral("Delimited string for %1 collection does not contain enough fields.")
                          .arg(FDescription));
  for (int k = 1; k <= count; ++k) {
    try {
      AddItemFromText(FCountFieldIndex + 1 + (k - 1) * FFieldsPerItem, line);
    } catch (const Exception &e) {
      throw EqvBaseColl(QStringLiteral("%1 no.%2: ").arg(FDescription, QString::number(k)) + e.Message());
    } catch (const std::exception &e) {
      throw EqvBaseColl(QStringLiteral("%1 no.%2: ").arg(FDescription, QString::number(k)) +
                        QString::fromUtf8(e.what()));
    }
  }
}

void TqvSortedColl::WriteXml(QTextStream &AFile, int ALevel) const {
  AFile << MarkupOpenTag(ALevel, FXmlElementName) << '\n';
  int itemsLevel = ALevel + 1;
  if (HasXmlHeader()) {
    WriteXmlHeader(AFile, ALevel + 1);
    AFile << MarkupOpenTag(ALevel + 1, QStringLiteral("items")) << '\n';
    itemsLevel = ALevel + 2;
  }
  AFile << XmlIntegerElement(itemsLevel, QStringLiteral("count"), Count()) << '\n';
  for (int index = 0; index < Count(); ++index) {
    AFile << MarkupOpenTag(itemsLevel, QStringLiteral("item")) << '\n';
    WriteItemXml(AFile, index, itemsLevel + 1);
    AFile << MarkupCloseTag(itemsLevel, QStringLiteral("item")) << '\n';
  }
  if (HasXmlHeader())
    AFile << MarkupCloseTag(ALevel + 1, QStringLiteral("items")) << '\n';
  AFile << MarkupCloseTag(ALevel, FXmlElementName) << '\n';
  AFile.flush();
  if (AFile.status() != QTextStream::Ok)
    throw EqvBaseColl(QStringLiteral("TqvSortedColl.WriteXml (%1): Error writing to file").arg(FDescription));
}

void TqvSortedColl::ListDifferences(const TqvSortedColl &AOther, QStringList &ALines) const {
  if (Count() != AOther.Count()) {
    LogIntegerChange(Count(), AOther.Count(), QStringLiteral("Number of ") + FDescription, ALines);
    return;
  }
  for (int index = 0; index < Count(); ++index)
    CompareItem(index, AOther.FItems[index].Data, ALines);
}

bool TqvSortedColl::Differs(const TqvSortedColl &AOther) {
  FDifferences.clear();
  ListDifferences(AOther, FDifferences);
  return !FDifferences.isEmpty();
}

void TqvSortedColl::WriteItemXml(QTextStream &, int, int) const {}

void TqvSortedColl::WriteXmlHeader(QTextStream &, int) const {}

bool TqvSortedColl::HasXmlHeader() const { return false; }
