#include "interchange/export/NetExport.h"

#include "foundation/NetworkTableNames.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Table.h"
#include "tests/support/ExportNetworkDatabase.h"
#include "tests/support/ExportTestExporters.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class NetExportTest : public ExportNetworkTest {
protected:
  // Exports state `state` to a file of the name, with the busbar and line exporters.
  QString Export(const QString &name, int state = 0, bool failLine = false) {
    TNetExport exporter("Nets", DbFolder(), WorkFolder(), Net, state);
    exporter.RegisterExporter("busbar", [](TNetExportContext &c) { return std::make_unique<TTestBusbarExporter>(c); });
    exporter.RegisterExporter("line", [failLine](TNetExportContext &c) {
      auto line = std::make_unique<TTestLineExporter>(c);
      line->FailNext = failLine;
      return line;
    });
    const QString path = Root() + "/" + name;
    exporter.Export(path, Root() + "/lib/net.lib.xml", nullptr, true);
    Notices = exporter.Notices();
    return ExportedText(path);
  }
  void Busbar(int seq, const QString &name, int x, int y, const TRowValues &more = {}) {
    Element(0, 1, seq, name, more);
    Graphics(1, seq, {{"XCOORD", x}, {"YCOORD", y}});
  }
  void LineFrom(int seq, const QString &name, int busbar, const std::vector<QPoint> &points, int sections = -1) {
    Element(0, 2, seq, name, {{"BUSBAR1", busbar}});
    Graphics(2, seq, {{"LINESECTIONS", sections >= 0 ? sections : int(points.size()) - 1}, {"LINEARRAY", Points(points)}});
  }
  TRecordedMessageBoxes Boxes;
  QStringList Notices;
};

TEST_F(NetExportTest, WritesTextAndXmlByTheFileExtension) {
  Busbar(1, "B1", 100, 60, {{"REALVAL1", 11.0}, {"DESCRIPTION", "main \"A\""}});
  LineFrom(1, "L1", 1, {{100, 60}, {400, 60}});
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QString xml = Export("net.XML");
  EXPECT_EQ(QLocale().decimalPoint(), ",");
  EXPECT_TRUE(xml.startsWith("<?xml")) << qPrintable(xml.left(80));
  EXPECT_TRUE(xml.contains("<convtol>0.0001</convtol>")) << qPrintable(xml);
  EXPECT_TRUE(xml.contains("<description>main &quot;A&quot;</description>") ||
              xml.contains("<description>main \"A\"</description>"));
  const QString text = Export("net.txt");
  QLocale::setDefault(QLocale::c());
  EXPECT_TRUE(text.contains("\"KAVRO NETWORK IMPORT FILE\"")) << qPrintable(text);
  EXPECT_TRUE(text.contains("0,0001")) << qPrintable(text);
  EXPECT_TRUE(text.contains("\"main \"\"A\"\"\"")) << qPrintable(text);
  EXPECT_TRUE(text.contains("! Data for Busbars is next."));
  EXPECT_EQ(text.count("! Data for Lines is next."), 1);
  EXPECT_FALSE(text.contains("\r\n\r\n"));
  const QString xmllint = QStandardPaths::findExecutable("xmllint");
  if (xmllint.isEmpty())
    GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(QProcess::execute(xmllint, {"--noout", Root() + "/net.XML"}), 0);
}

TEST_F(NetExportTest, IdentifiersAreUniquePerTypeCodeWithoutRegardToCase) {
  struct {
    int Tc, Seq;
    QString Name, Id;
  } cases[] = {{1, 1, "BUS1", "BUS1"},     {1, 2, "bus1", "bus1_0"},   {2, 1, "BUS1", "BUS1"},
               {1, 3, "", "_0"},           {1, 4, "", "_1"},           {1, 5, "FEEDERCABLE123", "FEEDERCABLE1"},
               {1, 6, "FEEDERCABLE123", "FEEDERCABL_0"},
               // Letters beyond ASCII compare without regard to case too; ASCII signs that
               // are not letters keep their own codes.
               {1, 20, "Zähler", "Zähler"},   {1, 21, "ZÄHLER", "ZÄHLER_0"},   {1, 22, "b{x}", "b{x}"},
               {1, 23, "B[X]", "B[X]"},       {1, 24, "B{X}", "B{X}_0"}};
  TExportIdCollection ids;
  for (const auto &c : cases)
    EXPECT_EQ(ids.Add(c.Tc, c.Seq, c.Name), c.Id) << qPrintable(c.Name);
  for (int seq = 7; seq <= 16; ++seq)
    ids.Add(1, seq, "FEEDERCABLE123");
  EXPECT_EQ(ids.Find(1, 15), "FEEDERCABL_9");
  EXPECT_EQ(ids.Find(1, 16), "FEEDERCAB_10");
  EXPECT_EQ(ids.Find(1, 99), "Not Found");
  EXPECT_EQ(ids.Find(42, 1), ids.Find(4, 1));
}

// An element's own name may be a suffixed identifier that a later equal name would have
// taken: that one goes on to the next free suffix, however many equal names came before.
TEST_F(NetExportTest, SuffixesPassOverIdentifiersTakenByNames) {
  struct {
    int Seq;
    QString Name, Id;
  } cases[] = {{1, "A", "A"},     {2, "A_1", "A_1"}, {3, "a", "a_0"},   {4, "A", "A_2"},
               {5, "A_3", "A_3"}, {6, "A", "A_4"},   {7, "A_5", "A_5"}, {8, "A", "A_6"}};
  TExportIdCollection ids;
  for (const auto &c : cases)
    EXPECT_EQ(ids.Add(1, c.Seq, c.Name), c.Id) << c.Seq;
  for (int seq = 9; seq < 2009; ++seq)
    ids.Add(1, seq, "A");
  EXPECT_EQ(ids.Find(1, 9), "A_7");
  EXPECT_EQ(ids.Find(1, 2008), "A_2006");
  EXPECT_EQ(ids.Add(1, 2009, "A_2007"), "A_2007");
  EXPECT_EQ(ids.Add(1, 2010, "a"), "a_2008");
}

// Of elements sharing a name, the one first by type code and sequence number keeps it,
// whatever order their rows are stored in.
TEST_F(NetExportTest, SharedNamesAreSuffixedInOrderOfSequenceNumber) {
  LineFrom(5, "X", 1, {{0, 0}, {10, 0}});
  Busbar(3, "X", 30, 10);
  Busbar(1, "x", 10, 10);
  Busbar(2, "X", 20, 10);
  const QString text = Export("net.txt");
  const qsizetype first = text.indexOf("\"Busbar\",\"x\",");
  const qsizetype second = text.indexOf("\"Busbar\",\"X_0\",");
  const qsizetype third = text.indexOf("\"Busbar\",\"X_1\",");
  ASSERT_GE(first, 0) << qPrintable(text);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_TRUE(text.contains("\"Line\",\"X\",")) << qPrintable(text);
}

TEST_F(NetExportTest, LeftOutElementsAreListedOnceEach) {
  Element(0, 15, 1, "WTG1");
  Graphics(15, 1);
  Element(0, 6, 1, "CB1", {{"PARENTTC", 15}, {"PARENTSEQ", 1}, {"INTVAL3", 0}});
  Graphics(6, 1);
  Element(0, 15, 2, "WTG2");
  Graphics(15, 2);
  Busbar(1, "B1", 10, 10);
  Element(0, 1, 2, "NOGRAPHICS");
  const QString text = Export("net.txt");
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("wind turbine"));
  EXPECT_TRUE(text.contains("! **** THESE ELEMENTS WERE NOT EXPORTED"));
  EXPECT_TRUE(text.contains(": WTG1") && text.contains(": WTG2") && text.contains(": CB1")) << qPrintable(text);
  EXPECT_FALSE(text.contains("NOGRAPHICS"));
}

// An element off the diagram is passed over before anything is said of it: a wind turbine
// without a graphics row brings no box and no listing.
TEST_F(NetExportTest, AnElementWithoutAGraphicsRowIsNotMentioned) {
  Element(0, 15, 1, "WTG1");
  Busbar(1, "B1", 10, 10);
  const QString text = Export("net.txt");
  EXPECT_TRUE(Boxes.Texts().empty());
  EXPECT_FALSE(text.contains("NOT EXPORTED") || text.contains("WTG1")) << qPrintable(text);
  EXPECT_TRUE(text.contains("\"B1\""));
}

// The graphics rows of a kind are read once and walked with the pass: each element still
// meets its own row, past one without a row and past rows of elements the state removed.
TEST_F(NetExportTest, EachElementMeetsItsOwnGraphicsRow) {
  for (int seq : {1, 2, 4, 6})
    Busbar(seq, QStringLiteral("B%1").arg(seq), 100 * seq, 10 * seq);
  Element(0, 1, 3, "NOGRAPHICS");
  Busbar(5, "GONE", 500, 50, {{"RECTYPE", -1}});
  const QString xml = Export("net.xml");
  QStringList xs;
  for (qsizetype at = xml.indexOf("<symbol_info>"); at >= 0; at = xml.indexOf("<symbol_info>", at + 1)) {
    const qsizetype x = xml.indexOf("<x>", at);
    xs << xml.mid(x + 3, xml.indexOf("</x>", x) - x - 3);
  }
  EXPECT_EQ(xs, QStringList({"100", "200", "400", "600"})) << qPrintable(xml);
  EXPECT_TRUE(xml.contains("<id>B6</id>"));
  EXPECT_FALSE(xml.contains("GONE") || xml.contains("<id>NOGRAPHICS</id>"));
}

TEST_F(NetExportTest, TheStateChainGivesTheLatestRowAndHidesRemovedElements) {
  State(7, 0, "Seven");
  State(12, 7, "Twelve");
  Busbar(1, "B1", 10, 10, {{"REALVAL1", 11.0}});
  Element(7, 1, 1, "B1", {{"REALVAL1", 33.0}});
  Element(12, 1, 1, "B1", {{"REALVAL1", 132.0}});
  Busbar(2, "GONE", 10, 10);
  Element(12, 1, 2, "GONE", {{"RECTYPE", -1}});
  const QString text = Export("net.txt", 12);
  EXPECT_TRUE(text.contains(",132\r\n")) << qPrintable(text);
  EXPECT_FALSE(text.contains("GONE"));
}

TEST_F(NetExportTest, ALoopInTheStateChainIsRefused) {
  State(7, 12, "Seven");
  State(12, 7, "Twelve");
  EXPECT_ANY_THROW(Export("net.txt", 12));
  EXPECT_FALSE(QFile::exists(Root() + "/net.txt"));
}

TEST_F(NetExportTest, CanvasReachesTheFarthestRecord) {
  Busbar(1, "B1", 300, 800);
  LineFrom(1, "L1", 1, {{300, 800}, {1200, 100}});
  const QString xml = Export("net.xml");
  EXPECT_TRUE(xml.contains("<width>1250</width>")) << qPrintable(xml);
  EXPECT_TRUE(xml.contains("<height>850</height>"));
}

TEST_F(NetExportTest, AFailureMidPassRestoresTheSeparatorAndLeavesNoFile) {
  Busbar(1, "B1", 10, 10);
  LineFrom(1, "L1", 1, {{0, 0}, {5, 5}});
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_ANY_THROW(Export("net.xml", 0, true));
  EXPECT_EQ(QLocale().decimalPoint(), ",");
  QLocale::setDefault(QLocale::c());
  EXPECT_FALSE(QFile::exists(Root() + "/net.xml"));
}

TEST_F(NetExportTest, RecordFieldsAndUnreadablePoints) {
  Busbar(1, "B1", 10, 10);
  Element(0, 1, 3, "NEG");
  Graphics(1, 3, {{"RESXCOORD", -40}, {"RESYCOORD", 7}});
  LineFrom(1, "ONEPOINT", 1, {{4, 5}});
  LineFrom(2, "TOOMANY", 1, {{0, 0}, {1, 1}}, 51);
  LineFrom(3, "SHORTBLOB", 1, {{0, 0}, {1, 1}}, 3);
  LineFrom(4, "ORPHAN", 99, {{0, 0}, {1, 1}});
  const QString text = Export("net.txt");
  EXPECT_TRUE(text.contains("\"Busbar\",\"NEG\",\"\",0,7,0")) << qPrintable(text);
  EXPECT_TRUE(text.contains("\"Line\",\"ONEPOINT\",\"\",0,0,\"B1\",0,4,5\r\n"));
  EXPECT_TRUE(text.contains("\"Line\",\"ORPHAN\",\"\",0,0,\"Not Found\",1,0,0,1,1"));
  EXPECT_TRUE(text.contains(": TOOMANY") && text.contains(": SHORTBLOB"));
  EXPECT_EQ(Notices.size(), 2);
}

// The records the driver writes itself, each from what the network keeps: its viewing
// options, its voltage levels and key place (network row), and its field definitions, with
// the values a busbar holds.
TEST_F(NetExportTest, SettingsRecordsFollowTheNetworksOwnOptions) {
  TExportNetworkSettings settings;
  settings.Write(Db(), "Nets", Net);
  const QByteArray values = settings.BusbarValues({{"Owner", "North & Co"}});
  Busbar(1, "B1", 10, 10, {{"REALVAL1", 11.0}, {"CONTROL", 0}, {"UDFVALUES", values}});
  Busbar(2, "B2", 10, 10, {{"REALVAL1", 0.4}, {"CONTROL", 0}});

  const QString text = Export("net.txt");
  for (const char *line :
       {"\"APPEARANCE_SETTINGS\",Yes,Yes,Yes,No,Yes,10,12,4,60\r\n",
        "\"RESULT_SETTINGS\",2,Yes,No,\"A&B Sans\",9,Yes,No,1\r\n",
        "! VOLTAGE_LEVEL_TABLE,\"followed by 10 sets of (Voltage, Colour)\"\r\n",
        "\"VOLTAGE_LEVEL_TABLE\",0.415,#FF0000,3.3,#00FF00,6.6,#FF0000,11,#00FF00,22,#FF0000,33,#00FF00,66,#FF0000,132,"
        "#00FF00,275,#FF0000,400,#00FF00\r\n",
        "\"VOLTAGE_LEVEL_KEY\",Yes,120,340\r\n",
        "\"UDF_DEFINITION\",\"Busbar\",\"Owner\",1,String,20,No,None,,,No,\"\",\"\"\r\n",
        "\"UDF_DEFINITION\",\"Busbar\",\"Rating\",2,Float,,Yes,BetweenMinMax,0,100,Yes,\"R\",\"kA\"\r\n",
        "\"UDF_VALUE\",\"Busbar\",\"B1\",\"Owner\",\"North & Co\"\r\n\"UDF_VALUE\",\"Busbar\",\"B1\",\"Rating\",\"\"\r\n"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << qPrintable(text);
  EXPECT_FALSE(text.contains("Turbine"));
  EXPECT_EQ(text.count("UDF_VALUE"), 2) << "B2 holds no values";
  // The settings come before the first element, as the import needs them there.
  EXPECT_LT(text.indexOf("RESULT_SETTINGS"), text.indexOf("\"Busbar\",\"B1\""));

  const QString xml = Export("net.xml");
  for (const char *element :
       {"<fontname>A&amp;B Sans</fontname>", "<showprotdirarrow>false</showprotdirarrow>", "<gridxspace>10</gridxspace>",
        "<voltage>0.415</voltage>", "<numlevel>2</numlevel>", "<caption>0 kV to 0.415 kV</caption>",
        "<caption>6.6 kV to 11 kV</caption>", "<typecode>busbar</typecode>", "<maxchars/>",
        "<owner>North &amp; Co</owner>", "<title>User Defined Field Definitions</title>", "<botcol8>Maximum Value</botcol8>"})
    EXPECT_TRUE(xml.contains(QString::fromLatin1(element))) << element;
  EXPECT_EQ(xml.count("<user_defined_field_values/>"), 1) << "B2's values are empty";
  const QString xmllint = QStandardPaths::findExecutable("xmllint");
  if (!xmllint.isEmpty())
    EXPECT_EQ(QProcess::execute(xmllint, {"--noout", Root() + "/net.xml"}), 0);
}

// The XML export reads the settings of protection devices and breakers from the state's working
// tables: a state that is not open gets them for the export alone, and an open network's own
// network table is neither replaced nor deleted.
TEST_F(NetExportTest, WorkingCopiesForTheSettingsGoAgainAndAnOpenNetworksStay) {
  Busbar(1, "B1", 10, 10);
  Element(0, 6, 1, "Q1", {{"PARENTTC", 1}, {"PARENTSEQ", 1}, {"INTVAL3", 0}});
  Graphics(6, 1);
  const TDatabase working(WorkDir());
  const QString ed = WorkingTableName(TNetworkTableKind::ED, Net, 0);
  const QString nt = WorkingTableName(TNetworkTableKind::NT, Net);
  Export("net.xml");
  EXPECT_FALSE(working.TableExists(ed));
  EXPECT_FALSE(working.TableExists(nt));
  working.CreateTable(nt, WorkingTableSchema(TNetworkTableKind::NT));
  AppendTableRow(working, nt, {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Open"}});
  Export("net.xml");
  EXPECT_FALSE(working.TableExists(ed));
  ASSERT_TRUE(working.TableExists(nt));
  TTable open(working, nt);
  open.Open();
  ASSERT_TRUE(open.FindKey({Net, 0, 1}));
  EXPECT_EQ(open.FieldByName("NAME").AsString(), "Open");
  EXPECT_EQ(open.RecordCount(), 1);
}

// A network without field definitions has no section for them; the voltage levels are always
// ten, here the user's own.
TEST_F(NetExportTest, NoDefinitionsNoSectionAndAlwaysTenLevels) {
  Busbar(1, "B1", 10, 10);
  const QString text = Export("net.txt");
  EXPECT_FALSE(text.contains("UDF_DEFINITION"));
  const qsizetype at = text.indexOf("\"VOLTAGE_LEVEL_TABLE\"");
  ASSERT_GE(at, 0);
  EXPECT_EQ(text.mid(at, text.indexOf("\r\n", at) - at).count(','), 20);
  const QString xml = Export("net.xml");
  EXPECT_FALSE(xml.contains("user_defined_field_definition"));
  EXPECT_EQ(xml.count("<colour>"), 10 + 1) << "ten levels and the canvas";
}

} // namespace
