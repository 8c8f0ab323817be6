/*
 * Tests a check that compares a relay's settings in the network with the ranges in its library
 * record, moves settings outside them to the nearest bound and reports the change. A test adds a
 * key and its data to library RELAYS, places a relay that refers to the key, and runs CheckRelay
 * on that row. The outcome shows in the return value, the stored field, the row's control mark,
 * the report lines and the message boxes. CheckRelay returns false when it corrected the relay or
 * could not find its key.
 */
#include "foundation/ProtCheck.h"

#include "foundation/dbCheckMessageForm.h"
#include "tests/support/NetworkRowsFixture.h"

#include <QFile>

// One relay key (id 2, version 1) in library RELAYS beside the network database, and relay
// 1 of the network taken from it.
class ProtCheckTest : public NetworkRowsTest {
protected:
  void SetUp() override {
    NetworkRowsTest::SetUp();
    // A global switch, so TearDown has to turn it off again or it would stay on for tests that run
    // later.
    CheckProtRelays = true;
    CreateLib("RELAYS", NetDBFolder());
    AddKey(NetDBFolder(), "RELAYS", 2, "IDMT", tcProtectionDevice, 4, 1);
    ShowDbCheckReport();
  }
  void TearDown() override {
    CheckProtRelays = false;
    NetworkRowsTest::TearDown();
  }
  // Relay seq taken from key keyId, version 1.
  void Relay(const TValues &values, int seq = 1, int keyId = 2) {
    TValues v{{"INTVAL1", 4}, {"KEY1LIB", 1}, {"KEY1CODE", TqvLibCode::Make(keyId, 1)}, {"LIBKEY1", "IDMT"},
              {"ELEMENT_NAME", "R1"}};
    // Given values replace defaults of the same name; this is how a test changes INTVAL1 or
    // KEY1CODE.
    for (const auto &[k, x] : values)
      v[k] = x;
    Element(tcProtectionDevice, seq, v);
  }
  // Runs the check on relay seq; returns its result.
  bool Check(int seq = 1) {
    TTable e(Working(), ElementTable());
    // FindKey below searches by device type and sequence number, so the matching index is selected
    // before the table is opened.
    e.SetIndexName("TCIndex");
    e.Open();
    bool result = true;
    {
      // The check ends with this block, so whatever its destructor does happens while the table is
      // open and before the test looks at the results.
      TProtCheck check(e);
      // Puts the table on the relay's row, which is the row CheckRelay works on.
      EXPECT_TRUE(e.FindKey({tcProtectionDevice, seq}));
      result = check.CheckRelay(e);
    }
    return result;
  }
  // The ranges of a relay record of subclass 4: phase PS, phase TM, earth PS, earth TM.
  TValues Subclass4Ranges(int elements, int intval3 = 0) {
    // The pairs are lower and upper bounds: 0.5 to 2.5, 0.1 to 1.0, 0.2 to 1.0 and 0.05 to 1.0.
    // They apply in this order to REALVAL5, REALVAL6, REALVAL7 and REALVAL8 of the relay.
    return {{"INTVAL5", elements}, {"INTVAL3", intval3}, {"REALVAL9", 0.5},  {"REALVAL8", 2.5},
            {"REALVAL12", 0.1},    {"REALVAL11", 1.0},   {"REALVAL15", 0.2}, {"REALVAL14", 1.0},
            {"REALVAL18", 0.05},   {"REALVAL17", 1.0}};
  }
};

// One setting to try on a relay that is otherwise within range. When Setting equals Expected, the
// check must leave the relay alone and report nothing.
struct TRangeCase {
  const char *Field;
  double Setting;
  double Expected;
  int ElementsInUse; // INTVAL5 of the element
  // INTVAL5 of the library record: with 0 the earth settings are not checked, with 1 they are.
  int LibraryElements;
  // INTVAL3 of the library record: 1, together with an earth element, leaves the phase settings
  // unchecked.
  int LibraryIntVal3;
};

TEST_F(ProtCheckTest, SettingsOutsideTheirRangeGoToTheNearestBoundAndAreReported) {
  const TRangeCase cases[] = {
      {"REALVAL5", 2.6, 2.5, 0, 0, 0},   // above: the upper bound
      {"REALVAL5", 0.4, 0.5, 0, 0, 0},   // below: the lower bound
      {"REALVAL5", 2.5, 2.5, 0, 0, 0},   // a bound is inside
      {"REALVAL5", 0.5, 0.5, 0, 0, 0},
      {"REALVAL6", 1.5, 1.0, 0, 0, 0},
      {"REALVAL5", 3.0, 2.5, 8, 0, 0},   // earth only: still corrected and reported
      {"REALVAL7", 0.1, 0.2, 8, 1, 0},   // earth element of the library
      {"REALVAL8", 2.0, 1.0, 8, 1, 0},
      {"REALVAL5", 3.0, 3.0, 8, 1, 1},   // the library relay has an earth element only
      {"REALVAL7", 1.5, 1.5, 0, 0, 0},   // no earth element in the library
  };
  int seq = 0;
  for (const TRangeCase &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 = %2").arg(c.Field).arg(c.Setting).toStdString());
    ++seq;
    // Boxes and report start afresh for each row, because rows without a correction expect both to
    // be empty.
    Boxes.Clear();
    ShowDbCheckReport();
    // Each row has its own relay and library key, 1 with 11, 2 with 12 and so on, so no earlier
    // record or correction can affect it.
    const int keyId = 10 + seq;
    AddKey(NetDBFolder(), "RELAYS", keyId, "IDMT", tcProtectionDevice, 4, 1);
    AddData(NetDBFolder(), "RELAYS", keyId, 1, 0, tcProtectionDevice, 4,
            Subclass4Ranges(c.LibraryElements, c.LibraryIntVal3));
    // All four values lie inside their ranges, so only the field set next can cause a correction.
    TValues settings{{"INTVAL5", c.ElementsInUse}, {"REALVAL5", 1.0}, {"REALVAL6", 0.5}, {"REALVAL7", 0.5},
                     {"REALVAL8", 0.5}};
    settings[c.Field] = c.Setting;
    Relay(settings, seq, keyId);
    const bool changed = c.Setting != c.Expected;
    EXPECT_EQ(Check(seq), !changed);
    EXPECT_FLOAT_EQ(float(Value(tcProtectionDevice, seq, c.Field).toDouble()), float(c.Expected));
    EXPECT_EQ(Control(tcProtectionDevice, seq), changed ? 1 : 0);
    EXPECT_EQ(!DbCheckReportLines().join("").isEmpty(), changed);
    EXPECT_EQ(Boxes.Texts().size(), changed ? 1u : 0u); // the "relays corrected" note
  }
}

TEST_F(ProtCheckTest, ReportLineNamesTheDeviceAndBothValues) {
  AddData(NetDBFolder(), "RELAYS", 2, 1, 0, tcProtectionDevice, 4, Subclass4Ranges(0));
  Relay({{"REALVAL5", 2.6}, {"REALVAL6", 0.5}});
  EXPECT_FALSE(Check());
  EXPECT_TRUE(DbCheckReportLines().contains(
      "Protection device No.1 with ID \"R1\". Phase PS incorrect. Old value: 2.6. New value: 2.5."));
}

TEST_F(ProtCheckTest, SubclassIsTakenFromTheLibrary) {
  AddData(NetDBFolder(), "RELAYS", 2, 1, 0, tcProtectionDevice, 4, Subclass4Ranges(0));
  // Both settings are within range; the differing subclass alone makes the check correct the row,
  // mark it and return false.
  Relay({{"INTVAL1", 4000}, {"REALVAL5", 1.0}, {"REALVAL6", 0.5}});
  EXPECT_FALSE(Check());
  EXPECT_EQ(Value(tcProtectionDevice, 1, "INTVAL1").toInt(), 4);
  EXPECT_EQ(Control(tcProtectionDevice, 1), 1);
}

TEST_F(ProtCheckTest, OtherRelayVariantsAreNotChecked) {
  AddData(NetDBFolder(), "RELAYS", 2, 1, 0, tcProtectionDevice, 4, Subclass4Ranges(0));
  int seq = 0;
  for (int variant : {40, 400}) {
    // 9.0 is far above the upper bound of 2.5, so finding it unchanged shows that these variants
    // are skipped.
    Relay({{"INTVAL1", variant}, {"REALVAL5", 9.0}}, ++seq);
    EXPECT_TRUE(Check(seq));
    EXPECT_EQ(Value(tcProtectionDevice, seq, "REALVAL5").toDouble(), 9.0);
  }
}

TEST_F(ProtCheckTest, TimeMultipliersKeptOneRowEachGiveTheRange) {
  AddData(NetDBFolder(), "RELAYS", 2, 1, 0, tcProtectionDevice, 4000,
          {{"VERSION", 10.0}, {"REALVAL5", 0.0}, {"REALVAL1", 0.5}, {"REALVAL2", 2.5}});
  const double multipliers[] = {0.1, 0.2, 0.3};
  // Record 0 holds the main data, so the multipliers start at record 1, one to a row. The
  // smallest, 0.1, becomes the lower bound, and the setting 0.05 is raised to it.
  for (int rec = 1; rec <= 3; ++rec)
    AddData(NetDBFolder(), "RELAYS", 2, 1, rec, tcProtectionDevice, 4000, {{"REALVAL1", multipliers[rec - 1]}});
  Relay({{"INTVAL1", 4000}, {"REALVAL5", 1.0}, {"REALVAL6", 0.05}});
  EXPECT_FALSE(Check());
  EXPECT_FLOAT_EQ(float(Value(tcProtectionDevice, 1, "REALVAL6").toDouble()), 0.1f);
}

TEST_F(ProtCheckTest, MissingLibraryIsReportedOnceAndTurnsTheCheckOff) {
  AddData(NetDBFolder(), "RELAYS", 2, 1, 0, tcProtectionDevice, 4, Subclass4Ranges(0));
  // No library GONE is created, so the constructor below reports it and turns the check off.
  AddNetwork(NetId, NetDBFolder() + "/RELAYS", NetDBFolder() + "/GONE");
  Relay({{"REALVAL5", 9.0}});
  TTable e(Working(), ElementTable());
  e.Open();
  TProtCheck check(e);
  EXPECT_FALSE(check.Enabled);
  e.First();
  // A check that is off returns true and leaves the row as it is, even with 9.0 far above the
  // range, and it shows no second message.
  EXPECT_TRUE(check.CheckRelay(e));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("Unable to find the following library: "));
  EXPECT_EQ(Value(tcProtectionDevice, 1, "REALVAL5").toDouble(), 9.0);
}

TEST_F(ProtCheckTest, KeyNotInTheLibraryIsReportedForThatRelay) {
  // The library exists but has no key 7, so the failure belongs to this relay and its result is
  // false.
  Relay({{"KEY1CODE", TqvLibCode::Make(7, 1)}});
  EXPECT_FALSE(Check());
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].endsWith("Error locating library key - IDMT"));
}
