#include "studies/ResultSelection.h"

#include "foundation/BlobRoutines.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/CatalogueFixture.h"

#include <QDate>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A viewing-options table of network 5 with one row.
class ResultSelectionTest : public CatalogueTest {
protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    const TDatabase db(Root());
    db.CreateTable(QStringLiteral("VO000005.DB"), WorkingTableSchema(TNetworkTableKind::VO), true);
    Vo = std::make_unique<TTable>(db, QStringLiteral("VO000005.DB"));
    Vo->Open();
    Vo->Append();
    Vo->FieldByName(QStringLiteral("NETID")).SetAsInteger(5);
    Vo->FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
    Vo->Post();
  }
  void TearDown() override {
    Vo.reset();
    CatalogueTest::TearDown();
  }
  void Store(const QByteArray &blob, double version) {
    Vo->First();
    Vo->Edit();
    Vo->FieldByName(QStringLiteral("RES_SELECTION")).SetAsBytes(blob);
    Vo->FieldByName(QStringLiteral("VERSION")).SetAsFloat(version);
    Vo->Post();
  }
  TResultSelection Read() {
    Vo->First();
    TResultSelection s;
    s.LoadFromRecord(*Vo);
    return s;
  }
  void Save(const TResultSelection &s) {
    Vo->First();
    Vo->Edit();
    s.SaveToRecord(*Vo);
    Vo->Post();
  }
  static QByteArray NewLayout(int32_t storedLast, const std::vector<TResultItem> &items) {
    QByteArray blob;
    WriteIntegerToBlob(blob, storedLast, 0);
    int at = 4;
    for (const TResultItem &i : items) {
      at += WriteIntegerToBlob(blob, i.StudyKind, at);
      at += WriteIntegerToBlob(blob, i.ElementKind, at);
      at += WriteIntegerToBlob(blob, i.Item, at);
    }
    return blob;
  }
  std::unique_ptr<TTable> Vo;
};

TEST_F(ResultSelectionTest, EmptySelectionStoresMinusOneAloneAndReadsBackEmpty) {
  Save(TResultSelection());
  Vo->First();
  EXPECT_EQ(Vo->FieldByName(QStringLiteral("RES_SELECTION")).AsBytes(), QByteArray("\xff\xff\xff\xff", 4));
  EXPECT_EQ(Vo->FieldByName(QStringLiteral("VERSION")).AsFloat(), 13.0);
  EXPECT_EQ(Vo->FieldByName(QStringLiteral("RECDATE")).AsDateTime().date(), QDate::currentDate());
  TResultSelection s;
  s.Include(1, 2, 3);
  s.LoadFromRecord(*Vo);
  EXPECT_EQ(s.Count(), 0);
}

TEST_F(ResultSelectionTest, ItemsAreKeptOnceInOrderAndRoundTrip) {
  TResultSelection s;
  s.Include(4, 8, 2);
  s.Include(0, 3, 1);
  s.Include(4, 1, 7);
  EXPECT_EQ(s.Include(0, 3, 1), 0);
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(s.Item(0), (TResultItem{0, 3, 1}));
  EXPECT_EQ(s.Item(2), (TResultItem{4, 8, 2}));
  Save(s);
  const TResultSelection back = Read();
  EXPECT_FALSE(back.Differs(s));
  EXPECT_EQ(back.IndexOf(4, 1, 7), 1);
  EXPECT_EQ(back.IndexOf(4, 1, 8), -1);
}

TEST_F(ResultSelectionTest, OldLayoutIsReadAndSavedAgainInTheNewOne) {
  QByteArray old(TResultSelection::OldLayoutSize, '\0');
  old[690 * 1 + 30 * 0 + 0] = 1;  // study 1, busbars, item 1
  old[690 * 4 + 30 * 8 + 16] = 1; // study 4, element kind 8, item 17
  old[690 * 9 + 30 * 22 + 29] = 7; // the last item of the array
  Store(old, 7);
  const TResultSelection s = Read();
  ASSERT_EQ(s.Count(), 2); // the old load-flow machine item 17 is gone
  EXPECT_EQ(s.Item(0), (TResultItem{1, 0, 1}));
  EXPECT_EQ(s.Item(1), (TResultItem{9, 22, 30}));
  Save(s);
  Vo->First();
  EXPECT_EQ(Vo->FieldByName(QStringLiteral("VERSION")).AsFloat(), 13.0);
  EXPECT_EQ(Vo->FieldByName(QStringLiteral("RES_SELECTION")).AsBytes().size(), 4 + 2 * 12);
  EXPECT_FALSE(Read().Differs(s));
}

TEST_F(ResultSelectionTest, DamagedOrOldRowsAreReadByTheirRules) {
  const std::vector<TResultItem> two{{4, 8, 17}, {4, 8, 3}};
  struct Case {
    const char *Name;
    QByteArray Blob;
    double Version;
    int Expected;
  } cases[] = {
      {"version 9 drops (4, 8, 17)", NewLayout(1, two), 9, 1},
      {"version 10 keeps it", NewLayout(1, two), 10, 2},
      {"count larger than the blob holds", NewLayout(5, two), 13, 0},
      {"count far beyond any blob", NewLayout(0x7fffffff, two), 13, 0},
      {"negative count", NewLayout(-7, two), 13, 0},
      {"shorter than the count itself", QByteArray("\x01\x00", 2), 13, 0},
      {"old layout one byte short", QByteArray(TResultSelection::OldLayoutSize - 1, '\1'), 7, 0},
  };
  for (const Case &c : cases) {
    Store(c.Blob, c.Version);
    EXPECT_EQ(Read().Count(), c.Expected) << c.Name;
  }
}

TEST_F(ResultSelectionTest, EditingOperations) {
  TResultSelection s;
  s.Include(1, 0, 1);
  s.Include(1, 0, 4);
  s.Include(1, 3, 1);
  s.Include(0, 2, 5);
  TResultSelection before;
  before.Assign(s);
  s.Toggle(1, 0, 9);
  s.Toggle(1, 0, 9);
  EXPECT_FALSE(s.Differs(before));

  s.Toggle(1, 3, 1);
  EXPECT_TRUE(s.Differs(before));
  EXPECT_FALSE(s.ElementDataDiffers(before)); // only a study item changed
  s.Toggle(0, 2, 6);
  EXPECT_TRUE(s.ElementDataDiffers(before));

  EXPECT_EQ(s.RemoveKind(1, 0), 2);
  EXPECT_FALSE(s.Contains(1, 0, 4));
}

TEST_F(ResultSelectionTest, DefaultsComeFromTheCatalogue) {
  // Type 6000: context 13000 + study kind, number element kind * 100 + item.
  WriteCatalogue("6000\t13001\t102\tbusbar voltage\n"
                 "6000\t13001\t803\tmachine power\n"
                 "6000\t13002\t101\tfault current\n"
                 "6001\t13001\t104\tnot a default\n");
  TResultSelection s;
  s.Include(1, 1, 9);
  s.Include(1, 8, 1);
  s.ResetKindToDefaults(1, 1);
  EXPECT_TRUE(s.Contains(1, 1, 2));
  EXPECT_FALSE(s.Contains(1, 1, 9));
  EXPECT_TRUE(s.Contains(1, 8, 1)); // another element kind stays
  EXPECT_FALSE(s.Contains(1, 8, 3));
  s.ResetToDefaults();
  EXPECT_EQ(s.Items(), (std::vector<TResultItem>{{1, 1, 2}, {1, 8, 3}, {2, 1, 1}}));
}

// The catalogue the build ships names and labels every default load-flow item.
TEST_F(ResultSelectionTest, ShippedCatalogueLabelsTheDefaultLoadFlowItems) {
  FreeMessageTable();
  QFile::remove(GetConfigurationFolder() + MessagesTableName);
  ASSERT_TRUE(InstallMessageCatalogue());
  TResultSelection s;
  s.ResetToDefaults();
  EXPECT_TRUE(s.Contains(1, 1, 1)); // busbar voltages at least
  for (const TResultItem &i : s.Items()) {
    const int context = 13000 + i.StudyKind;
    const int number = 100 * i.ElementKind + i.Item;
    SCOPED_TRACE(testing::Message() << context << "/" << number);
    EXPECT_FALSE(GetMessageText(6, context, number).startsWith("Undefined"));
    EXPECT_LE(GetMessageText(60, context, number).size(), 10);
  }
}

} // namespace
