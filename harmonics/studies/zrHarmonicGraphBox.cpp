#include "harmonics/studies/zrHarmonicGraphBox.h"

#include "components/listings/DllInterfacePrinter.h"
#include "components/reports/GraphSaveAs.h"
#include "foundation/FormRoutines.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "harmonics/studies/HarmonicGraphLegend.h"
#include "harmonics/studies/RescaleHG.h"
#include "network/core/SpecialLineDraw.h"
#include "protection/models/TracePanel.h"
#include "protection/models/core/CurveRecords.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr int GraphKind = 6;
constexpr int HarmonicGraphTextContext = 8024;
constexpr int XAxisTitleNumber = 17;
constexpr int GraphLabelGap = 4;

int ScaledPen(int width, double scale) { return std::max(1, GraphRound(std::max(1, width) * scale)); }

} // namespace

// The paint box of a graph box: its painting and mouse go to the box.
class ThgPaintBox : public QWidget {
public:
  ThgPaintBox(QWidget *APanel, TzrHarmonicGraphBox &ABox) : QWidget(APanel), FBox(ABox) {
    setObjectName(QStringLiteral("PaintBox"));
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    FBox.Paint(painter);
  }
  void mouseMoveEvent(QMouseEvent *AEvent) override { FBox.MouseMoved(AEvent->position().toPoint()); }
  void mousePressEvent(QMouseEvent *AEvent) override {
    FBox.MousePressed(AEvent->position().toPoint(), AEvent->button());
  }

private:
  TzrHarmonicGraphBox &FBox;
};

QString FormatHashTwoDecimals(double AValue) {
  QString text = QString::number(AValue, 'f', 2);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0')))
      text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
      text.chop(1);
  }
  if (text.startsWith(QStringLiteral("0.")))
    text.remove(0, 1);
  else if (text.startsWith(QStringLiteral("-0.")))
    text.remove(1, 1);
  return text == QStringLiteral("0") || text == QStringLiteral("-0") ? QString() : text;
}

// --- ThgGraph ---

ThgGraph::ThgGraph(int AIndex)
    : FIndex(AIndex), FColour(ProgramSettings.GraphLineColours[size_t(AIndex)]),
      FLineDraw(std::make_unique<TSpecialLineDraw>()) {}

ThgGraph::~ThgGraph() = default;

void ThgGraph::Load(const QString &AName, const std::vector<TImpedancePair> &APairs,
                    const std::vector<float> &AHarmonics) {
  Name = AName;
  Pairs = APairs;
  FHarmonics = AHarmonics;
}

void ThgGraph::Draw(QPainter &ACanvas, const THarmonicPlotRect &APlot, const THarmonicGraphScaling &AScaling,
                    bool ABlackAndWhite, double AScale) {
  FPoints.clear();
  if (AScaling.ImpedanceMax <= 0)
    return;
  const size_t n = std::min(Pairs.size(), FHarmonics.size());
  const double xSpan = AScaling.HarmonicMax - AScaling.HarmonicMin;
  const double ySpan = AScaling.ImpedanceMax - AScaling.ImpedanceMin;
  if (xSpan == 0 || ySpan == 0)
    return;
  FPoints.reserve(n);
  for (size_t i = 0; i < n; ++i)
    FPoints.emplace_back(GraphRound((FHarmonics[i] - AScaling.HarmonicMin) * APlot.Width / xSpan) + APlot.Left,
                         APlot.Top + APlot.Height - GraphRound((Pairs[i].Magnitude - AScaling.ImpedanceMin) * APlot.Height / ySpan));
  const int penWidth = ScaledPen(ProgramSettings.GraphLineWidth, AScale);
  if (!ABlackAndWhite || ProgramSettings.MonoLineStyle != 0) {
    const TColor colour = ABlackAndWhite ? ColourToGrey(FColour) : FColour;
    ACanvas.setPen(QPen(ColourToQColor(colour), penWidth));
    ACanvas.drawPolyline(FPoints.data(), int(FPoints.size()));
    return;
  }
  ACanvas.setPen(QPen(Qt::black, penWidth));
  FLineDraw->BeginDashedLine(&ACanvas, int((FIndex + 1) * AScale * 2), Qt::black);
  for (size_t i = 1; i < FPoints.size(); ++i)
    FLineDraw->DrawDashedLinePts(FPoints[i - 1], FPoints[i]);
}

bool ThgGraph::HitTest(int AX, int AY) const {
  for (size_t i = 1; i < FPoints.size(); ++i) {
    const int x1 = FPoints[i - 1].x(), y1 = FPoints[i - 1].y();
    const int x2 = FPoints[i].x(), y2 = FPoints[i].y();
    if (x1 == x2) {
      if (IntsWithinTwo(AX, x1) && AY >= std::min(y1, y2) && AY <= std::max(y1, y2))
        return true;
    } else if (y1 == y2) {
      if (IntsWithinTwo(AY, y1) && AX >= std::min(x1, x2) && AX <= std::max(x1, x2))
        return true;
    } else {
      if ((IntsWithinTwo(AX, x1) && IntsWithinTwo(AY, y1)) || (IntsWithinTwo(AX, x2) && IntsWithinTwo(AY, y2)))
        return true;
      const int y = GraphRound(y1 - double(y1 - y2) * (x1 - AX) / double(x1 - x2));
      if (IntsWithinTwo(y, AY) && AX >= std::min(x1, x2) - 2 && AX <= std::max(x1, x2) + 2)
        return true;
    }
  }
  return false;
}

// --- ThgGrid ---

ThgGrid::ThgGrid() = default;
ThgGrid::~ThgGrid() = default;

int ThgGrid::AxisLabelDecimals(double AStep) {
  constexpr std::pair<double, int> steps[] = {{9.9, 0}, {0.99, 1}, {0.099, 2}, {0.0099, 3}};
  for (const auto &[above, decimals] : steps)
    if (AStep > above)
      return decimals;
  return 4;
}

void ThgGrid::Setup(const QString &AXTitle, const QString &AYTitle, int ACurveCount, const std::vector<float> &AHarmonics) {
  XTitle = AXTitle;
  YTitle = AYTitle;
  CurveCount = ACurveCount;
  Harmonics = AHarmonics;
  Ready = false;
}

void ThgGrid::PrepareCurves(const std::array<QString, HarmonicGraphMaxCurves> &ANames,
                            const std::array<std::vector<TImpedancePair>, HarmonicGraphMaxCurves> &APairs) {
  Ready = true;
  Plot.Left = 30;
  Plot.Top = 30;
  for (int slot = 0; slot < CurveCount; ++slot) {
    if (!FGraphs[size_t(slot)])
      FGraphs[size_t(slot)] = std::make_unique<ThgGraph>(slot);
    FGraphs[size_t(slot)]->Load(ANames[size_t(slot)], APairs[size_t(slot)], Harmonics);
  }
}

void ThgGrid::Draw(const QRect &ARect, QPainter &ACanvas, double AScale, bool ABlackAndWhite) {
  if (!Ready)
    return;
  const int L = ARect.left(), T = ARect.top(), R = ARect.left() + ARect.width(), B = ARect.top() + ARect.height();
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(std::max(1, GraphRound(8 * AScale)));
  ACanvas.setFont(font);
  const QFontMetrics metrics(font, ACanvas.device());
  const int labelWidth = metrics.horizontalAdvance(QStringLiteral("0.0000")) + GraphLabelGap;
  Plot.Top = T + GraphRound(2 * metrics.height() + 8 * AScale);
  Plot.Left = L + labelWidth;
  Plot.Width = R - 2 * Plot.Left;
  Plot.Height = B - 2 * Plot.Top;
  const int xIntervals = std::max(1, Scaling.XIntervals), yIntervals = std::max(1, Scaling.YIntervals);
  const double xStep = (Scaling.HarmonicMax - Scaling.HarmonicMin) / xIntervals;
  const double yStep = (Scaling.ImpedanceMax - Scaling.ImpedanceMin) / yIntervals;
  const int xPixels = std::max(0, Plot.Width / xIntervals);
  const int yPixels = std::max(0, Plot.Height / yIntervals);
  Plot.Width = xPixels * xIntervals;
  Plot.Height = yPixels * yIntervals;
  XDecimals = AxisLabelDecimals(xStep);
  YDecimals = AxisLabelDecimals(yStep);
  const int left = Plot.Left, top = Plot.Top, width = Plot.Width, height = Plot.Height;

  // Axes.
  ACanvas.setPen(QPen(Qt::black, ScaledPen(ProgramSettings.GraphAxisWidth, AScale)));
  const int q = top / 4;
  ACanvas.drawLine(left, top - q, left, top + height + q / 2);
  ACanvas.drawLine(left - q / 2, top + height, left + width + q, top + height);
  // Titles.
  const int c = metrics.height();
  const int titleWidth = metrics.horizontalAdvance(XTitle);
  ACanvas.drawText(QPoint(GraphRound(std::min(double(left + width - titleWidth / 2), 2.0 * left + width - titleWidth - 4 * AScale)),
                          top + height + c + GraphRound(6 * AScale) + metrics.ascent()),
                   XTitle);
  ACanvas.drawText(QPoint(left - labelWidth + 4, (top - c) / 2 + metrics.ascent()), YTitle);
  // Grid and labels.
  ACanvas.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
  for (int k = 0; k <= xIntervals; ++k) {
    const int x = left + k * xPixels;
    const QString label = QString::number(Scaling.HarmonicMin + k * xStep, 'f', XDecimals);
    const int w = metrics.horizontalAdvance(label);
    ACanvas.drawText(QPoint(x - w / 2, top + height + metrics.height() / 2 + metrics.ascent()), label);
    if (k > 0)
      ACanvas.drawLine(x, top, x, top + height);
  }
  for (int k = 0; k <= yIntervals; ++k) {
    const int y = top + height - k * yPixels;
    const QString label = QString::number(Scaling.ImpedanceMin + k * yStep, 'f', YDecimals);
    const int w = metrics.horizontalAdvance(label);
    ACanvas.drawText(QPoint(left - GraphRound(4 * AScale) - w, y - c / 2 + metrics.ascent()), label);
    if (k > 0)
      ACanvas.drawLine(left, y, left + width, y);
  }
  // Curves, clipped to the plot.
  ACanvas.save();
  ACanvas.setClipRect(QRect(QPoint(left + 1, top + 1), QPoint(left + width, top + height)));
  for (int slot = 0; slot < CurveCount; ++slot)
    if (ThgGraph *graph = FGraphs[size_t(slot)].get())
      graph->Draw(ACanvas, Plot, Scaling, ABlackAndWhite, AScale);
  ACanvas.restore();
}

// --- TzrHarmonicGraphBox ---

TzrHarmonicGraphBox::TzrHarmonicGraphBox(QWidget *APanel, const QList<QIcon> &AImages)
    : QObject(APanel), FPaintBox(new ThgPaintBox(APanel, *this)), FMenu(std::make_unique<QMenu>()), FImages(AImages) {
  setObjectName(QStringLiteral("zrHarmonicGraphBox"));
  if (!APanel->layout()) {
    auto *layout = new QVBoxLayout(APanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  APanel->layout()->addWidget(FPaintBox);
  Item_RestoreDefault = AddMenuItem(QStringLiteral("Restore &Default Scaling"), [this] { RestoreDefaultScaling(); }, -1);
  Item_Rescale = AddMenuItem(QStringLiteral("&Rescale..."), [this] { Rescale(); }, 3);
  Item_Trace = AddMenuItem(QStringLiteral("&Trace"), [this] { ToggleTrace(); }, 4);
  Item_Trace->setCheckable(true);
  FMenu->addSeparator();
  Item_Print = AddMenuItem(QStringLiteral("&Print"), [this] { Print(QApplication::activeWindow()); }, 2);
  FMenu->addSeparator();
  const auto withForm = [](const std::function<void(QWidget &)> &work) {
    return [work] {
      if (QWidget *form = QApplication::activeWindow())
        work(*form);
    };
  };
  Item_SaveAsPdf = AddMenuItem(QStringLiteral("Save as PDF..."),
                               withForm([this](QWidget &form) { SaveGraphAsPdf(form, GraphKind, true, FStudyTitle); }), 1);
  FMenu->addSeparator();
  Item_CopyWindow = AddMenuItem(QStringLiteral("Copy Window to Clipboard"), [] { PressAltPrintScreen(); }, 5);
  Item_CopyGraph = AddMenuItem(QStringLiteral("Copy Graph to Clipboard"),
                               withForm([](QWidget &form) { CopyGraphToClipboard(form, GraphKind, true); }), 0);
  Item_CopyGraphTo = AddMenuItem(QStringLiteral("Copy &Graph to..."),
                                 withForm([](QWidget &form) { SaveGraphToBitmap(form, GraphKind, true); }), -1);
  FMenu->addSeparator();
  FTrace = std::make_unique<TTracePanel>(APanel, FPaintBox, FMenu.get());
  FTrace->OnNeedData = [this](TTracePanel *, int curve, QRect &plot, TGraphPointColl &points) {
    NeedTraceData(curve, plot, points);
  };
  PrintRoutine = &PrintThroughDllPrinter;
  ClearCurves();
}

TzrHarmonicGraphBox::~TzrHarmonicGraphBox() = default;

QAction *TzrHarmonicGraphBox::AddMenuItem(const QString &ACaption, const std::function<void()> &AClick, int AImageIndex) {
  QAction *action = FMenu->addAction(ACaption);
  if (AImageIndex >= 0 && AImageIndex < FImages.size())
    action->setIcon(FImages[AImageIndex]);
  connect(action, &QAction::triggered, this, [AClick] {
    if (AClick)
      AClick();
  });
  return action;
}

void TzrHarmonicGraphBox::ClearCurves() {
  FAdded = 0;
  FScaling.ImpedanceMin = 1.0f;
  FScaling.ImpedanceMax = 0.0f;
  FScaling.XIntervals = FScaling.YIntervals = 10;
  FDefault.XIntervals = FDefault.YIntervals = 10;
  FNames.fill(QString());
  for (auto &pairs : FPairs)
    pairs.clear();
  FTrace->ClearCurves();
}

void TzrHarmonicGraphBox::SetupGraph(int ANetworkId, int ADataStateId, int ACurveCount, int AN, const float *AHarmonics,
                                     const QString &AStudyTitle, const QString &AYTitle) {
  if (ACurveCount > HarmonicGraphMaxCurves)
    throw EzrHarmonicGraphBox(QStringLiteral("The maximum number of impedance curves (%1) will be exceeded.")
                                  .arg(HarmonicGraphMaxCurves));
  FNetworkId = ANetworkId;
  FDataStateId = ADataStateId;
  ClearCurves();
  FAnnounced = ACurveCount;
  FN = std::clamp(AN, 0, ImpedanceMaxPoints);
  FStudyTitle = AStudyTitle;
  FXTitle = GetMessageText(5, HarmonicGraphTextContext, XAxisTitleNumber);
  FYTitle = AYTitle;
  FTrace->Xlabel = FXTitle;
  FTrace->Ylabel = FYTitle;
  FHarmonics.assign(AHarmonics, AHarmonics + FN);
  FScaling.HarmonicMin = 1.0f;
  FScaling.HarmonicMax = 0.0f;
  for (const float h : FHarmonics) {
    FScaling.HarmonicMin = std::min(FScaling.HarmonicMin, h);
    FScaling.HarmonicMax = std::max(FScaling.HarmonicMax, h);
  }
  FDefault.HarmonicMin = FScaling.HarmonicMin;
  FDefault.HarmonicMax = FScaling.HarmonicMax;
  FGrid.Setup(FXTitle, FYTitle, FAnnounced, FHarmonics);
  FGrid.Scaling = FScaling;
}

void TzrHarmonicGraphBox::AddImpedance(const QString &ACurveName, const TImpedancePair *APairs) {
  if (ACurveName.isEmpty())
    return;
  if (++FAdded > FAnnounced)
    throw EzrHarmonicGraphBox(
        QStringLiteral("AddImpedance: number of impedance curves (%1) has been exceeded.").arg(FAnnounced));
  char fixed[12];
  SetFixedText12(ACurveName, fixed);
  const size_t slot = size_t(FAdded - 1);
  FNames[slot] = QString::fromLatin1(fixed, sizeof fixed);
  FPairs[slot].assign(APairs, APairs + FN);
  for (const TImpedancePair &pair : FPairs[slot]) {
    FScaling.ImpedanceMin = std::min(FScaling.ImpedanceMin, pair.Magnitude);
    FScaling.ImpedanceMax = std::max(FScaling.ImpedanceMax, pair.Magnitude);
  }
}

void TzrHarmonicGraphBox::FinishCurves() {
  FGrid.PrepareCurves(FNames, FPairs);
  FDefault.ImpedanceMin = FScaling.ImpedanceMin;
  FDefault.ImpedanceMax = FScaling.ImpedanceMax;
  FGrid.Scaling = FScaling;
  for (int slot = 0; slot < FAnnounced; ++slot)
    if (!FPairs[size_t(slot)].empty())
      FTrace->AddCurve(FNames[size_t(slot)], CurveColour(slot + 1));
  FPaintBox->update();
}

TColor TzrHarmonicGraphBox::CurveColour(int AN) const {
  const ThgGraph *graph = GetCurve(AN);
  return graph ? graph->Colour() : HarmonicGraphNoColour;
}

ThgGraph *TzrHarmonicGraphBox::GetCurve(int AN) const {
  return AN >= 1 && AN <= HarmonicGraphMaxCurves ? FGrid.Graph(AN - 1) : nullptr;
}

void TzrHarmonicGraphBox::SetBackgroundColour(TColor AColour) {
  QPalette palette = FPaintBox->palette();
  palette.setColor(QPalette::Window, ColourToQColor(AColour));
  FPaintBox->setPalette(palette);
  FPaintBox->update();
}

void TzrHarmonicGraphBox::Paint(QPainter &APainter) {
  FGrid.Draw(QRect(0, 0, FPaintBox->width(), FPaintBox->height()), APainter, 1.0, false);
  FTrace->DrawCrossHair(APainter);
}

void TzrHarmonicGraphBox::DrawTo(int AHeight, int AWidth, QPainter &ACanvas, double AScale, bool ABlackAndWhite) {
  FGrid.Draw(QRect(0, 0, AWidth, AHeight), ACanvas, AScale, ABlackAndWhite);
}

void TzrHarmonicGraphBox::RestoreDefaultScaling() {
  FScaling = FDefault;
  ApplyScaling();
  FPaintBox->update();
}

void TzrHarmonicGraphBox::ApplyScaling() { FGrid.Scaling = FScaling; }

void TzrHarmonicGraphBox::Rescale() {
  THarmonicGraphScaling s = FScaling;
  if (RescaleHarmonicGraph(s.HarmonicMin, s.HarmonicMax, s.ImpedanceMin, s.ImpedanceMax, s.XIntervals, s.YIntervals))
    FScaling = s;
  ApplyScaling();
  FPaintBox->update();
}

void TzrHarmonicGraphBox::ToggleTrace() {
  const bool tracing = Item_Trace->isChecked();
  if (tracing)
    FTrace->StartTrace();
  else
    FTrace->HideTrace();
  Item_Rescale->setEnabled(!tracing);
}

void TzrHarmonicGraphBox::Print(QWidget *AForm) {
  if (!AForm || !PrintRoutine)
    return;
  TGraphPrintRequest request;
  request.GraphForm = AForm;
  request.NetworkID = FNetworkId;
  request.DataStateID = FDataStateId;
  request.GraphRoutine = [this](QPainter &canvas, int, int, bool blackAndWhite, double scale, const QRect &rect) {
    FGrid.Draw(rect, canvas, scale, blackAndWhite);
  };
  request.LegendRoutine = LegendRoutine;
  request.Value = GraphKind;
  request.Title = FStudyTitle;
  request.Legend = true;
  request.Extra = 0;
  PrintRoutine(request);
  FPaintBox->update();
}

void TzrHarmonicGraphBox::MouseOver(int AX, int AY, QString &ACurveName, double &AHarmonic, double &AImpedance) const {
  ACurveName.clear();
  for (int slot = 0; slot < FGrid.CurveCount && ACurveName.isEmpty(); ++slot)
    if (const ThgGraph *graph = FGrid.Graph(slot); graph && graph->HitTest(AX, AY))
      ACurveName = graph->Name;
  const THarmonicPlotRect &p = FGrid.Plot;
  const THarmonicGraphScaling &s = FGrid.Scaling;
  AHarmonic = p.Width > 0 && AX >= p.Left && AX <= p.Left + p.Width
                  ? s.HarmonicMin + double(s.HarmonicMax - s.HarmonicMin) * (AX - p.Left) / p.Width
                  : -1;
  AImpedance = p.Height > 0 && AY >= p.Top && AY <= p.Top + p.Height
                   ? s.ImpedanceMin + double(s.ImpedanceMax - s.ImpedanceMin) * (p.Top + p.Height - AY) / p.Height
                   : -1;
}

void TzrHarmonicGraphBox::MouseMoved(const QPoint &APos) {
  FPaintBox->setCursor(Qt::CrossCursor);
  QString name;
  double harmonic = -1, impedance = -1;
  MouseOver(APos.x(), APos.y(), name, harmonic, impedance);
  if (!name.isEmpty() && harmonic != -1 && impedance != -1) {
    const QString hint = QStringLiteral("Busbar: ") + name.trimmed() + QLatin1Char('\n') + FXTitle + QStringLiteral(": ") +
                         FormatHashTwoDecimals(harmonic) + QLatin1Char('\n') + FYTitle + QStringLiteral(": ") +
                         FormatHashTwoDecimals(impedance);
    FPaintBox->setToolTip(hint);
    QToolTip::showText(FPaintBox->mapToGlobal(APos), hint, FPaintBox);
    FPaintBox->setCursor(Qt::ArrowCursor);
  } else if (name.isEmpty()) {
    FPaintBox->setToolTip(QString());
    QToolTip::hideText();
  }
  if (OnMouseOverCurve)
    OnMouseOverCurve(this, name, FXTitle, FYTitle, harmonic, impedance);
}

void TzrHarmonicGraphBox::MousePressed(const QPoint &APos, Qt::MouseButton AButton) {
  if (AButton == Qt::RightButton)
    FMenu->popup(FPaintBox->mapToGlobal(APos));
}

void TzrHarmonicGraphBox::NeedTraceData(int ACurve, QRect &APlot, TGraphPointColl &APoints) {
  const THarmonicPlotRect &p = FGrid.Plot;
  APlot = QRect(QPoint(p.Left, p.Top), QPoint(p.Left + p.Width, p.Top + p.Height));
  // The trace panel numbers the curves it was given, in slot order.
  int listed = 0;
  for (int slot = 0; slot < FGrid.CurveCount; ++slot) {
    const ThgGraph *graph = FGrid.Graph(slot);
    if (!graph || graph->Pairs.empty() || listed++ != ACurve)
      continue;
    const std::vector<QPoint> &points = graph->Points();
    for (size_t i = 0; i < points.size() && i < FHarmonics.size(); ++i) {
      TGraphPoint *point = APoints.AddPoint(FHarmonics[i], graph->Pairs[i].Magnitude);
      point->X = points[i].x();
      point->Y = points[i].y();
    }
    return;
  }
}

void DrawHarmonicGraphBox(TzrHarmonicGraphBox &ABox, const QRect &ARect, QPainter &ACanvas, double AScale,
                          bool ABlackAndWhite) {
  ABox.Grid().Draw(ARect, ACanvas, AScale, ABlackAndWhite);
}
