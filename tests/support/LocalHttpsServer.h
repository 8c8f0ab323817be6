#pragma once

// An HTTPS server on 127.0.0.1 at a port of the system's choosing, answering from canned
// answers by verb and path, for the tests of the web-service clients. Its certificate comes from
// the throwaway authority the build makes (never committed); TTrustedTestAuthority makes the
// clients trust that authority while it lives. It runs on the test's thread: a client waiting
// for its answer in an event loop lets it work.

#include "tests/support/SourcePaths.h"

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QString>

#include <memory>
#include <vector>

namespace testauthority {

inline QString File(const char *name) {
  return QString::fromUtf8(sourcepaths::TestAuthorityDir()) + QLatin1Char('/') + QLatin1String(name);
}

inline QByteArray Read(const char *name) {
  QFile file(File(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testauthority

// Adds the test authority to the default configuration while it lives, as a user's system adds
// its own; nothing else of the configuration changes.
class TTrustedTestAuthority {
public:
  TTrustedTestAuthority() : FPrevious(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration trusting = FPrevious;
    trusting.addCaCertificates(QSslCertificate::fromData(testauthority::Read("ca.pem")));
    QSslConfiguration::setDefaultConfiguration(trusting);
  }
  ~TTrustedTestAuthority() { QSslConfiguration::setDefaultConfiguration(FPrevious); }

private:
  QSslConfiguration FPrevious;
};

struct THttpsRequestSeen {
  QByteArray Verb;
  QByteArray Path;
  QMap<QByteArray, QByteArray> Headers; // names in lower case
  QByteArray Body;
};

struct THttpsAnswer {
  int Status = 200;
  QByteArray Body;
  QList<QPair<QByteArray, QByteArray>> Headers;
  // Takes the request and never answers (a server that has hung).
  bool Silent = false;
};

class TLocalHttpsServer {
public:
  // With otherAuthority the certificate is one the clients do not trust.
  explicit TLocalHttpsServer(bool otherAuthority = false) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(testauthority::Read(otherAuthority ? "other-server.pem" : "server.pem")));
    config.setPrivateKey(QSslKey(testauthority::Read(otherAuthority ? "other-server.key" : "server.key"), QSsl::Ec));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    FServer.setSslConfiguration(config);
    QObject::connect(&FServer, &QTcpServer::pendingConnectionAvailable, [this] {
      while (QSslSocket *socket = static_cast<QSslSocket *>(FServer.nextPendingConnection()))
        Serve(socket);
    });
    FServer.listen(QHostAddress::LocalHost, 0);
  }

  bool Listening() const { return FServer.isListening(); }
  quint16 Port() const { return FServer.serverPort(); }
  // "127.0.0.1:port", as a server setting names it.
  QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }

  // The answer to a verb and path ("POST /diagrams"); without one, 404.
  void Answer(const QByteArray &verbAndPath, THttpsAnswer answer) { FAnswers[verbAndPath] = std::move(answer); }
  const std::vector<THttpsRequestSeen> &Requests() const { return FRequests; }
  // Connections whose handshake ended, requests read or not.
  int Connections() const { return FConnections; }

private:
  void Serve(QSslSocket *socket) {
    ++FConnections;
    socket->setParent(&FServer);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0)
        return;
      THttpsRequestSeen seen;
      const QList<QByteArray> lines = buffer->left(end).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      seen.Verb = first.value(0);
      seen.Path = first.value(1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
          seen.Headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
      }
      const qsizetype length = seen.Headers.value("content-length", "0").toLongLong();
      if (buffer->size() < end + 4 + length)
        return;
      seen.Body = buffer->mid(end + 4, length);
      buffer->clear();
      const auto answer = FAnswers.constFind(seen.Verb + ' ' + seen.Path);
      FRequests.push_back(seen);
      if (answer != FAnswers.constEnd() && answer->Silent)
        return;
      const THttpsAnswer reply = answer != FAnswers.constEnd() ? *answer : THttpsAnswer{404, "not found", {}, false};
      QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.Status) + " Answer\r\n";
      for (const auto &[name, value] : reply.Headers)
        out += name + ": " + value + "\r\n";
      out += "Content-Length: " + QByteArray::number(reply.Body.size()) + "\r\nConnection: close\r\n\r\n" + reply.Body;
      socket->write(out);
      socket->disconnectFromHost();
    });
  }

  QSslServer FServer;
  QMap<QByteArray, THttpsAnswer> FAnswers;
  std::vector<THttpsRequestSeen> FRequests;
  int FConnections = 0;
};
