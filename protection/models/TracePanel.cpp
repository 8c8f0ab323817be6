#include "protection/models/TracePanel.h"

#include "components/qvUpDown.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "protection/models/core/CurveRecords.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int StripHeight = 42;
constexpr int ItemHeight = 15;
constexpr int TraceDelayMs = 50;
constexpr TColor Purple = 8388736;
// The clicks after which a held button steps three times as far.
constexpr int SpeedUpClicks[] = {5, 10, 20, 80, 160, 320};

int ScreenScaled(int pixels) {
  const QScreen *screen = QApplication::primaryScreen();
  return ScaleToDpi(pixels, screen ? screen->logicalDotsPerInch() : 96);
}

// The curve names of the chooser, each in its curve's colour on white, the chosen one white
// on the highlight.
class TSeriesNameDelegate : public QStyledItemDelegate {
public:
  TSeriesNameDelegate(const TSeriesSelectionForm *form, QObject *parent) : QStyledItemDelegate(parent), FForm(form) {}
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, selected ? option.palette.highlight().color() : QColor(Qt::white));
    painter->setPen(selected ? QColor(Qt::white) : ColourToQColor(FForm->SeriesColour(index.row())));
    painter->drawText(option.rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
  }
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), ScreenScaled(ItemHeight)};
  }

private:
  const TSeriesSelectionForm *FForm;
};

} // namespace

// ---- TSeriesSelectionForm -------------------------------------------------------------

TSeriesSelectionForm::TSeriesSelectionForm(QWidget *AOwner) : QDialog(AOwner), cb_SeriesNames(new QComboBox(this)) {
  setObjectName(QStringLiteral("SeriesSelectionForm"));
  setWindowTitle(QStringLiteral("Curve Selection Form"));
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  cb_SeriesNames->setObjectName(QStringLiteral("cb_SeriesNames"));
  cb_SeriesNames->setItemDelegate(new TSeriesNameDelegate(this, cb_SeriesNames));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(cb_SeriesNames);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(cb_SeriesNames, &QComboBox::activated, this, [this] { cb_SeriesNamesClick(); });
  FormCreate();
}

void TSeriesSelectionForm::FormCreate() {
  cb_SeriesNames->clear();
  FColours.clear();
  cb_SeriesNames->addItem(QStringLiteral("Select curve to trace..."));
  FColours.push_back(0);
  cb_SeriesNames->setCurrentIndex(0);
}

void TSeriesSelectionForm::AddSeries(const QString &AName, TColor AColour) {
  FColours.push_back(AColour);
  cb_SeriesNames->addItem(AName);
}

TColor TSeriesSelectionForm::SeriesColour(int AEntry) const {
  return AEntry >= 0 && AEntry < int(FColours.size()) ? FColours[size_t(AEntry)] : 0;
}

void TSeriesSelectionForm::cb_SeriesNamesClick() {
  if (cb_SeriesNames->currentIndex() <= 0)
    return;
  FChosen = cb_SeriesNames->currentIndex() - 1;
  accept();
}

// ---- TTracePanel ----------------------------------------------------------------------

TTracePanel::TTracePanel(QWidget *AOwnerPanel, QWidget *APaintBox, QMenu *APopupMenu)
    : QObject(AOwnerPanel), FPaintBox(APaintBox), FTimer(new QTimer(this)), FPoints(std::make_unique<TGraphPointColl>()) {
  if (!APaintBox || !APaintBox->parentWidget())
    throw ETracePanel(QStringLiteral("TTracePanel.Create: AGraphBox.Parent must be a TPanel"));
  FParent = APaintBox->parentWidget();
  FTimer->setSingleShot(true);
  FTimer->setInterval(TraceDelayMs);
  connect(FTimer, &QTimer::timeout, this, [this] { LoadData(0); });
  FStrip = new QFrame(AOwnerPanel);
  FStrip->setObjectName(QStringLiteral("TracePanel"));
  FStrip->setFrameShape(QFrame::Box);
  FStrip->setLineWidth(1);
  FStrip->setAutoFillBackground(true);
  QPalette palette = FStrip->palette();
  palette.setColor(QPalette::Window, ColourToQColor(ProgramSettings.GraphBgColour));
  FStrip->setPalette(palette);
  FStrip->setFixedHeight(ScreenScaled(StripHeight));
  if (APopupMenu) {
    FStrip->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FStrip, &QWidget::customContextMenuRequested, APopupMenu,
            [this, APopupMenu](const QPoint &at) { APopupMenu->popup(FStrip->mapToGlobal(at)); });
  }
  FUpDown = new TqvUpDown(Qt::Horizontal, FStrip);
  FUpDown->setObjectName(QStringLiteral("Ud_Trace"));
  FUpDown->SetMax(0);
  FPointLabel = new QLabel(FStrip);
  FPointLabel->setObjectName(QStringLiteral("Lab_Point"));
  FValueLabel = new QLabel(FStrip);
  FValueLabel->setObjectName(QStringLiteral("Lab_Value"));
  FValueLabel->setAlignment(Qt::AlignCenter);
  for (QLabel *label : {FPointLabel, FValueLabel}) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ColourToQColor(Purple));
    label->setPalette(p);
  }
  auto *row = new QHBoxLayout;
  row->addWidget(FPointLabel);
  row->addWidget(FValueLabel, 1);
  auto *layout = new QVBoxLayout(FStrip);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addLayout(row);
  layout->addWidget(FUpDown);
  if (AOwnerPanel->layout())
    AOwnerPanel->layout()->addWidget(FStrip);
  FStrip->hide();
  connect(FUpDown, &TqvUpDown::Click, this, [this] { UpDownClick(); });
  connect(FUpDown, &TqvUpDown::MouseDown, this, [this] {
    FUpDown->SetIncrement(1);
    FClickCount = 0;
  });
  connect(FUpDown, &TqvUpDown::MouseUp, this, [this] { FUpDown->SetIncrement(1); });
  // The parent's own resizing runs as before; the trace follows it through this filter.
  FParent->installEventFilter(this);
}

TTracePanel::~TTracePanel() {
  if (FParent)
    FParent->removeEventFilter(this);
}

void TTracePanel::AddCurve(const QString &AName, TColor AColour) {
  if (FNames.size() >= MaxCurves)
    return;
  FNames << AName;
  FColours.push_back(AColour);
}

void TTracePanel::ClearCurves() {
  FNames.clear();
  FColours.clear();
}

void TTracePanel::StartTrace() {
  if (!FStrip->isHidden())
    return;
  FStrip->show();
  FCurve = 0;
  if (FNames.size() >= 2) {
    TSeriesSelectionForm form(QApplication::activeWindow());
    for (int i = 0; i < FNames.size(); ++i)
      form.AddSeries(FNames[i], FColours[size_t(i)]);
    form.exec();
    FCurve = form.ChosenIndex();
  }
  FTimer->start();
}

void TTracePanel::StartTraceOfCurve(int AIndex) {
  FStrip->show();
  FCurve = AIndex;
  FTimer->start();
}

void TTracePanel::HideTrace() {
  FTimer->stop();
  FStrip->hide();
  FPoints->Clear();
  if (FPaintBox)
    FPaintBox->update();
}

void TTracePanel::LoadData(int APosition) {
  if (!OnNeedData)
    return;
  if (FPaintBox)
    FPaintBox->update();
  FPoints->Clear();
  OnNeedData(this, FCurve, FPlot, *FPoints);
  FUpDown->SetMax(std::max(0, FPoints->Count() - 1));
  FUpDown->SetPosition(APosition);
  ShowPoint();
}

void TTracePanel::ShowPoint() {
  if (FPoints->Count() == 0)
    return;
  if (FPaintBox)
    FPaintBox->update();
  const TGraphPoint &p = *FPoints->GetPoint(std::clamp(FUpDown->Position(), 0, FPoints->Count() - 1));
  FPointLabel->setText(QStringLiteral("Plot Point: ") + QString::number(FUpDown->Position() + 1));
  FValueLabel->setText(Xlabel + QStringLiteral(": ") + FloatToGeneral5(p.Current) + QStringLiteral(", ") + Ylabel +
                       QStringLiteral(": ") + FloatToGeneral5(p.Time));
}

void TTracePanel::DrawCrossHair(QPainter &APainter) const {
  if (FStrip->isHidden() || FPoints->Count() == 0)
    return;
  const TGraphPoint &p = *FPoints->GetPoint(std::clamp(FUpDown->Position(), 0, FPoints->Count() - 1));
  APainter.save();
  QPen pen(FValueLabel->palette().color(QPalette::WindowText));
  pen.setWidth(1);
  APainter.setPen(pen);
  APainter.drawLine(FPlot.left(), p.Y, FPlot.right(), p.Y);
  APainter.drawLine(p.X, FPlot.top(), p.X, FPlot.bottom());
  APainter.restore();
}

// Held down, the button steps three times as far after the 5th, 10th, 20th, 80th, 160th
// and 320th click.
void TTracePanel::UpDownClick() {
  ++FClickCount;
  if (std::find(std::begin(SpeedUpClicks), std::end(SpeedUpClicks), FClickCount) != std::end(SpeedUpClicks))
    FUpDown->SetIncrement(FUpDown->Increment() * 3);
  ShowPoint();
}

bool TTracePanel::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AWatched == FParent && AEvent->type() == QEvent::Resize && !FStrip->isHidden()) {
    if (FPaintBox)
      FPaintBox->update();
    LoadData(FUpDown->Position());
  }
  return QObject::eventFilter(AWatched, AEvent);
}
