#pragma once
// A transient stability case: a MATPOWER case solved by the load-flow engine's solver and the
// dynamic data of a .dyn.json file, turned into the load-flow block and the records the
// transient engine's entries take, and run through those entries in the study's order. A
// benchmark and test tool, not a program feature; README.md beside it gives the file's form.

#include "bench/orvane/ModelCase.h"
#include "bench/vostrel/MatpowerCase.h"
#include "engines/orvane/Orvane.h"
#include "tests/support/EngineLibrary.h"

#include <cstdint>
#include <map>

#include <functional>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::bench {

struct DynMachine {
    std::string id;
    int gen = 0;             // 1-based row of the case's gen matrix
    std::string model;       // classical, detailed, infeed
    double mva = 0.0;        // 0: the row's mBase, else the case's baseMVA
    double h = 0.0;
    double ra = 0.0, xl = 0.0, xp = 0.0, xd = 0.0, xdp = 0.0, xdpp = 0.0, xq = 0.0, xqp = 0.0, xqpp = 0.0;
    double td0p = 0.0, td0pp = 0.0, tq0p = 0.0, tq0pp = 0.0;
    double ifd10 = 1.0, ifd12 = 1.2;
    double x = 0.0;          // infeed: the reactance behind its voltage (0: an infinite busbar)
    bool offline = false;    // a generator row out of service: off line until synchronised
    // Model files in bench_orvane's --model form (no drive, no initial): its AVR and governor.
    std::string avr, governor;
    // A detailed machine's mechanical load, (speed %, torque pu), which drives it as a motor once
    // a "start" event starts it; empty: none.
    std::vector<std::pair<double, double>> load;
    // The elements both models sense: a busbar (its number), a branch and a machine (type code and
    // sequence number); 0 where none.
    int sensedBusbar = 0;
    std::pair<int, int> sensedBranch{0, 0}, sensedMachine{0, 0};
    // A wind turbine generator (model "wind") at a generator row, which gives its dispatch (Pg,
    // and Qg for a doubly fed one): its induction machine's circuit (pu on mva) and H, or none for
    // a doubly fed generator; the wind as (s, m/s) points; its turbine's or converter's model
    // file (--model form) and the model's external parameters by block.
    bool induction = false;
    double rs = 0.0, xs = 0.0, xm = 0.0, rr = 0.0, xr = 0.0, rr0 = 0.0, xr0 = 0.0;
    std::vector<std::pair<double, double>> wind;
    std::string turbine;
    std::vector<std::pair<int, double>> params;
};

// A bus's fixed shunt (its Bs and Gs) made a controlled shunt: its rating, its controller's model
// file (--model form, no drive, no initial) and the values of its external parameters and
// control inputs by block ordinal; sequence number 100000 + bus.
struct DynShunt {
    std::string id;
    int bus = 0;
    double mva = 0.0;
    std::string model;
    std::vector<std::pair<int, double>> params;
    int sensedBusbar = 0;
    std::pair<int, int> sensedBranch{0, 0}, sensedMachine{0, 0};
};

// An induction motor, off until its start.
struct DynMotor {
    std::string id;
    int bus = 0;
    double mva = 0.0, h = 0.0;
    double rs = 0.0, xs = 0.0, xm = 0.0, rr = 0.0, xr = 0.0, rr0 = 0.0, xr0 = 0.0; // pu on mva
    std::vector<std::pair<double, double>> load; // (speed %, torque pu); empty: none
};

struct DynEvent {
    double t = 0.0;
    std::string what;        // fault, clear, open, close, start, synchronise, set_point, torque, torque_stop,
                             // torque_restart
    int bus = 0, branch = 0, gen = 0, load = 0;
    std::string motor;
    int type = 4;
    double rOhm = 0.0, xOhm = 0.0;
    // A start: the method (1 direct on line, 2 auto-transformer stages, 3 Korndorfer, 4 star-delta,
    // 5 primary resistance, 6 rotor resistance) and its fields, in the event's own units.
    int method = 1, changeOver = 1, steps = 0;
    double stictionPct = 0.0, loadPct = 0.0, value = 0.0, x = 0.0, ratio = 0.0;
    std::vector<std::pair<double, double>> stages; // (change-over value, voltage ratio)
    // Synchronising: the voltage (pu) and angle (degrees) differences; a set point: the
    // synchronous machine's event kind and its value.
    double dv = 0.0, dAngle = 0.0;
    int kind = 0;
    // A motor's torque variation: its type (1 sinusoidal, 2 step, 3 ramp, 4 time-variant
    // function) and fields; the function as (s, % of the torque) points.
    int variation = 0;
    double peakToPeak = 0.0, cycle = 0.0, increase = 0.0, rise = 0.0;
    bool singleShot = false;
    std::vector<std::pair<double, double>> curve;
    double transitionS = 0.0, transitionX = 0.0, rotorRatio = 0.0, speedPct = 0.0, rate = 0.0;
};

// A plot, as the study passes it: the element by type code and sequence number as the case
// numbers them (a bus by its number, a branch or generator by its row, a motor by its place
// after the generator rows), the quantity code of its kind's list.
struct DynPlot {
    int typeCode = 0, seqno = 0, quantity = 0;
};

struct DynCase {
    double frequency = 50.0;
    double end = 0.0, step = 0.0, maxStep = 0.0, outputStep = 0.0;
    int reactanceOption = 2;
    // The buses' loads: "impedance" (the admittance at the solved voltage), "power" or "current"
    // (constant power or current, drawing the solved power at the solved voltage).
    std::string loadModel = "impedance";
    std::vector<DynMachine> machines;
    std::vector<DynMotor> motors;
    std::vector<DynShunt> shunts;
    std::vector<DynEvent> events;
    std::vector<DynPlot> plots;
};

// Reads the dynamic data; missing or unknown values are refused (std::runtime_error) naming
// the entry.
DynCase readDynCase(const std::string &path);
DynCase parseDynCase(const std::string &json, const std::string &source = "the case");

// The load-flow block and the records of a case, as the study would pass them: one node and
// busbar per bus (numbered as the case), one machine per generator row (sequence number its
// row), one line per branch row (sequence number its row) with a switch at each end (2 row - 1
// and 2 row), a switch per generator (100000 + row) and per bus load (200000 + bus).
struct CaseRecords {
    std::vector<uint8_t> block;
    TTransientSetupRec setup{};
    std::vector<float> outputTimes; // what setup.OutputTimes points at
    std::vector<TTSSyncMachineRec> machines;
    std::vector<TTSWtgRec> windTurbines; // their curves and parameters below
    std::list<std::vector<TLfWindPoint>> windPoints;
    std::list<TLfWindCurve> windCurves;
    std::list<std::vector<TLfExtParam>> windParams;
    std::vector<TTSIndMachineRec> motors;          // their loads and curves below
    std::vector<TTSMechLoadRec> motorLoads;
    std::vector<TLfCurveBlock> motorCurves;
    std::vector<TTSSwitchRec> switches;
    std::vector<TTSEventRec> events;
    std::vector<TLfCurveBlock> eventCurves; // what the events' curves point at
    std::vector<TTSPlotRec> plots;
    std::map<int, std::string> machineIds; // gen row, or a motor's sequence number -> id
    std::vector<int> busNumbers;
    // The machines' controller models: their records and the lists the machine records point at.
    std::list<ModelRecordList> modelLists;
    std::vector<TTSCtrlShuntRec> shunts; // their parameters below
    std::list<std::vector<TLfExtParam>> shuntParams;
    CaseRecords() = default;
    CaseRecords(const CaseRecords &) = delete;
    CaseRecords(CaseRecords &&other) noexcept { *this = std::move(other); }
    CaseRecords &operator=(CaseRecords &&other) noexcept
    {
        block = std::move(other.block), setup = other.setup, outputTimes = std::move(other.outputTimes);
        motors = std::move(other.motors), motorLoads = std::move(other.motorLoads), motorCurves = std::move(other.motorCurves);
        windTurbines = std::move(other.windTurbines), windPoints = std::move(other.windPoints);
        windCurves = std::move(other.windCurves), windParams = std::move(other.windParams);
        machines = std::move(other.machines), switches = std::move(other.switches), events = std::move(other.events);
        plots = std::move(other.plots), eventCurves = std::move(other.eventCurves);
        machineIds = std::move(other.machineIds), busNumbers = std::move(other.busNumbers);
        modelLists = std::move(other.modelLists);
        shunts = std::move(other.shunts), shuntParams = std::move(other.shuntParams);
        setup.OutputTimes = outputTimes.empty() ? nullptr : outputTimes.data();
        return *this;
    }
};

// Solves the case's load flow (loads as impedances at their solved voltage) and builds the
// records. Throws std::runtime_error naming what cannot be built.
CaseRecords caseRecords(const vostrel::bench::MatpowerCase &mpc, const DynCase &dyn);

// The entries of the engine library, loaded by file name and bound by name as the study binds
// them; a missing entry is refused (std::runtime_error) naming it.
class OrvaneEntries {
public:
    OrvaneEntries();
    // Passes the block and records in the study's order, up to and with the events; an entry
    // that fails throws std::runtime_error naming it, its code left in error.
    void loadCase(const CaseRecords &records, int32_t &error);

private:
    EngineLibrary lib_{"liborvane.so"};
    template <typename Entry>
    Entry *bindEntry(const char *name)
    {
        Entry *entry = lib_.bind<Entry>(name);
        if (!entry)
            throw std::runtime_error(std::string("liborvane.so: the entry ") + name + " cannot be bound");
        return entry;
    }

public:
#define ORVANE_BIND(name) decltype(::name) *name = bindEntry<decltype(::name)>(#name)
    ORVANE_BIND(CalculationCleanUp);
    ORVANE_BIND(PassTDFBlock);
    ORVANE_BIND(SetupCalculation);
    ORVANE_BIND(InitialiseVariables);
    ORVANE_BIND(LoadCtrShuntData);
    ORVANE_BIND(InitialiseShunts);
    ORVANE_BIND(LoadIndMachineData);
    ORVANE_BIND(LoadSyncMachineData);
    ORVANE_BIND(LoadWtgData);
    ORVANE_BIND(InitialiseMachines);
    ORVANE_BIND(LoadCbData);
    ORVANE_BIND(LoadPlotParameters);
    ORVANE_BIND(GetLegendInfo);
    ORVANE_BIND(GetStartingValues);
    ORVANE_BIND(PassTransientTDFBlock);
    ORVANE_BIND(InitialiseCalculation);
    ORVANE_BIND(LoadEvents);
    ORVANE_BIND(GetPlotValues);
    ORVANE_BIND(GetSummaryResults);
    ORVANE_BIND(GetBusbarResult);
    ORVANE_BIND(GetLineResult);
    ORVANE_BIND(GetCableResult);
    ORVANE_BIND(GetTxResult);
    ORVANE_BIND(GetWtgResult);
    ORVANE_BIND(GetShuntResult);
    ORVANE_BIND(GetSeriesElementResult);
    ORVANE_BIND(GetIndMachineResult);
    ORVANE_BIND(GetSyncMachineResult);
    ORVANE_BIND(GetBusSectionResult);
    ORVANE_BIND(GetFileNames);
#undef ORVANE_BIND
};

// One output row: t_s, kind, id, quantity, value.
struct CaseRow {
    double t = 0.0;
    const char *kind = "";
    std::string id;
    const char *quantity = "";
    double value = 0.0;
};

struct CaseOutcome {
    int32_t error = 0;       // the engine's code of the step that stopped the run, 0 when it ran to the end
    double timeReached = 0.0;
    long steps = 0;
    std::string listing;     // the run's listing, in its run folder beside the other files it wrote
    std::map<std::string, std::string> blockResults; // the controllers' block results files by name
};

// Solves the case's load flow (loads as impedances at their solved voltage), passes the block
// and records through the entries of the engine library loaded by file name, steps it to the
// end and hands out the rows at 0, at each multiple of the output step and at each event's time
// (before and after the network switches). Throws std::runtime_error when the case cannot be
// built or an entry before the stepping fails.
CaseOutcome runCase(const vostrel::bench::MatpowerCase &mpc, const DynCase &dyn,
                    const std::function<void(const CaseRow &)> &row);

// The rows as CSV: "t_s,kind,id,quantity,value".
void writeCaseCsv(const vostrel::bench::MatpowerCase &mpc, const DynCase &dyn, std::ostream &out,
                  CaseOutcome *outcome = nullptr);

} // namespace orvane::bench
