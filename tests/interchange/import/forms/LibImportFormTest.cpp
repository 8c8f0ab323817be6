// The library import window, used as its user uses it: the Library menu's command, the
// input file, the destination, the settings, the run, and the error list's double-click.
#include "interchange/import/forms/LibImportForm.h"

#include "foundation/LibDBTables.h"
#include "foundation/ProgramSettings.h"
#include "foundation/ToolChannel.h"
#include "foundation/Utils.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/forms/ImportFormCsvSettings.h"
#include "library/core/LibraryTables.h"
#include "office/foundation/DelimitedString.h"
#include "platform/ipc/LocalChannelListener.h"
#include "platform/tables/Database.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "tests/support/FileDialogChoice.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/SourcePaths.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Stands in for Notara: answers every open request on its channel, from a thread of its own.
class TNotaraListener {
public:
  TNotaraListener() : FListener(new TLocalChannelListener) {
    EXPECT_TRUE(FListener->Listen(ToolChannelTitle(QStringLiteral("notara"))));
    FListener->SetRequestHandler([this](quint32 tag, const QByteArray &data) -> std::optional<QByteArray> {
      QMutexLocker lock(&FMutex);
      FRequests << QStringLiteral("%1:").arg(tag) + QString::fromUtf8(data);
      return QByteArray("handled");
    });
    FListener->moveToThread(&FThread);
    QObject::connect(&FThread, &QThread::finished, FListener, &QObject::deleteLater);
    FThread.start();
  }
  ~TNotaraListener() {
    FThread.quit();
    FThread.wait();
  }
  QStringList Requests() {
    QMutexLocker lock(&FMutex);
    return FRequests;
  }

private:
  QThread FThread;
  TLocalChannelListener *FListener;
  QMutex FMutex;
  QStringList FRequests;
};

class LibImportFormTest : public MainAppWinTest {
protected:
  void SetUp() override {
    MainAppWinTest::SetUp();
    TSession::Default().SetLockTimeoutMs(0);
    WriteLibraryTemplates(Root() + "/templates");
    ProgramSettings.TemplateFolder = Root() + "/templates/";
    ProgramSettings.UserName = QStringLiteral("tester");
    SetListSeparator(QLatin1Char(','));
    QLocale::setDefault(QLocale::c());
    LibFolder = Root() + "/libs";
    QDir().mkpath(LibFolder);
    CreateLibraryDatabase(QStringLiteral("Imported"), LibFolder, QStringLiteral("Test library"), 13.0);
    InstallLibraryImport(*Main);
    Main->HandOvers.SelectOrCreateLibrary = [this](QString &name, QString &folder) {
      name = QStringLiteral("Imported");
      folder = LibFolder;
      return true;
    };
    TFrm_ImportConvert::StartTextEditor() = [this] { ++EditorStarts; };
  }
  void TearDown() override {
    TFrm_ImportConvert::StartTextEditor() = nullptr;
    TFrm_Import::SelectOrCreateLibrary() = nullptr;
    SetLibImportQuestions({});
    ProgramSettings.TemplateFolder = QString();
    MainAppWinTest::TearDown();
  }
  QString WriteFile(const QStringList &lines) const {
    const QString path = Root() + "/keys.csv";
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    return path;
  }
  // Sixteen taps on lines 1 to 16; a bad one, when asked for, on line 17.
  QString TapFile(bool withError) const {
    QStringList lines{QStringLiteral("\"KAVRO LIBRARY IMPORT FILE\",\"KAVRO V3.9.2\",x")};
    for (int i = 1; i <= 16; ++i)
      lines << QStringLiteral("Tap,TAP%1,,,desc,,,,,10,-10,2.5,0").arg(i);
    if (withError)
      lines << QStringLiteral("Tap,BAD,,,desc,,,,,10,-10,2,3");
    return WriteFile(lines);
  }
  int KeyCount() const {
    TTable keys(TDatabase(LibFolder), QStringLiteral("Imported_KT.DB"));
    keys.Open();
    return keys.RecordCount();
  }
  // Chooses the file when the dialog is the open dialog the Browse button shows.
  static void Browse(TFrm_ImportConvert &window, const QString &file) {
    TModalDialogAnswerer chooser([&](QDialog &dialog) { ChooseFile(dialog, file); });
    window.findChild<QPushButton *>(QStringLiteral("But_Browse"))->click();
  }
  // Double-clicks the memo's line, as its user would.
  static void DoubleClickLine(QPlainTextEdit *memo, int line) {
    QTextCursor cursor(memo->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    const QPoint at = memo->cursorRect(cursor).center();
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
  }
  static int LineStartingWith(QPlainTextEdit *memo, const QString &start) {
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].startsWith(start))
        return i;
    return -1;
  }

  QString LibFolder;
  int EditorStarts = 0;
};

} // namespace

TEST_F(LibImportFormTest, TheLibraryMenuImportsAFileWholeOrNotAtAll) {
  TNotaraListener notara;
  QStringList memoAfterGood, memoAfterBad;
  QString selected, cleared;
  bool okBeforeDestination = true, okAfterDestination = false;
  const QString good = TapFile(false);
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    if (ChooseFile(dialog, good))
      return;
    auto *window = dynamic_cast<TFrm_LibImportCsv *>(&dialog);
    if (!window)
      return;
    window->resize(700, 500);
    window->findChild<QPushButton *>(QStringLiteral("But_Browse"))->click();
    okBeforeDestination = window->But_OK()->isEnabled();
    window->findChild<QPushButton *>(QStringLiteral("But_Selection"))->click();
    okAfterDestination = window->But_OK()->isEnabled();
    window->But_OK()->click();
    memoAfterGood = window->Memo()->toPlainText().split('\n');

    TapFile(true);
    window->But_OK()->click();
    memoAfterBad = window->Memo()->toPlainText().split('\n');
    DoubleClickLine(window->Memo(), LineStartingWith(window->Memo(), "Error on line (17)"));
    selected = window->Memo()->textCursor().selectedText();
    QDir().mkpath(QString::fromLatin1(sourcepaths::RenderDir()));
    window->grab().save(QString::fromLatin1(sourcepaths::RenderDir()) + "/library_import_error_line.png");
    DoubleClickLine(window->Memo(), LineStartingWith(window->Memo(), "VALIDATING"));
    cleared = window->Memo()->textCursor().selectedText();
    window->findChild<QPushButton *>(QStringLiteral("But_Close"))->click();
  });
  Main->RunCommand(QStringLiteral("m_10_52"));

  EXPECT_FALSE(okBeforeDestination);
  EXPECT_TRUE(okAfterDestination);
  EXPECT_EQ(memoAfterGood.value(memoAfterGood.size() - 1), QStringLiteral("Data successfully imported."));
  EXPECT_EQ(KeyCount(), 17) << "the header row and the 16 taps";
  EXPECT_TRUE(memoAfterBad.contains("Error on line (17): Additional taps (AddTaps) must be 0, 2 or 4."))
      << memoAfterBad.join('\n').toStdString();
  EXPECT_EQ(memoAfterBad.value(memoAfterBad.size() - 1), QStringLiteral("Operation aborted"));
  EXPECT_EQ(Texts(), QStringList{"Errors were encountered validating your library data.\nPlease refer to the memo "
                                 "for further information."});
  EXPECT_EQ(KeyCount(), 17) << "the bad file wrote nothing";
  EXPECT_EQ(selected, QStringLiteral("Error on line (17): Additional taps (AddTaps) must be 0, 2 or 4."));
  EXPECT_EQ(EditorStarts, 1);
  EXPECT_EQ(notara.Requests(), QStringList{QStringLiteral("%1:True,False,\"%2\",17").arg(int(trOpenFile)).arg(good)});
  EXPECT_TRUE(cleared.isEmpty());
}

TEST_F(LibImportFormTest, AfterASuccessfulImportAnErrorLineOpensNothing) {
  TNotaraListener notara;
  TFrm_LibImportCsv window;
  window.show();
  Browse(window, TapFile(false));
  window.findChild<QPushButton *>(QStringLiteral("But_Selection"))->click();
  EXPECT_EQ(window.Ed_InFile()->text(), Root() + "/keys.csv");
  EXPECT_EQ(window.Ed_Selection()->text(), LibFolder + "/Imported");
  window.But_OK()->click();
  EXPECT_TRUE(window.Memo()->toPlainText().endsWith("Data successfully imported.")) << window.Memo()->toPlainText().toStdString();
  window.Memo()->appendPlainText(QStringLiteral("Error on line (3): not from this run"));
  DoubleClickLine(window.Memo(), LineStartingWith(window.Memo(), "Error on line (3)"));
  EXPECT_EQ(EditorStarts, 0);
  EXPECT_TRUE(notara.Requests().isEmpty());
}

TEST_F(LibImportFormTest, ALibraryAnotherWriterHoldsIsRefused) {
  TFrm_LibImportCsv window;
  window.show();
  TTable held(TDatabase(LibFolder), QStringLiteral("Imported_LD.DB"));
  held.Open();
  held.StartTransaction();
  EXPECT_FALSE(TFrm_Import::CheckLibraryWritable(QStringLiteral("Imported"), LibFolder));
  window.findChild<QPushButton *>(QStringLiteral("But_Selection"))->click();
  EXPECT_TRUE(window.Ed_Selection()->text().isEmpty());
  EXPECT_EQ(Texts(), QStringList{"The library you have selected cannot be modified. Please select another."});
  held.Rollback();
  EXPECT_TRUE(TFrm_Import::CheckLibraryWritable(QStringLiteral("Imported"), LibFolder));
  EXPECT_FALSE(TFrm_Import::CheckLibraryWritable(QStringLiteral("Missing"), LibFolder));
}

TEST_F(LibImportFormTest, SettingsShowAnotherSeparatorAndOneCharacterCannotBeBoth) {
  TFrm_ImportCsvSettings settings;
  TFrm_ImportCsvSettings::SelectComboChar(settings.ListSeparatorBox(), QLatin1Char('|'));
  EXPECT_EQ(settings.ListSeparatorBox()->count(), 4);
  EXPECT_EQ(settings.ListSeparatorBox()->currentIndex(), 3);
  TFrm_ImportCsvSettings::SelectComboChar(settings.ListSeparatorBox(), QLatin1Char(','));
  TFrm_ImportCsvSettings::SelectComboChar(settings.DecimalSymbolBox(), QLatin1Char(','));
  EXPECT_FALSE(settings.But_OK()->isEnabled());
  settings.DecimalSymbolBox()->setCurrentIndex(0);
  EXPECT_TRUE(settings.But_OK()->isEnabled());
}

// The settings govern the window's import; closing it puts back what was in force before.
TEST_F(LibImportFormTest, ClosingTheWindowRestoresBothSeparators) {
  {
    TFrm_LibImportCsv window;
    window.show();
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      auto &settings = static_cast<TFrm_ImportCsvSettings &>(dialog);
      settings.ListSeparatorBox()->setCurrentIndex(1);
      settings.DecimalSymbolBox()->setCurrentIndex(1);
      settings.But_OK()->click();
    });
    window.But_Settings()->click();
    EXPECT_EQ(ListSeparator(), QLatin1Char(';'));
    EXPECT_EQ(DecimalSeparator(), QLatin1Char(','));
    // Reals are read with the chosen symbol while the window is open.
    TDelimitedString line;
    line.SetText(QStringLiteral("1,5;2"));
    EXPECT_EQ(line.GetFloatField(0), 1.5);
    window.close();
  }
  EXPECT_EQ(ListSeparator(), QLatin1Char(','));
  EXPECT_EQ(DecimalSeparator(), QLatin1Char('.'));
}

TEST_F(LibImportFormTest, ReplaceQuestionsGiveTheButtonsAnswers) {
  const std::unique_ptr<TLibImpKey> key = CreateLibKeyObject(QStringLiteral("Tap"), QStringLiteral("A&B"));
  QString shownName;
  {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      shownName = dialog.findChild<QLabel *>(QStringLiteral("Lab_Value0"))->text();
      dialog.findChild<QPushButton *>(QStringLiteral("But_RenameAll"))->click();
    });
    EXPECT_EQ(ShowReplaceNewKey(*key), TReplaceNewAnswer::RenameAll);
  }
  EXPECT_EQ(shownName, QStringLiteral("A&&B"));
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) { dialog.reject(); });
    EXPECT_EQ(ShowReplaceNewKey(*key), TReplaceNewAnswer::Skip) << "closed otherwise: Skip";
    EXPECT_EQ(ShowReplaceExistingKey(*key), TReplaceExistingAnswer::Cancel) << "closed otherwise: Cancel";
  }
  {
    TModalDialogAnswerer answerer(
        [](QDialog &dialog) { dialog.findChild<QPushButton *>(QStringLiteral("But_All"))->click(); });
    EXPECT_EQ(ShowReplaceExistingKey(*key), TReplaceExistingAnswer::YesToAll);
  }
}
