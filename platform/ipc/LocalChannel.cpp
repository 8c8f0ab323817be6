#include "platform/ipc/LocalChannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void PutLE32(QByteArray &out, quint32 v) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xff);
}

quint32 GetLE32(const QByteArray &in, int at) {
  quint32 v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<uchar>(in[at + i]);
  return v;
}

// A connected socket to the listener of the channel's socket name, or -1.
int ConnectToListener(const QByteArray &name) {
  if (name.isEmpty())
    return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
  const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  // A listener of another user may have taken the name: never send it anything.
  if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 ||
      LocalChannel::PeerUid(fd) != static_cast<long long>(getuid())) {
    close(fd);
    return -1;
  }
  return fd;
}

// Waits for the socket to be ready for the events until the deadline; false when it passed.
bool WaitForSocket(int fd, short events, const QDeadlineTimer &deadline) {
  for (;;) {
    pollfd p {fd, events, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    if (r > 0)
      return true;
    if (r == 0 || errno != EINTR)
      return false;
  }
}

} // namespace

std::optional<QByteArray> LocalChannel::Request(const QString &title, quint32 tag, const QByteArray &data,
                                                int timeoutMs) {
  const int fd = ConnectToListener(SocketName(title));
  if (fd < 0)
    return std::nullopt;
  const QDeadlineTimer deadline(timeoutMs);
  std::optional<QByteArray> answer;
  QByteArray out = Frame(tag, data);
  while (!out.isEmpty() && WaitForSocket(fd, POLLOUT, deadline)) {
    const ssize_t n = ::send(fd, out.constData(), static_cast<size_t>(out.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0)
      out.remove(0, n);
    else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
      break;
  }
  QByteArray in;
  std::vector<TFrame> frames;
  while (out.isEmpty() && frames.empty() && WaitForSocket(fd, POLLIN, deadline)) {
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
      break;
    if (n > 0)
      in.append(buf, n);
    if (!TakeFrames(in, frames))
      break;
  }
  if (!frames.empty())
    answer = frames.front().Data;
  close(fd);
  return answer;
}

QByteArray LocalChannel::SocketName(const QString &title) {
  QByteArray name = '\0' + title.toUtf8() + '.' + QByteArray::number(static_cast<qulonglong>(getuid()));
  if (name.size() > static_cast<int>(sizeof(sockaddr_un::sun_path)))
    return {};
  return name;
}

QByteArray LocalChannel::Frame(quint32 tag, const QByteArray &data) {
  QByteArray out;
  out.reserve(8 + data.size());
  PutLE32(out, tag);
  PutLE32(out, static_cast<quint32>(data.size()));
  return out + data;
}

bool LocalChannel::TakeFrames(QByteArray &buffer, std::vector<TFrame> &frames) {
  int at = 0;
  while (buffer.size() - at >= 8) {
    const quint32 size = GetLE32(buffer, at + 4);
    if (size > MaxFrameData)
      return false;
    if (buffer.size() - at - 8 < static_cast<qsizetype>(size))
      break;
    frames.push_back({GetLE32(buffer, at), buffer.mid(at + 8, size)});
    at += 8 + static_cast<int>(size);
  }
  buffer.remove(0, at);
  return true;
}

long long LocalChannel::PeerUid(int fd) {
  ucred cred {};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return -1;
  return cred.uid;
}

TLocalChannelSender::TLocalChannelSender(const QString &title) : FSocketName(LocalChannel::SocketName(title)) {}

TLocalChannelSender::~TLocalChannelSender() { Disconnect(); }

bool TLocalChannelSender::Connect() {
  FSocket = ConnectToListener(FSocketName);
  if (FSocket < 0)
    return false;
  WatchForCommands();
  return true;
}

void TLocalChannelSender::WatchForCommands() {
  if (!FHandler)
    FNotifier.reset();
  if (!FHandler || FSocket < 0 || FNotifier || !QCoreApplication::instance())
    return;
  FNotifier = std::make_unique<QSocketNotifier>(FSocket, QSocketNotifier::Read);
  QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { ReadCommands(); });
}

void TLocalChannelSender::Disconnect() {
  FNotifier.reset();
  if (FSocket >= 0)
    close(FSocket);
  FSocket = -1;
  FUnsent.clear();
  FReceived.clear();
}

bool TLocalChannelSender::WritePending() {
  while (!FUnsent.isEmpty()) {
    const ssize_t n = ::send(FSocket, FUnsent.constData(), static_cast<size_t>(FUnsent.size()),
                             MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      FUnsent.remove(0, n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return false;
    Disconnect();
    return false;
  }
  return true;
}

bool TLocalChannelSender::Send(quint32 tag, const QByteArray &data) {
  const QByteArray frame = LocalChannel::Frame(tag, data);
  // Two tries: the listener may have gone and another come since the last frame.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (FSocket < 0 && !Connect())
      return false;
    // The rest of an earlier frame goes first, so the stream stays whole; while the
    // listener has not taken it, new frames are dropped.
    if (!WritePending()) {
      if (FSocket >= 0)
        return false;
      continue;
    }
    FUnsent = frame;
    WritePending();
    if (FSocket < 0)
      continue;
    if (FUnsent.size() == frame.size()) {
      FUnsent.clear(); // nothing of it went: drop it whole
      return false;
    }
    return FUnsent.isEmpty();
  }
  return false;
}

void TLocalChannelSender::SetCommandHandler(std::function<void(quint32, const QByteArray &)> handler) {
  FHandler = std::move(handler);
  WatchForCommands();
}

void TLocalChannelSender::ReadCommands() {
  char buf[4096];
  for (;;) {
    const ssize_t n = recv(FSocket, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      FReceived.append(buf, n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      Disconnect();
      return;
    }
    break;
  }
  std::vector<LocalChannel::TFrame> frames;
  if (!LocalChannel::TakeFrames(FReceived, frames)) {
    Disconnect();
    return;
  }
  const auto handler = FHandler; // a handler may replace itself
  for (const LocalChannel::TFrame &f : frames)
    if (handler)
      handler(f.Tag, f.Data);
}
