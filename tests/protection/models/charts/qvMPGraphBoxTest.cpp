/*
 * Tests a graph that shows one source at a time: a block of points, a collection of curve records,
 * a network device or a withstand curve. A source of another kind is refused until the present one
 * is cleared with nullptr. For drawing, the axes are first fitted to the source, then the plot is
 * laid out and the curve drawn; hit tests, hints and trace points use the pixels of that layout.
 * Export, trace and copy are started from the popup menu, and their dialogs are answered by a
 * helper that is set up beforehand.
 */
#include "protection/models/charts/qvMPGraphBox.h"

#include "protection/models/charts/MsNetGraphDevice.h"

#include "components/pictures/BitmapSizeForm.h"
#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "office/foundation/DelimitedString.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/WithstandCurve.h"
#include "tests/support/ChartFixture.h"
#include "tests/support/ConstantI2tWithstand.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/MsNetDeviceFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

namespace {

// Appends each pair at index Count, so it relies on a new block starting with Count at zero, and
// the list must fit into the block's arrays.
TMpCurveBlock Block(std::initializer_list<std::pair<float, float>> points) {
  TMpCurveBlock block;
  for (const auto &[x, y] : points) {
    block.X[block.Count] = x;
    block.Y[block.Count] = y;
    ++block.Count;
  }
  return block;
}

// A definite-time stage of 0.5 s above 200 A and an instantaneous one of 0.05 s above 2 kA,
// drawn on the graph's logarithmic axes.
class TTwoStageDevice : public TqvMPGraphDevice {
public:
  int StageCount() const override { return 2; }
  // Only counted, so that a test can see how often the graph asks for it.
  void UpdateStagePickups() override { ++PickupUpdates; }
  double GetCurrentAxisMin() const override { return 100; }
  double GetCurrentAxisMax() const override { return 10000; }
  double GetTimeAxisMin() const override { return 0.01; }
  double GetTimeAxisMax() const override { return 10; }
  void DrawCharacteristic(QPainter &canvas, const QRect &plot, double maxTime, double minTime, double maxCurrent,
                          double minCurrent) override {
    // Maps a current to a pixel by its logarithm: on an axis from 100 to 10000 A, 1000 A gives log
    // 10 / log 100 = 1/2, the middle of the plot.
    auto px = [&](double i) {
      return int(plot.left() + plot.width() * std::log10(i / minCurrent) / std::log10(maxCurrent / minCurrent));
    };
    // Times run downwards from the longest at the top: on an axis from 10 to 0.01 s, 0.1 s gives
    // log 100 / log 1000, two thirds of the way down.
    auto py = [&](double t) {
      return int(plot.top() + plot.height() * std::log10(maxTime / t) / std::log10(maxTime / minTime));
    };
    // The points hold pixels of the current layout, so those of the last drawing are dropped
    // first; otherwise each repaint would append another five.
    FCharacteristic.Clear();
    // The staircase drops at 200 A from 10 s to 0.5 s, runs level to 2000 A, drops to 0.05 s and
    // runs level to the end of the axis.
    for (const auto &[i, t] : {std::pair{200.0, 10.0}, {200.0, 0.5}, {2000.0, 0.5}, {2000.0, 0.05}, {10000.0, 0.05}})
      FCharacteristic.AddScreenPoint(px(i), py(t), i, t, 0xFF0000, QStringLiteral("I>"));
    canvas.setPen(QPen(Qt::blue, 2));
    FCharacteristic.Draw(canvas, false, 0);
  }
  bool HitTest(int x, int y, float &current, float &time, QString &stageName) override {
    stageName = QStringLiteral("I>");
    // Answers from the points stored by the last DrawCharacteristic, so the device must have been
    // drawn before.
    return FCharacteristic.HitTest(x, y, current, time, stageName);
  }
  const TMsCharacteristic &Characteristic() const override { return FCharacteristic; }
  int PickupUpdates = 0;

private:
  TMsCharacteristic FCharacteristic;
};

// Writes each call into one list in the order it arrives, so a test can compare the whole
// sequence. The colour of a curve is not recorded.
class TRecordedTracer : public TqvMPGraphTracer {
public:
  void ClearCurves() override { Calls << QStringLiteral("Clear"); }
  void AddCurve(const QString &name, TColor) override { Calls << name; }
  void StartTrace() override { Calls << QStringLiteral("Start"); }
  void HideTrace() override { Calls << QStringLiteral("Hide"); }
  QStringList Calls;
};

class qvMPGraphBoxTest : public ChartClassTest {
protected:
  void SetUp() override {
    ChartClassTest::SetUp();
    ProgramSettings.GraphFgColour = 0;
    Graph = new TqvMPGraphBox(Panel.get());
    Panel->show();
    // A fixed size, since the images and the pixel tolerances in the tests depend on it.
    Graph->PaintBox()->resize(500, 400);
  }
  // The graph drawn as the screen shows it.
  QImage Render() {
    QImage image(Graph->PaintBox()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    // Fitting comes first because it may change the axis limits, and AxesSpanned judges those
    // limits. With axes too narrow to draw on, the image stays white.
    Graph->FitAxes();
    if (Graph->AxesSpanned())
      Graph->Draw(painter, false, 1);
    return image;
  }
  // Saves a picture in a folder next to the program's own. No test depends on the file, and a
  // failed save is not reported.
  static void Keep(const QImage &image, const QString &name) {
    const QString folder = QCoreApplication::applicationDirPath() + "/../renders";
    QDir().mkpath(folder);
    image.save(folder + "/" + name + ".png");
  }
  // Counts exact matches only, so pixels blended at the edge of a line are left out. The tests
  // therefore compare against a lower bound.
  static int CountColour(const QImage &image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        n += image.pixel(x, y) == colour;
    return n;
  }
  // Both axes start at zero, which a logarithmic axis could not do, so the log flag is turned off
  // before the limits are set.
  void LinearAxes(float xMax, float yMax) {
    Graph->SetXAxis("Current", false);
    Graph->SetYAxis("Time", false);
    Graph->XAxis().Minimum = 0;
    Graph->XAxis().Maximum = xMax;
    Graph->YAxis().Minimum = 0;
    Graph->YAxis().Maximum = yMax;
  }
  TqvMPGraphBox *Graph = nullptr;
};

} // namespace

TEST_F(qvMPGraphBoxTest, EachSetterRefusesAnotherSourceAndReplacesItsOwnKind) {
  TMpCurveBlock block = Block({{1, 10}, {10, 1}});
  TprCurveRecordColl records;
  TTwoStageDevice device;
  TConstantI2tWithstand cable(1e6, 100);
  using TSet = std::function<void(TqvMPGraphBox &)>;
  // One way to set a source, the way to clear it, and the message given while that source is in
  // place.
  struct TKind {
    TSet Set;
    TSet Clear;
    const char *Message;
  };
  const std::vector<TKind> kinds{
      {[&](TqvMPGraphBox &g) { g.SetMPData(&block); }, [](TqvMPGraphBox &g) { g.SetMPData(nullptr); },
       "MPData already set."},
      {[&](TqvMPGraphBox &g) { g.SetCurveCollection(&records); },
       [](TqvMPGraphBox &g) { g.SetCurveCollection(nullptr); }, "CurveCollection already set."},
      {[&](TqvMPGraphBox &g) { g.SetMsNetDevice(&device); }, [](TqvMPGraphBox &g) { g.SetMsNetDevice(nullptr); },
       "MsNetDevice already set."},
      {[&](TqvMPGraphBox &g) { g.SetWithstandCurve(&cable); },
       [](TqvMPGraphBox &g) { g.SetWithstandCurve(nullptr); }, "WithstandCurve already set."},
  };
  for (size_t first = 0; first < kinds.size(); ++first) {
    // All sixteen pairs are tried: four set the same kind twice, which is allowed, and twelve set
    // a different kind, which must throw.
    for (size_t second = 0; second < kinds.size(); ++second) {
      SCOPED_TRACE(testing::Message() << first << " then " << second);
      kinds[first].Set(*Graph);
      if (first == second) {
        EXPECT_NO_THROW(kinds[second].Set(*Graph));
      } else {
        try {
          kinds[second].Set(*Graph);
          ADD_FAILURE() << "a second source was taken";
        } catch (const EqvMPGraphBox &e) {
          // The message names the source already held, not the one being offered.
          EXPECT_EQ(e.Message(), kinds[first].Message);
        }
      }
      // The graph must be empty before the next pair, or its first setter would already throw.
      kinds[first].Clear(*Graph);
    }
  }
}

TEST_F(qvMPGraphBoxTest, EachSourceKindDrawsItsCurveIntoThePlot) {
  const QRgb background = qRgb(255, 255, 255);
  ProgramSettings.GraphBgColour = 0xFFFFFF;

  // The points lie inside the axis limits set below, so the whole curve is visible. Index 2 is the
  // point at 20 A.
  TMpCurveBlock block = Block({{2, 500}, {5, 50}, {20, 5}, {60, 2}});
  Graph->SetXAxis("Current (A)", true);
  Graph->SetYAxis("Time (s)", true);
  Graph->XAxis().Minimum = 1;
  Graph->XAxis().Maximum = 100;
  Graph->YAxis().Minimum = 1;
  Graph->YAxis().Maximum = 1000;
  Graph->SetMPData(&block);
  Graph->SetShowPoints(true);
  Graph->SetHighlightPoint(2);
  const QImage blockImage = Render();
  Keep(blockImage, "mpgraphbox-block");
  EXPECT_GT(CountColour(blockImage, qRgb(255, 0, 0)), 50); // the points
  EXPECT_GT(CountColour(blockImage, qRgb(0, 128, 0)), 50); // the highlighted one
  // Each source is cleared before the next kind is set, since the setter would otherwise refuse
  // it.
  Graph->SetMPData(nullptr);

  TprCurveRecordColl records;
  records.SetSubclass(1);
  records.SetMode(3);
  // Together the two records run from 20 to 900 A and from 0.05 to 2000 s, which widens to the
  // whole decades checked below.
  records.AddRecord(Block({{20, 1000}, {50, 10}, {300, 0.1f}}), 16);
  records.AddRecord(Block({{40, 2000}, {100, 20}, {900, 0.05f}}), 32);
  Graph->SetCurveCollection(&records);
  const QImage recordsImage = Render();
  Keep(recordsImage, "mpgraphbox-records");
  // The decades around the curves: 10 to 1000 A and 0.01 to 10000 s.
  EXPECT_EQ(Graph->XAxis().Minimum, 10);
  EXPECT_EQ(Graph->XAxis().Maximum, 1000);
  EXPECT_FLOAT_EQ(Graph->YAxis().Minimum, 0.01f);
  EXPECT_EQ(Graph->YAxis().Maximum, 10000);
  Graph->SetCurveCollection(nullptr);

  TTwoStageDevice device;
  Graph->SetMsNetDevice(&device);
  const QImage deviceImage = Render();
  Keep(deviceImage, "mpgraphbox-device");
  // One rendering asks the device for its pickups exactly once.
  EXPECT_EQ(device.PickupUpdates, 1);
  EXPECT_EQ(Graph->XAxis().Minimum, 100);
  EXPECT_FLOAT_EQ(Graph->YAxis().Minimum, 0.01f);
  // Blue is the pen colour that only the device's own drawing uses, so finding it proves that the
  // graph called DrawCharacteristic.
  EXPECT_GT(CountColour(deviceImage, qRgb(0, 0, 255)), 100);
  Graph->SetMsNetDevice(nullptr);

  TConstantI2tWithstand cable(1e6, 100); // 100 s at 100 A, 0.01 s at 10 kA
  cable.Colour = 0x0000FF;
  Graph->SetWithstandCurve(&cable);
  const QImage cableImage = Render();
  Keep(cableImage, "mpgraphbox-withstand");
  // Its limits are the decades around 100 A to 10 kA, an exact power of ten giving the one beyond.
  EXPECT_EQ(Graph->XAxis().Minimum, 10);
  EXPECT_EQ(Graph->XAxis().Maximum, 100000);
  EXPECT_NE(cableImage, QImage(cableImage.size(), cableImage.format()));
  // At least one pixel must differ from the background.
  EXPECT_LT(CountColour(cableImage, background), cableImage.width() * cableImage.height());
}

TEST_F(qvMPGraphBoxTest, OnePointDrawsOnlyTheAxesAndANarrowAxisLeavesTheBackground) {
  LinearAxes(100, 100);
  // An empty block gives the picture of the bare axes, against which the other two are compared.
  TMpCurveBlock none = Block({});
  Graph->SetMPData(&none);
  const QImage axes = Render();
  TMpCurveBlock one = Block({{50, 50}});
  Graph->SetMPData(&one);
  // A line needs two points, so a single one leaves the picture the same pixel for pixel.
  EXPECT_EQ(Render(), axes);
  TMpCurveBlock two = Block({{10, 10}, {90, 90}});
  Graph->SetMPData(&two);
  EXPECT_NE(Render(), axes);

  Graph->XAxis().Minimum = 1;
  // The maximum is still above the minimum, by about 0.000005, so the check asks for a least width
  // and not just for the right order.
  Graph->XAxis().Maximum = 1.000005f;
  EXPECT_FALSE(Graph->AxesSpanned());
  QImage screen(Graph->PaintBox()->size(), QImage::Format_RGB32);
  ProgramSettings.GraphBgColour = 0xFFFFFF;
  Graph->BackgroundColour = 0xFFFFFF;
  // Goes through the paint box's own painting instead of Render, which would skip the drawing
  // itself. Every pixel must then have the background colour.
  Graph->PaintBox()->render(&screen);
  EXPECT_EQ(CountColour(screen, qRgb(255, 255, 255)), screen.width() * screen.height());
}

TEST_F(qvMPGraphBoxTest, TickLabelsRoundToThreeDecimalsOrShowTheExponent) {
  // Three decimals are kept whatever the size of the number, so 1234.5678 becomes 1234.568 and
  // 0.0004 becomes 0. Trailing zeros are dropped.
  const std::vector<std::pair<double, QString>> cases{
      {2.5, "2.5"}, {1.23456, "1.235"}, {1234.5678, "1234.568"}, {0.0004, "0"}, {50, "50"}};
  for (const auto &[value, text] : cases)
    EXPECT_EQ(TqvMpGraphAxis::FormatTickValue(value), text) << value;

  // The setting is read when the graph is created: it is back at 0 before the labels are asked
  // for, and this graph still splits 100 into 10 and the exponent 2.
  ProgramSettings.ProtGraphAxisUnits = 1;
  TqvMPGraphBox *exponents = TqvMPGraphBox::CreateWithAxes(Panel.get(), "Time (s)", " ");
  ProgramSettings.ProtGraphAxisUnits = 0;
  EXPECT_EQ(exponents->XAxis().TickLabelTexts(100), (std::pair<QString, QString>{"10", "2"}));
  EXPECT_EQ(exponents->YAxis().TickLabelTexts(0.01), (std::pair<QString, QString>{"10", "-2"}));
  EXPECT_EQ(exponents->XAxis().Caption.Text, "X Axis"); // a blank x caption is not taken
  EXPECT_EQ(exponents->YAxis().Maximum, 1000);
  TqvMPGraphBox *plain = TqvMPGraphBox::CreateWithAxes(Panel.get(), " ", "Current (A)");
  EXPECT_EQ(plain->XAxis().TickLabelTexts(100), (std::pair<QString, QString>{"100", ""}));
  // Unlike the x caption, a blank y caption is taken as it is.
  EXPECT_EQ(plain->YAxis().Caption.Text, " ");
}

TEST_F(qvMPGraphBoxTest, LinearAxisLabelsTheMinimumAtTheEdgeAndCentresTheDivisions) {
  LinearAxes(50, 10);
  QImage image(Graph->PaintBox()->size(), QImage::Format_RGB32);
  QPainter painter(&image);
  // The layout has to come before PlotRect and the labels, as both depend on where the plot lies.
  Graph->Layout(painter, 1);
  // The label positions depend on text width, so the painter needs the tick font before it is
  // passed on.
  painter.setFont(Graph->XAxis().TickFont);
  const auto labels = Graph->XTickLabels(painter);
  // From 0 to 50 in steps of 5 there are ten divisions and so eleven labels.
  ASSERT_EQ(labels.size(), 11u);
  const QRect plot = Graph->PlotRect();
  EXPECT_EQ(labels[0].Value, 0);
  // The label of the minimum is not centred; it starts five pixels to the left of the plot's edge.
  EXPECT_EQ(labels[0].X, plot.left() - 5);
  const QFontMetrics metrics(Graph->XAxis().TickFont);
  for (int i = 1; i <= 10; ++i) {
    // Value 5i lies i tenths of the plot's width from its left edge.
    const int pixel = int(std::nearbyint(plot.left() + i * plot.width() / 10.0));
    EXPECT_EQ(labels[size_t(i)].Value, 5 * i);
    EXPECT_NEAR(labels[size_t(i)].Pixel, pixel, 1);
    // The text starts half its own width to the left of the tick, which centres it there.
    EXPECT_EQ(labels[size_t(i)].X, labels[size_t(i)].Pixel - metrics.horizontalAdvance(QString::number(5 * i)) / 2);
  }
}

TEST_F(qvMPGraphBoxTest, HintNearASlantedSegmentGivesBothValuesAndSnapsToItsEnds) {
  LinearAxes(100, 100);
  // A slanted line from corner to corner, then a vertical one from 100 down to 50 at the right
  // edge.
  TMpCurveBlock block = Block({{0, 0}, {100, 100}, {100, 50}});
  Graph->SetMPData(&block);
  QImage image(Graph->PaintBox()->size(), QImage::Format_RGB32);
  QPainter painter(&image);
  Graph->Layout(painter, 1);
  const QRect plot = Graph->PlotRect();
  // Calculated by hand because QRect::right() and bottom() give one pixel less than left plus
  // width and top plus height.
  const int right = plot.left() + plot.width(), bottom = plot.top() + plot.height();
  const int midX = plot.left() + plot.width() / 2;
  // The pixel is turned into a value and back through the other axis, so the point lies on the
  // slanted line even though the plot is not square.
  const int midY = Graph->YAxis().ValueToPixel(Graph->XAxis().PixelToValue(plot.left(), right, midX));

  QPoint found;
  // Two pixels below the line is near enough and gives the point on the line; eight pixels is too
  // far.
  ASSERT_TRUE(Graph->FindPoint(midX, midY + 2, found));
  EXPECT_EQ(found.x(), midX);
  EXPECT_NEAR(found.y(), midY, 1);
  EXPECT_FALSE(Graph->FindPoint(midX, midY + 8, found));

  // Near the lower end of the slanted segment the end's own pixel is taken.
  ASSERT_TRUE(Graph->FindPoint(plot.left() + 1, bottom - 2, found));
  EXPECT_EQ(found, QPoint(plot.left(), bottom));

  // The vertical segment at x 100 answers along its length.
  ASSERT_TRUE(Graph->FindPoint(right - 1, Graph->YAxis().ValueToPixel(75), found));
  // One pixel beside the vertical segment, the x moves onto the line while the height of the mouse
  // is kept.
  EXPECT_EQ(found, QPoint(right, Graph->YAxis().ValueToPixel(75)));

  Graph->MouseMove(midX, midY + 2);
  // The hint has one line per axis, each starting with the axis caption. The numbers follow after
  // 9 and 6 characters.
  const QStringList lines = Graph->LastHint().split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("Current: "));
  EXPECT_TRUE(lines[1].startsWith("Time: "));
  // About 50 both ways: one pixel is a little over 0.2 on either axis.
  EXPECT_NEAR(lines[0].mid(9).toDouble(), 50, 0.5);
  EXPECT_NEAR(lines[1].mid(6).toDouble(), 50, 0.5);
  EXPECT_EQ(Graph->PaintBox()->cursor().shape(), Qt::ArrowCursor);
  // Near the top left corner the curve is far away, so the hint is emptied and the cursor goes
  // back to a cross.
  Graph->MouseMove(plot.left() + 40, plot.top() + 5);
  EXPECT_TRUE(Graph->LastHint().isEmpty());
  EXPECT_EQ(Graph->PaintBox()->cursor().shape(), Qt::CrossCursor);
}

TEST_F(qvMPGraphBoxTest, CurveCollectionExportEndsWithTheLongestCurve) {
  SetListSeparator(u',');
  TprCurveRecordColl records;
  records.SetSubclass(1);
  records.SetMode(3);
  // The first curve has three points and the second five, so the rows go on to the fifth with
  // empty fields for the first.
  records.AddRecord(Block({{1, 100}, {2, 50}, {4, 10}}), 10);
  records.AddRecord(Block({{10, 900}, {20, 90}, {30, 9}, {40, 0.9f}, {50, 0.09f}}), 25);
  Graph->SetXAxis("Current (A)", true);
  Graph->SetYAxis("Time (s)", true);
  Graph->SetCurveCollection(&records);
  const QStringList lines = Graph->ExportLines();
  // Four heading entries and five rows. The third entry holds two lines of text, the names and the
  // captions, joined by a line break, so the count of entries is one less than the count of lines.
  ASSERT_EQ(lines.size(), 9);
  EXPECT_EQ(lines[0], "!===========================================");
  EXPECT_EQ(lines[1], "! Each row represents...");
  EXPECT_EQ(lines[2], "!    10 (A),,25 (A),,\r\n!    Current (A),Time (s),Current (A),Time (s),");
  EXPECT_EQ(lines[4], "1,100,10,900,");
  EXPECT_EQ(lines[6], "4,10,30,9,");
  EXPECT_EQ(lines[7], ",,40,0.9,");
  EXPECT_EQ(lines[8], ",,50,0.09,");

  Graph->SetCurveCollection(nullptr);
  TMpCurveBlock none = Block({});
  Graph->SetMPData(&none);
  // Without points only the heading is left. A single block has no line of curve names and no
  // comma at the end of its captions.
  EXPECT_EQ(Graph->ExportLines(),
            QStringList({"!===========================================", "! Each row represents...",
                         "!    Current (A),Time (s)", "!==========================================="}));
}

TEST_F(qvMPGraphBoxTest, MenuExportsWhereTheDialogSaysAndNothingOnCancel) {
  QTemporaryDir dir;
  const QString name = dir.filePath("Graph.csv");
  TMpCurveBlock block = Block({{1.5f, 20}, {3, 10}});
  Graph->SetXAxis(QStringLiteral("Courant \u00e9"), true);
  Graph->SetMPData(&block);

  TMpCurveBlock empty = Block({});
  // A block may replace a block, so no clearing is needed here. Without points there is nothing to
  // export or trace, and both items are disabled when the menu opens.
  Graph->SetMPData(&empty);
  Graph->MouseUp(Qt::RightButton, 10, 10);
  EXPECT_FALSE(Graph->ExportItem()->isEnabled());
  EXPECT_FALSE(Graph->TraceItem()->isEnabled());
  Graph->PopupMenu()->hide();
  Graph->SetMPData(&block);
  // The left button does not open the menu.
  Graph->MouseUp(Qt::LeftButton, 10, 10);
  EXPECT_FALSE(Graph->PopupMenu()->isVisible());
  Graph->MouseUp(Qt::RightButton, 10, 10);
  EXPECT_TRUE(Graph->ExportItem()->isEnabled());
  EXPECT_TRUE(Graph->PopupMenu()->isVisible());
  Graph->PopupMenu()->hide();

  {
    // The inner braces end this answerer before the next one is created, so the two are never
    // active together.
    TModalDialogAnswerer cancel;
    Graph->ExportItem()->trigger();
  }
  EXPECT_FALSE(QFile::exists(name));

  // Two dialogs come in turn, the save dialog and then the completion notice. The type of the
  // dialog tells which one is being answered.
  TModalDialogAnswerer answer([&](QDialog &dialog) {
    if (auto *save = qobject_cast<TqvSaveDialog *>(&dialog)) {
      EXPECT_EQ(save->Title(), "Export Graph Data");
      EXPECT_EQ(save->DefaultExt(), "csv");
      save->setDirectory(dir.path());
      // Only the bare name is typed; together with the directory set above it gives the path in
      // name.
      save->SetTypedName("Graph.csv");
      QMetaObject::invokeMethod(save, "accept");
    } else {
      EXPECT_NE(qobject_cast<TFrm_ExportComplete *>(&dialog), nullptr);
    }
  });
  Graph->ExportItem()->trigger();
  EXPECT_EQ(answer.Seen.size(), 2) << answer.Seen.join(",").toStdString();
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Compared as raw bytes: lines end with a carriage return and a line feed, and the accented
  // letter is the single byte E9, where UTF-8 would need two.
  EXPECT_EQ(file.readAll(), QByteArray("!===========================================\r\n! Each row represents...\r\n"
                                       "!    Courant \xe9,Y Axis\r\n!===========================================\r\n"
                                       "1.5,20\r\n3,10\r\n"));
}

TEST_F(qvMPGraphBoxTest, TraceRegistersTheCurvesAndGetsThePointsAtTheirPixels) {
  TRecordedTracer tracer;
  Graph->SetTracer(&tracer);
  TprCurveRecordColl records;
  records.SetSubclass(1);
  records.SetMode(3);
  records.AddRecord(Block({{1, 100}, {10, 1}}), 6.3);
  records.AddRecord(Block({{2, 100}, {20, 1}, {40, 0.5f}}), 10);
  Graph->SetCurveCollection(&records);
  Graph->TraceItem()->trigger();
  // The old curves are cleared first, then each curve is added under its index and its record's
  // value, and only then does the trace start. Triggering the item again hides it.
  EXPECT_EQ(tracer.Calls, QStringList({"Clear", "Curve 0: 6.3", "Curve 1: 10", "Start"}));
  Graph->TraceItem()->trigger();
  EXPECT_EQ(tracer.Calls.last(), "Hide");

  QRect plot;
  TGraphPointColl points;
  // Fills in both the plot and the points for the curve with the given index; here it is the
  // second curve, with three points.
  Graph->TraceNeedData(1, plot, points);
  // A QRect made from two corners includes both, so its right and bottom edges fall on the pixels
  // where the axes end.
  EXPECT_EQ(plot, QRect(QPoint(Graph->PlotRect().left(), Graph->PlotRect().top()),
                        QPoint(Graph->PlotRect().left() + Graph->PlotRect().width(),
                               Graph->PlotRect().top() + Graph->PlotRect().height())));
  ASSERT_EQ(points.Count(), 3);
  EXPECT_EQ(points.GetPoint(1)->Current, 20);
  // The tracer gets the pixels the axes themselves calculate, so its marks lie exactly on the
  // drawn curve.
  EXPECT_EQ(points.GetPoint(1)->X, Graph->XAxis().ValueToPixel(20));
  EXPECT_EQ(points.GetPoint(2)->Y, Graph->YAxis().ValueToPixel(0.5));
}

TEST_F(qvMPGraphBoxTest, CopyPutsSvgAndPngOnTheClipboard) {
  // Emptied first, so that something left by an earlier copy cannot satisfy the checks.
  QGuiApplication::clipboard()->clear();
  TMpCurveBlock block = Block({{1.5f, 20}, {3, 10}});
  LinearAxes(5, 50);
  Graph->SetMPData(&block);
  // Created before the command runs, because the size dialog is modal and trigger() returns only
  // after it has closed.
  TModalDialogAnswerer answer([](QDialog &dialog) {
    auto *form = qobject_cast<TBitmapSizeForm *>(&dialog);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Copy Graph to...");
    form->findChild<QPushButton *>("But_Copy")->click();
  });
  Graph->CopyItem()->trigger();
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat("image/svg+xml"));
  EXPECT_TRUE(data->hasImage());
}

// A relay of 100 A with one IEC standard inverse stage at 1.0 x and TMS 0.1, shown through
// its graph view: the axes are the device's decades and the drawn curve follows
// t = 0.1 x 0.14 / ((I / 100)^0.02 - 1), e.g. 0.297 s at 1 kA.
TEST_F(qvMPGraphBoxTest, ARelayPlacedInANetworkIsShownThroughItsGraphView) {
  auto relay = MakeNetRelay({{.Name = "I>", .CsMin = 1, .CsMax = 1, .CsDefault = 1, .TsDefault = 0.1f}});
  // Built on the relay and declared after it, so it is destroyed first.
  TMsNetGraphDevice view(*relay);
  Graph->SetMsNetDevice(&view);
  // The drawing comes before TraceNeedData and HitTest, which both work on the characteristic as
  // it was drawn.
  const QImage image = Render();
  Keep(image, "mpgraphbox-relay");
  EXPECT_EQ(Graph->XAxis().Minimum, relay->GetCurrentAxisMin());
  EXPECT_EQ(Graph->YAxis().Maximum, relay->GetTimeAxisMax());
  QRect plot;
  TGraphPointColl points;
  Graph->TraceNeedData(0, plot, points);
  ASSERT_GT(points.Count(), 5);
  int checked = 0;
  for (int i = 0; i < points.Count(); ++i) {
    const TGraphPoint &p = *points.GetPoint(i);
    // Close to 100 A the divisor of the formula approaches zero, so a small difference in current
    // changes the time greatly. Points up to 110 A are therefore passed over, as are those above
    // 2000 A.
    if (p.Current <= 110 || p.Current > 2000)
      continue;
    // The tolerance is relative, 0.2 percent of the time: about 0.0006 s at 0.297 s.
    EXPECT_NEAR(p.Time, IecStandardInverseTime(p.Current, 100, 0.1), 2e-3 * p.Time) << p.Current;
    ++checked;
  }
  // Without this the loop could skip every point and the test would still pass.
  EXPECT_GT(checked, 2);
  // Checks the reference formula itself against a worked value: 0.014 / (10^0.02 - 1) = 0.014 /
  // 0.0471 = 0.297.
  EXPECT_NEAR(IecStandardInverseTime(1000, 100, 0.1), 0.297, 5e-4);
  // The stage is found under the mouse on its drawn curve.
  const TGraphPoint &middle = *points.GetPoint(points.Count() / 2);
  float current = 0, time = 0;
  QString stage;
  EXPECT_TRUE(view.HitTest(middle.X, middle.Y, current, time, stage));
  // The lower left corner stands for a small current and a short time, where the relay has no
  // curve.
  EXPECT_FALSE(view.HitTest(Graph->PlotRect().left() + 2, Graph->PlotRect().bottom() - 2, current, time, stage));
}
