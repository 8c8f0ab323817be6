#include "platform/richtext/RichText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

// What a reader of the document sees: per paragraph its alignment and bullet, per run its
// text, font, size, styles and colour.
QStringList Describe(const QTextDocument &ADocument) {
  QStringList lines;
  for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
    // A paragraph without an alignment of its own is left-aligned.
    const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    lines << QStringLiteral("paragraph align=%1 bullet=%2")
                 .arg(int(align ? align : Qt::AlignLeft))
                 .arg(block.textList() != nullptr);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      lines << QStringLiteral("  '%1' %2 %3pt b=%4 i=%5 u=%6 colour=%7")
                   .arg(it.fragment().text(), f.fontFamilies().toStringList().value(0))
                   .arg(f.fontPointSize())
                   .arg(f.fontWeight() > QFont::Normal)
                   .arg(f.fontItalic())
                   .arg(f.fontUnderline())
                   .arg(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : QString());
    }
  }
  return lines;
}

QTextCharFormat Format(const QString &AFamily, double APoints, bool ABold = false, bool AItalic = false,
                       bool AUnderline = false) {
  QTextCharFormat f;
  f.setFontFamilies({AFamily});
  f.setFontPointSize(APoints);
  f.setFontWeight(ABold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(AItalic);
  f.setFontUnderline(AUnderline);
  return f;
}

TEST(RichText, WrittenDocumentReadsBackTheSame) {
  QTextDocument document;
  QTextCursor cursor(&document);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  cursor.setBlockFormat(centred);
  cursor.insertText(QStringLiteral("Licence {terms} \\ "), Format(QStringLiteral("Arial"), 14, true));
  QTextCharFormat red = Format(QStringLiteral("Times"), 10, false, true);
  red.setForeground(QColor(200, 0, 0));
  cursor.insertText(QStringLiteral("café – 10 € ω\u2028next"), red);
  QTextBlockFormat right;
  right.setAlignment(Qt::AlignRight);
  cursor.insertBlock(right);
  cursor.insertText(QStringLiteral("underlined"), Format(QStringLiteral("Arial"), 9, false, false, true));
  cursor.insertBlock(QTextBlockFormat());
  cursor.createList(QTextListFormat::ListDisc);
  cursor.insertText(QStringLiteral("first point"), Format(QStringLiteral("Arial"), 11));
  cursor.insertBlock();
  cursor.insertText(QStringLiteral("second\tpoint"), Format(QStringLiteral("Arial"), 11));
  cursor.insertBlock(QTextBlockFormat());
  if (QTextList *list = cursor.block().textList())
    list->remove(cursor.block());
  cursor.insertText(QStringLiteral("after"), Format(QStringLiteral("Arial"), 11));

  const QByteArray rtf = WriteRtf(document);
  EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.constData();
  QTextDocument again;
  ReadRtf(rtf, again);
  const QStringList expected = Describe(document);
  ASSERT_EQ(expected.size(), 11);
  EXPECT_EQ(Describe(again), expected) << rtf.constData();
}

// A file as word processors write it: tables, generator and style sheet, a bullet as both
// list forms give it, 8-bit and Unicode characters with their fallbacks.
TEST(RichText, ReadsTheSubsetWordProcessorsWrite) {
  const QByteArray rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New Roman;}}\r\n"
      "{\\colortbl ;\\red0\\green0\\blue255;}{\\*\\generator Writer 1.0;}{\\stylesheet{\\s0 Normal;}}"
      "{\\info{\\title Hidden}}\\viewkind4\\uc1\\pard\\qc\\b\\f1\\fs32 Agreement\\b0\\par\r\n"
      "\\pard\\qj\\f0\\fs20 Caf\\'e9 \\cf1\\i blue\\i0\\cf0  \\u8364?\\uc2\\u937 xx\\par\r\n"
      "{\\pntext\\f0\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb\\'b7}}\\ul one\\ulnone\\par\r\n"
      "\\pard\\ls1\\ilvl0 two\\par\r\n"
      "\\pard{\\*\\unknownthing skipped}end}";
  QTextDocument document;
  ReadRtf(rtf, document);
  EXPECT_EQ(document.toPlainText(), QStringLiteral("Agreement\nCafé blue €Ω\none\ntwo\nend"));
  const QStringList expected{
      "paragraph align=4 bullet=0",
      "  'Agreement' Times New Roman 16pt b=1 i=0 u=0 colour=",
      "paragraph align=8 bullet=0",
      "  'Café ' Arial 10pt b=0 i=0 u=0 colour=",
      "  'blue' Arial 10pt b=0 i=1 u=0 colour=#0000ff",
      "  ' €Ω' Arial 10pt b=0 i=0 u=0 colour=",
      "paragraph align=8 bullet=1",
      "  'one' Arial 10pt b=0 i=0 u=1 colour=",
      "paragraph align=1 bullet=1",
      "  'two' Arial 10pt b=0 i=0 u=0 colour=",
      "paragraph align=1 bullet=0",
      "  'end' Arial 10pt b=0 i=0 u=0 colour="};
  EXPECT_EQ(Describe(document), expected);
}

TEST(RichText, RefusesWhatIsNotBoundedRichText) {
  const struct {
    const char *Case;
    QByteArray Text;
    const char *Message;
  } cases[] = {
      {"plain text", "Just words", "not a rich-text file"},
      {"empty", "", "not a rich-text file"},
      {"deep groups", "{\\rtf1" + QByteArray(MaxRtfDepth + 1, '{') + "x}", "deeper than 64"},
      {"oversized", "{\\rtf1 " + QByteArray(MaxRtfSize, 'a') + "}", "larger than"},
  };
  for (const auto &c : cases) {
    QTextDocument document;
    document.setPlainText(QStringLiteral("kept"));
    try {
      ReadRtf(c.Text, document);
      ADD_FAILURE() << c.Case << " was read";
    } catch (const ERichText &e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message))) << c.Case << ": " << e.what();
    }
    EXPECT_EQ(document.toPlainText(), QStringLiteral("kept")) << c.Case;
  }
  QTextDocument document;
  ReadRtf("{\\rtf1" + QByteArray(MaxRtfDepth - 1, '{') + "deep}", document);
  EXPECT_EQ(document.toPlainText(), QStringLiteral("deep"));
}

} // namespace
