/*
 * Checks how transformers held in DOS records become rows of library values, using records built
 * in memory. Helpers write fields at their byte offsets; the tests pack the records into a file
 * image, pass it in with a separate main record and compare the rows that come back. Library
 * records link by numbers counted from 1 and network records by indexes counted from 0, so the
 * same link value names different records in the two formats. Broken counts and links must end in
 * an exception.
 */
#include "libraryforms/records/DosTransformerRecords.h"

#include "tests/support/DosRecordBytes.h"

#include <gtest/gtest.h>

namespace {

// A winding record of a DOS library: MVA, kV, letter, angle, R, X, R0, X0 and the link on.
TDosRecordBytes LibWinding(float mva, float kv, char letter, float angle, float r, float x, float r0, float x0,
                           int32_t next = 0) {
  TDosRecordBytes w;
  // The cast to uchar keeps a letter above 127 from being sign-extended into a negative Int32.
  w.Single(0, mva).Single(4, kv).Int32(8, uchar(letter)).Single(12, angle).Single(16, r).Single(20, x);
  w.Single(24, r0).Single(28, x0).Link(next);
  return w;
}

// The main record of a DOS library transformer.
TDosRecordBytes LibMain(int32_t windings, int32_t firstLink, int32_t indicator = 2) {
  TDosRecordBytes main;
  main.Int32(32, indicator).Int32(36, windings).Link(firstLink);
  return main;
}

} // namespace

TEST(DosTransformerRecordsTest, WindingLettersAndSequenceData) {
  // The match is case-sensitive: 'G' gives 1 but 'g' gives 0, the code shared by whatever is not
  // one of the five symbols.
  const std::pair<char, int> letters[] = {{'G', 1}, {'Y', 2}, {'D', 3}, {'?', 4}, {'Z', 5},
                                          {'g', 0}, {'X', 0}, {'\0', 0}, {' ', 0}};
  for (const auto &[letter, code] : letters)
    EXPECT_EQ(DosWindingConnection(letter), code) << int(letter);
  // Code 3 needs both pairs, 2 means R and X without R0 and X0, and 1 means R and X are zero,
  // whatever R0 and X0 hold. The -3 case shows that a negative reactance still counts as data, so
  // a test for "greater than zero" would break it.
  const struct {
    double R, X, R0, X0;
    int Expected;
  } sequences[] = {{0.5, 3, 0.5, 3, 3}, {0, -3, 0, 1, 3}, {0.5, 3, 0, 0, 2},
                   {0, 0, 0.1, 0, 1}, {0, 0, 0, 0, 1},   {0, 0, 0.1, 2, 1}};
  for (const auto &s : sequences)
    EXPECT_EQ(DosWindingSequenceData(s.R, s.X, s.R0, s.X0), s.Expected) << s.R << " " << s.X << " " << s.R0;
}

TEST(DosTransformerRecordsTest, ALibraryTransformerIsReadAlongItsLinks) {
  TDosRecordBytes main = LibMain(2, 3, 5);
  QByteArray description = "TX 11/0.4 kV \xE9t\xE9  ";
  QByteArray bytes = main.Bytes();
  // The 18 bytes replace 18 bytes, so the record keeps its length and the fields at offsets 32 and
  // 36 stay in place. The trailing blanks must be gone from the description read back, and each E9
  // byte must come out as one accented letter.
  bytes.replace(0, description.size(), description);
  // Record 1 is another key's; the windings are records 3 and 2, linked in that order.
  const std::vector<TDosRecordBytes> records = {
      TDosRecordBytes(), LibWinding(1, 0.415f, 'G', 0, 0.5f, 2.96f, 0, 0),
      LibWinding(1, 11, 'D', 30, 0.5f, 2.96f, 0.5f, 2.96f, 2)};
  // Link 3 of the main record is index 2 of the vector, and its link 2 is index 1; index 0 is
  // never reached.
  const TDosLibFile file(DosLibFileBytes(records));
  const TDosBytes record(bytes);
  EXPECT_EQ(DosRecordDescription(record), QString::fromUtf8("TX 11/0.4 kV \u00e9t\u00e9"));
  const TDosTransformer t = ConvertDosTransformerLibRecord(record, file);
  EXPECT_EQ(t.Windings, 2);
  EXPECT_EQ(t.Main.RecNumber, 0);
  EXPECT_EQ(*t.Main.IntVal(1), 5);
  EXPECT_EQ(*t.Main.IntVal(2), 2);
  ASSERT_EQ(t.WindingRows.size(), 2u);
  // Rows are numbered in link order, not file order: the 'D' winding lies last in the file but
  // becomes row 1.
  const TLibDataValues &hv = t.WindingRows[0];
  EXPECT_EQ(hv.RecNumber, 1);
  EXPECT_EQ(*hv.IntVal(1), 3);
  EXPECT_EQ(*hv.RealVal(3), 30.0);
  EXPECT_EQ(*hv.IntVal(2), 3);
  const TLibDataValues &lv = t.WindingRows[1];
  EXPECT_EQ(lv.RecNumber, 2);
  EXPECT_EQ(*lv.IntVal(1), 1);
  // The singles are widened once: 0.415 stays the single's value, not the decimal's.
  EXPECT_EQ(*lv.RealVal(2), double(0.415f));
  EXPECT_EQ(*lv.RealVal(5), double(2.96f));
  // R0 and X0 of this winding are zero, so its sequence code is 2 where the other winding has 3.
  EXPECT_EQ(*lv.IntVal(2), 2);
  EXPECT_FALSE(lv.RealVal(8));
}

TEST(DosTransformerRecordsTest, ANetworkTransformerIsReadAlongItsRecordIndexes) {
  // Records 0 and 1 of the data file are other elements; the windings are 3, 2 and 4.
  std::vector<TDosRecordBytes> records(5, TDosRecordBytes(144));
  const auto winding = [](float mva, char letter, int32_t next) {
    TDosRecordBytes w(144);
    w.Single(40, mva).Single(44, 11).Int32(48, uchar(letter)).Single(52, -30).Single(56, 0.1f).Single(60, -0.2f);
    // The link is a plain Int32 at offset 140, holding a record index counted from 0.
    w.Int32(140, next);
    return w;
  };
  // The walk is 3, 2, 4, which gives 10, 20 and 30 MVA. The count of three ends it, so the 0 in
  // the last record is not followed to record 0.
  records[3] = winding(10, 'Y', 2);
  records[2] = winding(20, 'Z', 4);
  records[4] = winding(30, '?', 0);
  TDosRecordBytes main(144);
  // Offset 20 holds the number of windings, offset 28 the value expected in IntVal(1), and offset
  // 140 the index of the first winding.
  main.Int16(6, 4).Int32(20, 3).Int32(28, 1).Int32(140, 3);
  const TDosTransformer t = ConvertDosTransformerNetRecord(TDosBytes(main.Bytes()), TDosNetFile(DosLibFileBytes(records)));
  EXPECT_EQ(t.Windings, 3);
  EXPECT_EQ(*t.Main.IntVal(1), 1);
  ASSERT_EQ(t.WindingRows.size(), 3u);
  const double mva[] = {10, 20, 30};
  const int codes[] = {2, 5, 4};
  for (int w = 0; w < 3; ++w) {
    EXPECT_EQ(*t.WindingRows[size_t(w)].RealVal(1), mva[w]);
    EXPECT_EQ(*t.WindingRows[size_t(w)].IntVal(1), codes[w]);
    EXPECT_EQ(*t.WindingRows[size_t(w)].RealVal(3), -30.0);
    EXPECT_EQ(*t.WindingRows[size_t(w)].IntVal(2), 2);
  }
}

// A damaged transformer is refused whole: nothing of it is returned.
TEST(DosTransformerRecordsTest, ADamagedTransformerIsRefused) {
  // The first three rows have links that can be followed, so the winding count alone must cause
  // the refusal. The huge count must end in EDosLibRecord too, not in a failed allocation. In the
  // loop rows the links stay within the file: 1, 2, then 1 again for the third winding.
  const struct {
    const char *What;
    int32_t Windings;
    int32_t FirstLink;
    std::vector<int32_t> Links; // the link of each winding record of the file, in file order
  } cases[] = {
      {"one winding", 1, 1, {0, 0}},
      {"five windings", 5, 1, {2, 0}},
      {"a hundred million windings", 100000000, 1, {2, 0}},
      {"no first winding", 2, 0, {2, 0}},
      {"a link past the end", 3, 1, {2, 9}},
      {"a negative link", 2, 1, {-4, 0}},
      {"a two-record loop", 3, 1, {2, 1}},
      {"a record linking to itself", 2, 1, {1, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<TDosRecordBytes> records;
    for (int32_t link : c.Links)
      records.push_back(LibWinding(1, 11, 'D', 0, 0.5f, 3, 0.5f, 3, link));
    const TDosLibFile file(DosLibFileBytes(records));
    EXPECT_THROW(ConvertDosTransformerLibRecord(TDosBytes(LibMain(c.Windings, c.FirstLink).Bytes()), file),
                 EDosLibRecord);
  }
  // The network file too: a loop back to the first winding.
  std::vector<TDosRecordBytes> net(2, TDosRecordBytes(144));
  // Index 0 is a valid first winding here, so 0 cannot serve as an end mark; the third step, 0 to
  // 1 to 0, has to be recognised as a repeat.
  net[0].Int32(140, 1);
  net[1].Int32(140, 0);
  TDosRecordBytes main(144);
  main.Int32(20, 3).Int32(140, 0);
  EXPECT_THROW(ConvertDosTransformerNetRecord(TDosBytes(main.Bytes()), TDosNetFile(DosLibFileBytes(net))), EDosLibRecord);
  // 145 bytes is one record of 144 and one byte over, which the constructor itself refuses.
  EXPECT_THROW(TDosNetFile(QByteArray(145, '\0')), EDosLibRecord);
}
