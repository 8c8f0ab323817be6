#pragma once

#include "blox/core/soGlobal.h"

#include <QObject>
#include <QString>

#include <map>

class QTcpServer;
class QTcpSocket;

// The user id that owns the loopback TCP connection from APeerPort to ALocalPort, read from the
// kernel's table of TCP sockets (the text of /proc/net/tcp); -1 when the table has no such
// connection.
long long LoopbackPeerUid(const QByteArray &ATcpTable, quint16 APeerPort, quint16 ALocalPort);

// Kavro's end of the model exchange: it listens on the loopback address and takes as its peer
// the one connection of the same user whose greeting shows the token Kavro gave the Blox it
// started. Other
// connections, before or after, are closed while listening goes on, so another program on
// the machine can neither hand Kavro a model nor take one, nor stop the link.
class TModelExchangeServer : public QObject {
public:
  explicit TModelExchangeServer(QString AToken, QObject *AParent = nullptr);
  ~TModelExchangeServer() override;

  // A fresh token for one start of Blox.
  static QString NewToken();

  // False when the port is taken; port 0 takes any free port.
  bool Listen(quint16 APort = ModelExchangePort);
  quint16 Port() const;
  TModelExchange &Exchange() { return FExchange; }
  const TModelExchange &Exchange() const { return FExchange; }
  bool HasPeer() const { return FPeer != nullptr; }
  // The number of records to send: by default the count of the shared record collection when
  // the server was made.
  void SetRecordsToSend(int32_t ACount) { FRecordsToSend = ACount; }
  // Starts a transfer of the records to Blox under the library key.
  void SendModelToClient(const QString &ALibraryKey);

private:
  void Accept();
  void ReadCandidate(QTcpSocket *ASocket);
  void Refuse(QTcpSocket *ASocket, const QString &AWhy);
  void Admit(QTcpSocket *ASocket);
  void PeerLost(int AQtError);

  QString FToken;
  QTcpServer *FServer;
  QTcpSocket *FPeer = nullptr;
  // Connections that have not yet greeted, with what they have sent so far.
  std::map<QTcpSocket *, QByteArray> FCandidates;
  TModelExchange FExchange{TExchangeRole::Kavro};
  int32_t FRecordsToSend = 0;
};
