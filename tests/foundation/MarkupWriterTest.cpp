#include "foundation/MarkupWriter.h"

#include "foundation/ProgramSettings.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestEnvironment.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTextStream>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <iterator>
#include <limits>

namespace {

struct TTextCase {
  QString Input;
  QString Expected;
};

TEST(MarkupWriterTest, IndentsTwoBlanksPerLevel) {
  EXPECT_EQ(MarkupIndent(3), "      ");
  EXPECT_EQ(MarkupIndent(0), "");
  EXPECT_EQ(MarkupIndent(-1), "");
  EXPECT_EQ(IndentedLine(1, "text"), "  text");
}

TEST(MarkupWriterTest, TagsAndElements) {
  const TTextCase cases[] = {
      {MarkupOpenTag(1, "a", "x=\"1\""), "  <a x=\"1\">"},
      {MarkupOpenTag(0, "a"), "<a>"},
      {MarkupCloseTag(2, "a"), "    </a>"},
      {MarkupEmptyTag(0, "a"), "<a/>"},
      {MarkupComment(" note "), "<!-- note -->"},
      {XmlTextElement(2, "name", ""), "    <name/>"},
      {XmlTextElement(2, "name", "a<b"), "    <name>a&lt;b</name>"},
      {XmlTextElement(1, "name", "", "id=\"1\""), "  <name id=\"1\"></name>"},
      {RawMarkupElement(1, "p", "<b>x</b>"), "  <p><b>x</b></p>"},
      {HtmlTextElement(1, "td", "", "class=\"c\""), "  <td class=\"c\">&nbsp;</td>"},
      {XmlIntegerElement(1, "n", -5), "  <n>-5</n>"},
      {XmlIntegerElement(0, "n", std::numeric_limits<int>::min()), "<n>-2147483648</n>"},
      {XmlIntegerElement(0, "n", 0, "k=\"v\""), "<n k=\"v\">0</n>"},
      {XmlBooleanElement(0, "b", true), "<b>true</b>"},
      {XmlBooleanElement(0, "b", false, "k=\"v\""), "<b k=\"v\">false</b>"},
      {XmlTextElementUnlessEqual(1, "v", "2.5", "u=\"kV\"", 2.5, 2.5 * (1 + 1e-7)), "  <v/>"},
      {XmlTextElementUnlessEqual(1, "v", "2.5", "u=\"kV\"", 2.5, 2.6), "  <v u=\"kV\">2.5</v>"},
      {XmlTextElementUnlessEqual(0, "v", "", "", 1, 0), "<v/>"},
      {ColourToCssRgb(QColor(255, 128, 0)), "rgb(255,128,0)"},
      {CssBackgroundColour(QColor(1, 2, 3)), "background-color:rgb(1,2,3)"},
  };
  for (const TTextCase &c : cases)
    EXPECT_EQ(c.Input, c.Expected);
}

TEST(MarkupWriterTest, XmlEscapes) {
  const TTextCase cases[] = {
      {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
      {"it's > 1", "it&apos;s &gt; 1"},
      {"x\r\ny", "x&#xD;&#xA;y"},
      {"x\ny\rz\t", "x\ny\rz\t"},
      {QString::fromUtf8("20°"), "20&#176;"},
      {QString::fromUtf8("£©±²³µ¹¼½¾"), "&#163;&#169;&#177;&#178;&#179;&#181;&#185;&#188;&#189;&#190;"},
      {QString::fromUtf8("Łódź ✓ 😀"), QString::fromUtf8("Łódź ✓ 😀")},
      // Characters that no XML document may hold are dropped.
      {QString("a") + QChar(1) + "b" + QChar(0x1F) + "c" + QChar(0xFFFE), "abc"},
      {QString("a") + QChar(0xD800) + "b", "ab"},
  };
  for (const TTextCase &c : cases)
    EXPECT_EQ(XmlEscape(c.Input), c.Expected) << c.Input;
}

TEST(MarkupWriterTest, HtmlEscapes) {
  const TTextCase cases[] = {
      {"", "&nbsp;"},
      {"a<b>&c", "a&lt;b&gt;&amp;c"},
      {QString::fromUtf8("5µs at 20°"), "5&micro;s at 20&deg;"},
      {"\"quoted\"", "\"quoted\""},
      {QString("a") + QChar(7), "a"},
  };
  for (const TTextCase &c : cases)
    EXPECT_EQ(HtmlEscape(c.Input), c.Expected) << c.Input;
}

TEST(MarkupWriterTest, SanitizesTagNames) {
  const TTextCase cases[] = {
      {"Voltage (kV)", "voltage_kv_"},
      {"%Load", "pcload"},
      {"1st stage", "_st_stage"},
      {"   ", "tag_name_not_set"},
      {"", "tag_name_not_set"},
      {"  Name  ", "name"},
      {"a__b", "a__b"},
      {"a_ b", "a_b"},
      {"a - b", "a_b"},
      {"a%_b", "apc_b"},
      {QString::fromUtf8("Ünit"), "_nit"},
  };
  for (const TTextCase &c : cases) {
    EXPECT_EQ(SanitizeTagName(c.Input), c.Expected) << c.Input;
    EXPECT_EQ(XmlTagName(c.Input), c.Expected);
    EXPECT_EQ(MakeJsonName(c.Input), c.Expected);
  }
}

TEST(MarkupWriterTest, JsonLines) {
  const TTextCase cases[] = {
      {JsonTextValueLine(1, "x", "1.5", true), "  \"x\": 1.5"},
      {JsonTextValueLine(1, "x", "abc", false), "  \"x\": \"abc\","},
      {JsonTextValueLine(0, "x", "say \"hi\"", true), "\"x\": \"say \\\"hi\\\"\""},
      {JsonTextValueLine(0, "x", "1,5", true), "\"x\": \"1,5\""},
      {JsonTextValueLine(0, "x", "-2.5e10", true), "\"x\": -2.5e10"},
      {JsonTextValueLine(0, "x", "007", true), "\"x\": \"007\""},
      {JsonTextValueLine(0, "x", "", true), "\"x\": \"\""},
      {JsonTextValueLine(0, "x", "0", true), "\"x\": 0"},
      {JsonTextValueLine(0, "x", "-0.25E+07", true), "\"x\": -0.25E+07"},
      {JsonTextValueLine(0, "x", "1.", true), "\"x\": \"1.\""},
      {JsonTextValueLine(0, "x", ".5", true), "\"x\": \".5\""},
      {JsonTextValueLine(0, "x", "-", true), "\"x\": \"-\""},
      {JsonTextValueLine(0, "x", "2e", true), "\"x\": \"2e\""},
      {JsonTextValueLine(0, "x", "1.5 kV", true), "\"x\": \"1.5 kV\""},
      {JsonTextValueLine(0, "x", "12\n", true), "\"x\": \"12\\n\""},
      {JsonTextValueLine(0, "x", QString("a\\b\n") + QChar(1), true), "\"x\": \"a\\\\b\\n\\u0001\""},
      {JsonValueLine(1, "n", "null", true), "  \"n\": null"},
      {JsonValueLine(0, "a\"b", "1", false), "\"a\\\"b\": 1,"},
      {JsonArrayStart(1, "rows"), "  \"rows\": ["},
      {JsonArrayEnd(1, false), "  ],"},
      {JsonArrayEnd(0, true), "]"},
      {JsonObjectStart(0, ""), "{"},
      {JsonObjectStart(2, "o"), "    \"o\": {"},
      {JsonObjectEnd(1, true), "  }"},
      {JsonObjectEnd(0, false), "},"},
  };
  for (const TTextCase &c : cases)
    EXPECT_EQ(c.Input, c.Expected);
}

TEST(MarkupWriterTest, HtmlHead) {
  QStringList lines{"<html>"};
  WriteHtmlHead(lines, "A & B");
  ASSERT_EQ(lines.size(), 22);
  EXPECT_EQ(lines[1], "  <head>");
  EXPECT_EQ(lines[2], "    <meta http-equiv=\"content-type\" content=\"text/html\"/>");
  EXPECT_EQ(lines[3], "    <title>A &amp; B</title>");
  EXPECT_EQ(lines[4], "    <style type=\"text/css\">");
  EXPECT_EQ(lines[6], "        font-family:Verdana;");
  EXPECT_EQ(lines[14], "        border-spacing:1px 1px;");
  EXPECT_EQ(lines[20], "    </style>");
  EXPECT_EQ(lines[21], "  </head>");
}

class MarkupWriterFileTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    FSavedLocale = QLocale();
    FSavedIncludeXsd = ProgramSettings.IncludeXsdInXmlExport;
    FSavedSchemaBase = XmlSchemaBaseAddress();
  }
  void TearDown() override {
    QLocale::setDefault(FSavedLocale);
    ProgramSettings.IncludeXsdInXmlExport = FSavedIncludeXsd;
    SetXmlSchemaBaseAddress(FSavedSchemaBase);
    TempEnvTest::TearDown();
  }
  QString FilePath(const QString &AName) const { return Root() + u'/' + AName; }
  QByteArray ReadAll(const QString &APath) const {
    QFile file(APath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
  void WriteAll(const QString &APath, const QByteArray &AContent) const {
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AContent);
  }

private:
  QLocale FSavedLocale;
  bool FSavedIncludeXsd = false;
  QString FSavedSchemaBase;
};

TEST_F(MarkupWriterFileTest, FramesAnXmlExport) {
  for (bool withXsd : {false, true}) {
    ProgramSettings.IncludeXsdInXmlExport = withXsd;
    SetXmlSchemaBaseAddress("https://example.test/");
    const QString path = FilePath("frame.xml");
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      QTextStream out(&file);
      int level = 7;
      WriteXmlFileStart(1, out, level, "NetworkExport", "Network");
      EXPECT_EQ(level, 1);
      out << XmlTextElement(level, "name", "x") << '\n';
      WriteXmlFileEnd(1, out, level, "Network");
      EXPECT_EQ(level, 0);
    }
    const QByteArray root =
        withXsd ? "<Network xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                  "xsi:noNamespaceSchemaLocation=\"https://example.test/xml/NetworkExport.xsd\">"
                : "<Network>";
    EXPECT_EQ(ReadAll(path),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + root + "\n  <name>x</name>\n</Network>\n");
  }
}

TEST_F(MarkupWriterFileTest, OtherModesWriteNoFrame) {
  const QString path = FilePath("frame.txt");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QTextStream out(&file);
  int level = 5;
  WriteXmlFileStart(0, out, level, "S", "Root");
  EXPECT_EQ(level, 0);
  level = 3;
  WriteXmlFileEnd(2, out, level, "Root");
  EXPECT_EQ(level, 3);
  out.flush();
  EXPECT_EQ(file.size(), 0);
}

TEST_F(MarkupWriterFileTest, ExportedTextReadsBackAsWrittenWhateverItHolds) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QString text = QString::fromUtf8("Łódź \"A\" & <B> 20° ✓ 😀\r\nnext") + QChar(2) + "end";
  const QString path = FilePath("text.xml");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Latin1);
    int level = 0;
    WriteXmlFileStart(1, out, level, "S", "Root");
    out << XmlTextElement(level, "text", text) << '\n';
    out << XmlRealElement(level, "real", "", 1234567.25) << '\n';
    out << XmlRealElement(level, "small", "", 0.1) << '\n';
    WriteXmlFileEnd(1, out, level, "Root");
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader reader(&file);
  QStringList values;
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() != u"Root")
      values.append(reader.readElementText());
  ASSERT_FALSE(reader.hasError()) << reader.errorString();
  EXPECT_EQ(values,
            QStringList({QString::fromUtf8("Łódź \"A\" & <B> 20° ✓ 😀\r\nnextend"), "1234567.25", "0.1"}));
}

// Lines pass into the file in chunks: a line that turns from ASCII to other characters part
// way, one outside the basic plane, a blank one and enough lines to fill several chunks all
// come out as their UTF-8 (or Windows-1252) bytes, each ended by CR LF.
TEST_F(MarkupWriterFileTest, LineFilesHoldEachLineInTheirEncoding) {
  QStringList lines{QString::fromUtf8("plain"), QString::fromUtf8("  <t>20° µ</t>"), QString::fromUtf8("é at the start"),
                    QString::fromUtf8("ends in 😀"), QString()};
  for (int k = 0; k < 120000; ++k)
    lines << QStringLiteral("  <row>%1 %2</row>").arg(k).arg(k % 7 ? QString::fromUtf8("x") : QString::fromUtf8("°"));
  // Long lines that turn to other characters at their end, some of them where the room left
  // before a piece goes to the disk is too short for them.
  for (int k = 0; k < 60; ++k)
    lines << QString(50000 + 997 * k, QLatin1Char('a' + k % 26)) + QString::fromUtf8("° µ");
  for (bool utf8 : {true, false}) {
    const QString path = FilePath(utf8 ? "lines.xml" : "lines.txt");
    WriteMarkupLines(path, lines, utf8);
    QByteArray expected;
    for (const QString &line : lines) {
      QString kept = line;
      if (!utf8)
        kept.replace(QString::fromUtf8("😀"), QStringLiteral("?"));
      expected += (utf8 ? kept.toUtf8() : kept.toLatin1()) + "\r\n";
    }
    EXPECT_EQ(ReadAll(path), expected) << (utf8 ? "UTF-8" : "Windows-1252");
  }
}

// The element and tag lines a line file adds straight are the lines the markup functions
// make, in either encoding: escaped text, an empty value, other characters in a value or a
// name, extreme integers, reals, and enough lines to pass several pieces to the disk. Names
// and texts of every length a line file copies apart (up to 3 characters, 4 to 7, 8 and
// more) carry another character first, last or in the middle; texts hold the characters
// that XmlEscape drops, keeps or writes as references; one value is longer than a piece.
TEST_F(MarkupWriterFileTest, ALineFileAddsElementLinesAsTheMarkupFunctionsMakeThem) {
  const QString texts[] = {QString(),
                           QStringLiteral("A & <B>"),
                           QString::fromUtf8("20° µ"),
                           QStringLiteral("BUS17"),
                           QStringLiteral("tab\there, line\r\nnext, lone\rreturn"),
                           QStringLiteral("bell\x07 and \"quotes'"),
                           QStringLiteral("a plain text longer than eight"),
                           QString::fromUtf8("a plain text longer than eighté"),
                           QString(3 << 20, u'w')};
  const QString names[] = {QStringLiteral("id"),   QString::fromUtf8("größe"),          QStringLiteral("x"),
                           QStringLiteral("resx"), QStringLiteral("idycoord"),          QStringLiteral("bookmarksymbolvisible"),
                           QString::fromUtf8("abcdefghé"), QString::fromUtf8("éabcdefghijklmnopq"), QString::fromUtf8("sé")};
  const int integers[] = {0, -1, 2147483647, -2147483647 - 1};
  const double reals[] = {0.1, -2.5e-7, 1e20, 11, -0.0, -42, 123456789012345.0, 1e15, qInf(), qQNaN()};
  for (bool utf8 : {true, false}) {
    const QString made = FilePath(utf8 ? "made.xml" : "made.txt");
    const QString straight = FilePath(utf8 ? "straight.xml" : "straight.txt");
    TMarkupLineFile byText(made, utf8);
    TMarkupLineFile byParts(straight, utf8);
    for (int k = 0; k < 40000; ++k) {
      const int level = k % 4;
      const QString &name = names[k % std::size(names)];
      // The long text once only.
      const QString &text = k == 9 ? texts[std::size(texts) - 1] : texts[k % (std::size(texts) - 1)];
      byText.Add(MarkupOpenTag(level, name));
      byParts.AddOpenTag(level, name);
      byText.Add(XmlTextElement(level + 1, name, text));
      byParts.AddTextElement(level + 1, name, text);
      byText.Add(XmlIntegerElement(level + 1, name, integers[k % 4] + (k % 3 == 0 ? 0 : k % 3 - 1)));
      byParts.AddIntegerElement(level + 1, name, integers[k % 4] + (k % 3 == 0 ? 0 : k % 3 - 1));
      byText.Add(XmlRealElement(level + 1, name, {}, reals[k % std::size(reals)]));
      byParts.AddRealElement(level + 1, name, reals[k % std::size(reals)]);
      byText.Add(XmlBooleanElement(level + 1, name, k % 2));
      byParts.AddBooleanElement(level + 1, name, k % 2);
      byText.Add(MarkupEmptyTag(level + 1, name));
      byParts.AddEmptyTag(level + 1, name);
      byText.Add(MarkupCloseTag(level, name));
      byParts.AddCloseTag(level, name);
    }
    byText.Commit();
    byParts.Commit();
    const QByteArray expected = ReadAll(made);
    ASSERT_GT(expected.size(), 2 << 20) << "several pieces";
    EXPECT_TRUE(ReadAll(straight) == expected) << (utf8 ? "UTF-8" : "Windows-1252");
  }
}

// The old file stays until a commit finds every line written: a file dropped uncommitted, or
// one whose writing stopped at a size limit part way, replaces nothing, leaves no temporary
// file, and the failure names the file. A file that cannot be made is named too.
TEST_F(MarkupWriterFileTest, ALineFileReplacesTheOldOneOnlyWhenCommittedWhole) {
  const QString path = FilePath("net.txt");
  WriteAll(path, "old\r\n");
  const auto fill = [](TMarkupLineFile &file) {
    for (int k = 0; k < 200000; ++k)
      file.Add(QStringLiteral("\"Busbar\",\"BUS%1\",\"\",0,0").arg(k));
  };
  {
    TMarkupLineFile dropped(path, false);
    fill(dropped);
  }
  EXPECT_EQ(ReadAll(path), "old\r\n");
  {
    const TFileSizeLimit limit(1 << 20);
    TMarkupLineFile cut(path, true);
    fill(cut);
    try {
      cut.Commit();
      ADD_FAILURE() << "a file cut short was committed";
    } catch (const EMarkupWriter &e) {
      EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
  }
  EXPECT_EQ(ReadAll(path), "old\r\n");
  EXPECT_EQ(QDir(Root()).entryList({"net.txt*"}, QDir::Files), QStringList{"net.txt"}) << "no temporary file left";
  TMarkupLineFile whole(path, false);
  fill(whole);
  whole.Commit();
  EXPECT_TRUE(ReadAll(path).endsWith("\"BUS199999\",\"\",0,0\r\n"));
  TMarkupLineFile empty(path, true);
  empty.Commit();
  EXPECT_TRUE(ReadAll(path).isEmpty()) << "a file of no lines replaces the old one";
  const QString missing = FilePath("no/such/folder/net.txt");
  try {
    TMarkupLineFile file(missing, false);
    ADD_FAILURE() << "a file in a missing folder was made";
  } catch (const EMarkupWriter &e) {
    EXPECT_TRUE(e.Message().contains(missing)) << e.Message().toStdString();
  }
}

TEST_F(MarkupWriterFileTest, XmlFilesSwitchToAFullStop) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const struct {
    const char *Name;
    bool IsXml;
    const char *Point;
  } cases[] = {
      {"export.XML", true, "."}, {"export.xml", true, "."}, {"export.txt", false, ","}, {"xml", false, ","}};
  for (const auto &c : cases) {
    bool isXml = !c.IsXml;
    QLocale saved;
    UseDotForXmlFile(c.Name, isXml, saved);
    EXPECT_EQ(isXml, c.IsXml) << c.Name;
    EXPECT_EQ(QLocale().decimalPoint(), c.Point) << c.Name;
    EXPECT_EQ(saved.decimalPoint(), ",") << c.Name;
    QLocale::setDefault(saved);
  }
}

TEST_F(MarkupWriterFileTest, BlankLinesBecomeCommentLines) {
  const struct {
    QByteArray Before;
    QByteArray After;
  } cases[] = {
      {"a\r\n\r\n  \r\nb\n\nc", "a\r\n!\r\n!\r\nb\n!\nc"},
      {"a\n\t\n", "a\n!\n"},
      {"a\n ", "a\n!"},
      {"a\nb\n", "a\nb\n"},
  };
  for (const auto &c : cases) {
    const QString path = FilePath("export.txt");
    WriteAll(path, c.Before);
    FillEmptyLinesInFile(path);
    EXPECT_EQ(ReadAll(path), c.After) << c.Before.toStdString();
  }
}

TEST_F(MarkupWriterFileTest, AFileWithoutBlankLinesIsNotSavedAgain) {
  const QString path = FilePath("export.txt");
  WriteAll(path, "a\nb\n");
  const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-2);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime));
  }
  FillEmptyLinesInFile(path);
  EXPECT_EQ(QFileInfo(path).lastModified().toUTC().toSecsSinceEpoch(), past.toSecsSinceEpoch());
}

TEST_F(MarkupWriterFileTest, MissingFileRaises) {
  EXPECT_THROW(FillEmptyLinesInFile(FilePath("missing.txt")), EMarkupWriter);
}

} // namespace
