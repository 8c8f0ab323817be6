#include "library/shared/ManufacturerList.h"

#include "foundation/BlobRoutines.h"
#include "library/core/LibraryTables.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/CatalogueFixture.h"


namespace {

QStringList ManufacturerNames(const TManufacturerList &list) {
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    names << list.GetItem(i).Name;
  return names;
}

} // namespace

class ManufacturerListTest : public CatalogueTest {
protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteCatalogue("11\t1\t7\tbeta,Beta Wires,beta.png\n"
                   "11\t1\t3\tAlpha,Alpha Fuses,\n"
                   "11\t1\t9\tGamma Co,Gamma Company Limited,g.png\n"
                   "11\t2\t4\tNot a manufacturer,other context,\n"
                   "110\t3\t3\tAlpha\n110\t3\t9\tGamma\n110\t5\t7\tbeta\n");
    const TDatabase db(Root());
    db.CreateTable("Lib_LD.DB", LibraryDataTableSchema());
    Data = std::make_unique<TTable>(db, "Lib_LD.DB");
    Data->Open();
    Data->Append();
  }
  void TearDown() override {
    Data.reset();
    CatalogueTest::TearDown();
  }
  std::unique_ptr<TTable> Data;
};

TEST_F(ManufacturerListTest, AKindWithoutSubListLoadsAllAndAFuseOnlyItsOwn) {
  TManufacturerList list;
  list.Load(2, 0); // a line
  EXPECT_EQ(ManufacturerNames(list), QStringList({"Alpha", "Gamma Co", "beta"})); // ordinal order
  EXPECT_EQ(list.GetItem(1).Description, "Gamma Company Limited");
  list.Load(11, 11); // a fuse: sub-list 3
  EXPECT_EQ(ManufacturerNames(list), QStringList({"Alpha", "Gamma Co"}));
  EXPECT_EQ(list.GetBitmapPathName(0), QString());
  EXPECT_EQ(list.GetBitmapPathName(1), Folders::ProgramFolder() + "/ManufacturerBitmaps/g.png");
  EXPECT_THROW(list.GetItem(2), EManufacturerList);
  list.Load(3, 0);
  EXPECT_EQ(ManufacturerNames(list), QStringList({"beta"}));
}

TEST_F(ManufacturerListTest, SubListsByKindAndVariant) {
  const int cases[][3] = {{3, 7, 5},  {6, 1, 7},   {6, 6, 13}, {11, 400, 1}, {11, 11, 3}, {11, 14, 2},
                          {11, 13, 4}, {11, 16, 6}, {11, 18, 10}, {6, 0, -170162}, {2, 0, -170162}};
  for (const auto &c : cases)
    EXPECT_EQ(GetManufacturerContext(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

TEST_F(ManufacturerListTest, NamesRoundTripThroughTheDataRow) {
  TManufacturerList list;
  list.Load(2, 0);
  QString name;
  list.GetNameFromRecord(*Data, name);
  EXPECT_TRUE(name.isEmpty());

  list.SetRecordFromName(*Data, "GAMMA co"); // letter case does not matter
  EXPECT_EQ(Data->FieldByName("REALVAL30").AsInteger(), 9);
  list.GetNameFromRecord(*Data, name);
  EXPECT_EQ(name, "Gamma Co");

  list.SetRecordFromName(*Data, "Somebody Else");
  EXPECT_EQ(Data->FieldByName("REALVAL30").AsInteger(), UnlistedManufacturer);
  list.GetNameFromRecord(*Data, name);
  EXPECT_EQ(name, "Somebody Else");

  const QByteArray blob = Data->FieldByName("EXTRADATA1").AsBytes();
  list.SetRecordFromName(*Data, "  ");
  EXPECT_TRUE(Data->FieldByName("REALVAL30").IsNull());
  EXPECT_EQ(Data->FieldByName("EXTRADATA1").AsBytes(), blob);

  Data->FieldByName("REALVAL30").SetAsInteger(7);
  list.Load(11, 11); // beta is not a fuse maker
  list.GetNameFromRecord(*Data, name);
  EXPECT_EQ(name, "Value not recognised");
}

TEST_F(ManufacturerListTest, NamesEqualButForCaseFailTheLoad) {
  WriteCatalogue("11\t1\t1\tDelta,,\n11\t1\t2\tDELTA,,\n");
  TManufacturerList list;
  EXPECT_THROW(list.Load(2, 0), EManufacturerList);
}
