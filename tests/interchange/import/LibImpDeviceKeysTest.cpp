// The library import of transformers, protection devices, relays, multi-stage devices and
// breakers: their records, checks, written rows and comparisons.
#include "interchange/import/LibImpDeviceKeys.h"
#include "protection/models/core/CbLibData.h"
#include "protection/models/core/MsDevice.h"
#include "tests/support/LibImportFixture.h"
#include "tests/support/SourcePaths.h"

#include <stdexcept>

#include <gtest/gtest.h>

// Named: the tests of one program are compiled together.
namespace device_keys_test {

QString Wdg(const QString &key, int number, double kv, int type, double angle, double x = 8) {
  return QStringLiteral("Winding,%1,%2,%3,10,%4,%5,0.5,%6,0.5,%6").arg(key).arg(number).arg(kv).arg(type).arg(angle).arg(x);
}
// A two-winding transformer of winding types a and b with its core fields.
QStringList TwoWindings(int a, int b, const QString &core, double angleA = 0) {
  return {LibImportTest::Key("Transformer", "T1", "2,2,1.7,0.1," + core), Wdg("T1", 1, 33, a, angleA),
          Wdg("T1", 2, 11, b, 0)};
}
QString Nameplate(const QString &pk, const QString &p0) {
  return LibImportTest::Key("TransformerNameplate", "NP",
                            "0,0,0,0,0,3,1,11,2,500,11000,400,0,6,5,0,6,5," + pk + "," + p0);
}
// A fuse curve of a rating with a number of points.
QString FuseCurve(const QString &key, const QString &rating, int points = 3) {
  QStringList fields{QStringLiteral("MP_GeneralProt"), key, rating, QString::number(points)};
  for (int k = 1; k <= points; ++k)
    fields << QString::number(k * 100) << QString::number(100.0 / k);
  return fields.join(',');
}
QString Fuse(const QString &convInd, const QString &logOff) {
  return LibImportTest::Key("Fuse", "F1", "\"\",0.4," + convInd + "," + logOff);
}
QString RelayIec(const QString &curveInd, const QString &phase, const QString &earth, const QString &dir = "0,Qel_none") {
  return LibImportTest::Key("RELAY_IEC", "R1", "\"\",1," + curveInd + ",1.1,20,1.05," + phase + "," + earth + "," + dir);
}
// Phase and earth indicators, elements, then the phase and earth blocks of K, n and ranges.
const QString IecPhaseOnly = "1,0,3,1,1,0.5,2.5,0.05,0.05,1,0.025,,,,,,,,";
const QString SettingEI = "\"EqualInterval\",1,\"I\",False,0.5,2.5,0.05";
const QString TimeEI = "\"EqualInterval\",0.1,\"t\",False,0.05,1,0.05";
QString MsRelay(const QString &name = "M1") {
  return LibImportTest::Key("RELAY_MultiStage", name, "\"\",True,False,True,True,5,3,False,Qel_none");
}
QString Stage(const QString &key, const QString &name, const QString &pickup, const QString &curve,
              const QString &canBeDisabled = "False", const QString &setting = SettingEI) {
  return QStringLiteral("MS_Stage,%1,%2,%3,%4,I,t,%5,0,0,").arg(key, name, pickup, curve, canBeDisabled) + setting;
}
QString DtCurve(const QString &key, const QString &stage, const QString &name) {
  return QStringLiteral("MS_CurveDT,%1,%2,%3,").arg(key, stage, name) + TimeEI;
}
QString TripUnit(const QString &name, const QString &release) {
  return LibImportTest::Key("TU_MultiStage", name, "\"\",True,True,True,False," + release);
}
QStringList ElectronicUnit(const QString &name) {
  return {TripUnit(name, "0"), Stage(name, "LT", "MS_PickupBCM", "LT"), DtCurve(name, "LT", "LT")};
}
QString Breaker(const QString &poles = "3") {
  return LibImportTest::Key("CB_Air", "B1", "\"\",0.4,1600," + poles + ",True,50,True");
}
QString Combination(const QString &id, const QString &name, const QString &description, const QString &phase = "TU1") {
  return QStringLiteral("CB_TripUnit,B1,%1,%2,%3,%4,,\"\",0").arg(id, name, description, phase);
}

struct TDeviceCase {
  const char *Name;
  QStringList Records;
  // Memo lines each begins with (a line error each); none when the keys are written.
  QStringList Expected;
};

class LibImpDeviceKindsTest : public LibImportTest, public ::testing::WithParamInterface<TDeviceCase> {};

TEST_P(LibImpDeviceKindsTest, ReadsChecksAndWrites) {
  const TDeviceCase &c = GetParam();
  const TStages stages = ImportRecords(c.Records);
  if (c.Expected.isEmpty()) {
    EXPECT_TRUE(stages.Written) << Memo.join('\n').toStdString();
    return;
  }
  EXPECT_FALSE(stages.Written);
  for (const QString &expected : c.Expected)
    EXPECT_TRUE(std::any_of(Memo.begin(), Memo.end(), [&](const QString &line) { return line.startsWith(expected); }))
        << expected.toStdString() << "\n" << Memo.join('\n').toStdString();
  EXPECT_EQ(KeyRows().size(), 1) << "only the library's header row";
}

const QString Line1 = QStringLiteral("Error on line (1): ");
const QString Line2 = QStringLiteral("Error on line (2): ");
const QString Line3 = QStringLiteral("Error on line (3): ");
const QString Line5 = QStringLiteral("Error on line (5): ");
const QString Line6 = QStringLiteral("Error on line (6): ");

INSTANTIATE_TEST_SUITE_P(
    Transformers, LibImpDeviceKindsTest,
    ::testing::Values(
        TDeviceCase{"ThreeWindingsWithoutTheSecond",
                    {LibImportTest::Key("Transformer", "T1", "2,3,1.7,0.1,,,"), Wdg("T1", 1, 132, 1, 0),
                     Wdg("T1", 3, 11, 3, 0)},
                    {Line1 + "Incorrect number of windings (NumWinding): 3 specified: 2 found.",
                     Line1 + "Winding number (2) is missing."}},
        TDeviceCase{"WindingTwoTwice",
                    {LibImportTest::Key("Transformer", "T1", "2,2,1.7,0.1,0,0,0"), Wdg("T1", 1, 33, 1, 0),
                     Wdg("T1", 2, 11, 3, 0), Wdg("T1", 2, 11, 3, 0)},
                    {Line1 + "Duplicate winding number (2)."}},
        TDeviceCase{"WType1AtMinus30", TwoWindings(1, 3, "0,0,0", -30), {}},
        TDeviceCase{"WType1At60",
                    TwoWindings(1, 3, "0,0,0", 60),
                    {Line2 + "Winding 1: angle must be set to one of the following values: 0, ±7.5°, ±30°, ±90°, ±180°."}},
        TDeviceCase{"WType4At60", TwoWindings(4, 3, "0,0,0", 60), {}},
        TDeviceCase{"WType4At190", TwoWindings(4, 3, "0,0,0", 190), {Line2 + "Winding 1: angle > 180°."}},
        TDeviceCase{"CoreOnTypes1And2", TwoWindings(1, 2, "1,0.5,4"), {}},
        TDeviceCase{"CoreOnTypes1And2WithoutTertiary",
                    TwoWindings(1, 2, "1,0,0"),
                    {Line1 + "The sum of Zero sequence resistance of pseudo tertiary and Zero sequence reactance of "
                             "pseudo tertiary (0) failed test: Must be greater than (0)"}},
        TDeviceCase{"CoreOnTypes1And1",
                    TwoWindings(1, 1, "1,0.5,4"),
                    {Line1 + "Core construction indicator (FCoreConstInd) incorrect: 1 specified:  The only value "
                             "allowed for this winding configuration is 0."}},
        TDeviceCase{"NegativeXOfThreeWindings",
                    {LibImportTest::Key("Transformer", "T1", "2,3,1.7,0.1,,,"), Wdg("T1", 1, 132, 1, 0, -1),
                     Wdg("T1", 2, 33, 1, 0, -1), Wdg("T1", 3, 11, 3, 30)},
                    {}},
        TDeviceCase{"NegativeXOfTwoWindings",
                    {LibImportTest::Key("Transformer", "T1", "2,2,1.7,0.1,0,0,0"), Wdg("T1", 1, 33, 1, 0, -1),
                     Wdg("T1", 2, 11, 3, 0)},
                    {Line2 + "Winding 1: Positive sequence reactance (X) < 0."}},
        TDeviceCase{"NameplateWithoutNoLoadLoss", {Nameplate("1200", "")}, {}},
        TDeviceCase{"NameplateWithoutLoadLoss",
                    {Nameplate("", "300")},
                    {Line1 + "Load losses (W) (-99999) failed test: Must be greater than (0)"}}));

INSTANTIATE_TEST_SUITE_P(
    Protection, LibImpDeviceKindsTest,
    ::testing::Values(
        TDeviceCase{"RatingsWithin5ppm",
                    {Fuse("2", "Qel_none"), FuseCurve("F1", "100"), FuseCurve("F1", "100.0001")},
                    {Line1 + "Duplicate rating curve(100)."}},
        TDeviceCase{"RatingsApart", {Fuse("2", "Qel_none"), FuseCurve("F1", "100"), FuseCurve("F1", "100.01")}, {}},
        TDeviceCase{"LogOffNotGivenWithConvInd2", {Fuse("2", "qel_NONE"), FuseCurve("F1", "100")}, {}},
        TDeviceCase{"LogOffNotGivenWithConvInd1",
                    {Fuse("1", "Qel_none"), FuseCurve("F1", "100")},
                    {Line1 + "Log offset (0) failed test: Must be greater than (0)"}},
        TDeviceCase{"UnknownCharacteristic",
                    {LibImportTest::Key("PROT_CB_MCB", "MCB", "\"\",0.4,Type Z,6000,0.9,2,Qel_none"),
                     FuseCurve("MCB", "32")},
                    {Line1 + "Type of characteristic must be one of the following values: Type B, Type C, Type D"}},
        TDeviceCase{"CurveOfThreeFields",
                    {Fuse("2", "Qel_none"), "MP_GeneralProt,F1,100"},
                    {Line2 + "Not enough fields for a protection device curve record."}},
        TDeviceCase{"TwoPoints",
                    {Fuse("2", "Qel_none"), FuseCurve("F1", "100", 2)},
                    {Line2 + "There must be at least 3 points."}},
        TDeviceCase{"FiftyOnePoints", {Fuse("2", "Qel_none"), FuseCurve("F1", "100", 51)}, {Line2 + "Only 50 are allowed."}},
        TDeviceCase{"NoCurve", {Fuse("2", "Qel_none")}, {Line1 + "There must be at least one curve for this protection device."}},
        TDeviceCase{"NPointHuge", {Fuse("2", "Qel_none"), "MP_GeneralProt,F1,100,1000000000,1,1"},
                    {Line2 + "Incorrect number of multi-point fields."}},
        TDeviceCase{"CurveOfAnotherKind",
                    {Fuse("2", "Qel_none"), FuseCurve("F1", "100"), Stage("F1", "S1", "MS_PickupDevice", "C1")},
                    {Line3 + "A key of this kind (F1) takes no \"MS_Stage\" records."}}));

INSTANTIATE_TEST_SUITE_P(
    Relays, LibImpDeviceKindsTest,
    ::testing::Values(
        TDeviceCase{"EarthOnlyWithTwoElements",
                    {RelayIec("0", "0,1,2", ",,,,,,,,1,1,0.5,2.5,0.05,0.05,1,0.025")},
                    {Line1 + "Just the earth indicator (EarthInd=1) is set. Number of elements (2) failed test: Must "
                             "be Equal to (1)"}},
        TDeviceCase{"DirectionalWithoutPolarisation",
                    {RelayIec("0", IecPhaseOnly.section(',', 0, 10), IecPhaseOnly.section(',', 11), "1,0")},
                    {Line1 + "Polarisation voltage (0) failed test: Must be between or equal to"}},
        TDeviceCase{"UserCurveWithoutK",
                    {RelayIec("4", "1,0,3,0,1,0.5,2.5,0.05,0.05,1,0.025", ",,,,,,,")},
                    {Line1 + "Curve constant [Ph_K] (0) failed test: Must be greater than (0)"}},
        TDeviceCase{"SingleCurveAtHalf",
                    {LibImportTest::Key("RELAY_SingleTM", "S1", "\"\",1,0,1,0,,0.5,2,0.1,0.05,1,0.05,2,Qel_none"),
                     "MP_TMCurve,S1,0.5,3,2,10,5,2,20,0.05"},
                    {Line1 + "Time multiplier for the relay's time multiplier curve must be set to 1."}},
        TDeviceCase{"SameTimeMultiplierTwice",
                    {LibImportTest::Key("RELAY_MultipleTM", "M1", "\"\",1,0,1,0,,0.5,2,0.1,2,Qel_none"),
                     "MP_TMCurve,M1,0.5,3,2,10,5,2,20,0.05", "MP_TMCurve,M1,0.5,3,2,10,5,2,20,0.05"},
                    {Line1 + "Duplicate time multiplier curve(0.5)."}},
        TDeviceCase{"EquationOf81Characters",
                    {LibImportTest::Key("RELAY_EQU", "E1",
                                        "\"\",1.1,20,1,0,1,0,,0.5,2.5,0.05,0.05,1,0.025,\"TS*0.14/(M^0.02-1)" +
                                            QString("+0").repeated(31) + "0\"")},
                    {Line1 + "Equation: 81 characters; an equation holds at most 80."}},
        TDeviceCase{"CurveOfAnIecRelay",
                    {RelayIec("0", IecPhaseOnly.section(',', 0, 10), IecPhaseOnly.section(',', 11)),
                     "MP_TMCurve,R1,1,3,2,10,5,2,20,0.05"},
                    {Line2 + "A key of this kind (R1) takes no \"MP_TMCurve\" records."}}));

INSTANTIATE_TEST_SUITE_P(
    MultiStage, LibImpDeviceKindsTest,
    ::testing::Values(
        TDeviceCase{"ReleaseType3", {TripUnit("TU1", "3"), Stage("TU1", "LT", "MS_PickupBCM", "LT"), DtCurve("TU1", "LT", "LT")},
                    {Line1 + "Type of release (3) failed test: Must be between or equal to (0) and (2)"}},
        TDeviceCase{"StagesPickingUpEachOther",
                    {MsRelay(), Stage("M1", "A", "B", "CA"), DtCurve("M1", "A", "CA"), Stage("M1", "B", "A", "CB"),
                     DtCurve("M1", "B", "CB")},
                    {Line1 + "A circular reference of stage pick-ups has been detected."}},
        TDeviceCase{"StagePickingUpItself",
                    {MsRelay(), Stage("M1", "A", "A", "CA"), DtCurve("M1", "A", "CA")},
                    {Line2 + "Stage \"A\": Current pick-up (1) failed test: Must not be Equal to itself (1)"}},
        TDeviceCase{"SoleStageThatCanBeDisabled",
                    {MsRelay(), Stage("M1", "A", "MS_PickupDevice", "CA", "True"), DtCurve("M1", "A", "CA")},
                    {Line1 + "CanBeDisabled has been set True for stage called A: This is the only stage of the "
                             "protection device it belongs to: CanBeDisabled must be set False."}},
        TDeviceCase{"PickupThatCanBeDisabled",
                    {MsRelay(), Stage("M1", "A", "MS_PickupDevice", "CA", "True"), DtCurve("M1", "A", "CA"),
                     Stage("M1", "B", "A", "CB"), DtCurve("M1", "B", "CB")},
                    {Line1 + "CanBeDisabled has been set True for stage called A: This stage is used as the pickup for "
                             "other stages of the protection device it belongs to: CanBeDisabled must be set False."}},
        TDeviceCase{"FiftyOnePointCurve",
                    {MsRelay(), Stage("M1", "A", "MS_PickupDevice", "CA"),
                     "MS_CurveMP,M1,A,CA,2,,51,1,1," + TimeEI},
                    {Line3 + "Number of points (51)exceeds maximum (50)",
                     Line3 + "Incorrect setting type (51). Expected: \"MultiRange\", \"EqualInterval\", \"Continuous\", "
                             "\"Uneven\", \"Label\" or \"Fixed\""}},
        TDeviceCase{"HugeCurvePointCount",
                    {MsRelay(), Stage("M1", "A", "MS_PickupDevice", "CA"),
                     "MS_CurveMP,M1,A,CA,2,,1000000000,1,1," + TimeEI},
                    {Line3 + "Number of points (1000000000)exceeds maximum (50)"}},
        TDeviceCase{"CurrentSettingOfAnotherStagesCurve",
                    {MsRelay(), Stage("M1", "A", "MS_PickupDevice", "CA"), DtCurve("M1", "A", "CA"),
                     Stage("M1", "B", "A", "CB"), DtCurve("M1", "B", "CB"),
                     "MS_CurveCurrentSetting,M1,A,CB," + SettingEI},
                    {Line6 + "Curve this current setting belongs to ( CB) does not exist."}},
        TDeviceCase{"DefaultMultiplierNotAmongThem",
                    {TripUnit("TU1", "0"), "TU_BcmList,TU1,In,3,3,1,2,4", Stage("TU1", "LT", "MS_PickupBCM", "LT"),
                     DtCurve("TU1", "LT", "LT")},
                    {Line1 + "BCMDefaultValue failed test: Please ensure it is one of the base current multiplier values"}},
        TDeviceCase{"RatingListShort",
                    {TripUnit("TU1", "1"), "TU_RatingList,TU1,5,63,100", Stage("TU1", "LT", "MS_PickupDevice", "LT"),
                     DtCurve("TU1", "LT", "LT")},
                    {Line2 + "Delimited string for rating collection does not contain enough fields."}},
        TDeviceCase{"UnevenSettingFromZero",
                    {MsRelay(), Stage("M1", "A", "MS_PickupDevice", "CA", "False", "\"Uneven\",1,\"I\",False,3,0,1,2"),
                     DtCurve("M1", "A", "CA")},
                    {Line2 + "Stage \"A\": setting value (0) failed test: Must be greater than (0)"}}));

INSTANTIATE_TEST_SUITE_P(
    Breakers, LibImpDeviceKindsTest,
    ::testing::Values(
        TDeviceCase{"TwoPoles",
                    QStringList{Breaker("2"), Combination("0", "Main", "Phase")} + ElectronicUnit("TU1"),
                    {Line1 + "Number of Poles (2) failed test: Must be between or equal to (3) and (4)"}},
        TDeviceCase{"NamesInOtherCase",
                    QStringList{Breaker(), Combination("0", "Main", "Phase"), Combination("0", "MAIN", "phase")} +
                        ElectronicUnit("TU1"),
                    {Line3 + "Circuit breaker called B1 already has a trip unit with this name (MAIN) and description "
                             "(phase combination."}},
        TDeviceCase{"ReleaseNamingAFuse",
                    {Breaker(), Combination("0", "Main", "Phase", "F1"), Fuse("2", "Qel_none"), FuseCurve("F1", "100")},
                    {Line1 + "The phase and earth release mechanism for the trip unit called Main of circuit breaker B1 "
                             "cannot be located. At least one of the releases must be defined."}},
        TDeviceCase{"IdTaken",
                    QStringList{Breaker(), Combination("0", "A", "a"), Combination("0", "B", "b"),
                                Combination("0", "C", "c"), Combination("2", "D", "d")} +
                        ElectronicUnit("TU1"),
                    {Line5 + "Circuit breaker called B1 already has a trip unit with this ID (2)."}}));

// The objects and rows of read keys.
class LibImpDeviceKeysTest : public LibImportTest {
protected:
  // The key of that name the last import read.
  template <typename Kind> Kind &KeyNamed(const QString &name) {
    for (int i = 0; i < Importer->KeyCount(); ++i)
      if (Importer->Key(i).KeyName() == name)
        if (auto *key = dynamic_cast<Kind *>(&Importer->Key(i)))
          return *key;
    throw std::runtime_error("no such key: " + name.toStdString());
  }
  // Values of the rows of a key by record number: "column=value" for the columns asked.
  QStringList RowValues(int keyId, const QStringList &columns) const {
    TTable t(TDatabase(LibFolder), QStringLiteral("Lib_LD.DB"));
    t.Open();
    t.SetRange({keyId, 1, 0}, {keyId, 1, 32767});
    QStringList rows;
    for (t.First(); !t.Eof(); t.Next()) {
      QStringList values{t.FieldByName("RECNUMBER").AsString()};
      for (const QString &column : columns)
        values << column + "=" + (t.FieldByName(column).IsNull() ? QStringLiteral("null") : t.FieldByName(column).AsString());
      rows << values.join(' ');
    }
    return rows;
  }
};

TEST_F(LibImpDeviceKeysTest, CurvesAreWrittenInAscendingRating) {
  ASSERT_TRUE(ImportRecords({Fuse("2", "Qel_none"), FuseCurve("F1", "200"), FuseCurve("F1", "63"), FuseCurve("F1", "100")})
                  .Written);
  EXPECT_EQ(RowValues(KeyIdOf(11, "F1"), {"INTVAL1", "REALVAL1"}),
            QStringList({"0 INTVAL1=3 REALVAL1=null", "1 INTVAL1=null REALVAL1=63", "2 INTVAL1=null REALVAL1=100",
                         "3 INTVAL1=null REALVAL1=200"}));
}

TEST_F(LibImpDeviceKeysTest, MiniatureBreakerWithoutCharacteristicWritesNone) {
  ASSERT_TRUE(ImportRecords({LibImportTest::Key("PROT_CB_MCB", "MCB", "\"\",0.4,,6000,0.9,2,Qel_none"),
                             FuseCurve("MCB", "32")})
                  .Written);
  EXPECT_EQ(RowValues(KeyIdOf(11, "MCB"), {"INTVAL3"}).value(0), "0 INTVAL3=null");
  ASSERT_TRUE(ImportRecords({LibImportTest::Key("PROT_CB_MCB", "MCB2", "\"\",0.4,type c,6000,0.9,2,Qel_none"),
                             FuseCurve("MCB2", "32")})
                  .Written);
  EXPECT_EQ(RowValues(KeyIdOf(11, "MCB2"), {"INTVAL3"}).value(0), "0 INTVAL3=2") << "Type C by its catalogue id";
}

// The standard curve's constants whatever the file says; an element that is not there writes
// zeros.
TEST_F(LibImpDeviceKeysTest, IecRelaysWriteTheStandardConstants) {
  ASSERT_TRUE(ImportRecords({RelayIec("2", "1,0,3,1,1,0.5,2.5,0.05,0.05,1,0.025", "5,5,0.1,0.8,0.1,0.1,1,0.1")}).Written)
      << Memo.join('\n').toStdString();
  const QStringList columns{"REALVAL2", "REALVAL3", "REALVAL4", "REALVAL5", "REALVAL14", "REALVAL15", "REALVAL16",
                            "REALVAL17", "REALVAL18", "REALVAL19"};
  EXPECT_EQ(RowValues(KeyIdOf(11, "R1"), columns).value(0),
            "0 REALVAL2=80 REALVAL3=2 REALVAL4=0 REALVAL5=0 REALVAL14=0 REALVAL15=0 REALVAL16=0 REALVAL17=0 "
            "REALVAL18=0 REALVAL19=0");
}

// 0.5 + 0.25 k up to 2.5.
TEST(SettingGrid, MinimumPlusWholeIntervalsWithinTheRange) {
  const std::pair<double, bool> cases[] = {{0.5, true},  {1.25, true}, {2.5, true},         {1.3, false},
                                           {2.75, false}, {0.25, false}, {1.2500001, true}, {0.75, true}};
  for (const auto &[value, on] : cases)
    EXPECT_EQ(IsOnSettingGrid(value, 0.5, 2.5, 0.25), on) << value;
}

TEST_F(LibImpDeviceKeysTest, NameplateRatingsInKvaAndVoltsGiveKilovolts) {
  ASSERT_TRUE(Import(WriteImport({Nameplate("1200", "300")}), false).Validated) << Memo.join('\n').toStdString();
  const auto &key = KeyNamed<TLibImpKey_Tx>("NP");
  EXPECT_DOUBLE_EQ(key.GetWindingRatedKV(1), 11);
  EXPECT_DOUBLE_EQ(key.GetWindingRatedKV(2), 0.4);
  EXPECT_EQ(key.GetWindingType(1), 3);
  EXPECT_EQ(key.GetWindingType(2), 1);
}

// A key of three windings written over by one of two keeps no third winding row, and the next
// import of the same key finds nothing to change.
TEST_F(LibImpDeviceKeysTest, FewerWindingsLeaveNoOldWindingRow) {
  ASSERT_TRUE(ImportRecords({LibImportTest::Key("Transformer", "T1", "2,3,1.7,0.5,,,", 7, 1), Wdg("T1", 1, 132, 1, 0),
                             Wdg("T1", 2, 33, 1, 0), Wdg("T1", 3, 11, 3, 30)})
                  .Written);
  ASSERT_EQ(RowValues(7, {}).size(), 4);
  const QStringList two{LibImportTest::Key("Transformer", "T1", "2,2,1.7,0.5,0,0,0", 7, 1), Wdg("T1", 1, 132, 1, 0),
                        Wdg("T1", 2, 33, 3, 0)};
  ExistingAnswers = {TReplaceExistingAnswer::Yes};
  ASSERT_TRUE(ImportRecords(two).Written) << Memo.join('\n').toStdString();
  EXPECT_EQ(Asked, QStringList({"T1"}));
  EXPECT_TRUE(Importer->Key(0).Differences().contains("Number of windings: New value = 2: Old value = 3"));
  EXPECT_EQ(RowValues(7, {"INTVAL1", "REALVAL2"}),
            QStringList({"0 INTVAL1=2 REALVAL2=0.5", "1 INTVAL1=1 REALVAL2=132", "2 INTVAL1=3 REALVAL2=33"}));
  Asked.clear();
  ASSERT_TRUE(ImportRecords(two).Written);
  EXPECT_TRUE(Asked.isEmpty());
  EXPECT_FALSE(Importer->Key(0).ToBeWritten);
}

// The stored key has curves of 100 A and 200 A, the file 100 A and 250 A.
TEST_F(LibImpDeviceKeysTest, AStoredCurveTheFileLacksIsNamed) {
  const QString key = LibImportTest::Key("Fuse", "F1", "\"\",0.4,2,Qel_none", 8, 1);
  ASSERT_TRUE(ImportRecords({key, FuseCurve("F1", "100"), FuseCurve("F1", "200")}).Written);
  ImportRecords({key, FuseCurve("F1", "100"), FuseCurve("F1", "250")});
  EXPECT_EQ(Asked, QStringList({"F1"}));
  const QStringList differences = Importer->Key(0).Differences();
  EXPECT_TRUE(differences.contains("Input collection does not contain a 200A rated curve")) << differences.join('\n').toStdString();
  EXPECT_FALSE(differences.join('\n').contains("250")) << "the counts are equal: no line for the new curve";
}

TEST_F(LibImpDeviceKeysTest, RelaysBefore391HaveNoInterlockFields) {
  const QString file = WriteFile({"\"KAVRO LIBRARY IMPORT FILE\",\"KAVRO V3.9.0\",01/01/2026",
                                  LibImportTest::Key("RELAY_MultiStage", "M1", "\"\",True,False,7.5,2,True,12"),
                                  Stage("M1", "A", "MS_PickupDevice", "CA", "False", "\"EqualInterval\",1,0.5,2.5,0.05"),
                                  "MS_CurveDT,M1,A,CA,\"EqualInterval\",0.1,0.05,1,0.05"});
  ASSERT_TRUE(Import(file).Written) << Memo.join('\n').toStdString();
  const auto &relay = static_cast<const TMsDevice_Relay &>(KeyNamed<TLibImpKey_RelMs>("M1").GetDevice());
  EXPECT_FLOAT_EQ(relay.DeviceRating, 7.5);
  EXPECT_EQ(relay.NumberOfElements, 2);
  EXPECT_TRUE(relay.Directional);
  EXPECT_FLOAT_EQ(relay.PolarisationVoltage, 12);
  EXPECT_TRUE(relay.InterlockedStages);
  EXPECT_FALSE(relay.InterlockingCanBeChanged);
}

TEST_F(LibImpDeviceKeysTest, StandardCurvesIgnoreTheirConstantFields) {
  ASSERT_TRUE(ImportRecords({MsRelay(), Stage("M1", "A", "MS_PickupDevice", "VI"), "MS_CurveIECVI,M1,A,VI,1.1,20,5,5," + TimeEI})
                  .Written)
      << Memo.join('\n').toStdString();
  auto &curve = static_cast<TCurve_Iec &>(KeyNamed<TLibImpKey_RelMs>("M1").GetDevice().GetStage(0)->GetCurve(0)->Curve());
  EXPECT_EQ(curve.TypeCode(), ctIecVI);
  EXPECT_FLOAT_EQ(curve.Alpha(), 1);
  EXPECT_FLOAT_EQ(curve.Beta(), 13.5);
}

TEST_F(LibImpDeviceKeysTest, AnEleventhStageIsARecordError) {
  QStringList records{MsRelay()};
  for (int n = 1; n <= 11; ++n) {
    const QString stage = QStringLiteral("S%1").arg(n);
    records << Stage("M1", stage, "MS_PickupDevice", stage);
  }
  EXPECT_FALSE(ImportRecords(records).Loaded);
  EXPECT_TRUE(MemoHas("Error on line (12): Number of stages (11) must be between 1 and 10")) << Memo.join('\n').toStdString();
}

// Combinations given id 0 take the next id above every id the breaker holds.
TEST_F(LibImpDeviceKeysTest, CombinationIdsOf0TakeTheNextFree) {
  const std::pair<QStringList, QList<int>> cases[] = {{{"0", "0", "0"}, {1, 2, 3}}, {{"1", "5", "0"}, {1, 5, 6}}};
  for (const auto &[ids, expected] : cases) {
    QStringList records{Breaker()};
    for (int i = 0; i < ids.size(); ++i)
      records << Combination(ids[i], QStringLiteral("C%1").arg(i), "d");
    ASSERT_TRUE(Import(WriteImport(records + ElectronicUnit("TU1")), false).Loaded) << Memo.join('\n').toStdString();
    const TCbTripUnitColl &combinations = KeyNamed<TLibImpKey_SW>("B1").Breaker().TripUnits;
    QList<int> given;
    for (int i = 0; i < ids.size(); ++i)
      given << combinations.GetItem(combinations.IndexOfNames(QStringLiteral("C%1").arg(i), "d"))->Id;
    EXPECT_EQ(given, expected) << ids.join(',').toStdString();
  }
}

TEST_F(LibImpDeviceKeysTest, BreakersBefore392IncludeTheOpeningTime) {
  const QString file = WriteFile({"\"KAVRO LIBRARY IMPORT FILE\",\"KAVRO V3.9.1\",01/01/2026",
                                  LibImportTest::Key("CB_Air", "B1", "\"\",0.4,1600,3,True,50"),
                                  LibImportTest::Key("CB_Oil", "B2", "\"\",11,630,3,True,50,False")});
  ASSERT_TRUE(Import(file, false).Loaded) << Memo.join('\n').toStdString();
  EXPECT_TRUE(KeyNamed<TLibImpKey_SW>("B1").Breaker().CurvesIncludeOpeningTime);
  EXPECT_TRUE(KeyNamed<TLibImpKey_SW>("B2").Breaker().CurvesIncludeOpeningTime) << "field 15 is not read before 3.9.2";
}

// Each kind's key line of the hand-written file, one field short: the line's error, nothing
// written.
TEST_F(LibImpDeviceKeysTest, KeyLinesOneFieldShortAreLineErrors) {
  QFile source(QString::fromLatin1(sourcepaths::ImportData()) + "/library_kinds.csv");
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QStringList keywords{"Transformer", "TransformerNameplate", "Fuse",      "PROT_CB_MCB",      "ARC",
                             "PROT_CB_IR",  "PROT_CB_DAR",          "PROT_CB_MCCB", "RELAY_IEC",     "RELAY_EQU",
                             "RELAY_SingleTM", "RELAY_MultipleTM",  "RELAY_MultiStage", "TU_MultiStage", "CB_Air"};
  QStringList lines;
  for (const QByteArray &line : source.readAll().split('\n'))
    lines << QString::fromLatin1(line).trimmed();
  int tried = 0;
  for (const QString &keyword : keywords) {
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(keyword + ","); });
    ASSERT_NE(found, lines.end()) << keyword.toStdString();
    ++tried;
    const TStages stages = ImportRecords({found->left(found->lastIndexOf(','))});
    EXPECT_FALSE(stages.Written) << keyword.toStdString();
    EXPECT_TRUE(std::any_of(Memo.begin(), Memo.end(), [](const QString &l) { return l.startsWith("Error on line (1): "); }))
        << keyword.toStdString() << "\n" << Memo.join('\n').toStdString();
    EXPECT_EQ(KeyRows().size(), 1) << keyword.toStdString();
  }
  EXPECT_EQ(tried, keywords.size());
}

}  // namespace device_keys_test
