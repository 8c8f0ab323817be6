#include "harmonics/core/HarmonicData.h"

#include "foundation/BlobRoutines.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

namespace {

QByteArray EntryCI(float harmonic, float magnitude, float angle) {
  QByteArray e;
  WriteSingleToBlob(e, harmonic, 0);
  WriteSingleToBlob(e, magnitude, 4);
  WriteSingleToBlob(e, angle, 8);
  return e;
}

QByteArray EntryMV(int32_t harmonic, float l1) {
  QByteArray e(28, '\0');
  WriteIntegerToBlob(e, harmonic, 0);
  WriteSingleToBlob(e, l1, 4);
  return e;
}

QByteArray Spectrum(int32_t count, const std::vector<QByteArray> &entries) {
  QByteArray blob;
  WriteIntegerToBlob(blob, count, 0);
  for (const QByteArray &e : entries)
    blob += e;
  return blob;
}

// A library data table with one row whose spectrum a test sets.
class HarmonicDataTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    TDatabase(Root()).CreateTable("Lib_LD.DB", LibraryDataTableSchema());
    Row = std::make_unique<TTable>(TDatabase(Root()), "Lib_LD.DB");
    Row->Open();
    Row->Append();
    Row->FieldByName("KEYID").SetAsInteger(1);
    Row->FieldByName("KEYVERSION").SetAsInteger(1);
    Row->FieldByName("RECNUMBER").SetAsInteger(0);
    Row->Post();
  }
  void TearDown() override {
    Row.reset();
    TempEnvTest::TearDown();
  }
  void SetBlob(const QByteArray &blob) {
    Row->Edit();
    Row->FieldByName("EXTRADATA1").SetAsBytes(blob);
    Row->Post();
  }
  std::unique_ptr<TTable> Row;
};

} // namespace

TEST_F(HarmonicDataTest, CurrentSpectrumIsReadInHarmonicOrder) {
  SetBlob(Spectrum(3, {EntryCI(7, 0.1f, 30), EntryCI(5, 0.2f, -10), EntryCI(11, 0.05f, 0)}));
  THarmonicData_CI spectrum;
  spectrum.LoadFromRecord(*Row);
  ASSERT_EQ(spectrum.Count(), 3);
  EXPECT_EQ(spectrum.AsArray(), EntryCI(5, 0.2f, -10) + EntryCI(7, 0.1f, 30) + EntryCI(11, 0.05f, 0));
  EXPECT_THROW(spectrum.GetItem(3), EHarmonicData);
}

TEST_F(HarmonicDataTest, EmptyBlobGivesAnEmptySpectrumAndADamagedOneIsRefused) {
  THarmonicData_MV spectrum;
  SetBlob(QByteArray());
  spectrum.LoadFromRecord(*Row);
  EXPECT_EQ(spectrum.Count(), 0);

  const struct {
    const char *Name;
    QByteArray Blob;
  } damaged[] = {
      {"count beyond the entries", Spectrum(2, {EntryMV(5, 1)})},
      {"negative count", Spectrum(-1, {})},
      {"cut entry", Spectrum(1, {EntryMV(5, 1).left(27)})},
  };
  for (const auto &c : damaged) {
    SCOPED_TRACE(c.Name);
    SetBlob(c.Blob);
    EXPECT_THROW(spectrum.LoadFromRecord(*Row), EHarmonicData);
    EXPECT_EQ(spectrum.Count(), 0);
  }
}

TEST_F(HarmonicDataTest, SavedSpectrumReadsBackTheSameWithVersion13) {
  const QByteArray blob = Spectrum(2, {EntryMV(3, 3), EntryMV(5, 4)});
  SetBlob(blob);
  THarmonicData_MV spectrum;
  spectrum.LoadFromRecord(*Row);
  Row->Edit();
  Row->FieldByName("EXTRADATA1").Clear();
  spectrum.SaveToRecord(*Row);
  Row->Post();
  EXPECT_EQ(Row->FieldByName("EXTRADATA1").AsBytes(), blob);
  EXPECT_EQ(Row->FieldByName("VERSION").AsFloat(), 13);
}
