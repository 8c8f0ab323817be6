// The network import window, used as its user uses it: File > Import > CSV, the input file,
// the destination library, the run, and the new network opened.
#include "interchange/import/forms/NetImportForm.h"

#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/NetImportFixture.h"
#include "tests/support/SourcePaths.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class NetImportFormTest : public NetImportTest {
protected:
  void SetUp() override {
    NetImportTest::SetUp();
    InstallNetworkImport(*Main);
    Main->HandOvers.SelectOrCreateLibrary = [this](QString &name, QString &folder) {
      name = QStringLiteral("Lib");
      folder = LibFolder;
      return true;
    };
    TFrm_Import::SelectOrCreateLibrary() = [this](QString &name, QString &folder) {
      return Main->HandOvers.SelectOrCreateLibrary(name, folder);
    };
  }
  void TearDown() override {
    TFrm_Import::SelectOrCreateLibrary() = nullptr;
    NetImportTest::TearDown();
  }
  static QStringList Fixture() {
    return {Header(),
            "LoadflowParams,1,1,0.0001,1,0.9,1.1,30,0,2,1",
            "APPEARANCE_SETTINGS,Yes,No,Yes,No,Yes,10,12,4,60",
            "RESULT_SETTINGS,2,Yes,No,Arial,9,No,No,0",
            "UDF_DEFINITION,Busbar,Owner,1,String,20,No,,,,No,,",
            "Text,\"Main substation\",Arial,14,#000080,Yes,No,No,No,Yes,0,,100,60",
            "Text,\"Feeder 2\",Arial,10,#000000,No,No,No,No,No,0,#FFFF00,400,300"};
  }
  // Runs File > Import > CSV on the file; the window's memo and check box as they were.
  struct TRun {
    QStringList Memo;
    bool GraphicsBoxEnabled = true;
    bool GraphicsBoxTicked = false;
  };
  TRun RunImport(const QString &file) {
    TRun run;
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      auto *window = dynamic_cast<TFrm_NetImportCsv *>(&dialog);
      if (!window)
        return;
      window->resize(700, 520);
      window->Ed_InFile()->setText(file);
      window->findChild<QPushButton *>(QStringLiteral("But_Selection"))->click();
      run.GraphicsBoxEnabled = window->Chk_IncGraphicData->isEnabled();
      run.GraphicsBoxTicked = window->Chk_IncGraphicData->isChecked();
      window->But_OK()->click();
      if (window->isVisible()) {
        run.Memo = window->Memo()->toPlainText().split('\n');
        QDir().mkpath(QString::fromLatin1(sourcepaths::RenderDir()));
        window->grab().save(QString::fromLatin1(sourcepaths::RenderDir()) + "/network_import_errors.png");
        window->findChild<QPushButton *>(QStringLiteral("But_Close"))->click();
      }
    });
    Main->RunCommand(QStringLiteral("m_1_32"));
    return run;
  }
};

TEST_F(NetImportFormTest, TheFileMenuImportsANetworkAndOpensIt) {
  const TRun run = RunImport(WriteNet(Fixture()));
  EXPECT_TRUE(run.Memo.isEmpty()) << run.Memo.join('\n').toStdString();
  EXPECT_FALSE(run.GraphicsBoxEnabled) << "without the switch every file carries graphics";
  EXPECT_TRUE(run.GraphicsBoxTicked);
  ASSERT_NE(Main->ActiveWindow(), nullptr);
  EXPECT_EQ(Main->ActiveWindow()->NetworkID(), 900000);
  EXPECT_EQ(Main->ActiveWindow()->DataStateID(), 0);
  EXPECT_EQ(Main->ActiveWindow()->NetworkName(), "Imported");
  auto network = Row(WorkingTableName(TNetworkTableKind::NT, 900000), {900000, 0, 2});
  EXPECT_EQ(network["ITERCOUNT"].toInt(), 30);
  EXPECT_EQ(Row(WorkingTableName(TNetworkTableKind::TX, 900000), {900000, 1, 0, 1, 0, 0, 0})["TEXT"].toString(),
            "Main substation");
  EXPECT_EQ(Row(WorkingTableName(TNetworkTableKind::TX, 900000), {900000, 2, 0, 1, 0, 0, 0})["BGCOLOUR"].toInt(),
            0x00FFFF);
  EXPECT_TRUE(Texts().isEmpty()) << Texts().join('\n').toStdString();
}

TEST_F(NetImportFormTest, ADamagedFileKeepsTheWindowOpenAndWritesNothing) {
  QStringList lines = Fixture();
  lines << "Text,Bad,Arial,0,#000000,No,No,No,No,No,400,,-5,10";
  const TRun run = RunImport(WriteNet(lines));
  EXPECT_TRUE(run.Memo.contains("Error on line (7): Font size (0) failed test: Must be greater than (0)"))
      << run.Memo.join('\n').toStdString();
  EXPECT_EQ(run.Memo.value(run.Memo.size() - 1), "..DATA VALIDATION ERRORS.");
  EXPECT_EQ(Texts(), QStringList{"Errors were encountered importing your network.Please refer to the memo for further "
                                 "information."});
  EXPECT_EQ(Main->ActiveWindow(), nullptr);
  EXPECT_TRUE(NewNetworkTables().isEmpty());
}

TEST_F(NetImportFormTest, TheGraphicsBoxIsFreedOnlyByTheSwitch) {
  TFrm_NetImportCsv window;
  EXPECT_EQ(window.windowTitle(), "Import Network");
  const std::pair<QStringList, bool> cases[] = {{{"kavro"}, false},
                                                {{"kavro", "vortel"}, false},
                                                {{"kavro", "-vortel"}, true},
                                                {{"kavro", "/VORTEL"}, true}};
  for (const auto &[arguments, enabled] : cases) {
    window.FormCreate(arguments);
    EXPECT_EQ(window.Chk_IncGraphicData->isEnabled(), enabled) << arguments.join(' ').toStdString();
    EXPECT_TRUE(window.Chk_IncGraphicData->isChecked());
  }
}

} // namespace
