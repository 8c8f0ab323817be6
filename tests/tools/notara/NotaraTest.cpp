#include "tools/notara/Notara.h"

#include "platform/ipc/LocalChannel.h"
#include "tests/support/FileDialogChoice.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"
#include "tools/common/ToolProgram.h"
#include "tools/notara/FindReplaceDialogs.h"
#include "tools/notara/GotoDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace {

const QString Changed = QStringLiteral("has changed.\r\n\r\nDo you want to save the changes?");
const QString TextOnly = QStringLiteral("You are about to save the document in Text-Only format, which will remove all "
                                        "formating. Do you want to continue?");

// Notara's window in a folder of the test's own, its boxes recorded and answered at once.
class NotaraTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Window = std::make_unique<TFrmNotara>();
    Window->show();
  }
  void TearDown() override {
    Window.reset();
    TempEnvTest::TearDown();
  }
  QString WriteFile(const QString &AName, const QByteArray &ABytes) const {
    const QString path = Root() + "/" + AName;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ABytes);
    return path;
  }
  static QByteArray ReadFile(const QString &APath) {
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }
  QString Text() const { return Window->RichEdit->toPlainText(); }
  QString Selected() const { return Window->RichEdit->textCursor().selectedText(); }
  void Type(const QString &AText) {
    QTextCursor cursor = Window->RichEdit->textCursor();
    cursor.insertText(AText);
    Window->RichEdit->setTextCursor(cursor);
  }
  void Select(int AFrom, int ATo) {
    QTextCursor cursor(Window->RichEdit->document());
    cursor.setPosition(AFrom);
    cursor.setPosition(ATo, QTextCursor::KeepAnchor);
    Window->RichEdit->setTextCursor(cursor);
  }

  TRecordedMessageBoxes Boxes;
  std::unique_ptr<TFrmNotara> Window;
};

// File > Open sets the mode from the extension; a file on the command line keeps the start-up
// mode, rich text with wrap, and a file that is no rich text is read as plain text.
TEST_F(NotaraTest, TheExtensionChoosesHowAFileIsRead) {
  struct Case {
    QString Name;
    bool CommandLine;
    bool Plain;
    bool Wrap;
  } cases[] = {
      {"keys.CSV", false, true, false},
      {"notes.txt", false, true, true},
      {"drawing.svg", true, false, true},
      {"letter.rtf", false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    const QString path = WriteFile(c.Name, "<svg>first, line</svg>\r\nsecond\r\n");
    std::unique_ptr<TFrmNotara> window;
    if (c.CommandLine) {
      window = std::make_unique<TFrmNotara>(path);
      window->show();
    } else {
      window = std::make_unique<TFrmNotara>();
      window->show();
      TModalDialogAnswerer answerer([&](QDialog &dialog) { ChooseFile(dialog, path); });
      window->FileOpen1Execute();
    }
    EXPECT_EQ(window->PlainText(), c.Plain);
    EXPECT_EQ(window->WordWrap(), c.Wrap);
    EXPECT_EQ(window->RichEdit->toPlainText(), "<svg>first, line</svg>\nsecond\n");
    EXPECT_EQ(window->windowTitle(), "Notara - [" + path + "]");
    EXPECT_FALSE(window->Modified());
  }
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(NotaraTest, RichTextIsWrittenAndReadBackWithItsStyles) {
  const QString path = Root() + "/styled.rtf";
  Type("plain ");
  Window->ToggleFontStyle(Window->BoldButton, QFont::Bold);
  Type("bold");
  EXPECT_TRUE(Window->BoldButton->isChecked());
  TModalDialogAnswerer answerer([&](QDialog &dialog) { ChooseFile(dialog, path); });
  ASSERT_TRUE(Window->FileSave1Execute());
  EXPECT_EQ(Window->windowTitle(), "Notara - " + path);
  EXPECT_TRUE(ReadFile(path).startsWith("{\\rtf"));

  TFrmNotara again(path);
  again.show();
  EXPECT_EQ(again.RichEdit->toPlainText(), "plain bold");
  QTextCursor cursor(again.RichEdit->document());
  cursor.setPosition(8);
  EXPECT_GE(cursor.charFormat().fontWeight(), QFont::Bold);
  cursor.setPosition(3);
  EXPECT_LT(cursor.charFormat().fontWeight(), QFont::Bold);
  EXPECT_TRUE(Boxes.Texts().empty());
}

// The request Kavro's library import sends: plain text, no wrap, a quoted name and a line.
TEST_F(NotaraTest, ARequestOpensItsFileInItsModeAtItsLine) {
  QDir().mkpath(Root() + "/a,b");
  const QString path = WriteFile("a,b/keys \"1\".csv", "Header\r\nFirst key\r\nSecond key\r\n");
  const QString quoted = "\"" + QString(path).replace("\"", "\"\"") + "\"";
  struct Case {
    QString Fields;
    QString Selected;
  } cases[] = {{"True,False," + quoted + ",-1", ""}, {"True,False," + quoted + ",1", "First key"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Fields.toStdString());
    Window->CopyData(c.Fields);
    EXPECT_EQ(Window->FileName(), path);
    EXPECT_TRUE(Window->PlainText());
    EXPECT_FALSE(Window->WordWrap());
    EXPECT_EQ(Text(), "Header\nFirst key\nSecond key\n");
    EXPECT_EQ(Selected(), c.Selected);
  }
  EXPECT_TRUE(Boxes.Texts().empty());
}

// Over the tool's channel, as Kavro sends it: answered at once, served from the event loop.
TEST_F(NotaraTest, TheChannelTakesTheRequestAndTheWindowSelectsTheLine) {
  const QString path = WriteFile("import.csv", "Header\r\nFirst key\r\nBad key\r\n");
  TToolChannelResponder responder(ToolWindowHandlers(*Window));
  responder.SetOpenFileHandler([this](const QString &text) { return Window->TakeOpenRequest(text); });
  ASSERT_TRUE(responder.Listen(QStringLiteral("notara")));
  std::atomic<bool> done{false};
  QByteArray answer;
  std::thread sender([&] {
    const QString channel = ToolChannelTitle(QStringLiteral("notara"));
    answer = LocalChannel::Request(channel, trOpenFile, QStringLiteral("True,False,\"%1\",2").arg(path).toUtf8(), 5000)
                 .value_or("none");
    done = true;
  });
  const bool answered = QTest::qWaitFor([&] { return done.load(); }, 10000);
  sender.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answer, "handled");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window->FileName() == path; }, 5000));
  EXPECT_EQ(Selected(), "Bad key");
  EXPECT_EQ(Window->StatusPanel->text(), "Line:   3   Col:   8");
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(NotaraTest, AMalformedRequestIsRefusedAndOpensNothing) {
  const QString path = WriteFile("keys.csv", "Header\r\n");
  struct Case {
    QString Fields;
    QString Box;
  } cases[] = {
      {"True,False,\"" + path + "\"", "Incorrect parameter list (True,False,\"" + path + "\")"},
      {"True,False,\"" + path + "\",second", "Incorrect parameter list (True,False,\"" + path + "\",second)"},
      {"Maybe,False,\"" + path + "\",0",
       AdviseIssueText("TFrmNotara.CopyData", "", "Error converting field number 0: Value is not boolean (Maybe).")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Fields.toStdString());
    Boxes.Clear();
    Window->CopyData(c.Fields);
    EXPECT_EQ(Boxes.Texts(), std::vector<QString>{c.Box});
    EXPECT_TRUE(Window->FileName().isEmpty());
    EXPECT_TRUE(Text().isEmpty());
  }
}

TEST_F(NotaraTest, ARequestOnAModifiedDocumentAsksFirstAndCancelKeepsIt) {
  const QString path = WriteFile("keys.csv", "Header\r\n");
  Type("unsaved work");
  Boxes.QueueAnswer(mbCancel);
  Window->CopyData("True,False,\"" + path + "\",0");
  ASSERT_EQ(Boxes.Requests().size(), 1u);
  EXPECT_EQ(Boxes.Requests()[0].Text, "The document  " + Changed);
  EXPECT_EQ(Boxes.Requests()[0].Caption, "Notara");
  EXPECT_EQ(Text(), "unsaved work");
  EXPECT_TRUE(Window->Modified());
  EXPECT_TRUE(Window->FileName().isEmpty());
}

TEST_F(NotaraTest, SaveWritesOnlyAModifiedDocumentAndOnlyWhenAllowed) {
  const QString path = WriteFile("notes.txt", "first\r\n");
  Window->SetFileMode(path);
  ASSERT_TRUE(Window->OpenFile(path));
  // Changed behind the editor's back: a save that wrote would put "first" back.
  WriteFile("notes.txt", "changed outside\r\n");
  EXPECT_TRUE(Window->FileSave1Execute());
  EXPECT_EQ(ReadFile(path), "changed outside\r\n");
  EXPECT_TRUE(Boxes.Texts().empty());

  Type("more ");
  Boxes.QueueAnswer(mbYes); // replace it
  Boxes.QueueAnswer(mbNo);  // but not as text only
  EXPECT_FALSE(Window->FileSave1Execute());
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{path + " already exists.\r\nDo you want to replace it?", TextOnly}));
  EXPECT_EQ(ReadFile(path), "changed outside\r\n");
  EXPECT_TRUE(Window->Modified());

  Boxes.Clear();
  Boxes.QueueAnswer(mbYes);
  Boxes.QueueAnswer(mbYes);
  EXPECT_TRUE(Window->FileSave1Execute());
  EXPECT_EQ(ReadFile(path), "more first\r\n") << "the file's line breaks are kept";
  EXPECT_EQ(Window->windowTitle(), "Notara - " + path);
  EXPECT_FALSE(Window->Modified());
}

// Yes to keeping the changes keeps them only once they are written: a refused replace, a No
// to the text-only question or a failed write leave the window open and the edits in it.
TEST_F(NotaraTest, CloseLosesNoEditsThatWereNotWritten) {
  const QString path = WriteFile("notes.txt", "first\r\n");
  Window->SetFileMode(path);
  ASSERT_TRUE(Window->OpenFile(path));
  Type("edited ");
  struct Case {
    const char *What;
    std::vector<TMessageButton> Answers;
    bool Writable;
    std::vector<QString> Boxes;
  } cases[] = {
      {"replace refused", {mbYes, mbNo}, true, {"The document " + path + " " + Changed, path + " already exists.\r\nDo you want to replace it?"}},
      {"text only refused",
       {mbYes, mbYes, mbNo},
       true,
       {"The document " + path + " " + Changed, path + " already exists.\r\nDo you want to replace it?", TextOnly}},
      {"write failed",
       {mbYes, mbYes, mbYes},
       false,
       {"The document " + path + " " + Changed, path + " already exists.\r\nDo you want to replace it?", TextOnly,
        "Unable to save file"}},
      {"cancelled", {mbCancel}, true, {"The document " + path + " " + Changed}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    Boxes.Clear();
    for (TMessageButton answer : c.Answers)
      Boxes.QueueAnswer(answer);
    {
      // A full disk: the written copy fails, and the file stays as it was.
      std::optional<TFileSizeLimit> full;
      if (!c.Writable)
        full.emplace(4);
      EXPECT_FALSE(Window->close());
    }
    EXPECT_EQ(Boxes.Texts(), c.Boxes);
    EXPECT_TRUE(Window->isVisible());
    EXPECT_TRUE(Window->Modified());
    EXPECT_EQ(ReadFile(path), "first\r\n");
  }
  // No: the edits go.
  Boxes.Clear();
  Boxes.QueueAnswer(mbNo);
  EXPECT_TRUE(Window->close());
  EXPECT_EQ(ReadFile(path), "first\r\n");
}

// A file that cannot be read leaves the document with its own name, so a later save cannot
// overwrite the other file with it.
TEST_F(NotaraTest, AFailedLoadKeepsTheDocumentsName) {
  const QString good = WriteFile("good.txt", "good\r\n");
  const QString deep = WriteFile("deep.rtf", QByteArray("{\\rtf1 ") + QByteArray(200, '{') + "x" + QByteArray(200, '}') + "}");
  Window->SetFileMode(good);
  ASSERT_TRUE(Window->OpenFile(good));
  for (const QString &bad : {Root() + "/missing.txt", deep}) {
    SCOPED_TRACE(bad.toStdString());
    Boxes.Clear();
    Window->SetFileMode(bad);
    EXPECT_FALSE(Window->OpenFile(bad));
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_TRUE(Boxes.Texts()[0].startsWith("Invalid file (" + bad + "): ")) << Boxes.Texts()[0].toStdString();
    EXPECT_EQ(Window->FileName(), good);
    EXPECT_EQ(Window->windowTitle(), "Notara - [" + good + "]");
    EXPECT_EQ(Text(), "good\n");
    EXPECT_FALSE(Window->Modified());
  }
  EXPECT_FALSE(QFile::exists(Root() + "/missing.txt"));
  EXPECT_EQ(ReadFile(deep).left(7), "{\\rtf1 ");
}

TEST_F(NotaraTest, GoToTakesTheLinesOneBasedNumber) {
  WriteFile("three.txt", "one\r\ntwo\r\nthree\r\n");
  Window->SetFileMode(Root() + "/three.txt");
  ASSERT_TRUE(Window->OpenFile(Root() + "/three.txt"));
  struct Case {
    QString Typed;
    bool Ok;
    QString Selected;
    std::vector<QString> Boxes;
  } cases[] = {
      {"9", false, "o", {}}, // Cancel
      {"0", true, "o", {}},
      {"4", true, "o", {"Line 4 does not exist in this document"}},
      {"", true, "o", {"'' is not a valid integer value"}},
      {"2", true, "two", {}},
      {"3", true, "three", {}},
  };
  Select(6, 7);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Typed.toStdString());
    Boxes.Clear();
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      auto *go = qobject_cast<TFrmGoto *>(&dialog);
      ASSERT_NE(go, nullptr);
      EXPECT_EQ(go->windowTitle(), "Goto Line");
      QTest::keyClicks(go->Ed_LineNumber, c.Typed + "x");
      EXPECT_EQ(go->Ed_LineNumber->text(), c.Typed) << "only digits are typed";
      (c.Ok ? go->OKButton : go->CancelButton)->click();
    });
    Window->GoTo1Click();
    EXPECT_EQ(Selected(), c.Selected);
    EXPECT_EQ(Boxes.Texts(), c.Boxes);
  }
}

TEST_F(NotaraTest, SearchingRunsDownwardsOnlyAndReplacingTakesTheSelectionAsItIs) {
  Type("A cat and a Cat; concat.");
  Window->RichEdit->moveCursor(QTextCursor::Start);
  Window->FindDialog->SetFindText("cat");
  Window->FindDialog->Cb_MatchCase->setChecked(true);
  Window->FindDialog->Cb_WholeWord->setChecked(true);
  Window->FindDialogFind();
  EXPECT_EQ(Window->RichEdit->textCursor().selectionStart(), 2);
  Window->FindDialogFind();
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Notara has finished searching this document"});
  EXPECT_TRUE(Window->RichEdit->textCursor().atEnd());
  Window->FindDialogFind();
  EXPECT_EQ(Boxes.Texts().size(), 2u) << "no wrap to the start";

  // Replace takes the selection as it stands, matching or not.
  Boxes.Clear();
  Select(0, 1);
  Window->ReplaceDialog->SetFindText("cat");
  Window->ReplaceDialog->Ed_Replace->setText("dog");
  Window->ReplaceDialogReplace();
  EXPECT_EQ(Text(), "dog cat and a Cat; concat.");
  EXPECT_EQ(Window->RichEdit->textCursor().position(), 3);
  // Without a selection the next match goes.
  Window->ReplaceDialogReplace();
  EXPECT_EQ(Text(), "dog dog and a Cat; concat.");
  Window->ReplaceDialogReplaceAll();
  EXPECT_EQ(Text(), "dog dog and a dog; condog.");
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Notara has finished searching this document"});

  Boxes.Clear();
  Window->ReplaceDialog->SetFindText("bird");
  Window->ReplaceDialogReplaceAll();
  EXPECT_EQ(Text(), "dog dog and a dog; condog.");
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Notara has finished searching this document"});
}

// The program itself: one copy a user, which Kavro's requests reach on the tool's channel.
TEST_F(NotaraTest, TheProgramRunsOnceAndOpensWhatItIsAskedTo) {
  const QString path = WriteFile("import.csv", "Header\r\nBad key\r\n");
  const QString channel = ToolChannelTitle(QStringLiteral("notara"));
  const QString program = QCoreApplication::applicationDirPath() + "/notara";
  const auto ask = [&](quint32 tag, const QString &text = {}) {
    return QString::fromUtf8(LocalChannel::Request(channel, tag, text.toUtf8(), ToolChannelAnswerMs).value_or("none"));
  };
  QProcess first;
  first.setProcessChannelMode(QProcess::ForwardedChannels);
  first.start(program, {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return ask(trStatus) == "Notara - New Document"; }, 20000));

  QProcess second;
  second.start(program, {path});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(ask(trStatus), "Notara - New Document") << "the second copy's file is not passed on";

  EXPECT_EQ(ask(trOpenFile, "True,False,\"" + path + "\",1"), "handled");
  EXPECT_TRUE(QTest::qWaitFor([&] { return ask(trStatus) == "Notara - [" + path + "]"; }, 10000));
  ask(trClose);
  EXPECT_TRUE(first.waitForFinished(20000));
  if (first.state() != QProcess::NotRunning)
    first.kill();
}

} // namespace
