// The key kinds of a library import file: their fields, checks and written columns.
#include "protection/models/core/MpCurveData.h"
#include "tests/support/LibImportFixture.h"

#include <gtest/gtest.h>

namespace {

const QString LineFields = QStringLiteral("11,0.4,0.35,0.3,1,0.1,0.2,0.01,0.3,0.6,0.005");
QString CableFields(const QString &csa, const QString &units) {
  return LineFields + QStringLiteral(",,%1,%2,1,3,0,0,0,0").arg(csa, units);
}
// An induction machine of 1 MVA, 0.8 MW, 0.4 kV and 50 Hz with its rotor indicator.
QString IndFields(int rotorInd) {
  return QStringLiteral("1,1,0.8,0.4,50,1,0.5,1,0.01,0.1,3,%1,0.04,0.3,0.02,0.2").arg(rotorInd);
}
const QString SyncModel1 = QStringLiteral("1,1,10,8,11,50,0.01,0.2,0.01,0.2,0.01,0.1");
QString SyncModel2(const QString &field1, const QString &field2) {
  return QStringLiteral("2,1,10,8,11,50,0.01,0.2,0.01,0.2,0.01,0.1,1,2,0.01,0.1,0.15,0.2,0.3,1.5,0.03,1,0.25,0.5,1.4,"
                        "0.05,0.6,%1,%2,0")
      .arg(field1, field2);
}
QString Points(int count, double firstSpeed = 0) {
  QStringList fields{QString::number(count)};
  for (int k = 0; k < count; ++k)
    fields << QString::number(k == 0 ? firstSpeed : 100.0 * k / std::max(count - 1, 1)) << QStringLiteral("0.1");
  return fields.join(QLatin1Char(','));
}

struct TKindCase {
  const char *Name;
  QStringList Records;
  QString Expected; // a whole memo line; empty when the key is written
};

class LibImpKindsTest : public LibImportTest, public ::testing::WithParamInterface<TKindCase> {};

TEST_P(LibImpKindsTest, ReadsChecksAndWrites) {
  const TKindCase &c = GetParam();
  const TStages stages = ImportRecords(c.Records);
  if (c.Expected.isEmpty()) {
    EXPECT_TRUE(stages.Written) << Memo.join('\n').toStdString();
  } else {
    EXPECT_FALSE(stages.Written);
    EXPECT_TRUE(MemoHas(c.Expected)) << Memo.join('\n').toStdString();
    EXPECT_EQ(KeyRows().size(), 1) << "only the library's header row";
  }
}

const QString Line1 = QStringLiteral("Error on line (1): ");
const QString Line2 = QStringLiteral("Error on line (2): ");

INSTANTIATE_TEST_SUITE_P(
    Kinds, LibImpKindsTest,
    ::testing::Values(
        TKindCase{"Cable28Fields",
                  {LibImportTest::Key("Cable", "C1", CableFields("", "0").section(',', 0, -2))},
                  Line1 + "Incorrect number of fields. 28 found. 29 expected."},
        TKindCase{"CableBlankCsaUnits0", {LibImportTest::Key("Cable", "C1", CableFields("", "0"))}, {}},
        TKindCase{"CableCsaWithUnits0",
                  {LibImportTest::Key("Cable", "C1", CableFields("2.5", "0"))},
                  Line1 + "Cross sectional area units (0) failed test: Must be between or equal to (1) and (4)"},
        TKindCase{"TapsOf9Positions", {LibImportTest::Key("Tap", "T1", "10,-10,2.5,2")}, {}},
        TKindCase{"TapInc2AddTaps4", {LibImportTest::Key("Tap", "T1", "10,-10,2,4")}, {}},
        TKindCase{"TapInc2AddTaps3",
                  {LibImportTest::Key("Tap", "T1", "10,-10,2,3")},
                  Line1 + "Additional taps (AddTaps) must be 0, 2 or 4."},
        TKindCase{"TapEvenPositions",
                  {LibImportTest::Key("Tap", "T1", "10,-10,4,2")},
                  Line1 + "To have 2 or 4 additional taps, the equation, ((MaxTap- MinTap)/TapInc) + 1, must result "
                          "in an odd number."},
        TKindCase{"TapInc0",
                  {LibImportTest::Key("Tap", "T1", "10,-10,0,0")},
                  Line1 + "Tapping Increment (0) failed test: Must be greater than (0)"},
        TKindCase{"Series0.0005",
                  {LibImportTest::Key("Series", "S1", "11,10,0,6,0.0002,0.0003")},
                  Line1 + "Sum of R and Abs(X) (5E-6) failed test: Must be greater than or equal to (1E-5)"},
        TKindCase{"Shunt12QelNone",
                  {LibImportTest::Key("Shunt", "SH1", "11,12,1,0,0,0,Qel_none")},
                  Line1 + "Rated MVA (0) failed test: Must be greater than (0)"},
        TKindCase{"HarmCurrentShort",
                  {LibImportTest::Key("HarmCurrent", "H1", "1,0,3,5,0.2,0")},
                  Line1 + "Number of harmonics (0) failed test: Must be greater than (0)"},
        TKindCase{"HarmVoltage", {LibImportTest::Key("HarmVoltage", "H1", "1,5,1,0,1,0,1,0")}, {}},
        TKindCase{"TvfQelNone",
                  {LibImportTest::Key("TVF", "W1", "1,Qel_none"), QStringLiteral("MP_TVF,W1,3,0,5,10,6,20,7")},
                  {}},
        TKindCase{"MechLoadT2EqualsT1",
                  {LibImportTest::Key("MechLoad", "ML1", "0.5,0,0.2,10,0.2,50,1")},
                  Line1 + "Torque at Speed2 (0.2) failed test: Must be greater than Torque at Speed1 (0.2)"},
        TKindCase{"RotorCurveWithRotorInd0",
                  {LibImportTest::Key("IndMachine", "M1", IndFields(0)),
                   QStringLiteral("MP_IndRotorR,M1,") + Points(3)},
                  "Rotor impedance indicator for machine with key name M1 is set to standard. The rotor resistance "
                  "curve on line number 2 is not required."},
        TKindCase{"RotorCurveTwice",
                  {LibImportTest::Key("IndMachine", "M1", IndFields(1)),
                   QStringLiteral("MP_IndRotorR,M1,") + Points(3), QStringLiteral("MP_IndRotorR,M1,") + Points(3)},
                  "Rotor resistance curve for machine with key name M1 has been loaded"},
        TKindCase{"RotorCurveFirstSpeed5",
                  {LibImportTest::Key("IndMachine", "M1", IndFields(1)),
                   QStringLiteral("MP_IndRotorR,M1,") + Points(3, 5), QStringLiteral("MP_IndRotorX,M1,") + Points(3)},
                  Line2 + "The first Sp value <> 0"},
        TKindCase{"RotorCurve2Points",
                  {LibImportTest::Key("IndMachine", "M1", IndFields(1)),
                   QStringLiteral("MP_IndRotorR,M1,") + Points(2), QStringLiteral("MP_IndRotorX,M1,") + Points(3)},
                  Line2 + "There must be at least 3 points."},
        TKindCase{"RotorCurve51Points",
                  {LibImportTest::Key("IndMachine", "M1", IndFields(1)),
                   QStringLiteral("MP_IndRotorR,M1,") + Points(51), QStringLiteral("MP_IndRotorX,M1,") + Points(3)},
                  Line2 + "Only 50 are allowed."},
        TKindCase{"RotorCurveMissing",
                  {LibImportTest::Key("IndMachine", "M1", IndFields(1)),
                   QStringLiteral("MP_IndRotorR,M1,") + Points(3)},
                  "Multi-point data has not been specified for the Ind. Machine with name M1"},
        TKindCase{"SyncModel1Of21Fields", {LibImportTest::Key("SyncMachine", "G1", SyncModel1)}, {}},
        TKindCase{"SyncModel2Of21Fields",
                  {LibImportTest::Key("SyncMachine", "G1", QString(SyncModel1).replace(0, 1, "2"))},
                  Line1 + "Incorrect number of fields (21) for Synchronous machine. Expected: 39"},
        TKindCase{"SyncIField1Zero",
                  {LibImportTest::Key("SyncMachine", "G1", SyncModel2("0", "1.5"))},
                  Line1 + "Field current at 1.0 pu terminal voltage (0) failed test: Must be greater than or equal "
                          "to (1)"},
        TKindCase{"SyncModel2", {LibImportTest::Key("SyncMachine", "G1", SyncModel2("1", "1.3"))}, {}},
        // Outside input: counts that no record can hold are refused before any arithmetic.
        TKindCase{"NumHarmHuge",
                  {LibImportTest::Key("HarmCurrent", "H1", "1,0,1000000000,5,0.2,0")},
                  Line1 + "NumHarm (1000000000) must be between 0 and 49"},
        TKindCase{"NPointNegative",
                  {LibImportTest::Key("IndMachine", "M1", IndFields(1)), QStringLiteral("MP_IndRotorR,M1,-1,0,1")},
                  Line2 + "NPoint (-1) must be at least 0"},
        TKindCase{"NPointHuge",
                  {LibImportTest::Key("MechLoad", "ML1", "0.5,4,0,0,0,0,0"),
                   QStringLiteral("MP_MLOAD,ML1,2147483647,0,1")},
                  Line2 + "Incorrect number of multi-point fields."}),
    [](const auto &info) { return QString::fromLatin1(info.param.Name).replace('.', '_').toStdString(); });

TEST_F(LibImportTest, RefusedHarmonicIsItsRecordsLineErrorAndTheRunGoesOn) {
  const TStages stages = ImportRecords({Key("HarmCurrent", "H1", "1,0,1,51,0.2,0"), Key("Line", "L1", "x")});
  EXPECT_FALSE(stages.Loaded);
  const QStringList errors = Memo.filter(QStringLiteral("Error on line ("));
  ASSERT_EQ(errors.size(), 2) << Memo.join('\n').toStdString();
  EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error on line (1): "))) << errors[0].toStdString();
  EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Error on line (2): Incorrect number of fields.")));
}

TEST_F(LibImportTest, KeyOfAHundredThousandFieldsReadsItsOwn) {
  QString record = Key("Line", "L1", LineFields);
  record += QString(",1").repeated(100000);
  EXPECT_TRUE(ImportRecords({record}).Written) << Memo.join('\n').toStdString();
  EXPECT_EQ(DataRow(KeyIdOf(2, "L1"))->FieldByName("REALVAL4").AsFloat(), 11.0);
}

// The standstill rotor values come from each curve's first point, the running ones from its last.
TEST_F(LibImportTest, RotorCurvesGiveTheInductionMachinesRotorValues) {
  ASSERT_TRUE(ImportRecords({Key("IndMachine", "M1", IndFields(1)),
                             QStringLiteral("MP_IndRotorR,M1,3,100,0.01,0,0.05,50,0.03"),
                             QStringLiteral("MP_IndRotorX,M1,3,0,0.2,50,0.15,100,0.1")})
                  .Written)
      << Memo.join('\n').toStdString();
  const auto row = DataRow(KeyIdOf(7, "M1"));
  EXPECT_FLOAT_EQ(row->FieldByName("REALVAL8").AsFloat(), 0.05f);
  EXPECT_FLOAT_EQ(row->FieldByName("REALVAL10").AsFloat(), 0.01f);
  EXPECT_FLOAT_EQ(row->FieldByName("REALVAL9").AsFloat(), 0.2f);
  EXPECT_FLOAT_EQ(row->FieldByName("REALVAL11").AsFloat(), 0.1f);
  const TMpCurveBlock resistance = TMpCurveBlock::FromBytes(row->FieldByName("EXTRADATA1").AsBytes());
  ASSERT_EQ(resistance.Count, 3);
  EXPECT_EQ(resistance.X[0], 0.0f) << "kept in speed order";
  EXPECT_FLOAT_EQ(resistance.Y[2], 0.01f);
}

TEST_F(LibImportTest, WrittenColumnsOfTheSimpleKinds) {
  ASSERT_TRUE(ImportRecords({Key("Cable", "C1", CableFields("", "0")), Key("Line", "L1", LineFields),
                             Key("Line", "L2", "11,0.4,0.35,0.3,1,0,0,0,0,0,0"),
                             Key("SyncMachine", "G1", SyncModel2("1", "1.3")),
                             Key("MechLoad", "ML1", "0.5,4,0.2,10,0.3,50,1"),
                             QStringLiteral("MP_MLOAD,ML1,3,0,0.1,50,0.5,100,1")})
                  .Written)
      << Memo.join('\n').toStdString();
  EXPECT_TRUE(DataRow(KeyIdOf(3, "C1"))->FieldByName("REALVAL11").IsNull()) << "csa not given";
  EXPECT_EQ(DataRow(KeyIdOf(2, "L1"))->FieldByName("INTVAL2").AsInteger(), 3) << "both sequences given";
  EXPECT_EQ(DataRow(KeyIdOf(2, "L2"))->FieldByName("INTVAL2").AsInteger(), 1) << "neither sequence given";
  const auto sync = DataRow(KeyIdOf(8, "G1"));
  EXPECT_EQ(sync->FieldByName("INTVAL3").AsInteger(), 4) << "model 2 with a transient reactance";
  EXPECT_FLOAT_EQ(sync->FieldByName("REALVAL21").AsFloat(), 1.3f);
  const auto load = DataRow(KeyIdOf(18, "ML1"));
  EXPECT_EQ(load->FieldByName("REALVAL1").AsFloat(), 0.0) << "torques of a curve load are 0";
  EXPECT_EQ(TMPCurveData::CreateFromDataSet(*load, "EXTRADATA1")->GetCount(), 3);
}

} // namespace

namespace {

TEST_F(LibImportTest, UnreadablePointOfACurveRecordIsItsLineError) {
  EXPECT_FALSE(ImportRecords({LibImportTest::Key("MechLoad", "ML1", "0.5,4,0,0,0,0,0"),
                              QStringLiteral("MP_MLOAD,ML1,3,0,0.1,fifty,0.5,100,1")})
                   .Loaded);
  EXPECT_EQ(Memo.filter(QStringLiteral("Error on line (2): Speed (%): ")).size(), 1) << Memo.join('\n').toStdString();
}

} // namespace
