#include "harmonics/controls/PhasorChart.h"

#include "components/foundation/ColourConversions.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <numbers>

namespace {

// The room the axes keep inside the chart rectangle, in pixels.
constexpr int LeftRoom = 50, RightRoom = 60, TopRoom = 50, BottomRoom = 50;
constexpr double AxisOverhang = 1.05;
constexpr double ExtentMargin = 1.25;
constexpr int TickHalf = 2;
constexpr int LabelGap = 5;

// A rectangle with each side moved inwards by 2 % of its width or height.
QRect Inset(const QRect &r) {
  const int dx = int(std::lround(0.02 * r.width())), dy = int(std::lround(0.02 * r.height()));
  return QRect(QPoint(r.left() + dx, r.top() + dy), QPoint(r.right() - dx, r.bottom() - dy));
}

bool PanelFormOrGroupBox(const QWidget *parent) {
  return parent && (parent->isWindow() || qobject_cast<const QFrame *>(parent) || qobject_cast<const QGroupBox *>(parent));
}

} // namespace

double PhasorGridStep(double maximum) {
  if (maximum > 1 && maximum < 10)
    return 1;
  if (maximum == 0)
    return 1;
  const double scale = std::pow(10.0, std::floor(std::log10(std::abs(maximum))));
  return std::trunc(maximum / scale + 0.5) * scale / 4;
}

TPhasorChart::TPhasorChart(QWidget *parent, float frequency, int phasors, const THarmonicResults &results)
    : QWidget(parent), FResults(&results), FCount(phasors), FFrequency(frequency) {
  if (!PanelFormOrGroupBox(parent))
    throw EPhasorChart(QStringLiteral(
        "Invalid Parent Type for TPhasorChart. Parent must be of type: TPanel, TForm or TGroupBox."));
  setObjectName(QStringLiteral("PhasorChart"));
  FPhasors.assign(Samples, std::vector<TPhasorLine>(size_t(std::max(0, FCount))));
  FPixels = FPhasors;
  LocusPen = TPhasorPen(ColourToQColor(ProgramSettings.GraphLineColours[0]));
  if (!parent->layout()) {
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  parent->layout()->addWidget(this);
  FChartRect = parent->contentsRect();
  SetParentColour(ColourToQColor(ProgramSettings.GraphBgColour));
  FMenu = new QMenu(this);
  FMenu->addAction(QStringLiteral("Copy to Clipboard"), this, &TPhasorChart::CopyToClipboard);
}

TPhasorChart::~TPhasorChart() = default;

void TPhasorChart::ComputePhasors() {
  const float omega = float(2 * std::numbers::pi * FFrequency);
  const int entries = std::min(FCount, FResults->Count());
  for (int i = 0; i < Samples; ++i) {
    std::vector<TPhasorLine> &chain = FPhasors[size_t(i)];
    for (int j = 0; j < entries; ++j) {
      const THarmonicFrequency &e = FResults->GetItem(j);
      TPhasorLine &p = chain[size_t(j)];
      p.StartX = j == 0 ? 0.0f : chain[size_t(j - 1)].EndX;
      p.StartY = j == 0 ? 0.0f : chain[size_t(j - 1)].EndY;
      const float theta = float(e.Angle * std::numbers::pi / 180 + e.Harmonic * omega * FTimes[size_t(i)]);
      const double length = std::sqrt(2.0) * e.KiloMagnitude;
      p.EndX = float(p.StartX + length * std::cos(theta));
      p.EndY = float(p.StartY + length * std::sin(theta));
    }
    if (FCount > 0 && entries == FCount) {
      const TPhasorLine &tip = chain[size_t(FCount - 1)];
      FMinX = std::min(FMinX, tip.EndX);
      FMaxX = std::max(FMaxX, tip.EndX);
      FMinY = std::min(FMinY, tip.EndY);
      FMaxY = std::max(FMaxY, tip.EndY);
    }
  }
  FChartMax = float(ExtentMargin * std::max(FMaxX, FMaxY));
  FChartMin = float(ExtentMargin * std::min(FMinX, FMinY));
}

float TPhasorChart::XPixel(float value) const {
  const float from = float(FChartRect.left() + LeftRoom), to = float(FChartRect.right() - RightRoom);
  return from + (value - FChartMin) / (FChartMax - FChartMin) * (to - from);
}

float TPhasorChart::YPixel(float value) const {
  const float from = float(FChartRect.bottom() - BottomRoom), to = float(FChartRect.top() + TopRoom);
  return from + (value - FChartMin) / (FChartMax - FChartMin) * (to - from);
}

void TPhasorChart::ComputePixels() {
  for (int i = 0; i < Samples; ++i) {
    for (int j = 0; j < FCount; ++j) {
      const TPhasorLine &v = FPhasors[size_t(i)][size_t(j)];
      FPixels[size_t(i)][size_t(j)] = {XPixel(v.StartX), YPixel(v.StartY), XPixel(v.EndX), YPixel(v.EndY)};
    }
    if (FCount > 0) {
      const TPhasorLine &tip = FPixels[size_t(i)][size_t(FCount - 1)];
      FLocus[size_t(i)] = QPoint(int(tip.EndX), int(tip.EndY));
    }
  }
}

void TPhasorChart::SetChartRect(const QRect &rect) {
  FChartRect = Inset(rect);
  ComputePixels();
  FChartRect = rect;
}

void TPhasorChart::SetLocusLength(int length) { FLocusLength = length < 0 || length > LastSample ? LastSample : length; }

void TPhasorChart::DrawTo(QPainter &painter, const QRect &rect, bool printing, int printWidth, int printHeight) {
  SetChartRect(rect);
  painter.save();
  painter.fillRect(rect, printing ? QColor(Qt::white) : GetParentColour());
  painter.setPen(QPen(Qt::black, 1));
  if (ShowTitle) {
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    if (!printing) {
      font.setPointSize(8);
    } else if (const double s = rect.width() / 415.0; std::abs(s - 1) < 0.001) {
      font.setPointSize(int(std::lround(8 * s)));
    } else {
      int pixels = int(std::lround(0.032 * rect.height()));
      if (printHeight < printWidth && int(std::trunc(0.7 * printHeight)) < rect.height())
        pixels /= 2;
      const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
      font.setPointSize(std::max(1, int(std::lround(pixels * 72.0 / dpi))));
    }
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.drawText(rect.left() + (rect.width() - metrics.horizontalAdvance(Title)) / 2, rect.top() + metrics.ascent(),
                     Title);
  }
  FChartRect = Inset(rect);
  painter.setFont(QFont(QStringLiteral("Arial"), 8));
  DrawAxes(painter, printing);
  if (GridPen.Visible)
    DrawGrid(painter);
  if (ShowLabels)
    DrawLabels(painter);
  if (LocusPen.Visible && FLocusLength > 1 && FCount > 0) {
    QPen locus = LocusPen;
    if (printing)
      locus.setWidth(locus.width() + 2);
    painter.setPen(locus);
    painter.drawPolyline(FLocus.data(), FLocusLength);
  }
  painter.restore();
  FChartRect = rect;
}

void TPhasorChart::DrawAxes(QPainter &painter, bool printing) {
  const QFontMetrics metrics(painter.font());
  const int x0 = int(XPixel(0)), y0 = int(YPixel(0));
  painter.drawText(x0 - metrics.horizontalAdvance(YTitle) / 2, FChartRect.top() + 22 + metrics.ascent(), YTitle);
  painter.drawText(FChartRect.right() - 38, y0 - metrics.height() / 2 + metrics.ascent(), XTitle);
  QPen axis = painter.pen();
  if (printing)
    axis.setWidth(axis.width() + 2);
  painter.save();
  painter.setPen(axis);
  const float top = float(AxisOverhang * FChartMax), bottom = float(AxisOverhang * FChartMin);
  painter.drawLine(x0, int(YPixel(top)), x0, int(YPixel(bottom)));
  painter.drawLine(int(XPixel(bottom)), y0, int(XPixel(top)), y0);
  painter.restore();
}

void TPhasorChart::DrawGrid(QPainter &painter) {
  const double step = PhasorGridStep(FChartMax);
  painter.save();
  QPen grid(GridPen.color(), 1, GridPen.style());
  painter.setPen(grid);
  const float top = float(AxisOverhang * FChartMax), bottom = float(AxisOverhang * FChartMin);
  const auto line = [&](double v) {
    painter.drawLine(int(XPixel(float(v))), int(YPixel(top)), int(XPixel(float(v))), int(YPixel(bottom)));
    painter.drawLine(int(XPixel(bottom)), int(YPixel(float(v))), int(XPixel(top)), int(YPixel(float(v))));
  };
  for (double v = step; v <= FChartMax; v += step)
    line(v);
  for (double v = -step; v >= FChartMin; v -= step)
    line(v);
  painter.restore();
}

void TPhasorChart::DrawLabels(QPainter &painter) {
  const QFontMetrics metrics(painter.font());
  const double step = PhasorGridStep(FChartMax);
  const int x0 = int(XPixel(0)), y0 = int(YPixel(0));
  const int labelTop = y0 + LabelGap;
  // Along the real axis: right of zero, then left of it, each label drawn only where it
  // clears the one before.
  int lastRight = INT_MIN;
  for (double v = 0; v <= FChartMax; v += step) {
    const int x = int(XPixel(float(v)));
    painter.drawLine(x, y0 - TickHalf, x, y0 + TickHalf);
    const QString text = FloatToGeneral5(v);
    const int left = x - metrics.horizontalAdvance(text) / 2;
    if (lastRight == INT_MIN || left > lastRight + LabelGap) {
      painter.drawText(left, labelTop + metrics.ascent(), text);
      lastRight = left + metrics.horizontalAdvance(text);
    }
  }
  int lastLeft = x0;
  for (double v = 0; v >= FChartMin; v -= step) {
    const int x = int(XPixel(float(v)));
    painter.drawLine(x, y0 - TickHalf, x, y0 + TickHalf);
    const QString text = FloatToGeneral5(v);
    const int left = x - metrics.horizontalAdvance(text) / 2;
    if (left + metrics.horizontalAdvance(FloatToGeneral5(std::abs(v))) + LabelGap < lastLeft) {
      painter.drawText(left, labelTop + metrics.ascent(), text);
      lastLeft = left;
    }
  }
  // Along the imaginary axis, beside it.
  const auto label = [&](double v) {
    const int y = int(YPixel(float(v)));
    painter.drawLine(x0 - TickHalf, y, x0 + TickHalf, y);
    painter.drawText(x0 + 6, y - metrics.height() / 2 + metrics.ascent(), FloatToGeneral5(v));
  };
  for (double v = step; v <= FChartMax; v += step)
    label(v);
  const int realLabelsBottom = labelTop + metrics.height();
  for (double v = -step; v >= FChartMin; v -= step) {
    const int y = int(YPixel(float(v)));
    if (v == -step && realLabelsBottom >= y - metrics.height() / 2) {
      painter.drawLine(x0 - TickHalf, y, x0 + TickHalf, y);
      continue;
    }
    label(v);
  }
}

void TPhasorChart::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  DrawTo(painter, rect(), false, 1, 1);
  if (OnAfterPaint)
    OnAfterPaint(painter);
}

void TPhasorChart::contextMenuEvent(QContextMenuEvent *event) { FMenu->popup(event->globalPos()); }

void TPhasorChart::CopyToClipboard() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QImage image(size(), QImage::Format_RGB32);
  const QColor kept = GetParentColour();
  SetParentColour(Qt::white);
  {
    QPainter painter(&image);
    DrawTo(painter, QRect(QPoint(0, 0), size()), false, 1, 1);
  }
  SetParentColour(kept);
  QApplication::clipboard()->setImage(image);
  QApplication::restoreOverrideCursor();
}

void TPhasorChart::Assign(const TPhasorChart &source) {
  ShowTitle = source.ShowTitle;
  ShowLabels = source.ShowLabels;
  FLocusLength = source.FLocusLength;
  LocusPen.setColor(source.LocusPen.color());
  LocusPen.Visible = source.LocusPen.Visible;
  FChartRect = source.FChartRect;
  Title = source.Title;
  XTitle = source.XTitle;
  YTitle = source.YTitle;
  SetParentColour(source.GetParentColour());
  GridPen = source.GridPen;
  FPhasors = source.FPhasors;
  FPixels = source.FPixels;
  FLocus = source.FLocus;
  FTimes = source.FTimes;
}

void TPhasorChart::SetParentColour(const QColor &colour) {
  QWidget *parent = parentWidget();
  if (!PanelFormOrGroupBox(parent))
    return;
  QPalette palette = parent->palette();
  palette.setColor(QPalette::Window, colour);
  parent->setPalette(palette);
  parent->setAutoFillBackground(true);
}

QColor TPhasorChart::GetParentColour() const {
  const QWidget *parent = parentWidget();
  return PanelFormOrGroupBox(parent) ? parent->palette().color(QPalette::Window) : QColor(Qt::white);
}
