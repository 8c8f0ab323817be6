#include "harmonics/studies/HarmonicWaveforms.h"

#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ResultForms.h"
#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"
#include "protection/models/charts/QelChart.h"
#include "harmonics/studies/HarmonicWaveformInterface.h"
#include "platform/charts/ChartAxis.h"
#include "shell/StudyEntryPoints.h"
#include "studies/ElementReaders.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float DefaultFrequency = 50;
// Whether the diagram window wants its waveform window shown: set when the window is made and
// whenever an injection study runs, cleared when the user closes the waveform window.
constexpr const char *WaveformWanted = "HarmonicWaveformWanted";
const QString WaveformWindowName = QStringLiteral("HarmonicWaveforms");

bool Wanted(const QWidget &window) {
  const QVariant wanted = window.property(WaveformWanted);
  return !wanted.isValid() || wanted.toBool();
}

QWidget *Sheet(QTabWidget &pages, const char *name, const QString &caption, THarmonicChart *&chart,
               const std::function<THarmonicChart *(QWidget *)> &make) {
  auto *sheet = new QWidget(&pages);
  sheet->setObjectName(QLatin1String(name));
  chart = make(sheet);
  // The chart fills its sheet; it may have laid itself out there already.
  if (!sheet->layout()) {
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chart);
  }
  pages.addTab(sheet, caption);
  return sheet;
}

// The smallest and largest value of the series given.
std::pair<double, double> SeriesRange(const THarmonicChart &chart, const std::vector<int> &series) {
  double lowest = std::numeric_limits<double>::max(), highest = std::numeric_limits<double>::lowest();
  for (const int s : series) {
    const TLineSeries &line = *chart.SeriesOf(s);
    for (int i = 0; i < line.Count(); ++i) {
      lowest = std::min(lowest, line.YValue(i));
      highest = std::max(highest, line.YValue(i));
    }
  }
  if (lowest > highest)
    return {0, 0};
  return {lowest, highest};
}

void ScaleVertical(TChartAxis &axis, const std::pair<double, double> &range) {
  axis.Automatic = false;
  if (range.first == range.second)
    axis.SetMinMax(range.first - 1, range.second + 1);
  else
    axis.SetMinMax(1.25 * range.first, 1.25 * range.second);
}

} // namespace

THarmonicWaveforms::THarmonicWaveforms(QWidget *AOwner, float AFrequency)
    : QWidget(AOwner, Qt::Window), FWindow([AOwner]() -> TNetDiagWin & {
        auto *window = dynamic_cast<TNetDiagWin *>(AOwner);
        if (!window)
          throw Exception(QStringLiteral("THarmonicPlotWindow.Create: Owner form must be TNetDiagWin"));
        return *window;
      }()),
      FFrequency(AFrequency > 0 ? AFrequency : DefaultFrequency) {
  setObjectName(WaveformWindowName);
  setWindowTitle(QStringLiteral("Harmonic Waveforms"));
  setMinimumSize(766, 485);
  FSelection = std::make_unique<THarmonicWaveformInterface>(&FWindow);
  try {
    FSelection->LoadCollection();
  } catch (const std::exception &e) {
    ShowInfoMessage(MessageOf(e));
  }
  BuildControls();
  RefillElements();
  ChartPageControl->setCurrentWidget(VandISheet);
  FillCharts();
  UpdateStatus();
}

THarmonicWaveforms::~THarmonicWaveforms() = default;

void THarmonicWaveforms::BuildControls() {
  HWToolBar = new QToolBar(this);
  HWToolBar->setObjectName(QStringLiteral("HWToolBar"));
  const auto tool = [&](QToolButton *&button, const char *name, const QString &hint, void (THarmonicWaveforms::*click)()) {
    button = new QToolButton(HWToolBar);
    button->setObjectName(QLatin1String(name));
    button->setText(hint);
    button->setToolTip(hint);
    HWToolBar->addWidget(button);
    if (click)
      connect(button, &QToolButton::clicked, this, click);
  };
  tool(tb_SelectElements, "tb_SelectElements", QStringLiteral("Select Elements"), &THarmonicWaveforms::tb_SelectElementsClick);
  tool(tb_ViewListing, "tb_ViewListing", QStringLiteral("View Injection Listing File"),
       &THarmonicWaveforms::tb_ViewListingClick);
  tool(tb_OpenSpreadsheet, "tb_OpenSpreadsheet", QStringLiteral("Open Injection Results in Spreadsheet"),
       &THarmonicWaveforms::tb_OpenSpreadsheetClick);
  tool(tb_Print, "tb_Print", QStringLiteral("Print Chart(s)"), &THarmonicWaveforms::tb_PrintClick);
  tool(tb_SaveAsPDF, "tb_SaveAsPDF", QStringLiteral("Save Graph as PDF Document"), &THarmonicWaveforms::tb_SaveAsPDFClick);
  tool(tb_CopyWindowToClipboard, "tb_CopyWindowToClipboard", QStringLiteral("Copy Window to Clipboard"),
       &THarmonicWaveforms::tb_CopyWindowToClipboardClick);
  tool(tb_CopyGraphsToClipboard, "tb_CopyGraphsToClipboard", QStringLiteral("Copy Graph to Clipboard"),
       &THarmonicWaveforms::tb_CopyGraphsToClipboardClick);
  tool(tb_ExportData, "tb_ExportData", QStringLiteral("Export Data..."), &THarmonicWaveforms::tb_ExportDataClick);
  tool(tb_InjectionStudy, "tb_InjectionStudy", QStringLiteral("Harmonic Injection"), nullptr);
  tool(tb_Exit_Inj, "tb_Exit_Inj", QStringLiteral("Finish the Injection Study"), &THarmonicWaveforms::tb_Exit_InjClick);
  tb_Exit_Inj->setText(QStringLiteral("Close"));
  connect(tb_InjectionStudy, &QToolButton::clicked, this, [this] {
    RunStudyEntryPoint(QStringLiteral("ShowInjectionStudy"), FWindow, -12, 0, QStringLiteral("The harmonic injection study"));
  });

  ChartPanel = new QLabel(QStringLiteral("No elements have been selected. Please click the Select Elements button to "
                                         "view harmonic waveforms of chosen network elements."),
                          this);
  ChartPanel->setObjectName(QStringLiteral("ChartPanel"));
  ChartPanel->setAlignment(Qt::AlignCenter);
  ChartPanel->setWordWrap(true);
  ChartPageControl = new QTabWidget(this);
  ChartPageControl->setObjectName(QStringLiteral("ChartPageControl"));
  const int net = FWindow.NetworkID(), state = FWindow.DataStateID(), seq = FSelection->StudySeq();
  const auto chart = [&](const char *name, const QString &left, const QString &title) {
    return [=, this](QWidget *sheet) {
      auto *c = new THarmonicChart(sheet, net, state, stHarmonicInjection, seq, title, QStringLiteral("Time (ms)"), left,
                                   1, FFrequency, true, true);
      c->setObjectName(QLatin1String(name));
      return c;
    };
  };
  VandISheet = Sheet(*ChartPageControl, "VandISheet", QStringLiteral("All Waveforms"), VandIChart,
                     chart("VandIChart", QStringLiteral("Magnitude (V)"), QStringLiteral("All Waveforms")));
  VSheet = Sheet(*ChartPageControl, "VSheet", QStringLiteral("Voltage Waveforms"), VChart,
                 chart("VChart", QStringLiteral("Magnitude (V)"), QStringLiteral("Voltage Waveform(s)")));
  ISheet = Sheet(*ChartPageControl, "ISheet", QStringLiteral("Current Waveforms"), IChart,
                 chart("IChart", QStringLiteral("Magnitude (A)"), QStringLiteral("Current Waveform(s)")));

  auto *reference = new QGroupBox(QStringLiteral("Waveforms Reference"), this);
  reference->setObjectName(QStringLiteral("Gb_Reference"));
  rad_Fundamental = new QRadioButton(QStringLiteral("Use Default"), reference);
  rad_Fundamental->setObjectName(QStringLiteral("rad_Fundamental"));
  rad_Fundamental->setChecked(true);
  rad_Adjacent = new QRadioButton(QStringLiteral("Use Adjacent Busbar"), reference);
  rad_Adjacent->setObjectName(QStringLiteral("rad_Adjacent"));
  rad_Adjacent->setToolTip(QStringLiteral("Use zero crossing of adjacent busbar"));
  rad_Selectable = new QRadioButton(QStringLiteral("Use a Selected Busbar"), reference);
  rad_Selectable->setObjectName(QStringLiteral("rad_Selectable"));
  rad_Selectable->setToolTip(QStringLiteral("Use zero crossing of a busbar you have included in waveforms selection"));
  auto *radios = new QHBoxLayout(reference);
  for (QWidget *w : std::initializer_list<QWidget *>{rad_Fundamental, rad_Adjacent, rad_Selectable})
    radios->addWidget(w);
  check_SuppressPhaseInfo = new QCheckBox(QStringLiteral("Suppress Phase Information"), this);
  check_SuppressPhaseInfo->setObjectName(QStringLiteral("check_SuppressPhaseInfo"));
  check_SuppressPhaseInfo->setToolTip(QStringLiteral("Set all harmonic phases to zero"));
  but_SelectElements = new QPushButton(QStringLiteral("Select Elements"), this);
  but_SelectElements->setObjectName(QStringLiteral("but_SelectElements"));
  But_Close = new QPushButton(QStringLiteral("Close"), this);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  But_Close->setToolTip(QStringLiteral("Close Window"));
  lab_WaveformsInfo = new QLabel(this);
  lab_WaveformsInfo->setObjectName(QStringLiteral("lab_WaveformsInfo"));
  lab_WaveformsInfo->setAlignment(Qt::AlignCenter);
  QFont bold = lab_WaveformsInfo->font();
  bold.setBold(true);
  lab_WaveformsInfo->setFont(bold);
  lab_SuppressedPhase = new QLabel(QStringLiteral("Phase data has been suppressed"), this);
  lab_SuppressedPhase->setObjectName(QStringLiteral("lab_SuppressedPhase"));
  lab_SuppressedPhase->setFont(bold);
  lab_SuppressedPhase->setStyleSheet(QStringLiteral("color: red"));
  lab_SuppressedPhase->hide();

  auto *bottom = new QHBoxLayout;
  bottom->addWidget(reference);
  auto *checks = new QVBoxLayout;
  checks->addWidget(check_SuppressPhaseInfo);
  checks->addWidget(lab_SuppressedPhase);
  bottom->addLayout(checks);
  bottom->addStretch(1);
  bottom->addWidget(but_SelectElements);
  bottom->addWidget(But_Close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(HWToolBar);
  layout->addWidget(lab_WaveformsInfo);
  layout->addWidget(ChartPanel, 1);
  layout->addWidget(ChartPageControl, 1);
  layout->addLayout(bottom);

  connect(rad_Fundamental, &QRadioButton::clicked, this, &THarmonicWaveforms::rad_FundamentalClick);
  connect(rad_Adjacent, &QRadioButton::clicked, this, &THarmonicWaveforms::rad_AdjacentClick);
  connect(rad_Selectable, &QRadioButton::clicked, this, &THarmonicWaveforms::rad_SelectableClick);
  connect(check_SuppressPhaseInfo, &QCheckBox::clicked, this, &THarmonicWaveforms::check_SuppressPhaseInfoClick);
  connect(but_SelectElements, &QPushButton::clicked, this, &THarmonicWaveforms::SelectElements1Click);
  connect(But_Close, &QPushButton::clicked, this, &THarmonicWaveforms::But_CloseClick);
  resize(900, 600);
}

void THarmonicWaveforms::RefillElements() {
  FElements = FSelection->Elements();
  std::sort(FElements.begin(), FElements.end(), [](const TWaveformElement &a, const TWaveformElement &b) {
    return std::make_pair(a.TypeCode, a.SeqNo) < std::make_pair(b.TypeCode, b.SeqNo);
  });
  FVoltageCount = int(std::count_if(FElements.begin(), FElements.end(),
                                    [](const TWaveformElement &e) { return e.TypeCode == tcBusbar; }));
  FCurrentCount = int(FElements.size()) - FVoltageCount;
}

void THarmonicWaveforms::FillCharts() {
  for (THarmonicChart *chart : {VandIChart, VChart, IChart})
    chart->Clear();
  for (size_t k = 0; k < FElements.size(); ++k) {
    const TWaveformElement &e = FElements[k];
    try {
      VandIChart->AddSeries(e.TypeCode, e.SeqNo, THarmonicResults::ShowMagnitude, 0, int(k));
      (e.TypeCode == tcBusbar ? VChart : IChart)->AddSeries(e.TypeCode, e.SeqNo, THarmonicResults::ShowMagnitude, 0, int(k));
    } catch (const std::exception &error) {
      ShowInfoMessage(MessageOf(error));
    }
  }
  SetReference(FReference, FReferenceAngle);
}

void THarmonicWaveforms::ColourAndScale() {
  int voltage = 0, current = 0;
  std::vector<int> voltages, currents;
  for (int k = 0; k < VandIChart->SeriesCount() && k < int(FElements.size()); ++k) {
    const QColor colour = ColourToQColor(ProgramSettings.GraphLineColours[size_t(k % 10)]);
    VandIChart->SeriesOf(k)->LinePen.setColor(colour);
    const bool isVoltage = FElements[size_t(k)].TypeCode == tcBusbar;
    THarmonicChart &twin = isVoltage ? *VChart : *IChart;
    const int at = isVoltage ? voltage++ : current++;
    if (at < twin.SeriesCount())
      twin.SeriesOf(at)->LinePen.setColor(colour);
    (isVoltage ? voltages : currents).push_back(k);
  }
  const double cycle = 1000.0 / FFrequency;
  for (THarmonicChart *chart : {VandIChart, VChart, IChart}) {
    chart->BottomAxis().Automatic = false;
    chart->BottomAxis().SetMinMax(0, 1.001 * cycle);
    chart->BottomAxis().SetIncrement(cycle / 10);
    std::vector<int> all(size_t(chart->SeriesCount()));
    for (int s = 0; s < chart->SeriesCount(); ++s)
      all[size_t(s)] = s;
    if (chart != VandIChart)
      ScaleVertical(chart->LeftAxis(), SeriesRange(*chart, all));
  }
  // The currents on a right-hand axis of their own beside the voltages.
  ScaleVertical(VandIChart->LeftAxis(), SeriesRange(*VandIChart, voltages));
  VandIChart->LeftAxis().GridVisible = false;
  TChartAxis *right = VandIChart->CustomAxisCount() > 0 ? VandIChart->CustomAxis(0) : VandIChart->CreateCustomAxis();
  right->Title = QStringLiteral("Magnitude (A)");
  right->GridVisible = false;
  right->Visible = !currents.empty();
  const auto range = SeriesRange(*VandIChart, currents);
  ScaleVertical(*right, range);
  right->SetIncrement((RoundUpOneSignificant(range.second) - RoundDownOneSignificant(range.first)) / 10);
  for (const int k : currents)
    VandIChart->SeriesOf(k)->CustomVertAxis = right;
  for (THarmonicChart *chart : {VandIChart, VChart, IChart})
    chart->update();
}

void THarmonicWaveforms::SetReference(TReference AReference, float AAngle) {
  FReference = AReference;
  FReferenceAngle = AAngle;
  for (THarmonicChart *chart : {VandIChart, VChart, IChart}) {
    chart->AngleReference = quint8(AReference);
    chart->ReferenceAngle = AAngle;
    chart->Recalculate();
  }
  ColourAndScale();
}

void THarmonicWaveforms::EnableReferenceControls() {
  const bool suppressed = check_SuppressPhaseInfo->isChecked();
  const bool any = !FElements.empty();
  rad_Fundamental->setEnabled(any && !suppressed);
  rad_Adjacent->setEnabled(any && !suppressed && FElements.size() == 1 && FElements[0].TypeCode != tcBusbar);
  rad_Selectable->setEnabled(any && !suppressed && FVoltageCount > 0);
}

void THarmonicWaveforms::UpdateStatus() {
  const int total = int(FElements.size());
  if (total == 1)
    lab_WaveformsInfo->setText(QStringLiteral("1 %1 waveform has been selected")
                                   .arg(FVoltageCount == 1 ? QStringLiteral("voltage") : QStringLiteral("current")));
  else
    lab_WaveformsInfo->setText(QStringLiteral("%1 waveforms have been selected (%2 voltage and %3 current)")
                                   .arg(total)
                                   .arg(FVoltageCount)
                                   .arg(FCurrentCount));
  const bool shown = total > 0;
  ChartPageControl->setVisible(shown);
  ChartPanel->setVisible(!shown);
  if (shown) {
    ChartPageControl->setTabVisible(ChartPageControl->indexOf(VandISheet), FVoltageCount > 0 && FCurrentCount > 0);
    ChartPageControl->setTabVisible(ChartPageControl->indexOf(VSheet), FVoltageCount > 0);
    ChartPageControl->setTabVisible(ChartPageControl->indexOf(ISheet), FCurrentCount > 0);
  }
  EnableReferenceControls();
  const bool suppressed = check_SuppressPhaseInfo->isChecked();
  tb_ExportData->setEnabled(shown && !suppressed);
  tb_Print->setEnabled(shown && !suppressed);
  check_SuppressPhaseInfo->setEnabled(shown);
  for (THarmonicChart *chart : {VandIChart, VChart, IChart})
    chart->update();
}

void THarmonicWaveforms::SelectionDone() {
  RefillElements();
  UpdateStatus();
  FillCharts();
}

void THarmonicWaveforms::check_SuppressPhaseInfoClick() {
  const bool suppressed = check_SuppressPhaseInfo->isChecked();
  lab_SuppressedPhase->setVisible(suppressed);
  tb_ExportData->setEnabled(!suppressed);
  tb_Print->setEnabled(!suppressed);
  EnableReferenceControls();
  if (suppressed)
    rad_Fundamental->setChecked(true);
  SetReference(suppressed ? RefSuppressed : RefDefault);
}

void THarmonicWaveforms::rad_FundamentalClick() { SetReference(RefDefault); }

void THarmonicWaveforms::rad_AdjacentClick() { SetReference(RefAdjacent); }

void THarmonicWaveforms::rad_SelectableClick() {
  const auto markBusbars = [this](int mark) {
    for (const TWaveformElement &e : FElements)
      if (e.TypeCode == tcBusbar)
        FWindow.SetElementResults(tcBusbar, e.SeqNo, nullptr, mark);
  };
  markBusbars(THarmonicWaveformInterface::MarkSelected);
  FWindow.StartFlashing();
  QPointer<THarmonicWaveforms> form(this);
  FWindow.StartElementPick(
      this,
      [form, markBusbars](int32_t, int32_t seqNo, bool isPick) -> uint8_t {
        if (!form)
          return 1;
        form->FWindow.StopFlashing();
        markBusbars(0);
        if (!isPick)
          return 1;
        if (!form->PickReferenceBusbar(seqNo)) {
          markBusbars(THarmonicWaveformInterface::MarkSelected);
          form->FWindow.StartFlashing();
          return 0;
        }
        return 1;
      },
      false, true, MakeKindSet({tcBusbar}));
}

bool THarmonicWaveforms::PickReferenceBusbar(int ASeqNo) {
  if (!FSelection->IsSelectedBusbar(ASeqNo)) {
    ShowInfoMessage(QStringLiteral("Please select a busbar that is flashing."));
    return false;
  }
  rad_Selectable->setChecked(true);
  SetReference(RefSelected, float(FSelection->BusbarFundamentalAngle(ASeqNo)));
  return true;
}

void THarmonicWaveforms::StartSelection(bool ADefaultFirst) {
  if (ADefaultFirst) {
    rad_Fundamental->setChecked(true);
    FReference = RefDefault;
  }
  QPointer<THarmonicWaveforms> form(this);
  FSelection->StartSelection(this, true, [form] {
    if (form)
      form->SelectionDone();
  });
}

void THarmonicWaveforms::SelectElements1Click() { StartSelection(true); }

void THarmonicWaveforms::tb_SelectElementsClick() { StartSelection(false); }

bool THarmonicWaveforms::QueryClose() {
  if (!FSelection->SelectionChanged())
    return true;
  if (ConfirmYesNo(QStringLiteral("The waveform selection has changed. Would you like to save the changes?"))) {
    try {
      FSelection->WriteCollection();
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
  }
  return true;
}

void THarmonicWaveforms::But_CloseClick() {
  QueryClose();
  FWindow.setProperty(WaveformWanted, false);
  setProperty(ResultFormStaysHidden, true);
  hide();
}

void THarmonicWaveforms::tb_Exit_InjClick() {
  QueryClose();
  FWindow.ClearDiagramResults(true);
}

void THarmonicWaveforms::showEvent(QShowEvent *AEvent) {
  QWidget::showEvent(AEvent);
  setProperty(ResultFormStaysHidden, false);
}

// The window's own close command closes as But_Close does; the diagram window leaving the
// results display closes it for good.
void THarmonicWaveforms::closeEvent(QCloseEvent *AEvent) {
  if (AEvent->spontaneous()) {
    AEvent->ignore();
    But_CloseClick();
    return;
  }
  QWidget::closeEvent(AEvent);
}

// ---- Export --------------------------------------------------------------------------------

THarmonicTimeFreqOptions::THarmonicTimeFreqOptions(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("HarmonicTimeFreqOptions"));
  setWindowTitle(QStringLiteral("Export Options"));
  auto *panel = new QGroupBox(this);
  rbtnOption1 = new QRadioButton(QStringLiteral("Frequency Domain Data"), panel);
  rbtnOption1->setObjectName(QStringLiteral("rbtnOption1"));
  rbtnOption2 = new QRadioButton(QStringLiteral("Time Domain Data"), panel);
  rbtnOption2->setObjectName(QStringLiteral("rbtnOption2"));
  rbtnOption3 = new QRadioButton(QStringLiteral("All Data"), panel);
  rbtnOption3->setObjectName(QStringLiteral("rbtnOption3"));
  rbtnOption3->setChecked(true);
  auto *options = new QHBoxLayout(panel);
  for (QRadioButton *option : {rbtnOption1, rbtnOption2, rbtnOption3})
    options->addWidget(option);
  connect(rbtnOption1, &QRadioButton::clicked, this, [this] { FExportKind = 1; });
  connect(rbtnOption2, &QRadioButton::clicked, this, [this] { FExportKind = 0; });
  connect(rbtnOption3, &QRadioButton::clicked, this, [this] { FExportKind = 2; });
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addWidget(buttons);
}

namespace {

// A field of a comma-delimited line: quoted when it holds a blank, a comma or a quote.
QString DelimitedField(const QString &text) {
  return text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
             ? DoubleQuoteStr(text)
             : text;
}

QString DelimitedLine(const QStringList &fields) {
  QStringList quoted;
  for (const QString &field : fields)
    quoted << DelimitedField(field);
  return quoted.join(QLatin1Char(','));
}

constexpr double RadiansToDegrees = 180 / 3.14159265358979323846;

} // namespace

QStringList THarmonicWaveforms::ExportLines(int AKind) const {
  static const char *const titles[] = {"Time-domain Data", "Frequency-domain Data", "All Data"};
  const int kind = AKind >= 0 && AKind <= 2 ? AKind : 2;
  QStringList lines{QStringLiteral("Harmonic Waveforms - ") + QLatin1String(titles[kind])};
  const auto frequencyBlock = [&] {
    THarmonicWaveformColl &waveforms = VandIChart->Waveforms();
    for (int i = 0; i < waveforms.Count(); ++i) {
      const THarmonicResults &r = *waveforms.GetResults(i);
      lines << DelimitedLine({QStringLiteral("Element Name: ") + r.ElementName + QStringLiteral(" (") + r.ElementTypeName +
                              QLatin1Char(')')});
      lines << DelimitedLine({QStringLiteral("Harmonic Number"),
                              r.TypeCode == tcBusbar ? QStringLiteral("Magnitude (V)") : QStringLiteral("Magnitude (A)"),
                              QStringLiteral("Phase (degrees)")});
      for (int e = 0; e < r.Count(); ++e) {
        const THarmonicFrequency &f = r.GetItem(e);
        lines << DelimitedLine({QString::number(f.Harmonic), QString::number(f.Magnitude),
                                QString::number(double(f.Radians) * RadiansToDegrees)});
      }
    }
  };
  if (kind == 1) {
    frequencyBlock();
  } else if (kind == 0) {
    VandIChart->ExportData(lines);
  } else {
    lines << QStringLiteral("Frequency-domain Data");
    frequencyBlock();
    lines << QString() << QStringLiteral("Time-domain Data");
    VandIChart->ExportData(lines);
  }
  return lines;
}

void ExportHarmonicData(QWidget *owner, const QString &filter, const std::array<const char *, 3> &names,
                        const std::function<QStringList(int kind)> &lines) {
  THarmonicTimeFreqOptions options(owner);
  if (options.exec() != QDialog::Accepted)
    return;
  TqvSaveDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("dlgsvExportData"));
  dialog.SetTitle(QStringLiteral("Export Data"));
  dialog.SetFilter(filter);
  dialog.SetDefaultExt(QStringLiteral("csv"));
  dialog.SetFileName(QDir(TWindowsInfo().TempFolder()).filePath(QLatin1String(names[size_t(options.ExportKind())])));
  if (!dialog.Execute())
    return;
  try {
    WriteChartLines(dialog.FileName(), lines(options.ExportKind()));
    ShowExportComplete(dialog.FileName());
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void THarmonicWaveforms::tb_ExportDataClick() {
  ExportHarmonicData(this, QStringLiteral("Comma Separated Values File|*.csv"),
                     {"HarmonicTimeData", "HarmonicFrequencyData", "HarmonicWaveformsData"},
                     [this](int kind) { return ExportLines(kind); });
}

// ---- The entry ------------------------------------------------------------------------------

float WaveformFrequency(TNetDiagWin &AWindow) {
  try {
    const float frequency = ReadLoadFlowSettings(AWindow.NetworkID(), AWindow.DataStateID()).FrequencyHz;
    return frequency > 0 ? frequency : DefaultFrequency;
  } catch (const std::exception &) {
    return DefaultFrequency;
  }
}

namespace {

THarmonicWaveforms *MakeWaveformWindow(TNetDiagWin &window) {
  auto *form = new THarmonicWaveforms(&window, WaveformFrequency(window));
  form->setAttribute(Qt::WA_DeleteOnClose);
  const bool shown = form->Selection().Count() > 0 && Wanted(window);
  window.setProperty(WaveformWanted, shown);
  form->setProperty(ResultFormStaysHidden, !shown);
  return form;
}

} // namespace

void ShowHarmonicWaveform(QWidget *AOwner) {
  auto *window = dynamic_cast<TNetDiagWin *>(AOwner);
  if (!window)
    throw Exception(QStringLiteral("ShowHarmonicWaveform: Owner form must be TNetDiagWin"));
  auto *form = window->findChild<THarmonicWaveforms *>(WaveformWindowName, Qt::FindDirectChildrenOnly);
  if (form)
    form->setVisible(Wanted(*window));
  else if (form = MakeWaveformWindow(*window); !form->property(ResultFormStaysHidden).toBool())
    form->show();
  form->raise();
}

void InstallHarmonicWaveformWindow() {
  RegisterHarmonicWaveformDrawing();
  RegisterResultForm(stHarmonicInjection, [](TNetDiagWin &window) -> QWidget * { return MakeWaveformWindow(window); });
}

void WantHarmonicWaveforms(TNetDiagWin &AWindow) { AWindow.setProperty(WaveformWanted, true); }
