#include "companions/sequor/SequorTimeline.h"

#include "companions/sequor/FrmSequorTimelineOptions.h"
#include "companions/sequor/SequorStage.h"
#include "components/foundation/QelColourDialog.h"
#include "components/foundation/qvPanels.h"
#include "components/pictures/ImageRoutines.h"
#include "components/pictures/qvMetafile.h"
#include "office/qvTableGrid.h"
#include "protection/models/LineWidthComboBox.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QWidget>

namespace {

// The drawing surface: it shows what the timeline drew last and hands its mouse to it.
class TTimelinePaintBox : public QWidget {
public:
  TTimelinePaintBox(QWidget *AParent, TTimeline &ATimeline) : QWidget(AParent), FTimeline(ATimeline) {
    setObjectName(QStringLiteral("PaintBox"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    FTimeline.Paint(painter);
  }
  void mousePressEvent(QMouseEvent *AEvent) override { FTimeline.MouseDown(AEvent); }
  void mouseMoveEvent(QMouseEvent *AEvent) override { FTimeline.MouseMove(AEvent); }
  void mouseReleaseEvent(QMouseEvent *AEvent) override { FTimeline.MouseUp(AEvent); }
  void leaveEvent(QEvent *) override { FTimeline.MouseLeave(); }
  void contextMenuEvent(QContextMenuEvent *AEvent) override {
    FTimeline.ContextMenu(AEvent->pos(), AEvent->globalPos());
  }

private:
  TTimeline &FTimeline;
};

// The scroll box's resize sizes the drawing surface.
class TTimelineResizeWatcher : public QObject {
public:
  TTimelineResizeWatcher(QObject *AParent, TTimeline &ATimeline) : QObject(AParent), FTimeline(ATimeline) {}

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override {
    if (AEvent->type() == QEvent::Resize)
      FTimeline.Resize();
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  TTimeline &FTimeline;
};

QAction *TimelineMenuItem(QMenu *AMenu, const QString &ACaption, bool ACheckable, std::function<void()> AHandler) {
  QAction *item = AMenu->addAction(ACaption);
  if (ACheckable) {
    item->setCheckable(true);
    item->setChecked(true);
  }
  QObject::connect(item, &QAction::triggered, AMenu, [AHandler] { AHandler(); });
  return item;
}

// The colour dialog on the colour; true with the colour changed when the user confirms.
bool TimelineChooseColour(TColor &AColour) {
  TQelColourDialog dialog;
  dialog.SetColour(AColour);
  if (!dialog.Execute())
    return false;
  AColour = dialog.Colour();
  return true;
}

} // namespace

TTimeline::TTimeline(QScrollArea *AOwner) : ScrollBox(AOwner), fStudyStages(std::make_unique<TSequorStageColl>()) {
  ScrollBox->setFrameShape(QFrame::NoFrame);
  ScrollBox->setWidgetResizable(false);
  ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Pan_Paintbox = new QWidget;
  Pan_Paintbox->setObjectName(QStringLiteral("Pan_Paintbox"));
  PaintBox = new TTimelinePaintBox(Pan_Paintbox, *this);
  ScrollBox->setWidget(Pan_Paintbox);
  ScrollBox->viewport()->installEventFilter(new TTimelineResizeWatcher(PaintBox, *this));
  BuildMenus();
}

TTimeline::~TTimeline() = default;

void TTimeline::BuildMenus() {
  PopupMenu = new QMenu(PaintBox);
  TimelineMenuItem(PopupMenu, QStringLiteral("Options"), false, [this] { ChangeStageOptions(); });
  PopupMenu->addSeparator();
  MiShowTable = TimelineMenuItem(PopupMenu, QStringLiteral("Show Sequence of Operation Tables"), true, [this] { ToggleTable(); });
  MiShowKey = TimelineMenuItem(PopupMenu, QStringLiteral("Show Key"), true, [this] { ToggleKey(); });
  MiShowTable->setChecked(true);
  KeyPopupMenu = new QMenu(PaintBox);
  QMenu *colour = KeyPopupMenu->addMenu(QStringLiteral("Colour"));
  int index = 0;
  for (const char *caption : {"Fault Applied", "Selected Stage", "Stage", "Fault Cleared"}) {
    const int position = index++;
    TimelineMenuItem(colour, QString::fromLatin1(caption), false, [this, position] { SelectStageColour(position); });
  }
  colour->addSeparator();
  TimelineMenuItem(colour, QStringLiteral("Key Background"), false, [this] { SelectKeyColour(); });
  KeyPopupMenu->addSeparator();
  TimelineMenuItem(KeyPopupMenu, QStringLiteral("Toggle Outline"), false, [this] { ToggleKeyOutline(); });
}

void TTimeline::Load(int ANetID, int AStateID, int AStudySeq) {
  fStudyStages->Load(ANetID, AStateID, AStudySeq);
  fTimelineStages.Clear();
  fTimelineStages.Add(QStringLiteral("Fault Applied"), 0, 0, false);
  for (const auto &stage : fStudyStages->Stages()) {
    TTimelineStage &added =
        fTimelineStages.Add(stage->Information(), stage->ElapsedTime(), stage->Number(), stage->FaultCleared());
    added.fActive = fTimelineStages.fStages.size() == 2;
    fTimelineStages.fTotalTime += stage->Duration();
  }
  Refresh();
  Resize();
}

void TTimeline::AssignAllColours() {
  for (const auto &stage : fTimelineStages.fStages) {
    const TColor colour = stage->fNumber == 0   ? fKey.fFaultAppliedColour
                          : stage->fFaultCleared ? fKey.fFaultClearedColour
                                                 : fKey.fStageColour;
    stage->fActiveColour = fKey.Shown(fKey.fActiveColour);
    stage->SetColour(fKey.Shown(colour));
  }
}

void TTimeline::Draw(QPainter &ACanvas, const QRect &ARect, bool AExternal) {
  AssignAllColours();
  ACanvas.save();
  ACanvas.setRenderHint(QPainter::Antialiasing, true);
  ACanvas.setRenderHint(QPainter::TextAntialiasing, true);
  ACanvas.fillRect(ARect, Qt::white);
  if (fStudyStages->Count() > 0) {
    fMainAxis.Draw(ACanvas, ARect, ScalingFactor, fTimelineStages.fTotalTime);
    fTimelineStages.Draw(ACanvas, ARect, fMainAxis.XAfterScalingAndRect(), fMainAxis.MinY(), fMainAxis.MaxY(),
                         ScalingFactor);
    fKey.Draw(ACanvas, ARect, fTimelineStages.fMinTimelineWidth, ScalingFactor, AExternal);
  }
  ACanvas.restore();
}

void TTimeline::Paint(QPainter &ACanvas) {
  Draw(ACanvas, PaintBox->rect(), false);
}

void TTimeline::Refresh() {
  // The drawing measures the stages and places the key, which sizing and the mouse need now.
  QImage scratch(PaintBox->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  QPainter painter(&scratch);
  Draw(painter, PaintBox->rect(), false);
  painter.end();
  PaintBox->update();
  if (OnRefresh)
    OnRefresh();
}

bool TTimeline::Resize() {
  const QSize client = ScrollBox->viewport()->size();
  const auto extent = [](int AClient, int AKeyEdge, int AMinimum, bool &ABar) {
    ABar = AClient < AKeyEdge || AClient < AMinimum;
    if (AClient < AKeyEdge)
      return AKeyEdge;
    return AClient < AMinimum ? AMinimum : AClient;
  };
  bool hBar = false, vBar = false;
  const int width = extent(client.width(), fKey.MaxX(), fTimelineStages.fMinTimelineWidth, hBar);
  const int height = extent(client.height(), fKey.MaxY(), fTimelineStages.fMinTimelineHeight, vBar);
  if (Pan_Paintbox->width() == width && Pan_Paintbox->height() == height)
    return false;
  Pan_Paintbox->resize(width, height);
  PaintBox->resize(width, height);
  ScrollBox->setHorizontalScrollBarPolicy(hBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  ScrollBox->setVerticalScrollBarPolicy(vBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  Refresh();
  return true;
}

void TTimeline::DrawClipboardPage(QPainter &ACanvas, TqvTableGrid &ATable) {
  ACanvas.fillRect(QRect(0, 0, 800, 1100), Qt::white);
  Draw(ACanvas, QRect(0, 0, 800, 600), false);
  TqvMetafile table(1.0);
  table.SetWidth(ATable.WholeTableSize().width());
  table.SetHeight(ATable.WholeTableSize().height());
  {
    TMetafileCanvas canvas(table);
    ATable.PaintWholeTable(canvas);
  }
  table.Draw(ACanvas, QRectF(0, 620, std::min(table.Width(), 800), std::min(table.Height(), 480)));
}

QImage TTimeline::ClipboardPicture(TqvTableGrid &ATable) {
  QImage picture(800, 1100, QImage::Format_RGB32);
  QPainter painter(&picture);
  DrawClipboardPage(painter, ATable);
  return picture;
}

void TTimeline::CopyToClipboard(TqvTableGrid &ATable) {
  TqvMetafile page(1.0);
  page.SetWidth(800);
  page.SetHeight(1100);
  {
    TMetafileCanvas canvas(page);
    DrawClipboardPage(canvas, ATable);
  }
  CopyMetafileToClipboard(page);
}

void TTimeline::ExternalDraw(QPainter &ACanvas, int, const QRect &ARect, double AScalingFactor, bool ABandW) {
  fKey.fBlackAndWhite = ABandW;
  ScalingFactor = AScalingFactor;
  try {
    Draw(ACanvas, ARect, true);
  } catch (...) {
    fKey.fBlackAndWhite = false;
    ScalingFactor = 1.0;
    throw;
  }
  fKey.fBlackAndWhite = false;
  ScalingFactor = 1.0;
}

void TTimeline::ChangeStageOptions() {
  TFrm_TimelineOptions options(QApplication::activeWindow() ? QApplication::activeWindow() : PaintBox->window());
  options.Configure(fTimelineStages, fKey, fMainAxis.fPen.fWidth);
  if (options.exec() != QDialog::Accepted)
    return;
  fKey.fFaultAppliedColour = options.ColPan_Applied->Colour();
  fKey.fActiveColour = options.ColPan_Active->Colour();
  fKey.fStageColour = options.ColPan_Stage->Colour();
  fKey.fFaultClearedColour = options.ColPan_Cleared->Colour();
  fTimelineStages.SetStageLineLength(options.Ud_StageLineLength->value());
  fTimelineStages.SetStageLineWidth(options.Cbo_StageLineWidth->GetWidth());
  fMainAxis.fPen.fWidth = options.Cbo_TimeLineWidth->GetWidth();
  Refresh();
}

void TTimeline::ToggleTable() {
  if (OnToggleTable)
    OnToggleTable();
}

void TTimeline::ToggleKey() {
  fKey.fVisible = MiShowKey->isChecked();
  Refresh();
}

void TTimeline::SelectStageColour(int AIndex) {
  TColor *colours[] = {&fKey.fFaultAppliedColour, &fKey.fActiveColour, &fKey.fStageColour, &fKey.fFaultClearedColour};
  if (AIndex < 0 || AIndex > 3 || !TimelineChooseColour(*colours[AIndex]))
    return;
  Refresh();
}

void TTimeline::SelectKeyColour() {
  if (TimelineChooseColour(fKey.fBackgroundColour))
    Refresh();
}

void TTimeline::ToggleKeyOutline() {
  fKey.fOutlineVisible = !fKey.fOutlineVisible;
  Refresh();
}

void TTimeline::Popup(const QPoint &AScreenPoint) { PopupMenu->popup(AScreenPoint); }

TTimelineStage *TTimeline::StudyStageAt(const QPoint &APoint) const {
  for (size_t i = 1; i < fTimelineStages.fStages.size(); ++i)
    if (fTimelineStages.fStages[i]->IsMouseOver(APoint.x(), APoint.y()))
      return fTimelineStages.fStages[i].get();
  return nullptr;
}

void TTimeline::MouseDown(QMouseEvent *AEvent) {
  fKey.fSelected = false;
  const QPoint at = AEvent->position().toPoint();
  if (AEvent->button() == Qt::LeftButton) {
    if (fKey.IsMouseOver(at.x(), at.y())) {
      fKey.fFollowMouse = true;
      fKey.fOffsetX = at.x() - fKey.Rect.left();
      fKey.fOffsetY = at.y() - fKey.Rect.top();
      fKey.fSelected = true;
    } else if (TTimelineStage *stage = StudyStageAt(at)) {
      fTimelineStages.SetActiveStage(stage->fNumber);
      if (OnStageClicked)
        OnStageClicked();
    }
  }
  Refresh();
}

void TTimeline::MouseMove(QMouseEvent *AEvent) {
  const QPoint at = AEvent->position().toPoint();
  if (fKey.fFollowMouse) {
    fKey.fPosition = QPoint(at.x() - fKey.fOffsetX, at.y() - fKey.fOffsetY);
    if (!Resize())
      Refresh();
  }
  if (fKey.IsMouseOver(at.x(), at.y()))
    PaintBox->setCursor(Qt::SizeAllCursor);
  else if (StudyStageAt(at))
    PaintBox->setCursor(Qt::ArrowCursor);
  else
    PaintBox->setCursor(Qt::CrossCursor);
  if (OnTimeAxisMove)
    OnTimeAxisMove(TimelineAxisTime(fMainAxis.Time(), fMainAxis.MinY(), fMainAxis.MaxY(), at.y()));
}

void TTimeline::MouseUp(QMouseEvent *AEvent) {
  const QPoint at = AEvent->position().toPoint();
  if (AEvent->button() == Qt::LeftButton && fKey.IsMouseOver(at.x(), at.y()))
    fKey.fFollowMouse = false;
}

void TTimeline::MouseLeave() {
  if (OnTimeAxisMove)
    OnTimeAxisMove(-1);
}

void TTimeline::ContextMenu(const QPoint &APoint, const QPoint &AScreenPoint) {
  if (fKey.IsMouseOver(APoint.x(), APoint.y()))
    KeyPopupMenu->popup(AScreenPoint);
  else
    Popup(AScreenPoint);
}
