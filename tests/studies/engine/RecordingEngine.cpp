// An engine library for the study tests: it records each call it receives, in order, and
// fails the calls a test names. The environment tells it what to do, so that a study which
// loads and unloads it on its own can be followed:
//   KAVRO_RECORDING_ENGINE_FAIL  "Entry=code;Entry=code": those entries return the code
//   KAVRO_RECORDING_ENGINE_LOG   a file each call is appended to as well
#include "engines/common/CalculationEntries.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#define RECORDING_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string &RecordingEngineLog() {
  static std::string log;
  return log;
}

int32_t RecordingEngineFailure(const std::string &entry) {
  const char *failures = std::getenv("KAVRO_RECORDING_ENGINE_FAIL");
  if (!failures)
    return 0;
  const std::string list = std::string(";") + failures;
  const std::string::size_type at = list.find(";" + entry + "=");
  return at == std::string::npos ? 0 : std::atoi(list.c_str() + at + entry.size() + 2);
}

void RecordingEngineNote(const std::string &entry, const std::string &arguments, int32_t *AErrorCode) {
  const std::string call = entry + "(" + arguments + ");";
  RecordingEngineLog() += call;
  if (const char *path = std::getenv("KAVRO_RECORDING_ENGINE_LOG"))
    if (FILE *file = std::fopen(path, "a")) {
      std::fputs(call.c_str(), file);
      std::fclose(file);
    }
  *AErrorCode = RecordingEngineFailure(entry);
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

// A study's calculation: the count of elements it is given.
RECORDING_ENGINE_EXPORT void RunRecordedStudy(int32_t *AElementCount, int32_t *AErrorCode) {
  RecordingEngineNote("RunRecordedStudy", std::to_string(*AElementCount), AErrorCode);
}

// The calls recorded since the library was loaded.
RECORDING_ENGINE_EXPORT void RecordedCalls(const char **ALog, int32_t *AErrorCode) {
  *ALog = RecordingEngineLog().c_str();
  *AErrorCode = 0;
}
