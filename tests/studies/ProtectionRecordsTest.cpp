/*
 * Builds network and library rows whose numbers reveal their source column, runs them through the
 * record builders, and compares the resulting bytes with tables of expected offsets. The fixture
 * writes a key and a device to the tables, positions a cursor on the element row and the key's
 * rows, and hands both to a builder. RecordBytes turns the built record into its stored form,
 * which CheckFields reads as numbers and Stored as fixed-width text. The key's rows are reached
 * through one shared TNetLibrary whose current tables move with each lookup, so the key has to be
 * located before a builder is given its key row. Callbacks stand in for the curve lookup, so the
 * tests also see which settings a builder asks for.
 */
#include "studies/ProtectionRecords.h"

#include "engines/galdric/GaldricRecordFields.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroDBTables.h"
#include "foundation/NetLibrary.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/NetworkRowsFixture.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace galdric;

namespace {

// The fixture's values name their source: REALVALn of an element row holds 100 + n, of a key's
// data row 200 + n; INTVALn of an element row 10 + n, of a data row 20 + n.
double Ed(int n) { return 100 + n; }
// The device's reals run from 101 to 108 and the key's from 201 to 221, so a field filled from the
// wrong row or the wrong column shows a different number.
double Ld(int n) { return 200 + n; }
int EdInt(int n) { return 10 + n; }
int LdInt(int n) { return 20 + n; }

using TRowValues = std::map<QString, QVariant>;

// Column numbers start at 1 and run up to and including the given counts. The generator functions
// decide the source, so Numbered(Ld, 21, LdInt, 5) gives REALVAL1 = 201 up to REALVAL21 = 221 and
// INTVAL1 = 21 up to INTVAL5 = 25.
TRowValues Numbered(double (*real)(int), int reals, int (*integer)(int), int integers) {
  TRowValues values;
  for (int n = 1; n <= reals; ++n)
    values[QStringLiteral("REALVAL%1").arg(n)] = real(n);
  for (int n = 1; n <= integers; ++n)
    values[QStringLiteral("INTVAL%1").arg(n)] = integer(n);
  return values;
}

// One stored field: its name, offset, and the value its source gives.
struct TExpected {
  // Used only as a label in failure messages; the comparison goes by the offset.
  const char *Field;
  int Offset;
  // A double holds both kinds of expectation, and CheckFields narrows it to int32_t or float
  // before comparing.
  double Value;
  bool Integer = false;
};

// Compares the listed four-byte fields and nothing else: a byte range missing from the table goes
// unnoticed, which is why text fields get their own Stored checks. The ASSERT lines leave only
// this function, so the calling test carries on after they fail.
template <class T> void CheckFields(const T &record, const std::vector<TExpected> &table) {
  const std::vector<uint8_t> bytes = RecordBytes(record);
  // The size comes first because the reads below trust the offsets in the table; a record shorter
  // than its layout would let them run past the end of the bytes.
  ASSERT_EQ(int(bytes.size()), TRecordLayout<T>::StoredSize);
  // An empty table would make the loop pass without checking anything.
  ASSERT_FALSE(table.empty());
  for (const TExpected &e : table) {
    if (e.Integer) {
      int32_t value;
      // The bytes are copied out rather than read through a cast pointer, which would break the
      // aliasing rules and could be misaligned.
      std::memcpy(&value, bytes.data() + e.Offset, 4);
      EXPECT_EQ(value, int32_t(e.Value)) << e.Field << " at " << e.Offset;
    } else {
      float value;
      std::memcpy(&value, bytes.data() + e.Offset, 4);
      // Exact equality is intended: the record stores single precision, so the expected double is
      // rounded the same way before the comparison.
      EXPECT_EQ(value, float(e.Value)) << e.Field << " at " << e.Offset;
    }
  }
}

// Takes exactly width bytes, zero characters included, so a terminator written in place of a blank
// would make the comparison fail.
std::string Stored(const std::vector<uint8_t> &bytes, int offset, int width) {
  return std::string(reinterpret_cast<const char *>(bytes.data()) + offset, size_t(width));
}

// The text must not be longer than width: the subtraction is unsigned, so it would wrap to a huge
// count and the string constructor would throw.
std::string Blanked(const std::string &text, int width) { return text + std::string(size_t(width) - text.size(), ' '); }

// The position fields every device record starts with.
const std::vector<TExpected> Place = {{"SEQNO", 0, 21, true},     {"TYPECODE", 4, tcProtectionDevice, true},
                                      {"PARENTSEQ", 8, 7, true},  {"PARENTTC", 12, tcSwitch, true},
                                      {"BUSBAR1", 16, 3, true}};

// The head is taken by value, so the shared Place table stays unchanged when a test extends it.
std::vector<TExpected> Joined(std::vector<TExpected> head, const std::vector<TExpected> &tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The relay head past the position fields: the links, the element's and the key's values.
std::vector<TExpected> RelayHead(double keyRealVal1, int stageFlags) {
  // The gaps at 28 and 68 are the texts, which the tests compare separately. The links pointer is
  // stored as slot number 1, not as an address. REALVAL1 of the key is a parameter because a
  // multi-point relay has 0 at offset 60 and keeps that value elsewhere.
  return Joined(Place, {{"link count", 20, 2, true},
                        {"link slot", 24, 1, true},
                        {"ED INTVAL4", 40, EdInt(4), true},
                        {"ED REALVAL1", 44, Ed(1)},
                        {"LD REALVAL20", 48, Ld(20)},
                        {"ED REALVAL2", 52, Ed(2)},
                        {"ED REALVAL3", 56, Ed(3)},
                        {"LD REALVAL1", 60, keyRealVal1},
                        {"ED REALVAL4", 64, Ed(4)},
                        {"stage flags", 120, stageFlags, true}});
}

// A curve row's 416 bytes of points (i + 1, 10 (i + 1)) for i below count; the count as stored.
QByteArray CurveRow(int32_t count) {
  TMpCurveBlock block;
  block.Code = 9;
  block.Count = count;
  // All MpMaxPoints slots are filled whatever count says. That lets a test store a count of 51 or
  // -1 without writing outside the arrays, and leaves recognisable points after the last counted
  // one.
  for (int i = 0; i < MpMaxPoints; ++i) {
    block.X[i] = float(i + 1);
    block.Y[i] = float(10 * (i + 1));
  }
  return block.ToBytes();
}

} // namespace

// A network of protection devices over a library with one key of each device kind, each key's
// data row holding the values that name their columns.
class ProtectionRecordsTest : public NetworkRowsTest {
protected:
  static constexpr int Lib = 1;
  // Past the keys the library's template holds.
  static constexpr int KeyIdBase = 1000;

  // The base fixture goes first and the library is created before the TNetLibrary that will look
  // keys up in it. TearDown releases things in the reverse order, so the cursor and the library
  // tables are gone before the base fixture cleans up.
  void SetUp() override {
    NetworkRowsTest::SetUp();
    CreateLib("RELAYS", NetDBFolder());
    Libraries = std::make_unique<TNetLibrary>(Net);
  }
  void TearDown() override {
    RowCursor.reset();
    Libraries.reset();
    NetworkRowsTest::TearDown();
  }

  // A key of library 1 at version 1 with its data record 0 (the numbered values and extra);
  // returns the key code.
  int32_t Key(int id, const QString &name, const TValues &extra = {}, const QString &description = "Key description") {
    // Callers pass small ids; the shift keeps them clear of the template's own keys, so Key(1,
    // ...) writes id 1001.
    id += KeyIdBase;
    AddKey(NetDBFolder(), "RELAYS", id, name, tcProtectionDevice, 0, 1, description);
    TValues values = Numbered(Ld, 21, LdInt, 5);
    // Assignment replaces a numbered value of the same column, so a test can override one column,
    // such as REALVAL5, and keep the rest.
    for (const auto &[column, value] : extra)
      values[column] = value;
    AddData(NetDBFolder(), "RELAYS", id, 1, 0, tcProtectionDevice, 0, values);
    // The key code packs the id into the upper 16 bits and the version into the lower 16: id 1001
    // at version 1 gives 1001 * 65536 + 1 = 65601537.
    return (id << 16) | 1;
  }
  // A protection device (sequence number 21 unless given) on busbar 3 under switch 7, with the
  // key.
  void Device(int32_t key, const TValues &extra = {}, int seq = 21) {
    TValues values = Numbered(Ed, 8, EdInt, 4);
    // The insert only adds columns that are not there yet, while the loop below overwrites.
    // Anything in extra therefore wins over these defaults, as when a test moves the device to
    // another parent or gives it a name.
    values.insert({{"PARENTSEQ", 7}, {"PARENTTC", tcSwitch}, {"BUSBAR1", 3}, {"KEY1LIB", Lib}, {"KEY1CODE", key}});
    for (const auto &[column, value] : extra)
      values[column] = value;
    Element(tcProtectionDevice, seq, values);
  }
  // Opens a fresh cursor on the element's row. The reference is valid until the next Row call or
  // TearDown, since both replace or release RowCursor, so a test cannot hold two rows through it
  // at once.
  TTable &Row(int tc, int seq) {
    RowCursor = std::make_unique<TTable>(Working(), ElementTable());
    RowCursor->SetIndexName("TCIndex");
    RowCursor->Open();
    // EXPECT is used because an ASSERT cannot return from a function with a result. After a miss
    // the test continues with a cursor that is not on the wanted row, so the failures that follow
    // stem from this one.
    EXPECT_TRUE(RowCursor->FindKey({tc, seq, 0, 0})) << tc << "," << seq;
    return *RowCursor;
  }
  // The key's data row (LD) and key row (KT), located as the module locates them.
  TDataSet &KeyData(int32_t key, int rec = 0) {
    // Moves the library's current tables to the key and to its data record rec. The returned
    // reference is to that shared table, so a later lookup may change what it shows.
    Libraries->LocateKey(Lib, key, rec);
    return *Libraries->CurrentDataTable;
  }
  // Meaningful only after KeyData has located a key, because it returns whatever key table is
  // current.
  TDataSet &Kt() { return *Libraries->CurrentKeyTable; }

  std::unique_ptr<TNetLibrary> Libraries;
  std::unique_ptr<TTable> RowCursor;
  // The relay records keep a pointer to this array rather than a copy, so it belongs to the
  // fixture and outlives the records built in a test.
  TProtLinkRec Links[2] = {};
};

TEST_F(ProtectionRecordsTest, TheStandardRelayRecordHoldsItsSourcesAtTheirOffsets) {
  const int32_t key = Key(1, "STDKEY");
  Device(key);
  // The key is located in a statement of its own because the order in which function arguments are
  // evaluated is unspecified; inside the call below, Kt() could run before the key was found.
  TDataSet &ld = KeyData(key);
  const TStdRelayRec relay = BuildStdRelayRec(Row(tcProtectionDevice, 21), ld, Kt(), 3, Links);
  // The pointer is copied to a local because EXPECT_EQ takes its arguments by reference and should
  // bind to an ordinary variable, not to a field of the record.
  const TProtLinkRec *links = relay.Head.Links;
  EXPECT_EQ(links, Links);
  // The key's values are not stored in column order: offset 128 holds REALVAL9 (209) and 132 holds
  // REALVAL8 (208). A swapped pair would show as those two numbers changing places.
  CheckFields(relay, Joined(RelayHead(Ld(1), 3), {{"ED REALVAL5", 124, Ed(5)},    {"LD REALVAL9", 128, Ld(9)},
                                                  {"LD REALVAL8", 132, Ld(8)},    {"ED REALVAL6", 136, Ed(6)},
                                                  {"LD REALVAL12", 140, Ld(12)},  {"LD REALVAL11", 144, Ld(11)},
                                                  {"ED REALVAL7", 148, Ed(7)},    {"LD REALVAL15", 152, Ld(15)},
                                                  {"LD REALVAL14", 156, Ld(14)},  {"ED REALVAL8", 160, Ed(8)},
                                                  {"LD REALVAL18", 164, Ld(18)},  {"LD REALVAL17", 168, Ld(17)},
                                                  {"LD INTVAL2", 172, LdInt(2), true},
                                                  {"LD REALVAL7", 176, Ld(7)},    {"LD REALVAL6", 180, Ld(6)},
                                                  {"LD REALVAL21", 184, Ld(21)},  {"LD REALVAL2", 188, Ld(2)},
                                                  {"LD REALVAL3", 192, Ld(3)},    {"LD REALVAL4", 196, Ld(4)},
                                                  {"LD REALVAL5", 200, Ld(5)}}));
  const std::vector<uint8_t> bytes = RecordBytes(relay);
  // An element written without ELEMENT_NAME is called E, its type code, an underscore and its
  // sequence number, hence E11_21 for device 21.
  EXPECT_EQ(Stored(bytes, 28, 12), Blanked("E11_21", 12));
  EXPECT_EQ(Stored(bytes, 68, 12), Blanked("STDKEY", 12));
  EXPECT_EQ(Stored(bytes, 80, 40), Blanked("Key description", 40));
}

TEST_F(ProtectionRecordsTest, TheEquationRelayRecordCarriesTheKeysEquation) {
  const QByteArray equation("0.14*TS/(M^0.02-1)");
  // The equation ends at the first zero byte, so "left over" must not reach the record: 18
  // characters are stored and 62 blanks fill the field. The zero is added as a one-byte QByteArray
  // because a plain "\0" literal would be read as an empty string.
  const int32_t key = Key(2, "EQUKEY", {{"EXTRADATA2", equation + QByteArray(1, '\0') + "left over"}});
  Device(key);
  TDataSet &ld = KeyData(key);
  const TEquRelayRec relay = BuildEquRelayRec(Row(tcProtectionDevice, 21), ld, Kt(), 1, Links);
  // The key's REALVAL2, 3, 5 and 6 each appear twice, at 128 to 144 and again at 152 to 168, while
  // the device's own values between them differ.
  CheckFields(relay, Joined(RelayHead(Ld(1), 1), {{"ED REALVAL5", 124, Ed(5)},  {"LD REALVAL2", 128, Ld(2)},
                                                  {"LD REALVAL3", 132, Ld(3)},  {"ED REALVAL6", 136, Ed(6)},
                                                  {"LD REALVAL5", 140, Ld(5)},  {"LD REALVAL6", 144, Ld(6)},
                                                  {"ED REALVAL7", 148, Ed(7)},  {"LD REALVAL2", 152, Ld(2)},
                                                  {"LD REALVAL3", 156, Ld(3)},  {"ED REALVAL8", 160, Ed(8)},
                                                  {"LD REALVAL5", 164, Ld(5)},  {"LD REALVAL6", 168, Ld(6)},
                                                  {"LD REALVAL8", 172, Ld(8)},  {"LD REALVAL9", 176, Ld(9)}}));
  EXPECT_EQ(Stored(RecordBytes(relay), 180, 80), Blanked(equation.toStdString(), 80));
}

// A multi-point relay: 0 at offset 60, the range and factors by the key's REALVAL5, the curves
// by the stage flags, the second curve's copies of the first's key values and range.
TEST_F(ProtectionRecordsTest, AMultiPointRelayTakesItsRangeFactorsAndCurvesByRule) {
  // With REALVAL5 of the key at 1, the range comes from the key (206 to 207) and the factors from
  // the device (106 and 108). With 0 or 2 the range is the default passed to the builder, 0.5 to
  // 20, and both factors are 1. Flags 65 are 64 + 1 and ask for both curves, 64 alone for the
  // second, 1 or 3 for the first.
  const struct {
    double KeyRealVal5;
    int StageFlags;
    double Low, High, FirstFactor, SecondFactor;
    std::vector<float> CurvesAsked;
  } cases[] = {
      {1, 65, Ld(6), Ld(7), Ed(6), Ed(8), {float(Ed(6)), float(Ed(8))}},
      {1, 1, Ld(6), Ld(7), Ed(6), Ed(8), {float(Ed(6))}},
      {2, 64, 0.5, 20, 1, 1, {float(Ed(8))}},
      {0, 3, 0.5, 20, 1, 1, {float(Ed(6))}},
  };
  int id = 10;
  for (const auto &c : cases) {
    SCOPED_TRACE(id);
    const int32_t key = Key(++id, "MPKEY", {{"REALVAL5", c.KeyRealVal5}});
    Device(key, {}, id);
    TMpCurveRec curves[2] = {};
    std::vector<float> asked;
    // Records each setting and then hands out the next slot, so the first request gets curves[0].
    // The array has room for two requests, one for each curve of a relay.
    const TCurveAt curveAt = [&](float setting) {
      asked.push_back(setting);
      return &curves[asked.size() - 1];
    };
    TDataSet &ld = KeyData(key);
    const TMpRelayRec relay =
        BuildMpRelayRec(Row(tcProtectionDevice, id), ld, Kt(), c.StageFlags, Links, {0.5f, 20.0f}, curveAt);
    EXPECT_EQ(asked, c.CurvesAsked);
    // These two conditions fit the flag values listed above: 1 and 3 have only the first curve, 64
    // only the second, 65 both. A new case with other flags may need them rewritten.
    EXPECT_EQ(relay.FirstCurve != nullptr, c.StageFlags != 64);
    EXPECT_EQ(relay.SecondCurve != nullptr, c.StageFlags >= 64);
    std::vector<TExpected> head = RelayHead(0, c.StageFlags);
    // The head begins with Place, whose first entry is SEQNO. Its fixed 21 is replaced because
    // each case stores its device under its own number.
    head[0].Value = id;
    CheckFields(relay, Joined(head, {{"ED REALVAL5", 124, Ed(5)},     {"LD REALVAL1", 128, Ld(1)},
                                     {"LD REALVAL2", 132, Ld(2)},     {"ED REALVAL6", 136, Ed(6)},
                                     {"range low", 140, c.Low},       {"range high", 144, c.High},
                                     {"first factor", 148, c.FirstFactor},
                                     {"ED REALVAL7", 152, Ed(7)},     {"copy of 128", 156, Ld(1)},
                                     {"copy of 132", 160, Ld(2)},     {"ED REALVAL8", 164, Ed(8)},
                                     {"copy of 140", 168, c.Low},     {"copy of 144", 172, c.High},
                                     {"second factor", 176, c.SecondFactor},
                                     {"LD INTVAL2", 180, LdInt(2), true},
                                     {"LD REALVAL4", 184, Ld(4)},
                                     {"first curve slot", 188, c.StageFlags != 64 ? 1.0 : 0.0, true},
                                     {"second curve slot", 192, c.StageFlags >= 64 ? 1.0 : 0.0, true}}));
  }
}

TEST_F(ProtectionRecordsTest, TheMultiStageRelayPutsTheKeyNameAt64) {
  const int32_t key = Key(3, "MSKEY");
  Device(key);
  TDataSet &ld = KeyData(key);
  const TMsRelayRec relay = BuildMsRelayRec(Row(tcProtectionDevice, 21), ld, Kt(), 7, Links);
  // RelayHead does not fit here: this record has no field for the key's REALVAL1, so everything
  // from the device's REALVAL4 on sits four bytes earlier, at 60 instead of 64, and the stage
  // flags at 116 instead of 120.
  CheckFields(relay, Joined(Place, {{"link count", 20, 2, true},
                                    {"link slot", 24, 1, true},
                                    {"ED INTVAL4", 40, EdInt(4), true},
                                    {"ED REALVAL1", 44, Ed(1)},
                                    {"LD REALVAL2", 48, Ld(2)},
                                    {"ED REALVAL2", 52, Ed(2)},
                                    {"ED REALVAL3", 56, Ed(3)},
                                    {"ED REALVAL4", 60, Ed(4)},
                                    {"stage flags", 116, 7, true}}));
  const std::vector<uint8_t> bytes = RecordBytes(relay);
  EXPECT_EQ(Stored(bytes, 64, 12), Blanked("MSKEY", 12));
  EXPECT_EQ(Stored(bytes, 76, 40), Blanked("Key description", 40));
}

TEST_F(ProtectionRecordsTest, AFuseTypeDeviceTakesTheCurveAtItsSetting) {
  const int32_t key = Key(4, "FUSEKEY");
  Device(key);
  TMpCurveRec curve{};
  float asked = 0;
  TDataSet &ld = KeyData(key);
  // The builder has to ask for the curve at the device's REALVAL1, which is 101 here. Starting
  // asked at 0 makes a callback that never ran fail the check below.
  const TNonIdmtDeviceRec fuse = BuildNonIdmtDeviceRec(Row(tcProtectionDevice, 21), ld, Kt(), [&](float setting) {
    asked = setting;
    return &curve;
  });
  EXPECT_EQ(asked, float(Ed(1)));
  const TMpCurveRec *taken = fuse.Curve;
  EXPECT_EQ(taken, &curve);
  CheckFields(fuse, Joined(Place, {{"ED REALVAL1", 84, Ed(1)},
                                   {"LD INTVAL2", 88, LdInt(2), true},
                                   {"LD REALVAL1", 92, Ld(1)},
                                   {"ED REALVAL2", 96, Ed(2)},
                                   {"curve slot", 100, 1, true}}));
  const std::vector<uint8_t> bytes = RecordBytes(fuse);
  EXPECT_EQ(Stored(bytes, 32, 12), Blanked("FUSEKEY", 12));
}

// Texts: cut at the field's width, blank-filled, never terminated; a zero character is a blank.
TEST_F(ProtectionRecordsTest, TextFieldsAreCutAndBlankFilled) {
  // The first name is 17 characters long and loses its last five. The empty description must
  // become forty blanks, and the zero character inside the third name a single blank, with the "2"
  // after it kept.
  const struct {
    QString Name, Description;
    std::string StoredName, StoredDescription;
  } cases[] = {
      {"FEEDER-NORTH-FUSE", "A description longer than the forty characters given", "FEEDER-NORTH",
       "A description longer than the forty char"},
      {"F1", "", Blanked("F1", 12), std::string(40, ' ')},
      {QStringLiteral("F") + QChar(0) + QStringLiteral("2"), "Fuse", Blanked("F 2", 12), Blanked("Fuse", 40)},
  };
  int id = 30;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.StoredName);
    const int32_t key = Key(++id, "KEY", {}, c.Description);
    Device(key, {{"ELEMENT_NAME", c.Name}}, id);
    TDataSet &ld = KeyData(key);
    // A callback that finds no curve returns null, which the record must store as slot 0.
    const TNonIdmtDeviceRec fuse = BuildNonIdmtDeviceRec(Row(tcProtectionDevice, id), ld, Kt(),
                                                         [](float) { return nullptr; });
    const std::vector<uint8_t> bytes = RecordBytes(fuse);
    EXPECT_EQ(Stored(bytes, 20, 12), c.StoredName);
    EXPECT_EQ(Stored(bytes, 44, 40), c.StoredDescription);
    EXPECT_EQ(bytes[100], 0) << "no curve: slot 0";
  }
}

// A bus section stands for itself; a breaker (INTVAL3 not 0) takes REALVAL3 from its key.
TEST_F(ProtectionRecordsTest, LinksOfBusSectionsBreakersAndOtherElements) {
  const int32_t breakerKey = Key(5, "CBKEY");
  // The row names transformer 99 as its parent, yet the link must give bus section 5 as its own
  // parent; the differing numbers show which of the two was used.
  Element(tcBusSection, 5, {{"PARENTSEQ", 99}, {"PARENTTC", tcTransformer}, {"BUSBAR1", 3}, {"REALVAL3", Ed(3)}});
  Element(tcSwitch, 6, {{"PARENTSEQ", 8}, {"PARENTTC", tcLine}, {"BUSBAR1", 4}, {"INTVAL3", 1}, {"REALVAL3", Ed(3)},
                        {"KEY1LIB", Lib}, {"KEY1CODE", breakerKey}});
  Element(tcSwitch, 7, {{"PARENTSEQ", 8}, {"PARENTTC", tcLine}, {"BUSBAR1", 4}, {"REALVAL3", Ed(3)}});
  // Switch 6 has INTVAL3 = 1, so its REALVAL3 is the key's 203 and not the 103 in its row. Switch
  // 7 leaves INTVAL3 out and keeps the 103.
  const struct {
    int TypeCode, Seqno, ParentSeq, ParentTc;
    double RealVal3;
  } cases[] = {
      {tcBusSection, 5, 5, tcBusSection, Ed(3)},
      {tcSwitch, 6, 8, tcLine, Ld(3)},
      {tcSwitch, 7, 8, tcLine, Ed(3)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Seqno);
    // No key is located beforehand: the builder receives the lookup itself and uses it when the
    // element turns out to be a breaker.
    const TProtLinkRec link = BuildProtLinkRec(Row(c.TypeCode, c.Seqno), KeyDataOf(*Libraries));
    CheckFields(link, {{"SEQNO", 0, double(c.Seqno), true},
                       {"TYPECODE", 4, double(c.TypeCode), true},
                       {"PARENTSEQ", 8, double(c.ParentSeq), true},
                       {"PARENTTC", 12, double(c.ParentTc), true},
                       {"REALVAL3", 32, c.RealVal3}});
    EXPECT_EQ(Stored(RecordBytes(link), 20, 12), Blanked(QStringLiteral("E%1_%2").arg(c.TypeCode).arg(c.Seqno).toStdString(), 12));
  }
}

// The trip unit's breaker is its parent row; the breaker's key is looked up in the library the
// trip unit names, whatever library the breaker's own row names.
TEST_F(ProtectionRecordsTest, ATripUnitReadsItsBreakerAndTheBreakersKeyInItsOwnLibrary) {
  const int32_t breakerKey = Key(6, "CBKEY");
  const int32_t tripKey = Key(7, "TRIPKEY", {}, "Trip unit");
  // The breaker's row names library 2 while its key was written to library 1, so the key's values
  // 23 and 203 can only turn up if the trip unit's library is used.
  Element(tcSwitch, 31, {{"ELEMENT_NAME", "CB-31"}, {"PARENTSEQ", 40}, {"PARENTTC", tcTransformer}, {"INTVAL3", 2},
                         {"KEY1LIB", 2}, {"KEY1CODE", breakerKey}});
  Device(tripKey, {{"PARENTSEQ", 31}, {"PARENTTC", tcSwitch}});
  // The breaker is searched for with a separate table object, so finding it does not move the
  // cursor that stands on the trip unit's row.
  TTable_ED breakers(Net, 0);
  // Called for its effect alone: it makes the trip unit's key the current one, so that Kt() shows
  // TRIPKEY when the builder is called.
  KeyData(tripKey);
  const TTripUnitRec unit = BuildTripUnitRec(Row(tcProtectionDevice, 21), Kt(), breakers, KeyDataOf(*Libraries));
  // The parent fields hold the breaker's own parent, transformer 40, and not the trip unit's
  // parent 31, which appears at 104 as the breaker's number. BUSBAR1 stays the trip unit's 3.
  CheckFields(unit, {{"SEQNO", 0, 21, true},
                     {"TYPECODE", 4, tcProtectionDevice, true},
                     {"breaker's PARENTSEQ", 8, 40, true},
                     {"breaker's PARENTTC", 12, tcTransformer, true},
                     {"BUSBAR1", 16, 3, true},
                     {"ED REALVAL2", 32, Ed(2)},
                     {"ED REALVAL4", 36, Ed(4)},
                     {"ED INTVAL4", 40, EdInt(4), true},
                     {"breaker key's LD INTVAL3", 96, LdInt(3), true},
                     {"breaker's INTVAL3", 100, 2, true},
                     {"breaker's SEQNO", 104, 31, true},
                     {"breaker's TYPECODE", 108, tcSwitch, true},
                     {"breaker key's LD REALVAL3", 124, Ld(3)}});
  const std::vector<uint8_t> bytes = RecordBytes(unit);
  // The trip unit's own key texts are expected here although the breaker's key is looked up
  // through the same TNetLibrary during the build.
  EXPECT_EQ(Stored(bytes, 44, 12), Blanked("TRIPKEY", 12));
  EXPECT_EQ(Stored(bytes, 56, 40), Blanked("Trip unit", 40));
  EXPECT_EQ(Stored(bytes, 112, 12), Blanked("CB-31", 12));

  // A trip unit whose breaker is not there is refused by name.
  Device(tripKey, {{"ELEMENT_NAME", "TU-ORPHAN"}, {"PARENTSEQ", 77}, {"PARENTTC", tcSwitch}}, 22);
  // A try block is used instead of EXPECT_THROW because the message has to be inspected too;
  // reaching ADD_FAILURE means that nothing was thrown.
  try {
    BuildTripUnitRec(Row(tcProtectionDevice, 22), Kt(), breakers, KeyDataOf(*Libraries));
    ADD_FAILURE() << "a trip unit without its breaker was built";
  } catch (const EProtectionRecord &e) {
    EXPECT_TRUE(e.Message().contains("TU-ORPHAN")) << e.Message().toStdString();
  }
}

// A curve row gives the engine its count and both arrays in their stored order, the bytes of
// the compact point block; a count the engine cannot hold is refused, naming the device.
TEST_F(ProtectionRecordsTest, ACurveRowBecomesTheEnginesCurveRecord) {
  const int32_t key = Key(8, "MPCURVES");
  // The curve goes into data record 1 of the key, next to the numbered record 0 that Key wrote.
  // AddData takes the raw id, so the base has to be added here by hand.
  AddData(NetDBFolder(), "RELAYS", KeyIdBase + 8, 1, 1, tcProtectionDevice, 0, {{"EXTRADATA1", CurveRow(3)}});
  const QByteArray row = KeyData(key, 1).FieldByName("EXTRADATA1").AsBytes();
  const TMpCurveRec curve = MpCurveRecFromRow(row, "MP-1");
  EXPECT_EQ(int(curve.Count), 3);
  EXPECT_EQ((std::vector<float>{curve.X[0], curve.X[1], curve.X[2]}), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ((std::vector<float>{curve.Y[0], curve.Y[1], curve.Y[2]}), (std::vector<float>{10, 20, 30}));
  // The expected bytes are put together separately from the same row. Both arrays are copied
  // whole, so the points after the third, such as (4, 40), must also be in the record although the
  // count is 3.
  TMpCompactBlock compact;
  compact.Count = 3;
  const TMpCurveBlock block = TMpCurveBlock::FromBytes(row);
  std::copy(std::begin(block.X), std::end(block.X), compact.X);
  std::copy(std::begin(block.Y), std::end(block.Y), compact.Y);
  const std::vector<uint8_t> bytes = RecordBytes(curve);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())), compact.ToBytes());

  // Both ends of the accepted range are included: an empty curve and a full one of 50 points. The
  // loop after this takes the nearest values outside it, 51 and -1.
  for (const int32_t count : {0, 50})
    EXPECT_EQ(int(MpCurveRecFromRow(CurveRow(count), "MP-1").Count), count);
  for (const int32_t count : {51, -1}) {
    try {
      MpCurveRecFromRow(CurveRow(count), "MP-1");
      ADD_FAILURE() << count << " points were taken";
    } catch (const EProtectionRecord &e) {
      EXPECT_TRUE(e.Message().contains("MP-1")) << e.Message().toStdString();
    }
  }
}
