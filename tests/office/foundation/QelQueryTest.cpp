#include "office/foundation/QelQuery.h"

#include "office/foundation/DelimitedString.h"
#include "platform/tables/DBEngineError.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/ScopedCLocale.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

struct TRow {
  int Id;
  QString Name;
  double Value;
  QDate Day;
};

class QelQueryTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    QDir().mkpath(Folder());
    TTableSchema schema;
    schema.Fields = {{"ID", TFieldType::ftInteger, 0, true},
                     {"NAME", TFieldType::ftString, 20, false},
                     {"VALUE", TFieldType::ftFloat, 0, false},
                     {"DAY", TFieldType::ftDate, 0, false}};
    schema.KeyFieldCount = 1;
    TDatabase(Folder()).CreateTable("Sightings.DB", schema);
  }

  QString Folder() const { return Root() + "/db"; }
  QString Out(const char *name) const { return Root() + "/" + name; }

  void AddRows(const std::vector<TRow> &rows) {
    TTable table(TDatabase(Folder()), "Sightings.DB");
    table.Open();
    for (const TRow &r : rows) {
      table.Append();
      table.FieldByName("ID").SetAsInteger(r.Id);
      table.FieldByName("NAME").SetAsString(r.Name);
      table.FieldByName("VALUE").SetAsFloat(r.Value);
      if (r.Day.isValid())
        table.FieldByName("DAY").SetAsDate(r.Day);
      table.Post();
    }
  }

  std::unique_ptr<TQelQuery> Query(const QString &columns = "ID, NAME, VALUE") {
    auto query = std::make_unique<TQelQuery>(Folder());
    query->SetSQL(QStringList{"SELECT " + columns, "FROM \"Sightings.DB\"", "ORDER BY ID"});
    query->Open();
    return query;
  }

  static QByteArray Bytes(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
  }
  static QStringList Lines(const QString &path) {
    QStringList lines = QString::fromUtf8(Bytes(path)).split("\r\n");
    EXPECT_EQ(lines.takeLast(), "") << "the last line ends with CR LF";
    return lines;
  }

private:
  TScopedCLocale FLocale;
};

} // namespace

TEST_F(QelQueryTest, EmptyResultGivesTheBareFrameOfEachFile) {
  auto query = Query();
  query->SaveToCsvFile(Out("e.csv"));
  query->SaveToXmlFile(Out("e.xml"));
  query->SaveToJsonFile(Out("e.json"));
  query->SaveToHtmFile(Out("e.htm"));

  EXPECT_EQ(Bytes(Out("e.csv")), "ID,NAME,VALUE\r\n");
  EXPECT_EQ(Bytes(Out("e.xml")), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<table>\r\n</table>\r\n");
  EXPECT_EQ(Lines(Out("e.json")), QStringList({"{", "  \"table\": {", "    \"rows\": [", "    ]", "  }", "}"}));
  const QStringList html = Lines(Out("e.htm"));
  const qsizetype body = html.indexOf("      <tbody>");
  ASSERT_GE(body, 0);
  EXPECT_EQ(html.at(body + 1), "      </tbody>");
  EXPECT_EQ(html.first(), "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
  EXPECT_EQ(html.last(), "</html>");
}

TEST_F(QelQueryTest, XmlRowsHoldTagNamedFieldsWithBlanksAsReferences) {
  AddRows({{1, "Red Kite", 12.5, {}}, {2, "", 0.25, {}}});
  auto query = Query("ID, NAME AS [Voltage (kV)], VALUE AS [1st %]");
  query->Next();
  query->SaveToXmlFile(Out("r.xml"));

  EXPECT_EQ(Lines(Out("r.xml")), QStringList({"<?xml version=\"1.0\" encoding=\"utf-8\"?>",
                                              "<table>",
                                              "  <row>",
                                              "    <id>1</id>",
                                              "    <voltage_kv_>Red&#160;Kite</voltage_kv_>",
                                              "    <_st_pc>12.5</_st_pc>",
                                              "  </row>",
                                              "  <row>",
                                              "    <id>2</id>",
                                              "    <voltage_kv_/>",
                                              "    <_st_pc>0.25</_st_pc>",
                                              "  </row>",
                                              "</table>"}));
  EXPECT_EQ(query->FieldByName("ID").AsInteger(), 1) << "left on the first row";
}

TEST_F(QelQueryTest, JsonNumbersGoBareAndTheMissingMarkerQuoted) {
  AddRows({{1, "Owl", 12.5, {}}, {2, "Crow", -7031987.0, {}}});
  auto query = Query();
  query->SaveToJsonFile(Out("r.json"));
  EXPECT_EQ(Lines(Out("r.json")), QStringList({"{",
                                               "  \"table\": {",
                                               "    \"rows\": [",
                                               "      {",
                                               "        \"id\": 1,",
                                               "        \"name\": \"Owl\",",
                                               "        \"value\": 12.5",
                                               "      },",
                                               "      {",
                                               "        \"id\": 2,",
                                               "        \"name\": \"Crow\",",
                                               "        \"value\": \"##.###\"",
                                               "      }",
                                               "    ]",
                                               "  }",
                                               "}"}));
}

TEST_F(QelQueryTest, HtmlRowsAlternateWhiteAndGreyFromTheFirst) {
  AddRows({{1, "a", 1, {}}, {2, "b", 2, {}}, {3, "", 3, {}}});
  auto query = Query("NAME");
  query->SaveToHtmFile(Out("r.htm"));
  const QStringList html = Lines(Out("r.htm"));
  QStringList rows;
  for (const QString &line : html)
    if (line.startsWith("        <tr style") || line.startsWith("          <td"))
      rows.append(line);
  EXPECT_EQ(rows, QStringList({"        <tr style=\"background-color:rgb(255,255,255)\">",
                               "          <td>a</td>",
                               "        <tr style=\"background-color:rgb(228,228,228)\">",
                               "          <td>b</td>",
                               "        <tr style=\"background-color:rgb(255,255,255)\">",
                               "          <td>&nbsp;</td>"}));
  EXPECT_TRUE(html.contains("          <th>NAME</th>"));
  EXPECT_TRUE(html.contains("    <h1>First Class ID Animal Sightings</h1>"));
}

TEST_F(QelQueryTest, CsvIsWindows1252WithAFullStopWhateverTheLocale) {
  AddRows({{1, QString::fromUtf8("Gr\u00fcnspecht"), 2.75, {}}});
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  SetListSeparator(u';');
  auto query = Query();
  query->SaveToCsvFile(Out("r.csv"));
  SetListSeparator(u',');
  EXPECT_EQ(Bytes(Out("r.csv")), QByteArray("ID;NAME;VALUE\r\n1;Gr\xfcnspecht;2.75\r\n"));
}

TEST_F(QelQueryTest, BlankDateFailsAndLeavesTheOldFile) {
  AddRows({{1, "Swift", 1, QDate(2024, 5, 1)}, {2, "Swallow", 1, {}}});
  QFile old(Out("r.csv"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  auto query = Query("ID, DAY");
  EXPECT_THROW(query->SaveToCsvFile(Out("r.csv")), EQelQuery);
  EXPECT_EQ(Bytes(Out("r.csv")), "old");
}

TEST_F(QelQueryTest, UnwritableFileIsReported) {
  auto query = Query();
  EXPECT_THROW(query->SaveToXmlFile(Root() + "/no/such/folder/r.xml"), EQelQuery);
}

TEST_F(QelQueryTest, StringInFieldIgnoresCaseAndTheCallersOwnRow) {
  AddRows({{1, "Heron", 0, {}}, {2, "Say \"hi\"", 0, {}}, {3, "Name", 0, {}}});
  const struct {
    const char *Text;
    int Id;
    bool Expected;
  } cases[] = {
      {"heron", 9, true},
      {"HERON", 1, false},        // only the caller's own row holds it
      {"Egret", 9, false},
      {"say \"HI\"", 9, true},     // quotes in the text are part of the value
      {"id", 9, false},            // a text named like a column matches no row
      {"\"NAME\"", 9, false},
      {"name", 9, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TQelQuery::StringInField(c.Text, "name", "Sightings", Folder(), c.Id), c.Expected) << c.Text;
}

TEST_F(QelQueryTest, StringInFieldRefusesNamesTheTableDoesNotHave) {
  const struct {
    const char *Field;
    const char *Table;
    TDBErrorKind Kind;
  } cases[] = {
      {"NOPE", "Sightings.DB", TDBErrorKind::UnknownName},
      {"NAME) OR (1=1", "Sightings.DB", TDBErrorKind::UnknownName},
      {"NAME", "Other.DB", TDBErrorKind::Missing},
      {"NAME", "../db/Sightings.DB", TDBErrorKind::UnknownName},
  };
  for (const auto &c : cases) {
    try {
      TQelQuery::StringInField("x", c.Field, c.Table, Folder(), 0);
      ADD_FAILURE() << c.Field << " " << c.Table << ": no error";
    } catch (const EDBEngineError &e) {
      EXPECT_EQ(e.Kind(), c.Kind) << c.Field << " " << c.Table;
    }
  }
}

TEST_F(QelQueryTest, CloseAndFreeQueryTakesNothingToo) {
  std::unique_ptr<TQelQuery> none;
  EXPECT_NO_THROW(TQelQuery::CloseAndFreeQuery(none));
  auto query = Query();
  TQelQuery::CloseAndFreeQuery(query);
  EXPECT_EQ(query, nullptr);
}
