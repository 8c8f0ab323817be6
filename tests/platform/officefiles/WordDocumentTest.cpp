#include "platform/officefiles/WordDocument.h"

#include "platform/officefiles/OfficeFileError.h"
#include "platform/officefiles/ZipPackage.h"
#include "tests/support/OfficeFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WordDocumentTest : public ::testing::Test {
protected:
  QString Path(const QString &name) const { return FDir.path() + QLatin1Char('/') + name; }
  std::unique_ptr<TWordDocument> OpenFixture(bool asTemplate = true) {
    const QString path = Path(asTemplate ? "report.dotx" : "report.docx");
    WriteWordFixture(path, asTemplate);
    return TWordDocument::Open(path);
  }
  // The document as saved and read back, so what is checked is what a reader gets.
  QByteArray SavedXml(TWordDocument &document, const QString &part = QStringLiteral("word/document.xml")) {
    document.SaveAs(Path("saved.docx"));
    return TZipPackage::Read(Path("saved.docx")).Part(part);
  }
  QTemporaryDir FDir;
};

TEST_F(WordDocumentTest, TemplateOpensAsNewDocumentAndSavesAsDocument) {
  auto document = OpenFixture(true);
  EXPECT_TRUE(document->FromTemplate());
  EXPECT_TRUE(document->FileName().isEmpty());
  EXPECT_TRUE(document->Name().startsWith("Document"));
  EXPECT_THROW(document->Save(), EOfficeFile);
  const QByteArray types = SavedXml(*document, "[Content_Types].xml");
  EXPECT_TRUE(types.contains("wordprocessingml.document.main+xml"));
  EXPECT_FALSE(types.contains("template.main+xml"));

  auto plain = OpenFixture(false);
  EXPECT_FALSE(plain->FromTemplate());
  EXPECT_EQ(plain->Name(), "report.docx");
}

TEST_F(WordDocumentTest, RefusesOlderFormatsAndDamagedFiles) {
  QFile garbage(Path("garbage.docx"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("this is no zip archive at all");
  garbage.close();
  WriteWordFixture(Path("whole.docx"), false);
  QFile whole(Path("whole.docx"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  QFile truncated(Path("truncated.docx"));
  ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
  truncated.write(bytes.left(bytes.size() / 2));
  truncated.close();
  QByteArray flipped = bytes;
  for (qsizetype i = flipped.size() * 2 / 5; i < flipped.size() * 2 / 5 + 16; ++i)
    flipped[i] = static_cast<char>(~flipped[i]);
  QFile corrupt(Path("corrupt.docx"));
  ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
  corrupt.write(flipped);
  corrupt.close();
  TZipPackage notWord;
  notWord.SetPart("[Content_Types].xml", "<Types/>");
  notWord.SetPart("word/document.xml", "<!DOCTYPE d [<!ENTITY e \"x\">]><d>&e;</d>");
  notWord.Write(Path("doctype.docx"));

  for (const char *name : {"old.doc", "old.dot", "garbage.docx", "truncated.docx", "corrupt.docx", "doctype.docx", "missing.docx",
                           "notes.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(TWordDocument::Open(Path(name)), EOfficeFile);
  }
}

TEST_F(WordDocumentTest, FillsBookmarkWithAndWithoutRecreatingIt) {
  struct TCase {
    bool Recreate;
    bool BookmarkKept;
  };
  for (const TCase &c : {TCase{false, false}, TCase{true, true}}) {
    SCOPED_TRACE(c.Recreate);
    auto document = OpenFixture();
    ASSERT_TRUE(document->SelectBookmark("name"));
    document->ReplaceSelection("Smith & Sons", c.Recreate);
    EXPECT_EQ(document->BookmarkExists("Name"), c.BookmarkKept);
    EXPECT_TRUE(document->Text().contains("Name: Smith & Sons."));
    EXPECT_FALSE(document->Text().contains("old name"));
    const QByteArray xml = SavedXml(*document);
    EXPECT_TRUE(xml.contains("Smith &amp; Sons"));
    EXPECT_EQ(xml.contains("w:name=\"Name\""), c.BookmarkKept);
    if (c.BookmarkKept)
      EXPECT_LT(xml.indexOf("w:name=\"Name\""), xml.indexOf("Smith"));
  }
  auto document = OpenFixture();
  EXPECT_FALSE(document->SelectBookmark("Missing"));
}

TEST_F(WordDocumentTest, TypedLinesBecomeParagraphsAndControlCharactersAreDropped) {
  auto document = TWordDocument::NewBlank();
  document->TypeText(QStringLiteral("first\r\nsecond\x01\tthird\fnext page"));
  EXPECT_EQ(document->Text(), QStringLiteral("first\nsecond\tthird\fnext page"));
  document->GoToStart();
  document->TypeText("top ");
  EXPECT_TRUE(document->Text().startsWith("top first"));
}

TEST_F(WordDocumentTest, SectionBreaksGiveTheMiddleSectionItsOwnPageSetUp) {
  auto document = OpenFixture();
  ASSERT_TRUE(document->SelectBookmark("TOCHere"));
  document->InsertSectionBreak(true);
  document->InsertSectionBreak(true);
  document->MoveParagraphs(-1);
  document->SetOrientation(true);
  document->SetMargins(1.5 / 0.035, 0.5 / 0.035, 2 / 0.035, 2 / 0.035);
  document->TypeText("listing page");
  const QByteArray xml = SavedXml(*document);
  // Three sections: the first two end at the breaks, the last is the body's own.
  EXPECT_EQ(xml.count("<w:sectPr"), 3);
  EXPECT_EQ(xml.count("w:orient=\"landscape\""), 1);
  // The landscape section is the middle one, and the text typed after moving up is in it.
  const qsizetype second = xml.indexOf("<w:sectPr", xml.indexOf("<w:sectPr") + 1);
  const qsizetype third = xml.lastIndexOf("<w:sectPr");
  const qsizetype landscape = xml.indexOf("w:orient=\"landscape\"");
  EXPECT_LT(second, landscape);
  EXPECT_LT(landscape, third);
  EXPECT_LT(landscape, xml.indexOf("listing page"));
  EXPECT_LT(xml.indexOf("listing page"), third);
  EXPECT_TRUE(xml.contains("w:w=\"16838\" w:h=\"11906\""));
  EXPECT_TRUE(xml.contains("w:top=\"857\""));  // 1.5 cm at 28.571 points a centimetre
  EXPECT_TRUE(xml.contains("<w:type w:val=\"nextPage\"/>"));
}

TEST_F(WordDocumentTest, TableOfContentsFieldIsUpdatedOnOpening) {
  auto document = OpenFixture();
  ASSERT_TRUE(document->SelectBookmark("TOCHere"));
  document->InsertTableOfContents(1, 3);
  document->SetProofingDone();
  const QByteArray xml = SavedXml(*document);
  EXPECT_TRUE(xml.contains("TOC \\o &quot;1-3&quot;") || xml.contains("TOC \\o \"1-3\""));
  EXPECT_TRUE(xml.contains("w:dirty=\"true\""));
  const QByteArray settings = TZipPackage::Read(Path("saved.docx")).Part("word/settings.xml");
  EXPECT_TRUE(settings.contains("<w:proofState w:spelling=\"clean\" w:grammar=\"clean\"/>"));
  EXPECT_TRUE(settings.contains("<w:updateFields w:val=\"true\"/>"));
  // The schema orders the settings: the proofing state comes before the field update.
  EXPECT_LT(settings.indexOf("proofState"), settings.indexOf("updateFields"));
  const QByteArray rels = TZipPackage::Read(Path("saved.docx")).Part("word/_rels/document.xml.rels");
  EXPECT_TRUE(rels.contains("Target=\"settings.xml\""));
}

TEST_F(WordDocumentTest, TableRowsAndCellsAreInsertedDeletedAndFormatted) {
  auto document = OpenFixture();
  ASSERT_EQ(document->TableCount(), 1);
  TWordTable table = document->Table(1);
  EXPECT_FALSE(document->Table(2).IsValid());
  EXPECT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.ColumnCount(), 2);
  EXPECT_TRUE(table.CellExists(2, 1));
  EXPECT_FALSE(table.CellExists(2, 2)); // merged away
  EXPECT_FALSE(table.CellExists(4, 1));

  table.InsertRowsAbove(1, 2);
  EXPECT_EQ(table.RowCount(), 5);
  EXPECT_EQ(table.CellText(1, 1), "");
  EXPECT_EQ(table.CellText(3, 1), "A1");
  table.AppendCellText(3, 1, "+x");
  EXPECT_EQ(table.CellText(3, 1), "A1+x");
  table.SetCellText(3, 2, "new");
  EXPECT_EQ(table.CellText(3, 2), "new");
  table.DeleteRows(1, 2);
  EXPECT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.CellText(1, 1), "A1+x");
  table.DeleteRows(2, 1);
  EXPECT_EQ(table.RowCount(), 2);
  EXPECT_EQ(table.CellText(2, 2), "B3");

  const TWordColour red{255, 0, 0, false};
  table.SetBorder(1, 1, 2, 2, TWordBorderEdge::Top, 1, 8, &red);
  table.SetBorder(1, 1, 2, 2, TWordBorderEdge::InsideHorizontal, 7, 4, nullptr);
  table.SetShading(2, 1, 2, 2, TWordColour{0, 0x80, 0xFF, false});
  const QByteArray xml = SavedXml(*document);
  EXPECT_EQ(xml.count("<w:top w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"FF0000\"/>"), 2);
  EXPECT_EQ(xml.count("<w:bottom w:val=\"double\" w:sz=\"4\""), 2);
  EXPECT_EQ(xml.count("<w:top w:val=\"double\""), 2);
  EXPECT_EQ(xml.count("w:fill=\"0080FF\""), 2);
  // Cell properties stay in schema order: width before borders before shading.
  EXPECT_LT(xml.indexOf("<w:tcW"), xml.indexOf("<w:tcBorders"));
}

TEST_F(WordDocumentTest, CellBlocksAreDeletedByMode) {
  struct TCase {
    TWordDeleteCells Mode;
    int Rows;
    QString FirstRowText;
  };
  for (const TCase &c : {TCase{TWordDeleteCells::ShiftLeft, 3, "B1"}, TCase{TWordDeleteCells::ShiftUp, 3, "merged"},
                         TCase{TWordDeleteCells::EntireRow, 2, "merged"},
                         TCase{TWordDeleteCells::EntireColumn, 3, "B1"}}) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    auto document = OpenFixture();
    TWordTable table = document->Table(1);
    table.DeleteCells(1, 1, 1, 1, c.Mode);
    EXPECT_EQ(table.RowCount(), c.Rows);
    EXPECT_EQ(table.CellText(1, 1), c.FirstRowText);
  }
}

TEST_F(WordDocumentTest, CopiedRowsArePastedAsATable) {
  auto document = OpenFixture();
  document->Table(1).CopyRows(3, 1);
  document->GoToEnd();
  document->PasteTable();
  ASSERT_EQ(document->TableCount(), 2);
  EXPECT_EQ(document->Table(2).RowCount(), 1);
  EXPECT_EQ(document->Table(2).CellText(1, 2), "B3");
  document->Table(1).Remove();
  EXPECT_EQ(document->TableCount(), 1);
}

// At an insertion point in a cell the rows go into the cell, a table nested in it; the
// outer table keeps its rows.
TEST_F(WordDocumentTest, RowsPastedInACellNestInIt) {
  auto document = OpenFixture();
  const int rows = document->Table(1).RowCount();
  document->Table(1).CopyRows(3, 1);
  document->SelectTableCell(document->Table(1), 1, 2);
  document->PasteTable();
  ASSERT_EQ(document->TableCount(), 2);
  EXPECT_EQ(document->Table(1).RowCount(), rows);
  EXPECT_EQ(document->Table(2).CellText(1, 2), "B3");
  EXPECT_TRUE(SavedXml(*document).contains("</w:tbl><w:p"));
}

TEST_F(WordDocumentTest, PicturesAreStoredAsPartsWithTheirRelationship) {
  auto document = OpenFixture();
  document->GoToEnd();
  document->InsertPicture(TinyPng());
  document->Table(1).InsertCellPicture(1, 1, TinyPng());
  EXPECT_THROW(document->InsertPicture("not a picture"), EOfficeFile);
  const QByteArray xml = SavedXml(*document);
  EXPECT_EQ(xml.count("<wp:inline"), 2);
  EXPECT_TRUE(xml.contains("cx=\"19050\" cy=\"28575\"")); // 2 x 3 pixels at 96 to the inch
  const TZipPackage saved = TZipPackage::Read(Path("saved.docx"));
  EXPECT_TRUE(saved.HasPart("word/media/picture1.png"));
  EXPECT_TRUE(saved.HasPart("word/media/picture2.png"));
  EXPECT_TRUE(saved.Part("word/_rels/document.xml.rels").contains("Target=\"media/picture2.png\""));
  EXPECT_TRUE(saved.Part("[Content_Types].xml").contains("Extension=\"png\""));
  try {
    TWordDocument::Open(Path("saved.docx"));
  } catch (const EOfficeFile &e) {
    ADD_FAILURE() << e.what();
  }
}

TEST_F(WordDocumentTest, ParagraphFormattingAndStyles) {
  auto document = OpenFixture();
  document->GoToEnd();
  document->SetFontName("Courier New");
  document->SetFontSize(8);
  document->SetParagraphSpacing(0, 0);
  document->SetLineSpacing(24);
  document->SetAlignment(TWordAlignment::Right);
  document->SetStyle("Heading 1");
  EXPECT_THROW(document->SetStyle("No such style"), EOfficeFile);
  document->TypeText("styled");
  const QByteArray xml = SavedXml(*document);
  EXPECT_TRUE(xml.contains("<w:rFonts w:ascii=\"Courier New\""));
  EXPECT_TRUE(xml.contains("<w:sz w:val=\"16\"/>"));
  EXPECT_TRUE(xml.contains("w:line=\"480\" w:lineRule=\"auto\""));
  EXPECT_TRUE(xml.contains("<w:jc w:val=\"right\"/>"));
  EXPECT_GE(xml.count("<w:pStyle w:val=\"Heading1\"/>"), 2);
}

} // namespace
