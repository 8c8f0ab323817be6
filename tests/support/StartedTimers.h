#pragma once

#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>

// Runs the one-shot timers that an object and its children have started, each as its time would
// come, the soonest first, once the events already waiting have been handled, instead of waiting
// out their time: each is stopped and times out as a one-shot timer does, so what they do
// happens in the same order as on a quick machine and the test waits for nothing else. Returns
// whether none is left running (the object may be gone by then: a timer closed it).
inline bool RunStartedTimers(QObject *owner) {
  const QPointer<QObject> alive(owner);
  for (int round = 0; round < 100; ++round) {
    QTest::qWait(0);
    if (!alive)
      return true;
    QTimer *next = nullptr;
    for (QTimer *timer : alive->findChildren<QTimer *>())
      if (timer->isSingleShot() && timer->isActive() && (!next || timer->remainingTime() < next->remainingTime()))
        next = timer;
    if (!next)
      return true;
    next->stop();
    if (!QMetaObject::invokeMethod(next, "timeout", Qt::DirectConnection))
      return false;
  }
  return false;
}
