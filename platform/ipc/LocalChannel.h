#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

// A local channel is a stream socket of the user, named after a title (in the abstract
// socket namespace, with the user id in the name, so each user has channels of their own).
// Both ends accept only a peer that runs as the same user. What passes are frames: a
// 32-bit tag and a 32-bit size, both little-endian, then that many bytes.
namespace LocalChannel {
// The socket address of a channel; empty when the title is too long for one.
QByteArray SocketName(const QString &title);
QByteArray Frame(quint32 tag, const QByteArray &data);
// The largest frame either end accepts; a peer that announces more is disconnected.
constexpr quint32 MaxFrameData = 1 << 20;

// Takes every whole frame off the front of the buffer. Returns false when a frame
// announces more than MaxFrameData (the stream can no longer be trusted).
struct TFrame {
  quint32 Tag = 0;
  QByteArray Data;
};
bool TakeFrames(QByteArray &buffer, std::vector<TFrame> &frames);

// The user id of the process at the other end of a connected socket, or -1.
long long PeerUid(int fd);

// Sends one frame to the channel's listener and waits at most timeoutMs for its answer (the
// first frame it sends back); none when no listener of this user is there or none answers
// in time. Only for listeners that answer at once: the caller's thread waits.
std::optional<QByteArray> Request(const QString &title, quint32 tag, const QByteArray &data, int timeoutMs);
} // namespace LocalChannel

// The sending end. Sending never waits: with no listener, or a listener that has not
// taken what it was sent before, the frame is dropped.
class TLocalChannelSender {
public:
  explicit TLocalChannelSender(const QString &title);
  ~TLocalChannelSender();
  TLocalChannelSender(const TLocalChannelSender &) = delete;
  TLocalChannelSender &operator=(const TLocalChannelSender &) = delete;

  // True when the whole frame was handed to the listener's connection.
  bool Send(quint32 tag, const QByteArray &data);
  // Frames the listener sends back are passed to the handler as they arrive, while the
  // thread that sends runs an event loop; an empty handler stops the watch.
  void SetCommandHandler(std::function<void(quint32, const QByteArray &)> handler);
  bool IsConnected() const { return FSocket >= 0; }
  // Connects when a listener is there, without sending anything (so that it can send).
  bool EnsureConnected() { return FSocket >= 0 || Connect(); }

private:
  bool Connect();
  void WatchForCommands();
  void Disconnect();
  bool WritePending();
  void ReadCommands();

  // Made once: a sender without a listener looks for one at every frame.
  QByteArray FSocketName;
  int FSocket = -1;
  QByteArray FUnsent; // the rest of a frame the socket could not take at once
  QByteArray FReceived;
  std::function<void(quint32, const QByteArray &)> FHandler;
  std::unique_ptr<QSocketNotifier> FNotifier;
};
