#include "diagram/Frm_PrintLegendDetails.h"
#include "diagram/NetworkPrintingForm.h"

#include "tests/support/PdfPrinterService.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using SampleNetworkPrintTest = SampleProgramTest;

// The pictures of the pages go beside the build's programs, for a person to look at.
QString RendersFolder() { return QCoreApplication::applicationDirPath() + "/../renders"; }

// The share of a picture's pixels that are not white.
double InkShare(const QImage &picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  qint64 ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      ink += qGray(row[x]) < 200 ? 1 : 0;
  }
  return double(ink) / (double(image.width()) * image.height());
}

} // namespace

TEST_F(SampleNetworkPrintTest, SamplePrintsOnOnePageAndAsATwoByTwoPoster) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "the PDF tools are not installed";
  TRecordedMessageBoxes boxes;
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  const struct {
    const char *Name;
    int PagesIndex;
    int Pages;
  } cases[] = {{"sample-one-page", 0, 1}, {"sample-poster-2x2", 2, 4}};
  for (const auto &c : cases) {
    const QString pdf = Root() + "/" + c.Name + ".pdf";
    TPdfPrinterService printer(pdf);
    TNetworkPrintingForm form(window);
    ASSERT_TRUE(form.Setup(*window, true, {0, 0, window->Network()->Extent.x(), window->Network()->Extent.y()}));
    form.PortraitButton->setChecked(true);
    form.PagesComboBox->setCurrentIndex(c.PagesIndex);
    form.MultiPCheckBox->setChecked(true);
    form.Chk_IncludeBorder->setChecked(true);
    form.Chk_IncludeBorderClick();
    form.LegendDetails()->But_DefaultsClick();
    form.StartButtonClick();
    ASSERT_EQ(form.result(), QDialog::Accepted) << c.Name;
    ASSERT_EQ(PdfPageSizes(pdf).size(), c.Pages) << c.Name;
    const QString last = PdfPageText(pdf, c.Pages);
    EXPECT_TRUE(last.contains("Network Name: " + window->NetworkName())) << last;
    for (const QString &name : QDir(RendersFolder()).entryList({QString(c.Name) + "-*.png"}))
      QFile::remove(RendersFolder() + "/" + name);
    const QStringList pictures = RenderPdfPages(pdf, RendersFolder() + "/" + c.Name, 60);
    ASSERT_EQ(pictures.size(), c.Pages) << c.Name;
    // Every sheet carries the drawing or its border; none comes out blank.
    for (const QString &picture : pictures)
      EXPECT_GT(InkShare(QImage(picture)), 0.001) << picture.toStdString();
  }
  EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().Text;
}
