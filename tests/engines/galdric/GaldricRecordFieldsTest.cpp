#include "engines/galdric/GaldricRecordFields.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

using namespace galdric;

namespace {

// A record whose every field holds bytes of its own (a pointer: some address) and the
// addresses its references hold.
template <class T> T Patterned(void *reference) {
  T record;
  auto *bytes = reinterpret_cast<uint8_t *>(&record);
  uint8_t next = 1;
  for (const TRecordField &f : TRecordLayout<T>::Fields) {
    if (f.Kind == TFieldKind::Reference)
      std::memcpy(bytes + f.Member, &reference, sizeof reference);
    else if (f.Kind == TFieldKind::Reserved)
      std::memset(bytes + f.Member, 0, size_t(f.Width));
    else
      for (int i = 0; i < f.Width; ++i)
        bytes[f.Member + size_t(i)] = next++;
  }
  return record;
}

template <class T> int References() {
  int n = 0;
  for (const TRecordField &f : TRecordLayout<T>::Fields)
    n += f.Kind == TFieldKind::Reference;
  return n;
}

int32_t WordAt(const std::vector<uint8_t> &bytes, int offset) {
  int32_t word;
  std::memcpy(&word, bytes.data() + offset, 4);
  return word;
}

// Written with references set and with none: the record's size, every slot 1 or 0, and read
// back to the same record, its references null and the slots told.
template <class T> void CheckRoundTrip(int size) {
  SCOPED_TRACE(size);
  int target = 0;
  for (void *reference : {static_cast<void *>(&target), static_cast<void *>(nullptr)}) {
    const T record = Patterned<T>(reference);
    const std::vector<uint8_t> bytes = RecordBytes(record);
    ASSERT_EQ(int(bytes.size()), size);
    for (const TRecordField &f : TRecordLayout<T>::Fields)
      if (f.Kind == TFieldKind::Reference)
        EXPECT_EQ(WordAt(bytes, f.Offset), reference ? 1 : 0) << f.Name;
    T back;
    const uint32_t follows = ReadRecord(bytes.data(), bytes.size(), back, "record");
    EXPECT_EQ(follows, reference ? (1u << References<T>()) - 1 : 0u);
    const T expected = Patterned<T>(nullptr);
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof(T)), 0);
  }
}

} // namespace

TEST(GaldricRecordFieldsTest, EachDeviceRecordIsStoredAtItsSizeAndReadsBack) {
  CheckRoundTrip<TProtLinkRec>(36);
  CheckRoundTrip<TStdRelayRec>(204);
  CheckRoundTrip<TEquRelayRec>(260);
  CheckRoundTrip<TMpRelayRec>(196);
  CheckRoundTrip<TMsRelayRec>(120);
  CheckRoundTrip<TTripUnitRec>(128);
  CheckRoundTrip<TNonIdmtDeviceRec>(104);
  CheckRoundTrip<TMpCurveRec>(412);
}

// Each reference slot is 4 bytes in the file however wide a pointer is here: the stored
// offsets after a slot are the 32-bit layout's.
TEST(GaldricRecordFieldsTest, StoredFieldsFollowTheFourByteReferenceSlots) {
  int curve = 0;
  TMpRelayRec relay = Patterned<TMpRelayRec>(&curve);
  relay.Head.LinkCount = 7;
  relay.Head.KeyName[0] = 'K';
  relay.LibIntVal2 = 42;
  relay.SecondCurve = nullptr;
  const std::vector<uint8_t> bytes = RecordBytes(relay);
  EXPECT_EQ(WordAt(bytes, 20), 7);
  EXPECT_EQ(WordAt(bytes, 24), 1);
  EXPECT_EQ(bytes[68], 'K');
  EXPECT_EQ(WordAt(bytes, 180), 42);
  EXPECT_EQ(WordAt(bytes, 188), 1);
  EXPECT_EQ(WordAt(bytes, 192), 0);

  TMpCurveRec points{};
  points.Count = 3;
  points.X[0] = 1.5f;
  points.Y[49] = 2.5f;
  const std::vector<uint8_t> stored = RecordBytes(points);
  float x, y;
  std::memcpy(&x, stored.data() + 4, 4);
  std::memcpy(&y, stored.data() + 204 + 49 * 4, 4);
  EXPECT_EQ(WordAt(stored, 0), 3);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, 2.5f);
}

// What a damaged data file may hold is refused with the record named, never read past.
TEST(GaldricRecordFieldsTest, DamagedStoredRecordsAreRefused) {
  int target = 0;
  std::vector<uint8_t> relay = RecordBytes(Patterned<TNonIdmtDeviceRec>(&target));
  TNonIdmtDeviceRec device;
  EXPECT_THROW(ReadRecord(relay.data(), relay.size() - 1, device, "fuse F1"), EGaldricRecord);
  relay[100] = 2;
  try {
    ReadRecord(relay.data(), relay.size(), device, "fuse F1");
    ADD_FAILURE() << "a slot holding 2 was read";
  } catch (const EGaldricRecord &e) {
    EXPECT_NE(std::string(e.what()).find("fuse F1"), std::string::npos) << e.what();
  }

  const struct {
    int32_t Count;
    bool Read;
  } counts[] = {{0, true}, {50, true}, {51, false}, {-1, false}};
  for (const auto &c : counts) {
    TMpCurveRec curve{};
    curve.Count = c.Count;
    const std::vector<uint8_t> bytes = RecordBytes(curve);
    TMpCurveRec back;
    if (c.Read)
      EXPECT_NO_THROW(ReadCurveRecord(bytes.data(), bytes.size(), back, "curve")) << c.Count;
    else
      EXPECT_THROW(ReadCurveRecord(bytes.data(), bytes.size(), back, "curve"), EGaldricRecord) << c.Count;
  }
}

// The arc-flash case: singles K, rated kV and gap at 0, 4 and 8; the case and the shunt flag
// as integers at 12 and 16.
TEST(GaldricRecordFieldsTest, TheArcFlashRecordHoldsThreeSinglesThenTwoIntegers) {
  EXPECT_EQ(offsetof(TArcFlashDataRec, K), 0u);
  EXPECT_EQ(offsetof(TArcFlashDataRec, RatedKv), 4u);
  EXPECT_EQ(offsetof(TArcFlashDataRec, GapMm), 8u);
  EXPECT_EQ(offsetof(TArcFlashDataRec, Case), 12u);
  EXPECT_EQ(offsetof(TArcFlashDataRec, ShuntFlag), 16u);
  static_assert(std::is_same_v<decltype(TArcFlashDataRec::K), float>);
  static_assert(std::is_same_v<decltype(TArcFlashDataRec::RatedKv), float>);
  static_assert(std::is_same_v<decltype(TArcFlashDataRec::GapMm), float>);
  static_assert(std::is_same_v<decltype(TArcFlashDataRec::Case), int32_t>);
  static_assert(std::is_same_v<decltype(TArcFlashDataRec::ShuntFlag), int32_t>);
  EXPECT_EQ(sizeof(TArcFlashDataRec), 20u);
}

// The fault's set-up: texts to 195, then the integers and singles with no gap.
TEST(GaldricRecordFieldsTest, TheSetupRecordHasNoGaps) {
  EXPECT_EQ(offsetof(TProtSetupRec, ChangeDate), 184u);
  EXPECT_EQ(offsetof(TProtSetupRec, CalculationMode), 195u);
  EXPECT_EQ(offsetof(TProtSetupRec, FaultPosition), 211u);
  EXPECT_EQ(offsetof(TProtSetupRec, ReactanceOption), 231u);
  EXPECT_EQ(offsetof(TProtSetupRec, MotorContribution), 243u);
  EXPECT_EQ(sizeof(TProtSetupRec), 247u);
}
