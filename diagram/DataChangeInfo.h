#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The latest change of a data state's element data: when it was made and by whom, read from
// the state's element data table of the working database.
class TDataChangeInfo {
public:
  explicit TDataChangeInfo(const QString &elementTableName);

  // Reads the newest change again unless the table's file is as it was at the last reading;
  // a state without rows leaves both empty.
  void Refresh();
  const QDateTime &ChangeDate() const { return FDate; }
  QString ChangeDateText() const;
  const QString &ChangeId() const { return FChangeId; }
  // The fixed fields of the engines' study set-up records: "dd-MMM-yyyy" in 11 characters and
  // the change id in 12, both filled with blanks.
  QString ChangeDateField() const;
  QString ChangeIdField() const;

private:
  QString FTableName;
  QDateTime FDate;
  QString FChangeId;
  QByteArray FStamp; // of the table's file, taken before the last reading
};
