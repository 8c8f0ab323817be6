#include "blox/model/BloxOptions.h"

#include <utility>

namespace {

std::function<void(const QString &)> &TraceSink() {
  static std::function<void(const QString &)> sink;
  return sink;
}

} // namespace

TBloxOptions &BloxOptions() {
  static TBloxOptions options;
  return options;
}

void SetBloxTraceSink(std::function<void(const QString &)> ASink) { TraceSink() = std::move(ASink); }

void BloxTrace(const QString &AText) {
  if (TraceSink())
    TraceSink()(AText);
}

bool BloxTracing() { return bool(TraceSink()); }
