/*
 * Draws small panels and runs colour and opacity fades, all on colours split into byte channels.
 * The gradient panel computes its colour table when a colour changes, and painting just looks
 * colours up for the bands that fit its size. The two faders each own a timer: one steps a form's
 * opacity and holds back its close event until the form has faded, the other recolours a control's
 * background. The colour panel joins a swatch and a button to one dialog, and the metrics are read
 * from the style once and then shared.
 */
#include "components/foundation/qvPanels.h"

#include "components/foundation/QelColourDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QSplitterHandle>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

// 255 is 51 x 5, so a full fade of a form takes 51 ticks and lands exactly on 0 or 255.
constexpr int AlphaStep = 5;
constexpr int FaderSteps = 255;
// 255 steps of 12 ms make a colour fade last about three seconds.
constexpr int FaderIntervalMs = 12;

struct TNamedColour {
  TColor Colour;
  const char *Name;
};

// Red is in the low byte, so 0x0000FF is clRed and 0xFF0000 is clBlue.
const TNamedColour NamedColours[] = {
    {0x000000, "clBlack"}, {0x000080, "clMaroon"}, {0x008000, "clGreen"}, {0x008080, "clOlive"},
    {0x800000, "clNavy"},  {0x800080, "clPurple"}, {0x808000, "clTeal"},  {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"}, {0x0000FF, "clRed"},   {0x00FF00, "clLime"},  {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},  {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"}, {0xFFFFFF, "clWhite"},
};

// Channel 0 is red, 1 green and 2 blue: channel 2 of 0x800000 is 0x80. The colour must already be
// a plain RGB value.
int PanelColourChannel(TColor c, int channel) { return (c >> (8 * channel)) & 0xFF; }

void PaintPanelBackground(QWidget *w, TColor colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ColourToQColor(colour));
  w->setPalette(p);
  // Without this flag a child widget does not fill itself with its Window colour, and the new
  // palette would not show.
  w->setAutoFillBackground(true);
}

// The handle of TqvSplitter: a grip of seven dots in the middle.
class TqvSplitterGripHandle : public QSplitterHandle {
public:
  using QSplitterHandle::QSplitterHandle;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::Dark));
    const bool downward = orientation() == Qt::Horizontal; // the splitter lies between left and right
    const QPoint middle = rect().center();
    for (int i = 0; i < 7; ++i) {
      const int offset = -6 + 3 * i;
      p.drawPoint(downward ? QPoint(middle.x(), middle.y() + offset) : QPoint(middle.x() + offset, middle.y()));
    }
  }
};

} // namespace

// --- TqvGradientPanel ---

TqvGradientPanel::TqvGradientPanel(QWidget *AParent) : QFrame(AParent) { BuildColourTable(); }

void TqvGradientPanel::SetStartColour(TColor AColour) {
  if (AColour == FStartColour)
    return;
  FStartColour = AColour;
  // Painting reads the table and never the two colours, so the table has to be rebuilt before the
  // repaint.
  BuildColourTable();
  update();
}

void TqvGradientPanel::SetEndColour(TColor AColour) {
  if (AColour == FEndColour)
    return;
  FEndColour = AColour;
  BuildColourTable();
  update();
}

void TqvGradientPanel::SetStyle(TGradientStyle AStyle) {
  FStyle = AStyle;
  update();
}

void TqvGradientPanel::BuildColourTable() {
  const TColor start = ColourToRGBValue(FStartColour);
  const TColor end = ColourToRGBValue(FEndColour);
  // Index 0 holds the start colour and index 250 the end colour. At i = 125 a channel falling from
  // 255 to 0 gives 255 - 127 = 128, and one rising from 0 to 255 gives 127.
  for (int i = 0; i <= ColourSteps; ++i) {
    TColor colour = 0;
    for (int channel = 0; channel < 3; ++channel) {
      const int s = PanelColourChannel(start, channel);
      // Integer division truncates toward the start value either way.
      const int value = s + i * (PanelColourChannel(end, channel) - s) / ColourSteps;
      colour |= value << (8 * channel);
    }
    FColours[size_t(i)] = colour;
  }
}

std::vector<TqvGradientPanel::TBand> TqvGradientPanel::Bands(int ASize) {
  std::vector<TBand> bands;
  // There are no more steps than pixels. A size of 100 gives n = 100, and band 50 takes colour 50
  // * 250 / 100 = 125; an empty panel gets no bands.
  const int n = std::min(ASize, ColourSteps);
  if (n <= 0)
    return bands;
  const double b = double(ASize) / n;
  for (int a = 0; a <= n; ++a) {
    const int from = int(std::nearbyint(a * b));
    // The extra pixel closes gaps left by rounding. For a size of 600, b is 2.4 and bands 1 and 2
    // start at 2 and 5; a length of 2 would leave row 4 bare, a length of 3 covers it.
    bands.push_back({from, from + int(std::nearbyint(b)) + 1, a * ColourSteps / n});
  }
  return bands;
}

void TqvGradientPanel::paintEvent(QPaintEvent *event) {
  QPainter p(this);
  const QRect r = contentsRect();
  const bool horizontal = FStyle == gsHorizontal;
  for (const TBand &band : Bands(horizontal ? r.height() : r.width())) {
    const QRect area = horizontal ? QRect(r.left(), r.top() + band.From, r.width(), band.To - band.From)
                                  : QRect(r.left() + band.From, r.top(), band.To - band.From, r.height());
    // Bands overlap, and the last one starts at the panel's far edge. Painting in ascending order
    // lets each band cover the surplus of the one before, and the intersection cuts off what lies
    // outside.
    p.fillRect(area.intersected(r), ColourToQColor(FColours[size_t(band.ColourIndex)]));
  }
  // The base class opens its own painter on this widget, and only one may be active at a time. The
  // frame is drawn last, over the gradient.
  p.end();
  QFrame::paintEvent(event);
}

// --- TqvFormFader ---

TqvFormFader::TqvFormFader(QWidget *AForm) : QObject(AForm), FForm(AForm), FTimer(new QTimer(this)) {
  connect(FTimer, &QTimer::timeout, this, &TqvFormFader::Tick);
  FForm->installEventFilter(this);
  // The form is already transparent when it is first shown, so it does not flash up before the
  // fade-in.
  SetAlpha(0);
}

void TqvFormFader::SetFadeInInterval(unsigned AValue) { FFadeInInterval = AValue; }
void TqvFormFader::SetFadeOutInterval(unsigned AValue) { FFadeOutInterval = AValue; }

void TqvFormFader::SetAlpha(int AValue) {
  FAlpha = std::clamp(AValue, 0, 255);
  if (FForm)
    FForm->setWindowOpacity(FAlpha / 255.0);
}

void TqvFormFader::Stop() {
  FTimer->stop();
  FState = fsIdle;
  SetAlpha(255);
}

void TqvFormFader::Tick() {
  if (FState == fsFadingIn) {
    SetAlpha(FAlpha + AlphaStep);
    if (FAlpha >= 255) {
      // Stop comes before the signal, so receivers find the fader idle and the form opaque.
      Stop();
      emit FadeInFinished();
    }
  } else if (FState == fsFadingOut) {
    SetAlpha(FAlpha - AlphaStep);
    if (FAlpha <= 0) {
      FTimer->stop();
      // Must be set before close(), which delivers the Close event at once; eventFilter lets that
      // event through only because of this flag.
      FClosingAfterFade = true;
      if (FForm)
        FForm->close();
    }
  }
}

// Turns the form's Show and Close events into fades. The first Close is held back and starts the
// fade-out; Tick closes the form again at alpha 0, and that second Close passes. FState tells the
// shared timer's Tick which way to go.
bool TqvFormFader::eventFilter(QObject *watched, QEvent *event) {
  if (watched != FForm)
    return false;
  if (event->type() == QEvent::Show && FState != fsFadingIn) {
    FState = fsFadingIn;
    SetAlpha(0);
    FTimer->start(int(FFadeInInterval));
  } else if (event->type() == QEvent::Close) {
    if (FClosingAfterFade) {
      // The flag is good for one Close, so a form shown again fades out again the next time.
      FClosingAfterFade = false;
      FState = fsIdle;
      return false;
    }
    if (FFadeOutInterval != 0 && FState != fsFadingOut) {
      // ignore() tells close() that the form stays open, and returning true keeps the event from
      // the form's own handler.
      event->ignore();
      FState = fsFadingOut;
      // The fade-out starts from opaque even when it interrupts a fade-in.
      SetAlpha(255);
      FTimer->start(int(FFadeOutInterval));
      return true;
    }
  }
  return false;
}

// --- TqvFader ---

TqvFader::TqvFader(QObject *AOwner) : QObject(AOwner), FTimer(new QTimer(this)) {
  FTimer->setInterval(FaderIntervalMs);
  connect(FTimer, &QTimer::timeout, this, &TqvFader::Step);
}

void TqvFader::Start() {
  FStep = 0;
  // The differences are signed, so a channel may fall as well as rise. EndColour is read only
  // here; changing it during a fade has no effect until the next Start.
  for (int channel = 0; channel < 3; ++channel)
    FDiff[channel] = PanelColourChannel(EndColour, channel) - PanelColourChannel(StartColour, channel);
  FTimer->start();
}

bool TqvFader::Running() const { return FTimer->isActive(); }

void TqvFader::Step() {
  // The control may be unset or deleted while the timer runs; the fade then ends.
  if (!FControl) {
    FTimer->stop();
    return;
  }
  TColor colour = 0;
  const float share = float(FStep) / 255.0f;
  // A channel going from 0 to 255 has the value 51 at step 51, where the share is 0.2.
  for (int channel = 0; channel < 3; ++channel)
    colour |= (PanelColourChannel(StartColour, channel) + int(std::nearbyint(FDiff[channel] * share))) << (8 * channel);
  PaintPanelBackground(FControl, colour);
  if (FStep >= FaderSteps - 1)
    FTimer->stop();
  ++FStep;
}

// --- TqvSplitter ---

QSplitterHandle *TqvSplitter::createHandle() { return new TqvSplitterGripHandle(orientation(), this); }

// --- TzrSelectColourPanel ---

TzrSelectColourPanel::TzrSelectColourPanel(QWidget *AParent)
    : QFrame(AParent), FClient(new QFrame(this)), FDialog(new TQelColourDialog(this)) {
  setFixedSize(33, 21);
  FClient->setObjectName(QStringLiteral("Pan_Colour"));
  FClient->setFrameShape(QFrame::Panel);
  FClient->setFrameShadow(QFrame::Sunken);
  // A QFrame has no click signal, so eventFilter watches the swatch for a mouse release.
  FClient->installEventFilter(this);
  auto *button = new QToolButton(this);
  button->setObjectName(QStringLiteral("But_DownArrow"));
  button->setArrowType(Qt::DownArrow);
  button->setFixedWidth(11);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FClient);
  layout->addWidget(button);
  FDialog->SetAssociatedControl(FClient);
  PaintPanelBackground(FClient, FColour);
  connect(button, &QToolButton::clicked, this, &TzrSelectColourPanel::ChooseColour);
}

TzrSelectColourPanel::~TzrSelectColourPanel() = default;

void TzrSelectColourPanel::SetColour(TColor AColour) {
  // Stored as a plain RGB value, which ColourAsString needs for its comparison with the named
  // colours.
  FColour = ColourToRGBValue(AColour);
  PaintPanelBackground(FClient, FColour);
}

QString TzrSelectColourPanel::ColourAsString() const {
  for (const TNamedColour &named : NamedColours)
    if (named.Colour == FColour)
      return QLatin1String(named.Name);
  // An unnamed colour gets eight hex digits: 0xABCDEF becomes "$00ABCDEF", whereas 0x0000FF was
  // already returned as "clRed".
  return QStringLiteral("$%1").arg(uint(FColour), 8, 16, QLatin1Char('0')).toUpper();
}

void TzrSelectColourPanel::ChooseColour() {
  FDialog->SetColour(FColour);
  if (!FDialog->Execute())
    return;
  const TColor before = FColour;
  SetColour(FDialog->Colour());
  // Compared after SetColour has converted the dialog's colour, so the same colour in another
  // notation does not count as a change. SetColour itself emits nothing.
  if (FColour != before)
    emit NewColourConfirm();
}

bool TzrSelectColourPanel::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FClient && event->type() == QEvent::MouseButtonRelease) {
    ChooseColour();
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

// --- TqvSystemMetric ---

int TqvSystemMetric::FrameHeightOf(const QWidget *AForm) const {
  if (AForm->windowFlags() & Qt::FramelessWindowHint)
    return 0;
  // A window of fixed size has equal minimum and maximum sizes.
  const bool sizeable = AForm->minimumSize() != AForm->maximumSize();
  return sizeable ? FrameHeight : DialogFrameHeight;
}

bool IsRemoteSessionOf(const QString &ADisplay, const QString &ASshConnection) {
  // Checked first because X forwarding over SSH usually shows up as a local display such as
  // "localhost:10.0".
  if (!ASshConnection.trimmed().isEmpty())
    return true;
  const qsizetype colon = ADisplay.indexOf(QLatin1Char(':'));
  // ":0" has an empty host and is local, "pc7:0" names another machine and is remote; a display
  // without a colon counts as local.
  const QString host = colon < 0 ? QString() : ADisplay.left(colon);
  return !host.isEmpty() && host != QLatin1String("unix") && host != QLatin1String("localhost");
}

const TqvSystemMetric &SystemMetric() {
  // Filled once, so later changes of style or font are not picked up. The first call needs a
  // running QApplication.
  static const TqvSystemMetric metric = [] {
    const QStyle *style = QApplication::style();
    TqvSystemMetric m;
    m.CaptionHeight = style->pixelMetric(QStyle::PM_TitleBarHeight);
    m.MenuHeight = style->pixelMetric(QStyle::PM_MenuBarItemSpacing) + 2 * style->pixelMetric(QStyle::PM_MenuBarVMargin) +
                   QFontMetrics(QApplication::font()).height() + 2 * style->pixelMetric(QStyle::PM_MenuBarPanelWidth);
    m.VScrollWidth = style->pixelMetric(QStyle::PM_ScrollBarExtent);
    m.HScrollHeight = m.VScrollWidth;
    m.FrameWidth = m.FrameHeight = style->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
    m.DialogFrameWidth = m.DialogFrameHeight = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    m.IsRemoteSession = IsRemoteSessionOf(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("SSH_CONNECTION"));
    return m;
  }();
  return metric;
}
