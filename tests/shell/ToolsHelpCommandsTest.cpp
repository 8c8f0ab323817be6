#include "shell/MainAppWin.h"

#include "components/viewers/PdfViewer.h"
#include "foundation/KavroInfo.h"
#include "library/core/LibraryTables.h"
#include "netdb/forms/ZipDBForm.h"
#include "office/foundation/qvRegistry.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/HealthCheck.h"
#include "shell/Startup.h"
#include "tests/shell/standins/StandInProgram.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ProductKey.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/ZipArchives.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

void WritePdf(const QString &file) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QPdfWriter writer(file);
  QPainter painter(&writer);
  painter.drawText(100, 100, QStringLiteral("Manual"));
}

int OpenViewers() {
  int n = 0;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<TFrm_PdfViewer *>(w) && w->isVisible())
      ++n;
  return n;
}

class ToolsHelpMenusTest : public MainAppWinTest {
protected:
  // Changes a text of the installation's catalogue, as whoever edits the configuration may.
  void SetCatalogueText(int type, int context, int number, const QString &text) {
    FreeMessageTable();
    {
      TTable messages{TDatabase(GetConfigurationFolder()), QLatin1String(MessagesTableName)};
      messages.Open();
      ASSERT_TRUE(messages.FindKey({type, context, number}));
      messages.Edit();
      messages.FieldByName("MESSAGE").SetAsString(text);
      messages.Post();
    }
    EnsureMessageTable();
  }
  QString Install() { return Main->GetKavroInfo().InstallFolder(); }
  bool Enabled(const char *name) { return Main->Command(QLatin1String(name))->isEnabled(); }
  void OpenMenu(const char *name) { emit Main->findChild<QMenu *>(QLatin1String(name))->aboutToShow(); }
  void TearDown() override {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<TFrm_PdfViewer *>(w))
        w->close();
    MainAppWinTest::TearDown();
  }
};

TEST_F(ToolsHelpMenusTest, TheTechnicalManualIsOfferedOnlyWhenInstalledAndShownInOneReader) {
  OpenMenu("m_9_0");
  OpenMenu("m_9_5");
  EXPECT_FALSE(Enabled("SBut_TechMan"));
  EXPECT_FALSE(Enabled("m_9_51"));

  WritePdf(Install() + "Manuals/TechManual.pdf");
  Main->UpdateDocumentButtons();
  OpenMenu("m_9_0");
  OpenMenu("m_9_5");
  EXPECT_TRUE(Enabled("SBut_TechMan"));
  EXPECT_TRUE(Enabled("m_9_51"));
  EXPECT_FALSE(Enabled("m_9_52")); // no user guide installed

  Main->RunCommand("m_9_51");
  Main->RunCommand("SBut_TechMan");
  EXPECT_EQ(OpenViewers(), 1);
  // Another document has a reader of its own.
  WritePdf(Install() + "Manuals/Tutorial1.pdf");
  Main->RunCommand("m_9_91");
  EXPECT_EQ(OpenViewers(), 2);
  EXPECT_TRUE(Boxes.Texts().empty());
}

// A document the installation does not ship is said to be no part of it; the user guide it
// ships, gone from its folder, is named.
TEST_F(ToolsHelpMenusTest, AMissingDocumentIsSaidToBeNotShippedOrNamed) {
  const struct {
    const char *Item;
    QString Box;
  } cases[] = {
      {"m_9_92", "This document is not part of this installation."},
      {"m_9_81", "This document is not part of this installation."},
      {"m_9_1", "Unable to locate the following document:\r\n\r\n" + Install() + "Manuals/UserManual.pdf"},
  };
  for (const auto &c : cases) {
    Boxes.Clear();
    Main->RunCommand(c.Item);
    EXPECT_EQ(Texts(), QStringList{c.Box}) << c.Item;
  }
  EXPECT_EQ(OpenViewers(), 0);
}

// The program's own guide is built with it and installed at the first start: Help Contents
// opens it in the program's reader.
TEST_F(ToolsHelpMenusTest, HelpContentsOpensTheShippedUserGuide) {
  ASSERT_TRUE(InstallShippedData(ShippedDataFolder()).contains("Manuals/UserManual.pdf"));
  Main->UpdateDocumentButtons();
  Main->RunCommand("m_9_1");
  EXPECT_TRUE(Boxes.Texts().empty());
  TFrm_PdfViewer *viewer = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *v = qobject_cast<TFrm_PdfViewer *>(w); v && v->isVisible())
      viewer = v;
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->FileName(), Install() + "Manuals/UserManual.pdf");
  EXPECT_GE(viewer->PageCount(), 3);
  EXPECT_TRUE(Enabled("SBut_UserGuide"));
}

TEST_F(ToolsHelpMenusTest, EditAddKeysAsksForALibraryOnlyWithoutAnActiveWindow) {
  QStringList calls;
  Main->HandOvers.SelectOrCreateLibrary = [&](QString &name, QString &folder) {
    calls << "chooser";
    name = "Chosen";
    folder = "/libs/chosen/";
    return true;
  };
  Main->HandOvers.ShowLibraryKeyManagement = [&](const QString &name, const QString &folder, int a, int b) {
    calls << QStringLiteral("keys %1 %2 %3 %4").arg(name, folder).arg(a).arg(b);
  };
  Main->RunCommand("m_10_1");
  EXPECT_EQ(calls, (QStringList{"chooser", "keys Chosen /libs/chosen/ -1 -1"}));

  calls.clear();
  Main->SetActiveDiagramWindow(OpenState(17, 1));
  {
    TTable nt{TDatabase(WorkDir()), WorkingTableName(TNetworkTableKind::NT, 17)};
    nt.Open();
    nt.Append();
    nt.FieldByName("NETID").SetAsInteger(17);
    nt.FieldByName("STATEID").SetAsInteger(1);
    nt.FieldByName("RECTYPE").SetAsInteger(1);
    nt.FieldByName("Library_1").SetAsString("/data/libs/Plant_A");
    nt.FieldByName("Library_2").SetAsString("/data/libs/Plant_B");
    nt.Post();
  }
  Main->RunCommand("m_10_1");
  EXPECT_EQ(calls, QStringList{"keys Plant_A /data/libs/ -1 -1"});
}

TEST_F(ToolsHelpMenusTest, TheReferenceLibraryIsOfferedWhenItsKeyTableIsInstalled) {
  OpenMenu("m_10_0");
  EXPECT_FALSE(Enabled("m_10_12"));
  EXPECT_TRUE(Enabled("m_10_1"));
  QDir().mkpath(Install() + "Libraries");
  QFile key(Install() + "Libraries/Qel_Reference_Library_KT.DB");
  ASSERT_TRUE(key.open(QIODevice::WriteOnly));
  key.close();
  OpenMenu("m_10_0");
  EXPECT_TRUE(Enabled("m_10_12"));
}

TEST_F(ToolsHelpMenusTest, TheLibraryMenusZipAndHealthCheckWorkOnTheLibraryTheUserSelects) {
  const QString folder = Root() + "/libs/";
  QDir().mkpath(folder);
  const TDatabase db(folder);
  db.CreateTable("Plant_KT.DB", LibraryKeyTableSchema());
  db.CreateTable("Plant_LD.DB", LibraryDataTableSchema());
  DatabaseChoosers().SelectLibrary = [&](bool, QString &f, QString &n) {
    f = folder;
    n = "Plant";
    return true;
  };
  TFrm_HealthCheckLib::SelectLibrary() = [&](QString &f, QString &n) {
    f = folder;
    n = "Plant";
    return true;
  };
  struct TChoosersReset {
    ~TChoosersReset() {
      DatabaseChoosers().SelectLibrary = nullptr;
      TFrm_HealthCheckLib::SelectLibrary() = nullptr;
    }
  } reset;

  QStringList seen;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    seen << dialog.objectName() + ": " + dialog.windowTitle();
    if (auto *zip = dynamic_cast<TZipDBForm *>(&dialog)) {
      seen << "named " + zip->Ed_File->text() + ", zip offered " + QString::number(zip->But_Action->isEnabled());
      zip->But_Sel_File->click();
      zip->But_Action->click();
    } else if (auto *check = dynamic_cast<TFrm_HealthCheckLib *>(&dialog)) {
      seen << "named " + check->lib_name_edit_box->text();
      check->But_Browse->click();
      seen << "named " + check->lib_name_edit_box->text();
    }
  });
  Main->RunCommand("m_10_11");
  Main->RunCommand("m_10_7");
  EXPECT_EQ(seen, (QStringList{"ZipDBForm: Zip Library Database", "named , zip offered 0",
                               "Frm_ZipDBComplete: Zip Operation Complete",
                               "Frm_HealthCheckLib: Library Database Health Check", "named ",
                               "named " + folder + "Plant"}));
  EXPECT_EQ(ZipItemNames(folder + "Plant.zip"), (std::vector<QString>{"Plant_KT.DB", "Plant_LD.DB"}));
  EXPECT_TRUE(Texts().isEmpty());
}

TEST_F(ToolsHelpMenusTest, ANegativeSupportProviderShowsProviderNought) {
  TqvRegistry reg(pkLocalMachine, raAll);
  reg.SetCurSubKey(ProductKey);
  reg.WriteInteger("Support Provider", -1);
  QString name;
  QStringList lines;
  QTimer::singleShot(0, [&] {
    QWidget *form = QApplication::activeModalWidget();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Support Provider Details");
    name = form->findChild<QLineEdit *>("DealerNameEdit")->text();
    auto *list = form->findChild<QListWidget *>("DealerListBox");
    for (int i = 0; i < list->count(); ++i)
      lines << list->item(i)->text();
    form->findChild<QPushButton *>("OKButton")->click();
  });
  Main->RunCommand("m_9_61");
  EXPECT_EQ(name, GetMessageText(9, 1, 0));
  EXPECT_FALSE(name.isEmpty());
  QStringList memo;
  EnsureMessageTable().GetMemoText(0, memo);
  EXPECT_EQ(lines, memo.mid(1));
  EXPECT_FALSE(lines.isEmpty());
}

TEST_F(ToolsHelpMenusTest, TheFeaturesDocumentIsAPlainNameInTheDocumentsFolder) {
  const QString documents = Main->GetKavroInfo().DocumentsFolder();
  QDir().mkpath(documents);
  QFile(documents + "Features.pdf").open(QIODevice::WriteOnly);
  QDir().mkpath(Install() + "x");
  struct Case {
    const char *Name;
    QString Opened;
  } cases[] = {{"Features.pdf", documents + "Features.pdf"}, {"../x", ""}, {"/etc/passwd", ""}, {"", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    SetCatalogueText(7, 9, 9002, QLatin1String(c.Name));
    TRecordedShell shell;
    Boxes.Clear();
    Main->RunCommand("m_9_62");
    if (c.Opened.isEmpty()) {
      EXPECT_TRUE(shell.Opened.isEmpty());
      EXPECT_EQ(Texts(), QStringList{"This document is not part of this installation."});
    } else {
      EXPECT_EQ(shell.Opened, QStringList{QFileInfo(c.Opened).canonicalFilePath()});
    }
  }
}

TEST_F(ToolsHelpMenusTest, WebPagesOpenInTheDesktopsBrowser) {
  TRecordedShell shell;
  for (const char *item : {"m_9_64", "SBut_WebDemos", "m_9_67", "m_7_12"})
    Main->RunCommand(item);
  EXPECT_EQ(shell.Opened, (QStringList{"https://www.qel-technology.example/faq_category_index.php",
                                      "https://www.qel-technology.example/onlinedemos.php",
                                      "https://www.qel-technology.example/downloads.php",
                                      "https://www.qel-technology.example/"}));
  Main->OpenWithWebBrowserTool("");
  EXPECT_EQ(Texts(), QStringList{"Sorry. Unable to launch the KAVRO Web Browser."});
}

TEST_F(ToolsHelpMenusTest, ClosingTheMainWindowAsksTheToolsItStartedToClose) {
  const QString log = Root() + "/tool.log";
  qputenv(StandInLogVariable, log.toLocal8Bit());
  Main->ToolsFolder = StandInFolder();
  Main->RunCommand("m_7_61");
  const TProcessSlot tool = Main->ProcessSlots[4];
  ASSERT_FALSE(tool.Empty());
  const auto logText = [&] { return StandInLogLines(log).join('\n'); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return logText().contains("started ratiomat"); }, 20000));
  Main->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return logText().contains("close"); }, 20000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ProgramStillRunning(tool); }, 20000));
  if (ProgramStillRunning(tool))
    kill(pid_t(tool.Pid), SIGKILL);
  qunsetenv(StandInLogVariable);
}

} // namespace
