#include "components/listings/Frm_ListingToWord.h"
#include "components/listings/Frm_StudyListing.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/officefiles/WordDocument.h"
#include "platform/richtext/RichText.h"
#include "tests/components/listings/ListingFixture.h"
#include "tests/support/PdfTools.h"
#include "tests/support/OfficeFixtures.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

namespace {

TEST(ListingPagesTest, PagesRunFromHeaderToHeader) {
  const struct {
    const char *Text;
    QStringList Pages;
  } cases[] = {
      {"no header line\nat all\n", {"no header line\nat all"}},
      {"", {}},
      {"preamble\nKAVRO page 1\nline\n\fKAVRO page 2\n  a b  \n", {"KAVRO page 1\nline", "KAVRO page 2\n  a b"}},
      {"KAVRO first\r\nx\r\nKAVRO second\r\n", {"KAVRO first\nx", "KAVRO second"}},
      {"KAVRO one\n\n\nKAVRO two\n\n", {"KAVRO one", "KAVRO two"}},
      {"ends in a b\nKAVRO last a b", {"KAVRO last a b"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TFrm_Listing::CutIntoPages(QString::fromLatin1(c.Text), "KAVRO"), c.Pages) << c.Text;
}

class StudyListingTest : public ListingTest {};

TEST_F(StudyListingTest, ListingFilesComeFromTheWorkFolder) {
  const struct {
    int StudyType;
    int ListingNumber;
    const char *File;
    const char *Title;
  } files[] = {{8, 1, "G54Listing.lst", "G5/4 Study Listing"},
               {101, 1, "ProtSurveyListing.lst", "Protection Survey Study Listing"},
               {9, 3, "ArcFlashHazardListing3.lst", "Arc Flash Risk Assessment Study Listing"},
               {1, 1, "", ""}};
  for (const auto &c : files) {
    QString title;
    EXPECT_EQ(TFrm_StudyListing::ListingFileName(c.StudyType, c.ListingNumber, &title), c.File);
    EXPECT_EQ(title, c.Title);
  }

  WriteWorkFile("ArcFlashHazardListing3.lst", "KAVRO arc flash\nincident energy\n");
  TFrm_StudyListing form;
  ASSERT_TRUE(form.LoadStudyListing(Net, State, 3, 1, 9));
  EXPECT_EQ(form.windowTitle(), "Arc Flash Risk Assessment Study Listing");
  EXPECT_TRUE(form.RichEdit1->isReadOnly());
  EXPECT_TRUE(form.PlainText());
  EXPECT_TRUE(form.RichEdit1->toPlainText().contains("incident energy"));

  TFrm_StudyListing missing;
  EXPECT_FALSE(missing.LoadStudyListing(Net, State, 1, 1, 8));
  EXPECT_EQ(Boxes.Texts().back(), "Failed to find G5/4 Study Listing.");
}

TEST_F(StudyListingTest, ReadOnlyListingOffersCopyOnly) {
  TFrm_StudyListing form;
  form.LoadListing("Missing", Root() + "/none.lst");
  EXPECT_EQ(form.RichEdit1->toPlainText(), "File not found: " + Root() + "/none.lst");
  WriteWorkFile("G54Listing.lst", "KAVRO listing\n");
  ASSERT_TRUE(form.LoadStudyListing(Net, State, 1, 1, 8));
  form.RichEdit1->selectAll();
  QApplication::clipboard()->setText("pasted");
  form.PopupMenu1Popup();
  EXPECT_TRUE(form.Copy1->isEnabled());
  EXPECT_FALSE(form.Cut1->isEnabled());
  EXPECT_FALSE(form.Delete1->isEnabled());
  EXPECT_FALSE(form.Paste1->isEnabled());
  form.RichEdit1->setReadOnly(false);
  form.PopupMenu1Popup();
  EXPECT_TRUE(form.Cut1->isEnabled());
  EXPECT_TRUE(form.Paste1->isEnabled());
  EXPECT_TRUE(form.TBut_SendToWord->isEnabled());
}

// A rich-text file is shown as its document, a damaged one as its name and what is wrong with it.
TEST_F(StudyListingTest, RichTextFilesShownAsDocuments) {
  WriteWorkFile("Notes.rtf", "{\\rtf1\\ansi {\\b Notes}\\par A listing of \\'b0 degrees.\\par}");
  WriteWorkFile("Damaged.rtf", "{\\rtf1\\ansi " + QByteArray(MaxRtfDepth + 1, '{') + "deep");
  TFrm_StudyListing form;
  ASSERT_TRUE(form.LoadStudyListingFromFile("Notes", WorkDir() + "/Notes.rtf"));
  EXPECT_TRUE(form.RichEdit1->toPlainText().startsWith(QString::fromUtf8("Notes\nA listing of \u00b0 degrees.")))
      << form.RichEdit1->toPlainText().toStdString();
  EXPECT_EQ(form.RichEdit1->textCursor().position(), 0) << "the document is shown from its start";
  ASSERT_TRUE(form.LoadStudyListingFromFile("Damaged", WorkDir() + "/Damaged.rtf"));
  EXPECT_TRUE(form.RichEdit1->toPlainText().startsWith(WorkDir() + "/Damaged.rtf: ")) << form.RichEdit1->toPlainText().toStdString();
}

TEST_F(StudyListingTest, ListingFromTheStudyResultsRow) {
  AddStudyResults({{"Listing_2", QByteArray("KAVRO load flow\nbusbar \xb0\n")}});
  {
    TFrm_StudyListing form;
    ASSERT_TRUE(form.LoadStudyListing(Net, State, 2, 2, 1));
    EXPECT_EQ(form.windowTitle(), "Listing File"); // no set-up row
    EXPECT_EQ(form.RichEdit1->toPlainText(), QString::fromUtf8("KAVRO load flow\nbusbar \u00b0\n"));
  }
  AddRow(WorkingTableName(TNetworkTableKind::SS, Net, State),
         {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 1}, {"STUDYSEQ", 2}, {"STUDY_TITLE", "Winter peak"}});
  TFrm_StudyListing form;
  ASSERT_TRUE(form.LoadStudyListing(Net, State, 2, 2, 1));
  EXPECT_EQ(form.windowTitle(), "Loadflow Study Listing: Winter peak");

  EXPECT_FALSE(form.LoadStudyListing(Net, State, 1, 2, 1));
  EXPECT_FALSE(form.LoadStudyListing(Net, State, 1, 9, 1));
  EXPECT_FALSE(form.LoadStudyListing(Net, 99, 1, 2, 1));
  const std::vector<QString> texts = Boxes.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "No listing was produced by this study");
  EXPECT_EQ(texts[1], "Failed to find study results record");
  EXPECT_TRUE(texts[2].contains("TFrm_StudyListing.LoadStudyListingFromDatabase")) << texts[2].toStdString();
}

TEST_F(StudyListingTest, SavedAndWrittenAsPdfPageByPage) {
  WriteWorkFile("G54Listing.lst", "KAVRO page 1\nfirst\nKAVRO page 2\nsecond a b\n");
  TFrm_StudyListing form;
  ASSERT_TRUE(form.LoadStudyListing(Net, State, 1, 1, 8));
  EXPECT_EQ(form.Pages().size(), 2);
  EXPECT_EQ(form.Orientation(), QPageLayout::Landscape);
  form.SaveToFile(Root() + "/copy.lst");
  QFile copy(Root() + "/copy.lst");
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_TRUE(copy.readAll().contains("second a b"));
  form.WritePdf(Root() + "/listing.pdf");
  QFile pdf(Root() + "/listing.pdf");
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), 2);
  // The text is printed at a size a person reads, not shrunk to the screen's share of the page.
  if (PdfToolsAvailable()) {
    const QList<double> heights = PdfWordHeights(Root() + "/listing.pdf");
    ASSERT_FALSE(heights.isEmpty());
    for (double h : heights) {
      EXPECT_GT(h, 5.0);
      EXPECT_LT(h, 30.0);
    }
  }
}

TEST_F(StudyListingTest, SentToWordIntoTheTemplateOrTheUsersDocument) {
  WriteWorkFile("G54Listing.lst", "KAVRO page 1\nfirst\nKAVRO page 2\nsecond\n");
  TFrm_StudyListing form;
  ASSERT_TRUE(form.LoadStudyListing(Net, State, 1, 1, 8));
  form.SendToWord(QString());
  ASSERT_EQ(Shell.Opened.size(), 1);
  auto sent = TWordDocument::Open(Shell.Opened[0]);
  EXPECT_TRUE(sent->Text().contains("KAVRO page 1\nfirst\f"));
  EXPECT_TRUE(sent->Text().endsWith("KAVRO page 2\nsecond"));

  // The user's document: the listing goes between two section breaks at "ListingFile".
  auto own = TWordDocument::NewBlank();
  own->TypeText("Report text ");
  own->AddBookmark("ListingFile");
  own->TypeText("after");
  own->SaveAs(Root() + "/mine.docx");
  form.SendToWord(Root() + "/mine.docx");
  ASSERT_EQ(Shell.Opened.size(), 2);
  EXPECT_EQ(QFileInfo(Shell.Opened[1]).fileName(), "mine.docx");
  auto filled = TWordDocument::Open(Shell.Opened[1]);
  EXPECT_TRUE(filled->Text().startsWith("Report text \n")) << filled->Text().toStdString();
  EXPECT_TRUE(filled->Text().contains("KAVRO page 1\nfirst\fKAVRO page 2\nsecond\nafter"));
  const QByteArray xml = filled->DocumentXml();
  EXPECT_EQ(xml.count("w:orient=\"landscape\""), 1);
  // The user's own file is left as it was.
  EXPECT_FALSE(TWordDocument::Open(Root() + "/mine.docx")->Text().contains("KAVRO"));
}

TEST_F(StudyListingTest, ChoosingTheUsersDocumentNeedsTheBookmark) {
  WriteWordFixture(Root() + "/nobookmark.docx", false);
  auto own = TWordDocument::NewBlank();
  own->AddBookmark("ListingFile");
  own->SaveAs(Root() + "/withbookmark.docx");

  TFrm_ListingToWord choice;
  EXPECT_TRUE(choice.RBut_OurTemplate->isChecked());
  EXPECT_TRUE(choice.But_OK->isEnabled());
  EXPECT_FALSE(choice.But_Select->isEnabled());
  EXPECT_EQ(choice.Filter(), "All Microsoft Word Documents|*.doc;*.docx");
  choice.RBut_YourDocument->setChecked(true);
  EXPECT_TRUE(choice.But_Select->isEnabled());
  EXPECT_FALSE(choice.But_OK->isEnabled());
  EXPECT_FALSE(choice.ChooseDocument(Root() + "/nobookmark.docx"));
  EXPECT_FALSE(choice.But_OK->isEnabled());
  EXPECT_EQ(Boxes.Texts().back(), "The document you have selected does not contain the bookmark placeholder called "
                                  "ListingFile. Please select another document.");
  EXPECT_TRUE(choice.ChooseDocument(Root() + "/withbookmark.docx"));
  EXPECT_TRUE(choice.But_OK->isEnabled());
  // A later refusal keeps the document shown before, and OK with it.
  EXPECT_FALSE(choice.ChooseDocument(Root() + "/nobookmark.docx"));
  EXPECT_EQ(choice.DocumentPath(), Root() + "/withbookmark.docx");
  EXPECT_TRUE(choice.But_OK->isEnabled());
  choice.But_OK->click();
  EXPECT_EQ(choice.result(), QDialog::Accepted);
}

} // namespace
