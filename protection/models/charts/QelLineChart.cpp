#include "protection/models/charts/QelLineChart.h"

#include "foundation/Utils.h"
#include "platform/charts/ChartAxis.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int TracePanelHeight = 42;
constexpr int MarkerLastIndex = 512;
// The step counts at which a held button steps three times as far.
constexpr std::array<int, 6> TraceSpeedUps{5, 10, 20, 80, 160, 320};
constexpr std::array<TSeriesPointer::TStyle, 5> MonoMarkerSymbols{
    TSeriesPointer::TStyle::Rectangle, TSeriesPointer::TStyle::Circle, TSeriesPointer::TStyle::Triangle,
    TSeriesPointer::TStyle::DownTriangle, TSeriesPointer::TStyle::Diamond};

} // namespace

// --- TMonoMarker ---

TMonoMarker::TMonoMarker(TQelLineSeries *series) : FSeries(series) {
  if (!series)
    throw Exception(QStringLiteral("TMonoMarker.Create: Owner must be TQelLineSeries"));
  if (!dynamic_cast<TQelLineChart *>(series->ParentChart()))
    throw Exception(QStringLiteral("TMonoMarker.Create: ParentChart must be TQelLineChart"));
}

void TMonoMarker::SetKind(int kind) {
  if (kind < 0 || kind >= int(MonoMarkerSymbols.size()) * 2)
    return;
  FKind = kind;
  FSymbol = MonoMarkerSymbols[size_t(kind / 2)];
}

void TMonoMarker::Draw(QPainter &painter, int x, int y) {
  const auto *chart = static_cast<const TQelLineChart *>(FSeries->ParentChart());
  TSeriesPointer pointer;
  pointer.Style = FSymbol;
  pointer.Brush = QBrush(FKind % 2 == 1 ? QColor(Qt::white) : FFillColour);
  pointer.Pen = QPen(FSymbolColour, 1);
  const int size = int(std::trunc(FSize * chart->MarkerScale()));
  pointer.HorizSize = size / 2;
  pointer.VertSize = size / 2;
  pointer.Draw(painter, x, y);
}

// --- TQelLineSeries ---

TQelLineSeries::TQelLineSeries(TQelLineChart *chart) : TLineSeries(chart), FMarker(std::make_unique<TMonoMarker>(this)) {}

TQelLineSeries::~TQelLineSeries() = default;

// --- TQelLineChart ---

TQelLineChart::TQelLineChart(QWidget *owner) : TQelChart(owner) {}

TQelLineChart::~TQelLineChart() = default;

void TQelLineChart::Initialise() {
  TQelChart::Initialise();
  CreateSeries();
  FTraceItem = AddMenuItem(PopupMenu(), [this] { ToggleTrace(); }, QStringLiteral("Trace"));
  FTraceItem->setCheckable(true);

  FPanel = new QFrame(this);
  FPanel->setObjectName(QStringLiteral("TracePanel"));
  FPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
  FPanel->setLineWidth(1);
  FPanel->setAutoFillBackground(true);
  QPalette palette = FPanel->palette();
  palette.setColor(QPalette::Window, BackgroundColourSetting());
  FPanel->setPalette(palette);
  FPanel->setFixedHeight(ScaleToScreenDpi(TracePanelHeight));
  FPanel->setContextMenuPolicy(Qt::NoContextMenu);
  auto *layout = new QHBoxLayout(FPanel);
  layout->setContentsMargins(3, 3, 3, 3);
  FPointLabel = new QLabel(FPanel);
  FPointLabel->setObjectName(QStringLiteral("PointLabel"));
  FPrevious = new QToolButton(FPanel);
  FPrevious->setObjectName(QStringLiteral("TracePrevious"));
  FPrevious->setArrowType(Qt::LeftArrow);
  FNext = new QToolButton(FPanel);
  FNext->setObjectName(QStringLiteral("TraceNext"));
  FNext->setArrowType(Qt::RightArrow);
  FValueLabel = new QLabel(QStringLiteral(" "), FPanel);
  FValueLabel->setObjectName(QStringLiteral("ValueLabel"));
  FValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel *label : {FPointLabel, FValueLabel}) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, TraceColour());
    label->setPalette(p);
  }
  layout->addWidget(FPointLabel);
  layout->addWidget(FPrevious);
  layout->addWidget(FNext);
  layout->addStretch();
  layout->addWidget(FValueLabel);
  for (QToolButton *button : {FPrevious, FNext}) {
    button->setAutoRepeat(true);
    connect(button, &QToolButton::pressed, this, [this] { TraceButtonDown(); });
    connect(button, &QToolButton::released, this, [this] { TraceButtonUp(); });
  }
  connect(FNext, &QToolButton::clicked, this, [this] {
    if (SeriesCount() > 0)
      StepTrace(*Series(FTracedSeries), TTraceDirection::Forward);
  });
  connect(FPrevious, &QToolButton::clicked, this, [this] {
    if (SeriesCount() > 0)
      StepTrace(*Series(FTracedSeries), TTraceDirection::Backward);
  });
  FPanel->hide();
}

// The panel lies along the bottom; the chart draws above it while it shows.
void TQelLineChart::PlaceTracePanel() {
  QMargins margins = contentsMargins();
  margins.setBottom(margins.left() + (FTraceOn ? FPanel->height() : 0));
  setContentsMargins(margins);
  FPanel->setGeometry(0, height() - FPanel->height(), width(), FPanel->height());
}

void TQelLineChart::resizeEvent(QResizeEvent *event) {
  TQelChart::resizeEvent(event);
  if (FPanel)
    PlaceTracePanel();
}

QColor TQelLineChart::TraceColour() const { return QColor(0x80, 0x00, 0x80); }

void TQelLineChart::ToggleTrace() {
  FTraceOn = FTraceItem->isChecked();
  FPanel->setVisible(FTraceOn);
  PlaceTracePanel();
  FTracedIndex = 0;
  FStepCount = 0;
  FTracedSeries = 0;
  if (FTraceOn && SeriesCount() > 0)
    StepTrace(*Series(0), TTraceDirection::FirstVisible);
  update();
}

void TQelLineChart::StopTrace() {
  FTraceItem->setChecked(false);
  ToggleTrace();
}

void TQelLineChart::TraceButtonDown() {
  FStepSize = 1;
  FStepCount = 0;
}

void TQelLineChart::TraceButtonUp() { FStepSize = 1; }

void TQelLineChart::StepTrace(TLineSeries &series, TTraceDirection direction) {
  const int count = series.Count();
  if (count == 0)
    return;
  int first = -1, last = -1;
  for (int i = 0; i < count; ++i)
    if (BottomAxis().InRange(series.XValue(i)) && LeftAxis().InRange(series.YValue(i))) {
      if (first < 0)
        first = i;
      last = i;
    }
  ++FStepCount;
  if (std::find(TraceSpeedUps.begin(), TraceSpeedUps.end(), FStepCount) != TraceSpeedUps.end())
    FStepSize *= 3;
  int &current = FTracedIndex;
  if (direction == TTraceDirection::Backward && current - FStepSize <= first - 1 && first - 1 < current)
    FStepSize = 1;
  if (direction == TTraceDirection::Forward && current + FStepSize >= last + 1 && last + 1 > current)
    FStepSize = 1;
  const int limit = last == count - 1 ? last : last - 1;
  switch (direction) {
  case TTraceDirection::Forward:
    if (current + FStepSize <= limit)
      current += FStepSize;
    break;
  case TTraceDirection::Backward:
    if (current - FStepSize >= first)
      current -= FStepSize;
    break;
  case TTraceDirection::FirstVisible:
    current = first < 0 ? 0 : first;
    break;
  }
  if (FPointLabel) {
    FPointLabel->setText(PointLabelText());
    FValueLabel->setText(ValueLabelText());
  }
  update();
}

QString TQelLineChart::PointLabelText() const { return QStringLiteral("Plot Point: %1").arg(FTracedIndex + 1); }

QString TQelLineChart::ValueLabelText() const {
  if (SeriesCount() == 0 || FTracedIndex >= Series(FTracedSeries)->Count())
    return QString();
  const TLineSeries &s = *Series(FTracedSeries);
  return QStringLiteral("X: ") + FloatToGeneral5(s.XValue(FTracedIndex)) + QStringLiteral(", Y: ") +
         FloatToGeneral5(s.YValue(FTracedIndex));
}

void TQelLineChart::DrawCrossHair(QPainter &painter) {
  if (SeriesCount() == 0 || FTracedIndex >= Series(FTracedSeries)->Count())
    return;
  const TLineSeries &s = *Series(FTracedSeries);
  const int x = s.CalcXPos(FTracedIndex);
  const int y = s.CalcYPos(FTracedIndex);
  const QRect plot = ChartRect();
  painter.save();
  painter.setPen(QPen(TraceColour(), 1, Qt::SolidLine));
  painter.drawLine(plot.left(), y, plot.right(), y);
  painter.drawLine(x, plot.top(), x, plot.bottom());
  painter.restore();
}

void TQelLineChart::AfterDraw(QPainter &painter) {
  TQelChart::AfterDraw(painter);
  if (FTraceOn)
    DrawCrossHair(painter);
  if (!FMonochrome || !FMarkersOn)
    return;
  for (int s = 0; s < SeriesCount(); ++s) {
    auto *series = dynamic_cast<TQelLineSeries *>(Series(s));
    if (!series)
      continue;
    const int interval = series->Marker().Interval();
    if (interval < 1)
      continue;
    for (int i = interval; i < MarkerLastIndex && i < series->Count(); i += interval)
      series->Marker().Draw(painter, series->CalcXPos(i), series->CalcYPos(i));
  }
}

void TQelLineChart::SeriesClick(TLineSeries &series, int index) { ShowPointHint(series, index); }

void TQelLineChart::SetMonochrome(bool monochrome) {
  FMonochrome = monochrome;
  update();
}

void TQelLineChart::SetMarkerScale(float scale) {
  FMarkerScale = scale;
  update();
}

void TQelLineChart::SetMarkersOn(bool on) {
  FMarkersOn = on;
  update();
}

void TQelLineChart::Rescale() {
  if (FTraceOn)
    ToggleTrace();
  TQelChart::Rescale();
}
