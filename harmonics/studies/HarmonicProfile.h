#pragma once

#include "harmonics/results/HarmonicResults.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPainter;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class THarmonicChart;
class TMagnitudeSpectrumChart;
class TNetDiagWin;
class TPhaseSpectrumChart;
class TPhasorChart;
struct TGraphPrintRequest;

// The window "Harmonic Profile": one element's harmonic injection results four ways, the
// periodic waveform over a cycle, the phasor diagram of its harmonics (which plays as an
// animation with the waveform), and its magnitude and phase spectra; exported as CSV,
// printed, copied and saved as PDF.
class THarmonicProfile : public QDialog {
  Q_OBJECT
public:
  static constexpr int Points = 512;
  static constexpr int Cycles = 1;
  // The item code is the type code, or a branch end's (type code x 100 + end); raises when
  // the element's results cannot be read.
  THarmonicProfile(TNetDiagWin &window, float frequency, int seqNo, int itemCode);
  ~THarmonicProfile() override;

  const TWaveformSamples &Times() const { return FTimes; }
  const THarmonicResults &Results() const { return *FResults; }
  bool Playing() const { return FPlaying; }
  // The waveform chart's value at sample i (the cycle's first again at 512).
  double WaveformValue(int i) const;

  // The export's lines: 0 time domain, 1 frequency domain, 2 all data.
  QStringList ExportLines(int kind) const;
  void TBut_ExportDataClick();
  void TBut_PlayClick();
  void TBut_StopClick();
  void Tbut_PrintClick();
  void TBut_CopyGraphToClipboardClick();
  void TBut_SaveAsPDFClick();
  void PCtrl_HarmonicProfileChange();
  // The print by the choice (0 waveform and phasor diagram, 1 the spectra, 2 all four in
  // quadrants; any other 2), side by side or one above the other.
  void PrintHarmonicProfileCharts(QPainter &canvas, bool sideBySide, int choice, bool monochrome, double scale,
                                  const QRect &rect);
  // How a print is made: the printing library; tests hand in their own.
  std::function<void(const TGraphPrintRequest &)> PrintRoutine;
  // The wait between two points of the play, per speed step (ms); tests shorten it.
  int PlayStepMs = 30;

  QLabel *lblElementDetails = nullptr, *lblFrequency = nullptr;
  QFrame *pnlNoFundamental = nullptr;
  QTabWidget *PCtrl_HarmonicProfile = nullptr;
  QWidget *tabWaveforms = nullptr, *tabSpectrums = nullptr;
  QFrame *pnlWaveformContainer = nullptr, *pnlPhasorContainer = nullptr, *pnlSpectrumContainer1 = nullptr,
         *pnlSpectrumContainer2 = nullptr;
  QToolBar *TBar_HarmonicProfile = nullptr;
  QToolButton *Tbut_Print = nullptr, *TBut_SaveAsPDF = nullptr, *TBut_CopyWindowToClipboard = nullptr,
              *TBut_CopyGraphToClipboard = nullptr, *TBut_ExportData = nullptr, *TBut_Play = nullptr,
              *TBut_Stop = nullptr;
  QLabel *lblPlaySpeed = nullptr;
  QComboBox *cbSpeedSetting = nullptr;
  QPushButton *btnClose = nullptr;
  THarmonicChart *WaveformChart = nullptr;
  TPhasorChart *PhasorChart = nullptr;
  TMagnitudeSpectrumChart *MagnitudeChart = nullptr;
  TPhaseSpectrumChart *PhaseChart = nullptr;

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void BuildControls();
  QStringList FrequencyBlock() const;
  QStringList TimeBlock() const;

  TNetDiagWin &FWindow;
  float FFrequency;
  int FSeqNo, FItemCode;
  bool FVoltage;
  TWaveformSamples FTimes{};
  THarmonicResults *FResults = nullptr;
  std::vector<double> FWaveform;
  std::vector<QColor> FPhasorColours;
  int FPlayedTime = -1;
  bool FPlaying = false, FStopRequested = false;
};

// Opens the element's profile on the diagram window's injection results, modally.
void ShowHarmonicProfile(TNetDiagWin &window, int itemCode, int seqNo);
// Installs the diagram's "Harmonic Profile" item and the window's drawing for copies.
void InstallHarmonicProfile();
