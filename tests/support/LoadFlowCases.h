#pragma once
// The load-flow reference cases of tests/data/loadflow: each folder's files and its
// expected.csv. For test programs built with KAVRO_LOADFLOW_DATA naming that folder.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace loadflowcases {

inline std::string caseFile(const std::string &name, const std::string &file)
{
    return std::string(KAVRO_LOADFLOW_DATA) + "/" + name + "/" + file;
}

// Rows of numbers of a case's expected.csv, its heading line skipped.
inline std::vector<std::vector<double>> expectedRows(const std::string &name)
{
    std::ifstream in(caseFile(name, "expected.csv"));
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
    return rows;
}

} // namespace loadflowcases
