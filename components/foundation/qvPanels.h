#pragma once

#include "components/foundation/ColourConversions.h"

#include <QFrame>
#include <QPointer>
#include <QSplitter>

#include <array>
#include <vector>

class QTimer;
class TQelColourDialog;

enum TGradientStyle { gsHorizontal, gsVertical };

// A panel painted with a colour gradient from StartColour to EndColour, in bands that run
// across it (gsHorizontal: from top to bottom).
class TqvGradientPanel : public QFrame {
  Q_OBJECT
public:
  static constexpr int ColourSteps = 250;

  explicit TqvGradientPanel(QWidget *AParent = nullptr);
  TColor StartColour() const { return FStartColour; }
  void SetStartColour(TColor AColour);
  TColor EndColour() const { return FEndColour; }
  void SetEndColour(TColor AColour);
  TGradientStyle Style() const { return FStyle; }
  void SetStyle(TGradientStyle AStyle);
  const std::array<TColor, ColourSteps + 1> &ColourTable() const { return FColours; }

  struct TBand {
    int From; // first pixel row (or column) of the band
    int To;   // one past its last
    int ColourIndex;
  };
  // The bands that fill a panel of the size across the gradient.
  static std::vector<TBand> Bands(int ASize);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void BuildColourTable();
  TColor FStartColour = clWhite;
  TColor FEndColour = clBtnFace;
  TGradientStyle FStyle = gsHorizontal;
  std::array<TColor, ColourSteps + 1> FColours{};
};

// Fades its form in when it is shown and out when it is closed, by window opacity in steps
// of 5 of 255. A fade-out interval of 0 closes at once.
class TqvFormFader : public QObject {
  Q_OBJECT
public:
  enum TFadeState { fsIdle, fsFadingIn, fsFadingOut };

  explicit TqvFormFader(QWidget *AForm);
  unsigned FadeInInterval() const { return FFadeInInterval; }
  void SetFadeInInterval(unsigned AValue);
  unsigned FadeOutInterval() const { return FFadeOutInterval; }
  void SetFadeOutInterval(unsigned AValue);
  TFadeState State() const { return FState; }
  int Alpha() const { return FAlpha; }
  // Ends any fade and makes the form opaque.
  void Stop();
  // One tick of the running fade (the timers call it).
  void Tick();

signals:
  void FadeInFinished();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void SetAlpha(int AValue);
  QPointer<QWidget> FForm;
  QTimer *FTimer;
  unsigned FFadeInInterval = 10;
  unsigned FFadeOutInterval = 3;
  TFadeState FState = fsIdle;
  int FAlpha = 255;
  bool FClosingAfterFade = false;
};

// Fades a control's background from StartColour to EndColour in 255 steps of 12 ms.
class TqvFader : public QObject {
  Q_OBJECT
public:
  explicit TqvFader(QObject *AOwner = nullptr);
  QWidget *Control() const { return FControl; }
  void SetControl(QWidget *AControl) { FControl = AControl; }
  TColor StartColour = 65535;
  TColor EndColour = 16777215;
  void Start();
  // One step of the fade (the timer calls it).
  void Step();
  bool Running() const;

private:
  QPointer<QWidget> FControl;
  QTimer *FTimer;
  int FStep = 0;
  int FDiff[3] = {0, 0, 0};
};

// A splitter whose handle shows a grip of seven dots.
class TqvSplitter : public QSplitter {
  Q_OBJECT
public:
  using QSplitter::QSplitter;

protected:
  QSplitterHandle *createHandle() override;
};

// Shows a colour and lets the user change it through the colour dialog, by a click on the
// colour or on the arrow button beside it.
class TzrSelectColourPanel : public QFrame {
  Q_OBJECT
public:
  explicit TzrSelectColourPanel(QWidget *AParent = nullptr);
  ~TzrSelectColourPanel() override;
  TColor Colour() const { return FColour; }
  void SetColour(TColor AColour);
  QString ColourAsString() const;
  TQelColourDialog *ColourDialog() const { return FDialog; }
  void ChooseColour();

signals:
  void NewColourConfirm();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QFrame *FClient;
  TQelColourDialog *FDialog;
  TColor FColour = clLime;
};

// The system metrics forms and hints are placed by.
struct TqvSystemMetric {
  int CaptionHeight = 0;
  int MenuHeight = 0;
  int VScrollWidth = 0;
  int HScrollHeight = 0;
  int FrameWidth = 0;
  int FrameHeight = 0;
  int DialogFrameWidth = 0;
  int DialogFrameHeight = 0;
  bool IsRemoteSession = false;

  // The thickness of the window's horizontal frame: none for a frameless window, the
  // sizing frame for a resizable one, the dialog frame otherwise.
  int FrameHeightOf(const QWidget *AForm) const;
};
// Read from the style at first use.
const TqvSystemMetric &SystemMetric();
// True when the session's display is reached over the network (a remote X display or a
// remote login).
bool IsRemoteSessionOf(const QString &ADisplay, const QString &ASshConnection);
