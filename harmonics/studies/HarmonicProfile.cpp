// The harmonic profile window. It reads its study's results through the hand-over units'
// graph output, whose study key shares its name with the result writer's: it stands apart.
#include "harmonics/studies/HarmonicProfile.h"

#include "components/FormStatePersist.h"
#include "components/foundation/ColourConversions.h"
#include "components/listings/DllInterfacePrinter.h"
#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "components/reports/GraphSaveAs.h"
#include "diagram/MenuCommands.h"
#include "diagram/NetDiagWin.h"
#include "diagram/TrackBarForm.h"
#include "foundation/FormRoutines.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"
#include "harmonics/controls/HarmonicChart.h"
#include "harmonics/controls/PhasorChart.h"
#include "harmonics/controls/SpectrumCharts.h"
#include "harmonics/studies/HarmonicWaveforms.h"
#include "office/foundation/DelimitedString.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "protection/models/charts/QelChart.h"

#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

constexpr int ProfileGraphKind = 8;

// A plain floating-point text, as the export writes numbers.
QString Plain(double value) { return FloatToGeneral(value, 15); }

QFrame *Container(QWidget *parent, const char *name) {
  auto *frame = new QFrame(parent);
  frame->setObjectName(QLatin1String(name));
  return frame;
}

} // namespace

THarmonicProfile::THarmonicProfile(TNetDiagWin &window, float frequency, int seqNo, int itemCode)
    : QDialog(&window), FWindow(window), FFrequency(frequency > 0 ? frequency : 50), FSeqNo(seqNo), FItemCode(itemCode),
      FVoltage(itemCode == 1) {
  setObjectName(QStringLiteral("HarmonicProfile"));
  setWindowTitle(QStringLiteral("Harmonic Profile"));
  setMinimumSize(628, 370);
  for (int i = 1; i < WaveformSamples; ++i)
    FTimes[size_t(i)] = FTimes[size_t(i - 1)] + double(Cycles) / FFrequency / (Points - 1);
  BuildControls();
  const QString unit = FVoltage ? QStringLiteral("kV") : QStringLiteral("kA");

  WaveformChart = new THarmonicChart(pnlWaveformContainer, window.NetworkID(), window.DataStateID(),
                                     window.ShownStudyType(), window.ShownStudySeq(), QStringLiteral("Periodic Waveform"),
                                     QStringLiteral("Time (ms)"),
                                     FVoltage ? QStringLiteral("Voltage (kV)") : QStringLiteral("Current (kA)"), Cycles,
                                     FFrequency, true, true);
  FResults = WaveformChart->AddSeries(itemCode, seqNo, THarmonicResults::ShowKiloMagnitude,
                                      ProgramSettings.GraphLineColours[0], 0);
  pnlNoFundamental->setVisible(!FResults->FundamentalPresent);
  lblElementDetails->setText(QStringLiteral("Element Name: ") + FResults->ElementName + QStringLiteral(" (") +
                             FResults->ElementTypeName + QLatin1Char(')'));
  for (int i = 0; i < FResults->Count(); ++i) {
    QRandomGenerator &random = *QRandomGenerator::global();
    FPhasorColours.emplace_back(random.bounded(256), random.bounded(256), random.bounded(256));
  }
  WaveformChart->FrameVisible = false;
  for (TChartAxis *axis : {&WaveformChart->BottomAxis(), &WaveformChart->LeftAxis()})
    axis->AxisPen.setWidth(1);
  WaveformChart->MarginTop = WaveformChart->MarginBottom = 0;
  const double cycleMs = Cycles * 1000.0 / FFrequency;
  WaveformChart->BottomAxis().SetMinMax(0, cycleMs * 1.001);
  WaveformChart->BottomAxis().SetIncrement(cycleMs / 5);
  if (WaveformChart->SeriesCount() > 0)
    for (int i = 0; i < WaveformChart->SeriesOf(0)->Count(); ++i)
      FWaveform.push_back(WaveformChart->SeriesOf(0)->YValue(i));

  PhasorChart = new TPhasorChart(pnlPhasorContainer, FFrequency, FResults->Count(), *FResults);
  PhasorChart->AddXUnit(unit);
  PhasorChart->AddYUnit(unit);
  PhasorChart->SetTimes(FTimes);
  PhasorChart->ComputePhasors();
  PhasorChart->SetChartRect(pnlPhasorContainer->contentsRect());
  PhasorChart->OnAfterPaint = [this](QPainter &painter) {
    if (FPlayedTime < 0)
      return;
    painter.save();
    for (int j = 0; j < PhasorChart->PhasorCount(); ++j) {
      const TPhasorLine &p = PhasorChart->PixelPhasor(FPlayedTime, j);
      painter.setPen(QPen(FPhasorColours[size_t(j) % FPhasorColours.size()], 1));
      painter.drawLine(QPointF(int(p.StartX), int(p.StartY)), QPointF(int(p.EndX), int(p.EndY)));
    }
    painter.restore();
  };
  MagnitudeChart = new TMagnitudeSpectrumChart(
      pnlSpectrumContainer1, true, FVoltage ? QStringLiteral("Voltage (% of fundamental)") : QStringLiteral("Current (% of fundamental)"),
      QStringLiteral("Harmonic Number"), QStringLiteral("Magnitude Spectrum"), *FResults);
  PhaseChart = new TPhaseSpectrumChart(pnlSpectrumContainer2, QStringLiteral("Phase (degrees)"),
                                       QStringLiteral("Harmonic Number"), QStringLiteral("Phase Spectrum"), *FResults);
  TFormStatePersist::CreateAtRunTime(this);
}

THarmonicProfile::~THarmonicProfile() = default;

void THarmonicProfile::BuildControls() {
  auto *layout = new QVBoxLayout(this);
  auto *header = new QWidget(this);
  header->setObjectName(QStringLiteral("pnlHeaderContainer"));
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Base));
  header->setPalette(palette);
  auto *headerLayout = new QHBoxLayout(header);
  lblElementDetails = new QLabel(header);
  lblElementDetails->setObjectName(QStringLiteral("lblElementDetails"));
  lblFrequency = new QLabel(QStringLiteral("Fundamental Frequency: ") + Plain(FFrequency) + QStringLiteral("Hz"), header);
  lblFrequency->setObjectName(QStringLiteral("lblFrequency"));
  pnlNoFundamental = Container(header, "pnlNoFundamental");
  auto *note = new QHBoxLayout(pnlNoFundamental);
  note->setContentsMargins(0, 0, 0, 0);
  note->addWidget(new QLabel(QStringLiteral("Note: The fundamental component is zero."), pnlNoFundamental));
  headerLayout->addWidget(lblElementDetails);
  headerLayout->addStretch(1);
  headerLayout->addWidget(pnlNoFundamental);
  headerLayout->addStretch(1);
  headerLayout->addWidget(lblFrequency);
  layout->addWidget(header);

  TBar_HarmonicProfile = new QToolBar(this);
  TBar_HarmonicProfile->setObjectName(QStringLiteral("TBar_HarmonicProfile"));
  const auto tool = [this](QToolButton *&button, const char *name, const QString &hint, void (THarmonicProfile::*click)()) {
    button = new QToolButton(TBar_HarmonicProfile);
    button->setObjectName(QLatin1String(name));
    button->setText(hint);
    button->setToolTip(hint);
    TBar_HarmonicProfile->addWidget(button);
    connect(button, &QToolButton::clicked, this, click);
  };
  tool(Tbut_Print, "Tbut_Print", QStringLiteral("Print"), &THarmonicProfile::Tbut_PrintClick);
  tool(TBut_SaveAsPDF, "TBut_SaveAsPDF", QStringLiteral("Save Graph as PDF Document"), &THarmonicProfile::TBut_SaveAsPDFClick);
  TBut_CopyWindowToClipboard = new QToolButton(TBar_HarmonicProfile);
  TBut_CopyWindowToClipboard->setObjectName(QStringLiteral("TBut_CopyWindowToClipboard"));
  TBut_CopyWindowToClipboard->setText(QStringLiteral("Copy Window to Clipboard"));
  TBar_HarmonicProfile->addWidget(TBut_CopyWindowToClipboard);
  connect(TBut_CopyWindowToClipboard, &QToolButton::clicked, this, [] { PressAltPrintScreen(); });
  tool(TBut_CopyGraphToClipboard, "TBut_CopyGraphToClipboard", QStringLiteral("Copy Graph to Clipboard"),
       &THarmonicProfile::TBut_CopyGraphToClipboardClick);
  tool(TBut_ExportData, "TBut_ExportData", QStringLiteral("Export Data"), &THarmonicProfile::TBut_ExportDataClick);
  lblPlaySpeed = new QLabel(QStringLiteral("  Play Speed: "), TBar_HarmonicProfile);
  lblPlaySpeed->setObjectName(QStringLiteral("lblPlaySpeed"));
  TBar_HarmonicProfile->addWidget(lblPlaySpeed);
  cbSpeedSetting = new QComboBox(TBar_HarmonicProfile);
  cbSpeedSetting->setObjectName(QStringLiteral("cbSpeedSetting"));
  cbSpeedSetting->setToolTip(QStringLiteral("Select Play Speed"));
  cbSpeedSetting->addItems({QStringLiteral("Fast"), QStringLiteral("Medium"), QStringLiteral("Slow")});
  TBar_HarmonicProfile->addWidget(cbSpeedSetting);
  tool(TBut_Play, "TBut_Play", QStringLiteral("Play"), &THarmonicProfile::TBut_PlayClick);
  tool(TBut_Stop, "TBut_Stop", QStringLiteral("Stop"), &THarmonicProfile::TBut_StopClick);
  layout->addWidget(TBar_HarmonicProfile);

  PCtrl_HarmonicProfile = new QTabWidget(this);
  PCtrl_HarmonicProfile->setObjectName(QStringLiteral("PCtrl_HarmonicProfile"));
  const auto page = [this](QWidget *&tab, const char *name, const QString &caption, QFrame *&first, const char *firstName,
                           QFrame *&second, const char *secondName) {
    tab = new QWidget;
    tab->setObjectName(QLatin1String(name));
    auto *row = new QHBoxLayout(tab);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    first = Container(tab, firstName);
    second = Container(tab, secondName);
    row->addWidget(first, 1);
    row->addWidget(second, 1);
    PCtrl_HarmonicProfile->addTab(tab, caption);
  };
  page(tabWaveforms, "tabWaveforms", QStringLiteral("Waveforms"), pnlWaveformContainer, "pnlWaveformContainer",
       pnlPhasorContainer, "pnlPhasorContainer");
  page(tabSpectrums, "tabSpectrums", QStringLiteral("Spectrums"), pnlSpectrumContainer1, "pnlSpectrumContainer1",
       pnlSpectrumContainer2, "pnlSpectrumContainer2");
  connect(PCtrl_HarmonicProfile, &QTabWidget::currentChanged, this, &THarmonicProfile::PCtrl_HarmonicProfileChange);
  layout->addWidget(PCtrl_HarmonicProfile, 1);

  auto *bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setToolTip(QStringLiteral("Close Window"));
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);
  resize(900, 520);
}

void THarmonicProfile::showEvent(QShowEvent *event) {
  if (QWidget *trackBar = FWindow.TrackBarForm())
    trackBar->hide();
  QDialog::showEvent(event);
}

void THarmonicProfile::closeEvent(QCloseEvent *event) {
  FStopRequested = FPlaying;
  if (QWidget *trackBar = FWindow.TrackBarForm())
    trackBar->show();
  QDialog::closeEvent(event);
}

void THarmonicProfile::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  if (PhasorChart)
    PhasorChart->SetChartRect(PhasorChart->rect());
}

void THarmonicProfile::PCtrl_HarmonicProfileChange() {
  const bool waveforms = PCtrl_HarmonicProfile->currentWidget() == tabWaveforms;
  for (QWidget *w : std::initializer_list<QWidget *>{lblPlaySpeed, cbSpeedSetting, TBut_Play, TBut_Stop})
    for (QAction *a : TBar_HarmonicProfile->actions())
      if (TBar_HarmonicProfile->widgetForAction(a) == w) {
        a->setVisible(waveforms);
        w->setVisible(waveforms);
      }
}

double THarmonicProfile::WaveformValue(int i) const {
  if (FWaveform.empty())
    return 0;
  return i >= int(FWaveform.size()) ? FWaveform.front() : FWaveform[size_t(i)];
}

// --- Playing ---

void THarmonicProfile::TBut_PlayClick() {
  if (FPlaying || WaveformChart->SeriesCount() == 0)
    return;
  FPlaying = true;
  FStopRequested = false;
  if (WaveformChart->TraceOn())
    WaveformChart->ToggleTrace();
  TLineSeries &series = *WaveformChart->SeriesOf(0);
  series.Clear();
  for (int i = 0; i <= Points && !FStopRequested; ++i) {
    series.AddXY(FTimes[size_t(i)] * 1000, WaveformValue(i));
    FPlayedTime = i;
    WaveformChart->repaint();
    PhasorChart->SetLocusLength(i);
    PhasorChart->repaint();
    if (const int wait = cbSpeedSetting->currentIndex() * PlayStepMs; wait > 0)
      QThread::msleep(ulong(wait));
    QApplication::processEvents();
  }
  // The whole cycle again, however the play ended.
  series.Clear();
  for (int i = 0; i < int(FWaveform.size()); ++i)
    series.AddXY(FTimes[size_t(i)] * 1000, FWaveform[size_t(i)]);
  FPlayedTime = -1;
  PhasorChart->SetLocusLength(Points);
  WaveformChart->update();
  PhasorChart->update();
  FPlaying = false;
  FStopRequested = false;
}

void THarmonicProfile::TBut_StopClick() {
  if (FPlaying)
    FStopRequested = true;
}

// --- Export ---

QStringList THarmonicProfile::FrequencyBlock() const {
  const QChar sep = ListSeparator();
  const QString kind = MagnitudeChart->VoltageChart() ? QStringLiteral("Voltage") : QStringLiteral("Current");
  const QString base = MagnitudeChart->VoltageChart() ? QStringLiteral("V") : QStringLiteral("A");
  const QString kilo = MagnitudeChart->VoltageChart() ? QStringLiteral("kV") : QStringLiteral("kA");
  QStringList lines;
  lines << QStringList{MagnitudeChart->BottomAxis().Title, QStringLiteral("%1 (%2)").arg(kind, QStringLiteral("% of fundamental")),
                       QStringLiteral("%1 (%2)").arg(kind, base), QStringLiteral("%1 (%2)").arg(kind, kilo),
                       PhaseChart->LeftAxis().Title}
               .join(sep);
  lines << QStringLiteral("THD") + sep + MagnitudeChart->THDText();
  for (int i = 0; i < MagnitudeChart->Count(); ++i) {
    const THarmonicFrequency &e = MagnitudeChart->GetItem(i);
    lines << QStringList{Plain(e.Harmonic), Plain(e.Percent), Plain(e.Magnitude), Plain(e.KiloMagnitude), Plain(e.Angle)}
                 .join(sep);
  }
  return lines;
}

QStringList THarmonicProfile::TimeBlock() const {
  const QChar sep = ListSeparator();
  QStringList lines;
  lines << QStringList{QStringLiteral("Periodic Waveform Data"), QString(), QStringLiteral("Phasor Diagram Data")}.join(sep);
  lines << QStringList{WaveformChart->BottomAxis().Title, WaveformChart->LeftAxis().Title, PhasorChart->XTitle,
                       PhasorChart->YTitle}
               .join(sep);
  const int last = PhasorChart->PhasorCount() - 1;
  for (int i = 0; i <= Points; ++i) {
    const TPhasorLine tip = last >= 0 ? PhasorChart->Phasor(i, last) : TPhasorLine{};
    lines << QStringList{Plain(FTimes[size_t(i)] * 1000), Plain(WaveformValue(i)), Plain(tip.EndX), Plain(tip.EndY)}.join(sep);
  }
  return lines;
}

QStringList THarmonicProfile::ExportLines(int kind) const {
  static const char *const titles[] = {"Time-domain data", "Frequency-domain data",
                                       "Frequency-domain and Time-domain data"};
  kind = kind < 0 || kind > 2 ? 2 : kind;
  QStringList lines{QStringLiteral("Harmonic Profile - ") + QLatin1String(titles[kind]), DoubleQuoteStr(lblElementDetails->text())};
  if (kind == 0)
    lines << TimeBlock();
  else if (kind == 1)
    lines << FrequencyBlock();
  else
    lines << FrequencyBlock() << QString() << TimeBlock();
  return lines;
}

void THarmonicProfile::TBut_ExportDataClick() {
  ExportHarmonicData(this, QStringLiteral("Comma Separated Values files (*.csv) |*.csv"),
                     {"HarmonicTimeData", "HarmonicFrequencyData", "HarmonicProfileData"},
                     [this](int kind) { return ExportLines(kind); });
}

// --- Printing ---

void THarmonicProfile::PrintHarmonicProfileCharts(QPainter &canvas, bool sideBySide, int choice, bool monochrome,
                                                  double scale, const QRect &rect) {
  (void)scale;
  if (choice < 0 || choice > 2)
    choice = 2;
  const int W = rect.width(), H = rect.height();
  const double k = H / 750.0;
  QWidget host;
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.resize(int(1.1 * W), int(1.1 * H));
  QFont title = WaveformChart->TitleFont;
  title.setPointSizeF(std::max(1.0, (title.pointSizeF() + 2) * k));
  QFont labels = WaveformChart->LeftAxis().LabelsFont;
  labels.setPointSizeF(std::max(1.0, labels.pointSizeF() * k));
  const auto look = [&](TQelChart &chart) {
    chart.SetBackgroundColour(Qt::white);
    chart.LegendVisible = false;
    chart.MarginLeft = chart.MarginTop = chart.MarginRight = chart.MarginBottom = 2;
    chart.TitleFont = title;
    for (TChartAxis *axis : {&chart.BottomAxis(), &chart.LeftAxis()}) {
      axis->LabelsFont = labels;
      axis->TitleFont = labels;
      if (monochrome)
        axis->GridPen = QPen(Qt::black, 1, Qt::DotLine);
    }
    chart.ZeroLinePen.setWidth(2);
  };
  auto *waveformHost = Container(&host, "waveformHost");
  THarmonicChart waveform(waveformHost, WaveformChart->Waveforms().NetworkId, WaveformChart->Waveforms().StateId,
                          WaveformChart->Waveforms().StudyType, WaveformChart->Waveforms().StudySeq, WaveformChart->Title,
                          WaveformChart->BottomAxis().Title, WaveformChart->LeftAxis().Title, Cycles, FFrequency, true,
                          false);
  waveform.setObjectName(QStringLiteral("MemoryHarmonicChart"));
  waveform.AddSeries(FItemCode, FSeqNo, THarmonicResults::ShowKiloMagnitude, 0, 0);
  waveform.SeriesOf(0)->LinePen = QPen(monochrome ? QColor(Qt::black) : WaveformChart->SeriesOf(0)->LinePen.color(), 2);
  waveform.BottomAxis().SetMinMax(WaveformChart->BottomAxis().Minimum(), WaveformChart->BottomAxis().Maximum());
  waveform.BottomAxis().SetIncrement(WaveformChart->BottomAxis().Increment());
  look(waveform);
  waveform.SetMonochrome(monochrome);
  auto *phasorPanel = Container(&host, "phasorPanel");
  TPhasorChart phasor(phasorPanel, FFrequency, FResults->Count(), *FResults);
  phasor.Assign(*PhasorChart);
  phasor.ComputePhasors();
  if (monochrome) {
    phasor.LocusPen.setColor(Qt::black);
    phasor.GridPen.setColor(Qt::black);
    phasor.GridPen.setStyle(Qt::DotLine);
  }
  auto *magnitudeHost = Container(&host, "magnitudeHost");
  TMagnitudeSpectrumChart magnitude(magnitudeHost, MagnitudeChart->IncludeTHD(), MagnitudeChart->LeftAxis().Title,
                                    MagnitudeChart->BottomAxis().Title, MagnitudeChart->Title, *FResults);
  magnitude.setObjectName(QStringLiteral("MemoryAmplitudeSpectrum"));
  auto *phaseHost = Container(&host, "phaseHost");
  TPhaseSpectrumChart phase(phaseHost, PhaseChart->LeftAxis().Title, PhaseChart->BottomAxis().Title, PhaseChart->Title,
                            *FResults);
  phase.setObjectName(QStringLiteral("MemoryPhaseSpectrum"));
  for (TKavroSpectrumChart *spectrum : std::initializer_list<TKavroSpectrumChart *>{&magnitude, &phase}) {
    look(*spectrum);
    spectrum->Bars().BarWidth = 10;
    if (monochrome)
      spectrum->Bars().BarColour = Qt::black;
  }
  const auto draw = [&](TChart &chart, const QRect &part) {
    chart.resize(part.size());
    canvas.save();
    chart.Draw(canvas, part);
    canvas.restore();
  };
  if (choice == 2) {
    const int w = W / 2, h = H / 2;
    const QRect q1(rect.topLeft(), QSize(w, h)), q2 = q1.translated(w, 0), q3 = q1.translated(0, h), q4 = q1.translated(w, h);
    draw(waveform, q1);
    const int a = int(0.06 * w), b = int(0.02 * h);
    const QRect phasorRect(q2.left() + a / 4, q2.top() + b, w - 2 * a, h - 2 * b);
    phasor.SetChartRect(phasorRect);
    phasor.DrawTo(canvas, phasorRect, true, W, H);
    draw(magnitude, q3);
    draw(phase, q4);
    return;
  }
  const int w = sideBySide ? W / 2 : W, h = sideBySide ? H : H / 2;
  const QRect first(rect.topLeft(), QSize(w, h));
  const QRect second = sideBySide ? first.translated(w, 0) : first.translated(0, h);
  if (choice == 0) {
    draw(waveform, first);
    const int a = int(0.06 * w), b = int(0.02 * h);
    const QRect phasorRect(second.left() + a, second.top() + b, w - 2 * a, h - 2 * b);
    phasor.SetChartRect(phasorRect);
    phasor.DrawTo(canvas, phasorRect, true, W, H);
  } else {
    draw(magnitude, first);
    draw(phase, second);
  }
}

void THarmonicProfile::Tbut_PrintClick() {
  TGraphPrintRequest request;
  request.GraphForm = this;
  request.NetworkID = FWindow.NetworkID();
  request.DataStateID = FWindow.DataStateID();
  request.GraphRoutine = [this](QPainter &canvas, int sideBySide, int choice, bool bw, double scale, const QRect &r) {
    PrintHarmonicProfileCharts(canvas, sideBySide != 0, choice, bw, scale, r);
  };
  request.Value = ProfileGraphKind;
  request.Title = FWindow.LookupStudyTitle();
  request.Legend = false;
  request.Extra = 0;
  RunGraphOutput([&] { PrintGraphRequest(PrintRoutine, request); });
}

void THarmonicProfile::TBut_CopyGraphToClipboardClick() {
  RunGraphOutput([this] { CopyGraphToClipboard(*this, ProfileGraphKind, false); });
}

void THarmonicProfile::TBut_SaveAsPDFClick() {
  RunGraphOutput([this] { SaveGraphAsPdf(*this, ProfileGraphKind, false, QStringLiteral("HarmonicProfiles")); });
}

// --- The entry ---

void ShowHarmonicProfile(TNetDiagWin &window, int itemCode, int seqNo) {
  try {
    THarmonicProfile profile(window, WaveformFrequency(window), seqNo, itemCode);
    profile.exec();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void InstallHarmonicProfile() {
  RegisterMenuCommand(QStringLiteral("HarmonicProfileClick"), [](TNetDiagWin &window, int itemCode) {
    if (const TDiagramItemRef *hit = window.HitItem())
      ShowHarmonicProfile(window, itemCode, hit->SeqNo);
  });
  RegisterGraphDrawing(
      gwHarmonicProfile, QStringLiteral("THarmonicProfile"),
      [](QWidget &form, QPainter &canvas, bool bw, double scale, const QRect &rect) {
        if (auto *profile = qobject_cast<THarmonicProfile *>(&form))
          profile->PrintHarmonicProfileCharts(canvas, false, 2, bw, scale, rect);
      },
      nullptr);
}
