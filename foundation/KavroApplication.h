#pragma once

#include <QApplication>

#include <functional>

// The program's application object. An exception that escapes an event handler does not end
// the program: it is shown to the user, written to the error output, and the program goes on
// with its windows and its data as they stand.
class TKavroApplication : public QApplication {
public:
  TKavroApplication(int &argc, char **argv) : QApplication(argc, argv) {}
  bool notify(QObject *receiver, QEvent *event) override;
};

// Runs deliver (the delivery of an event to receiver); an exception it throws is reported as
// above and the event counts as not handled. While one report is shown, a further exception is
// only written to the error output, so that a failing paint cannot stack boxes without end.
bool DeliverGuarded(QObject *receiver, QEvent *event, const std::function<bool()> &deliver);
