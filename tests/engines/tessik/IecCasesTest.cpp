// The reference cases of tests/data/iec60909: each folder's case, read by the benchmark's case
// reader and run with a fault at every busbar, against the hand-derived values of its
// expected.csv (README.md there gives the derivations, and derive.py writes them out).

#include "bench/tessik/IecCase.h"
#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace tessik;

namespace {

struct Expected {
    int fault = 4, breakTime = 1;
    std::string bus;
    double values[4]{};  // I''k, ip, Ib, Ik in kA
};

std::vector<Expected> readExpected(const std::filesystem::path &file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot be opened");
    std::string line;
    std::getline(in, line);
    std::vector<Expected> rows;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::stringstream s(line);
        std::string cell;
        Expected e;
        std::getline(s, cell, ',');
        e.fault = std::stoi(cell);
        std::getline(s, cell, ',');
        e.breakTime = std::stoi(cell);
        std::getline(s, e.bus, ',');
        for (double &v : e.values) {
            std::getline(s, cell, ',');
            v = std::stod(cell);
        }
        rows.push_back(e);
    }
    if (rows.empty())
        throw std::runtime_error(file.string() + ": no expected row");
    return rows;
}

TEST(IecCases, EveryReferenceCaseWithinATenthOfAPerCent)
{
    int cases = 0;
    for (const auto &entry : std::filesystem::directory_iterator(sourcepaths::Iec60909Data())) {
        if (!std::filesystem::exists(entry.path() / "expected.csv"))
            continue;
        ++cases;
        const std::string name = entry.path().filename();
        std::map<std::pair<int, int>, std::vector<BusbarOutcome>> runs;
        for (const Expected &e : readExpected(entry.path() / "expected.csv")) {
            auto &outcomes = runs[{e.fault, e.breakTime}];
            if (outcomes.empty())
                outcomes = bench::runCaseFile(entry.path() / "case.json", e.fault, e.breakTime);
            const auto found = std::find_if(outcomes.begin(), outcomes.end(),
                                            [&](const BusbarOutcome &o) { return o.name == e.bus; });
            ASSERT_NE(found, outcomes.end()) << name << " " << e.bus;
            const double actual[4] = {found->ikss, found->ip, found->ib, found->ik};
            static const char *what[] = {"I''k", "ip", "Ib", "Ik"};
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(actual[k], e.values[k], 1e-3 * e.values[k] + 1e-4)
                    << name << " fault " << e.fault << " break " << e.breakTime << " " << e.bus << " " << what[k];
        }
    }
    EXPECT_GT(cases, 0) << "no case in " << sourcepaths::Iec60909Data();
}

// The published low-voltage example reads whole and gives every busbar every value.
TEST(IecCases, TheLowVoltageExampleFillsEveryColumn)
{
    const std::filesystem::path file = std::filesystem::path(sourcepaths::Iec60909Data()) / "lv400v" / "case.json";
    for (int fault = 1; fault <= 4; ++fault) {
        const std::vector<BusbarOutcome> outcomes = bench::runCaseFile(file, fault);
        ASSERT_EQ(outcomes.size(), 6u);
        for (const BusbarOutcome &o : outcomes) {
            EXPECT_TRUE(o.fed) << "fault " << fault << " " << o.name;
            // The feeder gives no zero sequence and the D windings face it: no earth current at 20 kV.
            if (fault == 1 && o.kv > 1.0)
                continue;
            EXPECT_TRUE(o.ikss > 0.0 && o.ip > o.ikss && o.ib > 0.0 && o.ik > 0.0) << "fault " << fault << " " << o.name;
        }
    }
}

// A survey takes its machines' shares of each fault from the columns of the machines' nodes when
// they are fewer than the busbars, a fault at one busbar from that busbar's column: the breaking
// currents agree either way. meshed-machines has more machines than one block of columns, the
// last block part full, and a generator and two motors on one busbar.
TEST(IecCases, ASurveysBreakingCurrentsAreThoseOfEachBusbarFaultedAlone)
{
    for (const char *name : {"motor-group", "generator-kg", "unit-ks", "meshed-machines"}) {
        std::ifstream in(std::filesystem::path(sourcepaths::Iec60909Data()) / name / "case.json");
        std::stringstream text;
        text << in.rdbuf();
        for (int breakTime : {1, 4}) {
            const std::vector<BusbarOutcome> survey = bench::runCase(text.str(), TkThreePhase, breakTime);
            ASSERT_FALSE(survey.empty()) << name;
            for (size_t k = 0; k < survey.size(); ++k) {
                const std::vector<BusbarOutcome> alone =
                    bench::runCase(text.str(), TkThreePhase, breakTime, static_cast<int32_t>(k + 1));
                ASSERT_EQ(alone.size(), 1u);
                EXPECT_LT(survey[k].ib, survey[k].ikss) << name << " " << survey[k].name;
                EXPECT_NEAR(alone[0].ib, survey[k].ib, 1e-9 * survey[k].ib)
                    << name << " break " << breakTime << " " << survey[k].name;
            }
        }
    }
}

// The listing of transformer-kt: its transformer's KT (0.974894 by hand, README.md), and each
// busbar's row in the columns of the heading, its c the cmax of its voltage (1.1 at 20 kV,
// 1.05 at 0.4 kV).
TEST(IecCases, TheListingGivesKtAndEachBusbarsCInTheHeadingsColumns)
{
    std::ifstream in(std::filesystem::path(sourcepaths::Iec60909Data()) / "transformer-kt" / "case.json");
    std::stringstream json;
    json << in.rdbuf();
    std::string listing;
    bench::runCase(json.str(), TkThreePhase, 1, 0, &listing);
    EXPECT_NE(listing.find(" KT = 0.9749\n"), std::string::npos) << listing;
    std::istringstream lines(listing);
    std::string line, heading;
    std::map<std::string, std::string> rows;
    while (std::getline(lines, line)) {
        if (line.find("Un kV") != std::string::npos)
            heading = line;
        else if (!heading.empty() && line.size() > 2 && line[2] != ' ')
            rows[line.substr(2, line.find(' ', 2) - 2)] = line;
        else if (!heading.empty())
            break;
    }
    ASSERT_FALSE(heading.empty()) << listing;
    ASSERT_EQ(rows.size(), 3u) << listing;
    // Every value ends where its heading ends, right under it; headings stand two or more
    // spaces apart, the words of one a single space.
    std::vector<size_t> ends;
    for (size_t at = heading.find("Busbar") + 6; at < heading.size(); ++at)
        if (heading[at] != ' ' && (at + 1 == heading.size() || heading.compare(at + 1, 2, "  ") == 0))
            ends.push_back(at);
    EXPECT_EQ(ends.size(), 9u) << heading;
    for (const auto &[bus, row] : rows) {
        SCOPED_TRACE(bus);
        EXPECT_EQ(row.size(), heading.size()) << row;
        std::vector<std::string> values;
        for (size_t end : ends) {
            ASSERT_LT(end, row.size());
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(row[end]))) << row;
            const size_t start = row.rfind(' ', end) + 1;
            values.push_back(row.substr(start, end + 1 - start));
        }
        ASSERT_GE(values.size(), 2u);
        EXPECT_EQ(values[1], bus == "Q" ? "1.10" : "1.05") << heading << "\n" << row; // c
    }
}

// Two islands, each with its own infeed: each busbar sees its own infeed's I''kQ alone, and an
// island without a source gets zeros, not a failure.
TEST(IecCases, IslandsAreSolvedApart)
{
    const std::string islands = R"({"frequency_hz": 50,
        "buses": [{"id": "P", "un_kv": 110}, {"id": "R", "un_kv": 20}, {"id": "S", "un_kv": 20}],
        "feeders": [{"id": "QP", "bus": "P", "ikss_ka": 20, "r_x": 0.1},
                    {"id": "QR", "bus": "R", "ikss_ka": 8, "r_x": 0.1}]})";
    const std::vector<BusbarOutcome> outcomes = bench::runCase(islands, TkThreePhase);
    ASSERT_EQ(outcomes.size(), 3u);
    // The records hold single-precision values.
    EXPECT_NEAR(outcomes[0].ikss, 20.0, 1e-5);
    EXPECT_NEAR(outcomes[1].ikss, 8.0, 1e-5);
    EXPECT_FALSE(outcomes[2].fed);
    EXPECT_EQ(outcomes[2].ikss, 0.0);
}

TEST(IecCases, AValueTheFaultNeedsIsRefusedWithTheElementsName)
{
    const std::string noZeroSequence = R"({"frequency_hz": 50,
        "buses": [{"id": "Q", "un_kv": 110}, {"id": "F", "un_kv": 110}],
        "feeders": [{"id": "Q7", "bus": "Q", "ikss_ka": 20, "r_x": 0.1, "x0_x": 2, "r0_x0": 0.2}],
        "lines": [{"id": "L9", "from": "Q", "to": "F", "length_km": 20, "r_ohm_km": 0.12, "x_ohm_km": 0.39}]})";
    EXPECT_NO_THROW(bench::runCase(noZeroSequence, TkThreePhase));
    EXPECT_NO_THROW(bench::runCase(noZeroSequence, TkPhaseToPhase));
    for (int earth : {TkPhaseToEarth, TkTwoPhasesToEarth}) {
        try {
            bench::runCase(noZeroSequence, earth);
            ADD_FAILURE() << "fault " << earth << " ran without the line's zero sequence";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("line L9: \"r0_ohm_km\" is missing"), std::string::npos) << e.what();
        }
    }
    const std::string negative = R"({"buses": [{"id": "Q", "un_kv": 110}],
        "feeders": [{"id": "Q7", "bus": "Q", "ikss_ka": -20, "r_x": 0.1}]})";
    try {
        bench::runCase(negative, TkThreePhase);
        ADD_FAILURE() << "a negative I''kQ was taken";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("feeder Q7: \"ikss_ka\" is negative"), std::string::npos) << e.what();
    }
}

} // namespace
