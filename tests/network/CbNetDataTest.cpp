#include "network/CbNetData.h"

#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/ElementHandlerFixture.h"

namespace {

constexpr int BreakerKey = 9;
constexpr int PhaseKey = 3;
constexpr int EarthKey = 4;
constexpr int CombinationId = 5;

int32_t KeyCode(int keyId) { return (keyId << 16) | 1; }

// Network 12, state 3, whose library "Lib" holds breaker key 9 with one trip-unit combination
// (id 5: phase trip unit key 3, earth trip unit key 4, ratings 80 and 100 A).
class CbNetDataTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    TLibraryKeyTables library(TDatabase(LibraryFolder()), QStringLiteral("Lib"));
    TCbLibData breaker;
    breaker.KeyId = BreakerKey;
    breaker.KeyVersion = 1;
    breaker.Name = "ACB 630";
    breaker.RatedCurrent = 630;
    AppendBreakerKey(library, breaker, {{"TM set", "", PhaseKey, EarthKey, {80, 100}, CombinationId}});
  }

  // Breaker seq with its trip-unit combination and library number; its phase trip unit of key
  // phaseKey (none when 0) rated phaseRating, its earth trip unit of key 4 rated 100.
  void AddBreaker(int32_t seq, int combinationId, int keyLib, int phaseKey, double phaseRating) {
    AddElement(tcSwitch, seq, "CB",
               {{"INTVAL3", 1}, {"INTVAL4", 1}, {"INTVAL5", combinationId}, {"REALVAL1", 630.0}, {"KEY1LIB", keyLib},
                {"KEY1CODE", KeyCode(BreakerKey)}});
    AddElement(tcProtectionDevice, 10 * seq, "TU",
               {{"PARENTTC", tcSwitch}, {"PARENTSEQ", seq}, {"INTVAL1", 18}, {"INTVAL4", 0},
                {"KEY1LIB", phaseKey ? 1 : 0}, {"KEY1CODE", phaseKey ? KeyCode(phaseKey) : 0}, {"REALVAL2", phaseRating}});
    AddElement(tcProtectionDevice, 10 * seq + 1, "TU",
               {{"PARENTTC", tcSwitch}, {"PARENTSEQ", seq}, {"INTVAL1", 18}, {"INTVAL4", 1}, {"KEY1LIB", 1},
                {"KEY1CODE", KeyCode(EarthKey)}, {"REALVAL2", 100.0}});
  }

  static QString CheckMessage(TCbNetData &breaker) {
    try {
      breaker.CheckTripUnits();
    } catch (const ECbNetData &e) {
      return e.Message();
    }
    return QString();
  }
};

TEST_F(CbNetDataTest, TripUnitsAreCheckedAgainstTheLibraryUpToTheFirstDisagreement) {
  struct TCase {
    const char *Name;
    int Combination, KeyLib, PhaseKey;
    double PhaseRating;
    const char *Item;
  } cases[] = {
      // Library 2 does not exist: a breaker without a combination never reaches it.
      {"no combination selected", 0, 2, PhaseKey, 90, ""},
      {"agreeing", CombinationId, 1, PhaseKey, 80, ""},
      {"phase trip unit without a key", CombinationId, 1, 0, 63, ""},
      {"combination removed from the library", 7, 1, PhaseKey, 80, "selected trip unit"},
      {"another phase trip unit", CombinationId, 1, EarthKey, 80, "phase protection"},
      {"a phase rating not offered", CombinationId, 1, PhaseKey, 90, "rating for the phase protection"},
  };
  int32_t seq = 0;
  for (const TCase &c : cases) {
    AddBreaker(++seq, c.Combination, c.KeyLib, c.PhaseKey, c.PhaseRating);
    TCbNetData breaker(Net, State);
    breaker.LocateElement(seq);
    EXPECT_TRUE(breaker.ShuntTripFitted) << c.Name;
    EXPECT_EQ(breaker.PhaseTripUnit->SeqNo(), 10 * seq) << c.Name;
    EXPECT_EQ(breaker.EarthTripUnit->Rating, 100.0f) << c.Name;
    const QString expected = *c.Item ? QString("The %1 used by this circuit breaker is inconsistent with that in the "
                                               "library. Perhaps the library data has changed. You will need to edit "
                                               "the trip unit information before a protection study can be performed.")
                                           .arg(c.Item)
                                     : QString();
    EXPECT_EQ(CheckMessage(breaker), expected) << c.Name;
  }
}

TEST_F(CbNetDataTest, ABreakerWithoutItsEarthTripUnitCannotBeLocated) {
  AddElement(tcSwitch, 1, "CB", {{"INTVAL3", 1}, {"INTVAL5", CombinationId}});
  AddElement(tcProtectionDevice, 10, "TU", {{"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}, {"INTVAL1", 17}, {"INTVAL4", 0}});
  TCbNetData breaker(Net, State);
  try {
    breaker.LocateElement(1);
    ADD_FAILURE() << "located";
  } catch (const EQuery &e) {
    EXPECT_EQ(e.Message(), "TCbNetTripUnit.LocateElement: Unable to find trip unit: CbSeqNo 1: ElemInd 1");
  }
  EXPECT_EQ(breaker.TripUnitId, CombinationId); // the breaker's own fields were read first
  EXPECT_THROW(TCbNetData(Net, State).CreateLibData(), Exception);
}

TEST_F(CbNetDataTest, LibraryRecordGivesTheRatedCurrentAndTheRowTheSensorRating) {
  AddBreaker(1, CombinationId, 1, PhaseKey, 80);
  TCbNetData breaker(Net, State);
  breaker.LocateElement(1);
  EXPECT_EQ(breaker.GetRatedCurrent(), 630.0f);
  EXPECT_EQ(breaker.GetLibData().Name, "ACB 630");
  EXPECT_EQ(breaker.GetSensorRating(), 630.0f);
  QString text;
  breaker.GetValue1Text(text);
  EXPECT_EQ(text, "630");
}

} // namespace
