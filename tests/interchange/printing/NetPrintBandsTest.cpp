#include "interchange/printing/NetPrintBands.h"

#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/NetPrintFixture.h"
#include "tests/support/SpectrumBlobs.h"

#include <gtest/gtest.h>

namespace {

constexpr size_t Busbars = 0, Switches = 1, Cables = 5, Transformers = 6, TapChangers = 7;
const QString Movable = QStringLiteral("    - Exposed Movable Conductor:");
const QString Fixed = QStringLiteral("    - Exposed Fixed Circuit Part:");

int KeyCode(int id) { return (id << 16) | 1; }

// The text laid out just before the caption: the marker stands ahead of its row.
QString Before(const TNetPrintBand &band, const QString &caption) {
  const QStringList texts = NetPrintTest::Texts(band);
  const qsizetype at = texts.indexOf(caption);
  return at > 0 ? texts[at - 1] : QString();
}

// The four value columns of a row of a winding or embedded cable table.
QStringList Columns(const TNetPrintBand &band, const QString &caption) {
  const QStringList texts = NetPrintTest::Texts(band);
  const qsizetype at = texts.indexOf(caption);
  return at >= 0 ? texts.mid(at + 1, 4) : QStringList();
}

} // namespace

class NetPrintBandsTest : public NetPrintTest {};

TEST_F(NetPrintBandsTest, TheMarkerPointsAtTheLimitedApproachBoundaryTheBusbarCallsFor) {
  Element(1, 1, {{"INTVAL2", 0}});
  Element(1, 2, {{"INTVAL2", 1}});
  auto engine = Engine({"1"});
  const TNetPrintBands movable = LayOut(*engine, Busbars, 1, 1);
  const TNetPrintBands fixed = LayOut(*engine, Busbars, 1, 2);
  ASSERT_FALSE(movable.empty());
  ASSERT_FALSE(fixed.empty());
  EXPECT_EQ(Before(movable[0], Movable), "<<<<");
  EXPECT_NE(Before(movable[0], Fixed), "<<<<");
  EXPECT_EQ(Before(fixed[0], Fixed), "<<<<");
  EXPECT_NE(Before(fixed[0], Movable), "<<<<");
  EXPECT_EQ(After(fixed[0], "Equipment Type / Class:"), "not applicable") << "no diagram, no arc-flash fault";
  EXPECT_EQ(fixed[0].Sheet.Height, 426);
}

TEST_F(NetPrintBandsTest, OnlyABusbarWithAKeyPrintsItsMeasuredVoltageDistortion) {
  AddKey(Lib(), "RELAYS", 7, "MVD1", 102, 1, 1, "Measured at the intake");
  AddData(Lib(), "RELAYS", 7, 1, 0, 102, 1,
          {{"EXTRADATA1", VoltageSpectrumBlob({{1, {100, 0, 100, -120, 100, 120}}, {5, {4, 0, 3, 0, 2, 0}}})}});
  Element(1, 1);
  Element(1, 2, {{"KEY1CODE", KeyCode(7)}, {"KEY1LIB", 1}});
  auto engine = Engine({"1"});
  EXPECT_EQ(LayOut(*engine, Busbars, 1, 1).size(), 1u);
  const TNetPrintBands keyed = LayOut(*engine, Busbars, 1, 2);
  ASSERT_EQ(keyed.size(), 2u);
  EXPECT_TRUE(Texts(keyed[1]).contains("Measured Voltage Distortion"));
  EXPECT_EQ(After(keyed[1], "Library Key Name:"), "MVD1");
  EXPECT_EQ(After(keyed[1], "Library Key Description:"), "Measured at the intake");
  ASSERT_EQ(keyed[1].Sheet.Charts.size(), 1u);
}

// Switch 1 (no breaker), breaker 2 without trip unit or shunt trip, breaker 3 with both.
class NetPrintSwitchTest : public NetPrintBandsTest {
protected:
  void SetUp() override {
    NetPrintBandsTest::SetUp();
    {
      TLibraryKeyTables library(TDatabase(Lib()), "RELAYS");
      auto breaker = BreakerRecord(9, "ACB630");
      breaker->Description = "Air circuit breaker";
      breaker->ShuntTripAllowed = true;
      breaker->ShuntTripOperateTime = 40;
      AppendBreakerKey(library, *breaker, {{"TU-A", "Electronic", 0, 0, {400, 630}}});
    }
    Element(1, 1, {{"ELEMENT_NAME", "MAIN"}});
    Element(6, 1, {{"INTVAL3", 0}, {"REALVAL1", 250.0}, {"BUSBAR1", 1}});
    Breaker(2, 0, 0);
    Breaker(3, 1, 1);
  }
  void Breaker(int seq, int shuntTrip, int tripUnit) {
    Element(6, seq, {{"INTVAL3", 1}, {"INTVAL4", shuntTrip}, {"INTVAL5", tripUnit}, {"REALVAL1", 630.0},
                     {"KEY1CODE", KeyCode(9)}, {"KEY1LIB", 1}, {"BUSBAR1", 1}});
    for (int index : {0, 1})
      Element(11, 10 * seq + index, {{"PARENTTC", 6}, {"PARENTSEQ", seq}, {"INTVAL1", 17}, {"INTVAL4", index}});
  }
};

TEST_F(NetPrintSwitchTest, ASwitchPrintsItsRatingsAndABreakerItsLibraryDataNeverBoth) {
  auto engine = Engine({"6"});
  const TNetPrintBands plain = LayOut(*engine, Switches, 6, 1);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(After(plain[0], "Busbar:"), "MAIN");
  EXPECT_EQ(After(plain[1], "Three Phase Breaking Capacity (MVA):"), "250");
  EXPECT_FALSE(Texts(plain[1]).contains("Library Key Name:"));

  const TNetPrintBands bare = LayOut(*engine, Switches, 6, 2);
  ASSERT_EQ(bare.size(), 2u);
  EXPECT_FALSE(Texts(bare[1]).contains("Three Phase Breaking Capacity (MVA):"));
  EXPECT_EQ(After(bare[1], "Library Key Name:"), "ACB630");
  EXPECT_EQ(After(bare[1], "Rated Current (A):"), "630");
  EXPECT_EQ(After(bare[1], "Integral Tripping Unit:"), "");
  EXPECT_EQ(After(bare[1], "Sensor rating (A):"), "") << Texts(bare[1]).join('|').toStdString();
  EXPECT_EQ(After(bare[1], "Type of Release:"), "");
  EXPECT_EQ(After(bare[1], "Shunt Trip is Fitted:"), "No");
  EXPECT_EQ(LastCaption(bare[1]), "Shunt Trip is Fitted:");

  const TNetPrintBands fitted = LayOut(*engine, Switches, 6, 3);
  ASSERT_EQ(fitted.size(), 2u);
  EXPECT_EQ(After(fitted[1], "Integral Tripping Unit:"), "TU-A");
  EXPECT_EQ(After(fitted[1], "Shunt Trip is Fitted:"), "Yes");
  EXPECT_EQ(After(fitted[1], "Shunt Trip Operate Time (ms):"), "40");
  EXPECT_EQ(LastCaption(fitted[1]), "Shunt Trip Operate Time (ms):");
}

TEST_F(NetPrintBandsTest, ACableWithoutAWithstandCurveEndsAtItsLastSeriesValue) {
  // 185 mm2 aluminium XLPE, 11 kV, per km in ohms; no conductor data, so no withstand.
  AddKey(Lib(), "RELAYS", 4, "AL185", 3, 1, 1, "Three-core XLPE");
  AddData(Lib(), "RELAYS", 4, 1, 0, 3, 1,
          {{"INTVAL1", 2}, {"REALVAL4", 11.0}, {"REALVAL5", 0.164}, {"REALVAL10", 125.7}, {"REALVAL17", 1.0}});
  Element(3, 1, {{"KEY1CODE", KeyCode(4)}, {"KEY1LIB", 1}, {"INTVAL1", 1}, {"REALVAL1", 2.5}, {"INTVAL3", 2}});
  const TNetPrintBands cable = LayOut(Cables, 3, 1);
  ASSERT_EQ(cable.size(), 1u);
  EXPECT_EQ(After(cable[0], "Library Key Name:"), "AL185");
  EXPECT_EQ(After(cable[0], "R (ohm/unit length):"), "0.164");
  EXPECT_EQ(After(cable[0], "Rating in use:"), "Rating 2");
  EXPECT_TRUE(cable[0].Sheet.Charts.empty());
  EXPECT_EQ(LastCaption(cable[0]), "B0 (uS/unit length):");
  EXPECT_EQ(After(cable[0], "B0 (uS/unit length):"), "125.7");
}

// Transformer keys of the library: record 0 the unit, then one record per winding.
class NetPrintTransformerTest : public NetPrintBandsTest {
protected:
  void Key(int id, const TValues &unit, int windings) {
    AddKey(Lib(), "RELAYS", id, QStringLiteral("TX%1").arg(id), 4, 1, 1);
    AddData(Lib(), "RELAYS", id, 1, 0, 4, 1, unit);
    for (int w = 1; w <= windings; ++w)
      AddData(Lib(), "RELAYS", id, 1, w, 4, 1,
              {{"REALVAL1", 10.0 * w}, {"REALVAL2", w == 1 ? 33.0 : 11.0}, {"REALVAL4", 0.5}, {"REALVAL5", 6.0},
               {"INTVAL1", 3}});
  }
  // Transformer seq with windings of the given connection codes, numbered as given.
  void Transformer(int seq, int key, const std::vector<std::pair<int, int>> &windings) {
    Element(4, seq, {{"KEY1CODE", KeyCode(key)}, {"KEY1LIB", 1}, {"INTVAL1", 1}});
    for (const auto &[w, type] : windings)
      Element(40 + w, seq, {{"INTVAL1", type}, {"REALVAL1", 2.5 * w}}, false);
  }
  TNetPrintBands Bands(int seq) { return LayOut(Transformers, 4, seq); }
};

TEST_F(NetPrintTransformerTest, ANameplateKeyPrintsItsRatingInTheUnitsItWasEnteredIn) {
  struct TCase {
    int Units;
    const char *Rating, *RatingValue, *HV, *HVValue;
  };
  // 1 MVA 11/0.433 kV entered in MVA and kV, or as 1000 kVA 11000/433 V.
  const TCase cases[] = {{1, "Rating (MVA):", "1", "HV voltage (kV):", "11"},
                         {2, "Rating (kVA):", "1000", "HV voltage (V):", "11000"}};
  int id = 20;
  for (const TCase &c : cases) {
    ++id;
    AddKey(Lib(), "RELAYS", id, "NP", 4, 2, 1);
    AddData(Lib(), "RELAYS", id, 1, 0, 4, 2,
            {{"INTVAL1", 2}, {"INTVAL4", 1}, {"INTVAL5", c.Units}, {"REALVAL5", 6.0}, {"REALVAL6", 10.0},
             {"REALVAL7", 6.0}, {"REALVAL8", 10.0}, {"REALVAL9", 0.5}});
    AddData(Lib(), "RELAYS", id, 1, 1, 4, 2, {{"REALVAL1", 1.0}, {"REALVAL2", 11.0}, {"INTVAL1", 3}});
    AddData(Lib(), "RELAYS", id, 1, 2, 4, 2, {{"REALVAL1", 1.0}, {"REALVAL2", 0.433}, {"REALVAL3", -30.0}, {"INTVAL1", 1}});
    Transformer(id, id, {{1, 3}, {2, 2}});
    const TNetPrintBands bands = Bands(id);
    ASSERT_GE(bands.size(), 3u) << c.Units;
    EXPECT_EQ(After(bands[1], c.Rating), c.RatingValue) << Texts(bands[1]).join('|').toStdString();
    EXPECT_EQ(After(bands[1], c.HV), c.HVValue) << c.Units;
    EXPECT_EQ(After(bands[1], "Impedance Z+ (%):"), "6") << c.Units;
    EXPECT_FALSE(Texts(bands[2]).contains("Phase angle (degrees):")) << "a nameplate winding table ends at its kV row";
    EXPECT_EQ(LastCaption(bands[2]), "Rated voltage (kV):");
  }
}

TEST_F(NetPrintTransformerTest, EachWindingTakesItsOwnRecordAndAMissingWindingLeavesItsColumnEmpty) {
  Key(11, {{"INTVAL1", 2}, {"INTVAL2", 3}}, 3);
  Transformer(1, 11, {{1, 3}, {3, 2}});
  const TNetPrintBands bands = Bands(1);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(After(bands[0], "Number of Windings:"), "3");
  EXPECT_EQ(After(bands[0], "Impedance form:"), "Per cent on the rating");
  EXPECT_EQ(Columns(bands[1], "Winding Number:"), QStringList({"1", "", "3", ""}));
  EXPECT_EQ(Columns(bands[1], "Rating (MVA):"), QStringList({"10", "", "30", ""}));
  EXPECT_EQ(Columns(bands[1], "Connection:"), QStringList({"D", "", "Y", ""}));
  EXPECT_EQ(Columns(bands[1], "R (%):"), QStringList({"0.5", "", "0.5", ""}));
}

TEST_F(NetPrintTransformerTest, NeutralsAndThePseudoDeltaCoreFollowTheWindingsInThatOrder) {
  Key(11, {{"INTVAL1", 1}, {"INTVAL2", 3}, {"INTVAL3", 1}, {"REALVAL3", 0.02}, {"REALVAL4", 0.6}}, 3);
  Transformer(1, 11, {{1, 1}, {2, 5}, {3, 3}});
  Element(17, 1, {{"PARENTTC", 41}, {"PARENTSEQ", 1}, {"REALVAL1", 5.0}, {"REALVAL2", 2.0}}, false);
  const TNetPrintBands bands = Bands(1);
  ASSERT_EQ(bands.size(), 4u);
  EXPECT_EQ(Columns(bands[2], "Earthing resistance Re (ohm):"), QStringList({"5", "", "", ""}))
      << "winding 2 has no neutral earthing row";
  EXPECT_EQ(Columns(bands[2], "Earthing reactance Xe (ohm):"), QStringList({"2", "", "", ""}));
  EXPECT_TRUE(Texts(bands[3]).contains("Pseudo delta tertiary impedance"));
  EXPECT_EQ(After(bands[3], "Resistance (p.u.):"), "0.02");
  EXPECT_EQ(After(bands[3], "Reactance (p.u.):"), "0.6");
}

TEST_F(NetPrintTransformerTest, EmbeddedCablesOfWindingsOneAndThreePrintInTwoColumns) {
  AddKey(Lib(), "RELAYS", 4, "AL185", 3, 1, 1);
  AddData(Lib(), "RELAYS", 4, 1, 0, 3, 1, {{"INTVAL1", 2}, {"REALVAL4", 11.0}, {"REALVAL5", 0.164}});
  Key(11, {{"INTVAL1", 2}, {"INTVAL2", 3}}, 3);
  Transformer(1, 11, {{1, 3}, {2, 2}, {3, 2}});
  for (const auto &[winding, code] : {std::pair{41, 10499}, {43, 11011}})
    Element(code, 1, {{"PARENTTC", winding}, {"PARENTSEQ", 1}, {"INTVAL1", 2}, {"REALVAL1", 0.05},
                      {"KEY1CODE", KeyCode(4)}, {"KEY1LIB", 1}}, false);
  const TNetPrintBands bands = Bands(1);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(Columns(bands[2], "Winding No:"), QStringList({"1", "3", "", ""}));
  EXPECT_EQ(Columns(bands[2], "Parent Identifier:"), QStringList({"E4_1", "E4_1", "", ""}));
  EXPECT_EQ(Columns(bands[2], "Library Key Name:"), QStringList({"AL185", "AL185", "", ""}));
  EXPECT_EQ(Columns(bands[2], "R (ohm/unit length):"), QStringList({"0.164", "0.164", "", ""}));
}

TEST_F(NetPrintBandsTest, ATapChangerPrintsItsCompoundingOnlyWhenItHasOne) {
  AddKey(Lib(), "RELAYS", 3, "OLTC", 5, 1, 1);
  AddData(Lib(), "RELAYS", 3, 1, 0, 5, 1, {{"REALVAL1", -10.0}, {"REALVAL2", 10.0}, {"REALVAL3", 1.25}});
  Element(4, 1, {{"ELEMENT_NAME", "T1"}});
  for (int kind : {0, 1, 2})
    Element(5, kind + 1, {{"PARENTTC", 42}, {"PARENTSEQ", 1}, {"INTVAL3", kind}, {"KEY1CODE", KeyCode(3)},
                          {"KEY1LIB", 1}, {"REALVAL3", 0.5}, {"REALVAL4", 1.5}});
  auto engine = Engine({"5"});
  const QString last[] = {"Additional taps:", "Compensation X (ohm):", "Compensation X (p.u.):"};
  for (int kind : {0, 1, 2}) {
    const TNetPrintBands bands = LayOut(*engine, TapChangers, 5, kind + 1);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(After(bands[0], "Attached to Transformer with Identifier:"), "T1");
    EXPECT_EQ(After(bands[0], "Attached to Winding Number:"), "2");
    EXPECT_EQ(After(bands[0], "Tap increment (%):"), "1.25");
    EXPECT_EQ(LastCaption(bands[0]), last[kind]) << kind;
  }
}
