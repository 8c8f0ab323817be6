/*
 * Draws a graph with a linear or logarithmic x and y axis inside a host panel and answers the
 * mouse with value hints, a popup menu, CSV export, tracing and copying to a picture. The curve
 * data comes from one of four sources, which the setters keep mutually exclusive; hints, export
 * and trace ask the sources in turn. Painting runs from FitAxes, which takes the axis limits from
 * the source, through Layout, which turns them into a plot rectangle and pixel factors, to the
 * Draw methods. Those results stay in members, so hit tests, hints and traces work on the geometry
 * of the last layout.
 */
#include "protection/models/charts/qvMPGraphBox.h"

#include "components/pictures/BitmapSizeForm.h"
#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "foundation/KavroGlobal.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/WithstandCurve.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

// Both axes must span more than this before Paint draws; it keeps a zero range out of the division
// in SetPixelRange.
constexpr double MinimumAxisSpan = 1e-5;
// Hit tolerance around a drawn curve, inclusive: a mouse position 2 pixels off still counts, 3
// pixels off does not.
constexpr int NearPixels = 2;
constexpr int PointRadius = 5;
constexpr int ExponentFontSize = 5;
constexpr TColor GridColour = 8421504;
constexpr TColor LinearGridColour = 12632256;
constexpr TColor HighlightColour = 0x008000;
// Labels below this value are rounded to three decimals before formatting; from here up the value
// is formatted as it is.
constexpr double TickLabelRoundBelow = 1e8;
const QString BannerRule = QStringLiteral("!===========================================");

// A font given in points as pixels at the 96 dpi the graph is laid out for.
QFont GraphFont(const QString &name, int points) {
  QFont font(name);
  // An 8 point font becomes 8 * 96 / 72 = 10.67, so 11 pixels. The lower bound of 1 is there
  // because Qt does not accept a pixel size of zero.
  font.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0))));
  return font;
}

// Valid for fonts sized in pixels, as GraphFont and ScaledFont make them; Qt reports -1 for a font
// that was sized in points.
int FontHeight(const QFont &font) { return font.pixelSize(); }

QFont ScaledFont(const QFont &font, double scale) {
  QFont scaled(font);
  scaled.setPixelSize(std::max(1, int(std::nearbyint(font.pixelSize() * scale))));
  return scaled;
}

// At least 1, so a thin pen stays visible and does not round to zero when the graph is drawn at a
// small scale.
int ScaledWidth(int width, double scale) { return std::max(1, int(std::nearbyint(width * scale))); }

bool Near(int a, int b) { return std::abs(a - b) <= NearPixels; }

// The two ends may come in either order, and both count as inside.
bool Between(int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// Pixels of values far off a logarithmic axis stay within what a painter can take.
int ClampedPixel(double p) { return int(std::nearbyint(std::clamp(p, -1e6, 1e6))); }

// The paint box: paints and passes the mouse on to the graph.
class TqvMPPaintBox : public QWidget {
public:
  explicit TqvMPPaintBox(QWidget *parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, and hints would not
    // follow a free pointer.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
  }
  // The callbacks may stay empty; each event handler tests its own before calling it.
  std::function<void(QPainter &)> OnPaint;
  std::function<void(int, int)> OnMouseMove;
  std::function<void(Qt::MouseButton, int, int)> OnMouseUp;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    if (OnPaint)
      OnPaint(painter);
  }
  void mouseMoveEvent(QMouseEvent *event) override {
    if (OnMouseMove)
      OnMouseMove(int(event->position().x()), int(event->position().y()));
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    if (OnMouseUp)
      OnMouseUp(event->button(), int(event->position().x()), int(event->position().y()));
  }
};

} // namespace

void TqvMpGraphLineColl::Add(float value, TColor colour) {
  // While the collection is disabled, as it is on a logarithmic axis, the line is dropped without
  // an error.
  if (Enabled)
    FItems.push_back({value, colour});
}

// The program settings are read once, here. A later change to the axis width, label font or grid
// style does not reach an axis that already exists.
TqvMpGraphAxis::TqvMpGraphAxis()
    : Width(ProgramSettings.GraphAxisWidth), TickFont(GraphFont(QStringLiteral("Arial"), 8)),
      GridPen(ColourToQColor(GridColour), 1, Qt::SolidLine),
      MinorGridPen(ColourToQColor(clSilver), 1, Qt::SolidLine),
      MinorGridVisible(ProgramSettings.ProtGraphGridStyle == 1) {
  const QString &fontName = ProgramSettings.GraphLabelFontName.Text();
  Caption.Font = GraphFont(fontName.isEmpty() ? QStringLiteral("Arial") : fontName,
                           ProgramSettings.GraphLabelFontSize > 0 ? ProgramSettings.GraphLabelFontSize : 8);
}

// Extra lines belong to linear axes. Going logarithmic discards the existing ones and blocks new
// ones; going back to linear lets lines be added again but does not bring the old ones back.
void TqvMpGraphAxis::SetLogarithmic(bool value) {
  FLogarithmic = value;
  ExtraLines.Enabled = !value;
  if (value)
    ExtraLines.Clear();
}

void TqvMpGraphAxis::SetPixelRange(int p1, int p2) {
  // Prepares pixel = Factor * v + Offset, with v as the logarithm on a logarithmic axis. The
  // limits must differ, and must be positive when logarithmic. For 1 to 100 on pixels 50 to 450,
  // lo is 0 and hi is 2, so Factor is 200 and Offset 50, and the value 10 lands on pixel 250.
  const double lo = FLogarithmic ? std::log10(double(Minimum)) : double(Minimum);
  const double hi = FLogarithmic ? std::log10(double(Maximum)) : double(Maximum);
  Factor = float((p2 - p1) / (hi - lo));
  Offset = float(p1 - lo * double(Factor));
}

// Needs SetPixelRange first. A zero or negative value has no logarithm, so on a logarithmic axis
// it gets an exponent of -1e6, which ends up far beyond the minimum end of the axis after
// clamping.
int TqvMpGraphAxis::ValueToPixel(double v) const {
  if (FLogarithmic)
    v = v > 0 ? std::log10(v) : -1e6;
  return ClampedPixel(double(Factor) * v + double(Offset));
}

double TqvMpGraphAxis::PixelToValue(int p1, int p2, int pixel) const {
  // Works from the pixel ends passed in and not from Factor and Offset. Equal ends give the
  // minimum. For a logarithmic axis from 1 to 100 on pixels 50 to 450, pixel 250 is fraction 0.5
  // and returns 10 to the power 1, so 10.
  const double fraction = p2 == p1 ? 0 : double(pixel - p1) / (p2 - p1);
  if (!FLogarithmic)
    return Minimum + (double(Maximum) - Minimum) * fraction;
  const double lo = std::log10(double(Minimum)), hi = std::log10(double(Maximum));
  return std::pow(10.0, lo + (hi - lo) * fraction);
}

// The exponent is rounded to the nearest whole number, so the decade labels fit the axis when its
// limits are powers of ten. For 1 to 1000 the first decade is 0 and DecadeCount is 3.
int TqvMpGraphAxis::FirstDecade() const { return int(std::nearbyint(std::log10(double(Minimum)))); }

int TqvMpGraphAxis::DecadeCount() const { return int(std::nearbyint(std::log10(double(Maximum) / Minimum))); }

std::vector<double> TqvMpGraphAxis::LabelValues() const {
  // Decades include both ends, so 1 to 1000 gives 1, 10, 100, 1000. Linear divisions leave out the
  // minimum, which the axis drawing labels separately: 0 to 100 in 5 divisions gives 20, 40, 60,
  // 80, 100.
  std::vector<double> values;
  if (HasDecades()) {
    for (int k = FirstDecade(), last = k + DecadeCount(); k <= last; ++k)
      values.push_back(std::pow(10.0, k));
  } else {
    for (int i = 1; i <= Divisions; ++i)
      values.push_back(Minimum + i * (double(Maximum) - Minimum) / Divisions);
  }
  return values;
}

QString TqvMpGraphAxis::FormatTickValue(double value) {
  if (value >= TickLabelRoundBelow)
    return FloatToGeneral(value, 7);
  // Rounding first keeps uneven divisions short: 33.33333 becomes 33333 / 1000 and reads 33.333.
  return FloatToGeneral(std::nearbyint(value * 1000) / 1000, 7);
}

// Returns the main text and the raised exponent, which is empty for plain labels. With exponent
// labels 1000 gives "10" and "3"; the exponent is rounded to a whole number, so the value should
// be a positive power of ten.
std::pair<QString, QString> TqvMpGraphAxis::TickLabelTexts(double value) const {
  if (!ExponentLabels)
    return {FormatTickValue(value), QString()};
  return {QStringLiteral("10"), QString::number(int(std::nearbyint(std::log10(value))))};
}

namespace {

QFont ExponentFont(const QFont &tickFont) {
  QFont small(tickFont);
  // Derived from the tick font passed in, so it follows the drawing scale: 11 pixels * 5 / 8 =
  // 6.9, so 7.
  small.setPixelSize(std::max(1, int(std::lround(tickFont.pixelSize() * double(ExponentFontSize) / 8.0))));
  return small;
}

} // namespace

int TqvMpGraphAxis::TickLabelWidth(QPainter &canvas, double value) const {
  // Measures with the font currently set on the canvas, so the caller must select the scaled tick
  // font first.
  const auto [text, exponent] = TickLabelTexts(value);
  return QFontMetrics(canvas.font()).horizontalAdvance(text) +
         (exponent.isEmpty() ? 0 : QFontMetrics(ExponentFont(canvas.font())).horizontalAdvance(exponent));
}

void TqvMpGraphAxis::DrawTickLabel(QPainter &canvas, int x, double value, int y) const {
  const auto [text, exponent] = TickLabelTexts(value);
  const QFontMetrics metrics(canvas.font());
  // Here y is the top of the text, while drawText expects the baseline, hence the added ascent.
  // The exponent uses its own smaller ascent from the same top, which is what lifts it above the
  // base line of the 10.
  canvas.drawText(x, y + metrics.ascent(), text);
  if (exponent.isEmpty())
    return;
  const QFont saved = canvas.font();
  canvas.setFont(ExponentFont(saved));
  canvas.drawText(x + metrics.horizontalAdvance(text), y + QFontMetrics(canvas.font()).ascent(), exponent);
  // Callers draw a whole row of labels with one font setting, so the tick font has to be put back.
  canvas.setFont(saved);
}

// The graph is a QObject child of the panel, which therefore deletes it. The constructor builds
// the inner panel with the paint box inside it and routes the box's events to this object.
TqvMPGraphBox::TqvMPGraphBox(QWidget *panel)
    : QObject(panel), BackgroundColour(ProgramSettings.GraphBgColour), CurveColour(ProgramSettings.GraphFgColour) {
  FTitle.Font = GraphFont(QStringLiteral("Arial"), 10);
  FTitle.Font.setUnderline(true);
  FXAxis.Caption.Text = QStringLiteral("X Axis");
  FYAxis.Caption.Text = QStringLiteral("Y Axis");

  panel->setAttribute(Qt::WA_OpaquePaintEvent);
  FInnerPanel = new QFrame(panel);
  FInnerPanel->setObjectName(QStringLiteral("InnerPanel"));
  FInnerPanel->setFrameShape(QFrame::NoFrame);
  // A panel that already has a layout keeps it, and the inner panel is not added to it here; only
  // a panel without one gets a layout that lets the graph fill it.
  auto *panelLayout = panel->layout() ? nullptr : new QVBoxLayout(panel);
  if (panelLayout) {
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(FInnerPanel);
  }
  auto *box = new TqvMPPaintBox(FInnerPanel);
  box->setObjectName(QStringLiteral("PaintBox"));
  auto *innerLayout = new QVBoxLayout(FInnerPanel);
  innerLayout->setContentsMargins(0, 0, 0, 0);
  innerLayout->addWidget(box);
  FPaintBox = box;
  box->OnPaint = [this](QPainter &painter) { Paint(painter); };
  box->OnMouseMove = [this](int x, int y) { MouseMove(x, y); };
  box->OnMouseUp = [this](Qt::MouseButton button, int x, int y) { MouseUp(button, x, y); };

  FPopupMenu = new QMenu(FPaintBox);
  FPopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  FExportItem = FPopupMenu->addAction(QStringLiteral("&Export to CSV file"));
  FPopupMenu->addSeparator();
  FTraceItem = FPopupMenu->addAction(QStringLiteral("&Trace..."));
  FTraceItem->setCheckable(true);
  FPopupMenu->addSeparator();
  FCopyItem = FPopupMenu->addAction(QStringLiteral("Copy &Graph to..."));
  connect(FExportItem, &QAction::triggered, this, [this] { ExportCsv(); });
  connect(FTraceItem, &QAction::triggered, this, [this] { TraceClick(); });
  connect(FCopyItem, &QAction::triggered, this, [this] { CopyGraph(); });
}

TqvMPGraphBox::~TqvMPGraphBox() = default;

// Both axes start logarithmic, x from 1 to 100 and y from 1 to 1000. A blank x caption keeps the
// default text, whereas the y caption is taken as given, even when empty. The panel owns the
// returned graph.
TqvMPGraphBox *TqvMPGraphBox::CreateWithAxes(QWidget *panel, const QString &yCaption, const QString &xCaption) {
  auto *graph = new TqvMPGraphBox(panel);
  const bool exponents = ProgramSettings.ProtGraphAxisUnits == 1;
  graph->FXAxis.SetLogarithmic(true);
  graph->FXAxis.Minimum = 1;
  graph->FXAxis.Maximum = 100;
  if (!xCaption.trimmed().isEmpty())
    graph->FXAxis.Caption.Text = xCaption;
  graph->FYAxis.SetLogarithmic(true);
  graph->FYAxis.Minimum = 1;
  graph->FYAxis.Maximum = 1000;
  graph->FYAxis.Caption.Text = yCaption;
  graph->FXAxis.ExponentLabels = exponents;
  graph->FYAxis.ExponentLabels = exponents;
  return graph;
}

// --- The data source -------------------------------------------------------------------

bool TqvMPGraphBox::HasSource(TSource kind) const {
  switch (kind) {
  case TSource::Block:
    return FBlock;
  case TSource::Collection:
    return FCollection;
  case TSource::Device:
    return FDevice;
  case TSource::Withstand:
    return FWithstand;
  }
  return false;
}

// Each setter looks for another source in an order of its own and names the first it finds.
void TqvMPGraphBox::CheckNoOtherSource(TSource kind) const {
  // A row does not list its own kind, so a source can be replaced by another of the same kind.
  // Changing kind takes a null set through the old source's setter first.
  struct TOrder {
    TSource Kind;
    std::array<TSource, 3> Others;
  };
  static const std::array<TOrder, 4> Orders{{
      {TSource::Block, {TSource::Device, TSource::Withstand, TSource::Collection}},
      {TSource::Device, {TSource::Block, TSource::Withstand, TSource::Collection}},
      {TSource::Withstand, {TSource::Block, TSource::Device, TSource::Collection}},
      {TSource::Collection, {TSource::Device, TSource::Withstand, TSource::Block}},
  }};
  // Indexed by the numeric value of TSource, so the texts must stay in the order of its
  // enumerators.
  static const std::array<const char *, 4> Messages{"MPData already set.", "CurveCollection already set.",
                                                    "MsNetDevice already set.", "WithstandCurve already set."};
  for (const TOrder &order : Orders)
    if (order.Kind == kind)
      for (TSource other : order.Others)
        if (HasSource(other))
          throw EqvMPGraphBox(QString::fromLatin1(Messages[size_t(other)]));
}

void TqvMPGraphBox::SetMPData(TMpCurveBlock *block) {
  // The check throws before anything is assigned, so a refused call leaves the current source in
  // place. It also runs for a null argument.
  CheckNoOtherSource(TSource::Block);
  FBlock = block;
  // The highlighted number referred to a point of the previous block. No repaint is requested
  // here; the caller uses Refresh for that.
  FHighlightPoint = 0;
}

void TqvMPGraphBox::SetCurveCollection(TprCurveRecordColl *collection) {
  CheckNoOtherSource(TSource::Collection);
  FCollection = collection;
}

void TqvMPGraphBox::SetMsNetDevice(TqvMPGraphDevice *device) {
  CheckNoOtherSource(TSource::Device);
  FDevice = device;
}

void TqvMPGraphBox::SetWithstandCurve(TWithstandCurve *curve) {
  CheckNoOtherSource(TSource::Withstand);
  FWithstand = curve;
}

// --- Settings ----------------------------------------------------------------------------

void TqvMPGraphBox::SetShowPoints(bool value) {
  if (value == FShowPoints)
    return;
  FShowPoints = value;
  Refresh();
}

void TqvMPGraphBox::SetHighlightPoint(int n) {
  // Points are numbered from 1, and 0 means none. With a block of 10 points, 11 becomes 0, and so
  // does any number while no block is set, so the block has to be set first.
  FHighlightPoint = n <= 0 || !FBlock || n > FBlock->Count ? 0 : n;
}

namespace {

void SetAxis(TqvMpGraphAxis &axis, const QString &caption, bool logarithmic) {
  axis.Caption.Text = caption;
  axis.SetLogarithmic(logarithmic);
  if (!logarithmic)
    axis.GridPen.setColor(ColourToQColor(LinearGridColour));
}

} // namespace

void TqvMPGraphBox::SetXAxis(const QString &caption, bool logarithmic) { SetAxis(FXAxis, caption, logarithmic); }

void TqvMPGraphBox::SetYAxis(const QString &caption, bool logarithmic) { SetAxis(FYAxis, caption, logarithmic); }

void TqvMPGraphBox::SetVisible(bool value) { FInnerPanel->setVisible(value); }

// Reads the inner panel's own hidden state; a parent that is hidden does not by itself make this
// false.
bool TqvMPGraphBox::GetVisible() const { return !FInnerPanel->isHidden(); }

// --- Fitting -----------------------------------------------------------------------------

bool TqvMPGraphBox::HasDrawableRecords() const {
  if (!FCollection)
    return false;
  for (int i = 0; i < FCollection->GetCount(); ++i)
    if (FCollection->GetRecord(i)->Converted.Count > 0)
      return true;
  return false;
}

void TqvMPGraphBox::FitAxes() {
  // A device with stages or a withstand curve supplies its own limits. With neither, as for a
  // plain block, the limits stay as the caller set them, unless a collection has records to fit.
  if (FDevice && FDevice->StageCount() > 0) {
    FDevice->UpdateStagePickups();
    FXAxis.Minimum = float(FDevice->GetCurrentAxisMin());
    FXAxis.Maximum = float(FDevice->GetCurrentAxisMax());
    FYAxis.Minimum = float(FDevice->GetTimeAxisMin());
    FYAxis.Maximum = float(FDevice->GetTimeAxisMax());
  } else if (FWithstand) {
    FXAxis.Minimum = float(FWithstand->MinCurrent());
    FXAxis.Maximum = float(FWithstand->MaxCurrent());
    FYAxis.Minimum = float(FWithstand->MinTime());
    FYAxis.Maximum = float(FWithstand->MaxTime());
  }
  FitToCurves();
}

// Records run from a long time at a low current to a short time at a high current.
void TqvMPGraphBox::FitToCurves() {
  if (!HasDrawableRecords())
    return;
  // The start values are inverted extremes, so the first record with points replaces them. Just
  // the two end points of a record are examined: records starting at x values 12 and 30 give
  // firstX 12. A record whose points ran the other way would be fitted wrongly.
  double firstX = 1e300, lastX = -1e300, firstY = -1e300, lastY = 1e300;
  for (int i = 0; i < FCollection->GetCount(); ++i) {
    const TMpCurveBlock &block = FCollection->GetRecord(i)->Converted;
    if (block.Count <= 0)
      continue;
    // Count is capped at MpMaxPoints before it is used as an index, as in the loops that draw,
    // search and export points.
    const int last = std::min(block.Count, MpMaxPoints) - 1;
    firstX = std::min(firstX, double(block.X[0]));
    lastX = std::max(lastX, double(block.X[last]));
    firstY = std::max(firstY, double(block.Y[0]));
    lastY = std::min(lastY, double(block.Y[last]));
  }
  FXAxis.Minimum = float(DecadeBelow(firstX));
  FXAxis.Maximum = float(DecadeAbove(lastX));
  FYAxis.Minimum = float(DecadeBelow(lastY));
  FYAxis.Maximum = float(DecadeAbove(firstY));
}

bool TqvMPGraphBox::AxesSpanned() const {
  // Also false when a maximum lies below its minimum.
  return double(FXAxis.Maximum) - FXAxis.Minimum > MinimumAxisSpan &&
         double(FYAxis.Maximum) - FYAxis.Minimum > MinimumAxisSpan;
}

void TqvMPGraphBox::Refresh() {
  // The limits are refitted at once, while update() merely schedules the paint, which fits them
  // again.
  FitAxes();
  FPaintBox->update();
}

void TqvMPGraphBox::Paint(QPainter &canvas) {
  // Filled before the span check, so a graph that cannot be drawn still clears what was there.
  canvas.fillRect(FPaintBox->rect(), ColourToQColor(BackgroundColour));
  FitAxes();
  if (!AxesSpanned())
    return;
  // The cross hair comes after the graph so that it lies on top, and after the layout it depends
  // on.
  Draw(canvas, false, 1);
  if (FTracer)
    FTracer->DrawCrossHair(canvas);
}

// --- Drawing -----------------------------------------------------------------------------

void TqvMPGraphBox::Layout(QPainter &canvas, double scale) {
  // Sizes the margins from the scaled texts and gives the rest to the plot. The plot rectangle,
  // caption positions and axis factors it stores are used by the drawing methods, and later by
  // hints and traces, until the next layout replaces them.
  const int w = int(std::nearbyint(FPaintBox->width() * scale));
  const int h = int(std::nearbyint(FPaintBox->height() * scale));
  const QFont tickY = ScaledFont(FYAxis.TickFont, scale), tickX = ScaledFont(FXAxis.TickFont, scale);
  const QFont title = ScaledFont(FTitle.Font, scale);
  const QFont yCaption = ScaledFont(FYAxis.Caption.Font, scale), xCaption = ScaledFont(FXAxis.Caption.Font, scale);

  // TickLabelWidth measures with the canvas font, so this must come before the loop; the x tick
  // font is set below for the same reason.
  canvas.setFont(tickY);
  int widest = 0;
  for (double v : FYAxis.LabelValues())
    widest = std::max(widest, FYAxis.TickLabelWidth(canvas, v));
  // Room for the widest label, a gap and the tick: 30 pixels of text with ticks on gives 43.
  FPlotLeft = widest + 10 + (FYAxis.ShowTicks ? 3 : 0);

  // With a caption of 11 pixels and a title of 13, the plot starts at 11 + 5 + 13 + 5 = 34.
  FPlotTop = FYAxis.Caption.Shown() ? FontHeight(yCaption) + 5 : 5;
  if (FTitle.Shown()) {
    FPlotTop += FontHeight(title) + 5;
    FTitle.X = (w - QFontMetrics(title).horizontalAdvance(FTitle.Text)) / 2;
    FTitle.Y = 1;
  }
  canvas.setFont(tickX);
  // The last x label is centred on the right end of the axis, so half of it sticks out past the
  // plot.
  const int rightMargin = FXAxis.TickLabelWidth(canvas, FXAxis.Maximum) / 2 + 5;
  int bottomMargin = FontHeight(tickX) + (FXAxis.ShowTicks ? 5 : 2);
  if (FXAxis.Caption.Shown())
    bottomMargin += FontHeight(xCaption) + 2;

  FPlotWidth = w - FPlotLeft - rightMargin;
  FPlotRight = FPlotLeft + FPlotWidth;
  // With h 400, FPlotTop 34 and a bottom margin of 11 + 5 + 11 + 2 = 29, the height is 332 and the
  // bottom 366. Tick labels then start at 371 and the caption at 384.
  FPlotHeight = h - FPlotTop - bottomMargin - 5;
  FPlotBottom = FPlotTop + FPlotHeight;

  FXAxis.SetPixelRange(FPlotLeft, FPlotRight);
  FXAxis.Caption.X =
      FPlotLeft + (FPlotRight - FPlotLeft - QFontMetrics(xCaption).horizontalAdvance(FXAxis.Caption.Text)) / 2;
  FXAxis.Caption.Y = h - 5 - FontHeight(xCaption);
  // The bottom goes in first because pixels grow downwards; this gives a negative factor, so
  // larger values lie higher.
  FYAxis.SetPixelRange(FPlotBottom, FPlotTop);
  FYAxis.Caption.X = FPlotLeft + 5;
  // The caption sits between title and plot: with FPlotTop 34 and a title of 13 pixels its top is
  // 34 - 13 - 5 = 16.
  FYAxis.Caption.Y = FTitle.Shown() ? FPlotTop - FontHeight(title) - 5 : 1;
}

namespace {

QPen AxisPen(const TqvMpGraphAxis &axis, double scale) {
  return QPen(ColourToQColor(axis.Colour), ScaledWidth(axis.Width, scale), Qt::SolidLine, Qt::FlatCap);
}

QPen ScaledPen(QPen pen, double scale) {
  pen.setWidth(ScaledWidth(pen.width(), scale));
  return pen;
}

} // namespace

// Collects the labels with their text position and axis pixel before anything is drawn. Minor
// marks a decade that is followed by subdivisions. The canvas must already carry the scaled tick
// font, since the widths are measured here.
std::vector<TqvMPGraphBox::TTickLabel> TqvMPGraphBox::XTickLabels(QPainter &canvas) const {
  const TqvMpGraphAxis &axis = FXAxis;
  std::vector<TTickLabel> labels;
  if (axis.Divisions <= 0)
    return labels;
  auto centred = [&](int px, double v, bool minor) {
    labels.push_back({v, px - axis.TickLabelWidth(canvas, v) / 2, px, minor});
  };
  if (!axis.HasDecades()) {
    // The minimum is written at the left corner. Pixel -1 tells DrawXAxis to draw its text without
    // a grid line or tick.
    labels.push_back({axis.Minimum, FPlotLeft - 5, -1, false});
    for (int i = 1; i <= axis.Divisions; ++i) {
      const double v = axis.Minimum + i * (double(axis.Maximum) - axis.Minimum) / axis.Divisions;
      centred(axis.ValueToPixel(v), v, false);
    }
    return labels;
  }
  const int k0 = axis.FirstDecade(), decades = axis.DecadeCount();
  for (int j = 0; j < decades; ++j) {
    const double decade = std::pow(10.0, k0 + j);
    centred(axis.ValueToPixel(decade), decade, true);
  }
  // The closing decade is placed on the plot edge itself and is not minor, since its subdivisions
  // would lie beyond the axis. For 1 to 100 the loop adds 1 and 10, and this line adds 100.
  centred(FPlotRight, std::pow(10.0, k0 + decades), false);
  return labels;
}

void TqvMPGraphBox::DrawXAxis(QPainter &canvas, double scale) {
  const TqvMpGraphAxis &axis = FXAxis;
  canvas.setFont(ScaledFont(axis.TickFont, scale));
  const int labelTop = FPlotBottom + 5;
  const int tick = int(std::nearbyint(3 * scale));
  for (const TTickLabel &label : XTickLabels(canvas)) {
    if (label.Pixel >= 0) {
      if (axis.GridVisible) {
        canvas.setPen(ScaledPen(axis.GridPen, scale));
        canvas.drawLine(label.Pixel, FPlotTop, label.Pixel, FPlotBottom);
      }
      if (axis.ShowTicks) {
        canvas.setPen(AxisPen(axis, scale));
        canvas.drawLine(label.Pixel, FPlotBottom, label.Pixel, FPlotBottom + tick);
      }
    }
    if (label.Minor && axis.MinorGridVisible) {
      canvas.setPen(ScaledPen(axis.MinorGridPen, scale));
      // Lines at 2 to 9 times the decade, so 20 to 90 for 10; the next multiple is the next
      // decade, which has its own line.
      for (int m = 2; m <= 9; ++m) {
        const int px = axis.ValueToPixel(m * label.Value);
        canvas.drawLine(px, FPlotTop, px, FPlotBottom);
      }
    }
    canvas.setPen(ColourToQColor(clBlack));
    axis.DrawTickLabel(canvas, label.X, label.Value, labelTop);
  }
}

void TqvMPGraphBox::DrawYAxis(QPainter &canvas, double scale) {
  TqvMpGraphAxis &axis = FYAxis;
  if (axis.Divisions <= 0)
    return;
  canvas.setFont(ScaledFont(axis.TickFont, scale));
  const int halfText = QFontMetrics(canvas.font()).height() / 2;
  const int tick = int(std::nearbyint(3 * scale));
  const int labelLeft = int(std::nearbyint(5 * scale));
  // Draws grid line, tick and label for one value. The labels share a left edge and are raised by
  // half the text height to centre them on the line.
  auto mark = [&](int py, double v) {
    if (axis.GridVisible) {
      canvas.setPen(ScaledPen(axis.GridPen, scale));
      canvas.drawLine(FPlotLeft, py, FPlotRight, py);
    }
    if (axis.ShowTicks) {
      canvas.setPen(AxisPen(axis, scale));
      canvas.drawLine(FPlotLeft - tick, py, FPlotLeft, py);
    }
    canvas.setPen(ColourToQColor(clBlack));
    axis.DrawTickLabel(canvas, labelLeft, v, py - halfText);
  };
  if (!axis.HasDecades()) {
    canvas.setPen(ColourToQColor(clBlack));
    // The minimum gets its text alone, slightly above the bottom, because the axis line already
    // runs there.
    axis.DrawTickLabel(canvas, labelLeft, axis.Minimum, FPlotBottom - 5);
    for (int i = 1; i <= axis.Divisions; ++i) {
      const double v = axis.Minimum + i * (double(axis.Maximum) - axis.Minimum) / axis.Divisions;
      mark(axis.ValueToPixel(v), v);
    }
    return;
  }
  const int k0 = axis.FirstDecade(), decades = axis.DecadeCount();
  for (int j = 0; j < decades; ++j) {
    const double decade = std::pow(10.0, k0 + j);
    mark(axis.ValueToPixel(decade), decade);
    if (axis.MinorGridVisible) {
      canvas.setPen(ScaledPen(axis.MinorGridPen, scale));
      for (int m = 2; m <= 9; ++m) {
        const int py = axis.ValueToPixel(m * decade);
        canvas.drawLine(FPlotLeft, py, FPlotRight, py);
      }
    }
  }
  // The top decade is drawn outside the loop so that no minor lines are added above the plot.
  mark(FPlotTop, std::pow(10.0, k0 + decades));
}

void TqvMPGraphBox::DrawAxisLines(QPainter &canvas, double scale) {
  canvas.setPen(AxisPen(FYAxis, scale));
  // Both axis lines run 5 pixels past the plot, at the top and at the right. Drawn after the grid,
  // they cover the grid lines at the edges.
  canvas.drawLine(FPlotLeft, FPlotTop - 5, FPlotLeft, FPlotBottom);
  canvas.setPen(AxisPen(FXAxis, scale));
  canvas.drawLine(FPlotLeft, FPlotBottom, FPlotRight + 5, FPlotBottom);
}

void TqvMPGraphBox::DrawCaptions(QPainter &canvas, bool monochrome) {
  for (const TqvMpGraphLabel *label : {&FXAxis.Caption, &FYAxis.Caption}) {
    if (!label->Shown())
      continue;
    canvas.setPen(ColourToQColor(monochrome ? clBlack : TColor(ProgramSettings.GraphLabelColour)));
    // Uses the font already set on the canvas, so Draw has to select the caption font before
    // calling this.
    canvas.drawText(label->X, label->Y + QFontMetrics(canvas.font()).ascent(), label->Text);
  }
}

void TqvMPGraphBox::DrawBlock(QPainter &canvas, const TMpCurveBlock &block, double scale) {
  const int count = std::min(block.Count, MpMaxPoints);
  // A line needs two points; a block with fewer is not drawn, not even as a dot.
  if (count <= 1)
    return;
  canvas.save();
  // Keeps parts of the curve outside the axis limits off the labels and captions. The extra pixel
  // includes the right and bottom edges, and restore() at the end lifts the clip again.
  canvas.setClipRect(QRect(FPlotLeft, FPlotTop, FPlotWidth + 1, FPlotHeight + 1));
  canvas.setPen(QPen(ColourToQColor(CurveColour), ScaledWidth(ProgramSettings.GraphLineWidth, scale), CurvePenStyle));
  // One vertex per point in the same order, so the dots below can use the point's index to find
  // its pixel.
  QPolygon line;
  for (int i = 0; i < count; ++i)
    line << QPoint(FXAxis.ValueToPixel(block.X[i]), FYAxis.ValueToPixel(block.Y[i]));
  canvas.drawPolyline(line);
  if (FShowPoints) {
    auto dot = [&](int i, TColor colour) {
      canvas.setPen(ColourToQColor(colour));
      canvas.setBrush(ColourToQColor(colour));
      canvas.drawEllipse(QRect(line[i].x() - PointRadius, line[i].y() - PointRadius, 2 * PointRadius, 2 * PointRadius));
    };
    for (int i = 0; i < count; ++i)
      dot(i, clRed);
    // Comparing addresses limits the highlight to the single block, not the records of a
    // collection. The number is checked again because the block's count may have changed since it
    // was set. It is drawn last, over the red dot of the same point.
    if (&block == FBlock && FHighlightPoint > 0 && FHighlightPoint <= count)
      dot(FHighlightPoint - 1, HighlightColour);
  }
  canvas.restore();
}

void TqvMPGraphBox::DrawExtraLines(QPainter &canvas) {
  for (const TqvMpGraphLine &item : FXAxis.ExtraLines.Items()) {
    canvas.setPen(QPen(ColourToQColor(item.Colour), 1, CurvePenStyle));
    const int px = FXAxis.ValueToPixel(item.Value);
    canvas.drawLine(px, FPlotTop, px, FPlotBottom);
  }
  for (const TqvMpGraphLine &item : FYAxis.ExtraLines.Items()) {
    canvas.setPen(QPen(ColourToQColor(item.Colour), 1, CurvePenStyle));
    const int py = FYAxis.ValueToPixel(item.Value);
    canvas.drawLine(FPlotLeft, py, FPlotRight, py);
  }
}

// Layout must run first, since everything after it reads the positions it stores. The grid and
// axes follow, and the curves come later so that they lie on top. The scale is 1 on screen and is
// chosen by the dialog when copying.
void TqvMPGraphBox::Draw(QPainter &canvas, bool monochrome, double scale) {
  canvas.save();
  Layout(canvas, scale);
  if (FTitle.Shown()) {
    canvas.setFont(ScaledFont(FTitle.Font, scale));
    canvas.setPen(ColourToQColor(monochrome ? clBlack : TColor(ProgramSettings.GraphTitleColour)));
    canvas.drawText(FTitle.X, FTitle.Y + QFontMetrics(canvas.font()).ascent(), FTitle.Text);
  }
  DrawXAxis(canvas, scale);
  DrawYAxis(canvas, scale);
  DrawAxisLines(canvas, scale);
  canvas.setFont(ScaledFont(FXAxis.Caption.Font, scale));
  DrawCaptions(canvas, monochrome);
  if (FBlock)
    DrawBlock(canvas, *FBlock, scale);
  if (FCollection)
    for (int i = 0; i < FCollection->GetCount(); ++i)
      DrawBlock(canvas, FCollection->GetRecord(i)->Converted, scale);
  DrawExtraLines(canvas);
  const QRect plot = PlotRect();
  // The argument orders differ: the device takes each maximum before its minimum, y first, while
  // the withstand curve takes minimum before maximum, x first.
  if (FDevice)
    FDevice->DrawCharacteristic(canvas, plot, FYAxis.Maximum, FYAxis.Minimum, FXAxis.Maximum, FXAxis.Minimum);
  else if (FWithstand)
    FWithstand->Draw(canvas, monochrome, scale, plot, FXAxis.Minimum, FXAxis.Maximum, FYAxis.Minimum,
                     FYAxis.Maximum);
  canvas.restore();
}

// --- Hints -------------------------------------------------------------------------------

bool TqvMPGraphBox::FindPointOnBlock(const TMpCurveBlock &block, int x, int y, QPoint &found) const {
  // Searches in pixels, segment by segment, and returns the first hit moved onto the curve. The
  // coordinates depend on the factors of the last layout.
  const int count = std::min(block.Count, MpMaxPoints);
  for (int i = 0; i + 1 < count; ++i) {
    const int xa = FXAxis.ValueToPixel(block.X[i]), ya = FYAxis.ValueToPixel(block.Y[i]);
    const int xb = FXAxis.ValueToPixel(block.X[i + 1]), yb = FYAxis.ValueToPixel(block.Y[i + 1]);
    // A vertical segment has to be handled apart, as the interpolation below would divide by zero.
    // The hit takes the x of the line and the y of the mouse.
    if (xa == xb) {
      if (Near(x, xa) && Between(y, ya, yb)) {
        found = QPoint(xa, y);
        return true;
      }
      continue;
    }
    if (ya == yb) {
      if (Near(y, ya) && Between(x, xa, xb)) {
        found = QPoint(x, ya);
        return true;
      }
      continue;
    }
    // Near an end the hit snaps to that end, so the hint gives the value of the data point and not
    // of a neighbouring pixel.
    if (Near(x, xa) && Near(y, ya)) {
      found = QPoint(xa, ya);
      return true;
    }
    if (Near(x, xb) && Near(y, yb)) {
      found = QPoint(xb, yb);
      return true;
    }
    // Height of the segment at the mouse's x. From (100, 200) to (200, 100) with x at 130 this
    // gives 200 - 30 = 170, so a mouse y from 168 to 172 is a hit.
    const int yl = int(std::nearbyint(ya - double(xa - x) * (ya - yb) / double(xa - xb)));
    if (Near(yl, y) && x >= std::min(xa, xb) - NearPixels && x <= std::max(xa, xb) + NearPixels) {
      found = QPoint(x, yl);
      return true;
    }
  }
  return false;
}

bool TqvMPGraphBox::FindPoint(int x, int y, QPoint &found) const {
  if (FBlock)
    return FindPointOnBlock(*FBlock, x, y, found);
  // Records are tried in order, so where curves cross, the one with the lower index is reported.
  if (FCollection)
    for (int i = 0; i < FCollection->GetCount(); ++i)
      if (FindPointOnBlock(FCollection->GetRecord(i)->Converted, x, y, found))
        return true;
  return false;
}

// The values come back from the point's pixels, so the hint reads what is drawn.
QString TqvMPGraphBox::ValueHint(const QPoint &point) const {
  const double x = FXAxis.PixelToValue(FPlotLeft, FPlotLeft + FPlotWidth, point.x());
  // The bottom is passed first, matching the order Layout gives to SetPixelRange; swapping the
  // ends would mirror the values.
  const double y = FYAxis.PixelToValue(FPlotTop + FPlotHeight, FPlotTop, point.y());
  return FXAxis.Caption.Text + QStringLiteral(": ") + FormatRealTrimmed(3, x) + QLatin1Char('\n') +
         FYAxis.Caption.Text + QStringLiteral(": ") + FormatRealTrimmed(3, y);
}

QString TqvMPGraphBox::HintAt(int x, int y) {
  QPoint found;
  // The points drawn by this class are tried first, then the device, then the withstand curve. An
  // empty result means nothing is under the mouse, which MouseMove uses to hide the hint.
  if (FindPoint(x, y, found))
    return ValueHint(found);
  float current = 0, time = 0;
  QString name;
  const QString xLine = FXAxis.Caption.Text + QStringLiteral(": ");
  const QString yLine = FYAxis.Caption.Text + QStringLiteral(": ");
  if (FDevice && FDevice->HitTest(x, y, current, time, name))
    return QStringLiteral("Stage: ") + name + QLatin1Char('\n') + xLine + FormatRealTrimmed(3, current) +
           QLatin1Char('\n') + yLine + FormatRealTrimmed(3, time);
  if (FWithstand && FWithstand->GetCurvePoint(x, y, current, time, name))
    return name + QLatin1Char('\n') + xLine + FormatRealTrimmed(3, current) + QLatin1Char('\n') + yLine +
           FormatRealTrimmed(3, time);
  return {};
}

void TqvMPGraphBox::MouseMove(int x, int y) {
  if (!HintsOn) {
    FPaintBox->setCursor(Qt::CrossCursor);
    return;
  }
  // An event at an unchanged position does not repeat the search, so a hint is not recomputed
  // until the pointer moves.
  if (x == FLastMouseX && y == FLastMouseY)
    return;
  FLastMouseX = x;
  FLastMouseY = y;
  FLastHint = HintAt(x, y);
  FPaintBox->setCursor(FLastHint.isEmpty() ? Qt::CrossCursor : Qt::ArrowCursor);
  if (FLastHint.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(FPaintBox->mapToGlobal(QPoint(x, y)), FLastHint, FPaintBox);
}

bool TqvMPGraphBox::SourceHasPoints() const {
  // Asks the sources in the same order as ExportLines, so the menu offers export according to the
  // source that would be written.
  if (FBlock)
    return FBlock->Count > 0;
  if (FDevice)
    return FDevice->Characteristic().Count() > 0;
  if (FWithstand)
    return FWithstand->Characteristic().Count() > 0;
  return HasDrawableRecords();
}

void TqvMPGraphBox::MouseUp(Qt::MouseButton button, int x, int y) {
  if (button != Qt::RightButton)
    return;
  // The state of the menu items is worked out at each opening because the source may have changed
  // since the last one.
  const bool points = SourceHasPoints();
  FExportItem->setEnabled(points);
  FTraceItem->setEnabled(points);
  FPopupMenu->popup(FPaintBox->mapToGlobal(QPoint(x, y)));
}

// --- Export ------------------------------------------------------------------------------

namespace {

QStringList Banner(const QString &text) {
  return {BannerRule, QStringLiteral("! Each row represents..."), QStringLiteral("!    ") + text, BannerRule};
}

} // namespace

QStringList TqvMPGraphBox::CurveCollectionLines() const {
  // Without drawable records the result is empty, with no banner either.
  if (!HasDrawableRecords())
    return {};
  const QString sep(ListSeparator());
  QString keys, captions;
  for (int i = 0; i < FCollection->GetCount(); ++i) {
    // A key heads two columns, x and y, hence the two separators after it.
    keys += FloatToGeneral5(FCollection->GetRecord(i)->Key) + QStringLiteral(" (A)") + sep + sep;
    captions += FXAxis.Caption.Text + sep + FYAxis.Caption.Text + sep;
  }
  // The line break inside the text carries its own "!" prefix, so the captions also appear as a
  // banner line although they share one list entry with the keys.
  QStringList lines = Banner(keys + QStringLiteral("\r\n!    ") + captions);
  for (int point = 0; point < MpMaxPoints; ++point) {
    QString line;
    bool any = false;
    for (int i = 0; i < FCollection->GetCount(); ++i) {
      const TMpCurveBlock &block = FCollection->GetRecord(i)->Converted;
      if (point < std::min(block.Count, MpMaxPoints)) {
        any = true;
        line += FloatToGeneral5(block.X[point]) + sep + FloatToGeneral5(block.Y[point]) + sep;
      } else {
        // Two empty cells keep the later records in their columns. With records of 3 and 2 points,
        // the third row holds one pair followed by an empty pair.
        line += sep + sep;
      }
    }
    // Stops after the longest record; a row without any point is not written.
    if (!any)
      break;
    lines << line;
  }
  return lines;
}

QStringList TqvMPGraphBox::ExportLines() const {
  const QString sep(ListSeparator());
  const QString captions = FXAxis.Caption.Text + sep + FYAxis.Caption.Text;
  if (FBlock) {
    QStringList lines = Banner(captions);
    for (int i = 0; i < std::min(FBlock->Count, MpMaxPoints); ++i)
      lines << FloatToGeneral5(FBlock->X[i]) + sep + FloatToGeneral5(FBlock->Y[i]);
    return lines;
  }
  const TMsCharacteristic *characteristic =
      FDevice ? &FDevice->Characteristic() : (FWithstand ? &FWithstand->Characteristic() : nullptr);
  if (characteristic) {
    QStringList lines = Banner(captions);
    QString points = characteristic->GetPointsText();
    // The trailing line break is removed so that split does not yield an empty last line;
    // ExportCsv ends every line itself.
    if (points.endsWith(QStringLiteral("\r\n")))
      points.chop(2);
    // Splitting an empty string would yield one empty line, so a characteristic without points
    // leaves just the banner.
    if (!points.isEmpty())
      lines << points.split(QStringLiteral("\r\n"));
    return lines;
  }
  return CurveCollectionLines();
}

void TqvMPGraphBox::ExportCsv() {
  TqvSaveDialog dialog(FPaintBox);
  dialog.SetTitle(QStringLiteral("Export Graph Data"));
  dialog.SetDefaultExt(QStringLiteral("csv"));
  dialog.SetFilter(QStringLiteral("Comma Separated Values File|*.csv"));
  if (!dialog.Execute())
    return;
  const QString name = dialog.FileName();
  QByteArray bytes;
  // The content is complete before the file is opened, so an exception while building it does not
  // truncate an existing file.
  for (const QString &line : ExportLines())
    bytes += ToWindows1252(line) + "\r\n";
  QFile file(name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EqvMPGraphBox(QStringLiteral("Unable to write %1: %2").arg(name, file.errorString()));
  const bool written = file.write(bytes) == bytes.size();
  // Fetched before close(), which resets the error text.
  const QString error = file.errorString();
  file.close();
  if (!written)
    throw EqvMPGraphBox(QStringLiteral("Unable to write %1: %2").arg(name, error));
  ShowExportComplete(name);
}

// --- Trace and copy ----------------------------------------------------------------------

void TqvMPGraphBox::TraceClick() {
  // Without a tracer the menu item has no effect. Qt has already toggled the check mark when this
  // runs, so a checked item means start and an unchecked one means stop.
  if (!FTracer)
    return;
  if (!FTraceItem->isChecked()) {
    FTracer->HideTrace();
    return;
  }
  // Cleared first so that a repeated start does not list the curves twice. The records are added
  // in index order, with names counting from zero.
  FTracer->ClearCurves();
  if (FCollection)
    for (int i = 0; i < FCollection->GetCount(); ++i)
      FTracer->AddCurve(QStringLiteral("Curve %1: ").arg(i) + FloatToGeneral5(FCollection->GetRecord(i)->Key),
                        CurveColour);
  FTracer->StartTrace();
}

void TqvMPGraphBox::TraceNeedData(int curveIndex, QRect &plot, TGraphPointColl &points) {
  Refresh();
  // Built from two corner points, which QRect includes, so its width is FPlotWidth + 1. The
  // rectangle and the block pixels below come from the last layout.
  plot = QRect(QPoint(FPlotLeft, FPlotTop), QPoint(FPlotLeft + FPlotWidth, FPlotTop + FPlotHeight));
  points.Clear();
  auto addBlock = [&](const TMpCurveBlock &block) {
    for (int i = 0; i < std::min(block.Count, MpMaxPoints); ++i) {
      // A point gets both its values and its pixels, so the tracer can place it without knowing
      // the axes.
      TGraphPoint *point = points.AddPoint(block.X[i], block.Y[i]);
      point->X = FXAxis.ValueToPixel(block.X[i]);
      point->Y = FYAxis.ValueToPixel(block.Y[i]);
    }
  };
  // The index matters for a collection alone; an index outside it leaves the list empty. Points of
  // a device or withstand curve are assigned without recomputing their pixels here.
  if (FBlock)
    addBlock(*FBlock);
  else if (FDevice)
    points.Assign(FDevice->Characteristic().Points());
  else if (FWithstand)
    points.Assign(FWithstand->Characteristic().Points());
  else if (FCollection && FCollection->IsValidIndex(curveIndex))
    addBlock(FCollection->GetRecord(curveIndex)->Converted);
}

void TqvMPGraphBox::CopyGraph() {
  TBitmapSizeForm form(FPaintBox);
  const QRect rect(0, 0, FPaintBox->width(), FPaintBox->height());
  // The dialog receives a drawing callback, not a finished picture, so it can render at the scale
  // and in the colour mode it needs. The callback refers to this graph, which must outlive the
  // dialog.
  form.Setup(
      [this, rect](QPainter &canvas, bool monochrome, double scale) {
        // A copy gets a white background in place of BackgroundColour, filled to the scaled size
        // before drawing.
        canvas.fillRect(QRect(0, 0, int(std::lround(rect.width() * scale)), int(std::lround(rect.height() * scale))),
                        Qt::white);
        Draw(canvas, monochrome, scale);
      },
      QStringLiteral("Copy Graph to..."), rect);
  form.exec();
}
