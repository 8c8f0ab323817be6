// The waveform window's printed, copied and saved pictures and its listing and spreadsheet
// commands. The hand-over's study key shares its name with the result writer's, which the
// window's own unit reads: these stand apart.
#include "harmonics/studies/HarmonicWaveforms.h"

#include "components/listings/DllInterfacePrinter.h"
#include "components/listings/StudyResultsHandOver.h"
#include "components/reports/GraphSaveAs.h"
#include "diagram/NetDiagWin.h"
#include "diagram/TrackBarForm.h"
#include "foundation/FormRoutines.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "harmonics/studies/HarmonicWaveformInterface.h"
#include "network/StudyData.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "protection/models/charts/KavroLineChart.h"

#include <QPainter>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int HarmonicWaveformsGraphKind = 3;
constexpr int PrintMargin = 2;

// A print copy of an on-screen chart: the same waveforms in the same colours and scales, on a
// white ground without legend, its fonts at the print's scale and its grids black.
std::unique_ptr<THarmonicChart> PrintCopy(THarmonicChart &screen, QWidget &host, const char *name, const QFont &title,
                                          const QFont &labels, bool monochrome, bool markers, double scale) {
  auto copy = std::make_unique<THarmonicChart>(&host, screen.Waveforms().NetworkId, screen.Waveforms().StateId,
                                               screen.Waveforms().StudyType, screen.Waveforms().StudySeq, screen.Title,
                                               screen.BottomAxis().Title, screen.LeftAxis().Title, 1,
                                               screen.Frequency(), screen.TimeInMs, screen.ShowTypeNames);
  copy->setObjectName(QLatin1String(name));
  for (int i = 0; i < screen.Waveforms().Count(); ++i) {
    copy->AddCopy(*screen.Waveforms().GetResults(i), 0, i);
    copy->SeriesOf(i)->LinePen.setColor(screen.SeriesOf(i)->LinePen.color());
  }
  const auto same = [](TChartAxis &to, const TChartAxis &from) {
    to.SetMinMax(from.Minimum(), from.Maximum());
    to.SetIncrement(from.Increment());
    to.Visible = from.Visible;
    to.Title = from.Title;
    to.GridVisible = from.GridVisible;
    to.ValuesFormat = from.ValuesFormat;
    to.MinorTickCount = from.MinorTickCount;
    to.LabelsOnAxis = from.LabelsOnAxis;
  };
  same(copy->BottomAxis(), screen.BottomAxis());
  same(copy->LeftAxis(), screen.LeftAxis());
  for (int a = 0; a < screen.CustomAxisCount(); ++a) {
    TChartAxis *axis = copy->CreateCustomAxis();
    same(*axis, *screen.CustomAxis(a));
    for (int s = 0; s < screen.SeriesCount(); ++s)
      if (screen.SeriesOf(s)->CustomVertAxis == screen.CustomAxis(a))
        copy->SeriesOf(s)->CustomVertAxis = axis;
  }
  copy->SetBackgroundColour(Qt::white);
  copy->LegendVisible = false;
  copy->MarginLeft = copy->MarginTop = copy->MarginRight = copy->MarginBottom = PrintMargin;
  copy->TitleFont = title;
  for (TChartAxis *axis : {&copy->BottomAxis(), &copy->LeftAxis()}) {
    axis->LabelsFont = labels;
    axis->TitleFont = labels;
    axis->GridPen.setColor(Qt::black);
  }
  for (int a = 0; a < copy->CustomAxisCount(); ++a) {
    copy->CustomAxis(a)->LabelsFont = labels;
    copy->CustomAxis(a)->TitleFont = labels;
  }
  copy->SetMonochrome(monochrome);
  copy->SetMarkersOn(monochrome && markers);
  copy->SetMarkerScale(float(scale));
  return copy;
}

// A marker symbol of the legend, 50 x scale wide: kinds 0-1 square, 2-3 circle, 4-5 up and
// 6-7 down triangle, 8-9 diamond; odd kinds hollow.
void DrawLegendMarker(QPainter &canvas, int kind, int x, int y, double scale) {
  TSeriesPointer symbol;
  static const TSeriesPointer::TStyle styles[] = {TSeriesPointer::TStyle::Rectangle, TSeriesPointer::TStyle::Circle,
                                                  TSeriesPointer::TStyle::Triangle, TSeriesPointer::TStyle::DownTriangle,
                                                  TSeriesPointer::TStyle::Diamond};
  symbol.Style = styles[std::clamp(kind, 0, 9) / 2];
  symbol.HorizSize = symbol.VertSize = int(50 * scale) / 2;
  symbol.Brush = QBrush(kind % 2 ? Qt::white : Qt::black);
  symbol.Pen = QPen(Qt::black, 1);
  symbol.Draw(canvas, x, y);
}

} // namespace

void RunGraphOutput(const std::function<void()> &work) {
  try {
    work();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void PrintGraphRequest(const std::function<void(const TGraphPrintRequest &)> &routine, const TGraphPrintRequest &request) {
  if (routine)
    routine(request);
  else
    PrintThroughDllPrinter(request);
}

int THarmonicWaveforms::PrintChoiceFlags() const {
  const auto shown = [this](QWidget *sheet) { return ChartPageControl->indexOf(sheet) >= 0 && ChartPageControl->isTabVisible(ChartPageControl->indexOf(sheet)); };
  int flags = 0;
  if (shown(VandISheet))
    flags |= PrintAllWaveforms;
  if (shown(VSheet) && shown(ISheet))
    flags |= PrintVoltagesAndCurrents;
  if (shown(VSheet))
    flags |= PrintVoltages;
  if (shown(ISheet))
    flags |= PrintCurrents;
  return flags;
}

void THarmonicWaveforms::PrintHarmonicWaveformsCharts(QPainter &canvas, bool sideBySide, int choice, bool monochrome,
                                                      double scale, const QRect &rect) {
  if (choice < 0 || choice > 3)
    choice = 0;
  QWidget host;
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.resize(int(1.1 * rect.width()), int(1.1 * rect.height()));
  QFont title = VChart->TitleFont;
  title.setPointSizeF((title.pointSizeF() + 2) * scale);
  QFont labels = VChart->LeftAxis().LabelsFont;
  labels.setPointSizeF(std::max(1.0, labels.pointSizeF() * scale));
  const bool markers = FElements.size() != 1;
  const auto draw = [&](THarmonicChart &screen, const char *name, const QRect &part) {
    const std::unique_ptr<THarmonicChart> copy = PrintCopy(screen, host, name, title, labels, monochrome, markers, scale);
    copy->resize(part.size());
    canvas.save();
    copy->Draw(canvas, part);
    canvas.restore();
  };
  switch (choice) {
  case 1: {
    const QRect first = sideBySide ? QRect(rect.topLeft(), QSize(rect.width() / 2, rect.height()))
                                   : QRect(rect.topLeft(), QSize(rect.width(), rect.height() / 2));
    const QRect second = sideBySide ? first.translated(rect.width() / 2, 0) : first.translated(0, rect.height() / 2);
    draw(*VChart, "MemoryVChart", first);
    draw(*IChart, "MemoryIChart", second);
    break;
  }
  case 2:
    draw(*VChart, "MemoryVChart", rect);
    break;
  case 3:
    draw(*IChart, "MemoryIChart", rect);
    break;
  default:
    draw(*VandIChart, "MemoryVandIChart", rect);
    break;
  }
}

void THarmonicWaveforms::PrintHarmonicWaveformsLegend(QPainter &canvas, bool monochrome, int choice, double scale,
                                                      const QRect &rect) {
  if (choice < 0 || choice > 3)
    choice = 0;
  const int inset = int(25 * scale);
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(std::max(1, int(std::lround(8 * scale))));
  canvas.save();
  canvas.setFont(font);
  const QFontMetrics metrics(font, canvas.device());
  const int nameColumn = metrics.horizontalAdvance(QStringLiteral("This is the longest word to display"));
  const bool markers = monochrome && FElements.size() != 1;
  std::vector<THarmonicChart *> charts;
  switch (choice) {
  case 1:
    charts = {VChart, IChart};
    break;
  case 2:
    charts = {VChart};
    break;
  case 3:
    charts = {IChart};
    break;
  default:
    charts = {VandIChart};
    break;
  }
  if (FLegendTop == 0)
    FLegendTop = rect.top() + inset;
  for (THarmonicChart *chart : charts)
    for (int i = 0; i < chart->Waveforms().Count(); ++i) {
      const THarmonicResults &w = *chart->Waveforms().GetResults(i);
      canvas.setPen(Qt::black);
      canvas.drawText(rect.left() + inset, FLegendTop + metrics.ascent(), w.ElementName + QStringLiteral(": ") + w.ElementTypeName);
      const int y = FLegendTop + metrics.height() / 2;
      const int from = rect.left() + inset + nameColumn, to = rect.right() - inset;
      QPen line = chart->SeriesOf(i)->LinePen;
      if (monochrome)
        line.setColor(Qt::black);
      canvas.setPen(line);
      canvas.drawLine(from, y, to, y);
      if (markers)
        DrawLegendMarker(canvas, static_cast<TKavroLineSeries *>(chart->SeriesOf(i))->Marker().Kind(), (from + to) / 2, y,
                         scale);
      FLegendTop += int(std::lround(1.8 * metrics.height()));
    }
  canvas.restore();
}

void THarmonicWaveforms::tb_PrintClick() {
  FLegendTop = 0;
  QWidget *trackBarWindow = FWindow.TrackBarForm();
  const bool trackBarShown = trackBarWindow && trackBarWindow->isVisible();
  if (trackBarShown)
    trackBarWindow->hide();
  RunGraphOutput([this] {
    TGraphPrintRequest request;
    request.GraphForm = this;
    request.NetworkID = FWindow.NetworkID();
    request.DataStateID = FWindow.DataStateID();
    request.GraphRoutine = [this](QPainter &canvas, int sideBySide, int choice, bool bw, double scale, const QRect &r) {
      PrintHarmonicWaveformsCharts(canvas, sideBySide != 0, choice, bw, scale, r);
    };
    request.LegendRoutine = [this](QPainter &canvas, int, int choice, bool bw, double scale, const QRect &r) {
      PrintHarmonicWaveformsLegend(canvas, bw, choice, scale, r);
    };
    request.Value = HarmonicWaveformsGraphKind;
    request.Title = FWindow.LookupStudyTitle();
    request.Legend = true;
    request.Extra = PrintChoiceFlags();
    PrintGraphRequest(PrintRoutine, request);
  });
  if (trackBarShown)
    trackBarWindow->show();
}

void THarmonicWaveforms::tb_CopyGraphsToClipboardClick() {
  RunGraphOutput([this] { CopyGraphToClipboard(*this, HarmonicWaveformsGraphKind, true); });
}

void THarmonicWaveforms::tb_SaveAsPDFClick() {
  RunGraphOutput([this] { SaveGraphAsPdf(*this, HarmonicWaveformsGraphKind, true, QStringLiteral("HarmonicWaveforms")); });
}

void THarmonicWaveforms::tb_ViewListingClick() { FWindow.ShowStudyListingForm(1); }

void THarmonicWaveforms::tb_OpenSpreadsheetClick() {
  OpenCsvFile({FWindow.NetworkID(), FWindow.DataStateID(), stHarmonicInjection, FSelection->StudySeq(), 0}, 1);
}

void THarmonicWaveforms::tb_CopyWindowToClipboardClick() { PressAltPrintScreen(); }

void RegisterHarmonicWaveformDrawing() {
  RegisterGraphDrawing(
      gwHarmonicWaveforms, QStringLiteral("THarmonicWaveforms"),
      [](QWidget &form, QPainter &canvas, bool bw, double scale, const QRect &rect) {
        if (auto *w = qobject_cast<THarmonicWaveforms *>(&form))
          w->PrintHarmonicWaveformsCharts(canvas, false, 0, bw, scale, rect);
      },
      [](QWidget &form, QPainter &canvas, bool bw, double scale, const QRect &rect) {
        if (auto *w = qobject_cast<THarmonicWaveforms *>(&form)) {
          w->ResetLegendTop();
          w->PrintHarmonicWaveformsLegend(canvas, bw, 0, scale, rect);
        }
      });
}
