#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The engine library the study tests build: it records the calls it receives and fails the
// entries it is told to (see tests/studies/engine/RecordingEngine.cpp).
inline constexpr const char *RecordingEngineFile = "libkavrorecordingengine.so";

// While it lives, the engine's entries named ("Entry=code;Entry=code") return their codes.
class TRecordingEngineFailures {
public:
  explicit TRecordingEngineFailures(const QByteArray &failures) {
    qputenv("KAVRO_RECORDING_ENGINE_FAIL", failures);
  }
  ~TRecordingEngineFailures() { qunsetenv("KAVRO_RECORDING_ENGINE_FAIL"); }
  TRecordingEngineFailures(const TRecordingEngineFailures &) = delete;
  TRecordingEngineFailures &operator=(const TRecordingEngineFailures &) = delete;
};
