#include "library/shared/TwoWdgTransformerLibData.h"

#include "foundation/MessageTable.h"
#include "platform/tables/Field.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/LibraryTablesFixture.h"

#include <cmath>
#include <limits>
#include <vector>

// The model is checked against values worked by hand from the nameplate relations:
// R = Z / sqrt(1 + (X/R)^2), X = sqrt(Z^2 - R^2), R% = load loss / (10^4 x MVA).
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

struct TRecords {
  TTable &Data;
  void Row(int recNumber, std::initializer_list<std::pair<const char *, QVariant>> values) {
    Data.Append();
    Data.FieldByName("KEYID").SetAsInteger(7);
    Data.FieldByName("KEYVERSION").SetAsInteger(1);
    Data.FieldByName("RECNUMBER").SetAsInteger(recNumber);
    for (const auto &[column, value] : values)
      Data.FieldByName(column).SetValue(value);
    Data.Post();
  }
};

} // namespace

class TwoWdgTransformerLibDataTest : public LibraryTablesTest {
protected:
  void SetUp() override {
    LibraryTablesTest::SetUp();
    Keys->Append();
    Keys->FieldByName("KEYID").SetAsInteger(7);
    Keys->FieldByName("KEYNAME").SetAsString("TX 1MVA");
    Keys->Post();
  }
  // A cursor of its own on record n of the key.
  TTable &Record(int recNumber) {
    Cursors.push_back(std::make_unique<TTable>(TDatabase(Root()), "Lib_LD.DB"));
    TTable &cursor = *Cursors.back();
    cursor.Open();
    EXPECT_TRUE(cursor.Locate("KEYID;KEYVERSION;RECNUMBER", {7, 1, recNumber}));
    return cursor;
  }
  void ClearData() {
    Cursors.clear();
    Data->First();
    while (Data->RecordCount() > 0)
      Data->Delete();
  }
  void TearDown() override {
    Cursors.clear();
    LibraryTablesTest::TearDown();
  }
  std::vector<std::unique_ptr<TTable>> Cursors;
  // A nameplate key: 1 MVA 11/0.433 kV Dyn11, Z+ 6 % with X/R 10, Z0 = Z+ with X0/R0 10,
  // with the main record's further columns given.
  std::unique_ptr<TTwoWdgTransformerLibData> Nameplate(std::initializer_list<std::pair<const char *, QVariant>> main,
                                                      int hvCode = WdgD, int lvCode = WdgYN) {
    TRecords records{*Data};
    records.Row(1, {{"REALVAL1", 1.0}, {"REALVAL2", 11.0}, {"REALVAL3", 0.0}, {"INTVAL1", hvCode}});
    records.Row(2, {{"REALVAL1", 1.0}, {"REALVAL2", 0.433}, {"REALVAL3", -30.0}, {"INTVAL1", lvCode}});
    Data->Append();
    Data->FieldByName("KEYID").SetAsInteger(7);
    Data->FieldByName("KEYVERSION").SetAsInteger(1);
    Data->FieldByName("RECNUMBER").SetAsInteger(0);
    Data->FieldByName("SUBCLASS").SetAsInteger(2);
    for (const auto &[column, value] :
         std::initializer_list<std::pair<const char *, QVariant>>{{"INTVAL1", 2},
                                                                  {"INTVAL4", 1},
                                                                  {"INTVAL5", 1},
                                                                  {"REALVAL5", 6.0},
                                                                  {"REALVAL6", 10.0},
                                                                  {"REALVAL7", 6.0},
                                                                  {"REALVAL8", 10.0},
                                                                  {"REALVAL9", 0.5},
                                                                  {"REALVAL10", 10000.0}})
      Data->FieldByName(column).SetValue(value);
    for (const auto &[column, value] : main)
      Data->FieldByName(column).SetValue(value);
    Data->Post();
    Keys->First();
    return LoadTwoWdgTransformerLibData(*Keys, Record(0), "Lib_LD.DB");
  }
};

TEST_F(TwoWdgTransformerLibDataTest, TypicalRatioFollowsTheRatingsCurvesAndBridgesTheBandBetweenThem) {
  const struct {
    double MVA, Ratio;
  } cases[] = {{0.2, 1.0150}, {1, 5.9028}, {10, 16.3061}, {100, 38.3465}, {0, 0}, {-1, 0}};
  for (const auto &c : cases)
    EXPECT_NEAR(GetDefaultXToRRatio(c.MVA), c.Ratio, 5e-5) << c.MVA;
  const double inBand = GetDefaultXToRRatio(std::pow(10.0, 0.459685));
  EXPECT_GT(inBand, 8.54545);
  EXPECT_LT(inBand, 10.3139);
  EXPECT_NEAR(GetDefaultXToRRatio(std::pow(10.0, 0.45968)), 8.54545, 1e-5);
  EXPECT_NEAR(GetDefaultXToRRatio(std::pow(10.0, 0.45969)), 10.3138, 1e-4);
}

TEST_F(TwoWdgTransformerLibDataTest, NameplateImpedanceGivesTheHandWorkedResistanceAndReactance) {
  const auto data = Nameplate({});
  ASSERT_NE(data, nullptr);
  // Z 6 %, X/R 10: R = 6 / sqrt(101), X = 10 R.
  EXPECT_NEAR(data->PosSeqR(), 0.597022, 1e-6);
  EXPECT_NEAR(data->PosSeqX(), 5.970223, 1e-6);
  // 10 kW on 1 MVA is 1 %; X = sqrt(36 - 1).
  EXPECT_NEAR(data->LoadLossR(), 1.0, 1e-12);
  EXPECT_NEAR(data->LoadLossX(), std::sqrt(35.0), 1e-9);
  EXPECT_NEAR(data->LoadLossXToR(), std::sqrt(35.0), 1e-9);
  // The typical ratio of 1 MVA, 5.9028: R = 6 / sqrt(1 + 34.8431) = 6 / 5.98691 = 1.00219 %,
  // which is 10,021.9 W on 1 MVA.
  EXPECT_NEAR(data->DefaultR(), 1.00219, 1e-5);
  EXPECT_NEAR(data->DefaultLoadLoss(), 10021.9, 0.1);
  EXPECT_EQ(data->GetVectorGroup(), "Dyn11");
  EXPECT_EQ(data->HVRecNo(), 1);
  // Half the series impedance on each side.
  EXPECT_NEAR(data->GetHVPosSeqReactance(), 5.970223 / 2, 1e-6);
  EXPECT_NEAR(data->GetLVPosSeqResistance(), 0.597022 / 2, 1e-6);
}

TEST_F(TwoWdgTransformerLibDataTest, EachDerivationStandsOnItsOwnWhenAnotherCannot) {
  const struct {
    const char *Name;
    double LoadLoss;
  } cases[] = {{"blank load loss", TransformerBlank}, {"load loss above the impedance", 100000.0}};
  for (const auto &c : cases) {
    ClearData();
    const auto data = Nameplate({{"REALVAL10", c.LoadLoss == TransformerBlank ? QVariant() : QVariant(c.LoadLoss)},
                                 {"REALVAL7", 5.0},
                                 {"REALVAL8", 8.0}});
    ASSERT_NE(data, nullptr) << c.Name;
    EXPECT_EQ(data->LoadLossR(), TransformerBlank) << c.Name;
    EXPECT_EQ(data->LoadLossX(), TransformerBlank) << c.Name;
    // Z0 5 % at X0/R0 8: R0 = 5 / sqrt(65), X0 = 8 R0.
    EXPECT_NEAR(data->ZeroSeqR(), 0.620174, 1e-6) << c.Name;
    EXPECT_NEAR(data->ZeroSeqX(), 4.961389, 1e-6) << c.Name;
    EXPECT_NEAR(data->DefaultR(), 1.00219, 1e-5) << c.Name;
  }
}

TEST_F(TwoWdgTransformerLibDataTest, BlankAndNullStandForEachOther) {
  const auto data = Nameplate({{"REALVAL10", QVariant()}, {"REALVAL5", QVariant()}});
  EXPECT_EQ(data->LoadLoss(), TransformerBlank);
  EXPECT_EQ(data->NoLoadLoss(), TransformerBlank);
  EXPECT_EQ(data->PosSeqZ(), 0);
  TTable &main = Record(0);
  TTable *windings[2] = {&Record(1), &Record(2)};
  for (TTable *record : {&main, windings[0], windings[1]})
    record->Edit();
  data->WriteToRecords(nullptr, main, windings);
  EXPECT_TRUE(main.FieldByName("REALVAL10").IsNull());
  EXPECT_TRUE(main.FieldByName("REALVAL11").IsNull());
  EXPECT_TRUE(main.FieldByName("REALVAL12").IsNull());
  EXPECT_EQ(main.FieldByName("REALVAL5").AsFloat(), 0);
  EXPECT_FALSE(main.FieldByName("REALVAL5").IsNull());
  // Clock 11 goes back as the winding angles 0 and -30.
  EXPECT_EQ(windings[1]->FieldByName("REALVAL3").AsFloat(), -30);
  for (TTable *record : {&main, windings[0], windings[1]})
    record->Cancel();
}

TEST_F(TwoWdgTransformerLibDataTest, ARatingOfZeroGivesNoRatioAndNoError) {
  TTwoWdgTransformerLibData data;
  data.SetPosSeqImpedance(6);
  data.SetLoadLoss(10000);
  data.SetPowerRatingMVA(0);
  EXPECT_EQ(data.DefaultXToR(), 0);
  EXPECT_EQ(data.LoadLossR(), 0);
}

TEST_F(TwoWdgTransformerLibDataTest, EveryClockNumberGoesToItsAnglesAndBack) {
  const double expected[12][2] = {{0, 0},    {0, 30},     {30, 90},  {0, 90},   {-30, 90},  {30, 180},
                                  {0, 180},  {-30, -180}, {30, -90}, {0, -90}, {-30, -90}, {0, -30}};
  for (int clock = 0; clock < 12; ++clock) {
    const TWindingAngles angles = PhaseShiftToWindingAngles(clock);
    EXPECT_EQ(angles.HV, expected[clock][0]) << clock;
    EXPECT_EQ(angles.LV, expected[clock][1]) << clock;
    EXPECT_EQ(PhaseShiftFromAngles(angles.HV, angles.LV), clock) << clock;
    // Each angle difference is the clock's 30-degree lag.
    EXPECT_EQ(std::fmod(angles.LV - angles.HV + 720, 360), std::fmod(30.0 * clock, 360)) << clock;
  }
}

// Angle pairs worked by the clock rule, the LV winding lagging by 30 degrees per hour: the
// whole turn between -180 and +180 is no shift, and any pair gives a clock of 0 to 11.
TEST_F(TwoWdgTransformerLibDataTest, ClockNumberOfAnglesStaysWithinTheDial) {
  const struct {
    double HV, LV;
    int Clock;
  } cases[] = {{-180, 180, 0}, {180, -180, 0}, {30, 0, 11}, {0, 30, 1}, {-180, 30, 7}, {180, 0, 6},
               {-90, 180, 9}, {90, -180, 3}};
  for (const auto &c : cases)
    EXPECT_EQ(PhaseShiftFromAngles(c.HV, c.LV), c.Clock) << c.HV << " " << c.LV;
}

TEST_F(TwoWdgTransformerLibDataTest, VectorGroupAndConnectionTexts) {
  TTwoWdgTransformerLibData data;
  const struct {
    int HV, LV, Clock;
    const char *Group;
  } cases[] = {{WdgD, WdgYN, 11, "Dyn11"}, {WdgYN, WdgD, 1, "YNd1"}, {9, WdgZN, 0, "?zn0"}};
  for (const auto &c : cases) {
    data.SetHVWindingConnection(c.HV);
    data.SetLVWindingConnection(c.LV);
    data.SetPhaseShift(c.Clock);
    EXPECT_EQ(data.GetVectorGroup(), c.Group);
  }
  EXPECT_EQ(ConnectionCodeList(), "1 (YN), 2 (Y), 3 (D), 4 (Z), 5 (ZN)");
  const int codes[] = {3, 2, 1, 4, 5, -1, -1};
  for (int index = 0; index < 7; ++index)
    EXPECT_EQ(ConnectionCodeFromIndex(index == 6 ? -1 : index), codes[index]);
}

TEST_F(TwoWdgTransformerLibDataTest, AZigZagEarthedWindingTakesTheWholeZeroSequence) {
  const auto data = Nameplate({}, WdgZN, WdgYN);
  EXPECT_EQ(data->GetHVZeroSeqResistance(), data->ZeroSeqR());
  EXPECT_EQ(data->GetHVZeroSeqReactance(), data->ZeroSeqX());
  EXPECT_EQ(data->GetLVZeroSeqResistance(), 0.0005);
  EXPECT_EQ(data->GetLVZeroSeqReactance(), 0.01);
}

TEST_F(TwoWdgTransformerLibDataTest, WindingSharesReadFromWindingRecords) {
  const struct {
    double HVX, LVX, Ratio;
  } cases[] = {{3, 1, 0.75}, {0, 0, Inf}};
  for (const auto &c : cases) {
    ClearData();
    TRecords records{*Data};
    records.Row(1, {{"REALVAL1", 1.0}, {"REALVAL2", 11.0}, {"REALVAL4", 0.5}, {"REALVAL5", c.HVX}, {"INTVAL1", WdgD}});
    records.Row(2, {{"REALVAL1", 1.0}, {"REALVAL2", 11.0}, {"REALVAL4", 0.5}, {"REALVAL5", c.LVX}, {"INTVAL1", WdgYN}});
    records.Row(0, {{"SUBCLASS", 2}, {"INTVAL1", 2}});
    TTable &main = Record(0);
    TTable *out[2] = {&Record(1), &Record(2)};
    TDataSet *windings[2] = {out[0], out[1]};
    Keys->First();
    const auto data = TTwoWdgTransformerLibData::CreateFromRecords(*Keys, windings, main);
    // Equal voltages: record 1 is the HV winding.
    EXPECT_EQ(data->HVRecNo(), 1);
    EXPECT_EQ(data->GetZRatioHVtoLV(), c.Ratio == Inf ? 0 : c.Ratio);
    for (TTable *record : {&main, out[0], out[1]})
      record->Edit();
    data->SetNameplateEntry(true);
    data->WriteToRecords(nullptr, main, out);
    EXPECT_EQ(main.FieldByName("REALVAL9").AsFloat(), c.Ratio == Inf ? 0 : c.Ratio);
    if (c.Ratio == Inf) {
      for (TTable *w : out)
        for (const char *column : {"REALVAL4", "REALVAL5", "REALVAL6", "REALVAL7"})
          EXPECT_EQ(w->FieldByName(column).AsFloat(), 0) << column;
    }
    for (TTable *record : {&main, out[0], out[1]})
      record->Cancel();
  }
}

TEST_F(TwoWdgTransformerLibDataTest, ASmallRatingIsRefusedWithTheLimitOfItsUnits) {
  WriteTestCatalogue(Root(), "5\t8001\t19\tThe * must be at least *.\n"
                             "5\t8012\t267\tRating (MVA): \n"
                             "5\t8012\t232\tRating (kVA):\n");
  TTwoWdgTransformerLibData data;
  const struct {
    int Units;
    double Rating;
    const char *Message;
  } cases[] = {{1, 0.4, "The 'Rating (MVA)' must be at least 0.5."}, {2, 400, "The 'Rating (kVA)' must be at least 500."}};
  for (const auto &c : cases) {
    data.SetRatingUnits(c.Units);
    try {
      data.CheckMinimumPowerRating(c.Rating);
      ADD_FAILURE() << c.Rating;
    } catch (const ETwoWdgTransformerLibData &e) {
      EXPECT_EQ(MessageOf(e), c.Message);
    }
    EXPECT_NO_THROW(data.CheckMinimumPowerRating(c.Units == 2 ? 500 : 0.5));
  }
  FreeMessageTable();
}
