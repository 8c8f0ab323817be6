// The sample network shared through the program's own export and picture copy, against a local
// service: the files that reach the service are the sample's network and library.
#include "diagram/sharing/ShareNetworkWizard.h"

#include "foundation/WindowsInfo.h"
#include "tests/support/LocalHttpsServer.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/WebServiceSettings.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>

#include <zip.h>

namespace {

using SampleShareTest = SampleProgramTest;

// The one entry of a zip archive held in memory.
QByteArray OnlyEntry(const QByteArray &archive, QString &name) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
  zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!zip || zip_get_num_entries(zip, 0) != 1)
    return {};
  zip_stat_t stat;
  zip_stat_index(zip, 0, 0, &stat);
  name = QString::fromUtf8(stat.name);
  QByteArray bytes(qsizetype(stat.size), '\0');
  zip_file_t *file = zip_fopen_index(zip, 0, 0);
  zip_fread(file, bytes.data(), stat.size);
  zip_fclose(file);
  zip_close(zip);
  return bytes;
}

TEST_F(SampleShareTest, TheSampleReachesTheManagePageWithItsNetworkLibraryAndPicture) {
  TTrustedTestAuthority trust;
  TLocalHttpsServer server;
  ASSERT_TRUE(server.Listening());
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr) << Steps.toStdString();
  TWebServiceSettings settings;
  settings.Primary = QStringLiteral("127.0.0.1:1");
  settings.ShareServer = server.Address();
  settings.Write();
  server.Answer("POST /clientLogon", {200, R"({"Logon":{"url":"https://share.example/home"}})", {{"Authorization", "Bearer t"}}});
  server.Answer("POST /diagrams", {200, R"({"D":{"diagram_identifier":"5","url":"https://share.example/d/5","datetime_uploaded":""}})"});
  server.Answer("PUT /diagrams/5", {200, R"({"D":{"url":"https://share.example/d/5"}})"});
  server.Answer("POST /diagrams/notify", {200, "[]"});
  TRecordedMessageBoxes boxes;
  if (!TWindowsInfo::HasInternetConnection())
    boxes.QueueAnswer(mbYes);
  ProgramSettings.Company = QStringLiteral("Grid Works Ltd");
  ProgramSettings.FullName = QStringLiteral("Ada Engineer");
  ProgramSettings.EMail = QStringLiteral("ada@gridworks.example");

  TFrm_ShareNetworkWizard wizard(Main.get());
  ASSERT_TRUE(wizard.Prepare(DiagramShareSource(*window), InstallationNumber()));
  EXPECT_EQ(wizard.Ed_NetworkName->text(), window->NetworkName());
  wizard.show();
  wizard.But_NextClick();
  wizard.But_NextClick();
  wizard.Ed_ShareEmail->setText("client@utility.example");
  wizard.Mem_WebPageMessage->setPlainText("The sample network.");
  wizard.But_NextClick();
  wizard.But_NextClick();
  ASSERT_EQ(wizard.PCon_Wizard->currentWidget(), wizard.Tab_Manage) << wizard.Mem_Progress->toPlainText().toStdString();
  const QString folder = wizard.WorkFolder();
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

  ASSERT_EQ(server.Requests().size(), 3u);
  const QJsonObject files = QJsonDocument::fromJson(server.Requests()[2].Body).object()["DiagramMetaData"].toObject();
  QString name;
  const QByteArray network = OnlyEntry(QByteArray::fromBase64(files["xml_network"].toString().toLatin1()), name);
  EXPECT_EQ(name, "5.xml");
  EXPECT_TRUE(network.contains(window->NetworkName().toUtf8())) << "the network XML names the sample network";
  const QByteArray library = OnlyEntry(QByteArray::fromBase64(files["xml_library"].toString().toLatin1()), name);
  EXPECT_EQ(name, "5_lib.xml");
  EXPECT_FALSE(library.isEmpty());
  const QImage thumbnail = QImage::fromData(QByteArray::fromBase64(files["diagram_thumbnail"].toString().toLatin1()), "PNG");
  ASSERT_EQ(thumbnail.size(), QSize(250, 210));
  qint64 ink = 0;
  for (int y = 0; y < thumbnail.height(); ++y)
    for (int x = 0; x < thumbnail.width(); ++x)
      ink += qGray(thumbnail.pixel(x, y)) < 200;
  EXPECT_GT(ink, 100) << "the thumbnail shows the diagram";
  thumbnail.save(sourcepaths::RenderDir() + QStringLiteral("/share_thumbnail.png"));

  wizard.But_NextClick(); // Finish: both boxes ticked by default
  EXPECT_FALSE(QFileInfo(folder).exists()) << "the files sent go with the wizard";
  ASSERT_EQ(server.Requests().size(), 4u);
  EXPECT_EQ(QJsonDocument::fromJson(server.Requests()[3].Body).object()["notification_flag"].toString(), "3");
}

} // namespace
