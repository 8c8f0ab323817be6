#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vostrel::bench {

// The command line of the engine benchmarks: either the timed runs over the cases in a data
// folder, or one case solved and written out (the case and its output file go together).
struct CaseCommand {
    std::string data;
    std::string casePath;
    std::string outPath;
    bool writesCase() const { return !casePath.empty(); }
    // The path of a case of the data folder; a case that is not there is refused naming the
    // folder looked in.
    std::string caseIn(const std::string &file) const
    {
        const std::string path = data + "/" + file;
        if (!std::filesystem::is_regular_file(path))
            throw std::runtime_error("no " + file + " in " + (data.empty() ? std::string("(no data folder)") : data) +
                                     " (the published MATPOWER cases; --data DIR names another folder)");
        return path;
    }
};

// Reads "[--data DIR] | --case FILE.m <outFlag> OUT.csv"; on anything else prints the usage and
// returns false.
inline bool readCaseCommand(int argc, char **argv, const char *outFlag, CaseCommand &command)
{
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--data") && more)
            command.data = argv[++i];
        else if (!std::strcmp(argv[i], "--case") && more)
            command.casePath = argv[++i];
        else if (!std::strcmp(argv[i], outFlag) && more)
            command.outPath = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--data DIR] | --case FILE.m %s OUT.csv\n", argv[0], outFlag);
            return false;
        }
    }
    if (command.casePath.empty() != command.outPath.empty()) {
        std::fprintf(stderr, "--case and %s go together\n", outFlag);
        return false;
    }
    return true;
}

} // namespace vostrel::bench
