#pragma once

#include "office/foundation/KavroMonitor.h"

#include <QString>
#include <QStringList>

// Records the lines of the program-wide trace while it lives, whatever the trace's mode and
// level threshold.
class TRecordedTrace {
public:
  TRecordedTrace() {
    KavroMonitor().SetSink([this](const QString &line, int) { FLines << line; });
  }
  ~TRecordedTrace() { KavroMonitor().SetSink({}); }
  TRecordedTrace(const TRecordedTrace &) = delete;
  TRecordedTrace &operator=(const TRecordedTrace &) = delete;

  const QStringList &Lines() const { return FLines; }
  // Whether a recorded line contains the text.
  bool Contains(const QString &text) const {
    for (const QString &line : FLines)
      if (line.contains(text))
        return true;
    return false;
  }
  void Clear() { FLines.clear(); }

private:
  QStringList FLines;
};
