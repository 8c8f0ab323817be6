#include "diagram/sharing/ShareNetworkWizard.h"

#include "components/pictures/qvMetafile.h"
#include "foundation/ProgramSettings.h"
#include "foundation/WindowsInfo.h"
#include "shell/webservices/Digests.h"
#include "tests/support/LocalHttpsServer.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebServiceSettings.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A network of the test: its XML files written small, its drawing twice as wide as high.
class TTestShareSource : public TShareSource {
public:
  bool Unsaved = false;
  QString NetworkName() const override { return QStringLiteral("Works"); }
  QString DataStateName() const override { return QStringLiteral("Base"); }
  QString DatabaseName() const override { return QStringLiteral("Plant"); }
  QString DatabaseFolder() const override { return QStringLiteral("/data/plant"); }
  bool HasUnsavedChanges() const override { return Unsaved; }
  bool ExportNetworkXml(const QString &fileName, QPlainTextEdit &log, QProgressBar &) override {
    log.appendPlainText(QStringLiteral("Exporting..."));
    QFile network(fileName), library(QString(fileName).replace(QLatin1String(".xml"), QLatin1String("_lib.xml")));
    return network.open(QIODevice::WriteOnly) && network.write("<Network/>") > 0 &&
           library.open(QIODevice::WriteOnly) && library.write("<Library/>") > 0;
  }
  void CopyToMetafile(TqvMetafile &metafile) override {
    metafile.LoadFromSvg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"200\"><rect width=\"400\" "
                         "height=\"200\" fill=\"black\"/></svg>");
  }
};

QJsonObject BodyOf(const THttpsRequestSeen &request) { return QJsonDocument::fromJson(request.Body).object(); }

class ShareNetworkWizardTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    ASSERT_TRUE(Server.Listening());
    Settings.Primary = QStringLiteral("127.0.0.1:1");
    Settings.ShareServer = Server.Address();
    Settings.Write();
    ProgramSettings.Company = QStringLiteral("Grid Works Ltd");
    ProgramSettings.FullName = QStringLiteral("Ada Engineer");
    ProgramSettings.EMail = QStringLiteral("ada@gridworks.example");
    Server.Answer("POST /clientLogon", {200, R"({"Logon":{"url":"https://share.example/home"}})",
                                        {{"Authorization", "Bearer first-token"}}});
    FirstUpload();
    Server.Answer("PUT /diagrams/77", {200, R"({"Diagram":{"url":"https://share.example/d/77"}})"});
    Server.Answer("POST /diagrams/notify", {200, "[]"});
    Server.Answer("DELETE /diagrams/77", {200, "[]"});
    Server.Answer("POST /clientRefresh", {200, "[]", {{"Authorization", "Bearer second-token"}}});
  }
  void FirstUpload() {
    Server.Answer("POST /diagrams", {200, R"({"DiagramMetaData":{"diagram_identifier":"77","url":"https://share.example/d/77",)"
                                          R"("datetime_uploaded":""}})"});
  }
  void EarlierUpload() {
    Server.Answer("POST /diagrams",
                  {200, R"({"DiagramMetaData":{"diagram_identifier":"77","url":"https://share.example/d/77",)"
                        R"("datetime_uploaded":"2026-03-04T05:06:07Z","note":"Old note","recipient_emails":"a@b.example;c@d.example"}})"});
  }
  std::unique_ptr<TFrm_ShareNetworkWizard> Prepared() {
    auto wizard = std::make_unique<TFrm_ShareNetworkWizard>();
    // A machine without a route out is asked whether to go on: it does.
    if (!TWindowsInfo::HasInternetConnection())
      Boxes.QueueAnswer(mbYes);
    EXPECT_TRUE(wizard->Prepare(std::make_unique<TTestShareSource>(), 42));
    wizard->show();
    return wizard;
  }
  // From the welcome page through the information page's log-on and metadata.
  static void ToRecipients(TFrm_ShareNetworkWizard &wizard) {
    wizard.But_NextClick();
    wizard.But_NextClick();
  }
  std::vector<QByteArray> Calls() const {
    std::vector<QByteArray> calls;
    for (const THttpsRequestSeen &r : Server.Requests())
      calls.push_back(r.Verb + ' ' + r.Path);
    return calls;
  }

  TTrustedTestAuthority Trust;
  TLocalHttpsServer Server;
  TWebServiceSettings Settings;
  TRecordedMessageBoxes Boxes;
};

TEST(ShareTextsTest, DigestBase64AndThumbnailPlaces) {
  TqvMD5Digest digest;
  digest.SetFromInteger(42); // RFC 1321 MD5 of the text "42"
  EXPECT_EQ(digest.GetHexText(), "a1d0c6e83f027327d8461063f4ac58a6");
  EXPECT_EQ(digest.GetBase64Text(), QString::fromLatin1(QByteArray("a1d0c6e83f027327d8461063f4ac58a6").toBase64()));

  TBase64Enc encoder;
  encoder.EncodeBytes(QByteArray(57, 'x')); // one whole line
  EXPECT_EQ(encoder.GetResult().size(), 78);
  EXPECT_TRUE(encoder.GetResult().endsWith("\r\n"));
  encoder.EncodeBytes(QByteArray(58, 'x'));
  EXPECT_EQ(encoder.GetResult().section("\r\n", 1), "eA==");
  encoder.EncodeText(QString());
  EXPECT_TRUE(encoder.GetResult().isEmpty());
  encoder.EncodeFile(QStringLiteral("/no/such/file"));
  EXPECT_TRUE(encoder.GetResult().isEmpty());

  const struct {
    int Width, Height;
    QRect Expected;
  } places[] = {
      {500, 250, QRect(0, 42, 250, 125)}, // twice as wide as high
      {100, 210, QRect(75, 0, 100, 210)},
      {250, 210, QRect(0, 0, 250, 210)},
      {1000, 841, QRect(0, 0, 250, 210)}, // 210.25 rounds to 210
  };
  for (const auto &p : places)
    EXPECT_EQ(ThumbnailRect(p.Width, p.Height), p.Expected) << p.Width << "x" << p.Height;
}

TEST_F(ShareNetworkWizardTest, AnUnsavedDiagramIsNotShared) {
  TFrm_ShareNetworkWizard wizard;
  auto source = std::make_unique<TTestShareSource>();
  source->Unsaved = true;
  EXPECT_FALSE(wizard.Prepare(std::move(source), 42));
  EXPECT_EQ(Boxes.Texts().back(), "Please save your changes before sharing.");
  EXPECT_FALSE(wizard.Prepare(nullptr, 42));
  EXPECT_EQ(Boxes.Texts().back(), "ANetWin must be assigned.");
  EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(ShareNetworkWizardTest, AFirstUploadGoesThroughEveryPageAndFinishNotifiesBoth) {
  auto wizard = Prepared();
  const auto render = [&](const char *name) {
    wizard->grab().save(QString(sourcepaths::RenderDir()) + "/share_wizard_" + name + ".png");
  };
  wizard->resize(640, 420);
  render("1_welcome");
  wizard->But_NextClick();
  render("2_information");
  wizard->But_NextClick();
  ASSERT_EQ(wizard->PCon_Wizard->currentWidget(), wizard->Tab_RecipientInfo);
  wizard->Ed_ShareEmail->setText("client@utility.example; second@utility.example;");
  wizard->Mem_WebPageMessage->setPlainText("The proposed 11 kV ring.");
  render("3_recipients");
  wizard->But_NextClick(); // recipients: to the export page, whose timer starts the export
  ASSERT_EQ(wizard->PCon_Wizard->currentWidget(), wizard->Tab_Export);
  for (int i = 0; i < 500 && wizard->PCon_Wizard->currentWidget() == wizard->Tab_Export; ++i)
    QTest::qWait(20);
  ASSERT_EQ(wizard->PCon_Wizard->currentWidget(), wizard->Tab_Manage) << wizard->Mem_Progress->toPlainText().toStdString();
  EXPECT_TRUE(wizard->Lab_Notify->isVisibleTo(wizard.get()));
  EXPECT_EQ(wizard->But_Next->text(), "Finish");
  EXPECT_EQ(wizard->ProgressBar2->value(), 5);
  render("5_manage");
  wizard->Chk_NotifyMe->setChecked(true);
  wizard->Chk_NotifyRecipients->setChecked(true);
  wizard->But_NextClick();
  EXPECT_FALSE(wizard->isVisible());

  const std::vector<QByteArray> expected{"POST /clientLogon", "POST /diagrams", "PUT /diagrams/77", "POST /diagrams/notify"};
  ASSERT_EQ(Calls(), expected);
  const QJsonObject logon = BodyOf(Server.Requests()[0]);
  EXPECT_EQ(logon["serial"].toString(), "YTFkMGM2ZTgzZjAyNzMyN2Q4NDYxMDYzZjRhYzU4YTY=");
  EXPECT_EQ(QByteArray::fromBase64(logon["user_email"].toString().toLatin1()), "ada@gridworks.example");
  const QJsonObject meta = BodyOf(Server.Requests()[1])["DiagramMetaData"].toObject();
  EXPECT_EQ(meta["serial_number"].toString(), "42");
  EXPECT_EQ(meta["network_name"].toString(), "Works");
  EXPECT_EQ(meta["database_path"].toString(), "/data/plant");
  EXPECT_EQ(Server.Requests()[1].Headers.value("authorization"), "Bearer first-token");
  const QJsonObject files = BodyOf(Server.Requests()[2])["DiagramMetaData"].toObject();
  EXPECT_EQ(files["recipient_emails"].toString(), "client@utility.example; second@utility.example;");
  EXPECT_TRUE(QByteArray::fromBase64(files["xml_network"].toString().toLatin1()).startsWith("PK"));
  EXPECT_TRUE(QByteArray::fromBase64(files["xml_library"].toString().toLatin1()).startsWith("PK"));
  const QImage thumbnail = QImage::fromData(QByteArray::fromBase64(files["diagram_thumbnail"].toString().toLatin1()), "PNG");
  ASSERT_EQ(thumbnail.size(), QSize(250, 210));
  // The drawing fills the band from 42 to 167 and leaves white above and below.
  EXPECT_EQ(thumbnail.pixelColor(125, 100), QColor(Qt::black));
  EXPECT_EQ(thumbnail.pixelColor(125, 20), QColor(Qt::white));
  EXPECT_EQ(thumbnail.pixelColor(125, 190), QColor(Qt::white));
  EXPECT_EQ(BodyOf(Server.Requests()[3])["notification_flag"].toString(), "3");
  EXPECT_EQ(BodyOf(Server.Requests()[3])["diagram_identifier"].toString(), "77");
  EXPECT_EQ(Boxes.Texts().size(), TWindowsInfo::HasInternetConnection() ? 0u : 1u)
      << "only the internet question, where the machine has no route";
}

TEST_F(ShareNetworkWizardTest, UploadingAgainDeclinedGoesStraightToManageAndSendsNothing) {
  EarlierUpload();
  auto wizard = Prepared();
  Boxes.QueueAnswer(mbNo);
  ToRecipients(*wizard);
  ASSERT_EQ(wizard->PCon_Wizard->currentWidget(), wizard->Tab_Manage);
  EXPECT_TRUE(Boxes.Texts().back().startsWith("It would appear that the single-line diagram was uploaded on "));
  EXPECT_FALSE(wizard->Lab_Notify->isVisibleTo(wizard.get()));
  EXPECT_EQ(wizard->Ed_ShareEmail->text(), "a@b.example; c@d.example");
  wizard->But_NextClick();
  EXPECT_EQ(Calls(), (std::vector<QByteArray>{"POST /clientLogon", "POST /diagrams"}));
}

TEST_F(ShareNetworkWizardTest, RecipientChecksAndClosingOnTheirPageCancels) {
  auto wizard = Prepared();
  ToRecipients(*wizard);
  ASSERT_EQ(wizard->PCon_Wizard->currentWidget(), wizard->Tab_RecipientInfo);
  wizard->Mem_WebPageMessage->setPlainText("Note");
  wizard->Ed_ShareEmail->setText("good@x.example; bad.example.com; other@y.example");
  wizard->But_NextClick();
  EXPECT_EQ(Boxes.Texts().back(), "One of the recipient email addresses is incorrectly formatted. Please correct it.");
  EXPECT_EQ(wizard->Ed_ShareEmail->selectedText(), "bad.example.com");
  EXPECT_EQ(wizard->PCon_Wizard->currentWidget(), wizard->Tab_RecipientInfo);
  wizard->close();
  EXPECT_EQ(Calls().back(), "DELETE /diagrams/77");
}

TEST_F(ShareNetworkWizardTest, ARefusedTokenIsRefreshedAndTheFilesSentOnceMore) {
  int puts = 0;
  Server.Answer("PUT /diagrams/77", {200, R"({"Diagram":{"faultcode":"5500","faultstring":"token expired"}})"});
  auto wizard = Prepared();
  ToRecipients(*wizard);
  wizard->Ed_ShareEmail->setText("client@utility.example");
  wizard->Mem_WebPageMessage->setPlainText("Note");
  wizard->But_NextClick();
  wizard->But_NextClick(); // the export, before the timer: which then never starts it again
  QTest::qWait(400);
  for (const QByteArray &call : Calls())
    puts += call == "PUT /diagrams/77";
  EXPECT_EQ(puts, 2);
  const std::vector<QByteArray> calls = Calls();
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[3], "POST /clientRefresh");
  EXPECT_EQ(Server.Requests()[4].Headers.value("authorization"), "Bearer second-token");
  // Still refused: the page stays, its log says why.
  EXPECT_EQ(wizard->PCon_Wizard->currentWidget(), wizard->Tab_Export);
  EXPECT_TRUE(wizard->Mem_Progress->toPlainText().contains(".. ..Error code: 5500"));
}

} // namespace
