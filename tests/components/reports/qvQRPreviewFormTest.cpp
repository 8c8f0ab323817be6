#include "components/reports/qvQRPreviewForm.h"
#include "components/ValidatedEdits.h"
#include "components/reports/FrmPdfSave.h"
#include "platform/base/Folders.h"
#include "platform/reports/QRPreview.h"
#include "platform/reports/QRPrinter.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class qvQRPreviewFormTest : public TempEnvTest {
protected:
  // Closed previews free themselves once the events are processed.
  void TearDown() override {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TempEnvTest::TearDown();
  }
  // A report of one detail band per page.
  void Generate(int pages) {
    Report.Landscape = false;
    if (!Detail)
      Detail = new TQRBand(rbDetail, 700, &Report);
    int fed = 0;
    Report.OnNeedData = [pages, fed](QObject *, bool &more) mutable { more = fed++ < pages; };
    Report.Prepare();
  }
  std::unique_ptr<TFrm_qvQRPreview> PreviewOf(int pages) {
    auto preview = std::make_unique<TFrm_qvQRPreview>(nullptr, Report.QRPrinter());
    preview->setAttribute(Qt::WA_DeleteOnClose, false);
    Generate(pages);
    return preview;
  }
  static bool Shown(QWidget *w) { return !w->isHidden(); }

  TQuickRep Report;
  TQRBand *Detail = nullptr;
};

TEST_F(qvQRPreviewFormTest, OnePageHidesThePageControlsOnceFinished) {
  const auto preview = PreviewOf(1);
  for (QWidget *w : std::initializer_list<QWidget *>{preview->btnFirst, preview->btnPrev, preview->btnNext, preview->btnLast,
                                                     preview->Ed_PageNumber, preview->Lab_Page, preview->Lab_NumPages})
    EXPECT_FALSE(Shown(w)) << w->objectName();
  EXPECT_TRUE(preview->SBut_Print->isEnabled());
  EXPECT_TRUE(preview->Ed_Zoom->isEnabled());
  EXPECT_FALSE(Shown(preview->ProgressBar1));
  EXPECT_EQ(preview->windowTitle(), "Report Preview");
}

TEST_F(qvQRPreviewFormTest, PagesAreSteppedWithTheButtonsEnabledAtEachEnd) {
  const auto preview = PreviewOf(3);
  EXPECT_EQ(preview->Lab_NumPages->text(), "of 3");
  struct Step {
    QToolButton *Button;
    int Page;
    bool FirstEnabled, LastEnabled;
  };
  const Step steps[] = {{nullptr, 1, false, true},
                        {preview->btnNext, 2, true, true},
                        {preview->btnLast, 3, true, false},
                        {preview->btnPrev, 2, true, true},
                        {preview->btnFirst, 1, false, true}};
  for (const Step &s : steps) {
    if (s.Button)
      s.Button->click();
    EXPECT_EQ(preview->Ed_PageNumber->text(), QString::number(s.Page));
    EXPECT_EQ(preview->QRPreview1->PageNumber(), s.Page);
    EXPECT_EQ(preview->btnFirst->isEnabled(), s.FirstEnabled);
    EXPECT_EQ(preview->btnPrev->isEnabled(), s.FirstEnabled);
    EXPECT_EQ(preview->btnNext->isEnabled(), s.LastEnabled);
    EXPECT_EQ(preview->btnLast->isEnabled(), s.LastEnabled);
  }
}

TEST_F(qvQRPreviewFormTest, ZoomStepsAndTheirStop) {
  const auto preview = PreviewOf(1);
  struct Case {
    int From;
    QToolButton *Button;
    int To;
  };
  const Case cases[] = {{20, preview->SBut_ZoomOut, 10},  {19, preview->SBut_ZoomOut, 19},
                        {10, preview->SBut_ZoomOut, 10},  {500, preview->SBut_ZoomIn, 510},
                        {37, preview->SBut_Zoom1to1, 100}};
  for (const Case &c : cases) {
    preview->Ed_Zoom->SetValue(c.From);
    c.Button->click();
    EXPECT_EQ(preview->Ed_Zoom->Value(), c.To) << c.From;
    EXPECT_EQ(preview->QRPreview1->Zoom(), c.To) << c.From;
  }
  EXPECT_EQ(preview->SBut_ZoomIn->toolTip(), "Zoom In");
  EXPECT_EQ(preview->SBut_ZoomOut->toolTip(), "Zoom Out");
}

TEST_F(qvQRPreviewFormTest, CaptionFollowsTheGenerationStatus) {
  Report.ReportTitle = "Print Preview - Busbars";
  Report.QRPrinter()->Title = Report.ReportTitle;
  TFrm_qvQRPreview preview(nullptr, Report.QRPrinter());
  preview.setAttribute(Qt::WA_DeleteOnClose, false);
  QStringList captions;
  QObject::connect(Report.QRPrinter(), &TQRPrinter::PageAvailable, [&](int) { captions << preview.windowTitle(); });
  Generate(1);
  ASSERT_EQ(captions.size(), 2);
  EXPECT_EQ(captions[0], "Print Preview - Busbars **** PLEASE WAIT - LOADING ****");
  EXPECT_EQ(captions[1], "Print Preview - Busbars");
}

TEST_F(qvQRPreviewFormTest, PreviewOverAModalDialogDisablesOnlyThatDialog) {
  QWidget mainWindow;
  mainWindow.show();
  QWidget disabledBefore;
  disabledBefore.setEnabled(false);
  disabledBefore.show();
  QDialog dialog(&mainWindow);
  bool dialogDisabled = false, mainEnabled = false;
  QTimer::singleShot(0, [&] {
    QWidget *window = TqvQRPreviewInterface().Show(Report.QRPrinter());
    dialogDisabled = !dialog.isEnabled();
    mainEnabled = mainWindow.isEnabled();
    window->close();
    dialog.reject();
  });
  dialog.exec();
  EXPECT_TRUE(dialogDisabled);
  EXPECT_TRUE(mainEnabled);
  EXPECT_TRUE(dialog.isEnabled());
  EXPECT_FALSE(disabledBefore.isEnabled());
}

TEST_F(qvQRPreviewFormTest, PreviewWithoutModalDialogDisablesTheEnabledWindowsUntilClosed) {
  QWidget mainWindow, disabledBefore;
  mainWindow.show();
  disabledBefore.setEnabled(false);
  disabledBefore.show();
  QWidget *window = TqvQRPreviewInterface().Show(Report.QRPrinter());
  EXPECT_FALSE(mainWindow.isEnabled());
  window->close();
  EXPECT_TRUE(mainWindow.isEnabled());
  EXPECT_FALSE(disabledBefore.isEnabled());
}

TEST_F(qvQRPreviewFormTest, PdfButtonProposesTheReportNameOrPdfPrint) {
  TRecordedMessageBoxes boxes;
  const auto preview = PreviewOf(2);
  struct Case {
    QString ReportName, FileName;
  };
  for (const Case &c : {Case{QString(), "PdfPrint.pdf"}, Case{"Cable Schedule", "Cable Schedule.pdf"}}) {
    SetCurrentReportForm(nullptr, c.ReportName);
    QString proposed;
    QTimer::singleShot(0, [&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TFrm_PdfSave *>(w)) {
          proposed = form->GetFileName();
          form->Cbo_PostSaveAction->setCurrentIndex(psaNothing);
          form->But_OK->click();
        }
    });
    preview->But_Pdf->click();
    const QString expected = Root() + "/home/Documents/" + c.FileName;
    EXPECT_EQ(proposed, expected);
    ASSERT_TRUE(QFileInfo::exists(expected));
    if (PdfToolsAvailable()) {
      EXPECT_EQ(PdfInfoValue(expected, "Pages"), "2");
      EXPECT_TRUE(PdfInfoValue(expected, "Page size").startsWith("595 x 842 pts"));
    }
  }
}

TEST(PdfWriterTest, MetafilePageTakesThePictureSizeInPoints) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  QPicture picture;
  const double dpi = picture.logicalDpiX();
  {
    QPainter painter(&picture);
    painter.drawRect(QRectF(0, 0, 2 * dpi - 1, dpi - 1)); // two inches by one
  }
  picture.setBoundingRect(QRect(0, 0, qRound(2 * dpi), qRound(dpi)));
  QTemporaryDir dir;
  SaveMetafileAsPdf(picture, dir.filePath("graph.pdf"));
  EXPECT_TRUE(PdfInfoValue(dir.filePath("graph.pdf"), "Page size").startsWith("144 x 72 pts"));
}

} // namespace
