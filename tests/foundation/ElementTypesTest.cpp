#include "foundation/ElementTypes.h"
#include "foundation/MachineCable.h"

#include "netdb/core/NetworkTableSet.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

struct TypeNameCase {
  int Code;
  int Variant;
  const char *Name;
};

void PrintTo(const TypeNameCase &c, std::ostream *os) { *os << c.Code << "/" << c.Variant; }

class ElementTypeNameTest : public ::testing::TestWithParam<TypeNameCase> {};

TEST_P(ElementTypeNameTest, NamesTheKind) {
  EXPECT_EQ(ElementTypeName(GetParam().Code, GetParam().Variant), GetParam().Name);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ElementTypeNameTest,
    ::testing::Values(TypeNameCase{1, 0, "Busbar"}, TypeNameCase{2, 7, "Transmission Line"},
                      TypeNameCase{4, 3, "3wdg Transformer"}, TypeNameCase{4, 0, "Transformer"},
                      TypeNameCase{6, 5, "SF6 Circuit Breaker"}, TypeNameCase{6, 7, "Switch"},
                      TypeNameCase{7, 2, "Induction Generator"},
                      TypeNameCase{8, 10, "Grid Infeed"}, TypeNameCase{8, 3, "Synchronous Machine"},
                      TypeNameCase{11, 400, "Relay"}, TypeNameCase{11, 4000, "Relay"},
                      TypeNameCase{11, 20, "Protection Device"},
                      TypeNameCase{11, 18, "Thermal-magnetic Trip Unit"},
                      TypeNameCase{14, 0, "Series Inductor"}, TypeNameCase{14, 3, "Series Element"},
                      TypeNameCase{19, 1, "Wind Speed Profile"},
                      TypeNameCase{21, 5, "Wind Turbine Model"},
                      TypeNameCase{42, 0, "Transformer Wdg.2"},
                      TypeNameCase{102, 1, "Measured Voltage Distortion"},
                      TypeNameCase{128, 0, "Text"},
                      TypeNameCase{202, 0, "Transmission Line, End 2"},
                      TypeNameCase{1401, 0, "Series Element, End 1"},
                      // nested codes
                      TypeNameCase{1795, 0, "Cable"}, TypeNameCase{2051, 0, "Cable"},
                      TypeNameCase{2052, 0, "Transformer"}, TypeNameCase{11011, 0, "Cable in Wdg.3"},
                      // codes without a name of their own
                      TypeNameCase{1001, 0, "Invalid typecode"},
                      TypeNameCase{2089, 0, "Invalid typecode"},
                      TypeNameCase{16, 0, "Invalid typecode"},
                      TypeNameCase{22, 0, "Invalid typecode"},
                      TypeNameCase{-1, 0, "Invalid typecode"}));

struct BaseCase {
  int Code;
  int Plain;       // flag clear
  int Transformer; // flag set
};

void PrintTo(const BaseCase &c, std::ostream *os) { *os << c.Code; }

class BaseTypecodeTest : public ::testing::TestWithParam<BaseCase> {};

TEST_P(BaseTypecodeTest, ReducesEndsAndWindings) {
  EXPECT_EQ(BaseTypecode(GetParam().Code, false), GetParam().Plain);
  EXPECT_EQ(BaseTypecode(GetParam().Code, true), GetParam().Transformer);
}

INSTANTIATE_TEST_SUITE_P(Codes, BaseTypecodeTest,
                         ::testing::Values(BaseCase{201, 2, 2}, BaseCase{302, 3, 3},
                                           BaseCase{1001, 10, 10}, BaseCase{1402, 14, 14},
                                           BaseCase{4101, 41, 41}, BaseCase{4302, 43, 43},
                                           BaseCase{4402, 44, 44}, BaseCase{41, 41, 4},
                                           BaseCase{43, 43, 4}, BaseCase{45, 45, 45},
                                           BaseCase{1795, 1795, 1795}, BaseCase{2, 2, 2},
                                           BaseCase{4303, 4303, 4303}));

TEST(ElementTypes, EndAndNestedCodesAreBuiltFromTheirParts) {
  EXPECT_EQ(EndTypecode(tcCable, 2), 302);
  EXPECT_EQ(EndTypecode(43, 1), 4301);
  EXPECT_EQ(NestedTypecode(tcInductionMachine, tcCable), 1795);
  EXPECT_EQ(NestedTypecode(44, tcCable), 11267);
}

struct KindCase {
  int Code;
  const char *Tag;
  const char *Xml;
};

void PrintTo(const KindCase &c, std::ostream *os) { *os << c.Code; }

class ElementKindNameTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ElementKindNameTest, NamesTheExportKind) {
  EXPECT_EQ(ElementKindTagName(GetParam().Code), GetParam().Tag);
  EXPECT_EQ(ElementKindXmlName(GetParam().Code), GetParam().Xml);
}

INSTANTIATE_TEST_SUITE_P(Codes, ElementKindNameTest,
                         ::testing::Values(KindCase{1, "Busbar", "busbar"},
                                           KindCase{5, "Tap", "tap_changer"},
                                           KindCase{6, "CB", "circuit_breaker"},
                                           KindCase{11, "ProtDevice", "protection_device"},
                                           KindCase{14, "Series", "series_element"},
                                           KindCase{22, "Grid", "grid_infeed"},
                                           KindCase{12, "Unknown", "Unknown"},
                                           KindCase{201, "Unknown", "Unknown"}));

TEST(ElementTypes, EveryTagNameReadsBackAsItsCode) {
  for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 22})
    EXPECT_EQ(TypecodeFromKindName(ElementKindTagName(code)), code) << code;
}

struct KindNameCase {
  const char *Name;
  int Code;
};

void PrintTo(const KindNameCase &c, std::ostream *os) { *os << '"' << c.Name << '"'; }

class TypecodeFromKindNameTest : public ::testing::TestWithParam<KindNameCase> {};

TEST_P(TypecodeFromKindNameTest, FindsTheCode) {
  EXPECT_EQ(TypecodeFromKindName(GetParam().Name), GetParam().Code);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TypecodeFromKindNameTest,
    ::testing::Values(KindNameCase{"cb_sf6", 6}, KindNameCase{"CB_RINGMAINUNIT", 6},
                      KindNameCase{"Grid", 22}, KindNameCase{"fuse", 11},
                      KindNameCase{"CurrentRelayMs", 11}, KindNameCase{"ARC", 11},
                      KindNameCase{"", 0}, KindNameCase{"Busbar ", 0},
                      KindNameCase{"tap_changer", 0}));

struct StudyCase {
  int Type;
  const char *Name;
};

void PrintTo(const StudyCase &c, std::ostream *os) { *os << c.Type; }

class StudyTypeNameTest : public ::testing::TestWithParam<StudyCase> {};

TEST_P(StudyTypeNameTest, NamesTheStudy) {
  EXPECT_EQ(StudyTypeName(GetParam().Type), GetParam().Name);
}

INSTANTIATE_TEST_SUITE_P(Types, StudyTypeNameTest,
                         ::testing::Values(StudyCase{0, "Element Data"}, StudyCase{1, "Loadflow"},
                                           StudyCase{5, "Protection Co-ordination"},
                                           StudyCase{7, "IEC 909"}, StudyCase{8, "G5/4"},
                                           StudyCase{9, "Arc Flash Risk Assessment"},
                                           StudyCase{103, "Make and Break Duty Analyser"},
                                           StudyCase{10, ""}, StudyCase{100, ""},
                                           StudyCase{-1, ""}));

TEST(ElementTypes, SimTypeCountsOnlyTheLowSevenBits) {
  const std::pair<int, const char *> cases[] = {{0, "AVR"},
                                                {130, "Wind Turbine + DFIG"},
                                                {128 + 5, "Wind Turbine"},
                                                {3, "Controlled Shunt"},
                                                {6, "Unknown SimType in CastSimType"},
                                                {127, "Unknown SimType in CastSimType"}};
  for (const auto &[type, name] : cases)
    EXPECT_EQ(CastSimType(type), name) << type;
}

TEST(ElementTypes, SwitchStatusIsOpenForEvenValuesExceptFour) {
  QList<int> open;
  for (int status = -2; status <= 17; ++status)
    if (IsSwitchStatusOpen(status))
      open.append(status);
  EXPECT_EQ(open, QList<int>({0, 2, 6, 8, 10, 12, 14}));
}

TEST(ElementTypes, TripUnitsAndCables) {
  EXPECT_FALSE(IsTripUnitSubclass(16));
  EXPECT_TRUE(IsTripUnitSubclass(17));
  EXPECT_TRUE(IsTripUnitSubclass(19));
  EXPECT_FALSE(IsTripUnitSubclass(20));
  EXPECT_TRUE(IsCableTypecode(3));
  EXPECT_FALSE(IsCableTypecode(301));
  EXPECT_FALSE(IsCableTypecode(1795));
}

struct ShuntCase {
  const char *Name;
  int ShuntType;
  double A, B;
  int Category;
};

void PrintTo(const ShuntCase &c, std::ostream *os) { *os << c.Name; }

class ShuntCategoryTest : public ::testing::TestWithParam<ShuntCase> {};

TEST_P(ShuntCategoryTest, DerivesTheCategory) {
  const ShuntCase &c = GetParam();
  EXPECT_EQ(ShuntCategoryFromPowers(c.ShuntType, c.A, c.B), c.Category);
}

INSTANTIATE_TEST_SUITE_P(
    Powers, ShuntCategoryTest,
    ::testing::Values(ShuntCase{"FixedType1", 1, 3, 4, 0}, ShuntCase{"FixedType8", 8, 0, 1, 0},
                      ShuntCase{"FixedType19", 19, 1, 0, 5}, ShuntCase{"FixedType22", 22, 0, 0, 5},
                      // types 9 to 13: a small reactive share decides
                      ShuntCase{"Type10Zero", 10, 0, 0, 3},
                      ShuntCase{"Type10Absorbing", 10, 1, -0.1, 1},
                      ShuntCase{"Type10Generating", 13, 1, 0.1, 2},
                      ShuntCase{"Type9Resistive", 9, 1, 0, 4},
                      ShuntCase{"Type11ReactiveOnlyNegative", 11, 0, -5, 1},
                      // q exactly at the 0.05 threshold (p = 0.99875) counts as at or above
                      ShuntCase{"Type12AtThreshold", 12, 0.99874921777190895, 0.05, 2},
                      // q = 0.0499998 is within 0.0005 per cent of 0.05: still at the threshold
                      ShuntCase{"Type12WithinTolerance", 12, 0.99874931, 0.0499998, 2},
                      ShuntCase{"Type12JustBelow", 12, 0.9987, 0.0499, 4},
                      // other types: a large share decides
                      ShuntCase{"Type15Zero", 15, 0, 0, 4},
                      ShuntCase{"Type14Reactive", 14, 0, 2, 1},
                      ShuntCase{"Type14Capacitive", 14, 0, -2, 2},
                      ShuntCase{"Type23Resistive", 23, 5, 0, 3},
                      ShuntCase{"Type18Mixed", 18, 3, 4, 4},
                      ShuntCase{"Type0AtThreshold", 0, 0.31224989991991992, 0.95, 1}));

TEST(ElementTypes, ZeroPadFillsOnlyShortTexts) {
  EXPECT_EQ(IntToStrZeroPad(17, 6), "000017");
  EXPECT_EQ(IntToStrZeroPad(1234567, 6), "1234567");
  EXPECT_EQ(IntToStrZeroPad(0, 0), "0");
  EXPECT_EQ(IntToStrZeroPad(-5, 4), "00-5");
}

TEST(ElementTypes, TableNamesOfANetwork) {
  EXPECT_EQ(WorkingTableName(TNetworkTableKind::NT, 17), "NT000017.DB");
  EXPECT_EQ(WorkingTableName(TNetworkTableKind::GR, 17), "GR000017.DB");
  EXPECT_EQ(WorkingTableName(TNetworkTableKind::TX, 900001), "TX900001.DB");
  EXPECT_EQ(WorkingTableName(TNetworkTableKind::VO, 1), "VO000001.DB");
  EXPECT_EQ(WorkingTableName(TNetworkTableKind::ED, 17, 3), "ED000017000003.DB");
  EXPECT_EQ(WorkingTableName(TNetworkTableKind::SR, 900001, 0), "SR900001000000.DB");
  EXPECT_EQ(MakeStateDataFileName("PD", "/work/cache", 17, 3), "/work/cache/PD000017000003.dat");
  EXPECT_EQ(MakeStateDataFileName("PD", "/work/cache/", 17, 3), "/work/cache/PD000017000003.dat");
  EXPECT_EQ(MakeStateDataFileName("PD", "", 1, 2), "PD000001000002.dat");
}

class NetworkDatabaseFilesTest : public TempEnvTest {};

TEST_F(NetworkDatabaseFilesTest, ListsOneTablePerKindInOrder) {
  QStringList files{"first"};
  ListNetworkDatabaseFiles(files, "/db/MyNets");
  EXPECT_EQ(files, QStringList({"first", "/db/MyNets_NT.DB", "/db/MyNets_GR.DB",
                                "/db/MyNets_TX.DB", "/db/MyNets_ED.DB", "/db/MyNets_SS.DB",
                                "/db/MyNets_SR.DB", "/db/MyNets_ER.DB", "/db/MyNets_VO.DB"}));
}

TEST_F(NetworkDatabaseFilesTest, ExistOnlyWhenEveryTableFileIsThere) {
  const QString base = Root() + "/MyNets";
  QStringList files;
  ListNetworkDatabaseFiles(files, base);
  EXPECT_FALSE(NetworkDatabaseFilesExist(base));
  for (const QString &f : files) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  EXPECT_TRUE(NetworkDatabaseFilesExist(base));

  QFile::remove(base + "_VO.DB");
  QDir().mkdir(base + "_VO.DB"); // a folder is not a table file
  EXPECT_FALSE(NetworkDatabaseFilesExist(base));
}

TEST_F(NetworkDatabaseFilesTest, AllFilesExistOfAnEmptyListIsTrue) {
  EXPECT_TRUE(AllFilesExist({}));
  EXPECT_FALSE(AllFilesExist({Root() + "/missing"}));
}

TEST(InductionMachineCable, OnlyAnOldGeneratorKeepsTheSynchronousMachinesCableCode) {
  const struct {
    bool Generator;
    double Version;
    bool HasOwn, HasLegacy;
    int Typecode;
  } cases[] = {
      {true, 5, false, true, 2051},    // saved before version 6 with the old code: kept
      {true, 5.99, false, true, 2051},
      {true, 5, true, true, 1795},     // its own code is looked for first
      {true, 5, false, false, 1795},   // no cable yet: a new one takes the machine's own code
      {true, 6, false, true, 1795},    // from version 6 on the old code is not the machine's
      {false, 5, false, true, 1795},   // a motor never held it
      {false, 5, true, false, 1795},
  };
  for (const auto &c : cases)
    EXPECT_EQ(InductionMachineCableTypecode(c.Generator, c.Version, c.HasOwn, c.HasLegacy), c.Typecode)
        << c.Generator << " " << c.Version << " " << c.HasOwn << c.HasLegacy;
}
