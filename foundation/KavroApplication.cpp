/*
 * An exception escaping an event handler ends here as a report instead of unwinding out of the
 * event loop. The notify override wraps the base class's delivery in DeliverGuarded, which turns
 * the exception into text for ReportEscapedError and answers false.
 */
#include "foundation/KavroApplication.h"

#include "foundation/MessageBoxes.h"
#include "platform/base/Exception.h"

#include <QEvent>
#include <QTextStream>

namespace {

void ReportEscapedError(QObject *receiver, QEvent *event, const QString &message) {
  static bool reporting = false;
  QTextStream(stderr) << "Kavro: an action ended with an error (" << (receiver ? receiver->metaObject()->className() : "")
                      << ", event " << (event ? int(event->type()) : 0) << "): " << message << "\n";
  // Showing the box can deliver further events through the same guard, so this function may be
  // entered again before the box closes.
  if (reporting)
    return;
  reporting = true;
  try {
    ShowErrorMessage(QStringLiteral("The action could not be completed:\n\n") + message +
                     QStringLiteral("\n\nThe program goes on; what was not saved is kept. Please check the last "
                                    "entry before you go on."));
  } catch (...) {
    // The error output has it.
  }
  // Also reached when the box itself throws; a flag left set would silence the boxes of later
  // errors.
  reporting = false;
}

} // namespace

bool DeliverGuarded(QObject *receiver, QEvent *event, const std::function<bool()> &deliver) {
  try {
    return deliver();
  } catch (const std::exception &e) {
    ReportEscapedError(receiver, event, MessageOf(e));
  } catch (...) {
    ReportEscapedError(receiver, event, QStringLiteral("An unknown error occurred."));
  }
  return false;
}

bool TKavroApplication::notify(QObject *receiver, QEvent *event) {
  return DeliverGuarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}
