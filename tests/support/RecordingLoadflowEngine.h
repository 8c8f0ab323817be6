#pragma once

#include "engines/vostrel/Vostrel.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the recording load-flow engine the study tests build keeps of each record passed to it:
// the record's own bytes and a copy of every sub-record it references, named by where it hangs
// ("winding2", "winding2.earth", "winding2.cable", "cable", "curve1", "machine.curve2",
// "block", "params", "models", "windcurve", "transformer.winding1" ...). A nil reference leaves
// no part.
struct TLfRecordedCall {
  std::string Entry;
  std::vector<uint8_t> Record;
  std::map<std::string, std::vector<uint8_t>> Parts;

  template <class T> T As() const {
    T value{};
    std::copy(Record.begin(), Record.begin() + std::min(Record.size(), sizeof(T)),
              reinterpret_cast<uint8_t *>(&value));
    return value;
  }
  template <class T> T PartAs(const std::string &name) const {
    T value{};
    const auto &bytes = Parts.at(name);
    std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), sizeof(T)), reinterpret_cast<uint8_t *>(&value));
    return value;
  }
  bool Has(const std::string &name) const { return Parts.count(name) != 0; }
};

// What the engine hands back: for each Get... entry the records in order (the test owns them),
// the solve status it leaves (or none: the status stays as given), error codes by entry, where
// the result block is (mode 1 in memory, 2 in the file named) and the files it names.
struct TLfCannedResults {
  std::map<std::string, std::vector<void *>> Results;
  bool SetsSolveStatus = true;
  int32_t SolveStatus = 0;
  std::map<std::string, int32_t> Failures;
  int32_t TdfMode = 1;
  std::vector<uint8_t> TdfBlock;
  std::string TdfFileName;
  std::string Listing, ResultsExport, DataExport;
};

// The recording engine's own entries, bound by the tests beside the engine's.
using TLfRecordedCallsEntry = void (*)(const std::vector<TLfRecordedCall> **calls, int32_t *errorCode);
using TLfUseCannedResultsEntry = void (*)(TLfCannedResults **canned, int32_t *errorCode);
