#include "protection/settings/ProtSettingWord.h"

#include "office/MSWord.h"
#include "platform/officefiles/WordDocument.h"
#include "platform/officefiles/ZipPackage.h"
#include "tests/support/SettingReportFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class ProtSettingWordTest : public SettingReportTest {
protected:
  static QString Templates() { return QCoreApplication::applicationDirPath() + "/../data/templates/"; }
  // The devices stored with study 1, loaded for the report.
  std::unique_ptr<TProtDevSettingColl> Report(const TProtDevSettingColl::TDeviceKeys &keys) {
    AddSetup(State, 1, QStringLiteral("Settings"), {{"EXTRADATA1", TProtDevSettingColl::BlobOfKeys(keys)}}, 104);
    auto devices = std::make_unique<TProtDevSettingColl>(Net, 1, State);
    devices->LoadForReport();
    return devices;
  }
  const TProtSettingSheetNames Names{"Nets", "Grid", "Base", "Settings"};
};

TEST_F(ProtSettingWordTest, SheetsFillTheBookmarksAndARelaysSheetKeepsItsDirectionRowOnlyWhenDirectional) {
  const auto devices = Report({{tcProtectionDevice, 30}, {tcProtectionDevice, 31}, {tcProtectionDevice, 33}, {tcSwitch, 22}});
  ASSERT_EQ(devices->Count(), 4);
  TMSWord word;
  word.SetShowOnDestroy(false);
  std::vector<int> saved;
  const QString path = PublishProtSettingSheets(word, *devices, Templates(), Names, {},
                                                [&saved](int AIndex) { saved.push_back(AIndex); });
  ASSERT_FALSE(path.isEmpty());
  EXPECT_EQ(saved, std::vector<int>{0});
  EXPECT_EQ(word.DocumentCount(), 1); // the tables document closed

  const QString xml = QString::fromUtf8(TZipPackage::Read(path).Part(QStringLiteral("word/document.xml")));
  for (const char *value : {">Nets<", ">Grid<", ">Base<", ">Settings<", ">Quarnel<"})
    EXPECT_TRUE(xml.contains(QLatin1String(value))) << value;
  // Two busbars (BB1, BB4), a Heading 1 each; one directional relay (R31), one direction row.
  EXPECT_EQ(xml.count(QStringLiteral("w:val=\"Heading1\"")), 2);
  EXPECT_EQ(xml.count(QStringLiteral("Direction Indicator:")), 1);

  // In report order R30, R31, then ACB22 and F33: the sheets are the document's tables 1 to 4.
  const std::unique_ptr<TWordDocument> document = TWordDocument::Open(path);
  const TWordTable r30 = document->Table(1), r31 = document->Table(2);
  EXPECT_EQ(r31.CellText(4, 2), "Reverse");
  EXPECT_EQ(r31.CellText(4, 4), "45.5");
  EXPECT_EQ(r31.CellText(6, 1), "PS (pu): 1.25, TM (pu): 0.1");
  EXPECT_EQ(r30.CellText(3, 2), "200/5");
  EXPECT_EQ(r30.CellText(5, 1), "N/A");
  EXPECT_EQ(document->Table(4).CellText(3, 2), "100 A");
}

TEST_F(ProtSettingWordTest, ThirtyOneDevicesAreSavedAfterTheFirstAndTheThirtyFirst) {
  TProtDevSettingColl::TDeviceKeys keys;
  for (int seqNo = 100; seqNo < 131; ++seqNo) {
    Device(seqNo, QString("F%1").arg(seqNo), 11, 4, 6, {{"REALVAL1", 63.0}});
    keys.emplace_back(tcProtectionDevice, seqNo);
  }
  const auto devices = Report(keys);
  ASSERT_EQ(devices->Count(), 31);
  TMSWord word;
  word.SetShowOnDestroy(false);
  std::vector<int> saved;
  PublishProtSettingSheets(word, *devices, Templates(), Names, {}, [&saved](int AIndex) { saved.push_back(AIndex); });
  EXPECT_EQ(saved, (std::vector<int>{0, 30}));
}

} // namespace
