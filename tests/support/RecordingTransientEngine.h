#pragma once

#include "engines/orvane/OrvaneRecords.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the recording transient engine the tests build keeps of each call: the record's own bytes
// and a copy of every block it references, named by where it hangs ("times", "branches",
// "models", "params", "curve1", "mechload", "mechload.curve", "avr.blocks", "avr.records",
// "avr.models", "governor...", "windcurve", "plots", "events", "event2.curve", "block" ...). A
// nil reference leaves no part.
struct TTsRecordedCall {
  std::string Entry;
  std::vector<uint8_t> Record;
  std::map<std::string, std::vector<uint8_t>> Parts;

  template <class T> T As() const { return Copy<T>(Record); }
  template <class T> T PartAs(const std::string &name) const { return Copy<T>(Parts.at(name)); }
  bool Has(const std::string &name) const { return Parts.count(name) != 0; }

private:
  template <class T> static T Copy(const std::vector<uint8_t> &bytes) {
    T value{};
    std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), sizeof(T)), reinterpret_cast<uint8_t *>(&value));
    return value;
  }
};

// What the engine hands back: error codes by entry, the legend, the step values, the summary,
// each kind's results in order (the test owns them) and the file names.
struct TTsCannedResults {
  std::map<std::string, int32_t> Failures;
  std::vector<TTSLegendRec> Legend;
  TTSStepValuesRec Start{};
  TTSStepValuesRec Step{};
  int32_t Finished = 0;
  TTSSummaryResultRec Summary{};
  std::map<std::string, std::vector<void *>> Results;
  std::string Listing, Csv;
};

// The recording engine's own entries, bound by the tests beside the engine's.
using TTsRecordedCallsEntry = void (*)(const std::vector<TTsRecordedCall> **calls, int32_t *errorCode);
using TTsUseCannedResultsEntry = void (*)(TTsCannedResults **canned, int32_t *errorCode);
