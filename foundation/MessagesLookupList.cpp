#include "foundation/MessagesLookupList.h"

#include "foundation/MessageTable.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QDir>

TqvMessagesLookupList::TqvMessagesLookupList(int AContext, const QString &AProductKeyName) {
  const TQelAppRegistry product(AProductKeyName, false);
  Read(AContext, product.ConfigurationFolder());
}

TqvMessagesLookupList TqvMessagesLookupList::FromFolder(int AContext, const QString &AFolder) {
  TqvMessagesLookupList list;
  list.Read(AContext, AFolder);
  return list;
}

void TqvMessagesLookupList::Read(int AContext, const QString &AFolder) {
  TTable table(TDatabase{AFolder}, QLatin1String(MessagesTableName));
  table.SetReadOnly(true);
  table.Open();
  table.SetRange({MessageType, AContext}, {MessageType, AContext});
  for (table.First(); !table.Eof(); table.Next())
    FItems.push_back({table.FieldByName(QStringLiteral("MESSAGE_ID")).AsInteger(),
                      table.FieldByName(QStringLiteral("MESSAGE")).AsString().left(MaxTextLength)});
  // Ordered by the whole message text, as the catalogue's query orders it.
  std::stable_sort(FItems.begin(), FItems.end(), [](const TqvMessagesLookupItem &a, const TqvMessagesLookupItem &b) {
    return a.Text.compare(b.Text, Qt::CaseSensitive) < 0;
  });
}

const TqvMessagesLookupItem &TqvMessagesLookupList::GetItem(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw Exception(QStringLiteral("TqvMessagesLookupList.GetItem: Invalid ItemIndex: ") + QString::number(AIndex));
  return FItems[static_cast<size_t>(AIndex)];
}

QString TqvMessagesLookupList::GetTextById(qint32 AId) const {
  for (const TqvMessagesLookupItem &item : FItems)
    if (item.ID == AId)
      return item.Text;
  return {};
}

qint32 TqvMessagesLookupList::GetIdByText(const QString &AText) const {
  for (const TqvMessagesLookupItem &item : FItems)
    if (item.Text.compare(AText, Qt::CaseInsensitive) == 0)
      return item.ID;
  return -1;
}

void TqvMessagesLookupList::SaveToTable(const QString &AName, const QString &AFolder) const {
  if (!QDir(AFolder).exists())
    throw Exception(QStringLiteral("TqvMessagesLookupList.SaveToTable: Path does not exist: ") + AFolder);
  DeleteTable(AName, AFolder);
  // The table's name reaches the table layer as a file name, which it checks; its shape
  // is fixed here, so no text from outside becomes part of a statement.
  TTableSchema schema;
  schema.Fields = {{QStringLiteral("ID"), TFieldType::ftInteger},
                   {QStringLiteral("Description"), TFieldType::ftString, MaxTextLength}};
  schema.KeyFieldCount = 1;
  const TDatabase database(AFolder);
  const QString tableName = AName + QStringLiteral(".DB");
  database.CreateTable(tableName, schema);
  TTable table(database, tableName);
  table.Open();
  for (const TqvMessagesLookupItem &item : FItems) {
    table.Append();
    table.FieldByName(QStringLiteral("ID")).SetAsInteger(item.ID);
    table.FieldByName(QStringLiteral("Description")).SetAsString(item.Text);
    table.Post();
  }
}

void TqvMessagesLookupList::DeleteTable(const QString &AName, const QString &AFolder) {
  TDatabase(AddTrailingBackslash(AFolder)).DeleteTable(AName + QStringLiteral(".DB"));
}
