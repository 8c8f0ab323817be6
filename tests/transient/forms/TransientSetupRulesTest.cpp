// The transient set-up's rules: the field checks, the run checks in their order, the fault
// pairing of the events, the output times list and the stored branch and time blob.
#include "transient/forms/TransientSetupRules.h"

#include "network/StudyData.h"
#include "transient/core/TransientChangeRec.h"

#include <gtest/gtest.h>

namespace {

TTransientChangeRec Event(int32_t typeCode, int32_t seqNo, float time, int32_t kind) {
  TTransientChangeRec e;
  e.SetTypeCode(typeCode);
  e.SetSeqNo(seqNo);
  e.SetTime(time);
  e.SetKind(kind);
  return e;
}

TTransientChangeColl Events(std::initializer_list<TTransientChangeRec> list) {
  TTransientChangeColl events;
  for (const TTransientChangeRec &e : list)
    events.Add(e);
  return events;
}

// A set-up that passes every check.
TTransientSetupFacts Valid() {
  TTransientSetupFacts f;
  f.Title = "Fault at PRIMARY";
  f.PlotCount = 1;
  f.ReferenceMachine = 1;
  return f;
}

} // namespace

TEST(TransientSetupRules, FieldChecksAcceptTheirBounds) {
  EXPECT_EQ(EndTimeMessage(3600), 0);
  EXPECT_EQ(EndTimeMessage(3600.5), 220);
  EXPECT_EQ(EndTimeMessage(0), 220);
  EXPECT_EQ(InitialStepMessage(0.25), 0);
  EXPECT_EQ(InitialStepMessage(0.26), 221);
  EXPECT_EQ(DivisionsMessage(40), 0);
  EXPECT_EQ(DivisionsMessage(41), 219);
  EXPECT_EQ(DivisionsMessage(-1), 219);
}

TEST(TransientSetupRules, RunChecksFailInTheirOrderWithTheirMessages) {
  struct Case {
    const char *Name;
    std::function<void(TTransientSetupFacts &)> Change;
    int Code, Number;
  };
  const Case cases[] = {
      {"blank title", [](auto &f) { f.Title = "  "; }, 1, 1},
      {"initial step above maximum", [](auto &f) { f.InitialStep = 0.02; }, 2, 222},
      {"maximum step above 1", [](auto &f) { f.MaxStep = 1.5; f.InitialStep = 0.01; }, 2, 222},
      {"100 print steps of 1 s at 0.01 s", [](auto &f) { f.OutputOption = 2; f.PrintSteps = 100; }, -1, 0},
      {"101 print steps", [](auto &f) { f.OutputOption = 4; f.PrintSteps = 101; }, 3, 223},
      {"no print step", [](auto &f) { f.OutputOption = 2; f.PrintSteps = 0; }, 3, 223},
      {"fault pairing", [](auto &f) { f.FaultPairing = 231; }, 4, 224},
      {"Y maximum not above minimum", [](auto &f) { f.YMax = 0; }, 5, 266},
      {"no plots", [](auto &f) { f.PlotCount = 0; }, 6, 267},
      {"no reference", [](auto &f) { f.ReferenceMachine = 0; }, 7, 268},
      {"reference faulted", [](auto &f) { f.ReferenceMachineFaulted = true; }, 8, 269},
      {"asymmetric plot alone", [](auto &f) { f.HasAsymmetricalPlot = true; }, 9, 0},
      {"asymmetric plot and fault", [](auto &f) { f.HasAsymmetricalPlot = f.HasAsymmetricalFault = true; }, -1, 0},
      {"threshold", [](auto &f) { f.Threshold = 1.01; }, 10, 0},
      {"tolerance at its bound", [](auto &f) { f.Tolerance = 0.00001; }, -1, 0},
      {"tolerance", [](auto &f) { f.Tolerance = 0.2; }, 12, 0},
      {"iterations", [](auto &f) { f.Iterations = 257; }, 13, 0},
      {"two faults at once: the first wins", [](auto &f) { f.Title = ""; f.PlotCount = 0; }, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TTransientSetupFacts f = Valid();
    c.Change(f);
    const std::optional<TTransientCheckFailure> failure = FirstFailedCheck(f, {}, {});
    if (c.Code < 0) {
      EXPECT_FALSE(failure);
      continue;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Code, c.Code);
    EXPECT_EQ(failure->MessageNumber, c.Number);
  }
  const std::optional<TTransientCheckFailure> asym = [] {
    TTransientSetupFacts f = Valid();
    f.HasAsymmetricalPlot = true;
    return FirstFailedCheck(f, {}, {});
  }();
  ASSERT_TRUE(asym);
  EXPECT_TRUE(asym->Text.startsWith("You have selected one or more asymmetric plot parameters"));
  // The questions: a title to change stops at 0, events after the end declined at 11.
  EXPECT_EQ(FirstFailedCheck(Valid(), [] { return true; }, {})->Code, 0);
  EXPECT_EQ(FirstFailedCheck(Valid(), {}, [] { return true; })->Code, 11);
  EXPECT_FALSE(FirstFailedCheck(Valid(), [] { return false; }, [] { return false; }));
}

TEST(TransientSetupRules, FaultsPairInListOrder) {
  // Busbar 1: on, on, off; off first; on, off, on, off; a switch's kinds are no faults.
  EXPECT_EQ(FaultPairingMessage(Events({Event(1, 1, 0.1f, 0), Event(1, 1, 0.2f, 0), Event(1, 1, 0.3f, 1)})), 231);
  EXPECT_EQ(FaultPairingMessage(Events({Event(1, 1, 0.1f, 1), Event(1, 1, 0.2f, 0)})), 232);
  EXPECT_EQ(FaultPairingMessage(Events({Event(1, 1, 0.1f, 0), Event(1, 1, 0.2f, 1), Event(2, 3, 0.3f, 0),
                                        Event(2, 3, 0.4f, 1)})),
            0);
  EXPECT_EQ(FaultPairingMessage(Events({Event(6, 1, 0.1f, 1), Event(6, 1, 0.2f, 1)})), 0);
  EXPECT_TRUE(HasAsymmetricalFault(Events({Event(1, 1, 0.1f, 2)})));
  EXPECT_FALSE(HasAsymmetricalFault(Events({Event(2, 1, 0.1f, 2)})));
}

TEST(TransientSetupRules, OutputTimesAreSortedAndUnique) {
  std::vector<float> times;
  for (const float t : {0.5f, 0.2f, 0.9f})
    EXPECT_EQ(AddOutputTime(times, t, 1.0), 0);
  EXPECT_EQ(times, (std::vector<float>{0.2f, 0.5f, 0.9f}));
  EXPECT_EQ(AddOutputTime(times, 0.5f, 1.0), -1);
  EXPECT_EQ(AddOutputTime(times, 1.5f, 1.0), 205);
  EXPECT_EQ(times.size(), 3u);
}

TEST(TransientSetupRules, BranchesAndTimesAreReadWithinTheirBytes) {
  const std::vector<TTransientListedBranch> branches{{3, 7, "CABLE C1"}, {41, 2, "A NAME LONGER THAN 12"}};
  const QByteArray blob = EncodeBranchesAndTimes(branches, {0.2f, 0.5f});
  ASSERT_EQ(blob.size(), 2 * 21 + 2 * 4);
  std::vector<TTransientListedBranch> b;
  std::vector<float> t;
  DecodeBranchesAndTimes(blob, 2, 2, b, t);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].Name, "CABLE C1");
  EXPECT_EQ(b[1].Name, "A NAME LONGE");
  EXPECT_EQ(b[1].TypeCode, 41);
  EXPECT_EQ(t, (std::vector<float>{0.2f, 0.5f}));
  // The times alone (no branches listed) follow from offset 0.
  DecodeBranchesAndTimes(EncodeBranchesAndTimes({}, {0.25f}), 0, 1, b, t);
  EXPECT_EQ(t, std::vector<float>{0.25f});
  EXPECT_THROW(DecodeBranchesAndTimes(blob, 2, 3, b, t), ETransientSetup);
  EXPECT_THROW(DecodeBranchesAndTimes(blob, -1, 0, b, t), ETransientSetup);
  // A planted name length beyond the field reads only the field.
  QByteArray planted = blob;
  planted[8] = char(200);
  DecodeBranchesAndTimes(planted, 1, 0, b, t);
  EXPECT_EQ(b[0].Name.size(), 12);
}
