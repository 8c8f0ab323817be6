#include "interchange/export/NetExport.h"

#include "tests/support/ExportTestExporters.h"
#include "tests/support/ExportNetworkDatabase.h"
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
               {1, 6, "FEEDERCABLE123", "FEEDERCABL_0"}};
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

} // namespace
