#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QGroupBox;
class QSlider;
class TNetDiagWin;

// What the track bar steps through: the harmonic orders of the harmonic results a diagram
// window shows. The harmonic analysis makes one per form for the window it is asked for.
class THarmonicOrderControl {
public:
  virtual ~THarmonicOrderControl() = default;
  // The number of harmonics of the shown study; the orders run from 1 to it.
  virtual int HarmonicCount() const = 0;
  virtual int GetCurrentHarmonic() const = 0;
  // Shows harmonic n on the diagram.
  virtual void SetCurrentHarmonic(int n) = 0;
  // The harmonic shown: its frequency and number, the number of harmonics, the study kind.
  virtual QString GetCaption() const = 0;
};
using THarmonicOrderControlMaker = std::function<std::unique_ptr<THarmonicOrderControl>(TNetDiagWin &window)>;
// The harmonic analysis installs its maker as it is linked in; an empty maker removes it.
void RegisterHarmonicOrderControl(THarmonicOrderControlMaker maker);

// A small tool window over the diagram that steps through the harmonic orders of the shown
// harmonic results; its caption names the order shown. It frees itself when closed.
class TTrackBarForm : public QWidget {
public:
  explicit TTrackBarForm(TNetDiagWin &window);
  ~TTrackBarForm() override;

  // Takes a new control for the window and puts the track bar on the harmonic it shows.
  // Raises when no control can be made.
  void SetUp();
  void TrackBar1Change(int position);
  QSlider *TrackBar() const { return TrackBar1; }

private:
  TNetDiagWin &FWindow;
  std::unique_ptr<THarmonicOrderControl> FControl;
  QGroupBox *GroupBox1;
  QSlider *TrackBar1;
};

// Makes the window's track-bar form (or takes the one it has), sets it up and shows it; a
// form that cannot be set up is not left behind.
TTrackBarForm *ShowTrackBarForm(TNetDiagWin &window);
