#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

class QLocalServer;
class QLocalSocket;

// The listening end of a local channel (see LocalChannel.h). Connections of other users
// are closed at once; frames arrive through FrameReceived while the event loop runs.
class TLocalChannelListener : public QObject {
  Q_OBJECT
public:
  explicit TLocalChannelListener(QObject *parent = nullptr);
  ~TLocalChannelListener() override;

  // False when the title is too long or another listener holds the channel.
  bool Listen(const QString &title);
  // Sends a frame to every connected sender.
  void SendToAll(quint32 tag, const QByteArray &data);
  int PeerCount() const { return static_cast<int>(FBuffers.size()); }
  // A frame the handler answers is answered to its sender alone, under the frame's tag.
  using TRequestHandler = std::function<std::optional<QByteArray>(quint32 tag, const QByteArray &data)>;
  void SetRequestHandler(TRequestHandler handler) { FRequestHandler = std::move(handler); }

signals:
  void FrameReceived(quint32 tag, const QByteArray &data);

private:
  void Accept();
  void ReadFrom(QLocalSocket *socket);

  QLocalServer *FServer = nullptr;
  std::map<QLocalSocket *, QByteArray> FBuffers;
  TRequestHandler FRequestHandler;
};
