#include "bench/vostrel/MatpowerCase.h"

#include "engines/vostrel/PowerFlow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace vostrel::bench {

namespace {

// Rows of "name = [ ... ];", numbers separated by blanks, rows by semicolons or line ends;
// text after % is a comment.
std::vector<std::vector<double>> readMatpowerMatrix(std::istream &in, const std::string &path,
                                                    const std::string &name)
{
    std::vector<std::vector<double>> rows;
    std::string line;
    std::vector<double> row;
    while (std::getline(in, line)) {
        const auto comment = line.find('%');
        if (comment != std::string::npos)
            line.erase(comment);
        const auto end = line.find(']');
        const bool last = end != std::string::npos;
        if (last)
            line.erase(end);
        for (char &c : line)
            if (c == ';')
                c = '\n';
        std::istringstream parts(line);
        std::string piece;
        while (std::getline(parts, piece)) {
            // strtod, unlike a stream, reads MATPOWER's Inf and -Inf.
            std::istringstream numbers(piece);
            std::string token;
            while (numbers >> token) {
                char *end = nullptr;
                const double value = std::strtod(token.c_str(), &end);
                if (end != token.c_str() + token.size())
                    throw std::runtime_error(path + ": unreadable number " + token + " in " + name);
                row.push_back(value);
            }
            if (!row.empty()) {
                rows.push_back(row);
                row.clear();
            }
        }
        if (last)
            return rows;
    }
    throw std::runtime_error(path + ": " + name + " is not closed");
}

} // namespace

MatpowerCase readMatpowerCase(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot be opened");
    MatpowerCase mpc;
    bool base = false;
    std::string line;
    while (std::getline(in, line)) {
        const auto comment = line.find('%');
        if (comment != std::string::npos)
            line.erase(comment);
        auto starts = [&line](const char *name) {
            const auto at = line.find(name);
            if (at == std::string::npos)
                return false;
            const auto eq = line.find('=', at);
            return eq != std::string::npos && line.find_first_not_of(" \t", at + std::string(name).size()) == eq;
        };
        if (starts("mpc.baseMVA")) {
            mpc.baseMva = std::stod(line.substr(line.find('=') + 1));
            base = true;
        } else if (starts("mpc.bus")) {
            mpc.bus = readMatpowerMatrix(in, path, "bus");
        } else if (starts("mpc.gen")) {
            mpc.gen = readMatpowerMatrix(in, path, "gen");
        } else if (starts("mpc.branch")) {
            mpc.branch = readMatpowerMatrix(in, path, "branch");
        }
    }
    if (!base || mpc.bus.empty() || mpc.branch.empty())
        throw std::runtime_error(path + ": baseMVA, bus or branch missing");
    auto check = [&path](const std::vector<std::vector<double>> &rows, size_t columns, const char *name) {
        for (const auto &row : rows)
            if (row.size() < columns)
                throw std::runtime_error(path + ": a " + name + " row has too few columns");
    };
    check(mpc.bus, 13, "bus");
    check(mpc.gen, 8, "gen");
    check(mpc.branch, 11, "branch");
    return mpc;
}

PowerModel matpowerModel(const MatpowerCase &mpc, std::vector<int> *busNumbers, bool reactiveLimits,
                         double machineReactance, const std::vector<Complex> *machineImpedances)
{
    constexpr double degree = std::numbers::pi / 180.0;
    PowerModel model;
    model.baseMva = mpc.baseMva;
    std::unordered_map<int, int> index;
    for (const auto &row : mpc.bus) {
        const int number = static_cast<int>(row[0]);
        index[number] = static_cast<int>(model.buses.size());
        if (busNumbers)
            busNumbers->push_back(number);
        ModelBus bus;
        const int type = static_cast<int>(row[1]);
        bus.kind = type == 3 ? BusKind::Slack : type == 2 ? BusKind::Voltage : BusKind::Load;
        bus.loadPower = Complex(row[2], row[3]) / mpc.baseMva;
        bus.shunt = Complex(row[4], row[5]) / mpc.baseMva;
        bus.angleTarget = row[8] * degree;
        bus.baseKv = row[9];
        model.buses.push_back(bus);
    }
    std::vector<bool> held(model.buses.size(), false);
    for (size_t g = 0; g < mpc.gen.size(); ++g) {
        const auto &row = mpc.gen[g];
        if (row[7] <= 0.0)
            continue;
        const auto it = index.find(static_cast<int>(row[0]));
        if (it == index.end())
            throw std::runtime_error("a generator stands at an unknown bus");
        ModelBus &bus = model.buses[it->second];
        bus.generation += Complex(row[1], bus.kind == BusKind::Load ? row[2] : 0.0) / mpc.baseMva;
        bus.generationWeight += row[1];
        bus.vTarget = row[5];
        const Complex own = machineImpedances && g < machineImpedances->size() ? (*machineImpedances)[g] : Complex{};
        if (machineReactance > 0.0 || own != Complex{}) {
            const double machineBase = row.size() > 6 && row[6] > 0.0 ? row[6] : mpc.baseMva;
            const Complex z = own != Complex{} ? own : Complex(0.0, machineReactance);
            const Complex y = 1.0 / (z * mpc.baseMva / machineBase);
            bus.source1 += y;
            bus.source2 += y;
        }
        if (reactiveLimits && bus.kind == BusKind::Voltage) {
            bus.qMax = (held[it->second] ? bus.qMax : 0.0) + row[3] / mpc.baseMva;
            bus.qMin = (held[it->second] ? bus.qMin : 0.0) + row[4] / mpc.baseMva;
        }
        held[it->second] = true;
    }
    for (size_t b = 0; b < model.buses.size(); ++b)
        if (model.buses[b].kind != BusKind::Load && !held[b])
            model.buses[b].kind = BusKind::Load;
    for (const auto &row : mpc.branch) {
        const auto f = index.find(static_cast<int>(row[0]));
        const auto t = index.find(static_cast<int>(row[1]));
        if (f == index.end() || t == index.end())
            throw std::runtime_error("a branch ends at an unknown bus");
        ModelBranch br;
        br.from = f->second;
        br.to = t->second;
        br.z = Complex(row[2], row[3]);
        br.charging = row[4];
        br.ratio = row[8] == 0.0 ? 1.0 : row[8];
        br.shift = row[9] * degree;
        br.inService = row[10] > 0.0;
        br.transformer = row[8] != 0.0 || row[9] != 0.0;
        br.z0 = 3.0 * br.z;
        model.branches.push_back(br);
    }
    return model;
}

CaseSolution solveMatpowerCase(const MatpowerCase &mpc)
{
    std::vector<int> numbers;
    PowerModel model = matpowerModel(mpc, &numbers);
    SolveOptions options;
    options.tolerance = 1e-8;
    const SolveReport report = solvePowerFlow(model, options);
    CaseSolution solution;
    solution.converged = report.converged;
    solution.iterations = report.iterations;
    for (size_t b = 0; b < model.buses.size(); ++b)
        solution.buses.push_back({numbers[b], model.buses[b].vm, model.buses[b].va * 180.0 / std::numbers::pi});
    return solution;
}

void writeSolutionCsv(const std::vector<SolvedBus> &buses, std::ostream &out)
{
    out << "bus,vm_pu,va_deg\n";
    char line[96];
    for (const SolvedBus &b : buses) {
        std::snprintf(line, sizeof line, "%d,%.8f,%.8f\n", b.bus, b.vm, b.vaDeg);
        out << line;
    }
}

} // namespace vostrel::bench
