#include "libraryforms/records/LibraryProtectionDevices.h"

#include "library/core/DosLibRecords.h"
#include "tests/support/DosRecordBytes.h"
#include "tests/support/LibraryFormFixture.h"

class LibraryProtectionFormTest : public LibraryFormTest {
protected:
  void SetUp() override {
    LibraryFormTest::SetUp();
    Library = OpenLibrary();
    Form = std::make_unique<TLibraryProtectionForm>();
    Form->SetLibrary(Library.get());
    Form->TypeCode = 11;
  }
  void TearDown() override {
    Form.reset();
    Library.reset();
    LibraryFormTest::TearDown();
  }
  std::unique_ptr<TLibDBTables> Library;
  std::unique_ptr<TLibraryProtectionForm> Form;
};

TEST_F(LibraryProtectionFormTest, TheSecondFuseOfANetworkTakesTheNextName) {
  TDosRecordBytes fuse(144);
  fuse.Int16(4, 7).Int16(6, 11).Int16(24, 11).Single(84, 100.0f).Int32(56, 2).Single(48, 100.0f).Single(88, 0.02f);
  ASSERT_TRUE(Form->ConvertDosDataRecord(TDosBytes(fuse.Bytes())));
  ASSERT_TRUE(Form->ConvertDosDataRecord(TDosBytes(fuse.Bytes())));
  Library->ApplyUpdates();
  EXPECT_EQ(KeyValue(2, "KEYNAME").toString(), "PD_FUSE001");
  EXPECT_EQ(KeyValue(3, "KEYNAME").toString(), "PD_FUSE002");
  EXPECT_EQ(KeyValue(3, "SUBCLASS").toInt(), 11);
  EXPECT_EQ(KeyValue(3, "TYPECODE").toInt(), 11);
  EXPECT_TRUE(KeyValue(3, "DOSLIBNAME").toString().isEmpty());
  // The main row and the curve row, written as converted rows are.
  EXPECT_EQ(DataValue(3, 1, "REALVAL1").toDouble(), 100.0);
  EXPECT_EQ(DataValue(3, 1, "INTVAL2").toInt(), 2);
  EXPECT_EQ(DataValue(3, 1, "VERSION").toDouble(), 8.0);
  EXPECT_EQ(DataValue(3, 1, "STATUS").toInt(), 1);
  EXPECT_EQ(DataValue(3, 1, "EXTRADATA1", 1).toByteArray().size(), 416);
  EXPECT_EQ(DataValue(3, 1, "REALVAL8", 1).toDouble(), double(0.02f));
  EXPECT_EQ(Form->DosDeviceClass(), 11);
}

TEST_F(LibraryProtectionFormTest, ADosLibraryDeviceKeepsItsOriginAndADamagedOneIsSkipped) {
  TDosKeyDescriptor relay{"XI01", 11, 0};
  TDosRecordBytes record;
  record.Single(36, 0.14f).Single(40, 0.02f).Single(64, 1).Single(68, 1).Single(76, 1).Single(80, 1);
  Form->DosDescription = "Old relay";
  ASSERT_TRUE(Form->ConvertDosLibRecord(relay, TDosBytes(record.Bytes()), TDosLibFile(QByteArray()), "ABC"));
  // A fuse whose chained curve claims 51 points.
  TDosKeyDescriptor fuse{"XF02", 11, 0};
  TDosRecordBytes main;
  main.Int32(32, 1).Int32(44, 1001).Link(1);
  const TDosLibFile file(DosLibFileBytes({TDosRecordBytes().Int32(4, 51)}));
  EXPECT_FALSE(Form->ConvertDosLibRecord(fuse, TDosBytes(main.Bytes()), file, "ABC"));
  Library->ApplyUpdates();

  EXPECT_EQ(KeyValue(2, "KEYNAME").toString(), "XI01");
  EXPECT_EQ(KeyValue(2, "DOSLIBNAME").toString(), "ABC");
  EXPECT_EQ(KeyValue(2, "DOSLIBKEY").toString(), "XI01");
  EXPECT_EQ(KeyValue(2, "DESCRIPTION").toString(), "Old relay");
  EXPECT_EQ(KeyValue(2, "SUBCLASS").toInt(), 4);
  EXPECT_EQ(DataValue(2, 1, "INTVAL2").toInt(), 0);
  // Nothing of the damaged fuse was written; the user was told which key and why.
  EXPECT_FALSE(KeyValue(3, "KEYNAME").isValid());
  EXPECT_EQ(StoredRows("LD"), 1);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("XF02"));
  EXPECT_TRUE(Boxes.Texts()[0].contains("51 points"));
}
