#include "tools/motorfit/FrmDataPrint.h"

#include "foundation/Utils.h"
#include "harmonics/controls/IMChartPanel.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"

#include <QDate>
#include <QLocale>
#include <QPainter>

namespace motorfit {

namespace {

constexpr double PointsPerMm = 72 / 25.4;
constexpr double PageMarginMm = 10;
// The band is laid out in the designer's pixels, 96 to the inch.
constexpr double PointsPerPixel = 0.75;
constexpr double ChartWidth = 350, ChartHeight = 200;
constexpr double TableLeft = 380, NameWidth = 177, ValueWidth = 89, HeadingHeight = 33, BodyHeight = 177;
constexpr const char *ValueNames[] = {"QR_Rs", "QR_Xs", "QR_Xm", "QR_Xrs", "QR_Rrs", "QR_Xrr", "QR_Rrr"};
constexpr const char *RowNames[] = {"Stator Resistance",           "Stator Reactance",          "Magnetising Reactance",
                                    "Stationary Rotor Reactance",  "Stationary Rotor Resistance",
                                    "Running Rotor Reactance",     "Running Rotor Resistance"};

TQRLabel *Label(TQRBand *ABand, const QRectF &APixels, const QString &ACaption, int APoints = 10, bool ABold = false,
                const char *AName = nullptr) {
  auto *label = new TQRLabel(ABand);
  label->Geometry = QRectF(APixels.topLeft() * PointsPerPixel, APixels.size() * PointsPerPixel);
  label->Caption = ACaption;
  label->Font = QFont(QStringLiteral("Arial"), APoints);
  label->Font.setBold(ABold);
  label->ShrinkToFit = true;
  if (AName)
    label->setObjectName(QLatin1String(AName));
  return label;
}

TQRShape *Frame(TQRBand *ABand, const QRectF &APixels) {
  auto *frame = new TQRShape(ABand);
  frame->Geometry = QRectF(APixels.topLeft() * PointsPerPixel, APixels.size() * PointsPerPixel);
  return frame;
}

// A profile chart as the page prints it: one black line, dotted black grid, no legend.
std::unique_ptr<TChart> ProfileChart() {
  auto chart = std::make_unique<TChart>();
  chart->LegendVisible = false;
  chart->TitleFont = QFont(QStringLiteral("Arial"), 10, QFont::Bold);
  for (TChartAxis *axis : {&chart->BottomAxis(), &chart->LeftAxis()}) {
    axis->GridPen = QPen(Qt::black, 1, Qt::DotLine);
    // Small enough that a left axis in tenths keeps its labels apart on the chart's height.
    axis->LabelsFont = QFont(QStringLiteral("Arial"), 6);
    axis->TitleFont = QFont(QStringLiteral("Arial"), 7);
  }
  chart->AddSeries(std::make_unique<TLineSeries>(chart.get()))->LinePen = QPen(Qt::black, 1);
  return chart;
}

} // namespace

TIMEquivalentCircuit CircuitOf(const std::vector<double> &AValues) {
  TIMEquivalentCircuit circuit;
  circuit.Rs = AValues.at(0);
  circuit.Xs = AValues.at(1);
  circuit.Xm = AValues.at(2);
  circuit.X2Locked = AValues.at(3);
  circuit.R2Locked = AValues.at(4);
  circuit.X2Running = AValues.at(5);
  circuit.R2Running = AValues.at(6);
  circuit.Units = 1;
  return circuit;
}

TFrm_DataPrint::TFrm_DataPrint(QWidget *AOwner)
    : TKavroReportForm(AOwner), Cht_Current(ProfileChart()), Cht_Torque(ProfileChart()),
      Cht_PowerFactor(ProfileChart()) {
  setObjectName(QStringLiteral("Frm_DataPrint"));
  Cht_Current->setObjectName(QStringLiteral("Cht_Current"));
  Cht_Torque->setObjectName(QStringLiteral("Cht_Torque"));
  Cht_PowerFactor->setObjectName(QStringLiteral("Cht_PowerFactor"));
  auto *report = new TQuickRep(this);
  const double margin = PageMarginMm * PointsPerMm;
  report->Margins = QMarginsF(margin, margin, margin, margin);
  const double width = report->PageRect().width() / PointsPerPixel;

  auto *header = new TQRBand(rbPageHeader, 30, report);
  Label(header, QRectF(0, 0, width, 28), QStringLiteral("Induction Machine Data Modeller Graphs"), 12, true,
        "QRLab_RepTitle")
      ->Alignment = Qt::AlignCenter;
  new TQRBand(rbTitle, 45 * PointsPerPixel, report);

  auto *detail = new TQRBand(rbDetail, 3 * ChartHeight * PointsPerPixel, report);
  Frame(detail, QRectF(TableLeft, 0, NameWidth + ValueWidth, HeadingHeight + BodyHeight));
  Frame(detail, QRectF(TableLeft, 0, NameWidth, HeadingHeight + BodyHeight));
  Frame(detail, QRectF(TableLeft, 0, NameWidth + ValueWidth, HeadingHeight));
  Label(detail, QRectF(TableLeft + 6, 0, NameWidth - 8, HeadingHeight), QStringLiteral("Derived Values"), 10, true);
  Label(detail, QRectF(TableLeft + NameWidth + 6, 0, ValueWidth - 8, HeadingHeight), QStringLiteral("Values (pu)"), 10,
        true);
  const double rowHeight = BodyHeight / double(std::size(RowNames));
  for (size_t row = 0; row < std::size(RowNames); ++row) {
    const double top = HeadingHeight + double(row) * rowHeight;
    Label(detail, QRectF(TableLeft + 6, top, NameWidth - 8, rowHeight), QLatin1String(RowNames[row]), 8);
    ValueLabels[row] = Label(detail, QRectF(TableLeft + NameWidth + 6, top, ValueWidth - 8, rowHeight), QString(), 10,
                             false, ValueNames[row]);
  }
  detail->OnPrint = [this](QPainter &painter, const QRectF &band) {
    TChart *charts[] = {Cht_Current.get(), Cht_Torque.get(), Cht_PowerFactor.get()};
    for (int i = 0; i < 3; ++i) {
      // The chart draws in its own pixels; the page's painter scales them into the band.
      painter.save();
      painter.translate(band.left(), band.top() + i * ChartHeight * PointsPerPixel);
      painter.scale(PointsPerPixel, PointsPerPixel);
      charts[i]->Draw(painter, QRect(0, 0, int(ChartWidth), int(ChartHeight)));
      painter.restore();
    }
  };

  auto *footer = new TQRBand(rbPageFooter, 34, report);
  Label(footer, QRectF(0, 0, 220, 20),
        QStringLiteral("Printed on ") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), 8);
  TQRLabel *page = Label(footer, QRectF(width / 2 - 60, 0, 120, 20), QString(), 8);
  page->Alignment = Qt::AlignCenter;
  footer->BeforePrint = [this, page](TQRBand &, bool &) {
    page->Caption = QStringLiteral("Page ") + QString::number(QuickRep->QRPrinter()->PageCount() + 1);
  };
  Label(footer, QRectF(width - 260, 0, 260, 20), QStringLiteral("Produced on KAVRO Software from"), 8)->Alignment =
      Qt::AlignRight | Qt::AlignVCenter;
  Label(footer, QRectF(width - 260, 20, 260, 20), QString(), 8, false, "QRLab_CompanyName")->Alignment =
      Qt::AlignRight | Qt::AlignVCenter;
  FormCreate();
}

TFrm_DataPrint::~TFrm_DataPrint() = default;

void TFrm_DataPrint::SetData(const std::vector<double> &AValues) {
  FValues = AValues;
  RecordCount = 1;
}

void TFrm_DataPrint::CountRecords() { RecordCount = 1; }

void TFrm_DataPrint::FillRecord() {
  for (size_t i = 0; i < ValueLabels.size() && i < FValues.size(); ++i)
    ValueLabels[i]->Caption = FloatToGeneral(FValues[i], 15);
  if (FValues.size() < ValueLabels.size())
    return;
  PrintInductionMachineProfiles(CircuitOf(FValues), Cht_Current.get(), Cht_Torque.get(), Cht_PowerFactor.get());
}

} // namespace motorfit
