#pragma once

#include "diagram/TrackBarForm.h"
#include "platform/base/Exception.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TNetDiagWin;

KAVRO_EXCEPTION(EInjectionControl, Exception)

// What the control reads from and changes on the diagram window whose harmonic results it
// steps: the shown study, its number of harmonics and the harmonic shown.
class THarmonicDisplay {
public:
  virtual ~THarmonicDisplay() = default;
  virtual int NetworkId() const = 0;
  virtual int DataStateId() const = 0;
  virtual int StudyType() const = 0;
  virtual int StudySeq() const = 0;
  virtual int HarmonicCount() const = 0;
  virtual int ShownHarmonic() const = 0;
  // Shows the results of harmonic n (from 1) again.
  virtual void ShowHarmonic(int n) = 0;
  virtual void SetPromptText(const QString &text) = 0;
};
std::unique_ptr<THarmonicDisplay> MakeDiagramHarmonicDisplay(TNetDiagWin &window);

// The harmonic orders of the shown injection or G5/4 study and the moves between them. The
// position lives in the diagram window, so every control on one window sees the same one.
class TInjectionControl : public THarmonicOrderControl {
public:
  // Reads the orders of the shown study's summary row; EInjectionControl when the row is not
  // there or holds fewer orders than the window's number of harmonics.
  TInjectionControl(std::unique_ptr<THarmonicDisplay> display, std::function<void()> changeEvent);
  TInjectionControl(TNetDiagWin &window, std::function<void()> changeEvent);
  ~TInjectionControl() override;

  int HarmonicCount() const override;
  int GetCurrentHarmonic() const override;
  // Shows harmonic n (1 to N); EInjectionControl outside, changing nothing.
  void SetCurrentHarmonic(int n) override;
  // Shows the harmonic of this order; EInjectionControl when the study has no such order.
  void SetHarmonicNumber(double order);
  double GetHarmonicOrder() const;
  void First();
  void Last();
  void Next();
  void Previous();
  QString GetCaption() const override;
  const std::vector<double> &Orders() const { return FOrders; }

private:
  void ReadOrders();
  std::unique_ptr<THarmonicDisplay> FDisplay;
  std::function<void()> FChangeEvent;
  QString FStudyKind;
  std::vector<double> FOrders;
};

// Makes the diagram's track bar step through the harmonics with this control.
void RegisterInjectionControl();
