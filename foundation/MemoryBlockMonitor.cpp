/*
 * Shows memory figures in the owner window's title, refreshed by a timer. Loaded must run first:
 * it claims the single instance slot, keeps the original title and installs the event filter,
 * after which Show starts the timer and Close stops it. Start does nothing unless FEnabled is set
 * or the program got the hm switch.
 */
#include "foundation/MemoryBlockMonitor.h"


#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

bool MonitorExists = false;

QByteArray ReadProcFile(const QString &path) {
  QFile file(path);
  // Files of the process folder report a size of 0, so they are read to their end.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool MemorySwitchGiven(const QStringList &parameters) {
  for (const QString &a : parameters)
    if (a.toLower() == QLatin1String("/hm") || a.toLower() == QLatin1String("-hm"))
      return true;
  return false;
}

} // namespace

TMemoryUse ReadMemoryUse(const QString &AProcFolder) {
  TMemoryUse use;
  // Each line of maps describes one mapping, so the newlines give the count; an unreadable file
  // gives 0.
  use.Blocks = ReadProcFile(AProcFolder + QStringLiteral("/maps")).count('\n');
  // statm: total and resident size in pages.
  const QList<QByteArray> statm = ReadProcFile(AProcFolder + QStringLiteral("/statm")).split(' ');
  // With statm "1200 300 ..." and pages of 4096 bytes, Bytes becomes 300 x 4096 = 1228800.
  if (statm.size() >= 2)
    use.Bytes = statm[1].trimmed().toLongLong() * sysconf(_SC_PAGESIZE);
  return use;
}

TzrMemoryBlockMonitor::TzrMemoryBlockMonitor(QWidget *AOwner)
    : QObject(AOwner), ProgramParameters(QCoreApplication::arguments().mid(1)), FOwner(AOwner),
      FTimer(std::make_unique<QTimer>()) {
  FTimer->setSingleShot(false);
  connect(FTimer.get(), &QTimer::timeout, this, &TzrMemoryBlockMonitor::TimerTick);
}

TzrMemoryBlockMonitor::~TzrMemoryBlockMonitor() {
  // FLoaded is set only past the check in Loaded, so destroying a refused second instance leaves
  // the first one's claim standing.
  if (FLoaded)
    MonitorExists = false;
}

void TzrMemoryBlockMonitor::Loaded() {
  if (MonitorExists)
    throw EMemoryBlockMonitor(
        QStringLiteral("TzrMemoryBlockMonitor: Only one instance of this component is allowed in an application!"));
  MonitorExists = true;
  FLoaded = true;
  if (!FOwner)
    return;
  // Kept before the first tick overwrites the title; building on the live title would append the
  // figures again and again.
  FOwnerCaption = FOwner->windowTitle();
  FOwner->installEventFilter(this);
}

bool TzrMemoryBlockMonitor::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AWatched == FOwner) {
    if (AEvent->type() == QEvent::Show)
      Start();
    else if (AEvent->type() == QEvent::Close)
      Stop();
  }
  return QObject::eventFilter(AWatched, AEvent);
}

void TzrMemoryBlockMonitor::SetEnabled(bool AValue) {
  if (AValue == FEnabled)
    return;
  FEnabled = AValue;
  if (FEnabled)
    Start();
  else
    Stop();
}

bool TzrMemoryBlockMonitor::IsRunning() const {
  return FTimer->isActive();
}

void TzrMemoryBlockMonitor::Start() {
  if (FEnabled || MemorySwitchGiven(ProgramParameters))
    FTimer->start(MemoryCheckInterval);
}

void TzrMemoryBlockMonitor::Stop() {
  FTimer->stop();
}

void TzrMemoryBlockMonitor::TimerTick() {
  // The timer rests while OnCaptionRequired runs, so a slow handler meets no second tick; a tick
  // called with the timer stopped leaves it stopped.
  const bool running = FTimer->isActive();
  FTimer->stop();
  QString text;
  if (OnCaptionRequired)
    OnCaptionRequired(this, text);
  if (AppendToCaption)
    text = (FOwnerCaption + QLatin1Char(' ') + text).trimmed();
  const TMemoryUse use = MemoryUse();
  if (FOwner)
    FOwner->setWindowTitle(QStringLiteral("%1 (Blocks=%2 Bytes=%3)").arg(text).arg(use.Blocks).arg(use.Bytes));
  if (running)
    FTimer->start(MemoryCheckInterval);
}
