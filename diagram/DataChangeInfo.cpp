#include "diagram/DataChangeInfo.h"

#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableFile.h"
#include "platform/tables/TableNames.h"

#include <QLocale>

TDataChangeInfo::TDataChangeInfo(const QString &elementTableName) : FTableName(elementTableName) { Refresh(); }

void TDataChangeInfo::Refresh() {
  // The window calls after every edit of the diagram, most of which leave the element data
  // alone: the whole table is read only when its file has changed. A file that cannot be
  // looked at is read, and the reading says what is wrong with it.
  const QByteArray stamp = TableFileStamp(TTable(WorkingDBAlias, FTableName).FilePath());
  if (!stamp.isEmpty() && stamp == FStamp)
    return;
  FStamp.clear();
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("  MAX( RECDATE ) AS DataChangeDate, CHANGE_ID"),
                           QStringLiteral("FROM"), SqlIdentifier(FTableName),
                           QStringLiteral("GROUP BY"), QStringLiteral("  CHANGE_ID"), QStringLiteral("ORDER BY"),
                           QStringLiteral("  DataChangeDate DESC")});
  query.Open();
  FDate = QDateTime();
  FChangeId.clear();
  if (!query.Eof()) {
    FDate = query.FieldByName(QStringLiteral("DataChangeDate")).AsDateTime();
    FChangeId = query.FieldByName(QStringLiteral("CHANGE_ID")).AsString();
  }
  query.Close();
  FStamp = stamp;
}

QString TDataChangeInfo::ChangeDateText() const {
  return FDate.isValid() ? QLocale().toString(FDate.date(), QLocale::ShortFormat) : QString();
}

QString TDataChangeInfo::ChangeDateField() const {
  const QString text = FDate.isValid() ? QLocale::c().toString(FDate.date(), QStringLiteral("dd-MMM-yyyy")) : QString();
  return text.leftJustified(11, QLatin1Char(' '), true);
}

QString TDataChangeInfo::ChangeIdField() const { return FChangeId.leftJustified(12, QLatin1Char(' '), true); }
