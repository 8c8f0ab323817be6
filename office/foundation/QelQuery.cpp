#include "office/foundation/QelQuery.h"

#include "foundation/MarkupWriter.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/DBEngineError.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/TableFile.h"
#include "platform/tables/TableNames.h"

#include <QColor>
#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTime>

namespace {

enum class TFileEncoding { Windows1252, Utf8 };

void WriteLines(const QString &AFilename, const QStringList &ALines, TFileEncoding AEncoding) {
  try {
    WriteMarkupLines(AFilename, ALines, AEncoding == TFileEncoding::Utf8);
  } catch (const EMarkupWriter &e) {
    throw EQelQuery(e.Message());
  }
}

// The query exports keep the spacing of a value when it is shown: every blank goes as a
// non-breaking space reference.
QString QueryXmlElement(int ALevel, const QString &AName, const QString &AText) {
  if (AText.isEmpty())
    return MarkupEmptyTag(ALevel, AName);
  return RawMarkupElement(ALevel, AName, XmlEscapeKeepingBlanks(AText));
}

const char *const HtmlTitle = "First Class ID Animal Sightings";

bool IsRealField(TFieldType AType) { return AType == TFieldType::ftFloat || AType == TFieldType::ftCurrency; }

// Upper case of the letters A to Z only, as the comparison in SQL makes it.
QString AsciiUpper(const QString &AText) {
  QString result = AText;
  for (QChar &c : result)
    if (c >= u'a' && c <= u'z')
      c = QChar(c.unicode() - (u'a' - u'A'));
  return result;
}

// The field's name as the table's shape has it; an unknown field raises.
QString CheckedFieldName(const TTableSchema &ASchema, const QString &AFieldName, const QString &ATableName) {
  const int index = FieldIndexOf(ASchema, AFieldName);
  if (index < 0)
    throw EDBEngineError(TDBErrorKind::UnknownName, ATableName, QStringLiteral("Field not found: ") + AFieldName);
  return ASchema.Fields[index].Name;
}

} // namespace

TQelQuery::TQelQuery(const QString &ADatabaseName) : TQuery(ADatabaseName) {}

TQelQuery::~TQelQuery() {
  Close();
  if (Prepared())
    Unprepare();
}

void TQelQuery::CloseAndFreeQuery(std::unique_ptr<TQelQuery> &AQuery) {
  if (!AQuery)
    return;
  AQuery->Close();
  if (AQuery->Prepared())
    AQuery->Unprepare();
  AQuery.reset();
}

bool TQelQuery::StringInField(const QString &AString, const QString &AFieldName, const QString &ATableName,
                              const QString &ADatabaseName, int AID) {
  const TDatabase database = TSession::Default().Database(ADatabaseName);
  const QString table = CheckedTableName(database, ATableName);
  const TTableSchema schema = database.TableSchema(table);
  const QString field = CheckedFieldName(schema, AFieldName, table);
  const QString id = CheckedFieldName(schema, QStringLiteral("ID"), table);
  TQelQuery query(ADatabaseName);
  query.SetSQL(QStringList{
      QStringLiteral("SELECT %1").arg(SqlIdentifier(field)),
      QStringLiteral("FROM %1").arg(SqlIdentifier(table)),
      QStringLiteral("WHERE (UPPER(%1) = :AString)").arg(SqlIdentifier(field)),
      QStringLiteral("AND (%1<>:AID)").arg(SqlIdentifier(id)),
  });
  query.ParamByName(QStringLiteral("AString")).SetAsString(AsciiUpper(AString));
  query.ParamByName(QStringLiteral("AID")).SetAsInteger(AID);
  query.Open();
  return query.RecordCount() > 0;
}

QString TQelQuery::GetFieldDisplayName(int AIndex) { return Fields(AIndex).FieldName(); }

QString TQelQuery::GetFieldText(int AIndex) {
  TField &field = Fields(AIndex);
  const TFieldType type = field.DataType();
  if (IsRealField(type))
    return FormatRealTrimmed(3, field.AsFloat()).replace(DecimalSeparator(), u'.');
  if (type != TFieldType::ftDate && type != TFieldType::ftTime)
    return field.AsString();
  if (field.IsNull())
    throw EQelQuery(QStringLiteral("Could not convert the blank field %1 of %2 to a %3")
                        .arg(field.FieldName(), DisplayName(),
                             type == TFieldType::ftDate ? QStringLiteral("date") : QStringLiteral("time")));
  const QLocale locale;
  return type == TFieldType::ftDate ? locale.toString(field.AsDate(), QLocale::ShortFormat)
                                    : locale.toString(field.AsTime(), QLocale::ShortFormat);
}

void TQelQuery::ForEachRecord(const std::function<void(int ARecord)> &AVisit) {
  First();
  const int count = RecordCount();
  for (int record = 1; record <= count; ++record) {
    AVisit(record);
    Next();
  }
}

void TQelQuery::SaveToCsvFile(const QString &AFilename) {
  const QString separator = ListSeparator();
  QStringList names;
  for (int i = 0; i < FieldCount(); ++i)
    names.append(GetFieldDisplayName(i));
  QStringList lines{names.join(separator)};
  ForEachRecord([&](int) {
    QStringList texts;
    for (int i = 0; i < FieldCount(); ++i)
      texts.append(GetFieldText(i));
    lines.append(texts.join(separator));
  });
  WriteLines(AFilename, lines, TFileEncoding::Windows1252);
  First();
}

void TQelQuery::SaveToXmlFile(const QString &AFilename) {
  QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"),
                    MarkupOpenTag(0, QStringLiteral("table"))};
  ForEachRecord([&](int) {
    lines.append(MarkupOpenTag(1, QStringLiteral("row")));
    for (int i = 0; i < FieldCount(); ++i)
      lines.append(QueryXmlElement(2, SanitizeTagName(GetFieldDisplayName(i)), GetFieldText(i)));
    lines.append(MarkupCloseTag(1, QStringLiteral("row")));
  });
  lines.append(MarkupCloseTag(0, QStringLiteral("table")));
  WriteLines(AFilename, lines, TFileEncoding::Utf8);
  First();
}

void TQelQuery::SaveToJsonFile(const QString &AFilename) {
  QStringList lines{JsonObjectStart(0, QString()), JsonObjectStart(1, QStringLiteral("table")),
                    JsonArrayStart(2, QStringLiteral("rows"))};
  const int count = RecordCount();
  ForEachRecord([&](int record) {
    lines.append(JsonObjectStart(3, QString()));
    const int last = FieldCount() - 1;
    for (int i = 0; i <= last; ++i)
      lines.append(JsonTextValueLine(4, SanitizeTagName(GetFieldDisplayName(i)), GetFieldText(i), i == last));
    lines.append(JsonObjectEnd(3, record == count));
  });
  lines.append({JsonArrayEnd(2, true), JsonObjectEnd(1, true), JsonObjectEnd(0, true)});
  WriteLines(AFilename, lines, TFileEncoding::Utf8);
  First();
}

void TQelQuery::SaveToHtmFile(const QString &AFilename) {
  const QString title = QLatin1String(HtmlTitle);
  QStringList lines{
      QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                     "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"),
      QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">")};
  WriteHtmlHead(lines, title);
  lines.append({MarkupOpenTag(1, QStringLiteral("body")), HtmlTextElement(2, QStringLiteral("h1"), title),
                MarkupOpenTag(2, QStringLiteral("table"), QStringLiteral("border=\"1\"")),
                MarkupOpenTag(3, QStringLiteral("thead")), MarkupOpenTag(4, QStringLiteral("tr"))});
  for (int i = 0; i < FieldCount(); ++i)
    lines.append(HtmlTextElement(5, QStringLiteral("th"), GetFieldDisplayName(i)));
  lines.append({MarkupCloseTag(4, QStringLiteral("tr")), MarkupCloseTag(3, QStringLiteral("thead")),
                MarkupOpenTag(3, QStringLiteral("tbody"))});
  const QColor oddRows(255, 255, 255);
  const QColor evenRows(228, 228, 228);
  ForEachRecord([&](int record) {
    const QColor &colour = record % 2 == 1 ? oddRows : evenRows;
    lines.append(MarkupOpenTag(4, QStringLiteral("tr"), QStringLiteral("style=\"%1\"").arg(CssBackgroundColour(colour))));
    for (int i = 0; i < FieldCount(); ++i)
      lines.append(HtmlTextElement(5, QStringLiteral("td"), GetFieldText(i)));
    lines.append(MarkupCloseTag(4, QStringLiteral("tr")));
  });
  lines.append({MarkupCloseTag(3, QStringLiteral("tbody")), MarkupCloseTag(2, QStringLiteral("table")),
                MarkupCloseTag(1, QStringLiteral("body")), QStringLiteral("</html>")});
  WriteLines(AFilename, lines, TFileEncoding::Windows1252);
  First();
}
