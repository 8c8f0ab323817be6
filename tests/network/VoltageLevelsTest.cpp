#include "netdb/core/NetworkTableSet.h"
#include "network/VoltageLevels.h"

#include "foundation/ElementTypes.h"
#include "office/foundation/qvRegistry.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/RecordedTrace.h"
#include "tests/support/WorkingTablesFixture.h"
#include "tests/support/Throws.h"

#include <QByteArray>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>
#include <gtest/gtest.h>

namespace {

constexpr int32_t Rgb(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

std::vector<double> Voltages(const TVoltageLevels &levels) {
  std::vector<double> v;
  for (int i = 0; i < levels.Count(); ++i)
    v.push_back(levels.GetLevel(i).Voltage);
  return v;
}

const QString LevelsKey = "SOFTWARE\\Qel Technology Ltd\\KAVRO\\VoltageLevels";

void WriteRegistryLevel(int n, double voltage, int32_t colour) {
  TqvRegistry reg(pkCurrentUser, raAll);
  ASSERT_TRUE(reg.OpenKey(LevelsKey + "\\Level" + QString::number(n), true));
  reg.WriteFloat("Voltage", voltage);
  reg.WriteInteger("Colour", colour);
  reg.CloseKey();
}

// A NET_IMAGE blob with the given count and levels; each level is 16 bytes.
QByteArray Blob(int32_t count, const std::vector<std::pair<double, int32_t>> &levels) {
  QByteArray blob(4 + 16 * int(levels.size()), '\0');
  qToLittleEndian(count, blob.data());
  for (size_t k = 0; k < levels.size(); ++k) {
    qToLittleEndian(levels[k].first, blob.data() + 4 + 16 * k);
    qToLittleEndian(levels[k].second, blob.data() + 12 + 16 * k);
  }
  return blob;
}

std::vector<std::pair<double, int32_t>> NumberedLevels(int count) {
  std::vector<std::pair<double, int32_t>> levels;
  for (int k = 0; k < count; ++k)
    levels.push_back({1.5 * (k + 1), 100 + k});
  return levels;
}

} // namespace

TEST(VoltageLevels, DefaultsAreTheTenStandardLevels) {
  const TVoltageLevels levels;
  const std::vector<std::pair<double, int32_t>> expected{
      {0.4, Rgb(0, 0, 0)},      {3.3, Rgb(128, 0, 0)},      {6.6, Rgb(255, 0, 0)},       {11.0, Rgb(255, 128, 0)},
      {33.0, Rgb(213, 213, 21)}, {66.0, Rgb(0, 255, 0)},     {132.0, Rgb(0, 0, 255)},     {275.0, Rgb(255, 128, 192)},
      {400.0, Rgb(128, 128, 128)}, {10000.0, Rgb(216, 216, 191)}};
  ASSERT_EQ(levels.Count(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_DOUBLE_EQ(levels.GetLevel(i).Voltage, expected[size_t(i)].first) << i;
    EXPECT_EQ(levels.GetLevel(i).Colour, expected[size_t(i)].second) << i;
  }
}

struct ColourCase {
  double Voltage;
  int Level;
};

class VoltageColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(VoltageColourTest, BusbarVoltageTakesTheColourOfItsLevel) {
  const TVoltageLevels levels;
  EXPECT_EQ(levels.ColourOfVoltage(GetParam().Voltage), levels.GetLevel(GetParam().Level).Colour);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, VoltageColourTest,
                         ::testing::Values(ColourCase{0.1, 0}, ColourCase{0.4, 0}, ColourCase{0.41, 1},
                                           ColourCase{11.0, 3}, ColourCase{11.00004, 3}, ColourCase{11.0001, 4},
                                           ColourCase{400.0, 8}, ColourCase{500.0, 9}, ColourCase{20000.0, 9}));

TEST(VoltageLevels, MovingLevelEightMovesLevelNineAndKeepsTheOrder) {
  TVoltageLevels levels;
  levels.SetLevelVoltage(8, 220);
  EXPECT_EQ(Voltages(levels), (std::vector<double>{0.4, 3.3, 6.6, 11, 33, 66, 132, 220, 275, 22000}));
  EXPECT_EQ(levels.GetLevel(7).Colour, Rgb(128, 128, 128));
  EXPECT_EQ(levels.GetLevel(8).Colour, Rgb(255, 128, 192));
  EXPECT_EQ(levels.GetLevel(9).Colour, Rgb(216, 216, 191));
}

TEST(VoltageLevels, AVoltageOfAnotherLevelIsRefusedAndNothingIsLost) {
  TVoltageLevels levels;
  EXPECT_EQ(ExceptionText([&] { levels.SetLevelVoltage(2, 11.0); }), "TVoltageLevels.SetLevelVoltage: Value already exists.");
  EXPECT_EQ(Voltages(levels), Voltages(TVoltageLevels()));
}

TEST(VoltageLevels, IndexOutsideTheTenLevelsIsRefused) {
  TVoltageLevels levels;
  for (int index : {-1, 10})
    EXPECT_EQ(ExceptionText([&] { levels.GetLevel(index); }),
              QString("TVoltageLevels.CheckIndex: Invalid item index (%1). Must be 0 to 9.").arg(index));
}

TEST(VoltageLevels, AddedLevelsStaySortedWithoutEqualVoltages) {
  TVoltageLevels levels;
  levels.Clear();
  levels.AddLevel(5, 33);
  levels.AddLevel(-7, 0.4);
  levels.AddLevel(9, 33.00001);
  ASSERT_EQ(Voltages(levels), (std::vector<double>{0.4, 33}));
  EXPECT_EQ(levels.GetLevel(0).Colour, 0);
  EXPECT_EQ(levels.GetLevel(1).Colour, 5);
  EXPECT_EQ(levels.IndexOfVoltage(33.00001), 1);
  EXPECT_EQ(levels.IndexOfVoltage(66), -1);
}

TEST(VoltageLevels, CaptureTellsChangesAndRestoresThem) {
  TVoltageLevels levels;
  EXPECT_FALSE(levels.IsModified());
  levels.Capture();
  levels.SetLevelColour(4, 77);
  levels.SetLevelVoltage(0, 0.415);
  EXPECT_TRUE(levels.IsModified());
  levels.Restore();
  EXPECT_FALSE(levels.IsModified());
  EXPECT_EQ(Voltages(levels), Voltages(TVoltageLevels()));
  EXPECT_EQ(levels.GetLevel(4).Colour, Rgb(213, 213, 21));

  levels.Clear();
  EXPECT_EQ(ExceptionText([&] { levels.Capture(); }), "TVoltageLevels.Capture: Invalid number of levels.");
  EXPECT_EQ(ExceptionText([&] { levels.Restore(); }), "TVoltageLevels.Restore: Invalid number of levels.");
}

class VoltageLevelsStoreTest : public WorkingTablesTest {
protected:
  void AddNetworkRecord(const QVariant &image) {
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net), {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NET_IMAGE", image}});
  }
  // The user's own levels, told apart from the defaults by level 0.
  void StoreUserLevels() {
    TVoltageLevels user;
    user.SetLevelVoltage(0, 0.415);
    user.SetLevelColour(0, 4242);
    user.SaveToRegistry();
  }
};

TEST_F(VoltageLevelsStoreTest, RegistryKeepsTheUsersLevels) {
  TVoltageLevels levels;
  levels.SetLevelVoltage(8, 220);
  levels.SetLevelColour(3, 1234);
  levels.SaveToRegistry();
  TVoltageLevels read;
  read.Clear();
  read.LoadFromRegistry();
  EXPECT_EQ(Voltages(read), Voltages(levels));
  EXPECT_EQ(read.GetLevel(3).Colour, 1234);
}

TEST_F(VoltageLevelsStoreTest, NoRegistryKeyGivesTheDefaults) {
  TVoltageLevels levels;
  levels.Clear();
  levels.LoadFromRegistry();
  EXPECT_EQ(Voltages(levels), Voltages(TVoltageLevels()));
}

TEST_F(VoltageLevelsStoreTest, FewRegistryLevelsAreMadeUpFromTheDefaults) {
  for (int n = 0; n < 5; ++n)
    WriteRegistryLevel(n, 1.0 + n, 10 + n);
  // A level whose voltage is kept as text is passed over.
  {
    TqvRegistry reg(pkCurrentUser, raAll);
    ASSERT_TRUE(reg.OpenKey(LevelsKey + "\\Level5", true));
    reg.WriteString("Voltage", "high");
    reg.WriteInteger("Colour", 1);
  }
  TVoltageLevels levels;
  levels.LoadFromRegistry();
  EXPECT_EQ(Voltages(levels), (std::vector<double>{0.4, 1, 2, 3, 3.3, 4, 5, 6.6, 11, 33}));
  EXPECT_EQ(levels.GetLevel(1).Colour, 10);
}

TEST_F(VoltageLevelsStoreTest, NetworkLevelsRoundTrip) {
  AddNetworkRecord(QVariant());
  TVoltageLevels levels;
  levels.SetLevelVoltage(8, 220);
  levels.SetLevelColour(0, 99);
  levels.SaveToNetwork(Net);
  TVoltageLevels read;
  read.LoadForNetwork(Net);
  EXPECT_EQ(Voltages(read), Voltages(levels));
  EXPECT_EQ(read.GetLevel(0).Colour, 99);

  TTable nt(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::NT, Net));
  nt.Open();
  EXPECT_EQ(nt.FieldByName("NET_IMAGE").AsBytes().size(), 4 + 16 * 10);
}

TEST_F(VoltageLevelsStoreTest, SavingWithoutNetworkRecordIsRefused) {
  EXPECT_EQ(ExceptionText([] { TVoltageLevels().SaveToNetwork(Net); }),
            "TVoltageLevels.SaveToNetwork: Unable to locate NT record.");
}

struct BlobCase {
  const char *Name;
  QByteArray Image;
  bool Stored; // true: the stored levels are read; false: the user's levels
};

void PrintTo(const BlobCase &c, std::ostream *os) { *os << c.Name; }

class NetworkBlobTest : public VoltageLevelsStoreTest, public ::testing::WithParamInterface<BlobCase> {};

TEST_P(NetworkBlobTest, OnlyExactlyTenWellFormedLevelsAreRead) {
  StoreUserLevels();
  AddNetworkRecord(GetParam().Image);
  TVoltageLevels levels;
  levels.LoadForNetwork(Net);
  ASSERT_EQ(levels.Count(), 10);
  if (GetParam().Stored) {
    EXPECT_DOUBLE_EQ(levels.GetLevel(0).Voltage, 1.5);
    EXPECT_DOUBLE_EQ(levels.GetLevel(9).Voltage, 15);
  } else {
    EXPECT_DOUBLE_EQ(levels.GetLevel(0).Voltage, 0.415);
    EXPECT_EQ(levels.GetLevel(0).Colour, 4242);
  }
}

QByteArray WithNanVoltage() {
  QByteArray blob = Blob(10, NumberedLevels(10));
  qToLittleEndian(std::numeric_limits<double>::quiet_NaN(), blob.data() + 4 + 16 * 3);
  return blob;
}

INSTANTIATE_TEST_SUITE_P(
    Images, NetworkBlobTest,
    ::testing::Values(BlobCase{"exactly ten", Blob(10, NumberedLevels(10)), true},
                      BlobCase{"empty", QByteArray(), false},
                      BlobCase{"count only", Blob(0, {}), false},
                      BlobCase{"nine levels sized for nine", Blob(9, NumberedLevels(9)), false},
                      BlobCase{"eleven levels sized for eleven", Blob(11, NumberedLevels(11)), false},
                      BlobCase{"count disagrees with size", Blob(10, NumberedLevels(9)), false},
                      BlobCase{"trailing byte", Blob(10, NumberedLevels(10)) + QByteArray(1, '\0'), false},
                      BlobCase{"negative count", Blob(-3, NumberedLevels(10)), false},
                      BlobCase{"voltage not a number", WithNanVoltage(), false}),
    [](const auto &info) {
      QString name = info.param.Name;
      return name.replace(' ', '_').toStdString();
    });

TEST_F(VoltageLevelsStoreTest, StoredLevelsAreSortedAndNegativeColoursCleared) {
  auto stored = NumberedLevels(10);
  std::swap(stored[0], stored[9]);
  stored[0].second = -5;
  AddNetworkRecord(Blob(10, stored));
  TVoltageLevels levels;
  levels.LoadForNetwork(Net);
  EXPECT_EQ(Voltages(levels), (std::vector<double>{1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12, 13.5, 15}));
  EXPECT_EQ(levels.GetLevel(9).Colour, 0);
}

TEST_F(VoltageLevelsStoreTest, MissingTableOrStrangeNameGivesTheUsersLevels) {
  StoreUserLevels();
  for (const QString &name : {QString("NT000099.DB"), QString("NT\" OR 1=1 --"), QString("../NT000012.DB")}) {
    TRecordedTrace trace;
    TVoltageLevels levels;
    levels.LoadFromTable(name);
    EXPECT_DOUBLE_EQ(levels.GetLevel(0).Voltage, 0.415) << name;
    EXPECT_TRUE(trace.Contains("TVoltageLevels.LoadFromNetworkTable: " + name)) << name;
  }
}

TEST_F(VoltageLevelsStoreTest, UnreadableNetworkImageIsTracedBeforeTheUsersLevelsAreTaken) {
  StoreUserLevels();
  AddNetworkRecord(Blob(9, NumberedLevels(9)));
  TRecordedTrace trace;
  TVoltageLevels levels;
  levels.LoadForNetwork(Net);
  EXPECT_DOUBLE_EQ(levels.GetLevel(0).Voltage, 0.415);
  ASSERT_EQ(trace.Lines().size(), 1) << trace.Lines().join("\n");
  EXPECT_TRUE(trace.Lines()[0].startsWith("TVoltageLevels.LoadFromNetworkTable: " + WorkingTableName(TNetworkTableKind::NT, Net) + ": "))
      << trace.Lines()[0];
  EXPECT_TRUE(trace.Lines()[0].endsWith("; the user's levels are used."));
}
