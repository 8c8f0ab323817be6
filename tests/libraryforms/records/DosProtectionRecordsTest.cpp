/*
 * Checks how DOS protection records become device columns and curve blocks, for records of a
 * library and of a network. Each test places numbers at chosen bytes of a blank record, converts
 * it and compares columns and curves, often bit by bit, since single values have to be carried
 * over unchanged. Curves are read through linked records, where a link is a 1-based record number
 * in the file and 0 means none. Input that cannot be converted raises an exception, and for a
 * device it carries a number for the reason.
 */
#include "libraryforms/records/DosProtectionRecords.h"

#include "tests/support/DosRecordBytes.h"

#include <gtest/gtest.h>

namespace {

// The trailing value of a block as its four bytes.
uint32_t TrailingBits(const uint8_t (&trailing)[8]) {
  // Each byte is widened before it is shifted: as a plain int, a byte of 128 or more shifted by 24
  // would not fit. The lowest byte comes first.
  return uint32_t(trailing[0]) | (uint32_t(trailing[1]) << 8) | (uint32_t(trailing[2]) << 16) |
         (uint32_t(trailing[3]) << 24);
}

// A curve of 40 points over three linked records after the main one: x = 1 to 40,
// y = 101 to 140 and the trailing value 999. The first record holds the code, the count and
// x1 to x29 (values 2 to 30); the second x30 to x40 (values 0 to 10) and y1 to y20 (11 to
// 30); the third y21 to y40 (0 to 19) and the trailing value (20).
std::vector<TDosRecordBytes> FortyPointChain() {
  TDosRecordBytes main;
  main.Link(2);
  TDosRecordBytes first;
  // Value(n) lies at byte 4n, so the count at byte 4 takes place 1 and x1 follows in place 2.
  first.Value(0, 63.0f).Int32(4, 40).Link(3);
  for (int i = 1; i <= 29; ++i)
    first.Value(i + 1, float(i));
  TDosRecordBytes second;
  second.Link(4);
  for (int i = 30; i <= 40; ++i)
    second.Value(i - 30, float(i));
  for (int i = 1; i <= 20; ++i)
    second.Value(i + 10, float(100 + i));
  TDosRecordBytes third;
  for (int i = 21; i <= 40; ++i)
    third.Value(i - 21, float(100 + i));
  third.Value(20, 999.0f);
  return {main, first, second, third};
}

} // namespace

TEST(ReadDosMultiPointCurveTest, ReadsAFortyPointCurveOverThreeRecords) {
  const std::vector<TDosRecordBytes> records = FortyPointChain();
  const TDosLibFile file(DosLibFileBytes(records));
  TDosRecordChain chain(file, TDosBytes(records[0].Bytes()));
  const std::optional<TMpCurveBlock> curve = ReadDosMultiPointCurve(chain);
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->Count, 40);
  // Code is an integer field that holds the bits of the single 63.0, not the number 63.
  EXPECT_EQ(uint32_t(curve->Code), SingleBits(63.0f));
  for (int i = 1; i <= 40; ++i) {
    EXPECT_EQ(SingleBits(curve->X[size_t(i - 1)]), SingleBits(float(i))) << i;
    EXPECT_EQ(SingleBits(curve->Y[size_t(i - 1)]), SingleBits(float(100 + i))) << i;
  }
  EXPECT_EQ(TrailingBits(curve->Trailing), SingleBits(999.0f));
  // The chain stands on the record of the trailing value.
  EXPECT_EQ(chain.Record().Single(80), 999.0f);

  const QByteArray block = curve->ToBytes();
  // The block is 8 bytes of code and count, 50 places of x from byte 8, 50 of y from byte 208 and
  // 8 trailing bytes from 408: 8 + 200 + 200 + 8 = 416. The y values start at 208 even when fewer
  // than 50 points are used.
  ASSERT_EQ(block.size(), 416);
  const TDosBytes b(block);
  EXPECT_EQ(b.Int32(4), 40);
  EXPECT_EQ(b.Single(8 + 4 * 28), 29.0f);   // x29
  EXPECT_EQ(b.Single(8 + 4 * 39), 40.0f);   // x40
  EXPECT_EQ(b.Word(8 + 4 * 40), 0u);        // places beyond n are zero
  EXPECT_EQ(b.Single(208), 101.0f);         // y1
  EXPECT_EQ(b.Single(208 + 4 * 39), 140.0f); // y40
  EXPECT_EQ(b.Word(208 + 4 * 49), 0u);
  EXPECT_EQ(b.Single(408), 999.0f);
  EXPECT_EQ(b.Word(412), 0u);
  EXPECT_EQ(TMpCurveBlock::FromBytes(block).Y[39], 140.0f);
}

TEST(ReadDosMultiPointCurveTest, NoLinkFromTheGivenRecordIsNoCurve) {
  const TDosLibFile file(DosLibFileBytes({TDosRecordBytes()}));
  // 0 means no link and 2 points beyond a file of one record. Both give an empty result, whereas a
  // chain that breaks inside a curve throws.
  for (int32_t link : {0, 2}) {
    TDosRecordChain chain(file, TDosBytes(TDosRecordBytes().Link(link).Bytes()));
    EXPECT_FALSE(ReadDosMultiPointCurve(chain)) << link;
  }
}

TEST(ReadDosMultiPointCurveTest, RefusesDamagedCurves) {
  struct TCase {
    const char *What;
    int32_t Count;
    int32_t LinkOfFirst;  // the link of the curve's first record (record 2)
    int32_t LinkOfSecond; // the link of record 3
  };
  // A block has 50 places, so 51 is too many. With 40 points the first record ends after x29 and a
  // link is needed. 50 points take 2 + 100 + 1 = 103 values, four records of 31, so a loop would
  // be walked through on repeated data unless it is noticed.
  const TCase cases[] = {
      {"51 points", 51, 0, 0},
      {"-1 points", -1, 0, 0},
      {"a chain that ends inside the curve", 40, 0, 0},
      {"two records linking to each other", 50, 3, 2},
      {"a record linking to itself", 50, 2, 0},
  };
  for (const TCase &c : cases) {
    const std::vector<TDosRecordBytes> records = {TDosRecordBytes().Link(2),
                                                  TDosRecordBytes().Int32(4, c.Count).Link(c.LinkOfFirst),
                                                  TDosRecordBytes().Link(c.LinkOfSecond)};
    const TDosLibFile file(DosLibFileBytes(records));
    TDosRecordChain chain(file, TDosBytes(records[0].Bytes()));
    EXPECT_THROW(ReadDosMultiPointCurve(chain), EDosLibRecord) << c.What;
  }
}

namespace {

// An inverse-time relay record: the phase stage's k and a at bytes 36 and 40 with its
// current and time settings at 64, 68, 76 and 80; the earth stage's k and a at 44 and 48
// with its settings at 88, 92, 100 and 104. A stage whose values are zero is absent.
TDosRecordBytes RelayRecord(float phaseK, float phaseA, float earthK, float earthA) {
  TDosRecordBytes r;
  r.Single(32, 1.0f).Single(36, phaseK).Single(40, phaseA).Single(44, earthK).Single(48, earthA);
  r.Single(52, 5.0f).Single(56, 0.5f);
  // 1 or 0, so that the settings of an absent stage become zero along with its constants. The
  // settings differ from each other, which makes a swapped column visible.
  const float phase = phaseK > 0 ? 1.0f : 0.0f;
  const float earth = earthK > 0 ? 1.0f : 0.0f;
  r.Single(64, 2.0f * phase).Single(68, 3.0f * phase).Single(76, 4.0f * phase).Single(80, 6.0f * phase);
  r.Single(88, 7.0f * earth).Single(92, 8.0f * earth).Single(100, 9.0f * earth).Single(104, 10.0f * earth);
  return r;
}

TDosProtectionDevice ConvertOne(const QString &name, const TDosRecordBytes &main,
                                const std::vector<TDosRecordBytes> &file = {}) {
  // The file holds the linked records without the main one, so Link(1) means the first of them.
  return ConvertDosProtectionLibRecord(name, TDosBytes(main.Bytes()), TDosLibFile(DosLibFileBytes(file)));
}

} // namespace

TEST(DosProtectionLibRecordTest, RelayColumnsComeFromTheirBytes) {
  const TDosProtectionDevice d = ConvertOne("XI01", RelayRecord(0.14f, 0.02f, 0.14f, 0.02f));
  // Byte 112 is left zero, which makes this relay class 4; a 4000 there would make it class 4000.
  EXPECT_EQ(d.DeviceClass, 4);
  const TLibDataValues &m = d.Main;
  EXPECT_EQ(m.RealVal(1), 1.0);
  // The column holds the single widened to a double, which is not equal to 0.14.
  EXPECT_EQ(m.RealVal(2), double(0.14f));
  EXPECT_EQ(m.RealVal(6), 5.0);
  EXPECT_EQ(m.RealVal(7), 0.5);
  // The settings come in pairs whose order is turned round: byte 68 goes to column 8 and byte 64
  // to column 9, and likewise for 80 and 76 and for the earth stage.
  EXPECT_EQ(m.RealVal(8), 3.0); // byte 68
  EXPECT_EQ(m.RealVal(9), 2.0); // byte 64
  EXPECT_EQ(m.RealVal(11), 6.0); // byte 80
  EXPECT_EQ(m.RealVal(12), 4.0); // byte 76
  EXPECT_EQ(m.RealVal(14), 8.0); // byte 92
  EXPECT_EQ(m.RealVal(15), 7.0); // byte 88
  EXPECT_EQ(m.RealVal(17), 10.0); // byte 104
  EXPECT_EQ(m.RealVal(18), 9.0); // byte 100
  EXPECT_EQ(m.RealVal(20), 1.0);
  EXPECT_EQ(m.RealVal(21), 0.5); // REALVAL7 again
  EXPECT_EQ(m.IntVal(4), 0);
  EXPECT_TRUE(d.Curves.empty());
}

TEST(DosProtectionLibRecordTest, RelayStagesAndCurveType) {
  // Stages is 4 for both stages, 3 for phase alone and 1 for earth alone. CurveType is 0 to 3 for
  // a standard curve and 4 otherwise: 0.14/0.02 beside 13.5/1 gives 4 though each is standard, and
  // 0.15/0.02 is not taken as near enough to 0.14/0.02.
  struct TCase {
    const char *What;
    float PhaseK, PhaseA, EarthK, EarthA;
    int Stages, EarthStage, CurveType;
  };
  // The IEC 60255 constants: standard inverse 0.14/0.02, very inverse 13.5/1, extremely
  // inverse 80/2, long-time inverse 120/1.
  const TCase cases[] = {
      {"standard inverse, both stages", 0.14f, 0.02f, 0.14f, 0.02f, 4, 1, 0},
      {"very inverse, both stages", 13.5f, 1.0f, 13.5f, 1.0f, 4, 1, 1},
      {"stages of differing curves", 0.14f, 0.02f, 13.5f, 1.0f, 4, 1, 4},
      {"long-time inverse, phase stage only", 120.0f, 1.0f, 0, 0, 3, 0, 3},
      {"extremely inverse, earth stage only", 0, 0, 80.0f, 2.0f, 1, 1, 2},
      {"constants of no standard curve", 0.15f, 0.02f, 0, 0, 3, 0, 4},
  };
  for (const TCase &c : cases) {
    const TLibDataValues m = ConvertOne("XI01", RelayRecord(c.PhaseK, c.PhaseA, c.EarthK, c.EarthA)).Main;
    EXPECT_EQ(m.IntVal(3), c.Stages) << c.What;
    EXPECT_EQ(m.IntVal(5), c.EarthStage) << c.What;
    EXPECT_EQ(m.IntVal(2), c.CurveType) << c.What;
  }
}

TEST(DosProtectionLibRecordTest, ClassComesFromTheNamesSecondCharacter) {
  struct TCase {
    const char *Name;
    int16_t Mark112;
    int Class;
  };
  const TCase cases[] = {{"XF01", 0, 11}, {"XM01", 0, 12}, {"XA01", 0, 13}, {"XI01", 4000, 4000},
                         {"XV01", 0, 1},  {"XD01", 0, 7}};
  for (const TCase &c : cases)
    EXPECT_EQ(DosProtectionClass(c.Name, TDosBytes(TDosRecordBytes().Int16(112, c.Mark112).Bytes())), c.Class)
        << c.Name;
  // Caught by hand because the reason number and the key name are checked too; a normal return
  // reaches FAIL.
  try {
    ConvertOne("XQ01", TDosRecordBytes());
    FAIL() << "an unknown class was converted";
  } catch (const EDosConversion &e) {
    EXPECT_EQ(e.Number, 1);
    EXPECT_EQ(e.First, "XQ01");
  }
}

TEST(DosProtectionLibRecordTest, AFusesCurveIsBuiltFromItsLinkedRecord) {
  TDosRecordBytes main;
  // One curve, with 0 at byte 44: it is built from the six x values of record 1. The 1001 used for
  // chained curves makes each curve bring its own count and points.
  main.Int32(32, 1).Int32(36, 1).Single(40, 63.0f).Int32(44, 0).Link(1);
  TDosRecordBytes curve;
  curve.Single(0, 63.0f).Single(28, 0.01f);
  const float x[] = {630.0f, 400.0f, 300.0f, 200.0f, 150.0f, 120.0f}; // bytes 24, 20, ..., 4
  for (int i = 0; i < 6; ++i)
    curve.Single(24 - 4 * i, x[i]);
  const TDosProtectionDevice d = ConvertOne("XF63", main, {curve});
  EXPECT_EQ(d.DeviceClass, 11);
  EXPECT_EQ(d.Main.IntVal(1), 1);
  EXPECT_EQ(d.Main.IntVal(2), 3); // DOS kind 1 is kind 3
  EXPECT_EQ(d.Main.RealVal(1), 63.0);
  ASSERT_EQ(d.Curves.size(), 1u);
  const TLibDataValues &row = d.Curves[0];
  EXPECT_EQ(row.RecNumber, 1);
  EXPECT_EQ(row.RealVal(1), 63.0);
  EXPECT_EQ(row.RealVal(8), double(0.01f));
  ASSERT_TRUE(row.Curve);
  EXPECT_EQ(uint32_t(row.Curve->Code), SingleBits(63.0f));
  EXPECT_EQ(row.Curve->Count, 6);
  // The record has x values alone; y from 10000 down to 0.1 is not in it and comes from the
  // conversion, paired with x from the largest down.
  const float y[] = {10000.0f, 100.0f, 10.0f, 1.0f, 0.1f, 0.01f};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(SingleBits(row.Curve->X[size_t(i)]), SingleBits(x[i])) << i;
    EXPECT_EQ(SingleBits(row.Curve->Y[size_t(i)]), SingleBits(y[i])) << i;
  }
  EXPECT_EQ(TrailingBits(row.Curve->Trailing), SingleBits(0.01f));
}

TEST(DosProtectionLibRecordTest, ChainedCurvesFollowOneAnother) {
  // Two curves of 2 points: each takes one record (code, count, x1, x2, y1, y2, trailing).
  TDosRecordBytes main;
  main.Int32(32, 2).Int32(36, 2).Single(40, 100.0f).Int32(44, 1001).Link(1);
  TDosRecordBytes first;
  // A two-point curve ends at place 6, and its link leads to the next curve, not to more points of
  // the same one.
  first.Single(0, 100.0f).Int32(4, 2).Value(2, 1).Value(3, 2).Value(4, 10).Value(5, 20).Value(6, 7).Link(2);
  TDosRecordBytes second;
  second.Single(0, 200.0f).Int32(4, 2).Value(2, 3).Value(3, 4).Value(4, 30).Value(5, 40).Value(6, 8);
  const TDosProtectionDevice d = ConvertOne("XM01", main, {first, second});
  EXPECT_EQ(d.Main.IntVal(2), 2);
  ASSERT_EQ(d.Curves.size(), 2u);
  EXPECT_EQ(d.Curves[1].RecNumber, 2);
  EXPECT_EQ(d.Curves[1].RealVal(1), 200.0);
  // For a chained curve REALVAL8 repeats the code 200; it is not taken from byte 28, which is zero
  // here, nor from the trailing 8.
  EXPECT_EQ(d.Curves[1].RealVal(8), 200.0);
  EXPECT_EQ(d.Curves[1].Curve->X[1], 4.0f);
  EXPECT_EQ(TrailingBits(d.Curves[1].Curve->Trailing), SingleBits(8.0f));
}

TEST(DosProtectionLibRecordTest, ADamagedCurveRefusesTheWholeDevice) {
  struct TCase {
    const char *What;
    int32_t Curves;
    int32_t Mark44;
    int32_t LinkOfCurveRecord;
  };
  // The file has one record. The first case links it to itself, so a second curve would be read
  // from the same record, and 100000 curves cannot fit in it.
  const TCase cases[] = {
      {"built curves whose records link to each other", 2, 0, 1},
      {"a curve count beyond the file", 100000, 0, 0},
      {"a negative curve count", -1, 0, 0},
      {"a chained curve without its record", 1, 1001, 0},
  };
  for (const TCase &c : cases) {
    TDosRecordBytes main;
    // The chained case gets link 0 and so has no curve record, while the others start at record 1.
    main.Int32(32, c.Curves).Int32(44, c.Mark44).Link(c.Mark44 > 1000 ? 0 : 1);
    try {
      ConvertOne("XF01", main, {TDosRecordBytes().Link(c.LinkOfCurveRecord)});
      ADD_FAILURE() << c.What;
    } catch (const EDosConversion &e) {
      EXPECT_EQ(e.Number, 4) << c.What;
    }
  }
}

TEST(DosProtectionLibRecordTest, TheArcDevicesCurveIsBuiltFromItsMainRecord) {
  TDosRecordBytes main;
  main.Single(32, 5.0f).Single(72, 0.2f).Single(68, 4.0f);
  const float y[] = {2.0f, 1.5f, 1.0f, 0.8f, 0.5f, 0.3f, 0.2f, 0.1f}; // bytes 64, 60, ..., 36
  for (int i = 0; i < 8; ++i)
    main.Single(64 - 4 * i, y[i]);
  const TDosProtectionDevice d = ConvertOne("XA01", main);
  ASSERT_EQ(d.Curves.size(), 1u);
  const TMpCurveBlock &c = *d.Curves[0].Curve;
  EXPECT_EQ(d.Curves[0].RealVal(8), double(0.2f));
  // Eight stored values give nine points: the first pairs byte 68 with 1000 times byte 64, and the
  // second takes byte 64 again as it is, so 2.0 appears as 2000 and as 2.
  EXPECT_EQ(c.Count, 9);
  EXPECT_EQ(SingleBits(c.X[0]), SingleBits(4.0f));
  EXPECT_EQ(SingleBits(c.X[1]), SingleBits(10.0f));   // 5 times 2
  EXPECT_EQ(SingleBits(c.X[8]), SingleBits(2000.0f)); // 5 times 400
  EXPECT_EQ(SingleBits(c.Y[0]), SingleBits(2000.0f)); // 1000 times byte 64
  EXPECT_EQ(SingleBits(c.Y[1]), SingleBits(2.0f));
  EXPECT_EQ(SingleBits(c.Y[8]), SingleBits(0.1f));
  // Unlike the fuse, the arc device has byte 72 in REALVAL8 alone and leaves the trailing value
  // zero.
  EXPECT_EQ(TrailingBits(c.Trailing), 0u);
}

TEST(DosProtectionNetRecordTest, AFuseOfANetworkRecord) {
  TDosRecordBytes r(144);
  // Byte 6 is the type code and byte 24 the device class. The call takes no key name, so the
  // conversion makes one up, PD_FUSE001 for class 11.
  r.Int16(4, 17).Int16(6, 11).Int16(24, 11).Single(84, 100.0f).Int32(56, 3);
  r.Single(48, 100.0f).Single(88, 0.02f);
  const float x[] = {1000.0f, 700.0f, 500.0f, 300.0f, 250.0f, 200.0f}; // bytes 80, 76, ..., 60
  for (int i = 0; i < 6; ++i)
    r.Single(80 - 4 * i, x[i]);
  const TDosNetworkDevice n = ConvertDosProtectionNetRecord(TDosBytes(r.Bytes()));
  EXPECT_EQ(n.KeyName, "PD_FUSE001");
  EXPECT_EQ(n.TypeCode, 11);
  EXPECT_EQ(n.Device.DeviceClass, 11);
  EXPECT_EQ(n.Device.Main.RealVal(1), 100.0);
  EXPECT_EQ(n.Device.Main.IntVal(1), 1);
  EXPECT_EQ(n.Device.Main.IntVal(2), 1); // DOS kind 3 is kind 1
  ASSERT_EQ(n.Device.Curves.size(), 1u);
  const TMpCurveBlock &c = *n.Device.Curves[0].Curve;
  EXPECT_EQ(uint32_t(c.Code), SingleBits(100.0f));
  EXPECT_EQ(c.Count, 6);
  EXPECT_EQ(SingleBits(c.X[0]), SingleBits(1000.0f));
  EXPECT_EQ(SingleBits(c.X[5]), SingleBits(200.0f));
  EXPECT_EQ(SingleBits(c.Y[0]), SingleBits(10000.0f));
  EXPECT_EQ(TrailingBits(c.Trailing), SingleBits(0.02f));
  EXPECT_EQ(n.Device.Curves[0].RealVal(8), double(0.02f));
}

TEST(DosProtectionNetRecordTest, ARelayOfANetworkRecordStartsFromTheFixedSettings) {
  TDosRecordBytes r(144);
  // The constants k and a of both stages lie at bytes 92 to 104; two equal pairs of 13.5/1 give
  // curve type 1.
  r.Int16(24, 4).Int32(48, 2).Single(92, 13.5f).Single(96, 1.0f).Single(100, 13.5f).Single(104, 1.0f);
  r.Single(108, 2.0f).Single(112, 0.3f);
  const TDosNetworkDevice n = ConvertDosProtectionNetRecord(TDosBytes(r.Bytes()));
  const TLibDataValues &m = n.Device.Main;
  EXPECT_EQ(n.KeyName, "PD_IDMTL001");
  EXPECT_EQ(m.RealVal(1), 1.0);
  EXPECT_EQ(m.RealVal(7), double(0.3f));
  EXPECT_EQ(m.RealVal(21), double(0.3f));
  // 10.01 stands nowhere in the record: it is one of the fixed settings, kept where the record
  // gives no value.
  EXPECT_EQ(m.RealVal(11), 10.01);
  EXPECT_EQ(m.IntVal(3), 4);
  EXPECT_EQ(m.IntVal(4), 2);
  EXPECT_EQ(m.IntVal(2), 1); // very inverse on both stages
  EXPECT_TRUE(n.Device.Curves.empty());
}

TEST(DosProtectionNetRecordTest, AnUnknownClassOrAShortRecordIsRefusedWithTheRecordsNumbers) {
  TDosRecordBytes r(144);
  r.Int16(4, 23).Int16(24, 9);
  try {
    ConvertDosProtectionNetRecord(TDosBytes(r.Bytes()));
    FAIL();
  } catch (const EDosConversion &e) {
    EXPECT_EQ(e.Number, 3);
    // The numbers at bytes 4 and 24 are passed on as text, in place of the key name that a library
    // record reports.
    EXPECT_EQ(e.First, "23");
    EXPECT_EQ(e.Second, "9");
  }
  // 128 bytes is shorter than the 144 used above and raises the same exception type instead of
  // giving a device.
  EXPECT_THROW(ConvertDosProtectionNetRecord(TDosBytes(QByteArray(128, '\0'))), EDosConversion);
}
