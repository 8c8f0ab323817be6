#pragma once
// The machines of a transient run: each one's data on its own rating, its state variables and
// the one function that gives, from the states and the terminal voltage, the current it feeds
// into the network and the states' rates of change. The integration differentiates that
// function; nothing else knows a model's equations.

#include <complex>
#include <string>
#include <vector>

namespace orvane {

using Complex = std::complex<double>;

enum class MachineModel {
    Classical,    // an EMF of constant magnitude behind one reactance, on the rotor's angle
    Subtransient, // transient and subtransient EMFs on both axes, field saturation by Potier
    Infeed,       // a grid infeed: a constant voltage behind its impedance, no inertia
    Induction,    // the equivalent circuit at the rotor's slip, its rotor values by slip or by curves
    // A wind turbine's doubly fed generator seen through its converter: it gives, on its rating,
    // the real and reactive power its controller's multipliers set at 1 pu voltage, as an
    // admittance; no state of its own (its turbine's inertia is its controller's).
    Converter,
};

// The torque a machine's mechanical load asks for against speed (pu of synchronous speed), in
// per unit on the machine's rating.
struct MechanicalLoad {
    // 0 three points (T1 at S1, T2 at S2, T3 at synchronous speed; speeds in percent), 4 a
    // curve of (speed %, torque); 1 constant torque, 2 torque with speed, 3 torque with the
    // square of speed, each scaled by `scale`.
    int kind = 1;
    double points[5] = {0, 0, 0, 0, 0};  // T1, S1, T2, S2, T3
    std::vector<std::pair<double, double>> curve;
    double scale = 0.0;
    // The torque that holds a rotor at standstill until the machine's own torque exceeds it
    // (the load's at standstill counts too); a load never drives its rotor backwards.
    double stiction = 0.0;
    // A variation's multiplier of the torque at the present time.
    double factor = 1.0;
};

// Linear interpolation in a curve of rising x, held flat beyond its ends; 0 for no points.
double interpolateCurve(const std::vector<std::pair<double, double>> &curve, double x);

// What stands between an induction machine and its busbar while it starts: a voltage ratio
// (an auto-transformer's, or a star connection's 1/sqrt 3), an impedance in series on the
// machine's side (per unit on its rating), and a resistance added to its rotor's. The
// defaults are a machine on line.
struct StarterStage {
    double ratio = 1.0;
    Complex series;
    double rotorR = 0.0;
    bool operator==(const StarterStage &) const = default;
};

double loadTorque(const MechanicalLoad &load, double speed);
// The same without a variation's multiplier.
double baseLoadTorque(const MechanicalLoad &load, double speed);

// An induction machine's circuit, per unit on its rating, and its rotor's curves against speed
// (percent) when it is given by curves.
struct InductionData {
    // First: a synchronous machine's evaluation reads it, right after its own data.
    StarterStage starter;
    double rs = 0.0, xs = 0.0, xm = 0.0;
    double rrStandstill = 0.0, xrStandstill = 0.0, rrRunning = 0.0, xrRunning = 0.0;
    std::vector<std::pair<double, double>> rotorR, rotorX;
    double h = 0.0;         // the machine's and its load's inertia, s
    MechanicalLoad load;
};

// What a synchronous machine's key gives, in per unit on the machine's rating and seconds.
struct SyncMachineData {
    double h = 0.0;   // inertia constant, MW s/MVA
    double ra = 0.0;  // stator resistance
    double xl = 0.0;  // stator leakage reactance
    double xp = 0.0;  // Potier reactance
    double xdpp = 0.0, xdp = 0.0, xd = 0.0;
    double xqpp = 0.0, xqp = 0.0, xq = 0.0;
    double td0pp = 0.0, td0p = 0.0, tq0pp = 0.0, tq0p = 0.0; // open-circuit time constants
    double ifd10 = 0.0, ifd12 = 0.0; // field current at 1.0 and 1.2 pu on the air-gap line's
};

// What an evaluation reads comes first, in the order a synchronous machine's reads it, so that
// a pass over many machines touches the fewest cache lines of each: the scalars, its data, its
// starter, then a classical machine's EMF; what names and describes it for the results last.
struct alignas(64) Machine {
    MachineModel model = MachineModel::Classical;
    int node = 0;
    int stateOffset = 0;       // where its states stand among the unknowns
    int typeCode = 8;
    bool connected = true;
    // A synchronous motor started during the run: its mechanical power is its load's torque
    // (induction.load, pu on its rating) against it, and it starts through induction.starter.
    bool drivesLoad = false;
    double toSystem = 1.0;     // rating / the block's base power: machine current to system current
    double omega0 = 0.0;       // rad/s at nominal frequency
    // Mechanical power, held at its initial value; a wind turbine's induction machine's is its
    // turbine's, which drives it by the torque pm / speed.
    double pm = 0.0;
    double efd = 0.0;          // field voltage, held at its initial value
    double satA = 0.0, satB = 0.0; // extra field current B (psi - A)^2 above psi = A
    // A converter's multipliers: the real and reactive power it gives at 1 pu, pu on its rating.
    double realMultiplier = 0.0, reactiveMultiplier = 0.0;
    SyncMachineData data;
    InductionData induction;
    double emf = 0.0;          // classical: magnitude of the EMF
    Complex z;                 // classical or infeed: the impedance behind which the EMF stands
    Complex infeedEmf;         // infeed: the EMF in the network's frame
    double slip0 = 0.0;        // induction: the slip it starts at (1 at standstill)
    double ratingMva = 0.0;
    int seqno = 0;
    std::string name;
};

// The state count of a model: classical delta, omega; subtransient also e'q, e'd, e''q, e''d;
// induction the slip; a converter none.
int stateCount(MachineModel model);

// What a machine gives at its states and terminal voltage (system per unit).
struct MachineOutput {
    Complex current;   // into the network, system per unit
    double pe = 0.0;   // air-gap power, per unit on the machine's rating
    double rates[6] = {0, 0, 0, 0, 0, 0};
};

MachineOutput evaluateMachine(const Machine &m, const double *states, Complex terminal);

// A motor's impedance at standstill (per unit on its rating): an induction machine's circuit at
// slip 1, a synchronous machine's stator behind its direct axis's operational reactance at the
// line's frequency.
Complex standstillImpedance(const Machine &m);

// A synchronous machine's mechanical power (pu on its rating) at a speed: held, or its load's
// torque against it.
double mechanicalPower(const Machine &m, double speed);

// The levels of a synchronous machine's EMFs: its subtransient EMFs behind the subtransient
// reactances (the model itself), its transient EMFs behind the transient reactances, and its
// field voltage behind the synchronous reactances (where its field would settle).
enum class EmfLevel { Subtransient, Transient, Synchronous };

// The current a machine would feed into the network (system per unit) at a terminal voltage
// with its EMFs of a level behind that level's reactances. A subtransient machine's alone
// differs by level: the others give their own current at every level.
Complex currentBehind(const Machine &m, const double *states, Complex terminal, EmfLevel level);

// An induction machine's current drawn per volt (admittance, per unit on its rating) and the
// share of it that reaches the rotor, at a slip.
struct InductionCircuit {
    Complex admittance;
    Complex rotorShare;
    double rotorR = 0.0;
};
InductionCircuit inductionCircuit(const InductionData &d, double slip);

// Sets the states, the EMFs and the held mechanical power and field voltage from the load flow's
// terminal voltage and output (MW, MVAr); an induction machine the slip given, its load scaled
// to its torque there. Throws std::invalid_argument naming the machine when its data cannot give
// a model.
void initialiseMachine(Machine &m, Complex terminal, Complex outputMva, double *states);

// The saturation curve's A and B from the two field currents; B is 0 for an unsaturated machine.
// Throws std::invalid_argument when the currents do not describe a saturating machine.
void saturationFromFieldCurrents(double ifd10, double ifd12, double &a, double &b);

} // namespace orvane
