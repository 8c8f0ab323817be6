#pragma once

#include "platform/base/Exception.h"
#include "platform/tables/Query.h"

#include <QString>
#include <functional>
#include <memory>

KAVRO_EXCEPTION(EQelQuery, Exception)

// The suite's base of SQL queries: a query on a database alias that is closed and
// unprepared before it goes, with a test whether a text is already used in a column, and
// writers that save the current result as CSV, XML, JSON or XHTML.
//
// The writers collect every line before they write, so a failure leaves no half file;
// lines end with CR LF, the last one too, and carry no byte-order mark. CSV and XHTML are
// Windows-1252 texts, XML and JSON UTF-8. Reals are written with a full stop as decimal
// point whatever the locale, so a file reads the same everywhere.
class TQelQuery : public TQuery {
public:
  explicit TQelQuery(const QString &ADatabaseName);
  ~TQelQuery() override;

  // Closes, unprepares and frees the query; nothing for nothing.
  static void CloseAndFreeQuery(std::unique_ptr<TQelQuery> &AQuery);

  // True when another row (ID other than AID) of the table already holds AString in the
  // field, ignoring the case of the letters A to Z. The table must have an integer ID.
  // The text is a parameter and the table and field are checked against the table's
  // shape first: an unknown one raises EDBEngineError (UnknownName or Missing).
  static bool StringInField(const QString &AString, const QString &AFieldName, const QString &ATableName,
                            const QString &ADatabaseName, int AID);

  QString GetFieldDisplayName(int AIndex);
  // A real through FormatRealTrimmed with 3 decimals (full stop as decimal point), a date
  // or a time in the locale's short format, anything else as its plain text. A blank date
  // or time cannot be converted and raises EQelQuery.
  QString GetFieldText(int AIndex);

  // Each writes the file anew and leaves the query on its first row.
  void SaveToCsvFile(const QString &AFilename);
  void SaveToXmlFile(const QString &AFilename);
  void SaveToJsonFile(const QString &AFilename);
  void SaveToHtmFile(const QString &AFilename);

private:
  // Visits every row of the result in order, from the first; rows count from 1.
  void ForEachRecord(const std::function<void(int ARecord)> &AVisit);
};
