#include "interchange/printing/NetPrintBands.h"

#include "platform/charts/Chart.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "platform/reports/QRPrinter.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/MsNetDeviceFixture.h"
#include "tests/support/NetPrintFixture.h"
#include "tests/support/PdfTools.h"
#include "tests/support/SourcePaths.h"

#include <QDir>
#include <QImage>
#include <QLocale>
#include <QScopeGuard>

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr size_t ProtectionDevices = 11;

// The points of a band's chart, series by series, as the chart draws them.
std::vector<std::vector<QPointF>> ChartPoints(const TNetPrintBand &band, size_t chart = 0) {
  std::vector<std::vector<QPointF>> series;
  if (chart >= band.Sheet.Charts.size())
    return series;
  TChart drawn;
  band.Sheet.Charts[chart].Fill(drawn);
  for (int s = 0; s < drawn.SeriesCount(); ++s) {
    series.emplace_back();
    for (int i = 0; i < drawn.Series(s)->Count(); ++i)
      series.back().emplace_back(drawn.Series(s)->XValue(i), drawn.Series(s)->YValue(i));
  }
  return series;
}

// A curve block of the points (current, time).
QByteArray Curve(const std::vector<QPointF> &points) {
  TMpCurveBlock block;
  block.Count = int(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    block.X[i] = float(points[i].x());
    block.Y[i] = float(points[i].y());
  }
  return block.ToBytes();
}

} // namespace

// Protection devices at busbar 1: relays read a 100/1 A CT at plug setting 1.
class NetPrintProtectionTest : public NetPrintTest {
protected:
  void SetUp() override {
    NetPrintTest::SetUp();
    Element(1, 1, {{"ELEMENT_NAME", "MAIN"}, {"REALVAL1", 11.0}});
  }
  // A relay of standard curves: K and n of phase and earth, from the minimum to the maximum
  // multiple; INTVAL4 directional, INTVAL2 the curve.
  void StandardRelay(int id, double k, double n, int curve = 0, double minimum = 1, double maximum = 100,
                     int directional = 0) {
    AddKey(Lib(), "RELAYS", id, QStringLiteral("SR%1").arg(id), 11, 4, 1);
    AddData(Lib(), "RELAYS", id, 1, 0, 11, 4,
            {{"REALVAL1", 1.0}, {"REALVAL2", k}, {"REALVAL3", n}, {"REALVAL4", k}, {"REALVAL5", n},
             {"REALVAL6", maximum}, {"REALVAL7", minimum}, {"INTVAL2", curve}, {"INTVAL3", 2}, {"INTVAL4", directional},
             {"INTVAL5", 1}});
  }
  void Device(int seq, int kind, int key, const TValues &more = {}) {
    TValues values{{"INTVAL1", kind}, {"INTVAL2", 1}, {"BUSBAR1", 1}, {"KEY1CODE", LibCode(key)}, {"KEY1LIB", 1},
                   {"REALVAL2", 100.0}, {"REALVAL5", 1.0}, {"REALVAL6", 1.0}, {"REALVAL7", 0.5}, {"REALVAL8", 1.0}};
    for (const auto &[name, value] : more)
      values[name] = value;
    Element(11, seq, values);
  }
  TNetPrintBands Bands(int seq) { return LayOut(ProtectionDevices, 11, seq); }
};

TEST_F(NetPrintProtectionTest, ARelaysElementsAndDirectionPrintAsItsRowAndKeySetThem) {
  StandardRelay(2, 0.14, 0.02);
  StandardRelay(3, 0.14, 0.02, 0, 1, 100, 1);
  struct TCase {
    int Key, Bits, Direction;
    const char *Phases, *Mode;
    bool AngleRow;
    int PlugRows; // "Plug setting:" rows: phase and earth
  };
  const TCase cases[] = {
      {2, 1 | 4, 0, "Red / Blue", "Non-directional", false, 1},
      {2, 8, 1, "No", "Non-directional", false, 1},
      {3, 2 | 8, -1, "Yellow", "Reverse", true, 2},
      {3, 64, 1, "Zero sequence", "Forward", true, 1},
  };
  int seq = 0;
  for (const TCase &c : cases)
    Device(++seq, 4, c.Key, {{"INTVAL5", c.Bits}, {"INTVAL4", c.Direction}});
  auto engine = Engine({"11"});
  seq = 0;
  for (const TCase &c : cases) {
    SCOPED_TRACE(seq + 1);
    const TNetPrintBands bands = LayOut(*engine, ProtectionDevices, 11, ++seq);
    ASSERT_EQ(bands.size(), 3u) << "device, relay, curves";
    EXPECT_EQ(After(bands[0], "Device Type:"), "Relay");
    EXPECT_EQ(After(bands[1], "Model:"), "Relay with standard curves");
    EXPECT_EQ(After(bands[1], "Phase elements:"), c.Phases);
    EXPECT_EQ(After(bands[1], "Directional mode:"), c.Mode);
    EXPECT_EQ(Texts(bands[1]).contains("Directional angle (deg):"), c.AngleRow);
    EXPECT_EQ(Texts(bands[1]).count("Plug setting:"), c.PlugRows);
    EXPECT_EQ(After(bands[1], "Earth Elements:"), (c.Bits & 8) ? "Yes" : "No");
    EXPECT_TRUE(bands[2].NewPage);
    const auto series = ChartPoints(bands[2]);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].empty(), (c.Bits & ~8) == 0) << "the first series is the phase curve";
    EXPECT_EQ(series[1].empty(), (c.Bits & 8) == 0) << "the second the earth curve";
  }
}

// IEC 60255 curves at ten times setting and TM 1 on a 100/1 A CT at plug setting 1, so at
// 1000 A: SI 0.14 / (10^0.02 - 1) = 2.971 s, VI 13.5 / 9 = 1.500 s, EI 80 / 99 = 0.808 s,
// LTI 120 / 9 = 13.33 s. The 50 multiples run from 2 towards 50 in steps of 25^(1/50), so the
// 26th is 2 x 25^(1/2) = 10.
TEST_F(NetPrintProtectionTest, StandardCurvesTakeTheIecTimesAtTenTimesSetting) {
  struct TCase {
    const char *Name;
    double K, N, Time;
    int Curve;
  };
  const TCase cases[] = {{"Standard inverse", 0.14, 0.02, 2.971, 0},
                         {"Very inverse", 13.5, 1, 1.500, 1},
                         {"Extremely inverse", 80, 2, 0.808, 2},
                         {"Long-time inverse", 120, 1, 13.33, 3}};
  int id = 10;
  for (const TCase &c : cases) {
    StandardRelay(++id, c.K, c.N, c.Curve, 2, 50);
    Device(id, 4, id, {{"INTVAL5", 1}});
  }
  auto engine = Engine({"11"});
  id = 10;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const TNetPrintBands bands = LayOut(*engine, ProtectionDevices, 11, ++id);
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(After(bands[2], "Curve:"), c.Name);
    const auto series = ChartPoints(bands[2]);
    ASSERT_EQ(series.size(), 2u);
    ASSERT_EQ(series[0].size(), 50u) << "from 2 times setting, one step short of 50";
    EXPECT_NEAR(series[0][25].x(), 1000, 1e-6);
    EXPECT_NEAR(series[0][25].y(), c.Time, 0.0015 * c.Time);
    TChart chart;
    bands[2].Sheet.Charts[0].Fill(chart);
    EXPECT_TRUE(chart.BottomAxis().Logarithmic());
    EXPECT_EQ(chart.BottomAxis().Title, "Current (A)");
    EXPECT_LE(chart.BottomAxis().Minimum(), series[0].front().x());
    EXPECT_GE(chart.BottomAxis().Maximum(), series[0].back().x());
  }
}

TEST_F(NetPrintProtectionTest, ACurveDrawsOnlyPointsOfFiniteTime) {
  // From exactly 1 times setting, where t = K / (1 - 1) has no value.
  StandardRelay(2, 0.14, 0.02, 0, 1, 20);
  Device(1, 4, 2, {{"INTVAL5", 1}});
  // An equation relay over 2 to 20 times setting, and one whose range starts at 0.
  for (const auto &[id, low] : {std::pair{3, 2.0}, {4, 0.0}}) {
    AddKey(Lib(), "RELAYS", id, "EQ", 11, 400, 1);
    QByteArray equation("TS*13.5/(M-1)");
    equation.resize(81, '\0');
    AddData(Lib(), "RELAYS", id, 1, 0, 11, 400,
            {{"REALVAL8", low}, {"REALVAL9", 20.0}, {"INTVAL3", 1}, {"EXTRADATA2", equation}});
    Device(id, 400, id, {{"INTVAL5", 1}, {"REALVAL6", 0.5}});
  }
  auto engine = Engine({"11"});
  const auto standard = ChartPoints(LayOut(*engine, ProtectionDevices, 11, 1).at(2));
  ASSERT_EQ(standard.size(), 2u);
  EXPECT_EQ(standard[0].size(), 49u);
  for (const QPointF &p : standard[0])
    EXPECT_TRUE(std::isfinite(p.y()) && p.y() > 0) << p.x();

  const TNetPrintBands equation = LayOut(*engine, ProtectionDevices, 11, 3);
  ASSERT_EQ(equation.size(), 3u);
  EXPECT_EQ(Texts(equation[2]).value(0), "Equation Data");
  const auto curve = ChartPoints(equation[2]);
  ASSERT_EQ(curve[0].size(), 50u);
  // Both ends: 2 x 100 A at 0.5 x 13.5 / (2 - 1) = 6.75 s, and 20 x 100 A at 0.3553 s.
  EXPECT_NEAR(curve[0].front().x(), 200, 1e-9);
  EXPECT_NEAR(curve[0].front().y(), 6.75, 1e-9);
  EXPECT_NEAR(curve[0].back().x(), 2000, 1e-9);
  EXPECT_NEAR(curve[0].back().y(), 0.5 * 13.5 / 19, 1e-9);
  const auto none = ChartPoints(LayOut(*engine, ProtectionDevices, 11, 4).at(2));
  ASSERT_EQ(none.size(), 2u);
  EXPECT_TRUE(none[0].empty()) << "log10 of a minimum of 0 gives no multiple";
}

// A multi-point relay keeping one curve per time multiplier (0.05, 0.1 and 0.2), in
// multiples of setting (INTVAL2 2), chosen by the element's multiplier 0.1 while the program
// writes numbers with a decimal comma.
TEST_F(NetPrintProtectionTest, AMultiPointRelayDrawsTheCurveOfItsTimeMultiplierUnscaled) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const auto restore = qScopeGuard([saved] { QLocale::setDefault(saved); });
  AddKey(Lib(), "RELAYS", 2, "MP", 11, 4000, 1);
  AddData(Lib(), "RELAYS", 2, 1, 0, 11, 4000, {{"INTVAL2", 2}, {"INTVAL3", 1}, {"REALVAL5", 0.0}, {"VERSION", 13.0}});
  const double multipliers[] = {0.05, 0.1, 0.2};
  for (int r = 1; r <= 3; ++r)
    AddData(Lib(), "RELAYS", 2, 1, r, 11, 4000,
            {{"REALVAL1", multipliers[r - 1]}, {"EXTRADATA1", Curve({{2, 10.0 * r}, {10, 1.0 * r}})}});
  Device(1, 4000, 2, {{"INTVAL5", 1}, {"REALVAL6", 0.1}});
  const TNetPrintBands bands = Bands(1);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(After(bands[2], "Conversion indicator:"), "Multiples of setting");
  const auto series = ChartPoints(bands[2]);
  ASSERT_EQ(series.size(), 2u);
  ASSERT_EQ(series[0].size(), 2u);
  EXPECT_NEAR(series[0][0].x(), 200, 1e-4) << "2 times a 100 A setting";
  EXPECT_NEAR(series[0][0].y(), 20, 1e-4) << "record 2's times, not scaled again";
  EXPECT_NEAR(series[0][1].y(), 2, 1e-4);
}

TEST_F(NetPrintProtectionTest, AFuseDrawsTheCurveOfItsRatingAndNoneWithoutOne) {
  AddKey(Lib(), "RELAYS", 2, "FUSE", 11, 11, 1);
  AddData(Lib(), "RELAYS", 2, 1, 0, 11, 11, {{"REALVAL2", 12.0}});
  AddData(Lib(), "RELAYS", 2, 1, 1, 11, 11, {{"REALVAL1", 63.0}, {"EXTRADATA1", Curve({{150, 100}, {1000, 0.01}})}});
  AddData(Lib(), "RELAYS", 2, 1, 2, 11, 11, {{"REALVAL1", 80.0}, {"EXTRADATA1", Curve({{200, 100}, {1300, 0.01}})}});
  AddKey(Lib(), "RELAYS", 3, "RECL", 11, 13, 1);
  AddData(Lib(), "RELAYS", 3, 1, 0, 11, 13, {{"REALVAL2", 12.0}});
  Device(1, 11, 2, {{"REALVAL1", 63.0}});
  Device(2, 11, 2, {{"REALVAL1", 70.0}});
  Device(3, 13, 3, {{"REALVAL1", 200.0}, {"REALVAL3", 1.5}, {"INTVAL3", 3}});
  auto engine = Engine({"11"});
  const TNetPrintBands rated = LayOut(*engine, ProtectionDevices, 11, 1);
  ASSERT_EQ(rated.size(), 2u);
  EXPECT_EQ(After(rated[0], "Device Type:"), "Fuse");
  EXPECT_EQ(After(rated[1], "Rated voltage (kV):"), "12");
  const auto curve = ChartPoints(rated[1]);
  ASSERT_FALSE(curve.empty());
  ASSERT_EQ(curve[0].size(), 2u);
  EXPECT_FLOAT_EQ(float(curve[0][0].x()), 150);

  const auto none = ChartPoints(LayOut(*engine, ProtectionDevices, 11, 2).at(1));
  ASSERT_FALSE(none.empty());
  EXPECT_TRUE(none[0].empty()) << "no record of 70 A";

  const TNetPrintBands recloser = LayOut(*engine, ProtectionDevices, 11, 3);
  ASSERT_EQ(recloser.size(), 2u);
  EXPECT_EQ(After(recloser[0], "Device Type:"), "Auto Recloser");
  EXPECT_EQ(After(recloser[1], "Closing time (s):"), "1.5");
  EXPECT_EQ(After(recloser[1], "Number of closures:"), "3");
  EXPECT_FALSE(Texts(recloser[1]).contains("Rated voltage (kV):"));
}

TEST_F(NetPrintProtectionTest, AMultiStageRelayPrintsARowPerStageBesideItsCharacteristic) {
  TMsStageSpec inverse{QStringLiteral("I>")};
  TMsStageSpec highSet{QStringLiteral("I>>"), ctInstantaneous};
  TMsStageSpec earth{QStringLiteral("Ie>")};
  {
    TLibraryKeyTables library(TDatabase(Lib()), "RELAYS");
    auto relay = MakeLibraryDevice({inverse, highSet, earth});
    relay->SetSubclass(MsRelaySubclass);
    AppendTripUnitKey(library, *relay, 2);
  }
  Device(1, 40, 2, {{"REALVAL1", 45.0}, {"INTVAL4", 1}});
  Device(2, 40, 2, {{"REALVAL2", 0.0}});
  auto engine = Engine({"11"});
  const TNetPrintBands bands = LayOut(*engine, ProtectionDevices, 11, 1);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(After(bands[1], "Directional mode:"), "Forward");
  EXPECT_EQ(After(bands[1], "Directional angle (deg):"), "45");
  const QStringList texts = Texts(bands[1]);
  const qsizetype stages = texts.indexOf("Stage Settings");
  ASSERT_GE(stages, 0);
  EXPECT_EQ(texts.mid(stages + 1).size(), 6) << "three stage rows of name and settings, rows 4 to 10 hidden";
  EXPECT_EQ(texts.value(stages + 1), "I>");
  EXPECT_EQ(texts.value(stages + 5), "Ie>");
  const auto characteristic = ChartPoints(bands[1]);
  ASSERT_FALSE(characteristic.empty());
  EXPECT_FALSE(characteristic[0].empty());

  // Without a CT ratio the stages have no pick-up: the rows print, no characteristic.
  const TNetPrintBands unset = LayOut(*engine, ProtectionDevices, 11, 2);
  ASSERT_EQ(unset.size(), 2u);
  EXPECT_EQ(Texts(unset[1]).size() - Texts(unset[1]).indexOf("Stage Settings") - 1, 6);
  EXPECT_TRUE(unset[1].Sheet.Charts.empty());
}

TEST_F(NetPrintProtectionTest, AMiniatureBreakerNamesItsKind) {
  AddKey(Lib(), "RELAYS", 2, "MCB32", 11, 16, 1);
  AddData(Lib(), "RELAYS", 2, 1, 0, 11, 16, {{"INTVAL2", 1}, {"REALVAL1", 2.5}, {"REALVAL3", 6.0}});
  Device(1, 16, 2, {{"REALVAL1", 32.0}});
  const TNetPrintBands bands = Bands(1);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(After(bands[0], "Device Type:"), "Miniature Circuit Breaker");
  EXPECT_EQ(After(bands[1], "Rating (A):"), "32");
  EXPECT_EQ(After(bands[1], "Symmetrical Fault Rating (kA):"), "6");
  EXPECT_EQ(After(bands[1], "Log offset:"), "2.5");
}

// A network of every kind these sections print, as a PDF: each title, and each protection
// device on its own page.
TEST_F(NetPrintProtectionTest, ANetworkOfEveryKindPrintsEachSectionAndEachDeviceOnItsOwnPage) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  StandardRelay(2, 0.14, 0.02);
  Device(1, 4, 2, {{"INTVAL5", 9}, {"ELEMENT_NAME", "RELAY-1"}});
  Device(2, 4, 2, {{"INTVAL5", 1}, {"ELEMENT_NAME", "RELAY-2"}});
  Element(7, 1, {{"INTVAL1", 1}, {"BUSBAR1", 1}});
  Element(8, 1, {{"INTVAL1", 2}, {"INTVAL4", 2}, {"BUSBAR1", 1}});
  Element(14, 1, {{"INTVAL1", 0}});
  Element(15, 1, {{"INTVAL1", 1}, {"BUSBAR1", 1}});
  Element(9, 1, {{"INTVAL3", 1}, {"BUSBAR1", 1}});
  auto engine = Engine({"7", "8", "14", "11", "15", "9"});
  engine->Report.Prepare();
  const QString file = Root() + "/kinds.pdf";
  engine->Report.QRPrinter()->SaveAsPdf(file);
  const QString text = PdfText(file);
  qsizetype at = -1;
  for (const char *title : {"Induction Machine Data:", "Synchronous Machine Data:", "Series Element",
                            "Protection Device Data:", "RELAY-1", "RELAY-2", "Wind Turbine Generator Data:", "Shunt"}) {
    const qsizetype next = text.indexOf(QLatin1String(title), at + 1);
    EXPECT_GT(next, at) << title << " out of order";
    at = std::max(at, next);
  }
  // Each relay's page holds its device band; its curves follow on a page of their own.
  const QStringList pages = text.split(QLatin1Char('\f'));
  int relayOne = -1, relayTwo = -1;
  for (int p = 0; p < pages.size(); ++p) {
    if (pages[p].contains("RELAY-1"))
      relayOne = p;
    if (pages[p].contains("RELAY-2"))
      relayTwo = p;
  }
  ASSERT_GE(relayOne, 0);
  EXPECT_GT(relayTwo, relayOne + 1) << "the first relay's curves stand between them";
  EXPECT_TRUE(pages[relayOne].contains("Protection Device Data:"));
  EXPECT_TRUE(pages[relayTwo].contains("Protection Device Data:"));
  const QString renders = QString::fromLocal8Bit(sourcepaths::RenderDir());
  QDir().mkpath(renders);
  const QStringList images = RenderPdfPages(file, Root() + "/kinds", 80);
  for (int p = 0; p < images.size(); ++p)
    QImage(images[p]).save(renders + QStringLiteral("/netprint-kinds-%1.png").arg(p + 1));
}
