#include "harmonics/core/HarmonicData.h"

#include "foundation/BlobRoutines.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/Throws.h"
#include "tests/support/LibraryDataRow.h"

#include <cmath>
#include <functional>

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

// A library data row whose spectrum a test sets.
class HarmonicDataTest : public LibraryDataRowTest {
protected:
  void SetBlob(const QByteArray &blob) { LibraryDataRowTest::SetBlob("EXTRADATA1", blob); }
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


TEST(HarmonicSpectrumTest, EntryChecksRefuseValuesOutOfRangeInOrder) {
  THarmonicData_CI ci;
  THarmonicData_MV mv;
  const struct {
    const char *Text; // empty: accepted
    std::function<void()> Run;
  } cases[] = {
      {"Harmonic number [1] must be greater than 1.", [&] { ci.AddEntry(1, 1, 0); }},
      {"", [&] { ci.AddEntry(1.5f, 1, 0); }},
      {"", [&] { ci.AddEntry(50, 1, 0); }},
      {"Harmonic number [50.5] must be less than or equal to 50.", [&] { ci.AddEntry(50.5f, 1, 0); }},
      {"Harmonic number [NAN] must be greater than 1.", [&] { ci.AddEntry(std::nanf(""), 1, 0); }},
      // The harmonic is tested before the magnitude, the magnitude before the angle.
      {"Harmonic number [51] must be less than or equal to 50.", [&] { ci.AddEntry(51, -1, 400); }},
      {"Harmonic magnitude [-1] must be greater than or equal to 0.", [&] { ci.AddEntry(3, -1, 400); }},
      {"Harmonic angle [400] must be greater than or equal to -360 and less than or equal to 360.",
       [&] { ci.AddEntry(3, 0, 400); }},
      {"", [&] { ci.AddEntry(3, 0, -360); }},
      {"Harmonic number [1] must be greater than 1.", [&] { mv.AddEntry(1, 1, 0, 1, 0, 1, 0); }},
      // All three magnitudes come before the first angle.
      {"Harmonic magnitude [-3] must be greater than or equal to 0.", [&] { mv.AddEntry(2, 1, 999, 1, 0, -3, 0); }},
      {"Harmonic angle [-361] must be greater than or equal to -360 and less than or equal to 360.",
       [&] { mv.AddEntry(2, 1, 0, 1, -361, 1, 0); }},
      {"", [&] { mv.AddEntry(50, 1, 0, 1, 0, 1, 0); }},
  };
  for (const auto &c : cases) {
    const QString refusal = ExceptionText(c.Run);
    EXPECT_EQ(refusal.toUpper(), QString::fromUtf8(c.Text).toUpper());
  }
  EXPECT_EQ(ci.Count(), 3);
  EXPECT_EQ(mv.Count(), 1);
}

TEST(HarmonicSpectrumTest, DuplicateHarmonicsAreRefusedWithinTheFloatTolerance) {
  THarmonicData_CI ci;
  ci.AddEntry(5, 1, 0);
  EXPECT_EQ(ExceptionText([&] { ci.AddEntry(5, 2, 0); }),
            QStringLiteral("Harmonic number [5] has been specified. Duplicates are not allowed."));
  EXPECT_FALSE(ExceptionText([&] { ci.AddEntry(5.000001f, 2, 0); }).isEmpty());
  ci.AddEntry(5.01f, 2, 0);
  EXPECT_EQ(ci.Count(), 2);

  THarmonicData_MV mv;
  mv.AddEntry(7, 1, 0, 1, 0, 1, 0);
  EXPECT_EQ(ExceptionText([&] { mv.AddEntry(7, 2, 0, 2, 0, 2, 0); }),
            QStringLiteral("Harmonic number [7] has been specified. Duplicates are not allowed."));
}

TEST(HarmonicSpectrumTest, ChangeOntoAnotherEntrysHarmonicKeepsTheSpectrum) {
  THarmonicData_CI ci;
  ci.AddEntry(5, 1, 10);
  ci.AddEntry(7, 2, 20);
  const QByteArray before = ci.AsArray();
  EXPECT_FALSE(ExceptionText([&] { ci.ChangeEntry(1, 5, 3, 30); }).isEmpty());
  EXPECT_FALSE(ExceptionText([&] { ci.ChangeEntry(1, 7, -3, 30); }).isEmpty());
  EXPECT_THROW(ci.ChangeEntry(2, 9, 1, 0), EHarmonicData);
  EXPECT_EQ(ci.AsArray(), before);

  // A change that moves the entry keeps the order; one onto its own harmonic is allowed.
  ci.ChangeEntry(0, 9, 1, 10);
  ci.ChangeEntry(1, 9, 4, 40);
  EXPECT_EQ(ci.AsArray(), EntryCI(7, 2, 20) + EntryCI(9, 4, 40));
}

TEST(HarmonicSpectrumTest, TotalsAreTheRootOfTheSumOfSquaresOfEachPhase) {
  // The total harmonic distortion of IEC 61000-2-2: THD = sqrt(sum of Vh²), h = 2..50.
  THarmonicData_MV mv;
  mv.AddEntry(5, 3, 0, 1, 0, 0, 0);
  mv.AddEntry(7, 4, 0, 1, 0, 0, 0);
  mv.AddEntry(11, 0, 0, 1, 0, 0, 0);
  mv.AddEntry(13, 0, 0, 1, 0, 0, 0);
  EXPECT_FLOAT_EQ(mv.TotalL1(), 5);
  EXPECT_FLOAT_EQ(mv.TotalL2(), 2);
  EXPECT_FLOAT_EQ(mv.TotalL3(), 0);
  mv.Delete(0);
  EXPECT_FLOAT_EQ(mv.TotalL1(), 4);
  mv.ChangeEntry(0, 7, 12, 0, 1, 0, 5, 0);
  EXPECT_FLOAT_EQ(mv.TotalL1(), 12);
  EXPECT_FLOAT_EQ(mv.TotalL3(), 5);
  EXPECT_THROW(mv.Delete(3), EHarmonicData);
  mv.Clear();
  EXPECT_FLOAT_EQ(mv.TotalL1(), 0);
}

TEST(HarmonicSpectrumTest, TextAndDifferences) {
  const QChar saved = ListSeparator();
  SetListSeparator(u';');
  THarmonicData_CI ci;
  EXPECT_EQ(ci.GetAsText(), QStringLiteral("0"));
  ci.AddEntry(7, 0.25f, -30);
  ci.AddEntry(5, 1.5f, 12.345678f);
  EXPECT_EQ(ci.GetAsText(), QStringLiteral("2;5;1.5;12.346;7;0.25;-30"));
  THarmonicData_MV mv;
  mv.AddEntry(3, 1, 2, 3, 4, 5, 6);
  EXPECT_EQ(mv.GetAsText(), QStringLiteral("1;3;1;2;3;4;5;6"));
  SetListSeparator(saved);

  THarmonicData_CI same;
  same.AddEntry(5, 1.5f, 12.345678f);
  EXPECT_TRUE(ci.IsDifferent(same));
  same.AddEntry(7, 0.25f, -30);
  EXPECT_FALSE(ci.IsDifferent(same));
  same.ChangeEntry(1, 7, 0.25f, -31);
  EXPECT_TRUE(ci.IsDifferent(same));
  EXPECT_TRUE(ci.IsDifferent(mv));
}

TEST_F(HarmonicDataTest, EmptySpectrumIsSavedAsTheCountZero) {
  THarmonicData_CI spectrum;
  Row->Edit();
  spectrum.SaveToRecord(*Row);
  Row->Post();
  EXPECT_EQ(Row->FieldByName("EXTRADATA1").AsBytes(), QByteArray(4, '\0'));
  EXPECT_EQ(Row->FieldByName("VERSION").AsFloat(), 13);
}
