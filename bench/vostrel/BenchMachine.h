#pragma once
// What the engine benchmarks print first and how they time a stage.

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace vostrel::bench {

inline double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline std::string machineName()
{
    std::ifstream cpu("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpu, line))
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown processor";
}

// A work folder of the benchmark's own for the engines' listings and CSV files, named to the
// engines by KAVRO_WORK_DIR and removed at the end (the engines remove their run folders in it).
class BenchWorkFolder {
public:
    explicit BenchWorkFolder(const std::string &engine)
    {
        std::string pattern = "/tmp/kavro-bench-" + engine + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a work folder");
        path_ = pattern;
        setenv("KAVRO_WORK_DIR", path_.c_str(), 1);
    }
    ~BenchWorkFolder() { rmdir(path_.c_str()); }
    BenchWorkFolder(const BenchWorkFolder &) = delete;
    BenchWorkFolder &operator=(const BenchWorkFolder &) = delete;

private:
    std::string path_;
};

} // namespace vostrel::bench
