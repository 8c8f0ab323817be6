/*
 * Reads the messages of one context, under a fixed message type, into a list of numbers and texts
 * for looking up either from the other. The query class holds the statement and its two
 * parameters; Read sets both, opens it and copies the rows, after which the list no longer needs
 * the database. SaveToTable writes the same pairs to a table of their own.
 */
#include "foundation/MessagesLookupList.h"

#include "foundation/MessageTable.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QDir>

namespace {
QString ProductConfigurationFolder(const QString &AProductKeyName) {
  return TQelAppRegistry(AProductKeyName, false).ConfigurationFolder();
}
} // namespace

TqvMessagesLookupQuery::TqvMessagesLookupQuery(const QString &AProductKeyName)
    : TQuery(TDatabase{ProductConfigurationFolder(AProductKeyName)}) {
  SetText();
}

TqvMessagesLookupQuery::TqvMessagesLookupQuery(const TDatabase &ADatabase) : TQuery(ADatabase) {
  SetText();
}

// Both parameters have to be set before Open. Sorting by text fixes the order of the list, and so
// the meaning of an index in GetItem.
void TqvMessagesLookupQuery::SetText() {
  SetSQL(QStringList{QStringLiteral("SELECT * FROM messages.db As t"), QStringLiteral("WHERE (MESSAGE_TYPE=:MsgType) "),
                     QStringLiteral("AND (MESSAGE_CONTEXT=:MsgContext)"), QStringLiteral("ORDER BY t.\"MESSAGE\"")});
}

void TqvMessagesLookupQuery::SetMessageType(int AType) {
  // Closed first, since rows already fetched belong to the old value. The caller has to open the
  // query again, here and in SetMessageContext.
  Close();
  ParamByName(QStringLiteral("MsgType")).SetAsInteger(AType);
}

void TqvMessagesLookupQuery::SetMessageContext(int AContext) {
  Close();
  ParamByName(QStringLiteral("MsgContext")).SetAsInteger(AContext);
}

TqvMessagesLookupList::TqvMessagesLookupList(int AContext, const QString &AProductKeyName) {
  Read(AContext, ProductConfigurationFolder(AProductKeyName));
}

TqvMessagesLookupList TqvMessagesLookupList::FromFolder(int AContext, const QString &AFolder) {
  TqvMessagesLookupList list;
  list.Read(AContext, AFolder);
  return list;
}

// Appends to FItems without clearing it, so it expects an empty list. Texts are cut to
// MaxTextLength, the width SaveToTable gives its Description column, so a saved text fits.
void TqvMessagesLookupList::Read(int AContext, const QString &AFolder) {
  TqvMessagesLookupQuery query(TDatabase{AFolder});
  query.SetMessageType(MessageType);
  query.SetMessageContext(AContext);
  query.Open();
  for (query.First(); !query.Eof(); query.Next())
    FItems.push_back({query.FieldByName(QStringLiteral("MESSAGE_ID")).AsInteger(),
                      query.FieldByName(QStringLiteral("MESSAGE")).AsString().left(MaxTextLength)});
}

// The returned reference leads into the list and must not outlive it.
const TqvMessagesLookupItem &TqvMessagesLookupList::GetItem(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw Exception(QStringLiteral("TqvMessagesLookupList.GetItem: Invalid ItemIndex: ") + QString::number(AIndex));
  return FItems[static_cast<size_t>(AIndex)];
}

// A plain scan, as the list is sorted by text and not by number. An unknown number gives an empty
// string, which looks the same as an item whose text is empty.
QString TqvMessagesLookupList::GetTextById(qint32 AId) const {
  for (const TqvMessagesLookupItem &item : FItems)
    if (item.ID == AId)
      return item.Text;
  return {};
}

// Case is ignored, so "Open" also finds "OPEN". Of several equal texts the first in the list wins;
// -1 means none.
qint32 TqvMessagesLookupList::GetIdByText(const QString &AText) const {
  for (const TqvMessagesLookupItem &item : FItems)
    if (item.Text.compare(AText, Qt::CaseInsensitive) == 0)
      return item.ID;
  return -1;
}

void TqvMessagesLookupList::SaveToTable(const QString &AName, const QString &AFolder) const {
  // Checked before anything is deleted, so a wrong folder leaves existing tables alone.
  if (!QDir(AFolder).exists())
    throw Exception(QStringLiteral("TqvMessagesLookupList.SaveToTable: Path does not exist: ") + AFolder);
  // An older table of this name is removed first, so the new one holds this list's items and no
  // earlier rows.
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

// Adds the same ".DB" ending as SaveToTable, so both take the bare name and must keep the ending
// alike.
void TqvMessagesLookupList::DeleteTable(const QString &AName, const QString &AFolder) {
  TDatabase(AddTrailingBackslash(AFolder)).DeleteTable(AName + QStringLiteral(".DB"));
}
