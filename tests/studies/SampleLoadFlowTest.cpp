// The load flow of the shipped sample, run as a user runs it, against the sample written by hand
// as a MATPOWER case (tests/data/loadflow/eastfield, every per-unit value derived in its README
// from the library data) and against the physics every solved network obeys.

#include "bench/vostrel/MatpowerCase.h"
#include "tests/support/LoadFlowCases.h"
#include "tests/support/SampleLoadFlow.h"

#include <cmath>
#include <map>
#include <vector>

namespace {

constexpr int BusSection = 1, Infeed = 1;

// Where each branch end of the sample meets its busbar: the element, the busbar, and the
// columns of that end's P, Q, S and current (kA). Windings have one end, at their busbar.
struct SampleBranchEnd {
  int TypeCode, SeqNo, Busbar, P, Q, S, Current;
};
constexpr SampleBranchEnd SampleBranchEnds[] = {
    {tcLine, 1, 1, 1, 2, 9, 3},  {tcLine, 1, 2, 4, 5, 10, 6},  {tcCable, 1, 1, 1, 2, 9, 3},
    {tcCable, 1, 3, 4, 5, 10, 6}, {tcCable, 2, 5, 1, 2, 9, 3}, {tcCable, 2, 6, 4, 5, 10, 6},
    {41, 1, 2, 1, 2, 6, 3},       {42, 1, 4, 1, 2, 6, 3},       {41, 2, 3, 1, 2, 6, 3},
    {42, 2, 5, 1, 2, 6, 3},
};

// The loads: what they are rated to draw at any voltage (constant power), MW and MVAr.
struct SampleLoad {
  int SeqNo, Busbar;
  double P, Q;
};
const SampleLoad SampleLoads[] = {
    {1, 4, 0.6, 0.6 * std::sqrt(1 - 0.95 * 0.95) / 0.95},
    {2, 6, 0.12, 0.12 * std::sqrt(1 - 0.95 * 0.95) / 0.95},
};

} // namespace

TEST_F(SampleLoadFlowTest, StoredVoltagesAreTheHandWrittenCasesSolution) {
  RunLoadFlow();
  for (const auto &box : Boxes.Requests())
    ADD_FAILURE() << "message shown: " << box.Text.toStdString();
  const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(loadflowcases::caseFile("eastfield", "case.m"));
  const vostrel::bench::CaseSolution reader = vostrel::bench::solveMatpowerCase(mpc);
  ASSERT_TRUE(reader.converged);
  // The case's bus 2 is the node of SUB-A 11 and SUB-B 11, joined by the closed bus section.
  const std::map<int, std::vector<int>> busbarsOfBus = {{1, {1}}, {2, {2, 3}}, {4, {4}}, {5, {5}}, {6, {6}}};
  for (const vostrel::bench::SolvedBus &bus : reader.buses)
    for (int busbar : busbarsOfBus.at(bus.bus)) {
      SCOPED_TRACE("busbar " + std::to_string(busbar));
      EXPECT_NEAR(Real(tcBusbar, busbar, 1), bus.vm, 1e-6);
      EXPECT_NEAR(Real(tcBusbar, busbar, 3), bus.vaDeg, 1e-4);
      // Within the data state's band: nothing flagged.
      EXPECT_GE(Real(tcBusbar, busbar, 1), 0.94);
      EXPECT_LE(Real(tcBusbar, busbar, 1), 1.06);
      EXPECT_EQ(Result(tcBusbar, busbar).FieldByName(QStringLiteral("INTVAL1")).AsInteger(), 0);
    }
}

// The sample's solution worked by a fixed-point sweep without the engine (README of the case).
// Both transformers are Dyn11, their HV windings at 0 degrees and LV at -30, angles that lag:
// the 0.4 kV busbars lead the 11 kV side by 30 degrees less the angle across the impedance
// (1.966 degrees for TX-A's 600 kW), never lag it.
TEST_F(SampleLoadFlowTest, TheDynElevenTransformersTurnTheLowVoltageSideThirtyDegreesAhead) {
  RunLoadFlow();
  const struct {
    int Busbar;
    double Vm, AngleDeg;
  } worked[] = {{1, 1.0, 0.0},          {2, 0.99786605, -0.02879}, {3, 0.99786605, -0.02879},
                {4, 1.01596213, 28.00499}, {5, 1.03141457, 29.57093}, {6, 0.99588878, 29.35030}};
  for (const auto &bus : worked) {
    SCOPED_TRACE("busbar " + std::to_string(bus.Busbar));
    EXPECT_NEAR(Real(tcBusbar, bus.Busbar, 1), bus.Vm, 2e-6);
    EXPECT_NEAR(Real(tcBusbar, bus.Busbar, 3), bus.AngleDeg, 2e-4);
  }
  EXPECT_NEAR(Real(tcBusbar, 4, 3) - Real(tcBusbar, 2, 3), 30.0 - 1.96622, 2e-4);
}

TEST_F(SampleLoadFlowTest, EveryBusbarBalancesAndEveryLoadIsServed) {
  RunLoadFlow();
  std::map<int, double> p, q; // what leaves each busbar, MW and MVAr
  for (const SampleBranchEnd &end : SampleBranchEnds) {
    p[end.Busbar] += Real(end.TypeCode, end.SeqNo, end.P);
    q[end.Busbar] += Real(end.TypeCode, end.SeqNo, end.Q);
  }
  for (const SampleLoad &load : SampleLoads) {
    SCOPED_TRACE("load " + std::to_string(load.SeqNo));
    EXPECT_NEAR(Real(tcShunt, load.SeqNo, 1), load.P, 1e-6);
    EXPECT_NEAR(Real(tcShunt, load.SeqNo, 2), load.Q, 1e-6);
    p[load.Busbar] += Real(tcShunt, load.SeqNo, 1);
    q[load.Busbar] += Real(tcShunt, load.SeqNo, 2);
  }
  // The infeed states what it gives, generation positive.
  p[1] -= Real(tcSynchronousMachine, Infeed, 1);
  q[1] -= Real(tcSynchronousMachine, Infeed, 2);
  // The bus section carries what SUB-B 11 takes, from SUB-A 11.
  p[2] += Real(tcBusSection, BusSection, 1);
  q[2] += Real(tcBusSection, BusSection, 2);
  p[3] -= Real(tcBusSection, BusSection, 1);
  q[3] -= Real(tcBusSection, BusSection, 2);
  // Closed within the run's tolerance (5e-6 pu, 0.0005 MVA) and single-precision storage.
  for (int busbar = 1; busbar <= 6; ++busbar) {
    SCOPED_TRACE("busbar " + std::to_string(busbar));
    EXPECT_NEAR(p[busbar], 0.0, 6e-4);
    EXPECT_NEAR(q[busbar], 0.0, 6e-4);
  }
  EXPECT_GT(Real(tcSynchronousMachine, Infeed, 1), 0.72); // the loads and the losses
  // The summary states the same generation and load.
  EXPECT_NEAR(Real(tcBusbar, 1, 7), Real(tcSynchronousMachine, Infeed, 1), 1e-5);
  EXPECT_NEAR(Real(tcBusbar, 4, 5), 0.6, 1e-6);
  EXPECT_NEAR(Real(tcBusbar, 6, 5), 0.12, 1e-6);
}

TEST_F(SampleLoadFlowTest, EachBranchEndsCurrentFollowsItsPowerAndVoltage) {
  RunLoadFlow();
  for (const SampleBranchEnd &end : SampleBranchEnds) {
    SCOPED_TRACE(std::to_string(end.TypeCode) + ", " + std::to_string(end.SeqNo) + " at busbar "
                 + std::to_string(end.Busbar));
    const double s = Real(end.TypeCode, end.SeqNo, end.S);
    EXPECT_NEAR(s, std::hypot(Real(end.TypeCode, end.SeqNo, end.P), Real(end.TypeCode, end.SeqNo, end.Q)), 1e-6);
    const double kv = Real(tcBusbar, end.Busbar, 2);
    EXPECT_NEAR(Real(end.TypeCode, end.SeqNo, end.Current), s / (std::sqrt(3.0) * kv), 1e-5 * (1 + s / kv));
  }
  // Each transformer's loading is its apparent power on its 1 MVA rating.
  for (int tx = 1; tx <= 2; ++tx)
    for (int winding : {41, 42})
      EXPECT_NEAR(Real(winding, tx, 5), Real(winding, tx, 6) * 100.0, 1e-3);
}
