#include "foundation/AppInstanceControl.h"

#include "platform/base/Folders.h"
#include "platform/ipc/LocalChannel.h"
#include "platform/ipc/LocalChannelListener.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLockFile>
#include <QWidget>

namespace {

// The frame a new copy sends to the running one it hands over to.
constexpr quint32 ActivateTag = 1;

// Only one control may watch over the copies of a program.
bool InstanceControlExists = false;

// Names may be long program paths; socket and file names have limits, so both are made
// from a digest of the name.
QString NameDigest(const QString &name) {
  return QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(24));
}

// The channel is the lock's: a copy that holds a slot's lock in its work folder must find the
// slot's channel free, so copies that keep their work in folders apart never meet on it.
QString ChannelTitle(const QString &name, int slot) {
  return QStringLiteral("Instance %1.%2").arg(NameDigest(Folders::UserWorkFolder() + QLatin1Char('/') + name)).arg(slot);
}

} // namespace

TqvAppInstanceControl::TqvAppInstanceControl(QWidget *AOwnerWindow) : FOwnerWindow(AOwnerWindow) {}

TqvAppInstanceControl::~TqvAppInstanceControl() {
  if (FLoaded)
    InstanceControlExists = false;
}

QString TqvAppInstanceControl::NameFromProgramPath(const QString &APath) {
  QString name = APath;
  name.remove(QLatin1Char('/')).remove(QLatin1Char('\\')).remove(QLatin1Char(' '));
  return name;
}

bool TqvAppInstanceControl::InstanceAnswers(const QString &AName) {
  TLocalChannelSender sender(ChannelTitle(AName, 0));
  return sender.EnsureConnected();
}

QString TqvAppInstanceControl::ResolvedName() const {
  if (MappingName == QLatin1String(DefaultMappingName))
    return NameFromProgramPath(QCoreApplication::applicationFilePath());
  return MappingName;
}

void TqvAppInstanceControl::Loaded() {
  if (!Enabled)
    return;
  if (InstanceControlExists)
    throw EAppInstanceControl(
        QStringLiteral("TqvAppInstanceControl: Only one instance of this component is allowed in an application!"));
  InstanceControlExists = true;
  FLoaded = true;

  const QString folder = Folders::UserWorkFolder();
  Folders::EnsurePrivateFolder(folder);
  const QString name = ResolvedName();
  const QString stem = folder + QStringLiteral("/instance-") + NameDigest(name);
  const int slotCount = std::max(1, MaxInstances);
  for (int slot = 0; slot < slotCount; ++slot) {
    auto lock = std::make_unique<QLockFile>(stem + QStringLiteral(".%1.instance").arg(slot));
    lock->setStaleLockTime(0); // held for the whole run: only a dead holder frees it
    if (lock->tryLock(0)) {
      FListener = std::make_unique<TLocalChannelListener>();
      if (!FListener->Listen(ChannelTitle(name, slot)))
        throw EAppInstanceControl(QStringLiteral("The program cannot listen on its instance channel %1")
                                      .arg(ChannelTitle(name, slot)));
      connect(FListener.get(), &TLocalChannelListener::FrameReceived, this, [this](quint32 tag, const QByteArray &) {
        if (tag == ActivateTag) {
          BringOwnerToFront();
          emit ActivationRequested();
        }
      });
      FLocks.push_back(std::move(lock));
      FRegistered = true;
      return;
    }
    if (lock->error() != QLockFile::LockFailedError)
      throw EAppInstanceControl(QStringLiteral("The instance lock in %1 cannot be made").arg(folder));
  }
  LimitReached(slotCount - 1);
}

void TqvAppInstanceControl::LimitReached(int AOwnerSlot) {
  FRegistered = false;
  if (FOwnerWindow)
    FOwnerWindow->hide();
  if (OnMaxInstancesReached)
    OnMaxInstancesReached(this);
  TLocalChannelSender sender(ChannelTitle(ResolvedName(), AOwnerSlot));
  sender.Send(ActivateTag, {});
  // Quitting takes effect once the event loop runs, so the program ends as soon as it starts.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TqvAppInstanceControl::BringOwnerToFront() {
  if (!FOwnerWindow)
    return;
  if (FOwnerWindow->isMinimized())
    FOwnerWindow->showNormal();
  FOwnerWindow->raise();
  FOwnerWindow->activateWindow();
}
