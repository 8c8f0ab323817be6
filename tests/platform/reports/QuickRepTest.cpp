#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PdfTools.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <QPainter>
#include <QPicture>
#include <QRawFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct TPrintedBand {
  QString Name;
  int Page;
  double Top;
  bool operator==(const TPrintedBand &) const = default;
};

// A report on an A4 page with half-inch margins (body 36 to 806 points) whose bands record
// where they print.
class QuickRepTest : public ::testing::Test {
protected:
  TQRBand &AddBand(TQRBandType type, double height, const QString &name) {
    auto *band = new TQRBand(type, height, &Report);
    band->setObjectName(name);
    band->OnPrint = [this, name](QPainter &, const QRectF &r) {
      Printed.push_back({name, Report.QRPrinter()->PageCount() + 1, r.top()});
    };
    return *band;
  }
  // Feeds count records, naming each record in the detail's label.
  void FeedRecords(int count) {
    Report.OnNeedData = [this, count](QObject *, bool &more) {
      more = Next < count;
      if (more)
        Current = Next++;
    };
  }
  std::vector<TPrintedBand> PrintedOf(const QString &name) const {
    std::vector<TPrintedBand> result;
    for (const TPrintedBand &b : Printed)
      if (b.Name == name)
        result.push_back(b);
    return result;
  }

  TQuickRep Report;
  std::vector<TPrintedBand> Printed;
  int Next = 0;
  int Current = -1;
};

TEST_F(QuickRepTest, BandsFlowOverPagesWithHeadersAndFooters) {
  AddBand(rbTitle, 50, "title");
  AddBand(rbColumnHeader, 20, "header");
  AddBand(rbDetail, 100, "detail");
  AddBand(rbSummary, 40, "summary");
  AddBand(rbPageFooter, 30, "footer");
  FeedRecords(15);
  Report.Prepare();

  // Details stop where the next would cross the footer (806 - 30 = 776).
  ASSERT_EQ(Report.QRPrinter()->PageCount(), 3);
  EXPECT_EQ(PrintedOf("title"), (std::vector<TPrintedBand>{{"title", 1, 36}}));
  EXPECT_EQ(PrintedOf("header"),
            (std::vector<TPrintedBand>{{"header", 1, 86}, {"header", 2, 36}, {"header", 3, 36}}));
  const std::vector<TPrintedBand> details = PrintedOf("detail");
  ASSERT_EQ(details.size(), 15u);
  EXPECT_EQ(details[0], (TPrintedBand{"detail", 1, 106}));
  EXPECT_EQ(details[5], (TPrintedBand{"detail", 1, 606}));
  EXPECT_EQ(details[6], (TPrintedBand{"detail", 2, 56}));
  EXPECT_EQ(details[12], (TPrintedBand{"detail", 2, 656}));
  EXPECT_EQ(details[13], (TPrintedBand{"detail", 3, 56}));
  EXPECT_EQ(PrintedOf("summary"), (std::vector<TPrintedBand>{{"summary", 3, 256}}));
  EXPECT_EQ(PrintedOf("footer"),
            (std::vector<TPrintedBand>{{"footer", 1, 776}, {"footer", 2, 776}, {"footer", 3, 776}}));
}

TEST_F(QuickRepTest, GroupHeadersChildBandsAndVetoedBands) {
  TQRBand &group = AddBand(rbGroupHeader, 10, "group");
  group.GroupExpression = [this] { return QString::number(Current / 3); };
  TQRBand &detail = AddBand(rbDetail, 10, "detail");
  detail.BeforePrint = [this](TQRBand &, bool &print) { print = Current != 4; };
  TQRBand &child = AddBand(rbChild, 5, "child");
  child.ParentBand = &detail;
  FeedRecords(7);
  Report.Prepare();

  EXPECT_EQ(PrintedOf("group").size(), 3u); // records 0-2, 3-5, 6
  EXPECT_EQ(PrintedOf("detail").size(), 6u);
  EXPECT_EQ(PrintedOf("child").size(), 6u); // a vetoed band takes its child band with it
  // Each child band follows its band directly.
  for (size_t i = 0; i + 1 < Printed.size(); ++i)
    if (Printed[i].Name == "detail")
      EXPECT_EQ(Printed[i + 1], (TPrintedBand{"child", Printed[i].Page, Printed[i].Top + 10}));
}

TEST_F(QuickRepTest, PageFootersAreAskedOnEveryPageAndKeepTheirPlace) {
  AddBand(rbDetail, 300, "detail"); // two to a page
  TQRBand &pageNumber = AddBand(rbPageFooter, 20, "page number");
  AddBand(rbPageFooter, 10, "last line");
  std::vector<int> asked;
  pageNumber.BeforePrint = [&](TQRBand &, bool &print) {
    asked.push_back(Report.QRPrinter()->PageCount() + 1);
    print = asked.size() != 2;
  };
  FeedRecords(5);
  Report.Prepare();
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(PrintedOf("page number"), (std::vector<TPrintedBand>{{"page number", 1, 776}, {"page number", 3, 776}}));
  EXPECT_EQ(PrintedOf("last line").at(1), (TPrintedBand{"last line", 2, 796}));
}

// Two columns 100 points apart on the 523-point body: the details run down the first column,
// then down the second, and only then onto a new page; the title and the footer span the page.
TEST_F(QuickRepTest, DetailsRunDownEachColumnThenAcross) {
  Report.Columns = 2;
  Report.ColumnSpace = 100;
  AddBand(rbTitle, 70, "title");
  TQRBand &detail = AddBand(rbDetail, 350, "detail"); // two to a column below the title
  AddBand(rbPageFooter, 0, "footer");
  std::vector<std::pair<double, double>> places; // left and width of each detail
  std::vector<double> spans;
  detail.OnPrint = [&](QPainter &, const QRectF &r) {
    places.emplace_back(r.left(), r.width());
    Printed.push_back({"detail", Report.QRPrinter()->PageCount() + 1, r.top()});
  };
  for (TQRBand *band : Report.findChildren<TQRBand *>())
    if (band->BandType != rbDetail)
      band->OnPrint = [&spans](QPainter &, const QRectF &r) { spans.push_back(r.width()); };
  FeedRecords(5);
  Report.Prepare();

  ASSERT_EQ(Report.QRPrinter()->PageCount(), 2);
  const std::vector<TPrintedBand> details = PrintedOf("detail");
  ASSERT_EQ(details.size(), 5u);
  const std::vector<TPrintedBand> expected = {
      {"detail", 1, 106}, {"detail", 1, 456}, {"detail", 1, 106}, {"detail", 1, 456}, {"detail", 2, 36}};
  EXPECT_EQ(details, expected);
  const double column = (523 - 100) / 2.0;
  const std::vector<std::pair<double, double>> lefts = {
      {36, column}, {36, column}, {36 + column + 100, column}, {36 + column + 100, column}, {36, column}};
  EXPECT_EQ(places, lefts);
  EXPECT_EQ(spans, (std::vector<double>{523, 523, 523})); // the title, then a footer a page
}

TEST_F(QuickRepTest, ReportWithoutDataOrVetoedByBeforePrint) {
  AddBand(rbTitle, 50, "title");
  AddBand(rbDetail, 10, "detail");
  Report.Prepare(); // no need-data handler: no detail band
  EXPECT_EQ(Report.QRPrinter()->PageCount(), 1);
  EXPECT_TRUE(PrintedOf("detail").empty());

  Report.BeforePrint = [](TQuickRep &, bool &print) { print = false; };
  Report.Prepare();
  EXPECT_EQ(Report.QRPrinter()->PageCount(), 0);
  EXPECT_EQ(Report.QRPrinter()->Status(), mpFinished);
}

// A report that fails while its pages are made ends its preview with the failure, and the
// preview window goes with it.
TEST_F(QuickRepTest, AReportFailingInItsPreviewLeavesNoWindow) {
  AddBand(rbDetail, 10, "detail");
  Report.OnNeedData = [](QObject *, bool &) { throw std::runtime_error("no data"); };
  const auto shown = [] {
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
      count += w->isVisible() ? 1 : 0;
    return count;
  };
  const int before = shown();
  EXPECT_THROW(Report.ShowPreview(), std::runtime_error);
  EXPECT_EQ(shown(), before);
}

TEST_F(QuickRepTest, StatusAndPageEventsDuringGeneration) {
  TQRPrinter &printer = *Report.QRPrinter();
  EXPECT_EQ(printer.Status(), mpReady);
  AddBand(rbDetail, 300, "detail"); // two to a page
  std::vector<TQRPrinterStatus> seen;
  QObject::connect(&printer, &TQRPrinter::PageAvailable, [&](int) { seen.push_back(printer.Status()); });
  Report.BeforePrint = [&](TQuickRep &, bool &) { seen.push_back(printer.Status()); };
  FeedRecords(3);
  Report.Prepare();
  // before print, pages 1 and 2 while busy, then the finished notice
  EXPECT_EQ(seen, (std::vector<TQRPrinterStatus>{mpBusy, mpBusy, mpBusy, mpFinished}));
  EXPECT_EQ(printer.PageCount(), 2);
  EXPECT_THROW(printer.Page(3), EQRPrinter);
}

TEST_F(QuickRepTest, BandTallerThanAPageStillEnds) {
  AddBand(rbDetail, 2000, "detail");
  FeedRecords(2);
  Report.Prepare();
  EXPECT_EQ(Report.QRPrinter()->PageCount(), 2);
}

TEST_F(QuickRepTest, PdfHoldsEveryPageAtThePageSizeWithTheTexts) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  auto *band = new TQRBand(rbDetail, 300, &Report); // two to a page
  auto *label = new TQRLabel(band);
  label->Geometry = QRectF(0, 0, 300, 20);
  auto *mark = new TQRLabel(band);
  mark->Geometry = QRectF(364, 280, 100, 20);
  mark->Caption = QStringLiteral("MARK");
  Report.OnNeedData = [&](QObject *, bool &more) {
    more = Next < 3;
    label->Caption = QString("Record number %1").arg(++Next);
  };
  Report.Prepare();
  QTemporaryDir dir;
  const QString file = dir.filePath("report.pdf");
  Report.QRPrinter()->SaveAsPdf(file);

  EXPECT_EQ(PdfInfoValue(file, "Pages"), "2");
  EXPECT_TRUE(PdfInfoValue(file, "Page size").startsWith("595 x 842 pts")) << PdfInfoValue(file, "Page size");
  const QString text = PdfText(file);
  for (const char *record : {"Record number 1", "Record number 2", "Record number 3"})
    EXPECT_TRUE(text.contains(record)) << record;
  EXPECT_LT(text.indexOf("Record number 2"), text.indexOf("\f")); // two records on the first page
  // Each point of the report is a point of the page: the mark stands 364 points right of the
  // 36-point margin.
  const QList<double> marks = PdfWordLefts(file, "MARK");
  ASSERT_EQ(marks.size(), 3);
  EXPECT_NEAR(marks[0], 400, 0.5);
}

// Saved straight as a PDF, a report gives the PDF its kept pages give: the same pages, texts
// in the same places (centred, right-aligned, shrunk and wrapped as in the preview), and each
// page starting from a fresh painter's state though the page before it changed the brush. No
// page is kept to show again.
TEST_F(QuickRepTest, APdfSavedStraightIsThePdfOfTheKeptPages) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  auto *band = new TQRBand(rbDetail, 300, &Report); // two to a page
  auto *label = new TQRLabel(band);
  label->Geometry = QRectF(0, 0, 300, 20);
  label->Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
  auto *narrow = new TQRLabel(band);
  narrow->Geometry = QRectF(0, 40, 60, 14);
  narrow->Caption = QStringLiteral("A caption wider than its box");
  narrow->ShrinkToFit = true;
  auto *wrapped = new TQRLabel(band);
  wrapped->Geometry = QRectF(300, 40, 120, 60);
  wrapped->WordWrap = true;
  wrapped->Alignment = Qt::AlignRight | Qt::AlignTop;
  wrapped->Caption = QStringLiteral("Words that wrap over three lines of a narrow box");
  auto *footerBand = new TQRBand(rbPageFooter, 20, &Report);
  auto *footer = new TQRLabel(footerBand);
  footer->Geometry = QRectF(0, 0, 520, 20);
  footer->Alignment = Qt::AlignRight | Qt::AlignVCenter;
  footerBand->BeforePrint = [this, footer](TQRBand &, bool &) {
    footer->Caption = QString("Page %1").arg(Report.QRPrinter()->PageCount() + 1);
  };
  // Each footer draws a box with the brush it is given, then leaves a red one behind.
  footerBand->OnPrint = [](QPainter &painter, const QRectF &r) {
    painter.drawRect(QRectF(r.left(), r.top(), 100, 18));
    painter.setBrush(Qt::red);
  };
  Report.OnNeedData = [&](QObject *, bool &more) {
    more = Next < 3;
    label->Caption = QString("Record number %1").arg(++Next);
  };
  QTemporaryDir dir;
  const QString straight = dir.filePath("straight.pdf"), kept = dir.filePath("kept.pdf");
  Report.SaveAsPdf(straight);
  EXPECT_EQ(Report.QRPrinter()->PageCount(), 2);
  EXPECT_THROW(Report.QRPrinter()->Page(1), EQRPrinter);
  Next = 0;
  Report.Prepare();
  Report.QRPrinter()->SaveAsPdf(kept);

  EXPECT_EQ(PdfInfoValue(straight, "Pages"), "2");
  EXPECT_EQ(PdfInfoValue(straight, "Page size"), PdfInfoValue(kept, "Page size"));
  EXPECT_EQ(PdfText(straight), PdfText(kept));
  // Lines break and align alike; the recorded pages place a line's baseline again when played,
  // which moves it by up to half a point.
  for (const char *word : {"number", "caption", "three", "narrow", "Page"}) {
    const QList<QRectF> a = PdfWordBoxes(straight, word), b = PdfWordBoxes(kept, word);
    ASSERT_EQ(a.size(), b.size()) << word;
    ASSERT_FALSE(a.isEmpty()) << word;
    for (qsizetype i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(a[i].left(), b[i].left(), 0.01) << word << " " << i;
      EXPECT_NEAR(a[i].width(), b[i].width(), 0.01) << word << " " << i;
      EXPECT_NEAR(a[i].height(), b[i].height(), 0.01) << word << " " << i;
      EXPECT_NEAR(a[i].top(), b[i].top(), 0.51) << word << " " << i;
    }
  }
  // The second page's footer box is drawn with a fresh painter's empty brush.
  for (const QString &file : {straight, kept}) {
    const QStringList pages = RenderPdfPages(file, file + "-page", 72);
    ASSERT_EQ(pages.size(), 2);
    const QImage second(pages[1]);
    int red = 0;
    for (int row = 0; row < second.height(); ++row)
      for (int column = 0; column < second.width(); ++column)
        red += qRed(second.pixel(column, row)) > 200 && qGreen(second.pixel(column, row)) < 80;
    EXPECT_EQ(red, 0) << file.toStdString();
  }
}

// A report is laid out in points, and a label's font asked in points prints at that size: a
// word's box on the PDF page is as tall as the font's ascent and descent at that many points,
// whether the PDF is written straight or from the kept pages (which the preview and the
// printer play).
TEST_F(QuickRepTest, LabelsPrintAtThePointSizeTheyAsk) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  auto *band = new TQRBand(rbTitle, 200, &Report);
  const struct {
    const char *Word;
    double Points;
  } sizes[] = {{"SMALL", 8}, {"BODY", 10}, {"TITLE", 36}};
  double top = 0;
  for (const auto &s : sizes) {
    auto *label = new TQRLabel(band);
    label->Geometry = QRectF(0, top, 400, 2 * s.Points);
    label->Font = QFont(QStringLiteral("DejaVu Sans"));
    label->Font.setPointSizeF(s.Points);
    label->Caption = QString::fromLatin1(s.Word);
    top += 2 * s.Points;
  }
  QTemporaryDir dir;
  const QString straight = dir.filePath("straight.pdf"), kept = dir.filePath("kept.pdf");
  Report.SaveAsPdf(straight);
  Report.Prepare();
  Report.QRPrinter()->SaveAsPdf(kept);
  for (const QString &file : {straight, kept}) {
    for (const auto &s : sizes) {
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setPixelSize(qRound(s.Points));
      const QRawFont raw = QRawFont::fromFont(font);
      const double expected = raw.ascent() + raw.descent();
      const QList<QRectF> boxes = PdfWordBoxes(file, QString::fromLatin1(s.Word));
      ASSERT_EQ(boxes.size(), 1) << s.Word << " in " << file.toStdString();
      EXPECT_NEAR(boxes[0].height(), expected, 0.02 * expected) << s.Word << " in " << file.toStdString();
    }
  }
}

TEST_F(QuickRepTest, LandscapeSwapsThePage) {
  Report.Landscape = true;
  EXPECT_EQ(Report.PageSizePoints().toSize(), QSize(842, 595));
}

// A document for a file writes its pages as they come and puts the file in place only when
// saved: a document that cannot be made, or is cut short by a full disk, or is dropped, leaves
// the file as it was.
TEST(PdfDocumentTest, ADocumentForAFileReplacesItOnlyWhenSaved) {
  QTemporaryDir dir;
  const QString file = dir.filePath("report.pdf");
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old report");
  }
  const auto contents = [&file] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const auto pages = [](TPdfDocument &document, int count) {
    for (int page = 0; page < count; ++page)
      document.AddPage(QSizeF(595, 842)).drawText(QPointF(40, 40), QString("Page %1 of many").arg(page + 1));
  };
  EXPECT_THROW(TPdfDocument(72, dir.filePath("missing/folder/x.pdf")), EQRPrinter);
  {
    TPdfDocument dropped(72, file);
    pages(dropped, 3);
  }
  EXPECT_EQ(contents(), "old report");
  {
    const TFileSizeLimit limit(4096);
    TPdfDocument cut(72, file);
    pages(cut, 200);
    EXPECT_THROW(cut.Save(), EQRPrinter);
  }
  EXPECT_EQ(contents(), "old report");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.pdf"}) << "no temporary file left";
  TPdfDocument document(72, file);
  EXPECT_THROW(document.Bytes(), EQRPrinter);
  pages(document, 3);
  EXPECT_EQ(contents(), "old report");
  document.Save();
  EXPECT_TRUE(contents().startsWith("%PDF"));
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  EXPECT_EQ(PdfInfoValue(file, "Pages"), "3");
  EXPECT_TRUE(PdfText(file).contains("Page 3 of many"));
}

TEST(PdfDocumentTest, PagesOfTheirOwnSizesAndWriteErrors) {
  TPdfDocument doc;
  EXPECT_THROW(doc.Bytes(), EQRPrinter);
  doc.AddPage(QSizeF(200, 100)).drawLine(0, 0, 200, 100);
  doc.AddPage(QSizeF(100, 300));
  QTemporaryDir dir;
  EXPECT_THROW(doc.SaveToFile(dir.filePath("missing/folder/x.pdf")), EQRPrinter);
  const QString file = dir.filePath("two.pdf");
  doc.SaveToFile(file);
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  EXPECT_EQ(PdfInfoValue(file, "Pages"), "2");
  EXPECT_TRUE(PdfInfoValue(file, "Page size").startsWith("200 x 100 pts"));
}

} // namespace
