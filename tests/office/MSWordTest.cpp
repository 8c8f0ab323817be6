/*
 * Tests the Word wrapper on small fixture files: opening, bookmarks, tables, text movement,
 * contents field, PDF and the hand-over of documents. Most checks save the active document and
 * look at the XML inside the package, or read the text back from the document object. Message
 * boxes and shell launches are recorded instead of shown. A TMSWord that is destroyed with its
 * default settings hands its document to the shell, so tests that do not want this switch it off
 * straight after construction.
 */
#include "office/MSWord.h"

#include "foundation/MessageBoxes.h"
#include "office/foundation/qvRegistry.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "platform/officefiles/PdfConversion.h"
#include "platform/officefiles/WordDocument.h"
#include "platform/officefiles/ZipPackage.h"
#include "tests/support/OfficeFixtures.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/TestEnvironment.h"

#include <QImage>

namespace {

// Each test starts with the same content as a template and as an ordinary document in its
// temporary folder.
class MSWordTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    WriteWordFixture(Root() + "/report.dotx", true);
    WriteWordFixture(Root() + "/report.docx", false);
  }
  // A Word that hands nothing over, with the fixture template open.
  std::unique_ptr<TMSWord> WordWithFixture() {
    auto word = std::make_unique<TMSWord>();
    word->SetShowOnDestroy(false);
    EXPECT_TRUE(word->OpenDoc(Root() + "/report.dotx"));
    return word;
  }
  QByteArray SavedXml(TMSWord &word) {
    // Edits live in memory until saved, so the document is written out and its main part read back
    // from the package.
    word.ActiveDoc().SaveAs(Root() + "/saved.docx");
    return TZipPackage::Read(Root() + "/saved.docx").Part("word/document.xml");
  }
  TRecordedMessageBoxes Boxes;
  TRecordedShell Shell;
};

TEST_F(MSWordTest, NewInstanceIsHiddenInstalledVersion16AndNotAlreadyRunning) {
  TMSWord word;
  word.SetShowOnDestroy(false);
  EXPECT_TRUE(word.Installed());
  EXPECT_TRUE(word.Connected());
  EXPECT_FALSE(word.AppAlreadyRunning());
  EXPECT_FALSE(word.Visible());
  EXPECT_FALSE(word.ScreenUpdating());
  EXPECT_EQ(word.MajorVersionNumber(), 16);
  EXPECT_FALSE(word.VBAInstalled());
  EXPECT_TRUE(word.OpenDocumentNames().isEmpty());
  EXPECT_EQ(word.AppClassName(), "Word.Application");
  EXPECT_TRUE(WordIsInstalled());
  // The conversion divides by 0.035, giving about 42.86 points for 1.5 cm; a line counts as 12
  // points.
  EXPECT_DOUBLE_EQ(TMSWord::CentimetersToPoints(1.5), 1.5 / 0.035);
  EXPECT_DOUBLE_EQ(TMSWord::LinesToPoints(2), 24);
}

TEST_F(MSWordTest, MacrosAreOffWhenTheMachineOrTheUserTurnedThemOff) {
  TMSWord word;
  word.SetShowOnDestroy(false);
  EXPECT_TRUE(word.VBAEnabled());
  // With no value present macros are on, and a 0 under both roots keeps them on. Afterwards a 1
  // under the current user alone is enough to turn them off.
  for (const TqvRegistryPrimaryKey root : {pkLocalMachine, pkCurrentUser}) {
    TqvRegistry registry(root, raAll);
    registry.SetCurSubKey("Software\\Microsoft\\Office\\16.0\\Common");
    registry.WriteInteger("VBAOff", 0);
  }
  EXPECT_TRUE(word.VBAEnabled());
  TqvRegistry user(pkCurrentUser, raAll);
  user.SetCurSubKey("Software\\Microsoft\\Office\\16.0\\Common");
  user.WriteInteger("VBAOff", 1);
  EXPECT_FALSE(word.VBAEnabled());
}

TEST_F(MSWordTest, OpenDocTellsTemplatesFromDocuments) {
  TMSWord word;
  word.SetShowOnDestroy(false);
  ASSERT_TRUE(word.OpenDoc(Root() + "/report.dotx"));
  EXPECT_TRUE(word.ActiveDoc().Document()->FromTemplate());
  ASSERT_TRUE(word.OpenDoc(Root() + "/report.docx"));
  EXPECT_FALSE(word.ActiveDoc().Document()->FromTemplate());
  EXPECT_EQ(word.ActiveDoc().Document()->FileName(), Root() + "/report.docx");
  EXPECT_EQ(word.ActiveDoc().Tables().Count(), 1);
  EXPECT_FALSE(word.OpenDoc(Root() + "/missing.docx"));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], "Document does not exist: " + Root() + "/missing.docx");
  // The failed open adds nothing, so the template and the document remain the two open ones.
  EXPECT_EQ(word.DocumentCount(), 2);
}

TEST_F(MSWordTest, BookmarksFilledWithNumbersAndMissingOnesIgnored) {
  const struct {
    // Numbers are cut to five significant digits without trailing zeros. Very large and very small
    // ones change to an exponent without padding: 123456.7 becomes 1.2346E5.
    double Value;
    const char *Text;
  } reals[] = {{3.14159265, "3.1416"}, {123456.7, "1.2346E5"}, {0.000012345, "1.2345E-5"}, {2.5, "2.5"}};
  for (const auto &c : reals)
    EXPECT_EQ(TMSWordDoc::GeneralFloatText(c.Value), c.Text) << c.Value;

  auto word = WordWithFixture();
  TMSWordDoc &doc = word->ActiveDoc();
  doc.FillBookmark("NoSuchBookmark", QStringLiteral("x"), true);
  // The last argument says whether the bookmark survives the fill. It does here, so 2.5 can
  // replace 42; the next fill drops it, and the third then finds no place to write and is ignored
  // without an error.
  doc.FillBookmark("Name", 42, true);
  EXPECT_TRUE(doc.BookmarkExists("Name"));
  doc.FillBookmark("Name", 2.5, false);
  EXPECT_FALSE(doc.BookmarkExists("Name"));
  EXPECT_TRUE(doc.Document()->Text().contains("Name: 2.5."));
  doc.FillBookmark("Name", QStringLiteral("ignored"), false);
  EXPECT_FALSE(doc.Document()->Text().contains("ignored"));
}

TEST_F(MSWordTest, TableIndexChecksNameTheOperation) {
  auto word = WordWithFixture();
  // Tables, rows and columns count from 1. The fixture table has 3 rows and 2 columns, which gives
  // the ranges in the messages.
  TMSWordTable &table = *word->ActiveDoc().Tables().Items(1);
  // A QRect carries columns in x and rows in y, so the corner (2, 4) means column 2, row 4.
  // DeleteCells takes start row, start column, end row, end column, and CellsExist takes row and
  // column pairs, so three values cannot be complete.
  const struct {
    std::function<void()> Call;
    const char *Message;
  } cases[] = {
      {[&] { table.SetCellValue(1, 3, "x"); },
       "TMSWordTable.SetCellValue: Invalid column index: 3: should be between between 1 and 2"},
      {[&] { table.InsertRows(0, 1); }, "TMSWordTable.InsertRows: Invalid row index: 0: should be between between 1 and 3"},
      {[&] { table.FormatAllBorders(QRect(QPoint(1, 1), QPoint(2, 4)), 1, 4, clBlack); },
       "TMSWordTable.FormatAllBorders: Invalid row index: 4: should be between between 1 and 3"},
      {[&] { table.FormatLeftBorder(QRect(QPoint(0, 1), QPoint(1, 1)), 1, 4, clBlack); },
       "TMSWordTable.FormatLeftBorder: Invalid column index: 0: should be between between 1 and 2"},
      {[&] { table.DeleteCells(3, 1, 2, 2, mswdDeleteCellsShiftLeft); },
       "TMSWordTable.DeleteCells: End row [2] must be greater than or equal to the start row [3]"},
      {[&] { table.DeleteCells(1, 2, 1, 1, mswdDeleteCellsShiftLeft); },
       "TMSWordTable.DeleteCells: End col [1] must be greater than or equal to the start col [2]"},
      {[&] { table.CellsExist({1, 1, 2}); }, "TMSWordTable.CellsExist: ACells must contain an even number of values."},
  };
  for (const auto &c : cases) {
    try {
      c.Call();
      // Reached only if the call did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const EMSWord &e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

TEST_F(MSWordTest, TableRowsCellsAndColours) {
  auto word = WordWithFixture();
  TMSWordTableColl &tables = word->ActiveDoc().Tables();
  TMSWordTable &table = *tables.Items(1);
  EXPECT_TRUE(table.CellExists(3, 2));
  EXPECT_FALSE(table.CellExists(2, 2)); // a merged row has one cell
  EXPECT_FALSE(table.CellsExist({1, 1, 2, 2, 3, 3}));
  EXPECT_TRUE(table.CellsExist({1, 1, 3, 2}));
  // Removes the merged row, so the former third row moves up and A3 is found in row 2.
  table.DeleteRows(2, 1);
  EXPECT_EQ(table.RowCount(), 2);
  EXPECT_EQ(table.Table().CellText(2, 1), "A3");
  table.SetCellColour(1, 1, clRed);
  table.FormatTopBorder(1, 1, 12, clBlue);
  const QByteArray xml = SavedXml(*word);
  EXPECT_TRUE(xml.contains("w:fill=\"FF0000\""));
  // The border is stored per cell, and the first row has two cells, hence two matches.
  EXPECT_EQ(xml.count("<w:top w:val=\"single\" w:sz=\"12\" w:space=\"0\" w:color=\"0000FF\"/>"), 2);

  // With one table present, 0 and 2 are out of range and are ignored, unlike the cell indexes,
  // which raise an error.
  tables.Delete(0);
  tables.Delete(2);
  EXPECT_EQ(word->ActiveDoc().Document()->TableCount(), 1);
  tables.Delete(1);
  EXPECT_EQ(word->ActiveDoc().Document()->TableCount(), 0);
  EXPECT_EQ(tables.Count(), 0);
}

TEST_F(MSWordTest, Word97LeavesCellColoursAlone) {
  // Version 8 is Word 97. The facts are swapped only while the instance is created, which keeps
  // what it found, and are put back at once so that they do not leak into other tests.
  const TOfficeWriterFacts kept = SetOfficeWriterFacts({8, true});
  auto word = WordWithFixture();
  SetOfficeWriterFacts(kept);
  word->ActiveDoc().Tables().Items(1)->SetCellColour(1, 1, clRed);
  word->ActiveDoc().Tables().Items(1)->FormatTopBorder(1, 1, 4, clRed);
  const QByteArray xml = SavedXml(*word);
  EXPECT_FALSE(xml.contains("FF0000"));
  // The border itself is still drawn, but with the automatic colour instead of red.
  EXPECT_TRUE(xml.contains("<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"));
}

TEST_F(MSWordTest, LinesMovesAndWordSelection) {
  auto word = std::make_unique<TMSWord>();
  word->SetShowOnDestroy(false);
  word->NewDoc();
  TMSWordDoc &doc = word->ActiveDoc();
  doc.InsertText("one\ntwo");
  // Moving up by 0 lines leaves the position after "two", where the plus sign lands. Moving up by
  // 1 then goes to the start of the first line.
  doc.MoveUpLine(0);
  doc.InsertText("+");
  doc.MoveUpLine(1);
  doc.InsertText(">");
  EXPECT_EQ(doc.Document()->Text(), ">one\ntwo+");
  doc.AppendText(" see fig.b");
  doc.SelectPreviousWord();
  doc.SetFontName("Arial");
  const QByteArray xml = SavedXml(*word);
  // A word after a full stop takes the stop and the word before it along, and no more.
  const qsizetype arial = xml.indexOf("Arial");
  ASSERT_GT(arial, 0);
  EXPECT_LT(xml.indexOf("see "), arial);
  EXPECT_GT(xml.indexOf("fig.b"), arial);
}

TEST_F(MSWordTest, ContentsFieldGoesAtTOCHere) {
  auto word = WordWithFixture();
  // The 2 is the deepest heading level, which appears in the field as the range 1-2.
  word->ActiveDoc().AddTOC(2);
  const QByteArray xml = SavedXml(*word);
  EXPECT_LT(xml.indexOf("TOCHere"), xml.indexOf("TOC \\o"));
  EXPECT_TRUE(xml.contains("1-2"));
}

TEST_F(MSWordTest, HandOverWritesTheDocumentToTheWorkFolderAndOpensIt) {
  {
    // The inner block ends the object's life, and its destructor performs the hand-over. The
    // document was never saved, so it gets a generated name in the work folder.
    TMSWord word;
    word.NewDoc();
    word.ActiveDoc().InsertText("handed over");
  }
  ASSERT_EQ(Shell.Opened.size(), 1);
  EXPECT_TRUE(Shell.Opened[0].startsWith(WorkDir() + "/Document"));
  EXPECT_TRUE(TWordDocument::Open(Shell.Opened[0])->Text().contains("handed over"));
  {
    TMSWord word;
    word.OpenDoc(Root() + "/report.docx");
    // Quit ends the instance without a hand-over, so the count checked at the end stays at 1.
    word.Quit();
  }
  {
    TMSWord word;
    word.OpenDoc(Root() + "/report.docx");
    // The setting is read on destruction, so turning it off after opening still works.
    word.SetShowOnDestroy(false);
  }
  EXPECT_EQ(Shell.Opened.size(), 1);
}

TEST_F(MSWordTest, PdfNeedsLibreOffice) {
  // The error path needs a machine without the converter, so the test is skipped where one is
  // found.
  if (PdfConversionAvailable())
    GTEST_SKIP() << "LibreOffice is installed here";
  auto word = WordWithFixture();
  try {
    word->ActiveDoc().SaveAsPDF(Root() + "/out.pdf", true);
    ADD_FAILURE() << "saved without LibreOffice";
  } catch (const EMSWord &e) {
    EXPECT_EQ(e.Message(),
              "TMSWordDoc.SaveAsPDF: Unable to save as PDF. Please check that this PDF is not currently open.");
  }
  // A failed save must not open anything, even though a file name was given.
  EXPECT_TRUE(Shell.Opened.isEmpty());
}

} // namespace
