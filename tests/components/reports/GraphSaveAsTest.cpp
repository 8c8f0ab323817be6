#include "components/reports/GraphSaveAs.h"
#include "components/pictures/BitmapSizeForm.h"
#include "components/pictures/ImageRoutines.h"
#include "components/pictures/qvMetafile.h"
#include "components/reports/FrmPdfSave.h"
#include "platform/base/Folders.h"
#include "tests/components/reports/GraphSaveAsForms.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordedTrace.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A drawing call as the graph windows receive it.
struct TGraphCall {
  QString Routine;
  QRect Rect;
  bool operator==(const TGraphCall &) const = default;
};

class GraphSaveAsTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Register(gwTransientStability, "TTestGraphForm");
    Register(gwHarmonicImpedance, "TTestImpedanceGraphForm");
    Register(gwHarmonicSurveyReport, "TTestSurveyReportForm");
    Register(gwHarmonicProfile, "TTestGraphForm");
  }
  void TearDown() override {
    for (TGraphWindow w : {gwTransientStability, gwHarmonicImpedance, gwHarmonicSurveyReport, gwHarmonicProfile})
      UnregisterGraphDrawing(w);
    TempEnvTest::TearDown();
  }
  void Register(TGraphWindow window, const QString &formClass) {
    RegisterGraphDrawing(
        window, formClass,
        [this](QWidget &, QPainter &canvas, bool blackAndWhite, double, const QRect &r) {
          Calls.push_back({"graph", r});
          GraphInBlackAndWhite = blackAndWhite;
          canvas.fillRect(r.adjusted(10, 10, -10, -10), Qt::red);
        },
        [this](QWidget &, QPainter &, bool, double, const QRect &r) { Calls.push_back({"legend", r}); });
  }
  static std::pair<int, int> Rows(const QRect &r) { return {r.top(), r.top() + r.height()}; }

  std::vector<TGraphCall> Calls;
  bool GraphInBlackAndWhite = false;
  TTestGraphForm GraphForm;
  TTestImpedanceGraphForm ImpedanceForm;
  TTestSurveyReportForm SurveyForm;
};

TEST_F(GraphSaveAsTest, GraphAndLegendShareThePageByTheWindowsFraction) {
  struct Case {
    QWidget *Form;
    int Kind;
    std::pair<int, int> GraphRows, LegendRows;
  };
  // The graph's bottom is round(fraction x 1096) + 2.
  const Case cases[] = {
      {&GraphForm, 4, {2, 791}, {791, 1098}},     // 0.72
      {&ImpedanceForm, 6, {2, 901}, {901, 1098}}, // 0.82
      {&SurveyForm, 6, {2, 966}, {966, 1098}},    // 0.88
  };
  for (const Case &c : cases) {
    const TGraphSaveAs graph(*c.Form, c.Kind, true);
    EXPECT_EQ(Rows(graph.GraphRect()), c.GraphRows) << c.Kind;
    EXPECT_EQ(Rows(graph.LegendRect()), c.LegendRows) << c.Kind;
    EXPECT_EQ(graph.GraphRect().left(), 2);
    EXPECT_EQ(graph.GraphRect().left() + graph.GraphRect().width(), 798);
  }
  Calls.clear();
  TGraphSaveAs(GraphForm, 4, true).Page(false);
  EXPECT_EQ(Calls, (std::vector<TGraphCall>{{"graph", QRect(2, 2, 796, 789)}, {"legend", QRect(2, 791, 796, 307)}}));
}

TEST_F(GraphSaveAsTest, ProfileGraphNeverDrawsALegendAndKeepsClearOfTheFrame) {
  const TGraphSaveAs graph(GraphForm, 8, true);
  EXPECT_FALSE(graph.DrawsLegend());
  EXPECT_EQ(Rows(graph.GraphRect()), std::make_pair(2, 1098));
  graph.Page(false);
  EXPECT_EQ(Calls, (std::vector<TGraphCall>{{"graph", QRect(4, 4, 792, 1092)}}));

  Calls.clear();
  TGraphSaveAs(GraphForm, 4, false).Page(false);
  EXPECT_EQ(Calls, (std::vector<TGraphCall>{{"graph", QRect(2, 2, 796, 1096)}}));
}

TEST_F(GraphSaveAsTest, KindsWithoutARegisteredWindowAreRefused) {
  EXPECT_THROW(TGraphSaveAs(GraphForm, 6, true), Exception); // kind 6 of another class
  EXPECT_THROW(TGraphSaveAs(GraphForm, 99, true), Exception);
  EXPECT_THROW(TGraphSaveAs(GraphForm, 5, true), Exception);
}

TEST_F(GraphSaveAsTest, CopyToCanvasStretchesThePageByTheScale) {
  TRecordedTrace trace;
  QImage target(400, 550, QImage::Format_RGB32);
  target.fill(Qt::white);
  {
    QPainter painter(&target);
    TGraphSaveAs(GraphForm, 4, true).CopyToCanvas(painter, false, 0.5);
  }
  EXPECT_TRUE(trace.Contains("GraphSaveAs.CopyToCanvas"));
  // The graph's red fill, drawn 10 units inside its rectangle, lands at half its place.
  EXPECT_EQ(target.pixelColor(200, 200), QColor(Qt::red));
  EXPECT_EQ(target.pixelColor(200, 500), QColor(Qt::white)); // the legend's part
}

TEST_F(GraphSaveAsTest, CopyPutsSvgAndPngOnTheClipboardInColourAndKeepsTheUsersOption) {
  {
    TBitmapSizeForm chosen;
    chosen.show();
    chosen.findChild<QCheckBox *>("Chk_Monochrome")->setChecked(true);
    chosen.close(); // the user's choice for saved pictures is kept
  }
  CopyGraphToClipboard(GraphForm, 4, true);
  EXPECT_FALSE(GraphInBlackAndWhite);
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->data("image/svg+xml").contains("<svg"));
  const QImage image = qvariant_cast<QImage>(data->imageData());
  const double factor = ExportScaleFactor(DesktopSize(), QRect(0, 0, GraphPageWidth, GraphPageHeight));
  EXPECT_NEAR(image.width(), GraphPageWidth * factor, 1);
  EXPECT_NEAR(image.height(), GraphPageHeight * factor, 1);
  TBitmapSizeForm next;
  EXPECT_TRUE(next.findChild<QCheckBox *>("Chk_Monochrome")->isChecked());
}

TEST_F(GraphSaveAsTest, SaveToBitmapShowsTheImageSizeFormOverThePage) {
  TRecordedTrace trace;
  QString caption;
  QTimer::singleShot(0, [&] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TBitmapSizeForm *>(w); form && form->isVisible()) {
        caption = form->windowTitle();
        form->reject();
      }
  });
  SaveGraphToBitmap(GraphForm, 4, true);
  EXPECT_EQ(caption, "Copy Graph to...");
  EXPECT_TRUE(trace.Contains("SaveGraphToBitmap"));
  EXPECT_TRUE(trace.Contains("pRect"));
}

TEST_F(GraphSaveAsTest, PdfSaveLeavesTheClipboardAlone) {
  TRecordedMessageBoxes boxes;
  QGuiApplication::clipboard()->setText("copied by the user");
  QTimer::singleShot(0, [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TFrm_PdfSave *>(w); form && form->isVisible()) {
        form->Cbo_PostSaveAction->setCurrentIndex(psaNothing);
        form->But_OK->click();
      }
  });
  SaveGraphAsPdf(GraphForm, 4, true, "TransientStability");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied by the user");
  const QString file = Root() + "/home/Documents/TransientStability.pdf";
  ASSERT_TRUE(QFileInfo::exists(file));
  if (PdfToolsAvailable())
    EXPECT_EQ(PdfInfoValue(file, "Pages"), "1");
}

} // namespace
