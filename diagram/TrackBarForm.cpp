#include "diagram/TrackBarForm.h"

#include "components/FormStatePersist.h"
#include "diagram/NetDiagWin.h"
#include "platform/base/Exception.h"

#include <algorithm>

#include <QGroupBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {

THarmonicOrderControlMaker &HarmonicOrderControlMaker() {
  static THarmonicOrderControlMaker maker;
  return maker;
}

} // namespace

void RegisterHarmonicOrderControl(THarmonicOrderControlMaker maker) { HarmonicOrderControlMaker() = std::move(maker); }

TTrackBarForm::TTrackBarForm(TNetDiagWin &window)
    : QWidget(&window, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      FWindow(window), GroupBox1(new QGroupBox(this)), TrackBar1(new QSlider(Qt::Horizontal, GroupBox1)) {
  setObjectName(QStringLiteral("TrackBarForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
  TrackBar1->setMinimum(1);
  TrackBar1->setPageStep(1);
  TrackBar1->setTickPosition(QSlider::TicksBothSides);
  TrackBar1->setMinimumWidth(240);
  auto *inner = new QVBoxLayout(GroupBox1);
  inner->addWidget(TrackBar1);
  auto *outer = new QVBoxLayout(this);
  outer->addWidget(GroupBox1);
  // The form keeps its design size; only its place is remembered.
  setFixedSize(sizeHint());
  auto *persist = new TFormStatePersist(this);
  persist->Resize = false;
  persist->Loaded();
  connect(TrackBar1, &QSlider::valueChanged, this, &TTrackBarForm::TrackBar1Change);
}

TTrackBarForm::~TTrackBarForm() = default;

void TTrackBarForm::SetUp() {
  const THarmonicOrderControlMaker &make = HarmonicOrderControlMaker();
  if (!make)
    throw Exception(QStringLiteral("The harmonic orders of the results cannot be stepped through in this version."));
  FControl = make(FWindow);
  const QSignalBlocker quiet(TrackBar1);
  TrackBar1->setMaximum(std::max(1, FControl->HarmonicCount()));
  const int current = FControl->GetCurrentHarmonic();
  if (current == TrackBar1->value()) {
    setWindowTitle(FControl->GetCaption());
    return;
  }
  TrackBar1->setValue(current);
  TrackBar1Change(TrackBar1->value());
}

void TTrackBarForm::TrackBar1Change(int position) {
  if (!FControl)
    return;
  FControl->SetCurrentHarmonic(position);
  setWindowTitle(FControl->GetCaption());
}

TTrackBarForm *ShowTrackBarForm(TNetDiagWin &window) {
  TTrackBarForm *form = window.TrackBarForm();
  std::unique_ptr<TTrackBarForm> made;
  if (!form) {
    made = std::make_unique<TTrackBarForm>(window);
    form = made.get();
  }
  form->SetUp();
  if (made)
    window.SetTrackBarForm(made.release());
  form->show();
  return form;
}

TTrackBarForm *TNetDiagWin::TrackBarForm() const { return static_cast<TTrackBarForm *>(FTrackBarForm.data()); }

void TNetDiagWin::SetTrackBarForm(TTrackBarForm *form) { FTrackBarForm = form; }
