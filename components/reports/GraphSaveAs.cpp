#include "components/reports/GraphSaveAs.h"

#include "components/pictures/BitmapSizeForm.h"
#include "components/pictures/ImageRoutines.h"
#include "components/pictures/qvMetafile.h"
#include "components/reports/FrmPdfSave.h"
#include "components/reports/qvQRPreviewForm.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Exception.h"

#include <QCheckBox>
#include <QPainter>
#include <QPicture>
#include <QWidget>

#include <array>
#include <cmath>
#include <map>

namespace {

// How each window's page is laid out: the graph's share of the height when the legend is
// drawn, whether the graph keeps clear of the frame, whether it has a legend at all.
struct TGraphWindowRule {
  int Kind;
  TGraphWindow Window;
  double GraphFraction;
  bool KeepClearOfFrame;
  bool HasLegend;
};
constexpr std::array<TGraphWindowRule, 6> GraphWindowRules{{
    {3, gwHarmonicWaveforms, 0.72, true, true},
    {4, gwTransientStability, 0.72, false, true},
    {6, gwHarmonicImpedance, 0.82, false, true},
    {6, gwHarmonicSurveyReport, 0.88, false, true},
    {8, gwHarmonicProfile, 0.72, true, false},
    {99, gwProtectionGrading, 0.72, false, true},
}};

const TGraphWindowRule &GraphRuleOf(TGraphWindow window) {
  for (const TGraphWindowRule &rule : GraphWindowRules)
    if (rule.Window == window)
      return rule;
  throw Exception(QStringLiteral("Unknown graph window"));
}

struct TGraphDrawing {
  QString FormClassName;
  TGraphDrawProc Graph;
  TGraphDrawProc Legend;
};
std::map<TGraphWindow, TGraphDrawing> &GraphDrawings() {
  static std::map<TGraphWindow, TGraphDrawing> drawings;
  return drawings;
}

constexpr int TraceLevelGraph = 30;

} // namespace

void RegisterGraphDrawing(TGraphWindow AWindow, const QString &AFormClassName, TGraphDrawProc AGraph,
                          TGraphDrawProc ALegend) {
  GraphDrawings()[AWindow] = {AFormClassName, std::move(AGraph), std::move(ALegend)};
}

void UnregisterGraphDrawing(TGraphWindow AWindow) { GraphDrawings().erase(AWindow); }

TGraphSaveAs::TGraphSaveAs(QWidget &AGraphForm, int AKind, bool ALegend) : FForm(AGraphForm), FLegend(ALegend) {
  for (const TGraphWindowRule &rule : GraphWindowRules) {
    const auto it = GraphDrawings().find(rule.Window);
    if (rule.Kind == AKind && it != GraphDrawings().end() &&
        AGraphForm.inherits(it->second.FormClassName.toLatin1().constData())) {
      FWindow = rule.Window;
      return;
    }
  }
  throw Exception(QStringLiteral("No graph of kind %1 is drawn for the window %2")
                      .arg(AKind)
                      .arg(QString::fromLatin1(AGraphForm.metaObject()->className())));
}

bool TGraphSaveAs::DrawsLegend() const { return FLegend && GraphRuleOf(FWindow).HasLegend; }

QRect TGraphSaveAs::GraphRect() const {
  const int bottom = DrawsLegend() ? static_cast<int>(std::lround(GraphRuleOf(FWindow).GraphFraction * 1096)) + 2 : 1098;
  return QRect(2, 2, 796, bottom - 2);
}

QRect TGraphSaveAs::LegendRect() const {
  const int top = DrawsLegend() ? GraphRect().top() + GraphRect().height() : 2;
  return QRect(2, top, 796, 1098 - top);
}

std::unique_ptr<TqvMetafile> TGraphSaveAs::Page(bool ABlackAndWhite) const {
  auto page = std::make_unique<TqvMetafile>(1.0);
  page->SetWidth(GraphPageWidth);
  page->SetHeight(GraphPageHeight);
  KavroMonitor().SendInteger(QStringLiteral("Metafile width"), page->Width(), TraceLevelGraph);
  KavroMonitor().SendInteger(QStringLiteral("Metafile height"), page->Height(), TraceLevelGraph);
  const TGraphDrawing &drawing = GraphDrawings().at(FWindow);
  const QRect graph = GraphRect(), legend = LegendRect();
  {
    TMetafileCanvas canvas(*page);
    canvas.setPen(QPen(Qt::black, 1));
    const int right = graph.left() + graph.width(), bottom = legend.top() + legend.height();
    const QPolygon frame({QPoint(graph.left(), graph.top()), QPoint(right, graph.top()), QPoint(right, bottom),
                          QPoint(legend.left(), bottom), QPoint(graph.left(), graph.top())});
    canvas.drawPolyline(frame);
    canvas.drawLine(legend.left(), legend.top(), right, legend.top());
    const QRect graphArea = GraphRuleOf(FWindow).KeepClearOfFrame ? graph.adjusted(2, 2, -2, -2) : graph;
    canvas.save();
    drawing.Graph(FForm, canvas, ABlackAndWhite, 1, graphArea);
    canvas.restore();
    if (DrawsLegend() && drawing.Legend)
      drawing.Legend(FForm, canvas, ABlackAndWhite, 1, legend);
  }
  return page;
}

void TGraphSaveAs::CopyToCanvas(QPainter &ACanvas, bool ABlackAndWhite, double AScale) const {
  KavroMonitor().StartSection(QStringLiteral("GraphSaveAs.CopyToCanvas"));
  const std::unique_ptr<TqvMetafile> page = Page(ABlackAndWhite);
  const QRect target(0, 0, static_cast<int>(std::lround(AScale * GraphPageWidth)),
                     static_cast<int>(std::lround(AScale * GraphPageHeight)));
  page->Draw(ACanvas, target);
  KavroMonitor().SendRect(QStringLiteral("Rect"), target, TraceLevelGraph);
  KavroMonitor().EndSection();
}

namespace {

// The image-size form set up to draw the graph's page.
void SetupGraphSizeForm(TBitmapSizeForm &AForm, const TGraphSaveAs &AGraph) {
  AForm.Setup([&AGraph](QPainter &canvas, bool blackAndWhite, double scale) {
    AGraph.CopyToCanvas(canvas, blackAndWhite, scale);
  }, QStringLiteral("Copy Graph to..."), QRect(0, 0, GraphPageWidth, GraphPageHeight));
}

} // namespace

void SaveGraphToBitmap(QWidget &AGraphForm, int AKind, bool ALegend) {
  KavroMonitor().StartSection(QStringLiteral("SaveGraphToBitmap"));
  const TGraphSaveAs graph(AGraphForm, AKind, ALegend);
  KavroMonitor().SendRect(QStringLiteral("pRect"), QRect(0, 0, GraphPageWidth, GraphPageHeight), TraceLevelGraph);
  TBitmapSizeForm form(&AGraphForm);
  SetupGraphSizeForm(form, graph);
  form.exec();
  KavroMonitor().EndSection();
}

void CopyGraphToClipboard(QWidget &AGraphForm, int AKind, bool ALegend) {
  const TGraphSaveAs graph(AGraphForm, AKind, ALegend);
  TBitmapSizeForm form(&AGraphForm);
  SetupGraphSizeForm(form, graph);
  // A copy is always in colour; the user's choice for saved pictures stays as it was.
  QCheckBox *monochrome = form.findChild<QCheckBox *>(QStringLiteral("Chk_Monochrome"));
  const bool wasMonochrome = monochrome && monochrome->isChecked();
  if (monochrome)
    monochrome->setChecked(false);
  form.But_CopyClick();
  if (monochrome)
    monochrome->setChecked(wasMonochrome);
}

void SaveGraphAsPdf(QWidget &AGraphForm, int AKind, bool ALegend, const QString &ADefaultFileName) {
  const TGraphSaveAs graph(AGraphForm, AKind, ALegend);
  SavePdfThroughForm(ADefaultFileName, [&graph](const QString &fileName) {
    // The page goes in as a raster picture, as a copy to the clipboard would give it.
    const QImage raster = RenderScaled(*graph.Page(false), 1);
    QPicture page;
    {
      QPainter painter(&page);
      painter.drawImage(QRect(0, 0, GraphPageWidth, GraphPageHeight), raster);
    }
    page.setBoundingRect(QRect(0, 0, GraphPageWidth, GraphPageHeight));
    SaveMetafileAsPdf(page, fileName);
  });
}
