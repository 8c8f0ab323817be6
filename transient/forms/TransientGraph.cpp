#include "transient/forms/TransientGraph.h"

#include "components/FormStatePersist.h"
#include "components/listings/DllInterfacePrinter.h"
#include "components/reports/GraphSaveAs.h"
#include "diagram/NetDiagWin.h"
#include "foundation/FormRoutines.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "network/StudyData.h"
#include "protection/models/TracePanel.h"
#include "protection/models/core/CurveRecords.h"
#include "shell/MainAppWin.h"
#include "transient/core/TransientChangeRec.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QCloseEvent>
#include <QDoubleValidator>
#include <QStyledItemDelegate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The rescale dialog's ranges take numbers only, as its axis edits do.
class TNumberDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
      line->setValidator(NumberValidator(line));
    return editor;
  }
  static QDoubleValidator *NumberValidator(QObject *owner) {
    auto *v = new QDoubleValidator(owner);
    v->setLocale(QLocale::c());
    v->setNotation(QDoubleValidator::ScientificNotation);
    return v;
  }
};

constexpr int GraphContext = 8027;
QString Msg(int number) { return GetMessageText(5, GraphContext, number); }
QString Fmt3(double v) { return FormatRealTrimmed(3, v); }
// The timer interval the program read at start-up.
int &StartupTimerInterval() {
  static int interval = 10;
  return interval;
}

} // namespace

// The graph box paints the window's picture and reports the pointer.
class TTSGraphBox : public QWidget {
public:
  explicit TTSGraphBox(QWidget *parent) : QWidget(parent) {
    setMinimumWidth(250);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
  }
  std::function<void(QPainter &)> OnPaint;

protected:
  void paintEvent(QPaintEvent *) override {
    if (!OnPaint)
      return;
    QPainter painter(this);
    OnPaint(painter);
  }
};

void SetTransientTimerInterval(int stored) { StartupTimerInterval() = TransientTimerInterval(stored); }

TTSGraphForm::TTSGraphForm(QWidget *owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("TTSGraphForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(640, 400);
  FStyle = TSGraphStyleFromSettings();
  FPicture.Steps = &FSteps;
  BuildControls();
  TSTimer = new QTimer(this);
  TSTimer->setSingleShot(true);
  TSTimer->setInterval(TimerInterval());
  connect(TSTimer, &QTimer::timeout, this, &TTSGraphForm::TSTimerTimer);
  // The window keeps its place, its panels' extents and its lists' column widths.
  auto *placement = new TFormStatePersist(this);
  placement->SectionName = QStringLiteral("TransientGraph");
  placement->OnRestoreExtraData = [this](TFormStatePersist &p) { RestorePanels(p); };
  placement->OnSaveExtraData = [this](TFormStatePersist &p) { SavePanels(p); };
  placement->Loaded();
}

void TTSGraphForm::RestorePanels(TFormStatePersist &p) {
  const int legend = p.ReadValue(QStringLiteral("P1Width"), 0), graph = p.ReadValue(QStringLiteral("P3Width"), 0);
  if (legend > 0 && graph > 0) {
    QList<int> sizes = Splitter1->sizes();
    sizes[Splitter1->indexOf(GraphBox)] = graph;
    sizes[Splitter1->indexOf(Panel1)] = legend;
    Splitter1->setSizes(sizes);
  }
  if (const int upper = p.ReadValue(QStringLiteral("P5Height"), 0); upper > 0) {
    const int whole = std::max(Splitter2->height(), upper + LV_Changes->minimumSizeHint().height());
    Splitter2->setSizes({upper, whole - upper});
  }
  const auto columns = [&p](QTreeWidget *list, const QString &prefix) {
    for (int n = 0; n < list->columnCount(); ++n)
      if (const int width = p.ReadValue(prefix + QString::number(n), 0); width > 0)
        list->setColumnWidth(n, width);
  };
  columns(LV_Plots, QStringLiteral("PHWidth"));
  columns(LV_Changes, QStringLiteral("CHWidth"));
  Panel1->setVisible(p.ReadValue(QStringLiteral("LegendVisible"), true));
}

void TTSGraphForm::SavePanels(TFormStatePersist &p) {
  p.WriteValue(QStringLiteral("P1Width"), Panel1->width());
  p.WriteValue(QStringLiteral("P3Width"), GraphBox->width());
  p.WriteValue(QStringLiteral("P5Height"), LV_Plots->height());
  for (int n = 0; n < LV_Plots->columnCount(); ++n)
    p.WriteValue(QStringLiteral("PHWidth") + QString::number(n), LV_Plots->columnWidth(n));
  for (int n = 0; n < LV_Changes->columnCount(); ++n)
    p.WriteValue(QStringLiteral("CHWidth") + QString::number(n), LV_Changes->columnWidth(n));
  p.WriteValue(QStringLiteral("LegendVisible"), !Panel1->isHidden());
}

TTSGraphForm::~TTSGraphForm() = default;

int TTSGraphForm::TimerInterval() const { return StartupTimerInterval(); }

void TTSGraphForm::BuildControls() {
  auto *outer = new QVBoxLayout(this);
  TBar = new QToolBar(this);
  const auto action = [this](const QString &caption, const QString &hint, auto slot) {
    auto *a = new QAction(caption, this);
    a->setToolTip(hint.isEmpty() ? caption : hint);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  actViewListing = action(QStringLiteral("&View Listing"), QStringLiteral("View Listing File"), [this] {
    if (FHost && FHost->DiagramWindow())
      FHost->DiagramWindow()->ShowStudyListingForm(1);
  });
  actExportResults = action(QStringLiteral("&Export Results"), QStringLiteral("Open Results in Spreadsheet"), [this] {
    if (TNetDiagWin *w = FHost ? FHost->DiagramWindow() : nullptr)
      w->MainWindow().RunCommand(QStringLiteral("m_6_102"));
  });
  actTabulon = action(QStringLiteral("Results &Table"), QString(), [this] {
    if (TNetDiagWin *w = FHost ? FHost->DiagramWindow() : nullptr)
      w->MainWindow().RunCommand(QStringLiteral("m_6_900"));
  });
  actBusVoltProfile = action(QStringLiteral("Busbar Voltage Profile"), QStringLiteral("Busbar Voltage Profile Report"), [this] {
    if (TNetDiagWin *w = FHost ? FHost->DiagramWindow() : nullptr)
      w->ShowBusbarVoltageProfileReport();
  });
  actOpenGraphsInExcel = action(QStringLiteral("Excel"), QStringLiteral("Open Graphs in Excel"), [this] { ExportToExcel(); });
  actPrint = action(QStringLiteral("&Print"), QString(), [this] {
    TGraphPrintRequest request;
    request.GraphForm = this;
    if (TNetDiagWin *w = FHost ? FHost->DiagramWindow() : nullptr) {
      request.NetworkID = w->NetworkID();
      request.DataStateID = w->DataStateID();
      request.Title = w->LookupStudyTitle();
    }
    request.Value = 4;
    request.Legend = true;
    request.GraphRoutine = [this](QPainter &c, int, int, bool bw, double s, const QRect &r) { PrintTSGraph(c, bw, s, r); };
    request.LegendRoutine = [this](QPainter &c, int oneColumn, int position, bool bw, double s, const QRect &r) {
      PrintTSGraphLegend(c, oneColumn != 0, r, s, bw, position == -1);
    };
    try {
      PrintThroughDllPrinter(request);
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
  });
  actSaveAsPDF = action(QStringLiteral("Save as PDF..."), QStringLiteral("Save Graph as PDF Document"),
                        [this] { SaveGraphAsPdf(*this, 4, true, FHost ? FHost->StudyTitle() : windowTitle()); });
  actCopyWindowToClipboard = action(QStringLiteral("Copy Window to Clipboard"), QString(), [this] {
    CopyGraphToClipboard(*this, 4, true);
  });
  actCopyGraphToClipboard = action(QStringLiteral("Copy Graph to Clipboard"), QString(), [this] { CopyGraphToClipboard(*this, 4, false); });
  actCopyGraphTo = action(QStringLiteral("Copy &Graph to..."), QString(), [this] { SaveGraphToBitmap(*this, 4, true); });
  actRescale = action(QStringLiteral("&Rescale..."), QStringLiteral("Rescale Transient Graph"), [this] { Rescale(); });
  actEventLine = action(QStringLiteral("Hide Event Lines"), QString(), [this] {
    FPicture.ShowEventLines = !FPicture.ShowEventLines;
    actEventLine->setText(FPicture.ShowEventLines ? QStringLiteral("Hide Event Lines") : QStringLiteral("Show Event Lines"));
    RepaintGraph();
  });
  actShowSetupForm = action(QStringLiteral("S&how Study Set-up"), QString(), [this] {
    if (FHost)
      FHost->BringSetupForward();
  });
  actTransientStudy = action(QStringLiteral("Transient Study"), QString(), [this] {
    if (TNetDiagWin *w = FHost ? FHost->DiagramWindow() : nullptr)
      w->MainWindow().RunCommand(QStringLiteral("m_5_7"));
  });
  actExit = action(QStringLiteral("E&xit"), QStringLiteral("Exit Transient Stability Mode"), [this] {
    if (TNetDiagWin *w = FHost ? FHost->DiagramWindow() : nullptr)
      w->ClearDiagramResults(true);
    else
      close();
  });
  actTrace = action(QStringLiteral("&Trace"), QStringLiteral("Trace a Graph Curve"), [this] {
    if (!FTrace)
      return;
    if (actTrace->isChecked())
      FTrace->StartTrace();
    else
      FTrace->HideTrace();
    actRescale->setEnabled(!actTrace->isChecked());
  });
  actTrace->setCheckable(true);
  for (QAction *a : {actViewListing, actExportResults, actTabulon, actBusVoltProfile, actOpenGraphsInExcel, actPrint,
                     actSaveAsPDF, actCopyWindowToClipboard, actCopyGraphToClipboard, actRescale, actTrace, actTransientStudy,
                     actExit})
    TBar->addAction(a);
  ProgBar = new QProgressBar(TBar);
  ProgBar->setRange(0, 100);
  TBar->addWidget(ProgBar);
  outer->addWidget(TBar);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  auto *box = new TTSGraphBox(Splitter1);
  box->OnPaint = [this](QPainter &p) {
    if (FPaintDetached)
      return;
    if (FImage.size() != GraphBox->size())
      RepaintGraph();
    p.drawImage(0, 0, FImage);
    if (FTrace)
      FTrace->DrawCrossHair(p);
  };
  GraphBox = box;
  GraphBox->setObjectName(QStringLiteral("GraphBox"));
  GraphBox->installEventFilter(this);
  Panel1 = new QWidget(Splitter1);
  Panel1->setMinimumWidth(280);
  auto *legend = new QVBoxLayout(Panel1);
  auto *group1 = new QGroupBox(Panel1);
  group1->setObjectName(QStringLiteral("GroupBox1"));
  auto *form = new QFormLayout(group1);
  const auto value = [&](const QString &name, QLabel *&label, QLabel **caption = nullptr) {
    label = new QLabel(group1);
    label->setObjectName(name);
    auto *c = new QLabel(group1);
    form->addRow(c, label);
    if (caption)
      *caption = c;
    return c;
  };
  value(QStringLiteral("TSTime"), TSTime)->setText(Msg(600));
  value(QStringLiteral("TSStep"), TSStep)->setText(Msg(601));
  value(QStringLiteral("TSStepLength"), TSStepLength, &TSLengthLabel)->setText(Msg(602));
  value(QStringLiteral("TSStatus"), TSStatus)->setText(Msg(621));
  value(QStringLiteral("TSGrafPosX"), TSGrafPosX)->setText(QStringLiteral("X:"));
  value(QStringLiteral("TSGrafPosY"), TSGrafPosY)->setText(QStringLiteral("Y:"));
  group1->setTitle(Msg(603));
  legend->addWidget(group1);
  // Neither panel is squeezed below its least extent: the graph keeps its width, the plot list
  // its height.
  Splitter1->setChildrenCollapsible(false);
  GraphBox->setMinimumWidth(200);
  auto *splitter2 = new QSplitter(Qt::Vertical, Panel1);
  splitter2->setChildrenCollapsible(false);
  Splitter2 = splitter2;
  LV_Plots = new QTreeWidget(splitter2);
  LV_Plots->setObjectName(QStringLiteral("LV_Plots"));
  LV_Plots->setRootIsDecorated(false);
  LV_Plots->setHeaderLabels({Msg(610), Msg(611), Msg(612), Msg(613), QStringLiteral("Offset"), QStringLiteral("Mult.")});
  LV_Changes = new QTreeWidget(splitter2);
  LV_Changes->setObjectName(QStringLiteral("LV_Changes"));
  LV_Changes->setRootIsDecorated(false);
  LV_Changes->setHeaderLabels({Msg(615), Msg(611), Msg(612), Msg(614)});
  legend->addWidget(splitter2, 1);
  outer->addWidget(Splitter1, 1);
  Splitter1->setStretchFactor(0, 1);

  auto *bottom = new QHBoxLayout;
  But_ShowSetupForm = new QPushButton(QStringLiteral("S&how Study Set-up"), this);
  Button_Pause = new QPushButton(Msg(606), this);
  Button_Stop = new QPushButton(Msg(608), this);
  Button_Cancel = new QPushButton(Msg(609), this);
  bottom->addWidget(But_ShowSetupForm);
  bottom->addStretch(1);
  for (QPushButton *b : {Button_Pause, Button_Stop, Button_Cancel})
    bottom->addWidget(b);
  outer->addLayout(bottom);
  connect(But_ShowSetupForm, &QPushButton::clicked, actShowSetupForm, &QAction::trigger);
  connect(Button_Pause, &QPushButton::clicked, this, &TTSGraphForm::Button_PauseClick);
  connect(Button_Stop, &QPushButton::clicked, this, &TTSGraphForm::Button_StopClick);
  connect(Button_Cancel, &QPushButton::clicked, this, &TTSGraphForm::Button_CancelClick);

  PopupMenu1 = new QMenu(this);
  // The trace panel walks a curve point by point: each step at its drawn place, with its real
  // value and its time.
  FTrace = std::make_unique<TTracePanel>(Splitter1, GraphBox, PopupMenu1);
  FTrace->Xlabel = QStringLiteral("Time (s)");
  FTrace->OnNeedData = [this](TTracePanel *trace, int curve, QRect &plot, TGraphPointColl &points) {
    if (curve < 0 || curve >= FPicture.PlotCount())
      return;
    const TTSGraphPlotInfo &info = FPicture.Plots[size_t(curve)];
    trace->Ylabel = info.QuantityName;
    plot = QRect(QPoint(60, 10), QPoint(GraphBox->width() - 10, GraphBox->height() - 40));
    const TTSGraphGeometry &g = FLastPaint.Geometry;
    for (const TTSStepRec &step : FSteps) {
      TGraphPoint *point = points.AddPoint(RealValue(info.Scale, step.Values[size_t(curve)]), step.DrawnTime());
      point->X = g.PixelX(step.DrawnTime());
      point->Y = g.PixelY(step.Values[size_t(curve)]);
    }
  };
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TTSGraphForm::PopupMenu1Popup);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  resize(1000, 640);
}

bool TTSGraphForm::Setup(TTSGraphHost &host) {
  FHost = &host;
  try {
    setWindowTitle(Msg(622) + QLatin1Char(' ') + host.StudyTitle());
    FillPlotList();
    FillEventList();
    FTrace->ClearCurves();
    for (const TTSGraphPlotInfo &plot : FPicture.Plots)
      FTrace->AddCurve((plot.ElementName + QStringLiteral(": ") + plot.QuantityName).left(54),
                       FStyle.Lines[size_t(&plot - FPicture.Plots.data())]);
    InitialiseGraph();
    FTimeReached = 0;
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextExtra(2, GraphContext, 263, {}, {}, MessageOf(e));
    return false;
  }
}

void TTSGraphForm::FillPlotList() {
  TTransientPlotColl &plots = FHost->Plots();
  FPicture.Plots.clear();
  LV_Plots->clear();
  for (int i = 0; i < plots.Count() && i < TSGraphPlotSlots; ++i) {
    const TTransientPlotRec plot = *plots.GetItem(i);
    TTSGraphPlotInfo info;
    info.TypeCode = plot.TypeCode;
    info.ElementType = FHost->ElementTypeText(plot.TypeCode, plot.SeqNo);
    info.ElementName = plot.ElementName.trimmed();
    info.QuantityName = plot.QuantityName;
    info.Scale = {plot.Offset, plot.Multiplier};
    FPicture.Plots.push_back(info);
    auto *row = new QTreeWidgetItem(LV_Plots, {QString::number(i + 1), info.ElementType, info.ElementName,
                                               info.QuantityName, Fmt3(plot.Offset), Fmt3(plot.Multiplier)});
    for (int c = 0; c < 6; ++c)
      row->setForeground(c, ColourToQColor(FStyle.Lines[size_t(i)]));
  }
}

void TTSGraphForm::FillEventList() {
  const TTransientChangeColl &events = FHost->Events();
  LV_Changes->clear();
  for (int i = 0; i < events.Count(); ++i) {
    const TTransientChangeRec e = *events.GetItem(i);
    new QTreeWidgetItem(LV_Changes, {Fmt3(e.Time()), FHost->ElementTypeText(e.TypeCode(), e.SeqNo()),
                                     e.ElementName().trimmed(), e.Caption().trimmed()});
  }
  for (int i = 0; i < LV_Changes->topLevelItemCount(); ++i) {
    const QColor colour = EventRowReached(i) ? QColor(Qt::black) : QColor(Qt::gray).lighter(130);
    for (int c = 0; c < 4; ++c)
      LV_Changes->topLevelItem(i)->setForeground(c, colour);
  }
}

bool TTSGraphForm::EventRowReached(int row) const {
  const std::optional<TTransientChangeRec> e = FHost ? FHost->Events().GetItem(row) : std::nullopt;
  return e && EventReached(FTimeReached, e->Time());
}

void TTSGraphForm::InitialiseGraph() {
  TSTime->setText(QStringLiteral("0"));
  TSStep->setText(QStringLiteral("0"));
  TSStepLength->setText(QStringLiteral("0"));
  const TTSGraphHost::TPlotParameters p = FHost->PlotParameters();
  FPicture.XTitle = Msg(616);
  FPicture.YTitle = Msg(46 + p.YTitle);
  FPicture.Axes = {0, FHost->EndTime(), p.YMin, p.YMax, p.XTicks, p.YTicks};
  FPicture.ShowEventLines = p.EventLines;
  actEventLine->setText(FPicture.ShowEventLines ? QStringLiteral("Hide Event Lines") : QStringLiteral("Show Event Lines"));
  FInitialAxes = FPicture.Axes;
  if (!FHost->ShowsStoredResults()) {
    try {
      AddStep(FHost->StartingStep());
    } catch (const std::exception &e) {
      ShowMessageTextExtra(2, GraphContext, 262, {}, {}, MessageOf(e));
      throw;
    }
  }
  RepaintGraph();
}

void TTSGraphForm::AddStep(const TTSStepRec &step) {
  TTSStepRec kept = step;
  for (int i = FPicture.PlotCount(); i < TSGraphPlotSlots; ++i)
    kept.Values[size_t(i)] = 0;
  FSteps.push_back(kept);
}

void TTSGraphForm::RepaintGraph() {
  if (FPaintDetached)
    return;
  const QSize size = GraphBox->size().expandedTo(QSize(1, 1));
  if (FImage.size() != size)
    FImage = QImage(size, QImage::Format_RGB32);
  FImage.fill(ColourToQColor(FStyle.Background));
  QPainter painter(&FImage);
  FLastPaint = DrawTSGraph(painter, FPicture, FStyle, QRectF(QPointF(0, 0), QSizeF(size)), 1, false);
  painter.end();
  if (FLastPaint.LeftEdgeAllBefore && !FLeftEdgeTold) {
    FLeftEdgeTold = true;
    QTimer::singleShot(0, this, [] { BeepAndShowMessage(2, GraphContext, 303); });
  }
  if (!FLastPaint.LeftEdgeAllBefore)
    FLeftEdgeTold = false;
  GraphBox->update();
}

void TTSGraphForm::DrawLatestSegments() {
  if (FSteps.size() == 3 || FImage.size() != GraphBox->size()) {
    RepaintGraph();
    return;
  }
  if (FSteps.size() < 3)
    return;
  QPainter painter(&FImage);
  ::DrawLatestSegments(painter, FPicture, FStyle, FLastPaint.Geometry);
  painter.end();
  GraphBox->update();
}

void TTSGraphForm::SetStatus(int message, bool red) {
  TSStatus->setText(Msg(message));
  TSStatus->setStyleSheet(red ? QStringLiteral("color: red") : QStringLiteral("color: blue"));
}

void TTSGraphForm::EnableResultActions(bool enabled) {
  for (QAction *a : {actPrint, actRescale, actViewListing, actExportResults, actExit, actEventLine, actBusVoltProfile, actTrace,
                     actCopyWindowToClipboard, actCopyGraphToClipboard, actSaveAsPDF, actTransientStudy, actTabulon,
                     actCopyGraphTo})
    a->setEnabled(enabled);
  actOpenGraphsInExcel->setEnabled(enabled);
}

void TTSGraphForm::SetRunState(int state) {
  FRunState = state;
  switch (state) {
  case rsRunning:
    But_ShowSetupForm->hide();
    EnableResultActions(false);
    SetStatus(617, false);
    TSTimer->start();
    break;
  case rsPaused:
    break;
  case rsStopped:
    SetStatus(619, true);
    FinishRun();
    break;
  case rsFinished:
  default:
    FRunState = rsFinished;
    SetStatus(620, false);
    FinishRun();
    break;
  }
}

void TTSGraphForm::TSTimerTimer() {
  TSTimer->stop();
  if (FRunState != rsRunning || !FHost)
    return;
  try {
    TTSStepRec step;
    bool finished = false;
    const int32_t code = FHost->NextStep(step, finished);
    if (code == TooManyStepReductions) {
      ShowInfoMessage(QStringLiteral(
          "The Transient study has been terminated because there have been too many step reductions. To address "
          "this, try reducing the calculation step length. If the problem continues, check the following: inertia "
          "of all machines; time constants of AVRS, governors and synchronous machines; and, the potier reactance "
          "of synchronous machines."));
      SetRunState(rsFinished);
      SetStatus(629, true);
      return;
    }
    if (code != 0) {
      // The run ends as Stop ends it, the code kept for diagnosis: the steps reached are saved.
      ShowMessageTextArgs(2, GraphContext, 300, QString::number(code), {}, {});
      FStatusCode = code;
      SetRunState(rsStopped);
      return;
    }
    AddStep(step);
    DrawLatestSegments();
    if (step.EventMarker > 0) {
      RepaintGraph();
    }
    TSTime->setText(FloatToGeneral5(step.Time));
    TSStepLength->setText(FloatToGeneral5(step.StepLength));
    TSStep->setText(QString::number(step.StepNo));
    FTimeReached = step.DrawnTime();
    FillEventList();
    ProgBar->setValue(FPicture.Axes.XMax > 0 ? int(std::lround(FTimeReached * 100 / FPicture.Axes.XMax)) : 100);
    if (finished)
      SetRunState(rsFinished);
    else
      TSTimer->start();
  } catch (const std::exception &e) {
    FPaintDetached = true;
    ShowMessageTextArgs(2, GraphContext, 300, MessageOf(e), {}, {});
    FStatusCode = -1;
    SetRunState(rsStopped);
  }
}

void TTSGraphForm::Button_PauseClick() {
  if (FRunState == rsRunning) {
    TSTimer->stop();
    FRunState = rsPaused;
    Button_Pause->setText(Msg(607));
    But_ShowSetupForm->show();
    SetStatus(618, true);
    if (TNetDiagWin *w = FHost->DiagramWindow()) {
      w->EnableWindow();
      w->SetMode(TNetDiagWin::ModeTransient);
      w->SetPromptText(Msg(627));
    }
    FHost->ShowPaused(FTimeReached);
    FHost->SaveResults(false, nullptr, CurrentScales(), 0);
    EnableResultActions(false);
  } else if (FRunState == rsPaused) {
    Button_Pause->setText(Msg(606));
    if (TNetDiagWin *w = FHost->DiagramWindow()) {
      DisableDiagramWindow(*w);
      w->SetPromptText(QString());
    }
    FHost->HidePauseControls();
    if (FHost->PassChangedEvents())
      FillEventList();
    SetRunState(rsRunning);
  }
}

void TTSGraphForm::Button_StopClick() {
  if (FRunState == rsRunning || FRunState == rsPaused)
    SetRunState(rsStopped);
}

TTSPlotScales TTSGraphForm::CurrentScales() const {
  TTSPlotScales scales{};
  for (size_t i = 0; i < FPicture.Plots.size() && i < scales.size(); ++i)
    scales[i] = FPicture.Plots[i].Scale;
  return scales;
}

void TTSGraphForm::FinishRun() {
  TSTimer->stop();
  ProgBar->hide();
  TSLengthLabel->hide();
  TSStepLength->hide();
  Button_Cancel->setText(GetMessageText(5, 8025, 20));
  But_ShowSetupForm->hide();
  Button_Pause->hide();
  Button_Stop->hide();
  if (FHost && !FHost->ShowsStoredResults())
    FHost->SaveResults(true, &FSteps, CurrentScales(), FStatusCode);
  if (TNetDiagWin *w = FHost ? FHost->DiagramWindow() : nullptr)
    w->SetMode(TNetDiagWin::ModeSelect);
  EnableAllForms();
  EnableResultActions(true);
  FillEventList();
}

void TTSGraphForm::Button_CancelClick() {
  TNetDiagWin *w = FHost ? FHost->DiagramWindow() : nullptr;
  if ((FRunState == rsRunning || FRunState == rsPaused) && w) {
    TSTimer->stop();
    w->ClearDiagramResults(true);
    close();
    return;
  }
  if (w) {
    w->SetMode(TNetDiagWin::ModeSelect);
    w->SetShowResultForms(false);
  }
  close();
}

void TTSGraphForm::closeEvent(QCloseEvent *event) {
  if (!FClosing) {
    FClosing = true;
    TSTimer->stop();
    if (FHost) {
      TTSGraphHost *host = FHost;
      FHost = nullptr;
      host->CloseAfterRun(false);
    }
  }
  QWidget::closeEvent(event);
}

void TTSGraphForm::LoadStoredSteps(const QByteArray &graph, int stepCount, double timeReached) {
  TTSPlotScales scales{};
  DecodeStoredGraph(graph, stepCount, scales, FSteps);
  for (size_t i = 0; i < FPicture.Plots.size() && i < scales.size(); ++i) {
    FPicture.Plots[i].Scale = scales[i];
    if (FHost)
      FHost->Plots().SetOffsetAndMultiplier(int(i), scales[i].Offset, scales[i].Multiplier);
  }
  RefreshPlotScales();
  TSStep->setText(QString::number(FSteps.size()));
  if (FSteps.empty())
    ShowMessageTextArgs(2, GraphContext, 265, {}, {}, {});
  FTimeReached = timeReached;
  TSTime->setText(Fmt3(timeReached));
  FillEventList();
  RepaintGraph();
}

void TTSGraphForm::RefreshPlotScales() {
  for (int i = 0; i < LV_Plots->topLevelItemCount() && size_t(i) < FPicture.Plots.size(); ++i) {
    LV_Plots->topLevelItem(i)->setText(4, Fmt3(FPicture.Plots[size_t(i)].Scale.Offset));
    LV_Plots->topLevelItem(i)->setText(5, Fmt3(FPicture.Plots[size_t(i)].Scale.Multiplier));
  }
}

QString TTSGraphForm::HoverAt(QPoint pos) {
  const TTSGraphGeometry &g = FLastPaint.Geometry;
  const int x = pos.x() - 60, y = GraphBox->height() - pos.y() - 40;
  const int w = g.PixelWidth(), h = g.PixelHeight();
  if (x < 0 || y < 0 || x > w || y > h || w <= 0 || h <= 0) {
    TSGrafPosX->clear();
    TSGrafPosY->clear();
    return {};
  }
  const TTSAxes &a = FPicture.Axes;
  const double t = a.XMin + x * (a.XMax - a.XMin) / w;
  const double v = a.YMin + y * (a.YMax - a.YMin) / h;
  TSGrafPosX->setText(Fmt3(t));
  TSGrafPosY->setText(Fmt3(v));
  const std::optional<TTSHoverHit> hit = HoverHit(FSteps, FPicture.PlotCount(), t, v, g.XTolerance(), g.YTolerance());
  if (!hit) {
    GraphBox->setCursor(Qt::CrossCursor);
    return {};
  }
  GraphBox->setCursor(Qt::ArrowCursor);
  const TTSGraphPlotInfo &plot = FPicture.Plots[size_t(hit->Plot)];
  const QString value = Fmt3(RealValue(plot.Scale, hit->CurveValue));
  TSGrafPosY->setText(value);
  QStringList lines;
  if (!plot.ElementType.isEmpty())
    lines << plot.ElementType + QStringLiteral(": ") + plot.ElementName;
  lines << QStringLiteral("Time (s): ") + Fmt3(t) << plot.QuantityName + QStringLiteral(": ") + value;
  return lines.join(QLatin1Char('\n'));
}

bool TTSGraphForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == GraphBox) {
    if (event->type() == QEvent::MouseMove) {
      auto *e = static_cast<QMouseEvent *>(event);
      const QString hint = HoverAt(e->position().toPoint());
      if (hint.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(e->globalPosition().toPoint(), hint, GraphBox);
    } else if (event->type() == QEvent::Resize) {
      RepaintGraph();
    } else if (event->type() == QEvent::ContextMenu) {
      PopupMenu1->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TTSGraphForm::PopupMenu1Popup() {
  PopupMenu1->clear();
  const bool live = FRunState == rsRunning || FRunState == rsPaused;
  const bool ended = FRunState == rsStopped || FRunState == rsFinished;
  if (FRunState == rsPaused)
    PopupMenu1->addAction(actShowSetupForm);
  if (live) {
    PopupMenu1->addAction(QStringLiteral("&Pause Study"), this, &TTSGraphForm::Button_PauseClick)->setText(Button_Pause->text());
    PopupMenu1->addAction(QStringLiteral("&Stop Study"), this, &TTSGraphForm::Button_StopClick);
  }
  if (ended)
    PopupMenu1->addAction(actRescale);
  PopupMenu1->addAction(actTrace);
  PopupMenu1->addAction(actEventLine);
  PopupMenu1->addAction(Panel1->isVisible() ? QStringLiteral("Hide Legend Panel") : QStringLiteral("Show Legend Panel"),
                        this, [this] { Panel1->setVisible(!Panel1->isVisible()); });
  if (ended)
    for (QAction *a : {actPrint, actCopyWindowToClipboard, actSaveAsPDF, actCopyGraphTo, actExit})
      PopupMenu1->addAction(a);
  if (live)
    PopupMenu1->addAction(QStringLiteral("&Cancel"), this, &TTSGraphForm::Button_CancelClick);
}

std::vector<std::pair<double, double>> TTSGraphForm::PlotRanges() const {
  std::vector<std::pair<double, double>> ranges;
  const TTSAxes &a = FPicture.Axes;
  for (const TTSGraphPlotInfo &p : FPicture.Plots)
    ranges.emplace_back(RealValue(p.Scale, a.YMin), RealValue(p.Scale, a.YMax));
  return ranges;
}

void TTSGraphForm::ApplyRescale(const TTSAxes &axes, const std::vector<std::pair<double, double>> &ranges) {
  const std::vector<std::pair<double, double>> before = PlotRanges();
  for (size_t i = 0; i < ranges.size() && i < FPicture.Plots.size(); ++i) {
    if (float(ranges[i].first) == float(before[i].first) && float(ranges[i].second) == float(before[i].second))
      continue;
    TTSGraphPlotInfo &plot = FPicture.Plots[i];
    plot.Scale = RescalePlot(FSteps, int(i), plot.Scale, ranges[i].first, ranges[i].second, axes.YMin, axes.YMax);
    if (FHost)
      FHost->Plots().SetOffsetAndMultiplier(int(i), plot.Scale.Offset, plot.Scale.Multiplier);
  }
  FPicture.Axes = axes;
  RefreshPlotScales();
  RepaintGraph();
}

void TTSGraphForm::Rescale() {
  TTSRescaleForm form(this);
  std::vector<QString> names;
  for (const TTSGraphPlotInfo &p : FPicture.Plots)
    names.push_back(p.QuantityName);
  form.Setup(FPicture.Axes, names, PlotRanges());
  if (form.exec() == QDialog::Accepted)
    ApplyRescale(form.Axes(), form.Ranges());
}

QStringList TTSGraphForm::ExportLines(QChar sep) const {
  std::vector<TTSExportPlot> plots;
  for (const TTSGraphPlotInfo &p : FPicture.Plots)
    plots.push_back({p.ElementType, p.ElementName, p.QuantityName, p.Scale});
  QStringList header;
  TNetDiagWin *w = FHost ? FHost->DiagramWindow() : nullptr;
  header << QStringLiteral("KAVRO network database (") + QCoreApplication::applicationDirPath() + QLatin1Char(')')
         << QStringLiteral("KAVRO Transient Stability Module by Quarnel. KAVRO Version: ") +
                QCoreApplication::applicationVersion() + QStringLiteral(" Transient Stability Version: ") +
                QCoreApplication::applicationVersion()
         << QStringLiteral("Produced on ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) +
                QStringLiteral(" by ") + qEnvironmentVariable("USER")
         << (w ? w->NetworkName() : QString()) << (w ? w->DataStateName() : QString())
         << (FHost ? FHost->StudyTitle() : QString())
         << AxisRangeText(FInitialAxes.XMax, FInitialAxes.XTicks, sep)
         << YAxisRangeText(FInitialAxes.YMin, FInitialAxes.YMax, FInitialAxes.YTicks, FPicture.YTitle, sep);
  return GraphDataLines(header, plots, FSteps, sep);
}

void TTSGraphForm::ExportToExcel() { ExportTransientGraph(*this); }

void TTSGraphForm::PrintTSGraph(QPainter &canvas, bool blackAndWhite, double scale, const QRect &rect) {
  DrawTSGraph(canvas, FPicture, FStyle, rect, scale, blackAndWhite);
}

void TTSGraphForm::PrintTSGraphLegend(QPainter &canvas, bool oneColumn, const QRect &rect, double scale,
                                      bool blackAndWhite, bool withEventList) {
  QPicture events;
  if (withEventList) {
    QPainter p(&events);
    LV_Changes->render(&p);
  }
  DrawTSGraphLegend(canvas, FPicture, FStyle, oneColumn, rect, scale, blackAndWhite, withEventList ? &events : nullptr);
}

TTSRescaleForm::TTSRescaleForm(QWidget *owner) : QDialog(owner) {
  setWindowTitle(Msg(706));
  auto *layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  auto *plotsPage = new QWidget;
  auto *plotsLayout = new QVBoxLayout(plotsPage);
  PlotsGrid = new QTableWidget(0, 3, plotsPage);
  PlotsGrid->setHorizontalHeaderLabels({Msg(580), Msg(582), Msg(581)});
  PlotsGrid->setObjectName(QStringLiteral("PlotsGrid"));
  PlotsGrid->setItemDelegate(new TNumberDelegate(PlotsGrid));
  PlotsGrid->verticalHeader()->hide();
  PlotsGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  plotsLayout->addWidget(PlotsGrid);
  auto *axisPage = new QWidget;
  auto *axisForm = new QFormLayout(axisPage);
  Ed_MinX = new QLineEdit(axisPage);
  Ed_MaxX = new QLineEdit(axisPage);
  Ed_MinY = new QLineEdit(axisPage);
  Ed_MaxY = new QLineEdit(axisPage);
  for (QLineEdit *edit : {Ed_MinX, Ed_MaxX, Ed_MinY, Ed_MaxY})
    edit->setValidator(TNumberDelegate::NumberValidator(edit));
  axisForm->addRow(Msg(701), Ed_MinX);
  axisForm->addRow(Msg(702), Ed_MaxX);
  axisForm->addRow(Msg(703), Ed_MinY);
  axisForm->addRow(Msg(704), Ed_MaxY);
  PageControl->addTab(plotsPage, Msg(709));
  PageControl->addTab(axisPage, Msg(708));
  layout->addWidget(PageControl);
  auto *buttons = new QHBoxLayout;
  auto *ok = new QPushButton(Msg(705), this);
  auto *cancel = new QPushButton(Msg(707), this);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (ValidateRanges())
      accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TTSRescaleForm::Setup(const TTSAxes &axes, const std::vector<QString> &names,
                           const std::vector<std::pair<double, double>> &ranges) {
  FAxes = axes;
  Ed_MinX->setText(FloatToGeneral5(axes.XMin));
  Ed_MaxX->setText(FloatToGeneral5(axes.XMax));
  Ed_MinY->setText(FloatToGeneral5(axes.YMin));
  Ed_MaxY->setText(FloatToGeneral5(axes.YMax));
  PlotsGrid->setRowCount(int(ranges.size()));
  for (int r = 0; r < int(ranges.size()); ++r) {
    auto *name = new QTableWidgetItem(size_t(r) < names.size() ? names[size_t(r)] : QString());
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    PlotsGrid->setItem(r, 0, name);
    PlotsGrid->setItem(r, 1, new QTableWidgetItem(Fmt3(ranges[size_t(r)].first)));
    PlotsGrid->setItem(r, 2, new QTableWidgetItem(Fmt3(ranges[size_t(r)].second)));
  }
  PageControl->setCurrentIndex(0);
}

bool TTSRescaleForm::ValidateRanges() {
  const TTSAxes a = Axes();
  if (!(float(a.XMin) < float(a.XMax))) {
    PageControl->setCurrentIndex(1);
    Ed_MinX->setFocus();
    ShowMessageTextArgs(2, GraphContext, 301, {}, {}, {});
    return false;
  }
  if (!(float(a.YMin) < float(a.YMax))) {
    PageControl->setCurrentIndex(1);
    Ed_MinY->setFocus();
    ShowMessageTextArgs(2, GraphContext, 302, {}, {}, {});
    return false;
  }
  const std::vector<std::pair<double, double>> ranges = Ranges();
  for (int r = 0; r < int(ranges.size()); ++r)
    if (!(float(ranges[size_t(r)].first) < float(ranges[size_t(r)].second))) {
      PageControl->setCurrentIndex(0);
      PlotsGrid->setCurrentCell(r, 2);
      ShowInfoMessage(Msg(713));
      return false;
    }
  return true;
}

TTSAxes TTSRescaleForm::Axes() const {
  TTSAxes a = FAxes;
  a.XMin = Ed_MinX->text().toDouble();
  a.XMax = Ed_MaxX->text().toDouble();
  a.YMin = Ed_MinY->text().toDouble();
  a.YMax = Ed_MaxY->text().toDouble();
  return a;
}

std::vector<std::pair<double, double>> TTSRescaleForm::Ranges() const {
  std::vector<std::pair<double, double>> ranges;
  for (int r = 0; r < PlotsGrid->rowCount(); ++r)
    ranges.emplace_back(PlotsGrid->item(r, 1)->text().toDouble(), PlotsGrid->item(r, 2)->text().toDouble());
  return ranges;
}

void RegisterTransientGraphDrawing() {
  RegisterGraphDrawing(
      gwTransientStability, QStringLiteral("TTSGraphForm"),
      [](QWidget &form, QPainter &canvas, bool bw, double scale, const QRect &rect) {
        static_cast<TTSGraphForm &>(form).PrintTSGraph(canvas, bw, scale, rect);
      },
      [](QWidget &form, QPainter &canvas, bool bw, double scale, const QRect &rect) {
        static_cast<TTSGraphForm &>(form).PrintTSGraphLegend(canvas, false, rect, scale, bw, false);
      });
}
