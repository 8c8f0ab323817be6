#include "interchange/import/dos/DosConvert.h"

#include "tests/support/DosNetworkFixture.h"
#include "tests/support/SourcePaths.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

using K = TNetworkTableKind;

QString CatalogueText(int number, const QStringList &args = {}) {
  int count = 0;
  return args.isEmpty() ? GetMessageText(2, 3000, number) : FormatMessageText(2, 3000, number, args, count);
}

// Two 11 kV busbars joined by a line with a switch at its first end, a text over two records
// and one study that opens the line.
TDosNetworkFiles SmallNetwork() {
  TDosNetworkFiles net;
  DosBusbar(net, 1, 11.0f, "BUSA");
  DosBusbar(net, 2, 11.0f, "BUSB");
  DosBranch(net, 2, 1, 1, 2, 0.1f, 0.3f);
  DosSwitch(net, 1, 2, 1, 1);
  net.Drawing(1, 1, 100, 100).Byte(12, 1).Int16(38, 200).Int16(14, 110).Int16(20, 90);
  net.Drawing(1, 2, 100, 300).Byte(12, 1).Int16(38, 200);
  TDosRecordBytes &line = DosBranchDrawing(net, 1, 1, {150, 104}, {{150, 300}});
  DosAttach(line, 1, 1, net.LastDrawing() + 1);
  DosSwitchSymbol(net, 1, 1, true, 150, 120);
  net.Drawing(128, 7, 40, 20).Byte(38, 5).Text(39, "Hello").Int16(79, int16_t(net.LastDrawing() + 1));
  net.Drawing(128, 7, 0, 0).Int32(0, 1).Byte(38, 6).Text(39, " world");
  net.Studies["ABCSY1.STV"] = TDosNetworkFiles::Study("Study one", {{1, 2, 0}}, 0.9f);
  return net;
}

} // namespace

class DosConvertTest : public DosNetworkTest {};

TEST_F(DosConvertTest, TheNetworkItsDrawingsAndItsElementsComeFromTheirRecords) {
  ASSERT_EQ(Convert(SmallNetwork()), 0) << Texts().join("\n").toStdString();
  EXPECT_GE(NetworkId, TMainAppWin::FirstUnsavedId);

  const auto network = Row(WorkingTableName(K::NT, NetworkId), {NetworkId, 0, 1});
  ASSERT_FALSE(network.empty());
  EXPECT_EQ(network.at("NAME").toString(), "Test network");
  EXPECT_EQ(network.at("LIBRARY_1").toString(), LibrariesFolder() + "/Target");
  EXPECT_TRUE(network.at("DESCRIPTION").toString().contains("\nDOS Network name: ABC\nNetwork title: Test network"));
  const auto state = Row(WorkingTableName(K::NT, NetworkId), {NetworkId, 0, 2});
  EXPECT_EQ(state.at("NAME").toString(), "Study one");
  EXPECT_DOUBLE_EQ(state.at("BASE").toDouble(), 100.0);
  EXPECT_DOUBLE_EQ(state.at("FREQ").toDouble(), 50.0);
  EXPECT_FLOAT_EQ(state.at("PMULT").toFloat(), 0.9f);
  EXPECT_EQ(state.at("ITERCOUNT").toInt(), 40);

  // The busbar: its rectangle 200 by 4, results at label 1, its name 12 above.
  const auto busbar = Graphic(1, 1);
  ASSERT_FALSE(busbar.empty());
  for (const auto &[column, value] : {std::pair{"XCOORD", 100}, {"YCOORD", 100}, {"WIDTH", 200}, {"HEIGHT", 4},
                                      {"RESXCOORD", 110}, {"RESYCOORD", 90}, {"IDXCOORD", 110}, {"IDYCOORD", 78}})
    EXPECT_EQ(busbar.at(column).toInt(), value) << column;
  // The switch at the line's first end adds a point round(1.5 x 19) = 28 along the first segment.
  const auto line = Graphic(2, 1);
  EXPECT_EQ(line.at("LINESECTIONS").toInt(), 2);
  EXPECT_EQ(Points(line.at("LINEARRAY")), (std::vector<QPoint>{{150, 104}, {150, 132}, {150, 300}}));
  const auto symbol = Graphic(6, 1);
  EXPECT_EQ(symbol.at("XCOORD").toInt(), 142);
  EXPECT_EQ(symbol.at("YCOORD").toInt(), 112);

  const auto lineRow = Element(2, 1);
  EXPECT_EQ(lineRow.at("ELEMENT_NAME").toString(), "BR1");
  EXPECT_EQ(lineRow.at("INTVAL1").toInt(), 1) << "a count of 0 is written as 1";
  EXPECT_EQ(lineRow.at("INTVAL2").toInt(), 2) << "positive-sequence data only";
  EXPECT_EQ(lineRow.at("BUSBAR1").toInt(), 1);
  EXPECT_EQ(lineRow.at("BUSBAR2").toInt(), 2);
  EXPECT_NE(lineRow.at("KEY1CODE").toInt(), 0);
  EXPECT_EQ(lineRow.at("KEY1LIB").toInt(), 1);
  EXPECT_EQ(lineRow.at("CHILDTC").toInt(), 6);
  EXPECT_EQ(lineRow.at("CHILDSEQ").toInt(), 1);
  const auto switchRow = Element(6, 1);
  EXPECT_EQ(switchRow.at("ELEMENT_NAME").toString(), "SW1");
  EXPECT_EQ(switchRow.at("PARENTTC").toInt(), 2);
  EXPECT_EQ(switchRow.at("INTVAL1").toInt(), 0) << "drawn closed, opened by the study";
  EXPECT_EQ(Element(1, 2).at("REALVAL1").toDouble(), 11.0);

  const auto text = Row(WorkingTableName(K::TX, NetworkId), {NetworkId, 7, 0, 1, 0, 0, 0});
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.at("TEXT").toString(), "Hello world");
  EXPECT_EQ(text.at("TEXTSIZE").toInt(), 10);
  EXPECT_EQ(text.at("TEXTFONT").toString(), "MS Sans Serif");

  // The line's second end is open without a switch: told, and the conversion goes on.
  EXPECT_EQ(Texts(), QStringList{CatalogueText(41, {"Line", "1"})});
  EXPECT_EQ(KeyNames().size(), KeysBefore.size() + 1);
}

TEST_F(DosConvertTest, DamagedHeadersEndTheConversionBeforeAnyTableIsMade) {
  const struct {
    const char *Case;
    void (*Damage)(TDosNetworkFiles &);
    int Step;
    int Message;
  } cases[] = {
      {"system record length", [](TDosNetworkFiles &n) { n.System[0].Byte(12, 128); }, 3002, 10},
      {"system file shorter than its header",
       [](TDosNetworkFiles &n) {
         n.System.clear();
         n.SystemTail = QByteArray(100, '\0');
       },
       3001, 10},
      {"system file without its network record", [](TDosNetworkFiles &n) { n.System.resize(1); }, 3001, 10},
      {"graphics record length", [](TDosNetworkFiles &n) { n.Graphics[0].Byte(12, 96); }, 3004, 12},
      {"graphics file shorter than its header",
       [](TDosNetworkFiles &n) {
         n.Graphics.clear();
         n.GraphicsTail = QByteArray(50, '\0');
       },
       3003, 12},
  };
  for (const auto &c : cases) {
    Boxes.Clear();
    TDosNetworkFiles net = SmallNetwork();
    c.Damage(net);
    EXPECT_EQ(Convert(net), c.Step) << c.Case;
    EXPECT_EQ(Texts(), QStringList{CatalogueText(c.Message, {QString::number(c.Step)})}) << c.Case;
    EXPECT_TRUE(ConvertedTables().isEmpty()) << c.Case;
    EXPECT_EQ(KeyNames(), KeysBefore) << c.Case;
  }
}

// The keys come from the DOS library only when the network names one whose two files lie in
// the folder; any other name converts the keys from the element records.
TEST_F(DosConvertTest, KeysComeFromTheNamedDosLibraryOrElseFromTheRecords) {
  TDosLibraryFiles dos;
  dos.Key(2, "LN01", dos.AddChain({DosLineRecord()}));
  dos.Write(DosFolder(), "ABCLIB.INX", "abclib.dta");
  for (const auto &[library, fromLibrary] : {std::pair{"ABC", true}, {"   ", false}, {"XYZ", false}, {"../", false}}) {
    TDosNetworkFiles net = SmallNetwork();
    net.System[1].Text(112, library);
    net.System[5].Text(32, "LN01");
    ASSERT_EQ(Convert(net), 0) << library;
    EXPECT_EQ(Element(2, 1).at("LIBKEY1").toString() == "LN01", fromLibrary) << library;
    EXPECT_NE(Element(2, 1).at("KEY1CODE").toInt(), 0) << library;
  }
}

TEST_F(DosConvertTest, SkippedRecordsAndBranchSubKindsWithoutAnElementWriteNoDrawing) {
  TDosNetworkFiles net;
  DosBusbar(net, 1, 11.0f).Int32(0, 1);
  DosBranchDrawing(net, 1, 1, {0, 0}, {{10, 0}}).Int32(0, 7);
  DosBranchDrawing(net, 0, 2, {0, 0}, {{10, 0}});
  DosBranchDrawing(net, 4, 3, {0, 0}, {{10, 0}});
  DosBranchDrawing(net, 7, 4, {0, 0}, {{10, 0}});
  DosBranchDrawing(net, 23, 5, {0, 0}, {{10, 0}});
  ASSERT_EQ(Convert(net), 0);
  TTable gr(WorkingDatabase(), WorkingTableName(K::GR, NetworkId));
  gr.Open();
  EXPECT_EQ(gr.RecordCount(), 0);
  EXPECT_EQ(ElementCount(), 0);
}

// A protection symbol at the second end lengthens the drawing by its own size (17) and the
// switch stub (28); ends drawn off a busbar are moved onto its rectangle, except for busbars
// placed 2 or 5, which keep none.
TEST_F(DosConvertTest, StubsLengthenBranchEndsAndEndsMoveOntoKeptBusbarRectangles) {
  TDosNetworkFiles net;
  for (int seq : {1, 2, 3})
    DosBusbar(net, seq, 11.0f);
  DosBranch(net, 2, 1, 1, 2, 0.1f, 0.3f);
  DosBranch(net, 2, 2, 3, 2, 0.1f, 0.3f);
  DosBranch(net, 2, 3, 1, 1, 0.1f, 0.3f);
  net.Drawing(1, 1, 100, 100).Byte(12, 2).Int16(38, 200);
  net.Drawing(1, 2, 100, 300).Byte(12, 1).Int16(38, 200);
  net.Drawing(1, 3, 390, 40).Byte(12, 5).Int16(40, 100);
  DosBranchDrawing(net, 1, 1, {150, 80}, {{150, 320}});
  DosBranchDrawing(net, 1, 2, {400, 50}, {{500, 50}});
  TDosRecordBytes &third = DosBranchDrawing(net, 1, 3, {600, 600}, {{800, 600}});
  DosAttach(third, 1, 2, net.LastDrawing() + 1);
  DosSwitchSymbol(net, 9, 1, true).Int16(40, int16_t(net.LastDrawing() + 1));
  net.Drawing(11, 0, 0, 0).Byte(32, 1).Text(33, "2");
  ASSERT_EQ(Convert(net), 0) << Texts().join("\n").toStdString();
  EXPECT_EQ(Points(Graphic(2, 1).at("LINEARRAY")), (std::vector<QPoint>{{150, 80}, {150, 300}}))
      << "busbar 1 (placement 2) keeps no rectangle; busbar 2 does";
  EXPECT_EQ(Points(Graphic(2, 2).at("LINEARRAY")), (std::vector<QPoint>{{400, 50}, {100, 300}}))
      << "busbar 3 (placement 5) keeps none";
  EXPECT_EQ(Points(Graphic(2, 3).at("LINEARRAY")), (std::vector<QPoint>{{600, 600}, {628, 600}, {800, 600}, {755, 600}}));
  EXPECT_EQ(Graphic(2, 3).at("LINESECTIONS").toInt(), 3);
}

TEST_F(DosConvertTest, DamagedDrawingsFailTheirRecordAndLeaveNothing) {
  const struct {
    const char *Case;
    void (*Damage)(TDosNetworkFiles &);
  } cases[] = {
      {"eight points after the first", [](TDosNetworkFiles &n) { n.Graphics[3].Byte(38, 8); }},
      {"an attachment chain pointing at itself",
       [](TDosNetworkFiles &n) { n.Graphics[4].Int16(40, 4); }},
      {"a text continued in itself", [](TDosNetworkFiles &n) { n.Graphics[5].Int16(79, 5); }},
      {"a text continued beyond the file", [](TDosNetworkFiles &n) { n.Graphics[5].Int16(79, 40); }},
  };
  for (const auto &c : cases) {
    Boxes.Clear();
    TDosNetworkFiles net = SmallNetwork();
    c.Damage(net);
    EXPECT_EQ(Convert(net), 3013) << c.Case;
    EXPECT_EQ(Texts().size(), 1) << c.Case;
    EXPECT_TRUE(ConvertedTables().isEmpty()) << c.Case;
    EXPECT_EQ(KeyNames(), KeysBefore) << c.Case;
  }
}

TEST_F(DosConvertTest, LinesShareAKeyOnlyWhenTheirDataBytesAgree) {
  TDosNetworkFiles net;
  DosBusbar(net, 1, 11.0f, "        ");
  DosBusbar(net, 2, 11.0f, QByteArray("B\0X\0\0\0\0\0", 8));
  DosBranch(net, 2, 1, 1, 2, 0, 0).Single(68, 0.5f).Int32(24, 3);
  DosBranch(net, 2, 2, 1, 2, 0.1f, 0.3f);
  DosBranch(net, 2, 3, 1, 2, 0.1f, 0.3f);
  DosBranch(net, 2, 4, 1, 2, 0.2f, 0.3f).Single(72, 0.9f);
  ASSERT_EQ(Convert(net), 0) << Texts().join("\n").toStdString();
  EXPECT_EQ(Element(1, 1).at("ELEMENT_NAME").toString(), "") << "eight blanks are no name";
  EXPECT_EQ(Element(1, 2).at("ELEMENT_NAME").toString(), "B X") << "a NUL reads as a blank";
  EXPECT_EQ(Element(2, 1).at("INTVAL1").toInt(), 3);
  EXPECT_EQ(Element(2, 1).at("INTVAL2").toInt(), 1) << "no R and X: no sequence data, whatever R0 and X0 hold";
  EXPECT_EQ(Element(2, 2).at("INTVAL2").toInt(), 2);
  EXPECT_EQ(Element(2, 4).at("INTVAL2").toInt(), 3);
  EXPECT_EQ(Element(2, 2).at("KEY1CODE"), Element(2, 3).at("KEY1CODE"));
  EXPECT_NE(Element(2, 2).at("KEY1CODE"), Element(2, 4).at("KEY1CODE"));
  EXPECT_EQ(KeyNames().size(), KeysBefore.size() + 3);
}

// A three-winding transformer: "Y" makes no neutral earth, "G" and "Z" make neutrals 1 and 2;
// winding 2's cable follows its neutral; the transformer's switch moves to winding 3 at its
// busbar, behind that winding's neutral.
TEST_F(DosConvertTest, WindingsMakeNeutralsAndCablesAndTakeTheirTransformersSwitch) {
  TDosNetworkFiles net;
  for (int seq : {1, 2, 3})
    DosBusbar(net, seq, 11.0f);
  const int first = net.LastElementIndex() + 2;
  net.Element(4, 1).Text(8, "TX1").Int32(20, 3).Int32(140, first);
  const char letters[] = {'Y', 'G', 'Z'};
  for (int w = 0; w < 3; ++w) {
    TDosRecordBytes &winding = net.Element(41 + w, 1).Int32(12, w + 1).Single(16, 11.0f).Byte(48, uint8_t(letters[w]));
    winding.Single(40, 10.0f).Single(44, 11.0f).Single(56, 0.01f).Single(60, 0.1f).Int32(140, first + w + 1);
    if (w == 1)
      winding.Single(28, 0.2f).Single(32, 0.1f).Single(36, 0.05f).Single(20, 600.0f).Single(24, 400.0f);
  }
  net.System.back().Int32(140, 0);
  DosSwitch(net, 5, 4, 1, 3);
  ASSERT_EQ(Convert(net), 0) << Texts().join("\n").toStdString();
  EXPECT_EQ(Element(41, 1).at("INTVAL1").toInt(), 2);
  EXPECT_EQ(Element(42, 1).at("INTVAL3").toInt(), 1);
  EXPECT_EQ(Element(43, 1).at("INTVAL3").toInt(), 2);
  EXPECT_EQ(Element(43, 1).at("INTVAL1").toInt(), 5);
  EXPECT_EQ(Element(17, 1).at("PARENTTC").toInt(), 42);
  EXPECT_EQ(Element(17, 1).at("INTVAL1").toInt(), 1) << "600 + 400 ohms is above 999.9";
  EXPECT_EQ(Element(17, 2).at("PARENTTC").toInt(), 43);
  EXPECT_EQ(Element(6, 5).at("PARENTTC").toInt(), 43);
  // The chains: transformer, winding 1, winding 2, its neutral, its cable, winding 3, its
  // neutral, the switch.
  std::vector<std::pair<int, int>> chain;
  std::pair<int, int> at{4, 1};
  for (int guard = 0; guard < 10 && at.first > 0; ++guard) {
    chain.push_back(at);
    const auto row = Element(at.first, at.second);
    ASSERT_FALSE(row.empty()) << at.first << "/" << at.second;
    at = {row.at("CHILDTC").toInt(), row.at("CHILDSEQ").toInt()};
  }
  EXPECT_EQ(chain, (std::vector<std::pair<int, int>>{{4, 1}, {41, 1}, {42, 1}, {17, 1}, {42 * 256 + 3, 1}, {43, 1}, {17, 2}, {6, 5}}));
  EXPECT_EQ(Element(42 * 256 + 3, 1).at("INTVAL3").toInt(), 2);
}

// A kind-4000 device takes RealVal7 and RealVal8 from the singles RealVal5 and RealVal6 come
// from; a key missing from the DOS library is told and the device written without one.
TEST_F(DosConvertTest, ProtectionDevicesAreWrittenEvenWithoutTheirKey) {
  TDosLibraryFiles dos;
  dos.Key(2, "LN01", dos.AddChain({DosLineRecord()}));
  dos.Write(DosFolder(), "ABCLIB.INX", "ABCLIB.DTA");
  TDosNetworkFiles net = SmallNetwork();
  net.System[1].Text(112, "ABC");
  net.System[5].Text(32, "LN01");
  TDosRecordBytes &device = net.Element(11, 1).Text(16, "RELAY").Int16(10, 2).Int16(8, 1).Int32(12, 1).Int16(24, 4000);
  for (int n = 0; n < 4; ++n)
    device.Single(52 + 4 * n, float(n + 1));
  device.Single(72, 0.05f).Single(76, 9.0f).Single(80, 9.0f).Text(84, "45  ").Text(88, "PD99");
  device.Int16(32, 6).Int16(34, 1).Int16(36, 10).Int16(38, 4);
  ASSERT_EQ(Convert(net), 0);
  const auto row = Element(11, 1);
  ASSERT_FALSE(row.empty());
  const struct {
    const char *Column;
    double Value;
  } reals[] = {{"REALVAL1", 1}, {"REALVAL4", 4}, {"REALVAL5", 0.1}, {"REALVAL6", 0.05}, {"REALVAL7", 0.1}, {"REALVAL8", 0.05}};
  for (const auto &r : reals)
    EXPECT_FLOAT_EQ(row.at(r.Column).toFloat(), float(r.Value)) << r.Column;
  EXPECT_EQ(row.at("INTVAL1").toInt(), 4000);
  EXPECT_EQ(row.at("INTVAL5").toInt(), 3) << "elements 4 and 5";
  EXPECT_EQ(row.at("LIBKEY1").toString(), "");
  EXPECT_EQ(row.at("KEY1CODE").toInt(), 0);
  const TDosBytes links(row.at("EXTRADATA").toByteArray());
  ASSERT_EQ(links.Size(), 80);
  EXPECT_EQ(std::vector<int>({links.Int32(0), links.Int32(4), links.Int32(8), links.Int32(12), links.Int32(16)}),
            (std::vector<int>{6, 1, 10, 4, 0}));
  ASSERT_EQ(Texts().size(), 2);
  EXPECT_TRUE(Texts()[0].startsWith("The DOS library has no key PD99 for the ")) << Texts()[0].toStdString();
  EXPECT_TRUE(Texts()[0].endsWith(" of sequence number 1."));
}

TEST_F(DosConvertTest, MachinesBringTheirCablesNeutralsAndGeneratorTransformers) {
  TDosNetworkFiles net;
  DosBusbar(net, 1, 11.0f);
  net.Element(8, 1).Int32(8, 1).Int32(24, 10).Single(44, 750.0f);
  const auto machine = [&net](int seq, float kv) -> TDosRecordBytes & {
    return net.Element(8, seq).Int32(8, 1).Single(28, 1.2f).Single(32, 0.2f).Single(36, 0.15f).Single(40, 0.1f)
        .Single(76, 10.0f).Single(84, kv).Single(64, 5.0f).Single(68, 1.0f);
  };
  machine(2, 11.0f).Int32(116, 1).Text(128, "AVR1").Text(136, "GOV1");
  machine(3, 11.0f).Single(56, 0.01f).Single(60, 0.1f);
  machine(4, 11.0f).Single(56, 0.01f).Single(60, 0.1f);
  machine(5, 6.6f).Single(56, 0.01f).Single(60, 0.1f);
  const auto induction = [&net](int seq) -> TDosRecordBytes & {
    return net.Element(7, seq).Int32(8, 1).Single(24, 0.5f).Single(48, 2.0f).Single(52, 0.4f).Single(56, 6.6f)
        .Single(124, 0.9f).Int32(132, 4).Int32(60, 3);
  };
  induction(1);
  induction(2).Single(28, 0.1f).Single(32, 0.02f);
  ASSERT_EQ(Convert(net), 0) << Texts().join("\n").toStdString();

  const auto infeed = Element(8, 1);
  EXPECT_EQ(infeed.at("INTVAL4").toInt(), 10);
  EXPECT_FLOAT_EQ(infeed.at("REALVAL5").toFloat(), 750.0f);
  EXPECT_EQ(infeed.at("KEY1CODE").toInt(), 0);
  EXPECT_EQ(infeed.at("CHILDTC").toInt(), 0);
  // Without a generator transformer the one neutral hangs on the machine; IntVal6 1 makes no
  // AVR or governor key whatever names the record holds.
  const auto plain = Element(8, 2);
  EXPECT_EQ(plain.at("CHILDTC").toInt(), 17);
  EXPECT_EQ(Element(17, plain.at("CHILDSEQ").toInt()).at("PARENTTC").toInt(), 8);
  EXPECT_EQ(plain.at("INTVAL6").toInt(), 1);
  EXPECT_EQ(plain.at("LIBKEY2").toString(), "");
  EXPECT_EQ(plain.at("LIBKEY3").toString(), "");
  // With one the chain runs machine, transformer, winding 1, its neutral, winding 2.
  const auto generator = Element(8, 3);
  EXPECT_EQ(generator.at("CHILDTC").toInt(), 2052);
  EXPECT_EQ(generator.at("INTVAL5").toInt(), 1);
  const int neutral = Element(2089, 3).at("CHILDSEQ").toInt();
  EXPECT_EQ(Element(2052, 3).at("CHILDTC").toInt(), 2089);
  EXPECT_EQ(Element(17, neutral).at("PARENTTC").toInt(), 2089);
  EXPECT_EQ(Element(17, neutral).at("INTVAL5").toInt(), 1);
  EXPECT_EQ(Element(17, neutral).at("CHILDTC").toInt(), 2090);
  EXPECT_EQ(Element(2090, 3).at("INTVAL1").toInt(), 3);
  // Machines 3 and 4 carry the same transformer; machine 5's windings differ in voltage.
  EXPECT_EQ(Element(2052, 3).at("KEY1CODE"), Element(2052, 4).at("KEY1CODE"));
  EXPECT_NE(Element(2052, 3).at("KEY1CODE"), Element(2052, 5).at("KEY1CODE"));
  // Two induction machines with the same data share their key; the second's cable its own.
  EXPECT_EQ(Element(7, 1).at("KEY1CODE"), Element(7, 2).at("KEY1CODE"));
  EXPECT_EQ(Element(7, 2).at("CHILDTC").toInt(), 1795);
  EXPECT_EQ(Element(1795, 2).at("INTVAL2").toInt(), 3);
  EXPECT_NE(Element(1795, 2).at("KEY1CODE").toInt(), 0);
}

TEST_F(DosConvertTest, StudyFilesBecomeDataStatesInTheOrderOfTheirPaths) {
  TDosNetworkFiles net = SmallNetwork();
  net.Studies.clear();
  net.Studies["ABCSY1.STV"] = QByteArray(256, '\0');
  ASSERT_EQ(Convert(net), 0);
  const auto defaults = Row(WorkingTableName(K::NT, NetworkId), {NetworkId, 0, 2});
  // The names are cut to the column's 40 characters.
  EXPECT_EQ(defaults.at("NAME").toString(), QString("Data State 0 from KAVRO for DOS network ABC").left(40));
  const struct {
    const char *Column;
    double Value;
  } expected[] = {{"PMULT", 1.0},      {"QMULT", 1.0},     {"CONVTOL", 5e-06}, {"OLFLAG", 1.0}, {"RATINGSEL", 2},
                  {"ITERCOUNT", 25},   {"AUTOTAP", 0},     {"BUSLV", 0.8},     {"BUSHV", 1.1}};
  for (const auto &e : expected)
    EXPECT_DOUBLE_EQ(defaults.at(e.Column).toDouble(), e.Value) << e.Column;
  EXPECT_EQ(Element(6, 1).at("INTVAL1").toInt(), 1) << "no study: the state drawn";

  net.Studies.clear();
  net.Studies["ABCSY2.STV"] = TDosNetworkFiles::Study("", {{1, 2, 0}, {1, 2, 0}});
  net.Studies["ABCSY1.stv"] = TDosNetworkFiles::Study("First", {{1, 2, 3}});
  QDir(DosFolder()).removeRecursively();
  Boxes.Clear();
  ASSERT_EQ(Convert(net), 0);
  EXPECT_EQ(Row(WorkingTableName(K::NT, NetworkId), {NetworkId, 0, 2}).at("NAME").toString(), "First");
  const auto second = Row(WorkingTableName(K::NT, NetworkId), {NetworkId, 1, 2});
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.at("NAME").toString(), QString("Data State 1 from KAVRO for DOS network ABC").left(40));
  EXPECT_DOUBLE_EQ(second.at("BASE").toDouble(), 100.0);
  EXPECT_EQ(Element(6, 1).at("INTVAL1").toInt(), 1);
  EXPECT_EQ(ElementCount(1), 1) << "only the switch whose state differs";
  EXPECT_EQ(Element(6, 1, 1).at("INTVAL1").toInt(), 0);
}

TEST_F(DosConvertTest, ThreeSwitchesOnALineEndTheConversionAndCancelItsKeys) {
  TDosNetworkFiles net = SmallNetwork();
  DosSwitch(net, 2, 2, 1, 2);
  DosSwitch(net, 3, 2, 1, 2);
  DosSwitchSymbol(net, 2, 2, true);
  DosSwitchSymbol(net, 3, 2, true);
  EXPECT_EQ(Convert(net), 3300);
  ASSERT_EQ(Texts().size(), 1);
  EXPECT_EQ(Texts()[0], CatalogueText(43) +
                            "\n\n      ABCSYS.SDF\n      ABCSYS.GDF\n         LIB.DTA\n         LIB.INX");
  EXPECT_TRUE(ConvertedTables().isEmpty());
  EXPECT_EQ(KeyNames(), KeysBefore);
}

TEST_F(DosConvertTest, AFailingRepairReturnsItsOwnCodeAndLeavesNothing) {
  TDosNetworkFiles net;
  DosBusbar(net, 1, 11.0f);
  DosBusbar(net, 2, 0.4f);
  const int first = net.LastElementIndex() + 2;
  net.Element(4, 1).Int32(20, 2).Int32(140, first);
  for (int w = 0; w < 2; ++w)
    net.Element(41 + w, 1).Int32(12, w + 1).Single(40, 1.0f).Single(44, 11.0f).Byte(48, 'D').Single(60, 0.1f)
        .Int32(140, w == 0 ? first + 1 : 0);
  DosSwitch(net, 5, 4, 1, 7);
  EXPECT_EQ(Convert(net), 3060);
  EXPECT_EQ(Texts(), QStringList{"TDosConvert.CorrectTxSwitch: Cannot locate adjacent busbar for switch number 5"});
  EXPECT_TRUE(ConvertedTables().isEmpty());
  EXPECT_EQ(KeyNames(), KeysBefore);

  Boxes.Clear();
  net.System[first - 1].Int32(140, 99);
  EXPECT_EQ(Convert(net), 3017) << "a winding link beyond the file fails the transformer's record";
  EXPECT_TRUE(ConvertedTables().isEmpty());
  EXPECT_EQ(KeyNames(), KeysBefore);
}

TEST_F(DosConvertTest, ARecordCutShortEndsTheConversionWithItsStep) {
  for (const bool graphics : {false, true}) {
    Boxes.Clear();
    TDosNetworkFiles net = SmallNetwork();
    (graphics ? net.GraphicsTail : net.SystemTail) = QByteArray(10, '\0');
    EXPECT_EQ(Convert(net), graphics ? 3012 : 3016);
    EXPECT_EQ(Texts(), QStringList{CatalogueText(5)});
    EXPECT_TRUE(ConvertedTables().isEmpty());
  }
}

// The network written byte by byte in tests/data/dosnetwork, converted with its DOS library and
// two studies, against the rows worked out by hand from its records.
TEST_F(DosConvertTest, TheFixtureNetworkGivesTheRowsWorkedOutFromItsRecords) {
  const QDir data(QString::fromUtf8(sourcepaths::DosNetworkData()));
  for (const QString &file : data.entryList({"DEM*"}, QDir::Files))
    ASSERT_TRUE(QFile::copy(data.filePath(file), DosFolder() + "/" + file)) << file.toStdString();
  ASSERT_EQ(ConvertFolder("DEM"), 0) << Texts().join("\n").toStdString();
  EXPECT_TRUE(Texts().isEmpty()) << Texts().join("\n").toStdString();

  QFile rows(data.filePath("rows.txt"));
  ASSERT_TRUE(rows.open(QIODevice::ReadOnly | QIODevice::Text));
  QStringList lines;
  for (QTextStream in(&rows); !in.atEnd();)
    if (const QString line = in.readLine(); !line.trimmed().isEmpty() && !line.startsWith('#'))
      lines << line;
  ASSERT_GT(lines.size(), 50);
  for (const QString &line : lines) {
    QStringList parts = line.split(' ');
    const QString kind = parts.takeFirst();
    std::map<QString, QVariant> row;
    if (kind == "NT") {
      row = Row(WorkingTableName(K::NT, NetworkId), {NetworkId, parts[0].toInt(), parts[1].toInt()});
      parts = parts.mid(2);
    } else if (kind.startsWith("ED")) {
      row = Element(parts[0].toInt(), parts[1].toInt(), kind.mid(2).toInt());
      parts = parts.mid(2);
    } else if (kind == "GR") {
      row = Graphic(parts[0].toInt(), parts[1].toInt());
      parts = parts.mid(2);
    } else if (kind == "TX") {
      row = Row(WorkingTableName(K::TX, NetworkId), {NetworkId, parts[0].toInt(), 0, 1, 0, 0, 0});
      parts = parts.mid(1);
    }
    ASSERT_FALSE(row.empty()) << line.toStdString();
    const QString column = parts.takeFirst();
    const QString expected = parts.join(' ');
    ASSERT_TRUE(row.count(column)) << line.toStdString();
    const QVariant actual = row.at(column);
    bool number = false;
    const double value = expected.toDouble(&number);
    if (column == "LINEARRAY") {
      QStringList points;
      for (const QPoint &p : Points(actual))
        points << QString("%1,%2").arg(p.x()).arg(p.y());
      EXPECT_EQ(points.join(' '), expected) << line.toStdString();
    } else if (number)
      EXPECT_NEAR(actual.toDouble(), value, 1e-6 * std::abs(value) + 1e-12) << line.toStdString();
    else
      EXPECT_EQ(actual.toString(), expected) << line.toStdString();
  }
}
