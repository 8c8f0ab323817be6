#include "diagram/FrameOps.h"

#include "diagram/NetDiagWin.h"
#include "diagram/ZoomWin.h"
#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "library/shared/DiagramPenColours.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/ElementDraw.h"
#include "network/Network.h"
#include "network/core/ClipboardFormats.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

int FrameOpsRound(double value) { return int(std::nearbyint(value)); }

int32_t FrameOpsInteger(const QByteArray &bytes, int offset) {
  int32_t value = 0;
  ReadIntegerFromBlob(bytes, value, offset);
  return value;
}

// Which edges a drag moves in each State (index State - 2).
struct TFrameEdges {
  bool Left, Top, Right, Bottom;
};
constexpr TFrameEdges FrameOpsMovedEdges[] = {
    {false, false, true, true},  // 2 drawing
    {false, false, false, false}, // 3 placed
    {true, true, false, false},  // 4 top-left
    {false, true, false, false}, // 5 top-middle
    {false, true, true, false},  // 6 top-right
    {false, false, true, false}, // 7 right-middle
    {false, false, true, true},  // 8 bottom-right
    {false, false, false, true}, // 9 bottom-middle
    {true, false, false, true},  // 10 bottom-left
    {true, false, false, false}, // 11 left-middle
    {true, true, true, true},    // 12 whole frame
};

TFrameEdges FrameOpsEdgesOf(int state) {
  if (state < TFrameOps::StateDrawing || state > TFrameOps::StateWholeFrame)
    return {false, false, false, false};
  return FrameOpsMovedEdges[state - TFrameOps::StateDrawing];
}

Qt::CursorShape FrameOpsCursorOf(int state) {
  switch (state) {
  case TFrameOps::StateTopLeft:
  case TFrameOps::StateBottomRight:
    return Qt::SizeFDiagCursor;
  case TFrameOps::StateTopRight:
  case TFrameOps::StateBottomLeft:
    return Qt::SizeBDiagCursor;
  case TFrameOps::StateTopMiddle:
  case TFrameOps::StateBottomMiddle:
    return Qt::SizeVerCursor;
  case TFrameOps::StateRightMiddle:
  case TFrameOps::StateLeftMiddle:
    return Qt::SizeHorCursor;
  case TFrameOps::StatePlaced:
    return Qt::CrossCursor;
  default:
    return Qt::ArrowCursor;
  }
}

// Two rectangles share an area, not only an edge.
bool FrameOpsOverlaps(const QRect &frame, int left, int top, int right, int bottom) {
  return std::max(frame.left(), left) < std::min(frame.right(), right) &&
         std::max(frame.top(), top) < std::min(frame.bottom(), bottom);
}

// The frame menu: per item, its caption number (0: the fixed caption) and command in the three
// situations; a caption number of -1 hides the item there.
using TFrameCommand = void (TFrameOps::*)();
struct TFrameMenuItem {
  const char *Name;
  int NormalCaption;
  TFrameCommand Normal;
  bool DisabledInProtectionResults;
  int MovingCaption;
  TFrameCommand WhileMoving;
  int PastingCaption;
  TFrameCommand WhilePasting;
};
constexpr int FrameOpsHidden = -1;
constexpr TFrameMenuItem FrameOpsMenu[] = {
    {"PopupItem1", 1, &TFrameOps::AdjustFrameClick, false, 6, &TFrameOps::AdjustFrameClick, 6,
     &TFrameOps::AdjustFrameClick},
    {"PopupItem8", 8, &TFrameOps::MoveFrameClick, true, FrameOpsHidden, nullptr, FrameOpsHidden, nullptr},
    {"PopupItem7", 10, &TFrameOps::CutFrameClick, true, FrameOpsHidden, nullptr, FrameOpsHidden, nullptr},
    {"PopupItem2", 2, &TFrameOps::CopyFrameClick, true, 9, &TFrameOps::CompleteMoveClick, 7,
     &TFrameOps::PasteFrameClick},
    {"PopupItem3", 3, &TFrameOps::DeleteFrameClick, true, FrameOpsHidden, nullptr, FrameOpsHidden, nullptr},
    {"PopupItem4", 4, &TFrameOps::CopyToFrameClick, false, FrameOpsHidden, nullptr, FrameOpsHidden, nullptr},
    {"PopupItem5", 5, &TFrameOps::PrintFrameClick, false, FrameOpsHidden, nullptr, FrameOpsHidden, nullptr},
    {"PopupItem6", 0, &TFrameOps::BusbarThicknessFrameClick, false, FrameOpsHidden, nullptr, FrameOpsHidden,
     nullptr},
    {"Properties", 11, &TFrameOps::CancelFrameClick, false, 11, &TFrameOps::CancelFrameClick, 11,
     &TFrameOps::CancelFrameClick},
};

// Whether the menu command can run: those that later parts of the editor carry out need their
// hook.
bool FrameOpsCommandAvailable(TFrameCommand command) {
  const TFrameOpsHooks &hooks = FrameOpsHooks();
  if (command == &TFrameOps::CopyToFrameClick)
    return bool(hooks.CopyToPicture);
  if (command == &TFrameOps::PrintFrameClick)
    return bool(hooks.PrintArea);
  if (command == &TFrameOps::BusbarThicknessFrameClick)
    return bool(hooks.BusbarThickness);
  return true;
}

} // namespace

TFrameOpsHooks &FrameOpsHooks() {
  static TFrameOpsHooks hooks;
  return hooks;
}

// --- The selection ---

void TFrameSelection::Add(int32_t typecode, int32_t seqNo, TDrawElementRec *rec) {
  if (FKeys.insert(Key(typecode, seqNo)).second)
    FEntries.push_back({typecode, seqNo, rec});
}

void TFrameSelection::Remove(int32_t typecode, int32_t seqNo) {
  if (FKeys.erase(Key(typecode, seqNo)) == 0)
    return;
  const auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry &e) {
    return e.Typecode == typecode && e.SeqNo == seqNo;
  });
  FEntries.erase(it);
}

void TFrameSelection::RemoveIf(const std::function<bool(const TEntry &)> &drop) {
  const auto end = std::remove_if(FEntries.begin(), FEntries.end(), [&](const TEntry &e) {
    if (!drop(e))
      return false;
    FKeys.erase(Key(e.Typecode, e.SeqNo));
    return true;
  });
  FEntries.erase(end, FEntries.end());
}

void TFrameSelection::Sort() {
  std::sort(FEntries.begin(), FEntries.end(), [](const TEntry &a, const TEntry &b) {
    return std::tie(a.Typecode, a.SeqNo) < std::tie(b.Typecode, b.SeqNo);
  });
}

void TFrameSelection::Clear() {
  FEntries.clear();
  FKeys.clear();
}

// --- The block clipboard record ---

QByteArray TDiagramBlockClip::ToBytes() const {
  QByteArray bytes(HeaderSize + EntrySize * int(Entries.size()), '\0');
  const int32_t header[] = {NetId, StateId, Top, Left, Width, Height, int32_t(Entries.size())};
  for (int i = 0; i < 7; ++i)
    WriteIntegerToBlob(bytes, header[i], i * 4);
  for (size_t i = 0; i < Entries.size(); ++i) {
    WriteIntegerToBlob(bytes, Entries[i].first, HeaderSize + EntrySize * int(i));
    WriteIntegerToBlob(bytes, Entries[i].second, HeaderSize + EntrySize * int(i) + 4);
  }
  return bytes;
}

bool TDiagramBlockClip::FromBytes(const QByteArray &bytes) {
  if (bytes.size() < HeaderSize)
    return false;
  const int32_t count = FrameOpsInteger(bytes, 24);
  if (count < 0 || count > MaxCount || bytes.size() != HeaderSize + qsizetype(EntrySize) * count)
    return false;
  NetId = FrameOpsInteger(bytes, 0);
  StateId = FrameOpsInteger(bytes, 4);
  Top = FrameOpsInteger(bytes, 8);
  Left = FrameOpsInteger(bytes, 12);
  Width = FrameOpsInteger(bytes, 16);
  Height = FrameOpsInteger(bytes, 20);
  Entries.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i)
    Entries[size_t(i)] = {FrameOpsInteger(bytes, HeaderSize + EntrySize * i),
                          FrameOpsInteger(bytes, HeaderSize + EntrySize * i + 4)};
  return true;
}

// --- The frame ---

TFrameOps::TFrameOps(TNetDiagWin &window) : FWindow(window), FFrameColour(QColor::fromRgb(ColourToRgb(FrameColour()))) {
  for (int n = 1; n <= int(FMenuCaptions.size()); ++n)
    FMenuCaptions[size_t(n - 1)] = GetMessageText(7, 7000, n);
}

TFrameOps::~TFrameOps() = default;

void TFrameOps::SetFrame(int left, int top, int right, int bottom) {
  FLeft = left;
  FTop = top;
  FRight = right;
  FBottom = bottom;
}

QPoint TFrameOps::ScreenOffset() const {
  const double zoom = FWindow.Zoom();
  return {FrameOpsRound(FWindow.ScrollOrigin().x() * zoom), FrameOpsRound(FWindow.ScrollOrigin().y() * zoom)};
}

QRect TFrameOps::FrameInDiagramUnits() const {
  const double zoom = FWindow.Zoom();
  return QRect(QPoint(FrameOpsRound(FLeft / zoom), FrameOpsRound(FTop / zoom)),
               QSize(FrameOpsRound(FRight / zoom) - FrameOpsRound(FLeft / zoom),
                     FrameOpsRound(FBottom / zoom) - FrameOpsRound(FTop / zoom)));
}

void TFrameOps::StartFrame(int x, int y) {
  SetFrame(x, y, x, y);
  FState = StateDrawing;
  DrawFrame(true);
}

bool TFrameOps::MouseDownAt(int x, int y) {
  if (const int grip = GripAt(x, y)) {
    FState = grip;
    return true;
  }
  if (x >= FLeft && x < FRight && y >= FTop && y < FBottom) {
    FState = StateWholeFrame;
    return true;
  }
  return false;
}

QPoint TFrameOps::GripPoint(int state) const {
  const int midX = FLeft + FrameOpsRound((FRight - FLeft) / 2.0);
  const int midY = FTop + FrameOpsRound((FBottom - FTop) / 2.0);
  switch (state) {
  case StateTopLeft:
    return {FLeft, FTop};
  case StateTopMiddle:
    return {midX, FTop};
  case StateTopRight:
    return {FRight, FTop};
  case StateRightMiddle:
    return {FRight, midY};
  case StateBottomRight:
    return {FRight, FBottom};
  case StateBottomMiddle:
    return {midX, FBottom};
  case StateBottomLeft:
    return {FLeft, FBottom};
  default:
    return {FLeft, midY};
  }
}

int TFrameOps::GripAt(int x, int y) const {
  if (FMoving || FPasting)
    return 0;
  for (int state = StateTopLeft; state <= StateLeftMiddle; ++state) {
    const QPoint p = GripPoint(state);
    if (x >= p.x() - GripSize / 2 && x < p.x() + GripSize / 2 && y >= p.y() - GripSize / 2 && y < p.y() + GripSize / 2)
      return state;
  }
  return 0;
}

void TFrameOps::SetCursorFor(int state) { FWindow.ApplyCursor(FrameOpsCursorOf(state)); }

void TFrameOps::TrackHover(int x, int y) {
  if (const int grip = GripAt(x, y))
    FState = grip;
  else if (x >= FLeft && x < FRight && y >= FTop && y < FBottom)
    FState = StateWholeFrame;
  else
    FState = StatePlaced;
  SetCursorFor(FState);
}

// The limits are bounds on the zoomed step of each axis: a moving left or top edge (and while
// drawing, the right and bottom edges too) stays EdgeMargin from the diagram's edge, and a grip
// keeps the frame at least MinimumSize wide and high. The step in diagram units is then the
// one nearest to the wanted step whose zoomed value keeps within the bounds.
QPoint TFrameOps::LimitFrameMovement(QPoint step) const {
  const double zoom = FWindow.Zoom();
  const TFrameEdges moves = FrameOpsEdgesOf(FState);
  const bool grip = FState >= StateTopLeft && FState <= StateLeftMiddle;
  const auto limitAxis = [&](int wanted, bool lowMoves, bool highMoves, int low, int high) {
    if (!lowMoves && !highMoves)
      return 0;
    int least = std::numeric_limits<int>::min(), most = std::numeric_limits<int>::max();
    if (lowMoves)
      least = std::max(least, EdgeMargin - low);
    if (highMoves && FState == StateDrawing)
      least = std::max(least, EdgeMargin - high);
    if (grip && highMoves && !lowMoves)
      least = std::max(least, MinimumSize - (high - low));
    if (grip && lowMoves && !highMoves)
      most = std::min(most, (high - low) - MinimumSize);
    int units = wanted;
    for (int guard = 0; guard < 4 && FrameOpsRound(units * zoom) < least; ++guard)
      units = std::max(units + 1, int(std::ceil(least / zoom)));
    for (int guard = 0; guard < 4 && FrameOpsRound(units * zoom) > most; ++guard)
      units = std::min(units - 1, int(std::floor(most / zoom)));
    return units;
  };
  return {limitAxis(step.x(), moves.Left, moves.Right, FLeft, FRight),
          limitAxis(step.y(), moves.Top, moves.Bottom, FTop, FBottom)};
}

void TFrameOps::DragBy(QPoint step) {
  const TFrameEdges moves = FrameOpsEdgesOf(FState);
  const int dx = FrameOpsRound(step.x() * FWindow.Zoom());
  const int dy = FrameOpsRound(step.y() * FWindow.Zoom());
  if ((dx == 0 && dy == 0) || !(moves.Left || moves.Top || moves.Right || moves.Bottom))
    return;
  DrawFrame(true);
  if (moves.Left)
    FLeft += dx;
  if (moves.Right)
    FRight += dx;
  if (moves.Top)
    FTop += dy;
  if (moves.Bottom)
    FBottom += dy;
  DrawFrame(true);
}

bool TFrameOps::CheckFrameSize() const {
  return std::abs(FRight - FLeft) >= MinimumSize && std::abs(FBottom - FTop) >= MinimumSize;
}

void TFrameOps::Normalise() {
  if (FRight < FLeft)
    std::swap(FLeft, FRight);
  if (FBottom < FTop)
    std::swap(FTop, FBottom);
}

void TFrameOps::XorGrips() {
  if (FWindow.FImage.isNull())
    return;
  QPainter canvas(&FWindow.FImage);
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  const QPoint offset = ScreenOffset();
  for (int state = StateTopLeft; state <= StateLeftMiddle; ++state) {
    const QPoint p = GripPoint(state) - offset;
    canvas.fillRect(QRect(p.x() - GripSize / 2, p.y() - GripSize / 2, GripSize, GripSize), FFrameColour);
  }
  FWindow.update();
}

void TFrameOps::DrawGrips() {
  if (FMoving || FPasting)
    return;
  Normalise();
  XorGrips();
}

// The frame is drawn in its normal form whatever way it was dragged, so that the drawing that
// erases it covers the same pixels.
void TFrameOps::DrawFrame(bool withOverview) {
  if (!FWindow.FImage.isNull()) {
    QPainter canvas(&FWindow.FImage);
    canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    canvas.setPen(QPen(FFrameColour, 1, Qt::DotLine));
    canvas.setBrush(Qt::NoBrush);
    const QPoint offset = ScreenOffset();
    canvas.drawRect(QRect(QPoint(std::min(FLeft, FRight), std::min(FTop, FBottom)) - offset,
                          QPoint(std::max(FLeft, FRight), std::max(FTop, FBottom)) - offset));
    canvas.end();
    FWindow.update();
  }
  if (withOverview)
    DrawOverviewFrame();
  if (FState >= StatePlaced && FState <= StateWholeFrame + 1 && !FMoving && !FPasting)
    XorGrips();
}

void TFrameOps::DrawOverviewFrame() {
  TZoomWin *overview = FWindow.OverviewWindow();
  if (!overview)
    return;
  const double f = overview->Scale() / FWindow.Zoom();
  overview->XorFrame(QRect(QPoint(FrameOpsRound(std::min(FLeft, FRight) * f), FrameOpsRound(std::min(FTop, FBottom) * f)),
                           QPoint(FrameOpsRound(std::max(FLeft, FRight) * f),
                                  FrameOpsRound(std::max(FTop, FBottom) * f))));
}

void TFrameOps::RedrawAfterPaint() {
  if (FState >= StateDrawing)
    DrawFrame(false);
}

void TFrameOps::SelectWholeDiagram() {
  const double zoom = FWindow.Zoom();
  const QPoint extent = FWindow.Network()->Extent;
  SetFrame(0, 0, FrameOpsRound(extent.x() * zoom), FrameOpsRound(extent.y() * zoom));
  FPasting = false;
  FState = StatePlaced;
  DrawFrame(true);
}

void TFrameOps::BuildFrameMenu() {
  FWindow.ResetPopupMenu();
  const bool restingInProtectionResults = FWindow.PreviousMode() == TNetDiagWin::ModeProtectionResults;
  for (const TFrameMenuItem &item : FrameOpsMenu) {
    int caption = item.NormalCaption;
    TFrameCommand command = item.Normal;
    if (FPasting) {
      caption = item.PastingCaption;
      command = item.WhilePasting;
    } else if (FMoving) {
      caption = item.MovingCaption;
      command = item.WhileMoving;
    }
    if (caption == FrameOpsHidden)
      continue;
    const QString text = caption == 0 ? QStringLiteral("Adjust Busbar Thickness...") : MenuCaption(caption);
    std::function<void()> run;
    if (FrameOpsCommandAvailable(command))
      run = [this, command] { (this->*command)(); };
    QAction *action = FWindow.ShowPopupItem(QLatin1String(item.Name), text, run);
    if (item.DisabledInProtectionResults && restingInProtectionResults && !FMoving && !FPasting)
      action->setEnabled(false);
  }
}

void TFrameOps::ShowFrameMenu(QPoint client) {
  BuildFrameMenu();
  FWindow.PopupAt(client);
}

void TFrameOps::EndOperation() { FWindow.EndFrameOperation(); }

void TFrameOps::CancelFrameClick() { EndOperation(); }

void TFrameOps::AdjustFrameClick() {
  const QPoint client = FWindow.mapFromGlobal(QCursor::pos());
  const QPoint at = client + ScreenOffset();
  TrackHover(at.x(), at.y());
}

int TFrameOps::AskWarning(const QString &text) const {
  return MessageDialog(TMessageKind::Warning, text, mbYes | mbNo | mbCancel, mbNone, QStringLiteral("KAVRO"));
}

bool TFrameOps::AskAboutSelection(int emptyMessage, const QString &question, int &answer, bool keepFlashing) {
  if (FSelection.Count() == 0) {
    BeepAndShowMessage(2, 7000, emptyMessage);
    return false;
  }
  FlashSelection(dfFlashElement);
  answer = AskWarning(question);
  if (!keepFlashing)
    FlashSelection(0);
  return true;
}

void TFrameOps::FlashSelection(int code) {
  for (int i = 0; i < FSelection.Count(); ++i) {
    const TFrameSelection::TEntry &e = FSelection.GetItem(i);
    if (e.Typecode != tcNeutralEarth)
      FWindow.SetElementHighlight(e.Typecode, e.SeqNo, code);
  }
  if (code == 0)
    FWindow.StopFlashing();
  FWindow.PaintAndShow();
}

// --- Selecting ---

void TFrameOps::AddNeutralEarths(TTable &elements, int32_t typecode, int32_t seqNo) {
  if (!elements.FindKey({typecode, seqNo}))
    return;
  for (int guard = 0; guard < 1000; ++guard) {
    const int32_t childTc = elements.FieldByName(QStringLiteral("CHILDTC")).AsInteger();
    const int32_t childSeq = elements.FieldByName(QStringLiteral("CHILDSEQ")).AsInteger();
    if (childTc <= 0 || !elements.FindKey({childTc, childSeq}))
      return;
    const bool deleted = elements.FieldByName(QStringLiteral("RECTYPE")).AsInteger() < 0 ||
                         elements.FieldByName(QStringLiteral("CONTROL")).AsInteger() < 0;
    if (childTc == tcNeutralEarth && !deleted)
      FSelection.Add(tcNeutralEarth, childSeq, nullptr);
  }
}

void TFrameOps::TakeElement(TDrawElementRec &rec, const QRect &frame, int mode, TTable *elements) {
  TDrawElementRec *own = &rec;
  const bool withEarths = elements && (mode == SelectForCopy || mode == SelectForCut);
  switch (rec.Typecode) {
  case tcBusbar:
    if (FrameOpsOverlaps(frame, rec.SymbolX, rec.SymbolY, rec.SymbolX + rec.Width, rec.SymbolY + rec.Height))
      FSelection.Add(rec.Typecode, rec.SeqNo, own);
    break;
  case tcLine:
  case tcCable:
  case tcBusSection:
  case tcSeriesElement:
    if (FSelection.Contains(tcBusbar, rec.Busbar1) && FSelection.Contains(tcBusbar, rec.Busbar2))
      FSelection.Add(rec.Typecode, rec.SeqNo, own);
    break;
  case tcTransformer: {
    const TDrawRecordCollection &drawn = *FWindow.Network()->DrawRecords;
    std::vector<TDrawElementRec *> windings;
    for (int w = 1; w <= rec.WindingCount; ++w) {
      TDrawElementRec *winding = drawn.FindElement(tcWinding1 - 1 + w, rec.SeqNo);
      if (!winding || !FSelection.Contains(tcBusbar, winding->Busbar1))
        return;
      windings.push_back(winding);
    }
    FSelection.Add(rec.Typecode, rec.SeqNo, own);
    for (TDrawElementRec *winding : windings)
      FSelection.Add(winding->Typecode, winding->SeqNo, winding);
    if (withEarths)
      AddNeutralEarths(*elements, rec.Typecode, rec.SeqNo);
    break;
  }
  case tcTapChanger:
    if (FSelection.Contains(rec.ParentTypecode, rec.ParentSeqNo))
      FSelection.Add(rec.Typecode, rec.SeqNo, own);
    break;
  case tcSwitch:
  case tcInductionMachine:
  case tcShunt:
  case tcProtectionDevice:
  case tcWindTurbineGenerator:
  case tcSynchronousMachine:
    if (!FSelection.Contains(tcBusbar, rec.Busbar1))
      break;
    FSelection.Add(rec.Typecode, rec.SeqNo, own);
    if (rec.Typecode == tcSynchronousMachine && withEarths)
      AddNeutralEarths(*elements, rec.Typecode, rec.SeqNo);
    break;
  case tcText:
    if (FWindow.Headers().FindElement(tcText, rec.SeqNo) &&
        FrameOpsOverlaps(frame, rec.SymbolX, rec.SymbolY, rec.SymbolX + rec.Width, rec.SymbolY + rec.Height))
      FSelection.Add(rec.Typecode, rec.SeqNo, own);
    break;
  default:
    break;
  }
}

// A switch or protection device whose busbar the frame took stays only with its branch.
void TFrameOps::DropOrphanedAttachments() {
  FSelection.RemoveIf([this](const TFrameSelection::TEntry &e) {
    return (e.Typecode == tcSwitch || e.Typecode == tcProtectionDevice) && e.Rec &&
           !FSelection.Contains(e.Rec->ParentTypecode, e.Rec->ParentSeqNo);
  });
}

void TFrameOps::SelectElementsInFrame(int mode) {
  FSelection.Clear();
  const TDrawRecordCollection *drawn = FWindow.Network()->DrawRecords.get();
  if (!drawn)
    return;
  const QRect frame = FrameInDiagramUnits();
  std::unique_ptr<TTable> elements;
  if (mode == SelectForCopy || mode == SelectForCut) {
    elements = std::make_unique<TTable>(WorkingDBAlias, FWindow.GetEDTableName());
    elements->SetIndexName(QString::fromLatin1(ElementIndexName));
    elements->SetReadOnly(true);
    elements->Open();
  }
  for (int i = 0; i < drawn->Count(); ++i)
    TakeElement(*drawn->GetItem(i), frame, mode, elements.get());
  DropOrphanedAttachments();
  FSelection.Sort();
}

// --- Copy and paste ---

TDiagramBlockClip TFrameOps::MakeBlock() const {
  const double zoom = FWindow.Zoom();
  TDiagramBlockClip block;
  block.NetId = FWindow.NetworkID();
  block.StateId = FWindow.DataStateID();
  block.Top = FrameOpsRound(FTop / zoom);
  block.Left = FrameOpsRound(FLeft / zoom);
  block.Width = FrameOpsRound((FRight - FLeft) / zoom);
  block.Height = FrameOpsRound((FBottom - FTop) / zoom);
  block.Entries.reserve(size_t(FSelection.Count()));
  for (int i = 0; i < FSelection.Count(); ++i)
    block.Entries.emplace_back(FSelection.GetItem(i).Typecode, FSelection.GetItem(i).SeqNo);
  return block;
}

QString TFrameOps::BlockTextLine(const TDiagramBlockClip &block) const {
  return QStringLiteral("KAVRO network block %1 by %2  from network %3")
      .arg(block.Width)
      .arg(block.Height)
      .arg(FWindow.NetworkName());
}

void TFrameOps::CopyBlockToClipboard() {
  const TDiagramBlockClip block = MakeBlock();
  auto data = std::make_unique<QMimeData>();
  data->setData(QLatin1String(CF_KAVRO_BLCF), block.ToBytes());
  data->setText(BlockTextLine(block));
  QGuiApplication::clipboard()->setMimeData(data.release());
}

void TFrameOps::CopyFrameClick() {
  SelectElementsInFrame(SelectForCopy);
  int answer = mbNone;
  if (!AskAboutSelection(1, GetMessageText(2, 7000, 2), answer))
    return;
  if (answer == mbNo) {
    FSelection.Clear();
    return;
  }
  if (answer == mbYes)
    CopyBlockToClipboard();
  EndOperation();
}

bool TFrameOps::StartPaste(QPoint pointer) {
  FSourceWindow = nullptr;
  FBlock = {};
  const auto refuse = [] {
    BeepAndShowMessage(2, 5000, 28);
    return false;
  };
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  TDiagramBlockClip block;
  if (!data || !data->hasFormat(QLatin1String(CF_KAVRO_BLCF)) || !block.FromBytes(data->data(QLatin1String(CF_KAVRO_BLCF))))
    return refuse();
  if (!TTable(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, block.NetId, block.StateId)).Exists())
    return refuse();
  TNetDiagWin *source = FWindow.NetworkID() == block.NetId ? &FWindow : nullptr;
  for (int slot = 1; !source && slot <= TMainAppWin::SlotCount; ++slot) {
    auto *window = dynamic_cast<TNetDiagWin *>(FWindow.FOwner.GetDiagramWindow(slot));
    if (window && window->NetworkID() == block.NetId)
      source = window;
  }
  if (!source)
    return refuse();
  FSourceWindow = source;
  FBlock = std::move(block);
  const double zoom = FWindow.Zoom();
  const QPoint offset = ScreenOffset();
  const QSize client = FWindow.ClientSize();
  QPoint at = pointer;
  if (!QRect(QPoint(0, 0), client).contains(pointer - offset))
    at = QPoint(client.width() / 2, client.height() / 2) + offset;
  SetFrame(at.x(), at.y(), at.x() + FrameOpsRound(FBlock.Width * zoom), at.y() + FrameOpsRound(FBlock.Height * zoom));
  FState = StatePlaced;
  FPasting = true;
  DrawFrame(true);
  SetCursorFor(StatePlaced);
  return true;
}

// --- Picture, print and busbar thickness ---

void TFrameOps::CopyToFrameClick() {
  if (const auto &copy = FrameOpsHooks().CopyToPicture)
    copy(FWindow, FrameInDiagramUnits());
  EndOperation();
}

void TFrameOps::PrintFrameClick() {
  if (const auto &print = FrameOpsHooks().PrintArea)
    print(FWindow, FrameInDiagramUnits());
  EndOperation();
}

// Busbars come first in the records' order, so the walk stops at the first other kind.
void TFrameOps::BusbarThicknessFrameClick() {
  const TDrawRecordCollection *drawn = FWindow.Network()->DrawRecords.get();
  const QRect frame = FrameInDiagramUnits();
  FSelection.Clear();
  for (int i = 0; drawn && i < drawn->Count() && drawn->GetItem(i)->Typecode == tcBusbar; ++i) {
    TDrawElementRec &rec = *drawn->GetItem(i);
    if (FrameOpsOverlaps(frame, rec.SymbolX, rec.SymbolY, rec.SymbolX + rec.Width, rec.SymbolY + rec.Height))
      FSelection.Add(rec.Typecode, rec.SeqNo, &rec);
  }
  if (FSelection.Count() == 0) {
    ShowInfoMessage(QStringLiteral("Please include busbars in your selection."));
    EndOperation();
    return;
  }
  std::vector<int32_t> busbars;
  for (int i = 0; i < FSelection.Count(); ++i)
    busbars.push_back(FSelection.GetItem(i).SeqNo);
  FlashSelection(dfFlashElement);
  const auto &form = FrameOpsHooks().BusbarThickness;
  const int result = form ? form(FWindow, busbars) : int(mbCancel);
  FlashSelection(0);
  FSelection.Clear();
  if (result != mbNo)
    EndOperation();
}
