#include "harmonics/controls/IMChartPanel.h"

#include "harmonics/controls/IMChart.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "protection/models/core/MpCurveData.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

#include <cmath>
#include <limits>

namespace {

constexpr int IMRadioGroupHeight = 45;
constexpr double IMPanelSpeedIncrement = 0.2;
constexpr double IMPrintSpeedIncrement = 0.5;
constexpr double IMTopSpeed = 2.0;
constexpr double IMMinimumMargin = 1.05;

// The left-axis top and increment by the size of the largest value.
struct TIMScaleRow {
  double UpTo;
  double Increment;
  double (*Top)(double maximum);
};
const TIMScaleRow IMScaleRows[] = {
    {1, 0.1, [](double) { return 1.0; }},
    {2, 0.2, [](double) { return 2.0; }},
    {10, 0.5, [](double m) { return std::ceil(m); }},
    {std::numeric_limits<double>::infinity(), 1, [](double m) { return 10 * (std::trunc(m / 10) + 1); }},
};

// What each profile shows: its titles and its value at a point.
struct TIMProfileRow {
  const char *Item;
  const char *Title;
  const char *LeftTitle;
  double (*Value)(const TIMProfiles &profiles, int i);
};
const TIMProfileRow IMProfileRows[] = {
    {"Current", "Current vs Speed", "Current (pu)",
     [](const TIMProfiles &p, int i) { return double(p.Current(i).Magnitude()); }},
    {"Torque", "Torque vs Speed", "Torque (pu)", [](const TIMProfiles &p, int i) { return p.Torque(i); }},
    {"Power Factor", "Power Factor vs Speed", "Power Factor",
     [](const TIMProfiles &p, int i) { return p.PowerFactor(i); }},
};
constexpr int IMProfileCount = int(std::size(IMProfileRows));

struct TIMExtremes {
  double Minimum;
  double Maximum;
};

// The smallest and largest value of a profile over every point, each starting from the value
// given.
TIMExtremes ProfileExtremes(const TIMProfiles &profiles, const TIMProfileRow &row, TIMExtremes from) {
  for (int i = 1; i <= TIMProfiles::PointCount; ++i) {
    const double v = row.Value(profiles, i);
    from.Minimum = std::min(from.Minimum, v);
    from.Maximum = std::max(from.Maximum, v);
  }
  return from;
}

void SetAxisScale(TChartAxis &axis, const TScaleRecord &scale) {
  axis.SetMinMax(scale.Minimum, scale.Maximum);
  axis.SetIncrement(scale.Increment);
}

// The chart's first series, emptied; made when the chart has none.
TLineSeries &EmptyFirstSeries(TChart &chart) {
  if (chart.SeriesCount() == 0)
    chart.AddSeries(std::make_unique<TLineSeries>(&chart));
  TLineSeries &series = *chart.Series(0);
  series.Clear();
  return series;
}

} // namespace

TScaleRecord IMProfileAxisScale(double minimum, double maximum) {
  for (const TIMScaleRow &row : IMScaleRows)
    if (maximum <= row.UpTo)
      return {minimum, row.Top(maximum), row.Increment};
  return {minimum, maximum, 0};
}

TIMChartPanel::TIMChartPanel(QWidget *tabSheet)
    : FProfiles(std::make_unique<TIMProfiles>()),
      FChart(new TIMChart(tabSheet, QStringLiteral("Chart1"), QStringLiteral("Speed (pu)"))) {
  QObject::disconnect(FChart->SaveItem(), &QAction::triggered, nullptr, nullptr);
  QObject::connect(FChart->SaveItem(), &QAction::triggered, FChart, [this] { ExportClick(); });
  QObject::disconnect(FChart->RescaleItem(), &QAction::triggered, nullptr, nullptr);
  QObject::connect(FChart->RescaleItem(), &QAction::triggered, FChart, [this] { RescaleClick(); });

  FRadioGroup = new QGroupBox(tabSheet);
  FRadioGroup->setObjectName(QStringLiteral("RadioGroup1"));
  FRadioGroup->setFixedHeight(IMRadioGroupHeight);
  FButtons = new QButtonGroup(FRadioGroup);
  auto *row = new QHBoxLayout(FRadioGroup);
  for (int item = 0; item < IMProfileCount; ++item) {
    auto *button = new QRadioButton(QString::fromLatin1(IMProfileRows[item].Item), FRadioGroup);
    button->setObjectName(QStringLiteral("RadioButton_Profile%1").arg(item));
    FButtons->addButton(button, item);
    row->addWidget(button, 1);
  }
  FButtons->button(ipCurrent)->setChecked(true);
  // The chart has already taken the tab sheet's layout; the choice goes above it.
  if (auto *layout = qobject_cast<QBoxLayout *>(tabSheet->layout()))
    layout->insertWidget(0, FRadioGroup);
  QObject::connect(FButtons, &QButtonGroup::idClicked, FChart, [this] { ShowProfile(); });
}

TIMChartPanel::~TIMChartPanel() {
  delete FRadioGroup;
  delete FChart;
}

TIMChart &TIMChartPanel::Chart() const { return *FChart; }

QGroupBox &TIMChartPanel::RadioGroup() const { return *FRadioGroup; }

int TIMChartPanel::ItemIndex() const { return FButtons->checkedId(); }

void TIMChartPanel::SetItemIndex(int index) {
  if (QAbstractButton *button = FButtons->button(index))
    button->setChecked(true);
}

void TIMChartPanel::ApplyScales(int profile) {
  FChart->SetBottomAxisScale(FScales[size_t(profile)]);
  FChart->SetLeftAxisScale(FScales[size_t(profile + IMProfileCount)]);
}

void TIMChartPanel::UpdateProfiles(const TMPCurveData *rotorResistance, const TMPCurveData *rotorReactance,
                                   const TComplex &voltage, const TIMEquivalentCircuit &circuit) {
  const bool calculable = (voltage.Real() > 0 || voltage.Imaginary() > 0) && circuit.Complete();
  if (calculable)
    FProfiles->Calculate(rotorResistance, rotorReactance, voltage, circuit);
  else
    FProfiles->Clear();
  for (int k = 0; k < IMProfileCount; ++k) {
    const TIMExtremes extremes = ProfileExtremes(*FProfiles, IMProfileRows[k], {0, 0});
    FScales[size_t(k + IMProfileCount)] = IMProfileAxisScale(IMMinimumMargin * extremes.Minimum, extremes.Maximum);
    FScales[size_t(k)] = {0, IMTopSpeed, IMPanelSpeedIncrement};
  }
  ApplyScales(ItemIndex());
  ShowProfile();
}

void TIMChartPanel::ShowProfile() {
  FChart->StopTrace();
  const int item = ItemIndex();
  const TIMProfileRow &row = IMProfileRows[item];
  FChart->Title = QString::fromLatin1(row.Title);
  FChart->LeftAxis().Title = QString::fromLatin1(row.LeftTitle);
  TLineSeries &series = *FChart->LineSeries();
  series.Clear();
  for (int i = 1; i <= TIMProfiles::PointCount; ++i)
    series.AddXY(FProfiles->Speed(i), row.Value(*FProfiles, i));
  const bool computed = FProfiles->Slip(1) != 0;
  FChart->LeftAxis().LabelsVisible = computed;
  FChart->BottomAxis().LabelsVisible = computed;
  ApplyScales(item);
  FChart->update();
}

void TIMChartPanel::RescaleClick() {
  FChart->Rescale();
  const int item = ItemIndex();
  FScales[size_t(item)] = FChart->GetBottomAxisScale();
  FScales[size_t(item + IMProfileCount)] = FChart->GetLeftAxisScale();
}

void TIMChartPanel::ExportClick() {
  ExportChartLines(FChart, QStringLiteral("Export Induction Machine Profiles"), QStringLiteral("IMProfilesData.csv"),
                   FProfiles->CsvLines());
}

TIMPrintedProfiles::TIMPrintedProfiles(TDataSet &row)
    : FResistance(std::make_unique<TMpChartData_RR>()), FReactance(std::make_unique<TMpChartData_RX>()) {
  const auto real = [&row](int n) { return row.FieldByName(QStringLiteral("REALVAL%1").arg(n)).AsFloat(); };
  FResistance->LoadFromField(row, QStringLiteral("EXTRADATA1"));
  FReactance->LoadFromField(row, QStringLiteral("EXTRADATA2"));
  TIMEquivalentCircuit circuit;
  circuit.BaseMVA = real(1);
  circuit.BaseKV = real(3);
  circuit.Rs = real(5);
  circuit.Xs = real(6);
  circuit.Xm = real(7);
  circuit.R2Locked = real(8);
  circuit.X2Locked = real(9);
  circuit.R2Running = real(10);
  circuit.X2Running = real(11);
  circuit.Units = row.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
  FProfiles.Calculate(FResistance.get(), FReactance.get(), TComplex(1, 0), circuit);
}

TIMPrintedProfiles::TIMPrintedProfiles(const TIMEquivalentCircuit &circuit)
    : FResistance(std::make_unique<TMpChartData_RR>()), FReactance(std::make_unique<TMpChartData_RX>()) {
  FProfiles.Calculate(nullptr, nullptr, TComplex(1, 0), circuit);
}

TIMPrintedProfiles::~TIMPrintedProfiles() = default;

void TIMPrintedProfiles::Draw(TChart *current, TChart *torque, TChart *powerFactor, TChart *resistance,
                              TChart *reactance) const {
  TChart *profileCharts[] = {current, torque, powerFactor};
  for (int k = 0; k < IMProfileCount; ++k) {
    TChart *chart = profileCharts[k];
    if (!chart)
      continue;
    const TIMProfileRow &row = IMProfileRows[k];
    TLineSeries &series = EmptyFirstSeries(*chart);
    for (int i = 2; i <= TIMProfiles::PointCount; ++i)
      series.AddXY(FProfiles.Speed(i), row.Value(FProfiles, i));
    const double first = row.Value(FProfiles, 1);
    const TIMExtremes extremes = ProfileExtremes(FProfiles, row, {first, first});
    chart->Title = QString::fromLatin1(row.Title);
    chart->BottomAxis().Title = QStringLiteral("Speed (pu)");
    chart->LeftAxis().Title = QString::fromLatin1(row.LeftTitle);
    // A scale from the smallest value steps in tenths that are not exact.
    chart->LeftAxis().ValuesFormat = QStringLiteral("0.###");
    SetAxisScale(chart->BottomAxis(), {0, IMTopSpeed, IMPrintSpeedIncrement});
    SetAxisScale(chart->LeftAxis(),
                 IMProfileAxisScale(k == TIMChartPanel::ipCurrent ? 0 : extremes.Minimum, extremes.Maximum));
  }
  const std::pair<TChart *, const TMpChartData *> curveCharts[] = {{resistance, FResistance.get()},
                                                                   {reactance, FReactance.get()}};
  for (const auto &[chart, curve] : curveCharts) {
    if (!chart || curve->GetCount() == 0)
      continue;
    TLineSeries &series = EmptyFirstSeries(*chart);
    for (const TMpPoint &p : curve->Points())
      series.AddXY(p.X, p.Y);
    const TMpChartAxes axes = curve->GetChartAxes();
    for (const auto &[axis, scale] : {std::pair{&chart->BottomAxis(), &axes.Bottom}, std::pair{&chart->LeftAxis(), &axes.Left}}) {
      axis->Title = scale->Title;
      SetAxisScale(*axis, {scale->Minimum, scale->Maximum, scale->Increment});
    }
  }
}

void PrintInductionMachineProfiles(TDataSet &row, TChart *current, TChart *torque, TChart *powerFactor,
                                   TChart *resistance, TChart *reactance) {
  TIMPrintedProfiles(row).Draw(current, torque, powerFactor, resistance, reactance);
}

void PrintInductionMachineProfiles(const TIMEquivalentCircuit &circuit, TChart *current, TChart *torque,
                                   TChart *powerFactor) {
  TIMPrintedProfiles(circuit).Draw(current, torque, powerFactor, nullptr, nullptr);
}
