#include "components/reports/FrmMail.h"
#include "components/reports/qvMAPIMail.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordedShell.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class qvMAPIMailTest : public ::testing::Test {
protected:
  QString Attachment(const QString &name) {
    QFile file(Dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    return file.fileName();
  }
  TRecordedShell Shell;
  QTemporaryDir Dir;
};

TEST_F(qvMAPIMailTest, MailProgramGetsOneArgumentPerItem) {
  const QString pdf = Attachment("plan; final.pdf");
  SendMapiMail("Fault levels", "See attached; two pages", "a@example.com; b@example.com", "c@example.com", "",
               "\"" + pdf + "\"");
  ASSERT_EQ(Shell.Commands.size(), 1u);
  EXPECT_EQ(Shell.Commands[0],
            (QStringList{"xdg-email", "--utf8", "--cc", "c@example.com", "--subject", "Fault levels", "--body",
                         "See attached; two pages", "--attach", pdf, "a@example.com", "b@example.com"}));
}

TEST_F(qvMAPIMailTest, FailuresRaiseTheTextsOfTheirCodes) {
  struct Case {
    QString Attachments;
    bool CanStart;
    const char *Message;
  };
  const Case cases[] = {
      {Dir.filePath("missing.pdf"), true, "Error sending mail (Attachment not found)."},
      {QString(), false, "Error sending mail (No mail program could be started)."},
  };
  for (const Case &c : cases) {
    Shell.Succeeds = c.CanStart;
    try {
      SendMapiMail("s", "b", "a@example.com", "", "", c.Attachments);
      ADD_FAILURE() << c.Message;
    } catch (const EqvMAPIMail &e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

TEST(MapiErrorTextTest, CodesAndUnknownCodes) {
  struct Case {
    int Code;
    const char *Text;
  };
  for (const Case &c : {Case{1, "User cancelled request"}, Case{18, "Text too large."}, Case{26, "Not supported"},
                        Case{7, "Unknown Error Code: 7"}, Case{27, "Unknown Error Code: 27"}})
    EXPECT_EQ(MapiErrorText(c.Code), c.Text);
}

TEST_F(qvMAPIMailTest, MailFormAsksForARecipientAndReportsFailures) {
  TRecordedMessageBoxes boxes;
  Tfrm_Mail form;
  form.Ed_Subject->setText("PDF");
  form.but_SendMail->click();
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Please set the recipient email address"});
  EXPECT_TRUE(Shell.Commands.empty());

  boxes.Clear();
  Shell.Succeeds = false;
  form.Ed_To->setText("a@example.com");
  form.but_SendMail->click();
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts()[0].contains("Tfrm_Mail.but_SendMailClick"));
  EXPECT_TRUE(boxes.Texts()[0].contains("No mail program could be started"));
  EXPECT_NE(form.result(), QDialog::Accepted);

  Shell.Succeeds = true;
  form.but_SendMail->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

} // namespace
