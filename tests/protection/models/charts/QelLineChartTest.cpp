/*
 * Checks a line chart through its data export, rescale dialog, painting, hover hint, trace and
 * monochrome markers. Many tests paint the chart into an image first, then ask the axes or series
 * for pixel positions and look at the colours there. Commands that open a modal dialog block until
 * it closes, so the answer to a dialog is queued on a timer before the command is started.
 */
#include "protection/models/charts/KavroLineChart.h"

#include "components/ValidatedEdits.h"
#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "platform/charts/ChartAxis.h"
#include "protection/models/charts/RescaleForm.h"
#include "tests/support/ChartFixture.h"
#include "tests/support/Controls.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class LineChartTest : public ChartClassTest {
protected:
  void SetUp() override {
    ChartClassTest::SetUp();
    Chart = new TKavroLineChart(Panel.get());
    Chart->resize(500, 400);
    Chart->BottomAxis().Title = "Time";
    Chart->LeftAxis().Title = "Torque";
  }
  QImage Paint() { return Chart->ToImage(QSize(500, 400)); }
  TKavroLineChart *Chart = nullptr;
};

// Drives the rescale dialog that the chart is about to show.
void AnswerRescaleDialog(const std::function<void(TRescaleForm &)> &answer) {
  QTimer::singleShot(0, [answer] {
    auto *form = qobject_cast<TRescaleForm *>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    answer(*form);
  });
}

void SetRescaleEdit(TRescaleForm &form, const char *name, double value) {
  auto *edit = Control<TqvFloatEdit>(form, name);
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_NE(edit, nullptr) << name;
  edit->SetValue(value);
}

} // namespace

TEST_F(LineChartTest, ChartDataIsWrittenAsCsvSeriesBySeries) {
  TLineSeries &a = *Chart->LineSeries();
  a.Title = "Speed curve";
  // The two series have different lengths, three and five points. Every series takes three
  // columns, x, y and a blank one, and the shorter series leaves its fields empty in the last two
  // rows. A title with a space in it is quoted, a plain one is not.
  for (double x : {1.0, 2.0, 3.0})
    a.AddXY(x, x * 10);
  auto *b = Chart->AddSeries(std::make_unique<TKavroLineSeries>(Chart));
  b->Title = "B";
  for (double x : {0.5, 1.5, 2.5, 3.5, 4.5})
    b->AddXY(x, -x);
  const QStringList expected{
      "\"Speed curve\",,,B,,",
      "Time,Torque,,Time,Torque,",
      "1,10,,0.5,-0.5,",
      "2,20,,1.5,-1.5,",
      "3,30,,2.5,-2.5,",
      ",,,3.5,-3.5,",
      ",,,4.5,-4.5,",
  };
  EXPECT_EQ(Chart->ChartDataCsvLines(), expected);

  // A decimal comma makes a value a field to quote.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(Chart->ChartDataCsvLines()[6], ",,,\"4,5\",\"-4,5\",");
}

TEST(ChartLinesTest, LinesAreWrittenOrTheFileSystemsErrorIsRaised) {
  QTemporaryDir dir;
  const QString name = dir.filePath("ChartData.csv");
  WriteChartLines(name, {"a,b", "1,2"});
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "a,b\n1,2\n");
  // A folder that does not exist is not created; the failure to open the file comes out as an
  // exception.
  EXPECT_THROW(WriteChartLines(dir.filePath("missing/ChartData.csv"), {"a"}), Exception);
}

TEST_F(LineChartTest, SaveCommandWritesTheDataWhereTheDialogSays) {
  Chart->LineSeries()->Title = "S";
  Chart->LineSeries()->AddXY(1, 2);
  QTemporaryDir dir;
  const QString name = dir.filePath("Out.csv");
  // Two dialogs follow each other. The second timer is started while the first dialog is being
  // accepted, so it fires in the event loop of the completion notice. Both must be closed here, or
  // trigger() would not return.
  QTimer::singleShot(0, [name] {
    auto *dialog = qobject_cast<TqvSaveDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Title(), "Save Chart Data");
    EXPECT_EQ(dialog->TypedName(), "ChartData.csv");
    dialog->SetFileName(name);
    QMetaObject::invokeMethod(dialog, "accept");
    QTimer::singleShot(0, [name] {
      auto *notice = qobject_cast<TFrm_ExportComplete *>(QApplication::activeModalWidget());
      ASSERT_NE(notice, nullptr);
      EXPECT_EQ(notice->FileName(), name);
      notice->reject();
    });
  });
  Chart->UpdateMenuItems();
  // Index 1 is the save command, in the order that the menu test below pins down.
  Chart->PopupMenu().actions()[1]->trigger();
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "S,,\nTime,Torque,\n1,2,\n");
}

TEST_F(LineChartTest, RescaleAcceptsEqualBoundsAndRefusesAMinimumAboveTheMaximum) {
  Chart->LineSeries()->AddXY(1, 1);
  Chart->SetBottomAxisScale({0, 100, 20});
  AnswerRescaleDialog([](TRescaleForm &form) {
    EXPECT_EQ(form.windowTitle(), "Rescale Graph");
    // Equal bounds pass the check: 10 to 10 is applied and no message appears.
    SetRescaleEdit(form, "Edit_XMin", 10);
    SetRescaleEdit(form, "Edit_XMax", 10);
    Control<QPushButton>(form, "But_OK")->click();
  });
  Chart->Rescale();
  EXPECT_EQ(Chart->GetBottomAxisScale().Minimum, 10);
  EXPECT_EQ(Chart->GetBottomAxisScale().Maximum, 10);
  EXPECT_TRUE(Boxes.Texts().empty());

  AnswerRescaleDialog([this](TRescaleForm &form) {
    SetRescaleEdit(form, "Edit_LeftYMin", 10);
    SetRescaleEdit(form, "Edit_LeftYMax", 5);
    Control<QPushButton>(form, "But_OK")->click();
    // After the refusal the form stays open and turns to the page with the faulty value. It has to
    // be cancelled here, since Rescale would otherwise go on waiting.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Control<QTabWidget>(form, "PageControl")->currentIndex(), 1);
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "Left Y Minimum must be less than (or equal to) Left Y Maximum");
    Control<QPushButton>(form, "But_Cancel")->click();
  });
  const TScaleRecord before = Chart->GetLeftAxisScale();
  Chart->Rescale();
  EXPECT_EQ(Chart->GetLeftAxisScale().Minimum, before.Minimum);
  EXPECT_EQ(Chart->GetLeftAxisScale().Maximum, before.Maximum);
}

TEST_F(LineChartTest, NegativeLeftAxisShowsAZeroLine) {
  // Zero is halfway between -50 and 50, so its line falls well inside the plot, and the only
  // point, at 40, stays clear of it.
  Chart->SetLeftAxisScale({-50, 50, 25});
  Chart->SetBottomAxisScale({0, 10, 2});
  Chart->LineSeries()->AddXY(0, 40);
  const QImage image = Paint();
  const int y = Chart->LeftAxis().CalcPosPoint(0);
  const QRect plot = Chart->ChartRect();
  ASSERT_GT(y, plot.top());
  ASSERT_LT(y, plot.bottom());
  // The columns keep a few pixels away from the plot's edges, so the frame cannot be taken for the
  // zero line.
  for (int x : {plot.left() + 3, plot.center().x() + 7, plot.right() - 3})
    EXPECT_EQ(image.pixelColor(x, y), QColor(Qt::black)) << x;
  // A grid line elsewhere is silver, not the zero line's black.
  EXPECT_NE(image.pixelColor(plot.center().x() + 7, Chart->LeftAxis().CalcPosPoint(25)), QColor(Qt::black));
}

TEST_F(LineChartTest, LeftLabelsKeepTheWidthOfTheWidestLabel) {
  Chart->SetLeftAxisScale({0, 1000, 250});
  Chart->LineSeries()->AddXY(1, 1);
  Paint();
  Paint();
  // The labels are 0, 250, 500, 750 and 1000, so the widest is "1000", with 4 pixels added.
  EXPECT_EQ(Chart->LeftAxis().LabelsSize, Chart->LabelTextWidth("1000") + 4);
  Chart->SetLeftAxisScale({0, 1, 0.5});
  Paint();
  Paint();
  // The width goes down again with the new scale. The widest label is now "0.5", which is not the
  // largest value.
  EXPECT_EQ(Chart->LeftAxis().LabelsSize, Chart->LabelTextWidth("0.5") + 4);
}

TEST_F(LineChartTest, HoveringOverAPointShowsItsHint) {
  TLineSeries &s = *Chart->LineSeries();
  Chart->SetBottomAxisScale({0, 10, 2});
  Chart->SetLeftAxisScale({0, 100, 20});
  s.AddXY(2, 40);
  s.AddXY(8, 90.123456);
  Paint();
  auto moveTo = [this](QPoint at) {
    // The event is sent straight to the chart and handled before sendEvent returns, so no real
    // mouse pointer is involved.
    QMouseEvent move(QEvent::MouseMove, at, Chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Chart, &move);
  };
  // One pixel across and two down still counts as being on the point, and the hint rounds
  // 90.123456 to three decimals. Forty pixels away there is no hint.
  moveTo(QPoint(s.CalcXPos(1) - 1, s.CalcYPos(1) + 2));
  EXPECT_EQ(Chart->LastHint(), "Time: 8\nTorque: 90.123");
  moveTo(QPoint(s.CalcXPos(0) + 40, s.CalcYPos(0)));
  EXPECT_EQ(Chart->LastHint(), "");
}

TEST_F(LineChartTest, MenuHoldsTheCommandsAndTheTrace) {
  QStringList captions;
  for (QAction *a : Chart->PopupMenu().actions())
    captions << a->text();
  // The empty caption is the separator between the commands for the data and those for the view.
  EXPECT_EQ(captions, QStringList({"Copy Chart to Clipboard", "Save Chart Data As CSV File (*.csv)...", "",
                                   "Rescale Chart", "Trace"}));
}

TEST_F(LineChartTest, HeldTraceStepsGrowAndFallBackToSingleStepsAtTheEnd) {
  TLineSeries &s = *Chart->LineSeries();
  for (int i = 0; i < 60; ++i)
    s.AddXY(i, i);
  Chart->SetBottomAxisScale({0, 59, 10});
  Chart->SetLeftAxisScale({0, 59, 10});
  Chart->TraceItem()->trigger();
  ASSERT_TRUE(Chart->TraceOn());
  EXPECT_EQ(Chart->TracedIndex(), 0);
  Chart->TraceButtonDown();
  std::vector<int> positions;
  for (int i = 0; i < 14; ++i) {
    Chart->StepTrace(s, TQelLineChart::TTraceDirection::Forward);
    positions.push_back(Chart->TracedIndex());
  }
  // The steps are four of 1, five of 3 (4 to 19) and four of 9 (19 to 55). Another 9 would give
  // 64, past the last index 59, so the trace goes on by single steps to 56.
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 7, 10, 13, 16, 19, 28, 37, 46, 55, 56}));
  // The label counts from one, so index 56 is point 57.
  EXPECT_EQ(Chart->PointLabelText(), "Plot Point: 57");
  EXPECT_EQ(Chart->ValueLabelText(), "X: 56, Y: 56");
  const QImage image = Paint();
  // The trace draws a line across the plot at the traced value. At the left edge the series itself
  // is down at 0, so the colour found at height 56 can only be the trace's.
  EXPECT_EQ(image.pixelColor(Chart->ChartRect().left() + 2, s.CalcYPos(56)), Chart->TraceColour());

  Chart->StopTrace();
  EXPECT_FALSE(Chart->TraceOn());
  EXPECT_FALSE(Chart->TraceItem()->isChecked());
}

TEST_F(LineChartTest, TraceSkipsPointsOutsideTheAxes) {
  TLineSeries &s = *Chart->LineSeries();
  for (int i = 0; i < 10; ++i)
    s.AddXY(i, i);
  Chart->SetBottomAxisScale({3, 6, 1});
  Chart->TraceItem()->trigger();
  // Only x from 3 to 6 is visible, so the trace starts at index 3 instead of 0.
  EXPECT_EQ(Chart->TracedIndex(), 3);
  Chart->TraceButtonDown();
  // Five steps are more than the range allows, which shows that the trace stops at its limit in
  // both directions.
  for (int i = 0; i < 5; ++i)
    Chart->StepTrace(s, TQelLineChart::TTraceDirection::Forward);
  // The last visible point is not the series' last, so the trace stops one short of it.
  EXPECT_EQ(Chart->TracedIndex(), 5);
  for (int i = 0; i < 5; ++i)
    Chart->StepTrace(s, TQelLineChart::TTraceDirection::Backward);
  EXPECT_EQ(Chart->TracedIndex(), 3);
}

TEST_F(LineChartTest, MonochromeMarkersAreDrawnAtTheirInterval) {
  TKavroLineSeries &s = *Chart->LineSeries();
  Chart->SetBottomAxisScale({0, 10, 2});
  Chart->SetLeftAxisScale({0, 10, 2});
  for (int i = 0; i <= 10; ++i)
    s.AddXY(i, 5);
  s.Marker().SetInterval(3);
  s.Marker().SetColour(Qt::blue);
  s.Marker().SetPenColour(Qt::blue);
  // The probe is four pixels below the point because the series is a level line at 5, which would
  // colour the point's own pixel. Without monochrome mode no marker is drawn there.
  EXPECT_EQ(Paint().pixelColor(s.CalcXPos(3), s.CalcYPos(3) + 4), QColor(Qt::white));
  Chart->SetMonochrome(true);
  Chart->SetMarkersOn(true);
  QImage image = Paint();
  // With an interval of 3 the points 3 and 9 carry a marker and point 4 does not.
  EXPECT_EQ(image.pixelColor(s.CalcXPos(3), s.CalcYPos(3) + 4), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(s.CalcXPos(9), s.CalcYPos(9) + 4), QColor(Qt::blue));
  EXPECT_NE(image.pixelColor(s.CalcXPos(4), s.CalcYPos(4) + 4), QColor(Qt::blue));
  // A hollow kind is white inside; a kind out of range keeps the symbol.
  s.Marker().SetKind(1);
  s.Marker().SetKind(12);
  EXPECT_EQ(s.Marker().Kind(), 1);
  Chart->SetMarkerScale(0.5f);
  image = Paint();
  EXPECT_EQ(image.pixelColor(s.CalcXPos(3), s.CalcYPos(3) + 2), QColor(Qt::white));
  // At half scale the symbol no longer reaches seven pixels below its point.
  EXPECT_EQ(image.pixelColor(s.CalcXPos(3), s.CalcYPos(3) + 7), QColor(Qt::white));
}

// The chart's own series goes with the others: it is not handed out after its removal.
TEST_F(LineChartTest, TheOwnSeriesIsGoneOnceTheSeriesAreRemoved) {
  ASSERT_NE(Chart->LineSeries(), nullptr);
  Chart->RemoveAllSeries();
  EXPECT_EQ(Chart->LineSeries(), nullptr);
}

TEST(MonoMarkerTest, MarkersBelongToLineSeriesOfLineCharts) {
  try {
    TMonoMarker marker(nullptr);
    ADD_FAILURE();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), "TMonoMarker.Create: Owner must be TQelLineSeries");
  }
  try {
    // The series makes its marker while it is being constructed, so the marker's check and message
    // also cover a series without a chart.
    TQelLineSeries series(nullptr);
    ADD_FAILURE();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), "TMonoMarker.Create: ParentChart must be TQelLineChart");
  }
}
