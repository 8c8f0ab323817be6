#include "network/Simulation.h"

#include "blox/core/RecObj.h"
#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QByteArray>
#include <QDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A record whose bytes are all different from those of any other record made here.
TRecObj Record(uint8_t seed) {
  TRecObj r;
  for (int i = 0; i < RecObjSize; ++i)
    r.Data()[i] = uint8_t(seed * 31 + i);
  return r;
}

// A header record as the editor keeps it: the record count is written only into the blob.
TRecObj HeaderRecord(uint8_t seed) {
  TRecObj r = Record(seed);
  r.WriteI4(SimRecordCountOffset, 0);
  return r;
}

// A model of n records, as the block-model editor hands it over.
std::unique_ptr<TqvBaseColl> Records(uint8_t seed, int n) {
  auto records = std::make_unique<TqvBaseColl>(4, NoMaximumItems);
  for (int i = 0; i < n; ++i)
    records->AddItem(std::make_unique<TRecObj>(i == 0 ? HeaderRecord(seed) : Record(uint8_t(seed + i))));
  return records;
}

int32_t IntAt(const QByteArray &blob, int offset) {
  return qFromLittleEndian<int32_t>(blob.constData() + offset);
}

QByteArray Int(int32_t v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

QByteArray Raw(const TRecObj &r) { return QByteArray(reinterpret_cast<const char *>(r.Data()), RecObjSize); }

// A header record that says the model has count records.
QByteArray Header(uint8_t seed, int32_t count) {
  TRecObj h = Record(seed);
  h.WriteI4(SimRecordCountOffset, count);
  return Raw(h);
}

constexpr double NewVersion = 11;
constexpr double OldVersion = 10;

} // namespace

TEST(Simulation, ModelsRoundTripByteForByte) {
  TSimulationColl models;
  models.AddFromRecords(Records(1, 3).get());
  models.AddFromRecords(Records(50, 1).get());
  models.AddFromRecords(nullptr);
  ASSERT_EQ(models.Count(), 2);

  const QByteArray blob = models.SaveToBytes();
  ASSERT_EQ(blob.size(), 4 + 4 * RecObjSize);
  EXPECT_EQ(IntAt(blob, 0), 2);
  EXPECT_EQ(IntAt(blob, 4 + SimRecordCountOffset), 3);
  EXPECT_EQ(IntAt(blob, 4 + 3 * RecObjSize + SimRecordCountOffset), 1);
  EXPECT_EQ(blob.mid(4 + RecObjSize, RecObjSize), Raw(Record(2)));

  TSimulationColl loaded;
  loaded.LoadFromBlob(blob, NewVersion, "EXTRADATA");
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.GetItem(0)->Count(), 3);
  EXPECT_EQ(loaded.GetItem(1)->Count(), 1);
  // The record count lives in the blob only; the records held are the editor's as they were.
  EXPECT_FALSE(loaded.GetItem(0)->Differs(*models.GetItem(0)));
  EXPECT_EQ(loaded.GetItem(0)->GetHeaderInt(SimRecordCountOffset), 0);
  EXPECT_EQ(loaded.SaveToBytes(), blob);
}

TEST(Simulation, OldSingleModelFormLoadsFromTheStartOfTheBlob) {
  const QByteArray blob = Raw(HeaderRecord(9)) + Raw(Record(10));
  TSimulationColl models;
  models.LoadFromBlob(blob, OldVersion, "EXTRADATA");
  ASSERT_EQ(models.Count(), 1);
  const TSimulation &model = *models.GetItem(0);
  ASSERT_EQ(model.Count(), 2);
  EXPECT_EQ(Raw(model.GetItem(0)), Raw(HeaderRecord(9)));
  EXPECT_EQ(Raw(model.GetItem(1)), Raw(Record(10)));

  // Written back, the model takes the newer form.
  TSimulationColl again;
  again.LoadFromBlob(models.SaveToBytes(), NewVersion, "EXTRADATA");
  ASSERT_EQ(again.Count(), 1);
  EXPECT_FALSE(again.GetItem(0)->Differs(model));

  TSimulation direct;
  int offset = 4;
  EXPECT_EQ(ThrownMessage<ESimulation>([&] { direct.LoadFromBlob(blob, OldVersion, "EXTRADATA", offset); }),
            "TSimulation.Load: Offset for old simulations must be zero.");
}

struct EmptyCase {
  const char *Name;
  QByteArray Blob;
  double Version;
};

void PrintTo(const EmptyCase &c, std::ostream *os) { *os << c.Name; }

class SimulationEmptyTest : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(SimulationEmptyTest, HoldsNoModel) {
  TSimulationColl models;
  models.AddFromRecords(Records(3, 1).get());
  models.LoadFromBlob(GetParam().Blob, GetParam().Version, "EXTRADATA");
  EXPECT_EQ(models.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Blobs, SimulationEmptyTest,
    ::testing::Values(EmptyCase{"empty", QByteArray(), NewVersion},
                      EmptyCase{"count only", Int(1), NewVersion},
                      EmptyCase{"count of five", Int(5) + QByteArray(5 * RecObjSize, '\1'), NewVersion},
                      EmptyCase{"count of zero", Int(0) + QByteArray(RecObjSize, '\1'), NewVersion},
                      EmptyCase{"old form shorter than a record", QByteArray(255, '\1'), OldVersion}));

struct DamagedCase {
  const char *Name;
  QByteArray Blob;
};

void PrintTo(const DamagedCase &c, std::ostream *os) { *os << c.Name; }

class SimulationDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(SimulationDamagedTest, IsRefusedWithAClearErrorAndAddsNoModel) {
  TSimulationColl models;
  const QString thrown =
      ThrownMessage<Exception>([&] { models.LoadFromBlob(GetParam().Blob, NewVersion, "EXTRADATA"); });
  EXPECT_TRUE(thrown.contains("EXTRADATA")) << thrown;
  EXPECT_TRUE(thrown.contains("Damaged blob")) << thrown;
  EXPECT_EQ(models.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Blobs, SimulationDamagedTest,
    ::testing::Values(DamagedCase{"more models than bytes", Int(2) + Header(1, 1)},
                      DamagedCase{"negative model count", Int(-1) + Header(1, 1)},
                      DamagedCase{"more records than bytes", Int(1) + Header(1, 3) + Raw(Record(2))},
                      DamagedCase{"second model cut short",
                                  Int(2) + Header(1, 1) + Header(2, 2) + Raw(Record(3)).left(100)},
                      DamagedCase{"header without records", Int(1) + Header(1, 0)}));

TEST(Simulation, HeaderFieldsOfTheModel) {
  TRecObj header = Record(0);
  std::memset(header.Data() + RecObjKeyNameOffset, 0, 13);
  std::memcpy(header.Data() + RecObjKeyNameOffset, "AVR\xE9type1", 9);
  header.WriteI4(SimTypeOffset, 0x1203);
  header.WriteI4(SimHeaderValueOffset, 77);
  header.WriteI4(SimHeaderInt1Offset, -5);
  TqvBaseColl records(1, NoMaximumItems);
  records.AddItem(std::make_unique<TRecObj>(header));
  TSimulation model;
  model.SetRecords(records);

  EXPECT_EQ(model.GetIdentifier(), QString::fromUtf8("AVR\u00E9type1"));
  EXPECT_EQ(model.GetSimType(), 3);
  EXPECT_EQ(model.GetHeaderValue(), 77);
  EXPECT_EQ(model.GetHeaderInt(SimHeaderInt1Offset), -5);
  model.SetLinkMode(130);
  EXPECT_EQ(model.GetItem(0).ReadI4(RecObjModelModeOffset), 2);

  TqvBaseColl out(1, NoMaximumItems);
  out.AddItem(std::make_unique<TRecObj>(Record(4)));
  model.CopyTo(out);
  ASSERT_EQ(out.Count(), 1);
  EXPECT_EQ(Raw(*static_cast<TRecObj *>(out.GetItem(0))), Raw(model.GetItem(0)));

  EXPECT_EQ(ThrownMessage<ESimulation>([&] { model.GetItem(1); }), "TSimulation.GetItem: Invalid ItemIndex (1)");
}

TEST(Simulation, EmptyModelHasNoHeader) {
  TSimulation model;
  EXPECT_EQ(model.GetIdentifier(), QString());
  EXPECT_EQ(model.GetHeaderValue(), std::nullopt);
  EXPECT_EQ(model.GetHeaderInt(SimHeaderInt2Offset), 0);
  EXPECT_EQ(ThrownMessage<ESimulation>([&] { model.GetSimType(); }), "TSimulation.GetSimType: Simulation is empty");
  // Saved without its header, the blob could not be read back.
  QByteArray blob;
  int offset = 0;
  EXPECT_THROW(model.SaveToBlob(blob, offset), ESimulation);
}

TEST(Simulation, ModelsDifferInOneByteOrInLength) {
  TSimulation a, b;
  a.SetRecords(*Records(7, 2));
  b.Assign(a);
  EXPECT_FALSE(a.Differs(b));

  TqvBaseColl changed(2, NoMaximumItems);
  b.CopyTo(changed);
  static_cast<TRecObj *>(changed.GetItem(1))->Data()[200] ^= 1;
  b.SetRecords(changed);
  EXPECT_TRUE(a.Differs(b));

  b.SetRecords(*Records(7, 1));
  EXPECT_TRUE(a.Differs(b));
}

class SimulationRowTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    QDir().mkpath(Root() + "/db");
    Db().CreateTable("ED000001000001.DB", WorkingTableSchema(TNetworkTableKind::ED));
  }
  TDatabase Db() const { return TDatabase(Root() + "/db"); }

  void AddRow(int seq, double version, const QByteArray &blob) {
    TTable t(Db(), "ED000001000001");
    t.Open();
    t.Append();
    t.FieldByName("NETID").SetAsInteger(1);
    t.FieldByName("STATEID").SetAsInteger(1);
    t.FieldByName("TYPECODE").SetAsInteger(tcSynchronousMachine);
    t.FieldByName("SEQNO").SetAsInteger(seq);
    t.FieldByName("PHASE").SetAsInteger(0);
    t.FieldByName("RECTYPE").SetAsInteger(0);
    t.FieldByName("VERSION").SetAsFloat(version);
    if (!blob.isNull())
      t.FieldByName("EXTRADATA").SetAsBytes(blob);
    t.Post();
  }
};

TEST_F(SimulationRowTest, ModelsAreReadFromAndWrittenToTheElementRow) {
  AddRow(1, OldVersion, Raw(HeaderRecord(1)) + Raw(Record(2)) + Raw(Record(3)));
  AddRow(2, NewVersion, Int(7));

  TTable t(Db(), "ED000001000001");
  t.Open();
  ASSERT_TRUE(t.Locate("SEQNO", {1}));
  TSimulationColl models;
  models.Load("EXTRADATA", t);
  ASSERT_EQ(models.Count(), 1);
  EXPECT_EQ(models.GetItem(0)->Count(), 3);

  // Saved into a newer row and read back.
  ASSERT_TRUE(t.Locate("SEQNO", {2}));
  t.Edit();
  models.Save(t.FieldByName("EXTRADATA"));
  t.Post();
  TSimulationColl again;
  again.Load("EXTRADATA", t);
  ASSERT_EQ(again.Count(), 1);
  EXPECT_FALSE(again.GetItem(0)->Differs(*models.GetItem(0)));

  // No model leaves the column empty rather than holding a count of 0.
  t.Edit();
  TSimulationColl().Save(t.FieldByName("EXTRADATA"));
  t.Post();
  EXPECT_EQ(t.FieldByName("EXTRADATA").BlobSize(), 0);
}
