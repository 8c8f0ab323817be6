#include "companions/sequor/SequorStage.h"

#include "companions/sequor/SequorResult.h"
#include "tests/support/SequorStudyFixture.h"
#include "tests/support/Throws.h"

#include <gtest/gtest.h>

namespace {

class SequorStageTest : public SequorStudyTest {
protected:
  TSequorStageColl Stages;
  void Load() { Stages.Load(Net, State, Study); }
  const TSequorStage &Stage(int i) const { return *Stages.Stages().at(size_t(i)); }
};

TEST_F(SequorStageTest, AStudyWithoutAFirstStageHasNoStages) {
  AddStage(2, 0.1, 0.1);
  Load();
  EXPECT_EQ(Stages.Count(), 0);
  EXPECT_TRUE(Stages.Numbers().isEmpty());
}

TEST_F(SequorStageTest, StagesStopAtTheFirstMissingNumber) {
  AddStage(1, 0.2, 0.2);
  AddStage(2, 0.1, 0.3);
  AddStage(4, 0.1, 0.4);
  Load();
  EXPECT_EQ(Stages.Numbers(), (QStringList{"1", "2"}));
  EXPECT_DOUBLE_EQ(Stage(1).Duration(), 0.1);
  EXPECT_DOUBLE_EQ(Stage(1).ElapsedTime(), 0.3);
}

TEST_F(SequorStageTest, OnlyAZeroClearanceFlagClearsTheFault) {
  AddStage(1, 0.1, 0.1);
  AddStage(2, 0.1, 0.2, ProtectionBreakerBlob({}), {{"INTVAL1", 0}});
  AddStage(3, 0.1, 0.3, ProtectionBreakerBlob({}), {{"INTVAL1", 5}});
  Load();
  ASSERT_EQ(Stages.Count(), 3);
  EXPECT_FALSE(Stage(0).FaultCleared()) << "null";
  EXPECT_TRUE(Stage(1).FaultCleared());
  EXPECT_FALSE(Stage(2).FaultCleared());
  EXPECT_EQ(Stage(0).Information(), "") << "a stage without events or clearance";
  EXPECT_EQ(Stage(1).Information(), "Fault Cleared");
}

// Statuses 5 to 7 are operations; a protection row of another study with the same numbers is
// not this study's.
TEST_F(SequorStageTest, DevicesOperatedByTheirStatusInTheOrderRead) {
  const struct {
    int Status;
    const char *Name;
  } devices[] = {{4, "R4"}, {5, "R5"}, {6, "R6"}, {7, "R7"}, {8, "R8"}, {16, "R16"}};
  int seqno = 1;
  for (const auto &d : devices) {
    AddDeviceElement(seqno, d.Name, 4);
    AddDevice(1, seqno++, d.Status);
  }
  AddDevice(1, 1, 6, 2);
  AddStage(1, 0.1, 0.1);
  Load();
  ASSERT_EQ(Stages.Count(), 1);
  EXPECT_EQ(Stage(0).OpResultColl().OperatedPDsToString(), "Operated: R5 (Relay), R6 (Relay), R7 (Relay)");
}

TEST_F(SequorStageTest, DeviceKindsByTypeCodeAndSubclass) {
  const struct {
    int Typecode, SubClass;
    const char *Kind;
  } cases[] = {{tcSwitch, 0, "Switch"},       {tcSwitch, 3, "VCB"},          {tcSwitch, 6, "RMU CB"},
               {tcSwitch, 7, "Switch"},       {tcProtectionDevice, 40, "Relay"}, {tcProtectionDevice, 20, "Relay"},
               {tcProtectionDevice, 11, "Fuse"}, {tcProtectionDevice, 19, "MTU"}, {tcBusbar, 3, "Unknown"}};
  for (const auto &c : cases)
    EXPECT_EQ(SequorDeviceKind(c.Typecode, c.SubClass), c.Kind) << c.Typecode << "/" << c.SubClass;
}

TEST_F(SequorStageTest, AStageReadsWhatOperatedWhatOpenedAndTheClearance) {
  AddDeviceElement(12, "R12", 40);
  AddBreakerElement(4, "CB4", 3);
  AddDevice(1, 12, 6);
  AddStage(1, 0.31, 0.31, ProtectionBreakerBlob({Opened(4, 12, 0.31f)}), {{"INTVAL1", 0}});
  Load();
  ASSERT_EQ(Stages.Count(), 1);
  EXPECT_EQ(Stage(0).Information(), "Operated: R12 (Relay). Opened: CB4 (VCB). Fault Cleared");
  const TSequorResult &breaker = *Stage(0).OpResultColl().OpenedCBs().at(0);
  EXPECT_EQ(breaker.Tc(), tcSwitch);
  EXPECT_EQ(breaker.SeqNum(), 4);
}

// A device without its element row is not named after whatever row the query held before.
TEST_F(SequorStageTest, AnOperatedDeviceWithoutItsElementRowIsAMissingElement) {
  AddDeviceElement(1, "R1", 40);
  AddDevice(1, 1, 6);
  AddDevice(1, 2, 6);
  AddStage(1, 0.1, 0.1);
  Load();
  ASSERT_EQ(Stages.Count(), 1);
  EXPECT_EQ(Stage(0).OpResultColl().OperatedPDsToString(), "Operated: R1 (Relay), missing element (Relay)");
}

TEST_F(SequorStageTest, AMissingBreakerFailsTheLoadAndKeepsTheEarlierStages) {
  AddBreakerElement(4, "CB4", 3);
  AddStage(1, 0.1, 0.1, ProtectionBreakerBlob({Opened(4, 1, 0.1f)}));
  AddStage(2, 0.1, 0.2, ProtectionBreakerBlob({Opened(9, 1, 0.2f)}));
  EXPECT_EQ(ThrownMessage<ESequor>([&] { Load(); }),
            "Sequor hit an error trying to retrieve Summary Results: Element could not be located in ED table: "
            "type 6 seq 9");
  EXPECT_EQ(Stages.Numbers(), QStringList{"1"});
}

TEST_F(SequorStageTest, ADamagedBreakerRecordFailsTheLoadWithTheSamePrefix) {
  AddStage(1, 0.1, 0.1, ProtectionBreakerBlob({}, 3));
  EXPECT_TRUE(ThrownMessage<ESequor>([&] { Load(); })
                  .startsWith("Sequor hit an error trying to retrieve Summary Results: The breaker results"));
}

} // namespace
