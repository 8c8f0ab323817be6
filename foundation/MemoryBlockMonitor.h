#pragma once

#include "platform/base/Exception.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;
class QWidget;

KAVRO_EXCEPTION(EMemoryBlockMonitor, Exception)

// The program's memory use as the system counts it: the number of mapped regions and the
// resident bytes, read from the process folder ("/proc/self" unless another is given).
struct TMemoryUse {
  qint64 Blocks = 0;
  qint64 Bytes = 0;
};
TMemoryUse ReadMemoryUse(const QString &AProcFolder = QStringLiteral("/proc/self"));

// Shows the program's memory use in its main window's caption for diagnosis, while the
// window is shown: "<text> (Blocks=<n> Bytes=<n>)". It runs when Enabled, or when the
// program was started with "/hm" or "-hm".
class TzrMemoryBlockMonitor : public QObject {
  Q_OBJECT
public:
  explicit TzrMemoryBlockMonitor(QWidget *AOwner);
  ~TzrMemoryBlockMonitor() override;

  bool AppendToCaption = true;
  int MemoryCheckInterval = 100; // ms
  // May set the text put before the counts.
  std::function<void(TzrMemoryBlockMonitor *, QString &)> OnCaptionRequired;
  // The program's parameters, where the switch is looked for.
  QStringList ProgramParameters;
  // Where the counts come from; the process folder unless replaced.
  std::function<TMemoryUse()> MemoryUse = [] { return ReadMemoryUse(); };

  // Keeps the owner's caption and follows the owner being shown and closed. Raises
  // EMemoryBlockMonitor for a second monitor in one program.
  void Loaded();
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  bool IsRunning() const;
  void Start();
  void Stop();

public slots:
  void TimerTick();

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  QWidget *FOwner;
  QString FOwnerCaption;
  bool FEnabled = true;
  bool FLoaded = false;
  std::unique_ptr<QTimer> FTimer;
};
