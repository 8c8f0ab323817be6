#include "blox/core/ModelExchangeServer.h"

#include "blox/core/laColls.h"
#include "foundation/MessageBoxes.h"
#include "platform/base/CodePage.h"

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

namespace {

// Connections that have not greeted yet are few: Blox greets as soon as it connects.
constexpr std::size_t ExchangeServerMaxCandidates = 4;
constexpr int ExchangeServerTokenBytes = 16;
// Columns of the kernel's TCP table: local address:port, remote address:port, ..., uid.
constexpr int TcpTableLocalColumn = 1;
constexpr int TcpTableRemoteColumn = 2;
constexpr int TcpTableStateColumn = 3;
constexpr int TcpTableUidColumn = 7;
// Closed connections linger in the table under user 0; only an open one counts.
constexpr char TcpTableEstablished[] = "01";

quint16 TcpTablePort(const QByteArray &AAddress) {
  const qsizetype colon = AAddress.indexOf(':');
  return colon < 0 ? 0 : static_cast<quint16>(AAddress.mid(colon + 1).toUInt(nullptr, 16));
}

// Another user's process on this machine is no peer, whatever it sends. Where the kernel's
// table cannot be read, the token alone decides.
bool ExchangeServerPeerIsOurs(const QTcpSocket &ASocket) {
  QFile table(QStringLiteral("/proc/net/tcp"));
  if (!table.open(QIODevice::ReadOnly))
    return true;
  const long long uid = LoopbackPeerUid(table.readAll(), ASocket.peerPort(), ASocket.localPort());
  return uid < 0 || uid == static_cast<long long>(getuid());
}

} // namespace

long long LoopbackPeerUid(const QByteArray &ATcpTable, quint16 APeerPort, quint16 ALocalPort) {
  for (const QByteArray &line : ATcpTable.split('\n')) {
    const QList<QByteArray> columns = line.simplified().split(' ');
    if (columns.size() <= TcpTableUidColumn)
      continue;
    if (columns[TcpTableStateColumn] != TcpTableEstablished ||
        TcpTablePort(columns[TcpTableLocalColumn]) != APeerPort ||
        TcpTablePort(columns[TcpTableRemoteColumn]) != ALocalPort)
      continue;
    bool ok = false;
    const long long uid = columns[TcpTableUidColumn].toLongLong(&ok);
    if (ok)
      return uid;
  }
  return -1;
}

TModelExchangeServer::TModelExchangeServer(QString AToken, QObject *AParent)
    : QObject(AParent), FToken(std::move(AToken)), FServer(new QTcpServer(this)) {
  if (const TBloxRecCollection *records = BloxRecCollection())
    FRecordsToSend = records->Count();
  connect(FServer, &QTcpServer::newConnection, this, &TModelExchangeServer::Accept);
}

TModelExchangeServer::~TModelExchangeServer() = default;

QString TModelExchangeServer::NewToken() {
  QByteArray bytes(ExchangeServerTokenBytes, '\0');
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  return QString::fromLatin1(bytes.toHex());
}

bool TModelExchangeServer::Listen(quint16 APort) {
  return FServer->listen(QHostAddress::LocalHost, APort);
}

quint16 TModelExchangeServer::Port() const { return FServer->serverPort(); }

void TModelExchangeServer::Accept() {
  while (QTcpSocket *socket = FServer->nextPendingConnection()) {
    socket->setParent(this);
    if (FPeer) {
      Refuse(socket, QStringLiteral("a link with Blox is already open"));
      continue;
    }
    if (!ExchangeServerPeerIsOurs(*socket)) {
      Refuse(socket, QStringLiteral("it belongs to another user"));
      continue;
    }
    if (FCandidates.size() >= ExchangeServerMaxCandidates) {
      Refuse(socket, QStringLiteral("too many connections wait to greet"));
      continue;
    }
    FCandidates.emplace(socket, QByteArray());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadCandidate(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      if (FCandidates.erase(socket))
        socket->deleteLater();
    });
  }
}

void TModelExchangeServer::ReadCandidate(QTcpSocket *ASocket) {
  const auto found = FCandidates.find(ASocket);
  if (found == FCandidates.end())
    return;
  QByteArray &greeting = found->second;
  greeting += ASocket->readAll();
  const qsizetype end = greeting.indexOf('\0');
  if (end < 0 && greeting.size() < ModelFrameBufferSize)
    return;
  const QString text = FromWindows1252(greeting.left(end < 0 ? greeting.size() : end));
  if (FToken.isEmpty() || !text.contains(FToken)) {
    Refuse(ASocket, QStringLiteral("its greeting does not show the token"));
    return;
  }
  Admit(ASocket);
}

void TModelExchangeServer::Refuse(QTcpSocket *ASocket, const QString &AWhy) {
  FExchange.Log().Add(QStringLiteral("Connection refused: ") + AWhy);
  if (FCandidates.erase(ASocket))
    disconnect(ASocket, nullptr, this, nullptr);
  ASocket->abort();
  ASocket->deleteLater();
}

void TModelExchangeServer::Admit(QTcpSocket *ASocket) {
  const QByteArray arrived = FCandidates[ASocket];
  FCandidates.erase(ASocket);
  disconnect(ASocket, nullptr, this, nullptr);
  FPeer = ASocket;
  FExchange.SetSocket(ASocket);
  FExchange.PrependArrived(arrived);
  connect(ASocket, &QTcpSocket::readyRead, this, [this] { FExchange.ReadArrived(); });
  connect(ASocket, &QTcpSocket::errorOccurred, this, &TModelExchangeServer::PeerLost);
  FExchange.ReadArrived();
}

void TModelExchangeServer::PeerLost(int AQtError) {
  if (!FPeer)
    return;
  FExchange.Log().Add(QStringLiteral(" ErrorCode : %1 received").arg(WinSockErrorCode(AQtError)));
  FExchange.SetSocket(nullptr);
  FPeer->deleteLater();
  FPeer = nullptr;
}

void TModelExchangeServer::SendModelToClient(const QString &ALibraryKey) {
  if (!FPeer) {
    ShowErrorMessage(QStringLiteral("No client socket available"));
    FExchange.SetState(ssProblemEcountered);
    return;
  }
  if (FRecordsToSend > MaxModelRecords) {
    ShowErrorMessage(QStringLiteral("The simulation includes too many records and cannot be sent to client."));
    FExchange.SetState(ssProblemEcountered);
    return;
  }
  FExchange.StartSending(ALibraryKey, FRecordsToSend);
}
