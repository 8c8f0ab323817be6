#pragma once

#include "platform/base/Exception.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLockFile;
class QWidget;
class TLocalChannelListener;

KAVRO_EXCEPTION(EAppInstanceControl, Exception)

// Lets only MaxInstances copies of a program run at once for a user. Each running copy
// holds one of MaxInstances lock files in the user's work folder (a lock left by a copy
// that ended without releasing it is taken over) and listens on a local channel of the
// same name. A copy that finds every lock held hands over to the copy of the last one:
// that copy brings its main window to the front, and the newcomer asks to end.
class TqvAppInstanceControl : public QObject {
  Q_OBJECT
public:
  static constexpr const char *DefaultMappingName = "[Use name of executable]";
  static constexpr const char *MainProgramMappingName = "SVQLZ_YjjllQMM_23530521";

  // The main window the copy shows; the one brought to the front when another copy starts.
  explicit TqvAppInstanceControl(QWidget *AOwnerWindow = nullptr);
  ~TqvAppInstanceControl() override;

  bool Enabled = true;
  QString MappingName = QLatin1String(DefaultMappingName);
  int MaxInstances = 1;
  // Runs in the copy that has to end, before it asks to end.
  std::function<void(TqvAppInstanceControl *)> OnMaxInstancesReached;

  // Registers this copy, or hands over to a running one when the limit is reached (then
  // the owner window is hidden and the program is asked to end when its event loop runs).
  // Raises EAppInstanceControl for a second control in one program, or when the lock
  // folder cannot be used.
  void Loaded();
  bool Registered() const { return FRegistered; }
  // The name in use: the mapping name, or for the default the program's full file name
  // without its separators and blanks.
  QString ResolvedName() const;
  static QString NameFromProgramPath(const QString &APath);
  // Whether a running copy registered under the name answers on its instance channel.
  static bool InstanceAnswers(const QString &AName);

signals:
  // In the running copy: another copy was started and handed over.
  void ActivationRequested();

private:
  void LimitReached(int AOwnerSlot);
  void BringOwnerToFront();

  QWidget *FOwnerWindow;
  std::vector<std::unique_ptr<QLockFile>> FLocks;
  std::unique_ptr<TLocalChannelListener> FListener;
  bool FRegistered = false;
  bool FLoaded = false;
};
