// An engine library for the study tests: it records each call it receives, in order, and
// fails the calls a test asks it to fail with the code the test gives.
#include "engines/common/CalculationEntries.h"

#include <cstdio>
#include <map>
#include <string>

#define RECORDING_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string &RecordingEngineLog() {
  static std::string log;
  return log;
}
std::map<std::string, int32_t> &RecordingEngineFailures() {
  static std::map<std::string, int32_t> failures;
  return failures;
}
void RecordingEngineNote(const std::string &entry, const std::string &arguments, int32_t *AErrorCode) {
  RecordingEngineLog() += entry + "(" + arguments + ");";
  const auto failure = RecordingEngineFailures().find(entry);
  *AErrorCode = failure == RecordingEngineFailures().end() ? 0 : failure->second;
}
} // namespace

RECORDING_ENGINE_EXPORT void CalculationCleanUp(int32_t *AErrorCode) {
  RecordingEngineNote("CalculationCleanUp", "", AErrorCode);
}

// Records the mode, the file name, the size and the block's bytes in hexadecimal up to and
// including the one beyond its size.
RECORDING_ENGINE_EXPORT void PassTDFBlock(int32_t *AMode, uint8_t **ABlock, const char **AFileName,
                                          int32_t *ASize, int32_t *AErrorCode) {
  std::string arguments = std::to_string(*AMode) + ",'" + *AFileName + "'," + std::to_string(*ASize) + ",";
  for (int32_t i = 0; i <= *ASize; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", (*ABlock)[i]);
    arguments += hex;
  }
  RecordingEngineNote("PassTDFBlock", arguments, AErrorCode);
}

// The calls recorded since the library was loaded.
RECORDING_ENGINE_EXPORT void RecordedCalls(const char **ALog, int32_t *AErrorCode) {
  *ALog = RecordingEngineLog().c_str();
  *AErrorCode = 0;
}

// Makes every later call of the entry return the code (0 lets it succeed again).
RECORDING_ENGINE_EXPORT void FailEntry(const char **AEntry, int32_t *ACode, int32_t *AErrorCode) {
  RecordingEngineFailures()[*AEntry] = *ACode;
  *AErrorCode = 0;
}
