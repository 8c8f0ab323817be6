#pragma once

// What every fuzz target shares: the input as a byte array, a small reader that takes
// selector values off its front, and the one rule for what a decoder may do with damaged
// bytes. A decoder of outside bytes either reads them or raises one of our exceptions with
// a clear message; anything else (a crash, a sanitizer report, a standard-library exception
// escaping) ends the run as a finding.

#include "platform/base/Exception.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

class TFuzzInput {
public:
  TFuzzInput(const uint8_t *data, size_t size)
      : FBytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)) {}

  // The next byte of the front as a selector (0 once the input is used up).
  uint8_t Take() { return FPos < FBytes.size() ? static_cast<uint8_t>(FBytes[FPos++]) : 0; }
  // What is left after the selectors taken.
  QByteArray Rest() const { return FBytes.mid(FPos); }
  const QByteArray &All() const { return FBytes; }

private:
  QByteArray FBytes;
  qsizetype FPos = 0;
};

// Runs one decode; our own exceptions are the clear error a damaged input is allowed.
template <typename F> void DecodeExpectingClearErrors(F &&decode) {
  try {
    decode();
  } catch (const Exception &) {
  }
}
