// Published MATPOWER cases (tests/data/loadflow) written as network databases with their own libraries and solved
// through the whole path a user's run takes: the load-flow form, the element adapters, the
// engine and the stored result rows. The voltages read back from the rows must be the engine's
// own solution of the case, read by its MATPOWER reader: each layer's units and conventions
// (ohm/km and µS/km with lengths, per cent on a transformer's rating, off-nominal ratios and
// phase shifts, machine modes, shunt kinds) are checked by the physics of a whole network.
#include "bench/studies/MatpowerNetwork.h"
#include "foundation/MessageTable.h"
#include "tests/support/LibraryFixture.h"
#include "tests/support/LoadFlowCases.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr int CaseNet = 31;

class MatpowerWholePathTest : public CatalogueLibraryTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(MatpowerWholePathTest, StoredVoltagesAreTheEngineReadersSolution) {
  const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(loadflowcases::caseFile(GetParam(), "case.m"));
  const vostrel::bench::CaseSolution reader = vostrel::bench::solveMatpowerCase(mpc);
  ASSERT_TRUE(reader.converged);

  const TMatpowerNetwork network = WriteMatpowerNetwork(mpc, WorkingFolder(), NetDBFolder() + "/case", CaseNet);
  const std::vector<vostrel::bench::SolvedBus> solved = RunMatpowerLoadFlow(network);
  for (const auto &box : Boxes.Requests())
    ADD_FAILURE() << "message shown: " << box.Text.toStdString();

  ASSERT_EQ(solved.size(), mpc.bus.size());
  for (size_t b = 0; b < solved.size(); ++b) {
    EXPECT_EQ(solved[b].bus, reader.buses[b].bus);
    EXPECT_NEAR(solved[b].vm, reader.buses[b].vm, 1e-6) << "bus " << solved[b].bus;
    EXPECT_NEAR(solved[b].vaDeg, reader.buses[b].vaDeg, 1e-4) << "bus " << solved[b].bus;
  }
}

INSTANTIATE_TEST_SUITE_P(PublishedCases, MatpowerWholePathTest,
                         ::testing::Values("wscc9", "ieee14", "alsac-stott30", "ieee118"),
                         [](const auto &info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

} // namespace
