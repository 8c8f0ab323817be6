#include "protection/models/charts/QelChart.h"

#include "components/ValidatedEdits.h"
#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "components/qvDPIHelper.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "platform/base/WholeFile.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "protection/models/charts/RescaleForm.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int QelChartBorderWidth = 3;
constexpr int QelChartMinorTicks = 4;
constexpr int QelChartBottomTitleSize = 25;
constexpr int QelChartLabelPadding = 4;
constexpr int QelChartCsvDigits = 15;

void SetAxisScale(TChartAxis &axis, const TScaleRecord &scale) {
  axis.SetMinMax(scale.Minimum, scale.Maximum);
  axis.SetIncrement(scale.Increment);
}

TScaleRecord AxisScale(const TChartAxis &axis) { return {axis.Minimum(), axis.Maximum(), axis.Increment()}; }

// A CSV field, quoted when it holds a blank, a control character, a comma or a quote.
QString QelCsvField(const QString &text) {
  const bool quote = std::any_of(text.begin(), text.end(), [](QChar c) {
    return c == QLatin1Char(' ') || c.category() == QChar::Other_Control || c == QLatin1Char(',') ||
           c == QLatin1Char('"');
  });
  if (!quote)
    return text;
  return DoubleQuoteStr(text);
}

} // namespace

QString QelCsvLine(const QStringList &fields) {
  QStringList quoted;
  for (const QString &f : fields)
    quoted << QelCsvField(f);
  return quoted.join(QLatin1Char(','));
}

void FillOwner(QWidget *widget) {
  QWidget *owner = widget->parentWidget();
  if (!owner)
    return;
  QLayout *layout = owner->layout();
  if (!layout) {
    layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(widget);
}

TQelChart::TQelChart(QWidget *owner) : TChart(owner) {
  ZeroLinePen = QPen(Qt::black, 1, Qt::SolidLine);
  FPopupMenu = new QMenu(this);
  FDPIHelper = new TqvDPIHelper(this);
  OnAfterDraw = [this](QPainter &p) { AfterDraw(p); };
  OnBeforeDrawSeries = [this](QPainter &p) { BeforeDrawSeries(p); };
  OnGetAxisLabel = [this](TChartAxis &axis, QString &text) { MeasureAxisLabel(axis, text); };
  OnClickSeries = [this](TLineSeries &series, int index, QMouseEvent &) { SeriesClick(series, index); };
}

TQelChart::~TQelChart() = default;

void TQelChart::Initialise() {
  FillOwner(this);
  AddMenuItem(*FPopupMenu, [this] { CopyChartToClipboard(); }, QStringLiteral("Copy Chart to Clipboard"));
  FSaveItem = AddMenuItem(*FPopupMenu, [this] { SaveChartDataAsCsv(); },
                          QStringLiteral("Save Chart Data As CSV File (*.csv)..."));
  FPopupMenu->addSeparator();
  FRescaleItem = AddMenuItem(*FPopupMenu, [this] { Rescale(); }, QStringLiteral("Rescale Chart"));
  setContentsMargins(QelChartBorderWidth, QelChartBorderWidth, QelChartBorderWidth, QelChartBorderWidth);
  SetBackgroundColour(GetBackgroundColour());
  setCursor(Qt::CrossCursor);
  setMouseTracking(true);
  FrameVisible = false;
  LegendVisible = false;
  MarginLeft = 0;
  MarginTop = 4;
  MarginRight = 2;
  MarginBottom = 0;
  ZeroLinePen.setWidth(GetLineWidth());
  QFont arial(QStringLiteral("Arial"));
  for (TChartAxis *axis : {&BottomAxis(), &LeftAxis()}) {
    axis->Automatic = false;
    axis->AxisPen = QPen(Qt::black, GetLineWidth());
    axis->GridPen = QPen(QColor(Qt::lightGray), 1, Qt::SolidLine);
    axis->GridVisible = true;
    axis->LabelsOnAxis = true;
    axis->MinorTickCount = QelChartMinorTicks;
    axis->TitleFont = arial;
  }
  BottomAxis().TitleSize = QelChartBottomTitleSize;
  LeftAxis().ValuesFormat = QStringLiteral("0.######");
  TitleFont = arial;
  TitleFont.setBold(true);
  TitleColour = Qt::black;
}

QAction *TQelChart::AddMenuItem(QMenu &menu, const std::function<void()> &handler, const QString &caption) {
  QAction *item = menu.addAction(caption);
  if (handler)
    connect(item, &QAction::triggered, this, [handler] { handler(); });
  menu.setStyle(FDPIHelper->MenuStyle());
  return item;
}

TChartAxis *TQelChart::RightAxis() const {
  for (int i = 0; i < SeriesCount(); ++i)
    if (Series(i)->CustomVertAxis)
      return Series(i)->CustomVertAxis;
  return nullptr;
}

TScaleRecord TQelChart::GetBottomAxisScale() const { return AxisScale(BottomAxis()); }

TScaleRecord TQelChart::GetLeftAxisScale() const { return AxisScale(LeftAxis()); }

TScaleRecord TQelChart::GetRightAxisScale() const {
  const TChartAxis *axis = RightAxis();
  return axis ? AxisScale(*axis) : TScaleRecord();
}

void TQelChart::SetBottomAxisScale(const TScaleRecord &scale) {
  SetAxisScale(BottomAxis(), scale);
  update();
}

void TQelChart::SetLeftAxisScale(const TScaleRecord &scale) {
  SetAxisScale(LeftAxis(), scale);
  update();
}

void TQelChart::SetRightAxisScale(const TScaleRecord &scale) {
  if (TChartAxis *axis = RightAxis())
    SetAxisScale(*axis, scale);
  update();
}

QString TQelChart::GetRightAxisTitle() const {
  const TChartAxis *axis = RightAxis();
  return axis ? axis->Title : QString();
}

void TQelChart::SetBackgroundColour(const QColor &colour) {
  FBackgroundColour = colour;
  BackgroundColour = colour;
  update();
}

void TQelChart::ShowHintAtCursor(const QString &text) {
  setCursor(Qt::ArrowCursor);
  FLastHint = text;
  if (parentWidget())
    parentWidget()->setToolTip(text);
  QToolTip::showText(QCursor::pos(), text, this);
}

void TQelChart::AfterDraw(QPainter &painter) {
  if (LeftAxis().Minimum() < 0) {
    const int y = LeftAxis().CalcPosPoint(0);
    painter.save();
    painter.setPen(ZeroLinePen);
    painter.drawLine(ChartRect().left(), y, ChartRect().right(), y);
    painter.restore();
  }
  ApplyLabelWidth(LeftAxis(), FLeftWidth, false);
  if (TChartAxis *right = RightAxis())
    ApplyLabelWidth(*right, FRightWidth, true);
}

void TQelChart::ApplyLabelWidth(TChartAxis &axis, TLabelWidth &width, bool always) {
  const int size = width.Measured == 0 ? 0 : width.Measured + QelChartLabelPadding;
  if (width.Measured != width.Applied) {
    width.Applied = width.Measured;
    axis.LabelsSize = size;
    update();
  } else if (always && axis.LabelsSize != size) {
    axis.LabelsSize = size;
    update();
  }
}

void TQelChart::BeforeDrawSeries(QPainter &) { BackgroundColour = FBackgroundColour; }

void TQelChart::MeasureAxisLabel(TChartAxis &axis, QString &text) {
  TLabelWidth *width = &axis == &LeftAxis() ? &FLeftWidth : (&axis == RightAxis() ? &FRightWidth : nullptr);
  if (!width || !(axis.Increment() > 0))
    return;
  QString plain = text;
  plain.remove(QLatin1Char(','));
  double a = 0;
  if (!TryReadLocaleFloat(plain, a))
    return;
  if (FloatsEqual(a, axis.Maximum(), 0))
    width->Measured = 0;
  if (ConvertAxisLabel(axis, a, text) || std::round(a / axis.Increment()) * axis.Increment() == a)
    width->Measured = std::max(width->Measured, LabelTextWidth(text));
}

bool TQelChart::ConvertAxisLabel(TChartAxis &, double, QString &) { return false; }

QStringList TQelChart::ChartDataCsvLines() const {
  QStringList titles, axes;
  int longest = 0;
  for (int s = 0; s < SeriesCount(); ++s) {
    const TLineSeries &series = *Series(s);
    titles << series.Title << QString() << QString();
    axes << BottomAxis().Title << series.VertAxis().Title << QString();
    longest = std::max(longest, series.Count());
  }
  QStringList lines{QelCsvLine(titles), QelCsvLine(axes)};
  for (int i = 0; i < longest; ++i) {
    QStringList fields;
    for (int s = 0; s < SeriesCount(); ++s) {
      const TLineSeries &series = *Series(s);
      if (i < series.Count())
        fields << FloatToGeneral(series.XValue(i), QelChartCsvDigits)
               << FloatToGeneral(series.YValue(i), QelChartCsvDigits) << QString();
      else
        fields << QString() << QString() << QString();
    }
    lines << QelCsvLine(fields);
  }
  return lines;
}

void WriteChartLines(const QString &fileName, const QStringList &lines) {
  QByteArray bytes;
  for (const QString &line : lines)
    bytes += (line + QLatin1Char('\n')).toUtf8();
  if (QString reason; !WriteWholeFile(fileName, bytes, &reason))
    throw Exception(QStringLiteral("Unable to write %1: %2").arg(fileName, reason));
}

void ExportChartLines(QWidget *parent, const QString &title, const QString &defaultName, const QStringList &lines) {
  TqvSaveDialog dialog(parent);
  dialog.SetTitle(title);
  dialog.SetFilter(QStringLiteral("CSV (Comma delimited) Files (*.csv)|*.csv"));
  dialog.SetDefaultExt(QStringLiteral("csv"));
  if (!defaultName.isEmpty())
    dialog.SetFileName(defaultName);
  if (!dialog.Execute())
    return;
  WriteChartLines(dialog.FileName(), lines);
  ShowExportComplete(dialog.FileName());
}

void TQelChart::CopyChartToClipboard() {
  FCopying = true;
  BackgroundColour = Qt::white;
  CopyToClipboard();
  BackgroundColour = FBackgroundColour;
  FCopying = false;
  update();
}

void TQelChart::SaveChartDataAsCsv() {
  ExportChartLines(this, QStringLiteral("Save Chart Data"), QStringLiteral("ChartData.csv"), ChartDataCsvLines());
}

bool TQelChart::RunRescaleDialog(TScaleRecord &x, TScaleRecord &left, TScaleRecord &right) {
  TRescaleForm form(this);
  form.SetAxisTitles(BottomAxis().Title, LeftAxis().Title, GetRightAxisTitle());
  form.SetXScale(x);
  form.SetLeftScale(left);
  form.SetRightScale(right);
  if (form.exec() != QDialog::Accepted)
    return false;
  x = form.XScale();
  left = form.LeftScale();
  right = form.RightScale();
  return true;
}

void TQelChart::ApplyScales(const TScaleRecord &x, const TScaleRecord &left, const TScaleRecord &right) {
  SetBottomAxisScale(x);
  SetLeftAxisScale(left);
  SetRightAxisScale(right);
}

void TQelChart::Rescale() {
  TScaleRecord x = GetBottomAxisScale(), left = GetLeftAxisScale(), right = GetRightAxisScale();
  if (RunRescaleDialog(x, left, right))
    ApplyScales(x, left, right);
}

void TQelChart::ShowPointHint(TLineSeries &series, int index) {
  ShowHintAtCursor(BottomAxis().Title + QStringLiteral(": ") + FloatToGeneral5(series.XValue(index)) +
                   QLatin1Char('\n') + LeftAxis().Title + QStringLiteral(": ") +
                   FloatToGeneral5(series.YValue(index)));
}

void TQelChart::UpdateMenuItems() {
  const bool hasSeries = SeriesCount() > 0;
  if (FSaveItem)
    FSaveItem->setEnabled(hasSeries);
  if (FRescaleItem)
    FRescaleItem->setEnabled(hasSeries);
}

void TQelChart::mouseMoveEvent(QMouseEvent *event) {
  const QPoint at = event->position().toPoint();
  if (!ChartRect().contains(at)) {
    setCursor(Qt::ArrowCursor);
  } else if (at != FLastMouse) {
    setCursor(Qt::CrossCursor);
    QToolTip::hideText();
    FLastHint.clear();
    FLastMouse = at;
    // A point under the mouse shows its hint as a click on it would.
    TLineSeries *series = nullptr;
    int index = -1;
    if (PointAt(at, series, index))
      SeriesClick(*series, index);
  }
  TChart::mouseMoveEvent(event);
}

void TQelChart::contextMenuEvent(QContextMenuEvent *event) {
  UpdateMenuItems();
  FPopupMenu->popup(event->globalPos());
}
