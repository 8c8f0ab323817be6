/*
 * Drives the printing form on a real diagram window and judges it by the PDF it writes: page
 * count, sheet proportions and text. The fixture supplies a user folder with a profile, a printer
 * service that prints to a file, and a recorder for message boxes. A typical test calls Setup with
 * an area, changes controls, calls StartButtonClick and only then reads the result and the file.
 * Two tests go around that path, one using the print job directly and one entering through the
 * application's print commands.
 */
#include "diagram/NetworkPrintingForm.h"

#include "diagram/FrameOps.h"
#include "diagram/Frm_PrintLegendDetails.h"
#include "diagram/NetworkPrinting.h"
#include "foundation/ConfigTable.h"
#include "foundation/ProgramSettings.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/StudyEntryPoints.h"
#include "tests/support/Controls.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PdfPrinterService.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// The diagram window's network printed through the printing form to a PDF file; the logged-on
// user's profile 1 holds the title block.
class NetworkPrintingFormTest : public OpenDiagramWindowTest {
protected:
  void SetUp() override {
    OpenDiagramWindowTest::SetUp();
    if (!PdfToolsAvailable())
      GTEST_SKIP() << "the PDF tools are not installed";
    // ProgramSettings outlives the fixture, so the folder is remembered before it is replaced and
    // put back in TearDown.
    FSavedUserFolder = ProgramSettings.UserFolder.Text();
    const QString folder = Root() + "/users/";
    QDir().mkpath(folder);
    ProgramSettings.UserFolder = folder;
    // The folder must exist before the table is created in it. The table is then opened through a
    // second TDatabase on the same folder, so both must name the same path.
    TDatabase(folder).CreateTable(UserTableName, UserTableSchema());
    TTable profiles{TDatabase(folder), QLatin1String(UserTableName)};
    profiles.Open();
    profiles.Append();
    profiles.FieldByName("PROFILE_NUMBER").SetAsInteger(1);
    profiles.FieldByName("USER_NAME").SetAsString("Supervisor");
    profiles.Post();
    Printer = std::make_unique<TPdfPrinterService>(Pdf());
  }
  // Undoes SetUp in reverse order: the printer service, then the user folder, and the window
  // fixture last.
  void TearDown() override {
    Printer.reset();
    ProgramSettings.UserFolder = FSavedUserFolder;
    OpenDiagramWindowTest::TearDown();
  }
  QString Pdf() const { return Root() + "/print.pdf"; }

  std::unique_ptr<TPdfPrinterService> Printer;
  // Created with the fixture, before SetUp runs, and it keeps adding to its list, so the counts in
  // a test are totals since the start and not per click.
  TRecordedMessageBoxes Boxes;

private:
  QString FSavedUserFolder;
};

} // namespace

TEST_F(NetworkPrintingFormTest, SmallFramedAreaPrintsOnOnePageWithPagesDisabled) {
  TNetworkPrintingForm form(Window);
  ASSERT_TRUE(form.Setup(*Window, false, {100, 90, 320, 220}));
  EXPECT_FALSE(form.PagesComboBox->isEnabled());
  EXPECT_FALSE(form.MultiPCheckBox->isEnabled());
  EXPECT_TRUE(form.MonoCheckBox->isChecked());
  // Qt lets code change a disabled combo box, so this puts a poster choice in place that the user
  // could not make. Printing must still give one page.
  form.PagesComboBox->setCurrentIndex(2);
  form.StartButtonClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(PdfPageSizes(Pdf()).size(), 1);
  EXPECT_EQ(form.Layout().PageCount, 1);
}

// Index 2 is a 2 x 2 poster on portrait sheets and index 5 a 2 x 4 poster, whose eight sheets are
// landscape although portrait is chosen.
TEST_F(NetworkPrintingFormTest, PostersTakeSheetsOfTheirOrientation) {
  const struct {
    int Index;
    int Pages;
    bool LandscapeSheets;
  } cases[] = {{0, 1, false}, {2, 4, false}, {5, 8, true}};
  for (const auto &c : cases) {
    // Without this, a run that printed nothing would be measured by the previous case's file.
    QFile::remove(Pdf());
    TNetworkPrintingForm form(Window);
    ASSERT_TRUE(form.Setup(*Window, true, {0, 0, 1630, 1130}));
    ASSERT_TRUE(form.PagesComboBox->isEnabled());
    form.PortraitButton->setChecked(true);
    form.PagesComboBox->setCurrentIndex(c.Index);
    EXPECT_EQ(form.MultiPCheckBox->isEnabled(), c.Index > 0);
    form.StartButtonClick();
    const QList<QSizeF> sizes = PdfPageSizes(Pdf());
    ASSERT_EQ(sizes.size(), c.Pages) << c.Index;
    for (const QSizeF &size : sizes)
      EXPECT_EQ(size.width() > size.height(), c.LandscapeSheets) << c.Index;
    // Pages of a poster are numbered; the title block is on the last sheet only.
    if (c.Pages > 1) {
      EXPECT_TRUE(PdfPageText(Pdf(), 2).contains(QStringLiteral("2")));
      EXPECT_FALSE(PdfPageText(Pdf(), 1).contains(GetMessageText(5, 6000, c.LandscapeSheets ? 111 : 111)));
    }
    // Stands outside the branch because a single sheet is also the last one, so the title block is
    // expected there too.
    EXPECT_TRUE(PdfPageText(Pdf(), c.Pages).contains(GetMessageText(5, 6000, 111)));
  }
}

TEST_F(NetworkPrintingFormTest, LegendFillsTheNetworkNameOnlyWhenPrinted) {
  TNetworkPrintingForm form(Window);
  ASSERT_TRUE(form.Setup(*Window, true, {0, 0, 1630, 1130}));
  TFrm_PrintLegendDetails &legend = *form.LegendDetails();
  // Defaults come first so that they cannot replace the drawing number typed afterwards.
  legend.But_DefaultsClick();
  legend.Ed_DrawingNumber->setText("DWG-42");
  form.StartButtonClick();
  // The setting keeps its placeholder, and the name is filled in only on the way to paper. Storing
  // the filled-in text would tie the title to this network when another one is printed.
  EXPECT_EQ(ProgramSettings.PrintTitle.Text(), "Network Name: [NetworkName]");
  const QString text = PdfText(Pdf());
  EXPECT_TRUE(text.contains("Network Name: " + Window->NetworkName())) << text;
  EXPECT_FALSE(text.contains("[NetworkName]"));
  EXPECT_TRUE(text.contains("DWG-42"));
}

TEST_F(NetworkPrintingFormTest, BorderOffTakesTheLegendAway) {
  TNetworkPrintingForm form(Window);
  ASSERT_TRUE(form.Setup(*Window, true, {0, 0, 1630, 1130}));
  form.Chk_IncludeBorder->setChecked(false);
  // setChecked does not emit Qt's clicked signal, so the click handler is called by hand after
  // each change.
  form.Chk_IncludeBorderClick();
  EXPECT_FALSE(form.Chk_IncludeLegend->isEnabled());
  EXPECT_FALSE(form.Chk_IncludeLegend->isChecked());
  form.Chk_IncludeBorder->setChecked(true);
  form.Chk_IncludeBorderClick();
  EXPECT_TRUE(form.Chk_IncludeLegend->isChecked());
}

TEST_F(NetworkPrintingFormTest, PrinterSetUpGoesThroughTheServiceAndOrientationFollows) {
  TNetworkPrintingForm form(Window);
  ASSERT_TRUE(form.Setup(*Window, true, {0, 0, 1630, 1130}));
  EXPECT_TRUE(form.PortraitButton->isChecked());
  // Switched on after Setup, so the mono box can only lose its tick if PrinterButtonClick asks the
  // printer again. The callback plays the user who picks landscape and accepts.
  Printer->Colour = true;
  Printer->Dialog = [](QPrinter &printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    return true;
  };
  form.PrinterButtonClick();
  EXPECT_EQ(Printer->SetupDialogs, 1);
  EXPECT_TRUE(form.LandScapeButton->isChecked());
  EXPECT_FALSE(form.MonoCheckBox->isChecked());
}

// Without a printer the diagram is printed to a PDF file the user names (in the documents
// folder by default), and the user is told where it went.
TEST_F(NetworkPrintingFormTest, NoPrinterPrintsToAPdfFile) {
  // Set before the form is built, so that the form finds no printer from the start. This alone
  // must not raise a message box.
  Printer->Available = false;
  TNetworkPrintingForm form(Window);
  ASSERT_TRUE(form.Setup(*Window, true, {0, 0, 1630, 1130}));
  EXPECT_TRUE(Boxes.Requests().empty());
  EXPECT_TRUE(form.Chk_PrintToPdf->isChecked());
  EXPECT_FALSE(form.Chk_PrintToPdf->isEnabled()) << "there is nothing else to print on";
  EXPECT_EQ(form.PdfFileName(), Root() + "/home/Documents/" + Window->NetworkName() + ".pdf");
  // A folder that does not exist makes the first attempt fail. The form must not be accepted, must
  // name the path in one message, and must remain usable for the second attempt below.
  form.Ed_PdfFileName->setText(Root() + "/no such folder/sheet");
  form.StartButtonClick();
  EXPECT_NE(form.result(), QDialog::Accepted);
  ASSERT_EQ(Boxes.Requests().size(), 1u);
  EXPECT_TRUE(Boxes.Requests()[0].Text.contains("no such folder")) << Boxes.Requests()[0].Text;
  // The name has no extension, and the file is expected as sheet.pdf, so the form adds it. The
  // second box recorded is the notice of where the file went.
  form.Ed_PdfFileName->setText(Root() + "/sheet");
  form.StartButtonClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(PdfPageSizes(Root() + "/sheet.pdf").size(), 1);
  ASSERT_EQ(Boxes.Requests().size(), 2u);
  EXPECT_TRUE(Boxes.Requests()[1].Text.endsWith(Root() + "/sheet.pdf")) << Boxes.Requests()[1].Text;
}

TEST_F(NetworkPrintingFormTest, WithAPrinterTheUserMayStillChooseAPdfFile) {
  TNetworkPrintingForm form(Window);
  ASSERT_TRUE(form.Setup(*Window, false, {100, 90, 320, 220}));
  EXPECT_TRUE(form.Chk_PrintToPdf->isEnabled());
  EXPECT_FALSE(form.Chk_PrintToPdf->isChecked());
  // With a printer present no file name is proposed, so the test has to give one after ticking the
  // box.
  EXPECT_TRUE(form.PdfFileName().isEmpty());
  form.Chk_PrintToPdf->setChecked(true);
  form.Ed_PdfFileName->setText(Root() + "/area.pdf");
  form.StartButtonClick();
  EXPECT_EQ(PdfPageSizes(Root() + "/area.pdf").size(), 1);
  EXPECT_FALSE(QFile::exists(Pdf())) << "the printer was not used";
}

// The layout is filled in by hand so that the join falls exactly inside the line. The line leaves
// sheet 1 at the bottom (side 3) and enters sheet 2 at the top (side 1). Both ends must carry the
// same label for a reader to match them, so after printing both pages the job holds one label, not
// two.
TEST_F(NetworkPrintingFormTest, SegmentCrossingTwoSheetsCarriesOneLabel) {
  // Line 1 runs from (600, 620) to (600, 660); the sheets meet at 640.
  TPrintLayout layout;
  layout.Page = {1000, 1400};
  layout.Margin = 10;
  layout.Across = 1;
  layout.Down = layout.PageCount = 2;
  layout.Pages[0].Diagram = {0, 0, 1000, 640};
  layout.Pages[1].Diagram = {0, 640, 1000, 1280};
  TNetwork &network = *Window->Network();
  const TNetworkDrawing drawing{*network.DrawRecords, *network.ViewingOptions, nullptr};
  TNetworkPrintOptions options;
  options.ConnectorLabels = true;
  TNetworkPrintJob job(drawing, Window->Headers(), Window->ProtLinks(), layout, options);
  QImage sheet(layout.Page, QImage::Format_RGB32);
  // Declared after the image so that it is destroyed first; a QPainter must not outlive the device
  // it paints on.
  QPainter canvas(&sheet);
  const std::vector<TPageCrossingRec> first = job.PageCrossings(1), second = job.PageCrossings(2);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0].Side, 3);
  EXPECT_EQ(second[0].Side, 1);
  job.PrintConnectorLabels(canvas, 1);
  job.PrintConnectorLabels(canvas, 2);
  EXPECT_EQ(job.Labels().Count(), 1);
}

TEST_F(NetworkPrintingFormTest, PrintCommandsReachTheForm) {
  // The print command and the frame's print are wired to the printing form, with or without
  // a printer.
  Printer->Available = false;
  QStringList captions;
  // Answers each modal dialog as it opens, which would otherwise wait for a user, and notes its
  // title while it still exists.
  TModalDialogAnswerer answerer([&captions](QDialog &dialog) { captions << dialog.windowTitle(); });
  ASSERT_NE(FindStudyEntryPoint("PrintWholeDiagram"), nullptr);
  (*FindStudyEntryPoint("PrintWholeDiagram"))(*Window, 0, 0);
  ASSERT_TRUE(FrameOpsHooks().PrintArea);
  FrameOpsHooks().PrintArea(*Window, QRect(0, 0, 100, 100));
  EXPECT_EQ(answerer.Seen, QStringList({"NetworkPrintingForm", "NetworkPrintingForm"}));
  // Both routes open the same form, so only the title tells them apart: message 28 for the whole
  // diagram, 29 for a framed area.
  EXPECT_EQ(captions, QStringList({GetMessageText(5, 6000, 28), GetMessageText(5, 6000, 29)}));
  EXPECT_TRUE(Boxes.Requests().empty());
}
