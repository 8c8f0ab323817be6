#include "components/viewers/FrmHelpMemo.h"

#include "components/FormStatePersist.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The character format at the position of the document's text.
QTextCharFormat FormatAt(const TFrm_HelpMemo &memo, int position) {
  QTextCursor cursor(memo.Re_Info()->document());
  cursor.setPosition(position + 1);
  return cursor.charFormat();
}

} // namespace

TEST(FrmHelpMemo, ShowsTheHeadingUnderlinedAndTheNotes) {
  TFrm_HelpMemo memo;
  memo.Prepare("Notes", "Study Notes", true, 400, 300);
  memo.Re_Info()->append("Run the load flow first.");
  EXPECT_EQ(memo.windowTitle(), "Notes");
  EXPECT_TRUE(memo.Re_Info()->isReadOnly());
  EXPECT_EQ(memo.Re_Info()->document()->firstBlock().text(), "Study Notes");
  EXPECT_TRUE(FormatAt(memo, 0).fontUnderline());
  EXPECT_FALSE(FormatAt(memo, 12).fontUnderline()); // the body line
  EXPECT_FALSE(memo.Re_Info()->textCursor().hasSelection());
}

TEST(FrmHelpMemo, ABlankHeadingBecomesGeneralNotes) {
  TFrm_HelpMemo memo;
  memo.Prepare("Notes", "   ", false, 400, 300);
  EXPECT_EQ(memo.Re_Info()->document()->firstBlock().text(), "General Notes");
  EXPECT_FALSE(FormatAt(memo, 0).fontUnderline());
}

// The text is found with matching case; a text not found changes nothing.
TEST(FrmHelpMemo, StylesTheFirstOccurrenceWithMatchingCase) {
  TFrm_HelpMemo memo;
  memo.Prepare("Notes", "Heading", false, 400, 300);
  memo.Re_Info()->append("a warning and a Warning");
  const int body = memo.Re_Info()->document()->toPlainText().indexOf("a warning");
  const int second = memo.Re_Info()->document()->toPlainText().indexOf("Warning");
  memo.SetTextStyle("Warning", TFrm_HelpMemo::fsBold | TFrm_HelpMemo::fsItalic);
  EXPECT_EQ(FormatAt(memo, second).fontWeight(), QFont::Bold);
  EXPECT_TRUE(FormatAt(memo, second).fontItalic());
  EXPECT_NE(FormatAt(memo, body + 2).fontWeight(), QFont::Bold);
  memo.SetTextColour("warning", Qt::red);
  EXPECT_EQ(FormatAt(memo, body + 2).foreground().color(), QColor(Qt::red));
  const QString before = memo.Re_Info()->toHtml();
  memo.UnderlineText("absent");
  EXPECT_EQ(memo.Re_Info()->toHtml(), before);
}

// Like the program's other windows, the notes open centred on their owner and keep their
// placement in the program's settings file for the next showing.
TEST(FrmHelpMemo, OpensCentredOnItsOwnerAndKeepsItsPlacement) {
  QWidget owner;
  owner.setGeometry(100, 100, 500, 300);
  owner.show();
  int width = 0;
  {
    TFrm_HelpMemo memo(&owner);
    memo.Prepare("Notes", "Heading", false, 200, 100);
    memo.show();
    const QPoint offset = memo.frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_TRUE(std::abs(offset.x()) <= 2 && std::abs(offset.y()) <= 2) << offset.x() << ", " << offset.y();
    memo.resize(memo.width() + 37, memo.height());
    width = memo.width();
    memo.close();
  }
  TFrm_HelpMemo again(&owner);
  auto *persist = again.findChild<TFormStatePersist *>();
  ASSERT_NE(persist, nullptr);
  EXPECT_EQ(persist->INISectionName(), "Frm_HelpMemo");
  EXPECT_EQ(persist->ReadValue(QStringLiteral("Width"), -1), width);
}
