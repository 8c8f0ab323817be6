#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// Runs the event loop until done() holds or ms milliseconds have passed, and says whether it
// holds. Between events the thread sleeps in the event loop instead of spinning, so a test
// waiting for a worker leaves the processor to it; unlike QTest::qWaitFor it never sleeps while
// events are waiting. A timer wakes the loop every wakeMs to ask again, for a condition that
// another thread changes without posting an event, and to keep the time limit. Objects let go
// with deleteLater are deleted as the loop goes, as in a running program.
inline bool WaitUntil(const std::function<bool()> &done, int ms, int wakeMs = 20) {
  const QDeadlineTimer deadline(ms);
  QTimer wake;
  wake.start(wakeMs);
  while (!done()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}
