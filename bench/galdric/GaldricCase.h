#pragma once
// The case reader of the protection engine's benchmark and tests: a radial grading case in the
// JSON form of README.md, its devices built into the records the protection module passes and
// read through the Load entries' code, then each fault's currents (given, not calculated)
// handed to the engine's operating times.

#include "engines/galdric/DeviceStages.h"

#include <string>
#include <vector>

namespace galdric::bench {

// One row of the result: a device element on the fault's path, from the fault towards the
// source. A value that does not apply is NaN (an empty cell).
struct GradingRow {
  std::string fault, device, element;
  double currentA = 0, multiple = 0, timeS = 0;
  bool operated = false;
  double clearS = 0, marginS = 0;
};

// Reads a case; throws std::runtime_error naming the device or fault at fault.
class GradingCase {
public:
  // A case without faults is refused unless faultsOptional (the arc-flash reader's devices).
  explicit GradingCase(const std::string &jsonText, bool faultsOptional = false);
  std::vector<GradingRow> run() const;
  const std::vector<Device> &devices() const { return devices_; }
  // A three-phase fault of the current at the bus, cleared by the devices on its path from the
  // source: the earliest trip plus that device's breaker time, in seconds; NaN when none
  // operates.
  double clearingSeconds(const std::string &bus, double amperes) const;

private:
  // The devices feeding the bus and each bus above it in turn, from the bus towards the source.
  std::vector<size_t> pathTo(const std::string &bus, const std::string &who) const;
  struct CaseDevice {
    std::string id, bus, feeds;
    bool phase = false, earth = false;
    double breakerS = 0;
  };
  struct CaseFault {
    std::string id, bus;
    bool earth = false;
    double amperes = 0;
  };
  std::vector<CaseDevice> caseDevices_;
  std::vector<Device> devices_;
  std::vector<CaseFault> faults_;
};

// A case file's text; throws std::runtime_error when it cannot be read.
std::string ReadCaseFile(const std::string &path);
std::vector<GradingRow> RunGradingFile(const std::string &path);
// fault,device,element,current_a,multiple,time_s,operated,clear_s,margin_s
std::string GradingCsv(const std::vector<GradingRow> &rows);

} // namespace galdric::bench
