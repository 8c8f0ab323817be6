#pragma once

// The clients of the maker's web services: a request and a response holding their content as
// an ordered list of name=value payload items, the XML-RPC, JSON and plain-text formats that turn
// the items into a body and a body back into items, and a client that sends one request, retries
// after a time-out and, on its first exchange only, fails over to a second server.

#include "foundation/Utils.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// Every failure raised here carries the error number -1.
#define KAVRO_WEB_EXCEPTION(Name)                                                                                      \
  class Name : public EQelException {                                                                                  \
  public:                                                                                                              \
    explicit Name(const QString &message) : EQelException(message, -1) {}                                              \
  };
KAVRO_WEB_EXCEPTION(EHttpMessage)
KAVRO_WEB_EXCEPTION(EHttpRequest)
KAVRO_WEB_EXCEPTION(EXmlRpcHttpResponse)
KAVRO_WEB_EXCEPTION(EJsonHttpRequest)
KAVRO_WEB_EXCEPTION(EJsonHttpResponse)
KAVRO_WEB_EXCEPTION(EWebServicesClient)
#undef KAVRO_WEB_EXCEPTION

// Nothing known yet: the error code after a reset and for a status that is not a number.
inline constexpr qint32 UnknownHttpError = 99999999;
// The time-out, which is retried.
inline constexpr qint32 HttpTimeoutError = 12002;
// A body the format could not read.
inline constexpr qint32 UnparsedResponseError = 21001;
// The trace level of the exchanges' lines.
inline constexpr int WebTraceLevel = 30;

enum class THttpContentType { Json = 0, Xml = 1, Text = 2 };
enum class THttpVerb { Delete = 0, Get = 1, Patch = 2, Post = 3, Put = 4 };

class THttpMessage {
public:
  virtual ~THttpMessage() = default;

  qint32 ErrorCode = UnknownHttpError;
  // One line per item: name, "=", value. Names are looked up without regard to case; the
  // first of two alike is found.
  QStringList PayloadItems;
  QString RootName;

  // The request body.
  virtual QByteArray GetPayload() const = 0;
  virtual void AddBoolean(const QString &name, bool value) = 0;
  virtual void AddDouble(const QString &name, double value) = 0;
  virtual void AddInteger(const QString &name, qint64 value) = 0;
  virtual void AddString(const QString &name, const QString &value) = 0;
  virtual void AddDateTime(const QString &name, const QDateTime &value) = 0;
  virtual void Reset() { ErrorCode = UnknownHttpError; }

  void AddItem(const QString &line) { PayloadItems << line; }
  bool HasItem(const QString &name) const { return FindItem(name) >= 0; }
  QString GetItemAsString(const QString &name) const;
  qint64 GetItemAsInteger(const QString &name) const;
  // With a format (such as "dd/MM/yyyy") the value is read by it, else as an ISO 8601 date
  // and time or by the user's locale.
  QDateTime GetItemAsDateTime(const QString &name, const QString &dateFormat = {}) const;
  int GetItemCount() const { return int(PayloadItems.size()); }
  QString GetItemName(int index) const;
  QString GetItemValue(int index) const;
  void ClearPayload() { PayloadItems.clear(); }

  THttpContentType ContentType() const { return FContentType; }
  void SetContentType(THttpContentType type) { FContentType = type; }
  QString GetContentTypeHeader() const;
  const QString &Authorisation() const { return FAuthorisation; }
  // Stores the Authorization header's value; the trace shows its scheme and length only.
  void SetAuthorization(const QString &value);
  // The content-type header and, with an authorisation, "Authorization: " and it.
  QString GetHeaders();
  const QString &Headers() const { return FHeaders; }

  // The value texts the formats write.
  static QString BooleanText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
  static QString DoubleText(double value);
  static QString DateTimeText(const QDateTime &value);

protected:
  int FindItem(const QString &name) const;
  // The index of the named item; raises when the list is empty or has no such item.
  int CheckItem(const QString &name) const;

private:
  QString FAuthorisation;
  THttpContentType FContentType = THttpContentType::Text;
  QString FHeaders;
};

class THttpRequest : public THttpMessage {
public:
  THttpRequest();

  QStringList AcceptTypes;
  quint32 HttpOpenRequestFlags = 0;
  std::optional<QStringList> QueryStringParams = QStringList();
  QString ServerName;
  quint16 ServerPort = 80;
  QString ServerScript;
  QString UserAgent = QStringLiteral("KAVRO");

  virtual bool IsValid() const { return true; }

  THttpVerb HttpVerb() const { return FVerb; }
  QString HttpVerbAsString() const;
  void SetHttpVerb(THttpVerb verb);
  void SetHttpVerbFromText(const QString &text);
  void SetServerScript(const QString &path);
  void SetServerName(const QString &host) { ServerName = host; }
  bool UseSSL() const { return FUseSSL; }
  void SetUseSSL(bool on);
  QString QueryStringParamsAsString() const;

  static constexpr quint32 SecureRequestFlags = 0x84800000u;

private:
  THttpVerb FVerb = THttpVerb::Post;
  bool FUseSSL = false;
};

class THttpResponse : public THttpMessage {
public:
  QString RawResponseString;
  QString ErrorDescription;
  bool HttpOk = false;

  // Nothing is built from a response.
  QByteArray GetPayload() const override { return {}; }
  void AddBoolean(const QString &name, bool value) override;
  void AddDouble(const QString &name, double value) override;
  void AddInteger(const QString &name, qint64 value) override;
  void AddString(const QString &name, const QString &value) override;
  void AddDateTime(const QString &name, const QDateTime &value) override;
  void Reset() override;
  virtual void ParseResponse() = 0;
  virtual bool IsItemEmpty(const QString &) const { return false; }

  void SetErrorCode(const QString &statusText);
  // Stores the trimmed body, reads its items and any fault it reports.
  void SetRawResponseString(const QString &body);
  void SetError(qint32 code, const QString &stepName);
};

class TXmlHttpRequest : public THttpRequest {};

class TXmlRpcHttpRequest : public TXmlHttpRequest {
public:
  TXmlRpcHttpRequest();
  QString MethodName;

  QByteArray GetPayload() const override;
  void AddBoolean(const QString &name, bool value) override;
  void AddDouble(const QString &name, double value) override;
  void AddInteger(const QString &name, qint64 value) override;
  void AddString(const QString &name, const QString &value) override;
  void AddDateTime(const QString &name, const QDateTime &value) override;
  void AddIntegerParam(qint64 value);
  bool IsValid() const override { return !MethodName.isEmpty(); }

private:
  void AddMember(const QString &name, const char *type, const QString &value);
};

class TXmlHttpResponse : public THttpResponse {};

class TXmlRpcHttpResponse : public TXmlHttpResponse {
public:
  void ParseResponse() override;
};

// The JSON and text requests keep each item as its line, name=value.
class THttpLineRequest : public THttpRequest {
public:
  void AddBoolean(const QString &name, bool value) override { AddItem(name + '=' + BooleanText(value)); }
  void AddDouble(const QString &name, double value) override { AddItem(name + '=' + DoubleText(value)); }
  void AddInteger(const QString &name, qint64 value) override { AddItem(name + '=' + QString::number(value)); }
  void AddString(const QString &name, const QString &value) override { AddItem(name + '=' + value); }
  void AddDateTime(const QString &name, const QDateTime &value) override { AddItem(name + '=' + DateTimeText(value)); }
};

class TJsonHttpRequest : public THttpLineRequest {
public:
  TJsonHttpRequest() { SetContentType(THttpContentType::Json); }
  QByteArray GetPayload() const override;
};

class TJsonHttpResponse : public THttpResponse {
public:
  void ParseResponse() override;
  bool IsItemEmpty(const QString &name) const override { return GetItemAsString(name).isEmpty(); }
};

class TTextHttpRequest : public THttpLineRequest {
public:
  TTextHttpRequest() { SetContentType(THttpContentType::Text); }
  QByteArray GetPayload() const override;
};

class TTextHttpResponse : public THttpResponse {
public:
  void ParseResponse() override {}
};

class TWebServicesClient {
public:
  virtual ~TWebServicesClient();

  qint32 MaxTimeoutRetryCount = 1;
  bool FailOverAllowed = true;
  // How long one attempt may wait for its answer ("RPC Timeout Interval"); its end counts as
  // the time-out.
  int TimeoutMs = 10000;

  bool Execute();
  void AddInteger(const QString &name, qint64 value) { FRequest->AddInteger(name, value); }
  void AddString(const QString &name, const QString &value) { FRequest->AddString(name, value); }
  qint32 GetErrorCode() const { return FResponse->ErrorCode; }
  QString GetErrorDescription() const { return FResponse->ErrorDescription; }
  void SetAccessToken(const QString &text);
  QString GetBearerAuthorization() const;
  const QString &PrimaryServer() const { return FPrimaryServer; }
  const QString &FailOverServer() const { return FFailOverServer; }
  bool FirstExecution() const { return FFirstExecution; }

  THttpRequest &Request() { return *FRequest; }
  THttpResponse &Response() { return *FResponse; }

protected:
  // Reads the servers, the secure-connection setting, the user agent and the time-out from the
  // product's settings.
  TWebServicesClient(const QString &regKeyName, std::unique_ptr<THttpRequest> request,
                     std::unique_ptr<THttpResponse> response);

private:
  void DoHttpRequest();
  void PostRequest();

  std::unique_ptr<THttpRequest> FRequest;
  std::unique_ptr<THttpResponse> FResponse;
  QString FPrimaryServer;
  QString FFailOverServer;
  bool FFirstExecution = true;
  QString FAccessToken;
  std::unique_ptr<QNetworkAccessManager> FNetwork;
};

class TXmlRpcClient : public TWebServicesClient {
public:
  explicit TXmlRpcClient(const QString &regKeyName);
  // Clears the payload.
  void SetMethodName(const QString &name);
  TXmlRpcHttpRequest &RpcRequest() { return static_cast<TXmlRpcHttpRequest &>(Request()); }
};

class TJsonRestClient : public TWebServicesClient {
public:
  explicit TJsonRestClient(const QString &regKeyName);
};

class TTextClient : public TWebServicesClient {
public:
  explicit TTextClient(const QString &regKeyName);
};
