#pragma once

#include "harmonics/results/HarmImpedanceBlob.h"
#include "harmonics/studies/BusHarmImpedanceColl.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPainter;
class QProgressBar;
class QScrollArea;
class QStatusBar;
class QToolBar;
class QToolButton;
class TDataSet;
class TFormStatePersist;
class TNetDiagWin;
class TSpecialLineDraw;
class TzrHarmonicGraphBox;

// The graph window of a single point harmonic impedance study: the driving-point impedance
// of the injection busbar and one curve per transfer busbar over the harmonic number, with a
// legend of the busbars, ranges and offset and the mouse's co-ordinates. From it the user
// rescales, traces, prints and copies the graph, opens the study's listing and results and
// exports every busbar's impedances.
class THGForm : public QWidget {
  Q_OBJECT
public:
  static constexpr int GraphKind = 6;
  static constexpr int TransferLabels = 6;

  THGForm(TNetDiagWin &AWindow, QWidget *AOwner);
  ~THGForm() override;

  // Reads the summary row the table stands on and draws its curves; output units 1 are per
  // unit, any other ohms.
  void LoadGraphs(TDataSet &ASummary, int AOutputUnits, double AHarmonicOffset);
  void ReadSummaryResults(TDataSet &ASummary);

  // The busbar curves of the shown study, read at the first export; false, after saying
  // so, when the study stored none.
  bool LoadBusbarImpedances();
  // Asks for the file and writes one value of every busbar and point to it.
  void ExportCsv(const QString &ADefaultFileName, const TBusHarmImpedanceColl::TPointValue &AValue);
  void WriteCsv(const QString &AFileName, const TBusHarmImpedanceColl::TPointValue &AValue);
  // A busbar's magnitude over the injection busbar's at the point; none where the injection
  // busbar's magnitude is 0.
  std::optional<float> TransferCoefficientValue(const TImpedancePair &APair, int APoint) const;
  // The lines of the file that tells the workbook what the graph shows.
  QStringList ComsFileLines() const;

  // The printed legend into the rectangle, in one column or two.
  void PrintLegend(QPainter &ACanvas, bool AOneColumn, const QRect &ARect, double AScale, bool ABlackAndWhite);

  TzrHarmonicGraphBox *GraphBox() const { return FGraphBox.get(); }
  TBusHarmImpedanceColl *Busbars() const { return FBusbars.get(); }
  const THarmImpedanceCurves &Curves() const { return FCurves; }
  int CurveCount() const { return FCurveCount; }
  const QString &UnitText() const { return FUnitText; }

  QWidget *Panel1 = nullptr;
  QScrollArea *ScrollBox1 = nullptr;
  QWidget *Panel4 = nullptr;
  QGroupBox *Gb_TransBus = nullptr;
  std::array<QLabel *, TransferLabels> Label_TransBus_val{};
  QGroupBox *Gb_InjBus = nullptr;
  QLabel *Label_InjBus_val = nullptr;
  QGroupBox *Gb_HarmNo = nullptr;
  QLabel *Label_MinHarm = nullptr;
  QLabel *Label_MinHarm_val = nullptr;
  QLabel *Label_MaxHarm = nullptr;
  QLabel *Label_MaxHarm_val = nullptr;
  QGroupBox *Gb_ImpVal = nullptr;
  QLabel *Label_MinImp = nullptr;
  QLabel *Label_MinImp_val = nullptr;
  QLabel *Label_MaxImp = nullptr;
  QLabel *Label_MaxImp_val = nullptr;
  QGroupBox *Gb_HarmOff = nullptr;
  QLabel *Label_HarmOff_val = nullptr;
  QGroupBox *Gb_Coords = nullptr;
  QLabel *Label_X = nullptr;
  QLabel *Label_Y = nullptr;
  QLabel *Label_X_val = nullptr;
  QLabel *Label_Y_val = nullptr;
  QWidget *Panel3 = nullptr;
  QToolBar *TBar = nullptr;
  QStatusBar *StatusBar1 = nullptr;
  QProgressBar *ProgressBar1 = nullptr;
  QMenu *PuMenu_ExportImpedance = nullptr;
  QAction *miImpedanceAngle = nullptr;
  QAction *miImpedanceMagnitude = nullptr;
  QAction *miTransferCoefficient = nullptr;
  QAction *puHideShowLegend = nullptr;
  QToolButton *Tbut_ExportImpedance = nullptr;
  QToolButton *Tbut_OpenGraphInExcel = nullptr;
  QToolButton *TBut_ImpedanceStudy = nullptr;
  QAction *actViewListing = nullptr;
  QAction *actExportResults = nullptr;
  QAction *actPrint = nullptr;
  QAction *actSaveAsPDF = nullptr;
  QAction *actCopyWindowToClipboard = nullptr;
  QAction *actCopyGraphToClipboard = nullptr;
  QAction *actRescale = nullptr;
  QAction *actTrace = nullptr;
  QAction *actExit = nullptr;
  TFormStatePersist *FormStatePersist1 = nullptr;

public slots:
  void actExitExecute();
  void Tbut_ExportImpedanceClick();
  void miImpedanceAngleClick();
  void miImpedanceMagnitudeClick();
  void miTransferCoefficientClick();
  void Tbut_OpenGraphInExcelClick();
  void puHideShowLegendClick();
  void zrHarmonicGraphBoxPopupMenuPopup();

protected:
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void BuildControls();
  void BuildToolBar();
  void BuildLegend();
  void LayoutLegend();
  void MouseOverCurve(double AHarmonic, double AImpedance);
  // Runs a command, showing its failure.
  void RunCommand(const QString &AWhere, const std::function<void()> &ACommand);

  TNetDiagWin &FWindow;
  int FNetworkId = 0, FDataStateId = 0, FStudySeq = 0;
  QString FUnitText;
  float FHarmonicMin = 0, FHarmonicMax = 0, FImpedanceMin = 0, FImpedanceMax = 0;
  THarmImpedanceCurves FCurves;
  int FCurveCount = 0;
  std::unique_ptr<TBusHarmImpedanceColl> FBusbars;
  std::unique_ptr<TSpecialLineDraw> FLineDraw;
  std::unique_ptr<TzrHarmonicGraphBox> FGraphBox;
};

// Opens the graph window of the window's shown harmonic impedance study as its result form;
// a failure while it loads is shown and the window freed (none returned).
THGForm *ShowHarmonicImpedanceGraphs(TNetDiagWin &AWindow, int AOutputUnits, double AHarmonicOffset);

// The pop-up menu of the impedance exports: angles, then magnitudes.
QMenu *MakeImpedanceExportMenu(QWidget *AOwner, QAction *&AAngle, QAction *&AMagnitude);
