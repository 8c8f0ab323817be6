#pragma once

#include "transient/forms/TSGraphDraw.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class TFormStatePersist;
class QTableWidget;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class TNetDiagWin;
class TTransientChangeColl;
class TTransientPlotColl;
class TTracePanel;

// What the graph window needs of the study that opened it: the set-up it shows, the engine it
// steps, and where the results go.
class TTSGraphHost {
public:
  virtual ~TTSGraphHost() = default;
  // The study shows a stored graph (no engine).
  virtual bool ShowsStoredResults() const = 0;
  virtual QString StudyTitle() const = 0;
  virtual double EndTime() const = 0;
  // The plot-parameter row: Y range and ticks, X ticks, the Y title's place, event lines shown.
  struct TPlotParameters {
    double YMin = 0, YMax = 1.2;
    int YTicks = 12, XTicks = 10;
    int YTitle = 0;
    bool EventLines = true;
  };
  virtual TPlotParameters PlotParameters() const = 0;
  virtual TTransientChangeColl &Events() = 0;
  virtual TTransientPlotColl &Plots() = 0;
  // The element kind's name as the lists show it.
  virtual QString ElementTypeText(int32_t typeCode, int32_t seqNo) = 0;
  virtual TNetDiagWin *DiagramWindow() const = 0;

  // The engine's starting values; raises on failure.
  virtual TTSStepRec StartingStep() = 0;
  // The engine's next step: its code (0 when it went well), the step and whether the run finished.
  virtual int32_t NextStep(TTSStepRec &step, bool &finished) = 0;
  // Events changed while paused: passes the list again and answers true.
  virtual bool PassChangedEvents() = 0;

  // The results so far (paused) or at the end with the graph; the status is the engine's code.
  virtual void SaveResults(bool final, const std::vector<TTSStepRec> *steps, const TTSPlotScales &scales,
                           int32_t statusCode) = 0;
  virtual void ShowPaused(double time) = 0;
  virtual void HidePauseControls() = 0;
  virtual void BringSetupForward() = 0;
  virtual void CloseAfterRun(bool resultsChanged) = 0;
};

// The window in which a transient study runs and its stored graph is shown again: a timer steps
// the engine one step at a time and the window draws the new segments, keeps the steps, lists
// the plots and events, and offers pause, stop and cancel; once the run ends it rescales, traces,
// prints, copies, exports and opens the study's listing and results.
class TTSGraphForm : public QWidget {
  Q_OBJECT
public:
  enum TRunState { rsRunning = 0, rsPaused = 1, rsStopped = 2, rsFinished = 3 };
  static constexpr int TooManyStepReductions = 4569;

  explicit TTSGraphForm(QWidget *owner = nullptr);
  ~TTSGraphForm() override;

  bool Setup(TTSGraphHost &host);
  void SetRunState(int state);
  // The stored graph of the study's summary row: its blob and step count, and the time reached.
  void LoadStoredSteps(const QByteArray &graph, int stepCount, double timeReached);

  // One tick of the step timer.
  void TSTimerTimer();
  void Button_PauseClick();
  void Button_StopClick();
  void Button_CancelClick();

  int RunState() const { return FRunState; }
  const std::vector<TTSStepRec> &Steps() const { return FSteps; }
  const TTSGraphPicture &Picture() const { return FPicture; }
  TTSGraphPicture &Picture() { return FPicture; }
  const TTSAxes &InitialAxes() const { return FInitialAxes; }
  double TimeReached() const { return FTimeReached; }
  int TimerInterval() const;
  // The hover at a point of the graph box: the hint shown, empty when nothing is hit.
  QString HoverAt(QPoint pos);
  // The rescale's new axes and plot ranges (min, max) applied as the rescale dialog does.
  void ApplyRescale(const TTSAxes &axes, const std::vector<std::pair<double, double>> &ranges);
  // The plot ranges as the rescale dialog starts from them.
  std::vector<std::pair<double, double>> PlotRanges() const;
  // The lines the export writes.
  QStringList ExportLines(QChar sep) const;
  // The graph box's picture as last painted.
  const QImage &GraphImage() const { return FImage; }
  // Whether the event of the list row is drawn as reached.
  bool EventRowReached(int row) const;

  // The graph and the legend as the output service draws them.
  void PrintTSGraph(QPainter &canvas, bool blackAndWhite, double scale, const QRect &rect);
  void PrintTSGraphLegend(QPainter &canvas, bool oneColumn, const QRect &rect, double scale, bool blackAndWhite,
                          bool withEventList);

  QToolBar *TBar = nullptr;
  QProgressBar *ProgBar = nullptr;
  QWidget *GraphBox = nullptr;
  QWidget *Panel1 = nullptr;
  QSplitter *Splitter1 = nullptr, *Splitter2 = nullptr;
  QLabel *TSTime = nullptr, *TSStep = nullptr, *TSStepLength = nullptr, *TSStatus = nullptr;
  QLabel *TSGrafPosX = nullptr, *TSGrafPosY = nullptr;
  QLabel *TSLengthLabel = nullptr;
  QTreeWidget *LV_Plots = nullptr, *LV_Changes = nullptr;
  QPushButton *But_ShowSetupForm = nullptr, *Button_Pause = nullptr, *Button_Stop = nullptr, *Button_Cancel = nullptr;
  QTimer *TSTimer = nullptr;
  QMenu *PopupMenu1 = nullptr;
  QAction *actViewListing = nullptr, *actExportResults = nullptr, *actPrint = nullptr, *actExit = nullptr,
          *actRescale = nullptr, *actShowSetupForm = nullptr, *actEventLine = nullptr, *actBusVoltProfile = nullptr,
          *actCopyWindowToClipboard = nullptr, *actCopyGraphToClipboard = nullptr, *actSaveAsPDF = nullptr,
          *actOpenGraphsInExcel = nullptr, *actCopyGraphTo = nullptr, *actTabulon = nullptr,
          *actTransientStudy = nullptr, *actTrace = nullptr;
  TTracePanel *Trace() const { return FTrace.get(); }

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void BuildControls();
  void FillPlotList();
  void FillEventList();
  void InitialiseGraph();
  void AddStep(const TTSStepRec &step);
  // The whole graph painted again into the box's picture.
  void RepaintGraph();
  void DrawLatestSegments();
  void FinishRun();
  void EnableResultActions(bool enabled);
  void SetStatus(int message, bool red);
  void RefreshPlotScales();
  void Rescale();
  void ExportToExcel();
  void PopupMenu1Popup();
  void RestorePanels(TFormStatePersist &p);
  void SavePanels(TFormStatePersist &p);
  TTSPlotScales CurrentScales() const;

  TTSGraphHost *FHost = nullptr;
  std::vector<TTSStepRec> FSteps;
  TTSGraphPicture FPicture;
  TTSGraphStyle FStyle;
  TTSAxes FInitialAxes;
  TTSDrawOutcome FLastPaint;
  QImage FImage;
  double FTimeReached = 0;
  int FRunState = rsRunning;
  bool FPaintDetached = false;
  bool FLeftEdgeTold = false;
  bool FClosing = false;
  int32_t FStatusCode = 0;
  std::unique_ptr<TTracePanel> FTrace;
};

// The dialog in which the axes and each plot's range are given new values.
class TTSRescaleForm : public QDialog {
  Q_OBJECT
public:
  explicit TTSRescaleForm(QWidget *owner = nullptr);
  void Setup(const TTSAxes &axes, const std::vector<QString> &names, const std::vector<std::pair<double, double>> &ranges);
  // False after the message, with the page and field of the first fault shown.
  bool ValidateRanges();
  TTSAxes Axes() const;
  std::vector<std::pair<double, double>> Ranges() const;

  QTabWidget *PageControl = nullptr;
  QLineEdit *Ed_MinX = nullptr, *Ed_MaxX = nullptr, *Ed_MinY = nullptr, *Ed_MaxY = nullptr;
  QTableWidget *PlotsGrid = nullptr;

private:
  TTSAxes FAxes;
};

// Installs the transient graph's drawing routines with the graph-output service.
void RegisterTransientGraphDrawing();
// The step timer's interval as read at start-up (0 or less runs at 10 ms).
void SetTransientTimerInterval(int stored);
// Writes the graph's data into the private work folder and opens it as a workbook with a chart
// per plot.
void ExportTransientGraph(TTSGraphForm &form);
