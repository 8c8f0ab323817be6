#include "blox/FrmEULA.h"

#include "blox/About.h"
#include "platform/officefiles/ZipPackage.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// The agreement as the build packs it from data/.
QByteArray ShippedAgreement() {
  QFile file(QFileInfo(QString::fromUtf8(sourcepaths::MessagesTxt())).dir().filePath(QStringLiteral("EULA.rtf")));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WritePackage(const QString &AFolder, const std::vector<std::pair<QString, QByteArray>> &AItems) {
  TZipPackage package;
  for (const auto &[name, data] : AItems)
    package.SetPart(name, data);
  package.Write(AFolder + QStringLiteral("/EULA.zip"));
}

using LicenceTest = TempEnvTest;

TEST_F(LicenceTest, ArchivesThatHoldNoAgreementSayWhyWithPrintDisabled) {
  const QByteArray rtf = "{\\rtf1 Terms}";
  const struct {
    const char *Case;
    std::function<void(const QString &)> Make;
    QString Text;
  } cases[] = {
      {"no archive", [](const QString &) {}, QStringLiteral("EULA: Could not locate %1/EULA.zip")},
      {"two items", [&rtf](const QString &f) { WritePackage(f, {{"EULA.rtf", rtf}, {"Other.rtf", rtf}}); },
       QStringLiteral("EULA: Incorrect file count: 2")},
      {"not rich text", [](const QString &f) { WritePackage(f, {{"EULA.txt", "Terms"}}); },
       QStringLiteral("EULA: Incorrect file type.")},
      {"damaged rich text", [](const QString &f) { WritePackage(f, {{"EULA.rtf", "Terms"}}); },
       QStringLiteral("EULA: The text is not a rich-text file.")},
      {"unreadable archive",
       [](const QString &f) {
         QFile file(f + QStringLiteral("/EULA.zip"));
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("PK\x03\x04 not really an archive");
       },
       QStringLiteral("EULA: The file is damaged or is not an Office file: %1/EULA.zip")},
  };
  for (const auto &c : cases) {
    const QString folder = Root() + QLatin1Char('/') + QString::fromLatin1(c.Case).replace(QLatin1Char(' '), QLatin1Char('_'));
    ASSERT_TRUE(QDir().mkpath(folder));
    c.Make(folder);
    const QStringList before = QDir(folder).entryList(QDir::Files);
    TFrm_EULA form;
    form.LoadAgreement(folder);
    const QString expected = c.Text.contains(QLatin1String("%1")) ? c.Text.arg(folder) : c.Text;
    EXPECT_TRUE(form.RichEdit1->toPlainText().startsWith(expected)) << c.Case << ": " << form.RichEdit1->toPlainText();
    EXPECT_FALSE(form.But_Print->isEnabled()) << c.Case;
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before) << c.Case << ": nothing is extracted";
  }
}

TEST_F(LicenceTest, TheShippedAgreementShowsFromTheAboutBox) {
  const QByteArray agreement = ShippedAgreement();
  ASSERT_FALSE(agreement.isEmpty());
  WritePackage(Root(), {{"EULA.rtf", agreement}});
  TFrm_EULA form;
  form.LoadAgreement(Root());
  EXPECT_TRUE(form.But_Print->isEnabled());
  EXPECT_TRUE(form.RichEdit1->toPlainText().startsWith(QLatin1String("KAVRO Software Licence Agreement")));
  EXPECT_EQ(QDir(Root()).entryList(QDir::Files), QStringList{"EULA.zip"});
  const QString renders = QString::fromUtf8(sourcepaths::RenderDir());
  QDir().mkpath(renders);
  form.show();
  form.grab().save(renders + QStringLiteral("/blox_licence.png"));

  TfrmAbout about;
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About KAVRO Blox"));
  EXPECT_TRUE(about.Lab_Version->text().startsWith(QLatin1String("Version: ")));
  about.show();
  about.grab().save(renders + QStringLiteral("/blox_about.png"));
  TModalDialogAnswerer answerer;
  about.Lab_ViewLicenceClick();
  EXPECT_EQ(answerer.Seen, QStringList{"Frm_EULA"});
}

} // namespace
