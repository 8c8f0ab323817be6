#include "protection/studies/coordination/ProtectionDataFile.h"

#include "engines/galdric/GaldricRecordFields.h"
#include "tests/support/ProtectionModuleFixture.h"
#include "tests/support/Throws.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>


namespace {

QByteArray FileBytes(const QString &name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString &name, const QByteArray &bytes) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

int32_t IntAt(const QByteArray &bytes, int at) {
  return int32_t(galdric::detail::GetWord(reinterpret_cast<const uint8_t *>(bytes.constData()) + at));
}

} // namespace

TEST_F(ProtectionModuleTest, AFileOfAnotherProgramRunIsNotValid) {
  StdRelay(1);
  LoadAndCheck();
  FreeModule();
  EXPECT_TRUE(TProtectionDataFile(Net, 0).IsValid());
  EXPECT_FALSE(TProtectionDataFile(Net, 0, MainWindowToken() ^ 1).IsValid());
  const QByteArray bytes = FileBytes(DataFileName());
  EXPECT_EQ(IntAt(bytes, 0), TProtectionDataFile::HeaderTag);
  EXPECT_EQ(uint32_t(IntAt(bytes, 4)), MainWindowToken());
}

TEST_F(ProtectionModuleTest, ALaterRunReplaysTheFileWithoutReadingTheDevicesOrCheckingAgain) {
  StdRelay(1);
  StdRelay(2);
  LoadAndCheck();
  FreeModule();
  Run->Loaded.clear();
  Run->Calls.clear();
  // The rows are no longer read: a device removed from them still reaches the engine.
  LoadAndCheck();
  EXPECT_EQ(LoadedSeqs(), (QStringList{"LoadStdRelay 1", "LoadStdRelay 2"}));
  EXPECT_FALSE(Run->Calls.contains("StabilityCheck"));
  EXPECT_TRUE(Module().StabilityPassed());
}

TEST_F(ProtectionModuleTest, ATripUnitOfKind18IsStoredAsKind17AndReplayedAsATripUnit) {
  const int32_t breakerKey = Key(60, 6);
  const int32_t unitKey = Key(61, 18);
  // Plain switches: the breakers of a breaker library key are checked against their key first.
  Element(tcSwitch, 7, {{"INTVAL3", 0}, {"INTVAL5", 1}, {"KEY1LIB", Lib}, {"KEY1CODE", breakerKey},
                        {"PARENTTC", tcLine}, {"PARENTSEQ", 1}});
  Device(1, 18, unitKey, {{"PARENTTC", tcSwitch}, {"PARENTSEQ", 7}});
  // A trip unit whose switch has no trip unit attached is passed over silently.
  Element(tcSwitch, 8, {{"INTVAL3", 0}, {"KEY1LIB", Lib}, {"KEY1CODE", breakerKey}});
  Device(2, 18, unitKey, {{"PARENTTC", tcSwitch}, {"PARENTSEQ", 8}});
  LoadAndCheck();
  FreeModule();
  EXPECT_EQ(IntAt(FileBytes(DataFileName()), 8), 17);
  Run->Loaded.clear();
  LoadAndCheck();
  EXPECT_EQ(LoadedSeqs(), QStringList{"LoadTripUnit 1"});
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(ProtectionModuleTest, AMultiPointRelayOnItsSecondCurveAloneStoresOneCurve) {
  const int32_t key = Key(50, 4000);
  CurveRows(50, 4000, {1, 2});
  // Stage bit 8 alone is the engine's second curve (64).
  Device(1, 4000, key, {{"INTVAL5", 8}, {"REALVAL6", 1.0}, {"REALVAL8", 2.0}});
  LoadAndCheck();
  FreeModule();
  ASSERT_EQ(Run->Loaded.size(), 1u);
  EXPECT_EQ(Run->Loaded[0].StageFlags, 64);
  EXPECT_FALSE(Run->Loaded[0].FirstCurve);
  EXPECT_TRUE(Run->Loaded[0].SecondCurve);
  EXPECT_EQ(FileBytes(DataFileName()).size(), 8 + 4 + 196 + 412 + 4 + TProtectionDataFile::TrailerSize);
  Run->Loaded.clear();
  LoadAndCheck();
  ASSERT_EQ(Run->Loaded.size(), 1u);
  EXPECT_FALSE(Run->Loaded[0].FirstCurve);
  EXPECT_TRUE(Run->Loaded[0].SecondCurve);
}

TEST_F(ProtectionModuleTest, AFileShortOfARecordFailsAfterTheReplayAndTheDevicesAreLoadedAfresh) {
  StdRelay(1);
  StdRelay(2);
  LoadAndCheck();
  FreeModule();
  // The trailer counts three standard relays where two were written.
  QByteArray bytes = FileBytes(DataFileName());
  bytes[bytes.size() - TProtectionDataFile::TrailerSize + 5] = 3;
  WriteBytes(DataFileName(), bytes);
  Run->Loaded.clear();
  Run->EnginesMade = 0;
  LoadAndCheck();
  EXPECT_EQ(LoadedSeqs(), (QStringList{"LoadStdRelay 1", "LoadStdRelay 2", "LoadStdRelay 1", "LoadStdRelay 2"}));
  EXPECT_EQ(Run->EnginesMade, 2) << "the engine that took part of the replay is freed";
  FreeModule();
  EXPECT_TRUE(TProtectionDataFile(Net, 0).IsValid());
  EXPECT_EQ(IntAt(FileBytes(DataFileName()), FileBytes(DataFileName()).size() - TProtectionDataFile::TrailerSize + 5), 2);
}

TEST_F(ProtectionModuleTest, ReplayRefusesDamagedEntries) {
  std::vector<uint8_t> head(8, 0);
  galdric::TStdRelayRec relay{};
  galdric::TProtLinkRec link{};
  relay.Head.LinkCount = 1;
  relay.Head.Links = &link;
  const auto withRelay = [&](uint32_t linkCount) {
    std::vector<uint8_t> bytes = head;
    const auto put = [&](uint32_t word) {
      uint8_t b[4];
      galdric::detail::PutWord(b, word);
      bytes.insert(bytes.end(), b, b + 4);
    };
    put(4);
    galdric::AppendRecord(relay, bytes);
    put(linkCount);
    return bytes;
  };
  TRecordingProtectionEngine engine(Run);
  const struct {
    const char *Case;
    std::vector<uint8_t> Bytes;
    const char *Says;
  } cases[] = {{"a huge link count", withRelay(0x7fffffffu), "a link block of 2147483647 links"},
               {"a negative link count", withRelay(0xffffffffu), "a link block of -1 links"},
               {"an unknown tag", [&] {
                  std::vector<uint8_t> bytes = head;
                  bytes.insert(bytes.end(), {9, 0, 0, 0});
                  return bytes;
                }(), "invalid subclass: 9"},
               {"no end", head, "the file ends early"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Case);
    const QString message = ThrownMessage<EProtectionDataFile>([&] { ReplayProtectionData(c.Bytes, engine); });
    EXPECT_TRUE(message.contains(QLatin1String(c.Says))) << message.toStdString();
  }
  EXPECT_TRUE(Run->Loaded.empty());
}

TEST_F(ProtectionModuleTest, ALinkInPlaceOfTheFileIsNeitherReadNorWrittenThrough) {
  StdRelay(1);
  LoadAndCheck();
  FreeModule();
  // A valid file elsewhere, linked to under the data file's name.
  const QString elsewhere = Root() + "/elsewhere.dat";
  ASSERT_TRUE(QFile::rename(DataFileName(), elsewhere));
  const QByteArray before = FileBytes(elsewhere);
  ASSERT_TRUE(QFile::link(elsewhere, DataFileName()));
  EXPECT_FALSE(TProtectionDataFile(Net, 0).IsValid());
  Run->Calls.clear();
  LoadAndCheck();
  EXPECT_TRUE(Run->Calls.contains("StabilityCheck")) << "loaded afresh";
  FreeModule();
  EXPECT_EQ(FileBytes(elsewhere), before);
  EXPECT_FALSE(QFileInfo(DataFileName()).isSymLink());
  EXPECT_TRUE(TProtectionDataFile(Net, 0).IsValid());
}
