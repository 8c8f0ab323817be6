#include "interchange/export/NetExpElements.h"

#include "foundation/QelAppProperty.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/NetExport.h"
#include "tests/support/ExportElementNetwork.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class NetExpElementsTest : public ExportElementNetworkTest {
protected:
  QString Export(const QString &name) {
    TNetExport exporter("Nets", DbFolder(), WorkFolder(), Net, 0);
    RegisterBranchAndBusbarExporters(exporter);
    exporter.Export(Root() + "/" + name, Root() + "/lib.xml", nullptr, true);
    UsedKeys = exporter.LibKeys(1).Count();
    return ExportedText(Root() + "/" + name);
  }
  TRecordedMessageBoxes Boxes;
  int UsedKeys = 0;
};

TEST_F(NetExpElementsTest, TextRecords) {
  TQelAppProperty properties("KAVRO");
  properties.AddProperty("Project", "Project name", true, "Alpha");
  SetTextProperties(&properties);
  Text(1, {{"TEXT", "Project [Project]"}, {"TEXTSTYLE", 16 | 1}, {"TEXTCOLOUR", 255}, {"BGCOLOUR", 4660},
           {"XCOORD", 100}, {"YCOORD", 40}});
  Text(2, {{"TEXT", "Note"}, {"TEXTFONT", "A&B"}, {"TEXTSTYLE", 2}, {"BGCOLOUR", 255}, {"ROTATION", 90},
           {"XCOORD", 10}, {"YCOORD", 10}});
  const QString text = Export("net.txt");
  EXPECT_EQ(text.count("! Data for Text is next."), 1);
  EXPECT_TRUE(text.contains("\"Text\",\"Project Alpha\",\"Arial\",10,#FF0000,Yes,No,No,No,No,0,,100,40\r\n"))
      << qPrintable(text);
  EXPECT_TRUE(text.contains("\"Text\",\"Note\",\"A&B\",10,#000000,No,Yes,No,No,Yes,90,#FF0000,10,10\r\n"));
  const QString xml = Export("net.xml");
  // The placeholder stays in the caption; the baseline is 40 + 16 - 3; the default background
  // is the window's colour.
  for (const char *part : {"<caption>Project [Project]</caption>", "<fontname>A&amp;B</fontname>",
                           "<ycoord>53</ycoord>", "<transparent>No</transparent>", "<bgcolour>#00FF00</bgcolour>",
                           "<width>60</width>", "<height>16</height>", "<text_background/>",
                           "<transparent>Yes</transparent>"})
    EXPECT_TRUE(xml.contains(part)) << part << "\n" << qPrintable(xml);
  // The canvas reaches the first text's extents 160 and 56, plus 50.
  EXPECT_TRUE(xml.contains("<width>210</width>") && xml.contains("<height>106</height>")) << qPrintable(xml);
}

TEST_F(NetExpElementsTest, BusbarArcFlashFields) {
  Busbar(1, "B1", {}, {{"BOOLVAL1", 1}});
  Busbar(2, "B2", {{"REALVAL6", TNetExp_Busbar::GapNotApplicable}, {"REALVAL5", 910.0}, {"INTVAL1", 3}, {"INTVAL2", 2}});
  const QString text = Export("net.txt");
  // A gap never set: the switchgear defaults, empty lengths; no distortion key, an empty field.
  EXPECT_TRUE(text.contains("\"Busbar\",\"B1\",\"\",0,0,50,11,250,100,,2,,,1,100,60,80,4,100,45,True\r\n"))
      << qPrintable(text);
  EXPECT_TRUE(text.contains("\"Busbar\",\"B2\",\"\",0,0,50,11,250,100,,3,910,0,2,"));
  const QString xml = Export("net.xml");
  EXPECT_TRUE(xml.contains("<workdist/>") && xml.contains("<condgap/>")) << qPrintable(xml);
  EXPECT_EQ(xml.count("<mvdsymbolvisible>false</mvdsymbolvisible>"), 2);
  AppendTableRow(Db(), "Nets_VO.DB", {{"NETID", Net}, {"RECTYPE", 0}, {"INTVAL2", 1}});
  EXPECT_TRUE(Export("inches.txt").contains(",3,35.83,0,2,")) << "910 mm is 35.83 in.";
}

// A label is as wide as its name measures, wherever its busbar places it: a name met again
// reaches as far from its own place.
TEST_F(NetExpElementsTest, BusbarLabelsWidenTheCanvasByTheirNames) {
  SetExportTextMeasure([](const QFont &, const QString &text) { return TExportTextMetrics{16, 3, 10 * int(text.size())}; });
  Busbar(1, "BUS", {}, {{"IDXCOORD", 300}});
  Busbar(2, "LONGERNAME", {}, {{"IDXCOORD", 100}});
  Busbar(3, "LONGERNAME", {}, {{"IDXCOORD", 900}});
  const auto canvasWidth = [](const QString &xml) {
    return QRegularExpression("<canvas_info>\\s*<width>(\\d+)</width>").match(xml).captured(1);
  };
  // The second LONGERNAME ends farthest: 900 + 100, and the margin of 50.
  EXPECT_EQ(canvasWidth(Export("net.xml")), "1050");
}

// Busbars and branches read only the columns they name: the descriptions and user-defined
// values every record carries come with them.
TEST_F(NetExpElementsTest, NamedColumnsKeepDescriptionsAndUserValues) {
  TExportNetworkSettings settings;
  settings.Write(Db(), "Nets", Net);
  Busbar(1, "B1", {{"DESCRIPTION", "Main board"}, {"UDFVALUES", settings.BusbarValues({{"Owner", "North & Co"}})}});
  Busbar(2, "B2", {});
  Branch(2, 1, "L1", {{"DESCRIPTION", "Feeder"}});
  const QString text = Export("net.txt");
  for (const char *line : {"\"Busbar\",\"B1\",\"Main board\",", "\"UDF_VALUE\",\"Busbar\",\"B1\",\"Owner\",\"North & Co\"\r\n",
                           "\"Line\",\"L1\",\"Feeder\","})
    EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << qPrintable(text);
  const QString xml = Export("net.xml");
  for (const char *element : {"<description>Main board</description>", "<owner>North &amp; Co</owner>",
                              "<description>Feeder</description>"})
    EXPECT_TRUE(xml.contains(QString::fromLatin1(element))) << element;
}

TEST_F(NetExpElementsTest, BranchRecordsAndWithstandSymbols) {
  CableLibrary();
  Busbar(1, "B1", {});
  Busbar(2, "B2", {});
  Branch(3, 1, "C1", {{"LIBKEY1", "CAB5"}, {"KEY1LIB", 1}, {"KEY1CODE", Code(5)}, {"INTVAL3", 2}},
         {{"ShowWithstandSymbol", 1}, {"RES2XCOORD", 7}, {"RES2YCOORD", 8}});
  Branch(3, 2, "C2", {{"LIBKEY1", "CAB6"}, {"KEY1LIB", 1}, {"KEY1CODE", Code(6)}}, {{"ShowWithstandSymbol", 1}});
  Branch(3, 3, "C3", {{"LIBKEY1", "cab6"}, {"KEY1LIB", 1}, {"KEY1CODE", Code(6)}}, {{"ShowWithstandSymbol", 0}});
  Branch(14, 1, "S0", {{"INTVAL1", 0}});
  Branch(14, 2, "S2", {{"INTVAL1", 2}}, {{"STYLE", 1}});
  Branch(14, 3, "S7", {{"INTVAL1", 7}});
  Branch(2, 1, "L1", {{"REALVAL1", 12.5}});
  const QString text = Export("net.txt");
  EXPECT_TRUE(text.contains("\"Cable\",\"C1\",\"\",0,0,7,8,\"CAB5\",1,\"B1\",\"B2\",2.5,2,1,120,60,120,120\r\n"))
      << qPrintable(text);
  EXPECT_TRUE(text.contains("\"Series\",\"S2\",\"\",0,0,,,\"\",1,\"B1\",\"B2\",1,120,60,120,120,1\r\n"));
  EXPECT_TRUE(text.contains("\"Line\",\"L1\",\"\",0,0,,,\"\",1,\"B1\",\"B2\",12.5,1,120,60,120,120\r\n"));
  EXPECT_EQ(UsedKeys, 2);
  const QString xml = Export("net.xml");
  // Only C2 shows its symbol: C1's key has no withstand data, C3's symbol is off.
  EXPECT_EQ(xml.count("<withstandsymbolvisible>true</withstandsymbolvisible>"), 1) << qPrintable(xml);
  EXPECT_EQ(xml.count("<id>resistor</id>"), 2);
  EXPECT_EQ(xml.count("<id>inductor</id>"), 1);
}

TEST(SeriesElementSymbol, ByType) {
  const std::pair<int, const char *> cases[] = {{0, "inductor"}, {1, "capacitor"}, {2, "resistor"}, {3, "resistor"}, {-1, "resistor"}};
  for (const auto &[type, symbol] : cases)
    EXPECT_EQ(TNetExp_Series::SymbolOf(type), symbol) << type;
}

} // namespace
