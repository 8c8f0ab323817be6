#pragma once

#include "harmonics/controls/HarmonicChart.h"

#include "network/StudyData.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QPainter;
class QRect;
struct TGraphPrintRequest;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class THarmonicWaveformInterface;
class TNetDiagWin;

// The choice of what an export of harmonic waveforms writes: 0 the time-domain data, 1 the
// frequency-domain data, 2 all data (at start).
class THarmonicTimeFreqOptions : public QDialog {
  Q_OBJECT
public:
  explicit THarmonicTimeFreqOptions(QWidget *AOwner = nullptr);
  int ExportKind() const { return FExportKind; }

  QRadioButton *rbtnOption1 = nullptr; // frequency
  QRadioButton *rbtnOption2 = nullptr; // time
  QRadioButton *rbtnOption3 = nullptr; // all

private:
  int FExportKind = 2;
};

// Asks what to export (time, frequency or all data) and where, beginning in the temporary
// folder under the kind's name, writes the lines the kind gives and tells it is done.
void ExportHarmonicData(QWidget *owner, const QString &filter, const std::array<const char *, 3> &names,
                        const std::function<QStringList(int kind)> &lines);

// A graph window's print, copy or save: the work, with a failure told in an error box. A print
// goes through the routine given, or the printing library when there is none.
void RunGraphOutput(const std::function<void()> &work);
void PrintGraphRequest(const std::function<void(const TGraphPrintRequest &)> &routine, const TGraphPrintRequest &request);

// The window "Harmonic Waveforms": the time-domain waveforms of up to ten elements after a
// harmonic injection study, busbar voltages and element currents on three charts (all, the
// voltages, the currents), drawn over one cycle of the data state's fundamental with a choice
// of phase reference.
class THarmonicWaveforms : public QWidget {
  Q_OBJECT
public:
  enum TReference { RefDefault = 0, RefAdjacent = 1, RefSelected = 2, RefSuppressed = 3 };

  // Raises Exception unless the owner is a diagram window.
  THarmonicWaveforms(QWidget *AOwner, float AFrequency);
  ~THarmonicWaveforms() override;

  THarmonicWaveformInterface &Selection() const { return *FSelection; }
  // The selected elements in the charts' order: type code, then sequence number.
  const std::vector<TWaveformElement> &Elements() const { return FElements; }
  int VoltageCount() const { return FVoltageCount; }
  int CurrentCount() const { return FCurrentCount; }
  float Frequency() const { return FFrequency; }
  TReference Reference() const { return FReference; }

  // Sets the angle reference of the three charts and draws them again.
  void SetReference(TReference AReference, float AAngle = 0);
  // Takes the selection over after a change: the identity set, the status and the charts.
  void SelectionDone();
  // Whether the window may close: asks to save a changed selection.
  bool QueryClose();
  // Closes as the user does: the window is hidden and no longer wanted.
  void But_CloseClick();
  void tb_Exit_InjClick();
  void check_SuppressPhaseInfoClick();
  void rad_FundamentalClick();
  void rad_AdjacentClick();
  void rad_SelectableClick();
  // The pick of the reference busbar: false, with the user told, when it is not selected.
  bool PickReferenceBusbar(int ASeqNo);
  void SelectElements1Click();
  void tb_SelectElementsClick();
  // Asks what to export and where, writes the file and tells it is done.
  void tb_ExportDataClick();
  // The lines an export of the kind (0 time, 1 frequency, 2 all data) writes.
  QStringList ExportLines(int AKind) const;

  // The charts the printing library may offer: all waveforms while that page is shown,
  // voltages and currents while both of theirs are, either alone while its page is.
  enum : int { PrintAllWaveforms = 1, PrintVoltagesAndCurrents = 2, PrintVoltages = 4, PrintCurrents = 8 };
  int PrintChoiceFlags() const;
  // The print's charts by the choice (0 all waveforms, 1 the voltages and the currents side by
  // side or one above the other, 2 the voltages, 3 the currents; any other 0), drawn from
  // copies of the window's charts on a white ground at the scale.
  void PrintHarmonicWaveformsCharts(QPainter &canvas, bool sideBySide, int choice, bool monochrome, double scale,
                                    const QRect &rect);
  // The legend of the charts the choice prints: each waveform's name and its line (in black,
  // with its marker, when monochrome with more than one waveform), running on down the page.
  void PrintHarmonicWaveformsLegend(QPainter &canvas, bool monochrome, int choice, double scale, const QRect &rect);
  void ResetLegendTop() { FLegendTop = 0; }
  void tb_PrintClick();
  void tb_CopyGraphsToClipboardClick();
  void tb_SaveAsPDFClick();
  void tb_ViewListingClick();
  void tb_OpenSpreadsheetClick();
  void tb_CopyWindowToClipboardClick();
  // How a print is made: the printing library; tests hand in their own.
  std::function<void(const TGraphPrintRequest &)> PrintRoutine;

  THarmonicChart *VandIChart = nullptr;
  THarmonicChart *VChart = nullptr;
  THarmonicChart *IChart = nullptr;
  QTabWidget *ChartPageControl = nullptr;
  QWidget *VandISheet = nullptr;
  QWidget *VSheet = nullptr;
  QWidget *ISheet = nullptr;
  QLabel *ChartPanel = nullptr;
  QRadioButton *rad_Fundamental = nullptr;
  QRadioButton *rad_Adjacent = nullptr;
  QRadioButton *rad_Selectable = nullptr;
  QCheckBox *check_SuppressPhaseInfo = nullptr;
  QPushButton *but_SelectElements = nullptr;
  QPushButton *But_Close = nullptr;
  QLabel *lab_WaveformsInfo = nullptr;
  QLabel *lab_SuppressedPhase = nullptr;
  QToolBar *HWToolBar = nullptr;
  QToolButton *tb_SelectElements = nullptr;
  QToolButton *tb_ExportData = nullptr;
  QToolButton *tb_ViewListing = nullptr;
  QToolButton *tb_OpenSpreadsheet = nullptr;
  QToolButton *tb_Print = nullptr;
  QToolButton *tb_SaveAsPDF = nullptr;
  QToolButton *tb_CopyWindowToClipboard = nullptr;
  QToolButton *tb_CopyGraphsToClipboard = nullptr;
  QToolButton *tb_InjectionStudy = nullptr;
  QToolButton *tb_Exit_Inj = nullptr;

protected:
  void closeEvent(QCloseEvent *AEvent) override;
  void showEvent(QShowEvent *AEvent) override;

private:
  void BuildControls();
  void FillCharts();
  void ColourAndScale();
  void UpdateStatus();
  void EnableReferenceControls();
  void RefillElements();
  void StartSelection(bool ADefaultFirst);

  TNetDiagWin &FWindow;
  float FFrequency;
  std::unique_ptr<THarmonicWaveformInterface> FSelection;
  std::vector<TWaveformElement> FElements;
  int FVoltageCount = 0;
  int FCurrentCount = 0;
  TReference FReference = RefDefault;
  float FReferenceAngle = 0;
  int FLegendTop = 0;
};

// The diagram window's waveform window: made when it has none (shown only when its stored
// selection holds an element), else shown as the window still wants it; brought to the front.
void ShowHarmonicWaveform(QWidget *AOwner);
// The frequency the waveforms are drawn at: the data state's fundamental, 50 Hz without it.
float WaveformFrequency(TNetDiagWin &AWindow);
// Registers the waveform window as the result window of the harmonic injection study.
void InstallHarmonicWaveformWindow();
// The window's drawing routines for the graph copies and saves.
void RegisterHarmonicWaveformDrawing();
// A study run wants the waveforms of its results shown again.
void WantHarmonicWaveforms(TNetDiagWin &AWindow);
