#include "interchange/printing/NetPrintEngine.h"

#include "foundation/ProgramSettings.h"
#include "platform/reports/QRPrinter.h"
#include "tests/support/NetPrintFixture.h"
#include "tests/support/PdfTools.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

struct TFormatCase {
  const char *Text;
  const char *Printed;
};

} // namespace

TEST(NetPrintFormat, EmptyAndTinyValuesPrintZeroAndLargeOnesInExponentForm) {
  const TFormatCase cases[] = {{"", "0"},          {"0.000004", "0"},          {"-0.0000099", "0"},
                               {"1234567", "1.2346E6"}, {"11", "11"},         {"0.41500", "0.415"},
                               {"Dyn11", "Dyn11"}};
  for (const TFormatCase &c : cases)
    EXPECT_EQ(TNetPrintEngine::FormatPrint(QString::fromLatin1(c.Text)), QString::fromLatin1(c.Printed)) << c.Text;
}

TEST(NetPrintAddress, TheSecondAndThirdLinesJoinOnlyWhenGiven) {
  EXPECT_EQ(NetPrintAddress("1 High St", "", "Leeds"), "1 High St, Leeds");
  EXPECT_EQ(NetPrintAddress("1 High St", "Moor", ""), "1 High St, Moor");
  EXPECT_EQ(NetPrintAddress("1 High St", "Moor", "Leeds"), "1 High St, Moor, Leeds");
  EXPECT_EQ(NetPrintAddress("1 High St", "", ""), "1 High St");
}

// Busbar B1 (with a deleted twin), a switch, grid infeed GI and machine SM (both type code 8),
// a neutral earthing, series element SE and wind turbine generator WT, in that order of rows.
class NetPrintEngineTest : public NetPrintTest {
protected:
  void SetUp() override {
    NetPrintTest::SetUp();
    Element(1, 1, {{"ELEMENT_NAME", "B1"}});
    Element(1, 1, {{"ELEMENT_NAME", "DELETED"}, {"RECTYPE", 3}}, false);
    Element(6, 1, {{"ELEMENT_NAME", "SW"}});
    Element(8, 1, {{"ELEMENT_NAME", "GI"}, {"INTVAL4", 10}});
    Element(8, 2, {{"ELEMENT_NAME", "SM"}, {"INTVAL4", 1}});
    Element(17, 1, {{"ELEMENT_NAME", "NE"}});
    Element(14, 1, {{"ELEMENT_NAME", "SE"}});
    Element(15, 1, {{"ELEMENT_NAME", "WT"}});
  }
  QStringList Printed(const QStringList &kinds, int typeCode = -1, int seqNo = -1) {
    auto engine = Engine(kinds, typeCode, seqNo);
    engine->Report.Prepare();
    return engine->PrintedItems();
  }
};

TEST_F(NetPrintEngineTest, EachReportPrintsTheSectionsOfItsSubjectInTheirOrder) {
  struct TCase {
    const char *What;
    QStringList Kinds;
    int TypeCode, SeqNo;
    QStringList Printed;
  };
  const TCase cases[] = {
      {"a neutral earthing has no section", {}, 17, 1, {}},
      {"a grid infeed alone", {}, 8, 1, {"Grid Infeed Data:", "GI"}},
      {"a machine alone, in its headerless section", {}, 8, 2, {"SM"}},
      {"a busbar never with its deleted twin", {}, 1, 1, {"Busbar Data", "B1"}},
      {"the kinds: no header for bus sections, which the network lacks",
       {"1", "10", "14", "15"}, -1, -1,
       {"Busbar Data", "B1", "Series Element", "SE", "Wind Turbine Generator Data:", "WT"}},
      {"type code 8 covers grid infeeds and machines", {"8"}, -1, -1, {"Grid Infeed Data:", "GI", "SM"}},
      {"sections follow the report's order, not the selection's", {"6", "1"}, -1, -1,
       {"Busbar Data", "B1", "Switch Data:", "SW"}},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(Printed(c.Kinds, c.TypeCode, c.SeqNo), c.Printed) << c.What;
}

TEST_F(NetPrintEngineTest, AReportWithoutSectionsStillPrintsItsPageHeaderAndFooter) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  {
    TTable network(Working(), WorkingTableName(TNetworkTableKind::NT, Net));
    network.Open();
    network.Edit();
    network.FieldByName("NAME").SetAsString("Northgate");
    network.Post();
  }
  const auto restore = qScopeGuard([] { ProgramSettings.FullName = ProgramSettings.Address1 = ProgramSettings.Address3 = QString(); });
  ProgramSettings.FullName = QStringLiteral("Ann Other");
  ProgramSettings.Address1 = QStringLiteral("1 High St");
  ProgramSettings.Address3 = QStringLiteral("Leeds");
  auto engine = Engine({}, 17, 1);
  engine->Report.Prepare();
  const QString file = Root() + "/ne.pdf";
  engine->Report.QRPrinter()->SaveAsPdf(file);
  const QString text = PdfText(file);
  EXPECT_EQ(engine->Report.QRPrinter()->PageCount(), 1);
  for (const char *shown : {"Northgate", "Ann Other", "1 High St, Leeds", "Page 1", "Printed at",
                            "Produced on KAVRO Software from", "Quarnel"})
    EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains("Identifier")) << text.toStdString();
}

// Lines keyed to the network's one library: a found key, a key of a second library the
// network does not have, and a key the library has lost.
TEST_F(NetPrintEngineTest, AnyMissedKeyPrintsNoLibraryDataAndNoValuesOfTheKeyBefore) {
  AddKey(Lib(), "RELAYS", 5, "OHL100", 2, 1, 1, "100 mm2 aluminium");
  AddData(Lib(), "RELAYS", 5, 1, 0, 2, 1, {{"INTVAL1", 2}, {"REALVAL4", 11.0}, {"REALVAL5", 0.3}});
  Element(2, 1, {{"KEY1CODE", (5 << 16) | 1}, {"KEY1LIB", 1}});
  Element(2, 2, {{"KEY1CODE", (5 << 16) | 1}, {"KEY1LIB", 2}});
  Element(2, 3, {{"KEY1CODE", (6 << 16) | 1}, {"KEY1LIB", 1}});
  auto engine = Engine({"2"});
  const size_t lines = 4;
  const TNetPrintBands found = LayOut(*engine, lines, 2, 1);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(After(found[0], "Library Key Name:"), "OHL100");
  EXPECT_EQ(After(found[0], "Rated voltage (kV):"), "11");
  EXPECT_EQ(After(found[0], "R (ohm/unit length):"), "0.3");
  for (int seq : {2, 3}) {
    const TNetPrintBands missed = LayOut(*engine, lines, 2, seq);
    ASSERT_FALSE(missed.empty());
    EXPECT_EQ(After(missed[0], "Library Key Name:"), "no library data") << seq;
    EXPECT_EQ(After(missed[0], "Library Key Description:"), "") << seq;
    EXPECT_EQ(After(missed[0], "Rated voltage (kV):"), "") << seq;
    EXPECT_EQ(After(missed[0], "Series value 4:"), "") << "no units code, so no series captions: " << seq;
  }
  ASSERT_EQ(Boxes.Texts().size(), 1u) << "only the lost key is told";
  EXPECT_EQ(Boxes.Texts()[0], "Failed to find library data record.");
}
