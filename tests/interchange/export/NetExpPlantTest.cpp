#include "interchange/export/NetExpMachines.h"
#include "interchange/export/NetExpProtection.h"
#include "interchange/export/NetExpSwitches.h"
#include "interchange/export/NetExpTransformers.h"

#include "foundation/BlobRoutines.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportToFile.h"
#include "netdb/SampleNetwork.h"
#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/ExportPlantNetwork.h"
#include "tests/support/ExportElementNetwork.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SourcePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QByteArray Int32s(const std::vector<int> &values) {
  QByteArray blob;
  int offset = 0;
  for (int value : values)
    offset += WriteIntegerToBlob(blob, value, offset);
  return blob;
}

// The XML with the line breaks and indents between its tags taken out.
QString Flat(const QString &xml) {
  return QString(xml).replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
}

// The XML file is well formed; skips, after the test's other checks, without xmllint.
#define EXPECT_WELL_FORMED_XML(path)                                                                                   \
  do {                                                                                                                 \
    const QString xmllint = QStandardPaths::findExecutable("xmllint");                                                 \
    if (xmllint.isEmpty())                                                                                             \
      GTEST_SKIP() << "xmllint is not installed";                                                                      \
    EXPECT_EQ(QProcess::execute(xmllint, {"--noout", path}), 0) << qPrintable(path);                                   \
  } while (false)

// An export with every kind's exporter, and what it listed.
struct TExportRun {
  QString Text;
  QStringList Keys;
  std::set<std::pair<int, int>> NotExported;
};

TExportRun ExportAllKinds(const QString &dbName, const QString &dbFolder, const QString &workFolder, int netId,
                          const QString &fileName) {
  TNetExport exporter(dbName, dbFolder, workFolder, netId, 0);
  RegisterNetworkExporters(exporter);
  exporter.Export(fileName, QFileInfo(fileName).path() + "/lib.xml", nullptr, true);
  TExportRun run;
  for (int k = 0; k < exporter.LibKeys(1).Count(); ++k)
    run.Keys << exporter.LibKeys(1).GetItem(k)->Name;
  run.NotExported = exporter.NotExported();
  run.Text = ExportedText(fileName);
  return run;
}

// The export's busbars B1 and B2 and the keys of the library "Lib": cables 5 and 6,
// transformer keys 10 (entered from nameplate data) and 12, tap changer 11, breaker 30
// whose one combination names trip units 20 (phase) and 21 (earth), machine keys 40 and 41,
// mechanical load 42, shunt 43.
class NetExpPlantTest : public ExportElementNetworkTest {
protected:
  void SetUp() override {
    ExportElementNetworkTest::SetUp();
    CableLibrary();
    const TDatabase lib(LibFolder());
    const auto key = [&](int id, int tc, int subclass, const QString &name, const TRowValues &data = {}) {
      AppendLibraryKey(lib, "Lib", id, tc, subclass, name, data);
    };
    key(10, 4, 2, "TX10", {{"INTVAL4", 1}});
    key(12, 4, 2, "TX12");
    key(11, 5, 0, "TAP11");
    key(40, 8, 0, "SYNC40");
    key(41, 7, 0, "IND41");
    key(42, 18, 0, "MECH42");
    key(43, 9, 2, "SHUNT43");
    TLibraryKeyTables tables(lib, "Lib");
    AppendTripUnitKey(tables, *MakeTripUnit(17), 20);
    AppendTripUnitKey(tables, *MakeTripUnit(17), 21);
    auto breaker = BreakerRecord(30, "ACB30");
    AppendBreakerKey(tables, *breaker, {{"Combination", "", 20, 21, {630}}});
    Busbar(1, "B1", {});
    Busbar(2, "B2", {});
  }
  // An element of the base state with its graphics row.
  void Add(int tc, int seq, const QString &name, const TRowValues &data, const TRowValues &graphics = {}) {
    Element(0, tc, seq, name, data);
    Graphics(tc, seq, graphics);
  }
  // An element on busbar 1 drawn from (300, 60) to (300, 100).
  void OneBusbar(int tc, int seq, const QString &name, const TRowValues &data, const TRowValues &graphics = {}) {
    TRowValues values{{"BUSBAR1", 1}};
    values.insert(values.end(), data.begin(), data.end());
    TRowValues gr{{"LINESECTIONS", 1}, {"LINEARRAY", Points({{300, 60}, {300, 100}})}};
    gr.insert(gr.end(), graphics.begin(), graphics.end());
    Add(tc, seq, name, values, gr);
  }
  QString Export(const QString &name) {
    TExportRun run = ExportAllKinds("Nets", DbFolder(), WorkFolder(), Net, Root() + "/" + name);
    Keys = run.Keys;
    NotExported = run.NotExported;
    return run.Text;
  }
  // The line of the text that starts with the start, without its line end.
  static QString LineOf(const QString &text, const QString &start) {
    for (const QString &line : text.split(QStringLiteral("\r\n")))
      if (line.startsWith(start))
        return line;
    return QString();
  }
  TRecordedMessageBoxes Boxes;
  QStringList Keys;
  std::set<std::pair<int, int>> NotExported;
};

// Two transformers: T1 (orientation value 1, nameplate key) with a delta winding 1 and a star
// winding 2 that has two neutral earths and a tap changer without compounding; T2 (value 4)
// with a tap changer with compounding on winding 1.
TEST_F(NetExpPlantTest, TransformersWithTheirWindingsAndSubElements) {
  Add(4, 1, "T1", {{"KEY1LIB", 1}, {"KEY1CODE", Code(10)}, {"INTVAL1", 1}, {"INTVAL2", 2}},
      {{"XCOORD", 200}, {"YCOORD", 100}, {"ORIENTATION", 0}, {"RESXCOORD", 210}, {"RESYCOORD", 90}});
  Add(41, 1, "", {{"PARENTTC", 4}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"INTVAL1", 3}, {"REALVAL1", 2.5}},
      {{"RESXCOORD", -5}, {"RESYCOORD", -7}, {"LINESECTIONS", 1}, {"LINEARRAY", Points({{210, 100}, {210, 60}})}});
  Add(42, 1, "", {{"PARENTTC", 4}, {"PARENTSEQ", 1}, {"BUSBAR1", 2}, {"INTVAL1", 1}},
      {{"RESXCOORD", 0}, {"RESYCOORD", 0}, {"LINESECTIONS", 1}, {"LINEARRAY", Points({{210, 140}, {210, 120}})}});
  // A neutral row naming the delta winding, and two naming winding 2: the first one counts.
  Element(0, 17, 1, "", {{"PARENTTC", 41}, {"PARENTSEQ", 1}, {"REALVAL1", 1.0}, {"REALVAL2", 2.0}});
  Element(0, 17, 2, "", {{"PARENTTC", 42}, {"PARENTSEQ", 1}, {"REALVAL1", 3.0}, {"REALVAL2", 4.0}});
  Element(0, 17, 3, "", {{"PARENTTC", 42}, {"PARENTSEQ", 1}, {"REALVAL1", 5.0}, {"REALVAL2", 6.0}});
  Add(5, 1, "TAP-A", {{"PARENTTC", 42}, {"PARENTSEQ", 1}, {"BUSBAR2", 2}, {"KEY1LIB", 1}, {"KEY1CODE", Code(11)},
                      {"REALVAL1", 1.05}, {"REALVAL2", 0.95}, {"INTVAL3", 0}});
  Add(4, 2, "T2", {{"KEY1LIB", 1}, {"KEY1CODE", Code(12)}, {"INTVAL1", 2}, {"INTVAL2", 2}}, {{"ORIENTATION", 3}});
  for (int tc : {41, 42})
    Add(tc, 2, "", {{"PARENTTC", 4}, {"PARENTSEQ", 2}, {"BUSBAR1", tc - 40}, {"INTVAL1", 5}},
        {{"LINESECTIONS", 0}, {"LINEARRAY", Points({{400, 60 * (tc - 40)}})}});
  Add(5, 2, "TAP-B", {{"PARENTTC", 41}, {"PARENTSEQ", 2}, {"BUSBAR2", 1}, {"INTVAL3", 1}, {"REALVAL3", 0.5},
                      {"REALVAL4", 1.5}});

  const QString text = Export("net.txt");
  const QStringList expected{
      "\"Transformer\",\"T1\",\"\",210,90,\"TX10\",1,2,0",
      "\"Winding1\",-5,-7,\"T1\",\"B1\",2.5,1,210,100,210,60",
      "\"Winding2\",0,0,\"T1\",\"B2\",0,1,210,140,210,120",
      "\"Neutral\",\"Winding2\",\"T1\",3,4",
      "\"Tap\",\"TAP-A\",\"\",0,0,\"TAP11\",\"Winding2\",\"T1\",\"B2\",1.05,0.95,0,Qel_none,Qel_none",
      "\"Transformer\",\"T2\",\"\",0,0,\"TX12\",2,2,3",
      "\"Winding1\",,,\"T2\",\"B1\",0,0,400,60",
      "\"Tap\",\"TAP-B\",\"\",0,0,\"\",\"Winding1\",\"T2\",\"B1\",0,0,1,0.5,1.5",
      "\"Winding2\",,,\"T2\",\"B2\",0,0,400,120"};
  // The records in this order, one after the other, and no other Neutral or Tap line.
  EXPECT_TRUE(text.contains(expected.join("\r\n") + "\r\n")) << qPrintable(text);
  EXPECT_EQ(text.count("\"Neutral\""), 1);
  EXPECT_EQ(text.count("! Data for Transformer Master Records is next."), 1);
  EXPECT_EQ(Keys, QStringList({"TX10", "TX12", "TAP11"}));

  const QString xml = Flat(Export("net.xml"));
  for (const char *part :
       {"<isnameplate>true</isnameplate><numccts>1</numccts><numwindings>2</numwindings><drawtank>false</drawtank>"
        "<orientation>1</orientation><user_defined_field_values/><winding><resx>-5</resx><resy>-7</resy>"
        "<busbar1>B1</busbar1><tapPos>2.5</tapPos>",
        // The delta winding: its own symbol, no neutral earth, no tap changer.
        "<symbol_info><id>wdg_delta</id><x>210</x><y>100</y><orientation>1</orientation></symbol_info>"
        "<embedded_cable/><neutral_earth/><tap_changer/></winding>",
        "<symbol_info><id>wdg_star</id><x>210</x><y>140</y><orientation>3</orientation></symbol_info>"
        "<embedded_cable/><neutral_earth><re>3</re><xe>4</xe></neutral_earth><tap_changer>",
        "<compind>0</compind><user_defined_field_values/></tap_changer>",
        "<isnameplate>false</isnameplate>", "<orientation>4</orientation>",
        "<id>wdg_zigzag</id><x>400</x><y>60</y><orientation>4</orientation>",
        "<compind>1</compind><compr>0.5</compr><compx>1.5</compx>",
        "<id>wdg_zigzag</id><x>400</x><y>120</y><orientation>2</orientation>"})
    EXPECT_TRUE(xml.contains(part)) << part << "\n" << qPrintable(xml);
  EXPECT_WELL_FORMED_XML(Root() + "/net.xml");
}

TEST(WindingSymbolOrientation, OppositeForTheOtherWindings) {
  const struct {
    int TypeCode, Transformer, Symbol;
  } cases[] = {{41, 1, 1}, {41, 4, 4}, {42, 1, 3}, {42, 2, 4}, {43, 3, 1}, {44, 4, 2}};
  for (const auto &c : cases)
    EXPECT_EQ(TNetExp_Wdg::SymbolOrientation(c.TypeCode, c.Transformer), c.Symbol) << c.TypeCode << " " << c.Transformer;
  const std::pair<int, int> owners[] = {{1, 41}, {5, 42}, {2, -1}, {3, -1}, {4, -1}, {0, 41}};
  for (const auto &[connection, owner] : owners)
    EXPECT_EQ(TNetExp_Neut::OwnerTypeCode(41 + (owner > 0 ? owner - 41 : 0), connection), owner) << connection;
  EXPECT_EQ(TNetExp_Neut::OwnerTypeCode(2089, 3), 2089) << "only windings 41 to 44 depend on their connection";
}

// A plain switch without a group on line L1, an air breaker with trip units closed, a vacuum
// breaker open with group 5, and a bus section.
TEST_F(NetExpPlantTest, SwitchesBreakersAndBusSections) {
  Branch(2, 1, "L1", {});
  const TRowValues ratings{{"REALVAL1", 350.0}, {"REALVAL2", 250.0}, {"REALVAL3", 100.0}, {"REALVAL4", 11.0},
                           {"REALVAL5", 25.0},  {"REALVAL6", 476.0}, {"REALVAL7", 31.5}, {"REALVAL8", 600.0}};
  TRowValues plain{{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"INTVAL1", 1}, {"INTVAL3", 0}};
  plain.insert(plain.end(), ratings.begin(), ratings.end());
  Add(6, 1, "Q1", plain, {{"XCOORD", 120}, {"YCOORD", 70}});
  Add(6, 2, "Q2", {{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 2}, {"INTVAL1", 1}, {"INTVAL3", 1}, {"INTVAL4", 1},
                   {"REALVAL1", 630.0}, {"LIBKEY1", "ACB30"}, {"KEY1LIB", 1}, {"KEY1CODE", Code(30)}});
  Add(6, 3, "Q3", {{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"INTVAL1", 0}, {"INTVAL2", 5}, {"INTVAL3", 3},
                   {"INTVAL4", 2}, {"REALVAL1", 400.0}});
  TRowValues section{{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"INTVAL1", 0}, {"INTVAL2", 2}};
  section.insert(section.end(), ratings.begin(), ratings.end());
  Add(10, 1, "BS1", section, {{"LINESECTIONS", 1}, {"LINEARRAY", Points({{150, 60}, {150, 120}})}, {"STYLE", 2}});

  const QString text = Export("net.txt");
  EXPECT_EQ(LineOf(text, "\"CB\","),
            "\"CB\",\"Q1\",\"\",0,0,\"Line\",\"L1\",\"B1\",1,11,350,250,25,476,31.5,600,100,Qel_none")
      << qPrintable(text);
  EXPECT_EQ(LineOf(text, "\"CB_Air\","), "\"CB_Air\",\"Q2\",\"\",0,0,\"Line\",\"L1\",\"B2\",\"ACB30\",1,,True,630");
  EXPECT_EQ(LineOf(text, "\"CB_Vacuum\","), "\"CB_Vacuum\",\"Q3\",\"\",0,0,\"Line\",\"L1\",\"B1\",\"\",0,5,False,400");
  EXPECT_EQ(LineOf(text, "\"BusSection\","),
            "\"BusSection\",\"BS1\",\"\",0,0,\"B1\",\"B2\",0,11,350,250,25,476,31.5,600,100,2,1,150,60,150,120,2");
  // Each switch once, by its own exporter.
  EXPECT_EQ(text.count("\"Q1\""), 1);
  EXPECT_EQ(text.count("\"Q2\""), 1);
  EXPECT_EQ(text.count("\"Q3\""), 1);
  EXPECT_TRUE(text.contains("! CB_Vacuum,ID,Description,ResX,ResY,pTypecode,pID,Busbar1,KeyName,SwState,SwGroup,"
                            "ShuntTripFitted,SensorRating\r\n"));
  // The breaker and the two trip units its library data name.
  EXPECT_EQ(Keys, QStringList({"ACB30", "TU20", "TU21"}));

  const QString xml = Flat(Export("net.xml"));
  for (const char *part :
       {"<circuit_breaker><id>Q1</id>", "<ptypecode>Line</ptypecode><pid>L1</pid><busbar1>B1</busbar1>"
        "<swstate>1</swstate><kv>11</kv><tphmva>350</tphmva>",
        "<swgroup>0</swgroup><symbol_info><id>sw_closed</id><x>120</x><y>70</y>",
        "<air_circuit_breaker><id>Q2</id>",
        "<keyname>ACB30</keyname><swstate>1</swstate><swgroup/><shunttripfitted>1</shunttripfitted>"
        "<sensorrating>630</sensorrating><ctratio/><verboseocsetting/><verboseefsetting/><symbol_info><id>cb_air</id>",
        "<vacuum_circuit_breaker><id>Q3</id>", "<swgroup>5</swgroup><shunttripfitted>2</shunttripfitted>",
        "<id>sw_open</id>", "<bus_section><id>BS1</id>", "<section_info><numsection>1</numsection>",
        // The table descriptions: one of the breakers with trip units, its kinds' names.
        "<prot_switch><title>Circuit Breakers with Integral Trip Units</title>",
        "<key>vacuum_circuit_breaker</key><value>Vacuumn</value>"})
    EXPECT_TRUE(xml.contains(part)) << part << "\n" << qPrintable(xml);
  EXPECT_EQ(xml.count("<prot_switch>"), 1);
  EXPECT_WELL_FORMED_XML(Root() + "/net.xml");
}

TEST(TrippedSwitchList, FromTheBlockAtTheStartOfTheBlob) {
  std::vector<int> pairs{6, 12, 0, 13, 10, 1, 6, 7};
  pairs.resize(20, 0);
  std::vector<int> longer = pairs;
  longer.insert(longer.end(), {6, 99, 6, 98, 6, 97});
  std::vector<int> numbers{12, 0, 7};
  numbers.resize(10, 0);
  const struct {
    const char *Case;
    QByteArray Blob;
    TTrippedSwitchList Switches;
  } cases[] = {
      {"40 bytes: sequence numbers of switches", Int32s(numbers), {{6, 12}, {6, 7}}},
      {"80 bytes: pairs, a type code of 0 skipped", Int32s(pairs), {{6, 12}, {10, 1}, {6, 7}}},
      {"longer: the pairs of the first 80 bytes", Int32s(longer), {{6, 12}, {10, 1}, {6, 7}}},
      {"empty", QByteArray(), {}},
      {"between 40 and 80 bytes", Int32s(std::vector<int>(15, 6)), {}},
      {"short of 40 bytes", Int32s({6, 6, 6}), {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ReadSwitchList(c.Blob), c.Switches) << c.Case;
}

// A standard relay with only its earth element, tripping switches 12 and 7; a second relay at
// the same place; a fuse on a switch; a trip unit with its key and one without.
TEST_F(NetExpPlantTest, ProtectionDevices) {
  Branch(2, 1, "L1", {});
  Add(6, 7, "Q7", {{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"INTVAL1", 1}});
  Add(6, 12, "Q12", {{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 2}, {"INTVAL1", 1}});
  std::vector<int> numbers{12, 0, 7};
  numbers.resize(10, 0);
  Add(11, 1, "R1", {{"INTVAL1", 4}, {"INTVAL2", 1}, {"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"INTVAL4", 0},
                    {"INTVAL5", 8}, {"REALVAL1", 30.0}, {"REALVAL2", 100.0}, {"REALVAL3", 20.0}, {"REALVAL4", 0.4},
                    {"REALVAL5", 1.0}, {"REALVAL6", 0.1}, {"REALVAL7", 0.5}, {"REALVAL8", 0.25},
                    {"EXTRADATA", Int32s(numbers)}},
      {{"IDXCOORD", 140}, {"IDYCOORD", 75}, {"XCOORD", 130}, {"YCOORD", 80}, {"ID_SHOWN", 1}});
  Add(11, 2, "R2", {{"INTVAL1", 400}, {"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"INTVAL4", 1},
                    {"INTVAL5", 1 | 2 | 4 | 16}, {"REALVAL1", 45.0}, {"REALVAL5", 1.5}, {"REALVAL6", 0.3}},
      {{"IDXCOORD", 900}, {"IDYCOORD", 900}});
  Add(11, 3, "F1", {{"INTVAL1", 11}, {"PARENTTC", 6}, {"PARENTSEQ", 7}, {"BUSBAR1", 1}, {"REALVAL1", 63.0},
                    {"REALVAL2", 100.0}},
      {{"IDXCOORD", 500}, {"IDYCOORD", 500}});
  Add(11, 4, "TU-A", {{"INTVAL1", 17}, {"PARENTTC", 6}, {"PARENTSEQ", 12}, {"BUSBAR1", 2}, {"KEY1LIB", 1},
                      {"KEY1CODE", Code(20)}, {"LIBKEY1", "TU20"}, {"INTVAL4", 0}, {"REALVAL2", 630.0},
                      {"REALVAL4", 0.123456}});
  Add(11, 5, "TU-B", {{"INTVAL1", 18}, {"PARENTTC", 6}, {"PARENTSEQ", 12}, {"BUSBAR1", 2}});

  const QString text = Export("net.txt");
  EXPECT_EQ(LineOf(text, "\"CurrentRelayStd\",\"R1\""),
            "\"CurrentRelayStd\",\"R1\",\"\",140,75,\"\",\"Line\",\"L1\",\"B1\",1,0.4,100,20,0,,"
            "No,No,No,No,No,No,Yes,,,0.5,0.25,2,\"CB\",\"Q12\",\"CB\",\"Q7\"")
      << qPrintable(text);
  // The same place shares R1's label position; directional with phase elements only.
  EXPECT_EQ(LineOf(text, "\"CurrentRelayStd\",\"R2\""),
            "\"CurrentRelayStd\",\"R2\",\"\",140,75,\"\",\"Line\",\"L1\",\"B1\",,0,0,0,1,45,"
            "Yes,Yes,Yes,Yes,No,No,No,1.5,0.3,,,0");
  EXPECT_EQ(LineOf(text, "\"Fuse\","), "\"Fuse\",\"F1\",\"\",0,0,\"\",\"CB\",\"Q7\",\"B1\",,100,63");
  const QString tripUnit = LineOf(text, "\"CB_TripUnit\",");
  EXPECT_TRUE(tripUnit.startsWith("\"CB_TripUnit\",\"TU-A\",\"\",0,0,\"TU20\",\"CB\",\"Q12\",\"B2\",,0.12346,0,"))
      << qPrintable(tripUnit);
  EXPECT_TRUE(tripUnit.contains(",1,\"I>\",")) << "one stage, named";
  EXPECT_FALSE(text.contains("TU-B"));
  EXPECT_TRUE(NotExported.empty());

  const QString xml = Flat(Export("net.xml"));
  for (const char *part :
       {"<resx>140</resx><resy>75</resy>", "<dirind>0</dirind><dirang>30</dirang>",
        // The setting texts of R1's setting information: CT ratio 100, no overcurrent element.
        "<ethelem>true</ethelem><ctratio>100/1</ctratio><verboseocsetting>N/A</verboseocsetting>"
        "<verboseefsetting>PS (pu): 0.5, TM (pu): 0.25</verboseefsetting><phps/><phtm/><ethps>0.5</ethps>"
        "<ethtm>0.25</ethtm><numsw>2</numsw><swtypecode>CB</swtypecode><swid>Q12</swid>"
        "<swtypecode>CB</swtypecode><swid>Q7</swid>",
        "<idvisible>true</idvisible><symbol_info><id>pd_relay</id>", "<symbol_info><id>pd_fuse</id>",
        "<recovery>100</recovery><rating>63</rating>",
        "<trip_unit><id>TU-A</id>", "<symbol_info/><dismarg>0.123456001281738</dismarg><elemind>0</elemind>",
        "<numstg>1</numstg><stage><name>I&gt;</name>", "<prot_device><title>Protection Devices</title>"})
    EXPECT_TRUE(xml.contains(part)) << part << "\n" << qPrintable(xml);
  EXPECT_TRUE(xml.contains("<fuse><id>F1</id><description/><resx>0</resx><resy>0</resy>")) << "on a switch";
  // R1's label, 60 wide at 140, reaches farthest: 200 and the margin of 50.
  EXPECT_TRUE(xml.contains("<canvas_info><width>250</width>")) << qPrintable(xml);
  EXPECT_WELL_FORMED_XML(Root() + "/net.xml");
}

TEST_F(NetExpPlantTest, AMissingLibraryRowEndsTheExportWithoutAFile) {
  Branch(2, 1, "L1", {});
  Add(6, 12, "Q12", {{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 2}});
  Add(11, 4, "TU-A", {{"INTVAL1", 17}, {"PARENTTC", 6}, {"PARENTSEQ", 12}, {"BUSBAR1", 2}, {"KEY1LIB", 1},
                      {"KEY1CODE", Code(99)}});
  for (const char *name : {"net.txt", "net.xml"}) {
    try {
      Export(name);
      ADD_FAILURE() << "no error for " << name;
    } catch (const ENetExp &e) {
      EXPECT_EQ(e.Message(), "Unable to locate KT record (99).");
    }
    EXPECT_FALSE(QFile::exists(Root() + "/" + name));
  }
}

// Machines by gType, with and without a remote busbar and sub-elements; an induction machine
// without a mechanical load; a shunt of type 2; a grid infeed.
TEST_F(NetExpPlantTest, MachinesShuntsAndGridInfeeds) {
  const TRowValues reals{{"REALVAL1", 1.0}, {"REALVAL2", 2.0}, {"REALVAL3", 3.0}, {"REALVAL4", 4.0}};
  const auto sync = [&](int seq, const QString &name, TRowValues data) {
    data.insert(data.end(), reals.begin(), reals.end());
    data.insert(data.end(), {{"KEY1LIB", 1}, {"KEY1CODE", Code(40)}, {"INTVAL2", 1}, {"INTVAL6", 2}, {"INTVAL1", 2}});
    OneBusbar(8, seq, name, data);
  };
  sync(1, "G1", {{"INTVAL4", 1}});
  sync(2, "G3", {{"INTVAL4", 3}, {"INTVAL16", 1}, {"INTVAL7", 2}, {"LIBKEY2", "AVR"}});
  sync(3, "G7", {{"INTVAL4", 7}});
  // G3's embedded transformer, whose first winding has a neutral earth, and its cable.
  Element(0, 2052, 2, "", {{"PARENTTC", 8}, {"PARENTSEQ", 2}, {"KEY1LIB", 1}, {"KEY1CODE", Code(12)}, {"INTVAL1", 1}});
  Element(0, 2089, 2, "", {{"PARENTTC", 2052}, {"PARENTSEQ", 2}});
  Element(0, 2090, 2, "", {{"PARENTTC", 2052}, {"PARENTSEQ", 2}});
  Element(0, 17, 1, "", {{"PARENTTC", 2089}, {"PARENTSEQ", 2}, {"REALVAL1", 10.0}, {"REALVAL2", 0.0}});
  Element(0, 2051, 2, "", {{"PARENTTC", 8}, {"PARENTSEQ", 2}, {"KEY1LIB", 1}, {"KEY1CODE", Code(6)}, {"INTVAL1", 2},
                           {"REALVAL1", 0.5}, {"INTVAL3", 1}});
  OneBusbar(7, 1, "M1", {{"KEY1LIB", 1}, {"KEY1CODE", Code(41)}, {"INTVAL1", 1}, {"INTVAL2", 3}, {"REALVAL1", 0.75}},
            {{"BOOLVAL1", 1}});
  OneBusbar(9, 1, "C1", {{"KEY1LIB", 1}, {"KEY1CODE", Code(43)}, {"INTVAL1", 1}, {"INTVAL2", 2}, {"INTVAL3", 2},
                         {"REALVAL1", 1.5}, {"REALVAL2", 2.5}});
  OneBusbar(8, 4, "GRID", {{"INTVAL4", 10}, {"REALVAL1", 1.0}, {"REALVAL2", 250.0}, {"REALVAL3", 10.0},
                           {"REALVAL4", 200.0}, {"REALVAL5", 8.0}},
            {{"LINEARRAY", Points({{300, 60}, {340, 60}})}});

  const QString text = Export("net.txt");
  const QString tail = ",1,300,60,300,100";
  EXPECT_EQ(LineOf(text, "\"SyncMachine\",\"G1\""),
            "\"SyncMachine\",\"G1\",\"\",0,0,\"SYNC40\",1,\"B1\",2,2,1,1,,No," + tail)
      << qPrintable(text);
  EXPECT_EQ(LineOf(text, "\"SyncMachine\",\"G3\""),
            "\"SyncMachine\",\"G3\",\"\",0,0,\"SYNC40\",1,\"B1\",2,2,3,3,4,Yes,\"B2\"" + tail);
  // Outside 1 to 4: two empty fields keep the remote-bus flag in its place.
  EXPECT_EQ(LineOf(text, "\"SyncMachine\",\"G7\""),
            "\"SyncMachine\",\"G7\",\"\",0,0,\"SYNC40\",1,\"B1\",2,2,7,,,No," + tail);
  EXPECT_TRUE(text.contains(LineOf(text, "\"SyncMachine\",\"G3\"") + "\r\n\"EmbTrf\",\"TX12\",1,\"G3\"\r\n\"Neutral\",\"EmbTrfWdg1\",\"G3\",10,0\r\n"
                            "\"EmbCable\",\"CAB6\",2,\"SyncMachine\",\"G3\",0.5,1\r\n"))
      << qPrintable(text);
  EXPECT_EQ(LineOf(text, "\"IndMachine\","), "\"IndMachine\",\"M1\",\"\",0,0,\"IND41\",3,\"B1\",1,0.75," + tail);
  EXPECT_EQ(LineOf(text, "\"Shunt\","), "\"Shunt\",\"C1\",\"\",0,0,\"SHUNT43\",1,\"B1\",1.5," + tail);
  EXPECT_EQ(LineOf(text, "\"Grid\","), "\"Grid\",\"GRID\",\"\",0,0,\"B1\",1,250,10,200,8,1,300,60,340,60");
  EXPECT_EQ(Keys, QStringList({"CAB6", "TX12", "IND41", "SYNC40", "SHUNT43"}));

  const QString xml = Flat(Export("net.xml"));
  for (const char *part :
       {"<gtype>1</gtype><r1>1</r1><r2/><ctrlremotebus>false</ctrlremotebus><remotebus/>",
        "<gtype>3</gtype><r1>3</r1><r2>4</r2><ctrlremotebus>true</ctrlremotebus><remotebus>B2</remotebus>",
        "<gtype>7</gtype><ctrlremotebus>false</ctrlremotebus>",
        "<id>sync_generator</id><x>300</x><y>100</y><orientation>1</orientation></symbol_info>"
        "<user_defined_field_values/><embedded_transformer/><embedded_cable/><neutral_earth/></synchronous_machine>",
        "<embedded_transformer><keyname>TX12</keyname><isnameplate>false</isnameplate><numccts>1</numccts>"
        "<neutral_earth><re>10</re><xe>0</xe></neutral_earth><neutral_earth/></embedded_transformer>"
        "<embedded_cable><keyname>CAB6</keyname><numccts>2</numccts><length>0.5</length>"
        "<ratsel>1</ratsel></embedded_cable><neutral_earth/></synchronous_machine>",
        "<mechkeyname/><mechsymbolvisible>false</mechsymbolvisible>",
        "<id>ind_motor</id>", "<embedded_cable/></induction_machine>",
        "<shunttype>2</shunttype><r1>1.5</r1><r2/>", "<id>capacitor</id>",
        "<sphx2r>8</sphx2r><section_info>", "<symbol_info><id>grid</id><x>340</x><y>60</y><orientation>4</orientation>"})
    EXPECT_TRUE(xml.contains(part)) << part << "\n" << qPrintable(xml);
  EXPECT_EQ(xml.count("<avrsymbolvisible>false</avrsymbolvisible>"), 3) << "G3's symbol is not shown";
  EXPECT_WELL_FORMED_XML(Root() + "/net.xml");
}

TEST(SyncMachineReals, ByGType) {
  const struct {
    int GType;
    const char *R1, *R2;
  } cases[] = {{1, "REALVAL1", nullptr}, {2, "REALVAL3", "REALVAL1"}, {3, "REALVAL3", "REALVAL4"},
               {4, "REALVAL1", "REALVAL2"}, {0, nullptr, nullptr},     {5, nullptr, nullptr}};
  for (const auto &c : cases) {
    const TSyncMachineReals reals = TNetExp_Sync::RealsOf(c.GType);
    EXPECT_STREQ(reals.R1, c.R1) << c.GType;
    EXPECT_STREQ(reals.R2, c.R2) << c.GType;
  }
  const std::pair<int, const char *> symbols[] = {{1, "inductor"}, {2, "capacitor"}, {3, "resistor"},
                                                  {4, "shn_impedance"}, {5, "shn_arrowhead"}, {6, "shn_pq"}};
  for (const auto &[style, symbol] : symbols)
    EXPECT_EQ(TNetExp_Shunt::SymbolOf(style), symbol) << style;
}

} // namespace

namespace {

// The installation's sample network, written from its source text into the test's folder and
// exported whole. The expected fields are read off that text by hand.
class SampleNetworkExportTest : public ExportElementNetworkTest {
protected:
  QString Export(const QString &name) {
    const QString folder = Root() + "/sample";
    if (!QFile::exists(folder + "/Sample_ED.DB"))
      WriteSampleNetwork(QFileInfo(sourcepaths::MessagesTxt()).path() + "/samplenetwork.txt", folder);
    TExportRun run = ExportAllKinds("Sample", folder, WorkFolder(), 1, Root() + "/" + name);
    Keys = run.Keys;
    NotExported = run.NotExported;
    return run.Text;
  }
  TRecordedMessageBoxes Boxes;
  QStringList Keys;
  std::set<std::pair<int, int>> NotExported;
};

TEST_F(SampleNetworkExportTest, EveryKindOfTheSampleWithItsValues) {
  const QString text = Export("sample.txt");
  const QStringList lines{
      "\"Grid\",\"GRID\",\"Grid infeed, 250 MVA at 11 kV, X/R 10\",400,50,\"PRIMARY\",1,250,10,200,10,1,340,120,340,80",
      "\"Transformer\",\"TX-A\",\"1000 kVA 11/0.415 kV Dyn11, 6 %\",110,400,\"TX1000\",1,2,\r\n"
      "\"Winding1\",60,352,\"TX-A\",\"SUB-A 11\",0,1,160,396,160,320\r\n"
      "\"Winding2\",60,460,\"TX-A\",\"SUB-A LV\",0,1,160,444,160,520",
      "\"CurrentRelayStd\",\"OC-A\",\"Overcurrent relay, transformer A HV side\",170,340,\"OC-SI-1A\",\"Winding1\","
      "\"TX-A\",\"SUB-A 11\",1,0.4,100,20,0,,Yes,Yes,Yes,No,No,No,Yes,1,0.1,0.2,0.1,1,\"CB\",\"CB-TXA\"",
      "\"Fuse\",\"FU-B\",\"Fuse, transformer B HV side\",510,340,\"HV-FUSE-12\",\"Winding1\",\"TX-B\",\"SUB-B 11\",1,100,63",
      "\"CB\",\"CB-TXA\",\"Breaker of transformer TX-A, HV side\",0,0,\"Winding1\",\"TX-A\",\"SUB-A 11\",1,11,350,350,0,0,"
      "0,0,100,Qel_none",
      "\"BusSection\",\"BS1\",\"11 kV bus section between substations\",345,372,\"SUB-A 11\",\"SUB-B 11\",1,11,350,350,0,"
      "0,0,0,100,Qel_none,3,320,320,320,360,440,360,440,320,",
      "\"Shunt\",\"LOAD-A\",\"Substation A load, 600 kW at 0.95 pf\",260,610,\"LOAD600\",1,\"SUB-A LV\",1,,1,220,520,220,580"};
  for (const QString &line : lines)
    EXPECT_TRUE(text.contains(line + "\r\n")) << qPrintable(line) << "\n" << qPrintable(text);
  EXPECT_TRUE(NotExported.empty());
  for (const char *key : {"TX1000", "LOAD600", "LOAD120", "OC-SI-1A", "HV-FUSE-12"})
    EXPECT_TRUE(Keys.contains(key)) << key;

  const QString xml = Export("sample.xml");
  const QString flat = Flat(xml);
  for (const char *part :
       {"<grid_infeed><id>GRID</id>", "<vpu>1</vpu><tphmva>250</tphmva><tphx2r>10</tphx2r><sphmva>200</sphmva>",
        "<transformer><id>TX-A</id>", "<isnameplate>true</isnameplate>",
        "<winding><resx>60</resx><resy>352</resy><busbar1>SUB-A 11</busbar1>",
        "<id>wdg_delta</id><x>160</x><y>396</y><orientation>1</orientation>",
        "<standard_current_operated_protection_relay><id>OC-A</id>", "<numsw>1</numsw><swtypecode>CB</swtypecode>"
        "<swid>CB-TXA</swid>",
        "<fuse><id>FU-B</id>", "<shunt><id>LOAD-A</id>", "<bus_section><id>BS1</id>", "<circuit_breaker><id>CB-TXA</id>"})
    EXPECT_TRUE(flat.contains(part)) << part << "\n" << qPrintable(flat);
  EXPECT_WELL_FORMED_XML(Root() + "/sample.xml");
}

} // namespace
