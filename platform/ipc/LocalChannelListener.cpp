#include "platform/ipc/LocalChannelListener.h"

#include "platform/ipc/LocalChannel.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

TLocalChannelListener::TLocalChannelListener(QObject *parent) : QObject(parent) {}

TLocalChannelListener::~TLocalChannelListener() = default;

bool TLocalChannelListener::Listen(const QString &title) {
  const QByteArray name = LocalChannel::SocketName(title);
  if (name.isEmpty() || FServer)
    return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
  const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return false;
  }
  FServer = new QLocalServer(this);
  if (!FServer->listen(fd)) {
    close(fd);
    delete FServer;
    FServer = nullptr;
    return false;
  }
  connect(FServer, &QLocalServer::newConnection, this, &TLocalChannelListener::Accept);
  return true;
}

void TLocalChannelListener::Accept() {
  while (QLocalSocket *socket = FServer->nextPendingConnection()) {
    if (LocalChannel::PeerUid(static_cast<int>(socket->socketDescriptor())) !=
        static_cast<long long>(getuid())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    FBuffers[socket];
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      FBuffers.erase(socket);
      socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0)
      ReadFrom(socket);
  }
}

void TLocalChannelListener::ReadFrom(QLocalSocket *socket) {
  const auto it = FBuffers.find(socket);
  if (it == FBuffers.end())
    return;
  it->second += socket->readAll();
  std::vector<LocalChannel::TFrame> frames;
  if (!LocalChannel::TakeFrames(it->second, frames)) {
    FBuffers.erase(it);
    socket->abort();
    socket->deleteLater();
    return;
  }
  for (const LocalChannel::TFrame &f : frames) {
    emit FrameReceived(f.Tag, f.Data);
    if (!FRequestHandler)
      continue;
    if (const std::optional<QByteArray> answer = FRequestHandler(f.Tag, f.Data)) {
      socket->write(LocalChannel::Frame(f.Tag, *answer));
      socket->flush();
    }
  }
}

void TLocalChannelListener::SendToAll(quint32 tag, const QByteArray &data) {
  const QByteArray frame = LocalChannel::Frame(tag, data);
  for (const auto &entry : FBuffers) {
    entry.first->write(frame);
    entry.first->flush();
  }
}
