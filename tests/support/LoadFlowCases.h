#pragma once
// The load-flow reference cases of tests/data/loadflow: each folder's files and its
// expected.csv.

#include "tests/support/SourcePaths.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <string>
#include <vector>

namespace loadflowcases {

inline std::string caseFile(const std::string &name, const std::string &file)
{
    return std::string(sourcepaths::LoadFlowData()) + "/" + name + "/" + file;
}

// Rows of numbers of a CSV file, its heading line skipped. A file that is missing or holds no
// row is refused, so a test that loops over the rows cannot pass on none.
inline std::vector<std::vector<double>> numberRows(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot be opened");
    std::vector<std::vector<double>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ','))
            row.push_back(std::stod(cell));
        rows.push_back(row);
    }
    if (rows.empty())
        throw std::runtime_error(path + ": no expected row");
    return rows;
}

// Rows of numbers of a case's expected.csv.
inline std::vector<std::vector<double>> expectedRows(const std::string &name)
{
    return numberRows(caseFile(name, "expected.csv"));
}

// Runs each test with the engine's work folder in a temporary folder of its own, and frees
// the engine's run after it (CleanUp is given as the engine's clean-up entry).
template <void (*CleanUp)(int32_t *)>
class EngineWorkFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kavro-engine-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        work_ = root_ + "/work";
        setenv("KAVRO_WORK_DIR", work_.c_str(), 1);
    }
    void TearDown() override
    {
        int32_t error = 0;
        CleanUp(&error);
        unsetenv("KAVRO_WORK_DIR");
        rmdir(work_.c_str());
        rmdir(root_.c_str());
    }
    std::string root_, work_;
};

} // namespace loadflowcases
