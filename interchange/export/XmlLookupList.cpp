#include "interchange/export/XmlLookupList.h"

#include "foundation/MarkupWriter.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/Utils.h"
#include "interchange/export/ExportFile.h"
#include "office/foundation/DelimitedString.h"

#include <QTextStream>

namespace {

struct TLookupItem {
  QString Key;
  QString Value;
};

const TLookupItem &AsItem(const void *item) {
  return *static_cast<const TLookupItem *>(item);
}

} // namespace

TXmlLookupList::TXmlLookupList() : TqvSortedColl(20) {
  SetDescription(QStringLiteral("XML lookup list"));
  SetXmlElementName(QStringLiteral("current_ratings"));
}

void TXmlLookupList::Add(const QString &key, const QString &value) {
  auto item = std::make_unique<TLookupItem>(TLookupItem{key.left(KeyWidth), value.left(ValueWidth)});
  int index = 0;
  if (Search(item.get(), index))
    throw EXmlLookupList(QStringLiteral("The value of Key [%1] has already been specified. Duplicates are not allowed.")
                             .arg(item->Key));
  Insert(std::move(item));
}

void TXmlLookupList::AddInt(int key, const QString &value) {
  Add(QString::number(key), value);
}

QString TXmlLookupList::KeyAt(int index) const {
  return AsItem(ItemAt(index)).Key;
}

QString TXmlLookupList::ValueAt(int index) const {
  return AsItem(ItemAt(index)).Value;
}

void TXmlLookupList::WriteTo(TExportFile &file, int level) const {
  QString block;
  QTextStream stream(&block);
  WriteXml(stream, level);
  file.AddLines(block);
}

void TXmlLookupList::WriteMessageList(int context, const QString &name, TExportFile &file, int level) {
  Clear();
  SetListName(name);
  const TqvMessagesLookupList messages = TqvMessagesLookupList::FromFolder(context, GetConfigurationFolder());
  for (int index = 0; index < messages.Count(); ++index)
    AddInt(messages.GetItem(index).ID, messages.GetItem(index).Text);
  WriteTo(file, level);
}

void TXmlLookupList::WriteYesNoList(const QString &name, TExportFile &file, int level) {
  Clear();
  SetListName(name);
  AddInt(0, QStringLiteral("No"));
  AddInt(1, QStringLiteral("Yes"));
  WriteTo(file, level);
}

int TXmlLookupList::CompareItems(const void *left, const void *right) const {
  return NaturalCompareText(AsItem(left).Key, AsItem(right).Key);
}

// A lookup list is written, never compared, stored or read back.
void TXmlLookupList::CompareItem(int, const void *, QStringList &) const {}
void TXmlLookupList::LoadItem(const QByteArray &, int) {}
void TXmlLookupList::SaveItem(int, QByteArray &, int) const {}
void TXmlLookupList::AddItemFromText(int, const TDelimitedString &) {}

QString TXmlLookupList::ItemToText(int index) const {
  return KeyAt(index) + ListSeparator() + ValueAt(index);
}

void TXmlLookupList::WriteItemXml(QTextStream &file, int index, int level) const {
  file << XmlTextElement(level, QStringLiteral("key"), KeyAt(index)) << '\n'
       << XmlTextElement(level, QStringLiteral("value"), ValueAt(index)) << '\n';
}
