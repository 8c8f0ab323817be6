#include "shell/webservices/WebServicesClient.h"

#include "tests/support/LocalHttpsServer.h"
#include "tests/support/RecordedTrace.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebServiceSettings.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

class WebServicesClientTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    ASSERT_TRUE(Server.Listening());
    Settings.Primary = Server.Address();
    Settings.Write();
  }
  TTrustedTestAuthority Trust;
  TLocalHttpsServer Server;
  TWebServiceSettings Settings;
};

// A port that refuses: a listener opened and closed again.
quint16 RefusingPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

TEST_F(WebServicesClientTest, RequestBodiesOfTheThreeFormats) {
  TXmlRpcHttpRequest rpc;
  rpc.MethodName = "GetLatestVersionInfo";
  EXPECT_EQ(rpc.GetPayload(), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><methodCall><methodName>"
                                         "GetLatestVersionInfo</methodName><params><param/></params></methodCall>"));
  // Values are escaped, and characters outside Latin-1 written as references.
  rpc.AddString("note", "a<b & \"c\" \u03A9");
  rpc.AddInteger("n", 7);
  const QByteArray body = rpc.GetPayload();
  EXPECT_TRUE(body.contains("<params><param><value><struct><member><name>note</name><value><string>"
                            "a&lt;b &amp; &quot;c&quot; &#937;</string></value></member>\r\n"
                            "<member><name>n</name><value><int>7</int></value></member>\r\n"
                            "</struct></value></param></params>"))
      << body.constData();

  TJsonHttpRequest json;
  json.RootName = "DiagramMetaData";
  json.AddInteger("a", 1);
  json.AddString("b", "x");
  EXPECT_EQ(json.GetPayload(), QByteArray(R"({"DiagramMetaData":{"a":"1","b":"x"}})"));
  // Without a root the items are the object's own members, in their order.
  json.RootName = "  ";
  json.AddString("0first", "\"quoted\"");
  EXPECT_EQ(json.GetPayload(), QByteArray(R"({"a":"1","b":"x","0first":"\"quoted\""})"));

  TTextHttpRequest text;
  text.AddBoolean("on", true);
  text.AddDateTime("at", QDateTime(QDate(2024, 1, 31), QTime(8, 5, 9)));
  text.AddDouble("x", 0.1);
  EXPECT_EQ(text.GetPayload(), QByteArray("on=1\r\nat=20240131T08:05:09\r\nx=0.1\r\n"));
}

TEST_F(WebServicesClientTest, ItemAccessAndRequestSetters) {
  TJsonHttpResponse response;
  EXPECT_THROW(response.GetItemAsString("url"), EHttpMessage); // no items
  response.SetRawResponseString(R"( {"Answer":{"URL":"https://x/1","n":"42","empty":null,"list":[1],"t":true}} )");
  EXPECT_EQ(response.RootName, "Answer");
  EXPECT_EQ(response.GetItemAsString("url"), "https://x/1"); // names without regard to case
  EXPECT_EQ(response.GetItemAsInteger("n"), 42);
  EXPECT_TRUE(response.IsItemEmpty("empty"));
  EXPECT_TRUE(response.IsItemEmpty("list"));
  EXPECT_EQ(response.GetItemAsString("t"), "true");
  EXPECT_THROW(response.GetItemAsString("missing"), EHttpMessage);
  EXPECT_THROW(response.GetItemAsInteger("url"), EHttpMessage);
  EXPECT_THROW(response.GetItemName(5), EHttpMessage);

  TJsonHttpRequest request;
  request.AddString("a", "b");
  request.SetHttpVerbFromText("PUT");
  EXPECT_EQ(request.HttpVerbAsString(), "PUT");
  EXPECT_EQ(request.GetItemCount(), 0); // the verb clears the payload
  EXPECT_THROW(request.SetHttpVerbFromText("put"), EHttpRequest);
  request.SetUseSSL(true);
  EXPECT_EQ(request.HttpOpenRequestFlags, 0x84800000u);
  EXPECT_EQ(request.ServerPort, 443);
  request.QueryStringParams.reset();
  EXPECT_THROW(request.QueryStringParamsAsString(), EHttpRequest);
}

TEST_F(WebServicesClientTest, AnswersOfTheServer) {
  struct TCase {
    const char *Name;
    THttpsAnswer Answer;
    bool Succeeds;
    qint32 Code;
    int Items;
    QString Description;
  };
  QByteArray bad(300, 'z');
  bad.prepend("{oops ");
  const TCase cases[] = {
      {"an empty list", {200, "[]"}, true, 0, 0, {}},
      {"items", {200, R"({"Response":{"url":"https://share/1","diagram_identifier":"12"}})"}, true, 0, 2, {}},
      {"a fault in a 200 answer", {200, R"({"Response":{"faultcode":"5110","faultstring":"not registered"}})"}, false,
       5110, 2, "not registered"},
      {"a fault without its string", {200, R"({"Response":{"faultcode":"5500"}})"}, false, 5500, 1,
       "Response includes this faultcode: 5500"},
      {"a body that is not JSON", {200, bad}, false, UnparsedResponseError, 0,
       "Unable to parse response: " + QString::fromLatin1(bad.left(250)) + "..."},
      {"a status other than 200", {503, "busy"}, false, 503, 0, {}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    Server.Answer("POST /diagrams", c.Answer);
    TJsonRestClient client("KAVRO");
    client.FailOverAllowed = false;
    client.Request().SetServerScript("/diagrams");
    EXPECT_EQ(client.Execute(), c.Succeeds);
    EXPECT_EQ(client.GetErrorCode(), c.Code);
    EXPECT_EQ(client.Response().GetItemCount(), c.Items);
    EXPECT_EQ(client.GetErrorDescription(), c.Description);
  }
  ASSERT_EQ(Server.Requests().size(), std::size(cases));
  const THttpsRequestSeen &seen = Server.Requests().front();
  EXPECT_EQ(seen.Headers.value("content-type"), "application/json");
  EXPECT_EQ(seen.Headers.value("accept"), "application/json");
}

TEST_F(WebServicesClientTest, AFaultInA200AnswerNeverFailsOver) {
  TLocalHttpsServer second;
  Settings.FailOver = second.Address();
  Settings.Write();
  Server.Answer("POST /clientLogon", {200, R"({"r":{"faultcode":"5110"}})"});
  TJsonRestClient client("KAVRO");
  client.Request().SetServerScript("/clientLogon");
  EXPECT_FALSE(client.Execute());
  EXPECT_EQ(client.GetErrorCode(), 5110);
  EXPECT_EQ(Server.Requests().size(), 1u);
  EXPECT_TRUE(second.Requests().empty());
}

TEST_F(WebServicesClientTest, AnUnreachablePrimaryFailsOverOnceAndForGood) {
  TLocalHttpsServer second;
  second.Answer("POST /web_services/rpcserver.php",
                {200, "<?xml version=\"1.0\"?><methodResponse><params><param><value><struct><member><name>VersionNo"
                      "</name><value><string>9.1.0</string></value></member></struct></value></param></params>"
                      "</methodResponse>"});
  Settings.Primary = QStringLiteral("127.0.0.1:%1").arg(RefusingPort());
  Settings.FailOver = second.Address();
  Settings.Write();
  TXmlRpcClient client("KAVRO");
  client.SetMethodName("GetLatestVersionInfo");
  ASSERT_TRUE(client.Execute()) << client.GetErrorDescription().toStdString();
  EXPECT_EQ(client.Response().GetItemAsString("VersionNo"), "9.1.0");
  EXPECT_EQ(client.Request().ServerName, second.Address());
  ASSERT_EQ(second.Requests().size(), 1u);
  EXPECT_TRUE(second.Requests()[0].Body.contains("<param/>"));
  EXPECT_EQ(second.Requests()[0].Headers.value("content-type"), "application/xml");
  // The second exchange goes to the fail-over server directly.
  client.SetMethodName("GetLatestVersionInfo");
  EXPECT_TRUE(client.Execute());
  EXPECT_EQ(second.Requests().size(), 2u);
}

TEST_F(WebServicesClientTest, TimeOutsAreRetriedAndOtherFailuresAreNot) {
  Server.Answer("POST /diagrams", {200, {}, {}, true});
  Settings.TimeoutMs = 300;
  Settings.Write();
  {
    TJsonRestClient client("KAVRO");
    client.FailOverAllowed = false;
    client.MaxTimeoutRetryCount = 4;
    client.Request().SetServerScript("/diagrams");
    EXPECT_FALSE(client.Execute());
    EXPECT_EQ(client.GetErrorCode(), HttpTimeoutError);
    EXPECT_TRUE(client.GetErrorDescription().startsWith("Error number 12002 raised by HttpSendRequest"));
    EXPECT_EQ(Server.Requests().size(), 4u);
  }
  // A refused port and a name that cannot resolve: one attempt each, described, well within
  // the time-out.
  for (const QString &server : {QStringLiteral("127.0.0.1:%1").arg(RefusingPort()), QStringLiteral("nowhere.invalid")}) {
    SCOPED_TRACE(server.toStdString());
    Settings.Primary = server;
    Settings.TimeoutMs = 10000;
    Settings.Write();
    TRecordedTrace trace;
    TJsonRestClient client("KAVRO");
    client.FailOverAllowed = false;
    client.MaxTimeoutRetryCount = 4;
    client.Request().SetServerScript("/diagrams");
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(client.Execute());
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_NE(client.GetErrorCode(), HttpTimeoutError);
    EXPECT_TRUE(client.GetErrorDescription().contains("(")) << client.GetErrorDescription().toStdString();
    EXPECT_EQ(std::count_if(trace.Lines().begin(), trace.Lines().end(),
                            [](const QString &line) { return line.startsWith("Retry Count"); }),
              1);
  }
}

TEST_F(WebServicesClientTest, TheBearerTokenIsSentButNeverTraced) {
  Server.Answer("POST /clientRefresh", {200, "[]", {{"Authorization", "Bearer fresh-token"}}});
  TRecordedTrace trace;
  TJsonRestClient client("KAVRO");
  client.SetAccessToken("Bearer secret-token-123   ");
  EXPECT_EQ(client.GetBearerAuthorization(), "Bearer secret-token-123");
  client.Request().SetServerScript("/clientRefresh");
  ASSERT_TRUE(client.Execute()) << client.GetErrorDescription().toStdString();
  ASSERT_EQ(Server.Requests().size(), 1u);
  EXPECT_EQ(Server.Requests()[0].Headers.value("authorization"), "Bearer secret-token-123");
  EXPECT_EQ(client.Response().Authorisation(), "Bearer fresh-token");
  EXPECT_FALSE(trace.Lines().isEmpty());
  for (const QString &line : trace.Lines()) {
    EXPECT_FALSE(line.contains("secret-token")) << line.toStdString();
    EXPECT_FALSE(line.contains("fresh-token")) << line.toStdString();
  }
  EXPECT_TRUE(trace.Contains("FAuthorisation: Bearer (23 characters)"));
}

TEST_F(WebServicesClientTest, ACertificateOfAnotherAuthorityIsRefused) {
  TLocalHttpsServer stranger(true);
  Settings.Primary = stranger.Address();
  Settings.Write();
  TJsonRestClient client("KAVRO");
  client.FailOverAllowed = false;
  client.Request().SetServerScript("/diagrams");
  EXPECT_FALSE(client.Execute());
  EXPECT_EQ(client.GetErrorCode(), 12157);
  EXPECT_TRUE(stranger.Requests().empty());
}

TEST_F(WebServicesClientTest, XmlRpcAnswersAreReadWithoutTheirEntities) {
  TXmlRpcHttpResponse response;
  response.SetRawResponseString(
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><methodResponse><params><param>"
      "<value><struct><member><name>VersionNo</name><value><string>5.1</string></value></member><member><name>x"
      "</name><value>&e;</value></member></struct></value></param></params></methodResponse>");
  EXPECT_EQ(response.ErrorCode, UnknownHttpError); // no fault: the code stays as the reset left it
  EXPECT_EQ(response.GetItemAsString("VersionNo"), "5.1");
  EXPECT_FALSE(response.GetItemAsString("x").contains("root:"));
  response.SetRawResponseString("<methodResponse><fault><value><struct><member><name>faultCode</name><value><int>4"
                                "</int></value></member><member><name>faultString</name><value><string>Too many"
                                "</string></value></member></struct></value></fault></methodResponse>");
  EXPECT_EQ(response.ErrorCode, 4);
  EXPECT_EQ(response.ErrorDescription, "Too many");
  response.SetRawResponseString("<not closed");
  EXPECT_EQ(response.ErrorCode, UnparsedResponseError);
}

} // namespace
