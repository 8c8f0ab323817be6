// The sample network database as a user handles it from the Database and File menus: zipped
// with its library, unzipped by the wizard into a new folder and opened, checked, and shown
// in its properties.

#include "diagram/NetDiagWin.h"
#include "foundation/ProgramSettings.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/forms/UnzipArchiveWizard.h"
#include "netdb/Unzipper.h"
#include "netdb/forms/ZipDBForm.h"
#include "shell/DatabaseProperties.h"
#include "shell/HealthCheck.h"
#include "shell/MainAppWin.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace {

using SampleDatabaseArchiveTest = SampleProgramTest;

QString GroupedBytes(qint64 n) {
  return QLocale(QLocale::English).toString(n);
}

TEST_F(SampleDatabaseArchiveTest, TheSampleIsZippedUnzippedIntoANewFolderOpenedCheckedAndShown) {
  TRecordedMessageBoxes boxes;
  ASSERT_TRUE(StartWithSample());
  const QString sampleFolder = ProgramSettings.NetDBPath.Text();
  const QString archive = sampleFolder + "Sample.zip";

  // Database > Zip Database, with its library.
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      if (auto *zip = dynamic_cast<TZipDBForm *>(&dialog)) {
        EXPECT_TRUE(zip->cb_Inc_Lib->isChecked());
        zip->But_Action->click();
      }
    });
    Main->RunCommand("m_2_6");
    EXPECT_EQ(answerer.Seen, (QStringList{"ZipDBForm", "Frm_ZipDBComplete"}));
  }
  std::vector<QString> items;
  {
    TUnzipper zipped(archive);
    for (const QString &item : zipped.ItemNames())
      items.push_back(item);
  }
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<QString>{"SampleLib_KT.DB", "SampleLib_LD.DB", "Sample_ED.DB", "Sample_ER.DB",
                                         "Sample_GR.DB", "Sample_NT.DB", "Sample_SR.DB", "Sample_SS.DB", "Sample_TX.DB",
                                         "Sample_VO.DB"}));

  // File > Unzip Archive: the wizard unzips into a new folder and opens the database.
  const QString target = Root() + "/Unzipped";
  QDir().mkpath(target);
  ProgramSettings.UseUnzipArchiveWizard = true;
  std::vector<QString> rows;
  {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      auto *wizard = dynamic_cast<TFrm_UnzipArchiveWizard *>(&dialog);
      if (!wizard)
        return;
      wizard->ChooseArchive(archive);
      wizard->But_Next->click();
      wizard->ChooseTargetFolder(target);
      wizard->But_Next->click();
      for (int r = 0; r < wizard->Grid_ZipContents->rowCount(); ++r)
        rows.push_back(wizard->Grid_ZipContents->item(r, 0)->text() + "|" +
                       wizard->Grid_ZipContents->item(r, 1)->text());
      wizard->Grid_ZipContents->selectRow(0);
      wizard->But_OpenDatabase->click();
    });
    Main->RunCommand("m_1_14");
  }
  EXPECT_EQ(rows, (std::vector<QString>{"Sample|Kavro Database", "SampleLib|Kavro Library"}));
  EXPECT_EQ(ProgramSettings.NetworkDB.Text(), "Sample");
  EXPECT_EQ(QDir::cleanPath(ProgramSettings.NetDBPath.Text()), QDir::cleanPath(target));
  // The network of the unzipped database finds its library beside it.
  const size_t boxesBefore = boxes.Texts().size();
  ASSERT_TRUE(OpenNetworkState(1, 0, 0, nullptr, 0, 0));
  EXPECT_EQ(boxes.Texts().size(), boxesBefore) << boxes.Texts().back().toStdString();
  ASSERT_NE(Main->ActiveWindow(), nullptr);
  EXPECT_EQ(Main->ActiveWindow()->Network()->NetworkName, "Eastfield");

  // Pointing the network at the library beside it is a change the user may save; it is not
  // saved here.
  auto *window = static_cast<TNetDiagWin *>(Main->ActiveWindow());
  window->ClearChangeFlags();
  window->Close();

  // Database > Health Check: a backup line, then the sizes of every table.
  QString memo;
  {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      if (auto *check = dynamic_cast<TFrm_HealthCheckNet *>(&dialog)) {
        check->check_lib->click();
        check->test_button->click();
        memo = check->memo_box->toPlainText();
      }
    });
    Main->RunCommand("m_2_7");
    EXPECT_EQ(answerer.Seen, QStringList{"Frm_HealthCheckNet"});
  }
  EXPECT_EQ(boxes.Texts().back(), "The health check was completed successfully.");
  EXPECT_TRUE(memo.contains("Prior to the health check, the network database (and associated library) was "
                            "successfully backed up to: "))
      << memo.toStdString();
  EXPECT_EQ(memo.count("Filesize before Health Check = "), 10);
  EXPECT_EQ(memo.count("Filesize after Health Check = "), 10);
  EXPECT_EQ(memo.count("The Health Check was successful."), 10);


  // Database > Properties: the size of the eight tables and the networks.
  QString sizeText, networks;
  {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      if (auto *properties = dynamic_cast<TForm_DatabaseProperties *>(&dialog)) {
        sizeText = properties->Lab_DbSize->text();
        networks = properties->Memo->toPlainText();
      }
    });
    Main->RunCommand("m_2_8");
  }
  qint64 bytes = 0;
  const QStringList tables{"Sample_NT.*", "Sample_GR.*", "Sample_TX.*", "Sample_ED.*",
                           "Sample_SS.*", "Sample_SR.*", "Sample_ER.*", "Sample_VO.*"};
  for (const QFileInfo &file : QDir(target).entryInfoList(tables, QDir::Files))
    bytes += file.size();
  EXPECT_TRUE(sizeText.endsWith("(" + GroupedBytes(bytes) + " bytes)")) << sizeText.toStdString();
  EXPECT_TRUE(networks.contains("    Library 1: ")) << networks.toStdString();
  EXPECT_FALSE(networks.isEmpty());
}

} // namespace
