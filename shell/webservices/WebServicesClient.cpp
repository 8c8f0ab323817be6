#include "shell/webservices/WebServicesClient.h"

#include "foundation/QelAppRegistry.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Exception.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {


struct TSection {
  explicit TSection(const QString &name) { KavroMonitor().StartSection(name); }
  ~TSection() { KavroMonitor().EndSection(); }
};

void Trace(const QString &line) { KavroMonitor().SendString(line, WebTraceLevel); }

// A failure before any answer came, as the code and step the callers know: the time-out is the
// one retried.
struct TTransferError {
  QNetworkReply::NetworkError Error;
  qint32 Code;
  const char *Step;
};
constexpr TTransferError TransferErrors[] = {
    {QNetworkReply::TimeoutError, HttpTimeoutError, "HttpSendRequest"},
    {QNetworkReply::ProxyTimeoutError, HttpTimeoutError, "HttpSendRequest"},
    {QNetworkReply::HostNotFoundError, 12007, "GetInternetConnection"},
    {QNetworkReply::ProxyNotFoundError, 12007, "GetInternetConnection"},
    {QNetworkReply::ConnectionRefusedError, 12029, "HttpSendRequest"},
    {QNetworkReply::ProxyConnectionRefusedError, 12029, "HttpSendRequest"},
    {QNetworkReply::RemoteHostClosedError, 12030, "HttpSendRequest"},
    {QNetworkReply::ProxyConnectionClosedError, 12030, "HttpSendRequest"},
    {QNetworkReply::SslHandshakeFailedError, 12157, "HttpSendRequest"},
    {QNetworkReply::ProtocolUnknownError, 12006, "HttpOpenRequest"},
    {QNetworkReply::ProtocolInvalidOperationError, 12006, "HttpOpenRequest"},
    {QNetworkReply::OperationCanceledError, 12017, "HttpSendRequest"},
};
constexpr TTransferError OtherTransferError{QNetworkReply::UnknownNetworkError, 12031, "HttpSendRequest"};

const TTransferError &TransferErrorOf(QNetworkReply::NetworkError error) {
  for (const TTransferError &known : TransferErrors)
    if (known.Error == error)
      return known;
  return OtherTransferError;
}

// The server as the setting names it, "host" or "host:port".
void SplitServer(const QString &server, int defaultPort, QString &host, int &port) {
  host = server.trimmed();
  port = defaultPort;
  const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
  if (colon > 0 && host.indexOf(QLatin1Char(':')) == colon) {
    bool ok = false;
    const int given = host.mid(colon + 1).toInt(&ok);
    if (ok && given > 0 && given < 65536) {
      port = given;
      host.truncate(colon);
    }
  }
}

// The body as it is read: piece by piece, each taken up to its first zero byte.
QString BodyText(const QByteArray &bytes) {
  QByteArray text;
  for (qsizetype at = 0; at < bytes.size(); at += 4094) {
    QByteArray piece = bytes.mid(at, 4094);
    if (const qsizetype zero = piece.indexOf('\0'); zero >= 0)
      piece.truncate(zero);
    text += piece;
  }
  return QString::fromUtf8(text);
}

} // namespace

TWebServicesClient::TWebServicesClient(const QString &regKeyName, std::unique_ptr<THttpRequest> request,
                                       std::unique_ptr<THttpResponse> response)
    : FRequest(std::move(request)), FResponse(std::move(response)) {
  const TQelAppRegistry settings(regKeyName, false);
  FPrimaryServer = settings.RPCServerName1();
  FFailOverServer = settings.RPCServerName2();
  TimeoutMs = settings.RPCTimeoutInterval();
  FRequest->SetServerName(FPrimaryServer);
  FRequest->SetUseSSL(settings.UseSSL());
  FRequest->UserAgent = settings.WebUserAgentName();
}

TWebServicesClient::~TWebServicesClient() = default;

void TWebServicesClient::SetAccessToken(const QString &text) {
  QString token = text;
  if (const qsizetype at = token.indexOf(QLatin1String("Bearer ")); at >= 0)
    token.remove(at, 7);
  FAccessToken = token.trimmed();
}

QString TWebServicesClient::GetBearerAuthorization() const {
  return FAccessToken.isEmpty() ? QString() : QStringLiteral("Bearer ") + FAccessToken;
}

void TWebServicesClient::DoHttpRequest() {
  TSection section(QStringLiteral("DoHttpRequest"));
  THttpRequest &request = *FRequest;
  THttpResponse &response = *FResponse;
  const QByteArray payload = request.GetPayload();
  Trace(QStringLiteral("HttpVerbAsString: ") + request.HttpVerbAsString());
  KavroMonitor().SendHexFormattedInteger(QStringLiteral("HttpOpenRequestFlags"), request.HttpOpenRequestFlags, WebTraceLevel);
  Trace(QStringLiteral("ServerScript: ") + request.ServerScript);
  Trace(QStringLiteral("QueryStringParamsAsString: ") + request.QueryStringParamsAsString());
  Trace(QStringLiteral("Payload: (%1 bytes)").arg(payload.size()));
  request.SetAuthorization(GetBearerAuthorization());
  response.Reset();

  if (!FNetwork) {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    FNetwork = std::make_unique<QNetworkAccessManager>();
  }
  QString host;
  int port = 0;
  SplitServer(request.ServerName, request.ServerPort, host, port);
  QUrl url;
  url.setScheme(request.UseSSL() ? QStringLiteral("https") : QStringLiteral("http"));
  url.setHost(host);
  url.setPort(port);
  const QUrl object = QUrl(request.ServerScript + request.QueryStringParamsAsString().trimmed());
  url.setPath(object.path());
  url.setQuery(object.query());
  if (!url.isValid() || host.isEmpty()) {
    response.SetError(12005, QStringLiteral("GetInternetConnection"));
    response.ErrorDescription += QStringLiteral(" (invalid server address)");
    return;
  }
  QNetworkRequest wire(url);
  for (const QString &line : request.GetHeaders().split(QStringLiteral("\r\n"))) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon > 0)
      wire.setRawHeader(line.left(colon).toLatin1(), line.mid(colon + 1).trimmed().toUtf8());
  }
  wire.setRawHeader("Accept", request.AcceptTypes.isEmpty() ? QByteArray("text/*")
                                                            : request.AcceptTypes.join(QStringLiteral(", ")).toLatin1());
  if (!request.UserAgent.isEmpty())
    wire.setHeader(QNetworkRequest::UserAgentHeader, request.UserAgent);
  // Always from the server, never into a cache; redirects are answers of their own.
  wire.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  wire.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

  std::unique_ptr<QNetworkReply> reply(FNetwork->sendCustomRequest(wire, request.HttpVerbAsString().toLatin1(), payload));
  QEventLoop wait;
  bool timedOut = false;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &wait, [&] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &wait, &QEventLoop::quit);
  if (!reply->isFinished()) {
    limit.start(std::max(1, TimeoutMs));
    // The user cannot start anything else while the exchange runs.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
  }
  limit.stop();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (timedOut) {
    response.SetError(HttpTimeoutError, QStringLiteral("HttpSendRequest"));
    response.ErrorDescription += QStringLiteral(" (no answer within %1 ms)").arg(TimeoutMs);
  } else if (!status.isValid()) {
    const TTransferError &error = TransferErrorOf(reply->error());
    response.SetError(error.Code, QLatin1String(error.Step));
    response.ErrorDescription += QStringLiteral(" (") + reply->errorString() + QLatin1Char(')');
  } else {
    response.SetErrorCode(QString::number(status.toInt()));
    if (response.ErrorCode == 0) {
      response.SetAuthorization(QString::fromUtf8(reply->rawHeader("Authorization")));
      response.SetRawResponseString(BodyText(reply->readAll()));
    } else if (response.ErrorCode == 407) {
      for (const auto &[name, value] : reply->rawHeaderPairs())
        if (name.compare("Proxy-Authenticate", Qt::CaseInsensitive) == 0)
          Trace(QStringLiteral("  Proxy-Authenticate Header: \"") + QString::fromLatin1(value) + QLatin1Char('"'));
    }
  }
  Trace(QStringLiteral("RawResponseString: (%1 characters)").arg(response.RawResponseString.size()));
  KavroMonitor().SendInteger(QStringLiteral("TWebServicesClient.ErrorCode"), response.ErrorCode, WebTraceLevel);
}

void TWebServicesClient::PostRequest() {
  TSection section(QStringLiteral("TWebServicesClient.Execute.PostRequest"));
  try {
    int attempts = 0;
    do {
      DoHttpRequest();
      KavroMonitor().SendInteger(QStringLiteral("Retry Count"), attempts, WebTraceLevel);
      KavroMonitor().SendInteger(QStringLiteral("ErrorCode"), FResponse->ErrorCode, WebTraceLevel);
      ++attempts;
    } while (FResponse->ErrorCode == HttpTimeoutError && attempts < MaxTimeoutRetryCount);
  } catch (const std::exception &e) {
    throw EWebServicesClient(QStringLiteral("Error posting request: ") + MessageOf(e));
  }
}

bool TWebServicesClient::Execute() {
  TSection section(QStringLiteral("TWebServicesClient.Execute"));
  Trace(QStringLiteral("Initial Request.ServerName: ") + FRequest->ServerName);
  KavroMonitor().SendBoolean(QStringLiteral("UseSSL"), FRequest->UseSSL(), WebTraceLevel);
  KavroMonitor().SendInteger(QStringLiteral("Max. Timeout Retry Count"), MaxTimeoutRetryCount, WebTraceLevel);
  if (!FRequest->IsValid())
    return false;
  PostRequest();
  // Only an exchange the server never answered with 200 moves to the second server, and only
  // on the client's first.
  if (FResponse->ErrorCode != 0 && FFirstExecution && FailOverAllowed && !FResponse->HttpOk) {
    Trace(QStringLiteral("FAILED-OVER"));
    FRequest->SetServerName(FFailOverServer);
    Trace(QStringLiteral("Request.ServerName: ") + FRequest->ServerName);
    PostRequest();
  }
  FFirstExecution = false;
  return FResponse->ErrorCode == 0;
}

TXmlRpcClient::TXmlRpcClient(const QString &regKeyName)
    : TWebServicesClient(regKeyName, std::make_unique<TXmlRpcHttpRequest>(), std::make_unique<TXmlRpcHttpResponse>()) {
  Request().AcceptTypes << QStringLiteral("application/xml");
  Request().ServerScript = QStringLiteral("/web_services/rpcserver.php");
}

void TXmlRpcClient::SetMethodName(const QString &name) {
  RpcRequest().MethodName = name;
  Request().ClearPayload();
}

TJsonRestClient::TJsonRestClient(const QString &regKeyName)
    : TWebServicesClient(regKeyName, std::make_unique<TJsonHttpRequest>(), std::make_unique<TJsonHttpResponse>()) {
  Request().AcceptTypes << QStringLiteral("application/json");
}

TTextClient::TTextClient(const QString &regKeyName)
    : TWebServicesClient(regKeyName, std::make_unique<TTextHttpRequest>(), std::make_unique<TTextHttpResponse>()) {
  Request().AcceptTypes << QStringLiteral("application/text");
}
