#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers every modal dialog that opens while it lives, so no test waits for a person: each
// is handed to the handler (when there is one) and then closed with Cancel unless the handler
// closed it. The object names of the dialogs, in order, are kept.
class TModalDialogAnswerer {
public:
  explicit TModalDialogAnswerer(std::function<void(QDialog &)> handler = nullptr) : FHandler(std::move(handler)) {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      // A dialog whose handler is still running comes back as the active one when a dialog
      // its handler opened closes; it was answered already and is not seen a second time.
      if (!dialog || dialog == FLast || FRunning.contains(dialog))
        return;
      FLast = dialog;
      Seen << dialog->objectName();
      // Handled from the dialog's own loop, not from the timer: a timer does not fire again
      // while its handler runs, and the handler may open further dialogs.
      QPointer<QDialog> handled(dialog);
      QTimer::singleShot(0, dialog, [this, handled, dialog] {
        FRunning.insert(dialog);
        if (handled && FHandler)
          FHandler(*handled);
        FRunning.remove(dialog);
        if (handled && handled->isVisible())
          handled->reject();
      });
    });
    FTimer.start();
  }
  QStringList Seen;

private:
  std::function<void(QDialog &)> FHandler;
  QTimer FTimer;
  QPointer<QDialog> FLast;
  QSet<const QDialog *> FRunning;
};
