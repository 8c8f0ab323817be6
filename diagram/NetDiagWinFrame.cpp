#include "diagram/NetDiagWin.h"

#include "diagram/FrameOps.h"
#include "network/Network.h"

#include <QApplication>

#include <cmath>

// The window hands its mouse to the frame object while a block operation runs (mode 8).

void TNetDiagWin::CreateFrameOps() {
  FreeFrameOps();
  FFrameOps = std::make_unique<TFrameOps>(*this);
}

void TNetDiagWin::FreeFrameOps() { FFrameOps.reset(); }

void TNetDiagWin::EndFrameOperation() {
  if (FFrameOps) {
    FFrameOps->DrawFrame(true);
    FreeFrameOps();
  }
  if (FMode == ModeBlock)
    SetMode(FPreviousMode == ModeProtectionResults ? ModeProtectionResults : ModeSelect);
  ApplyCursor(Qt::ArrowCursor);
  // The frame was drawn on the overview by inversion; an operation that changed the network
  // (a delete, a paste) has had the overview drawn again meanwhile, where inverting once more
  // would leave the frame behind. The overview is drawn afresh instead.
  if (FOverview)
    FOverview->FormPaint();
}

void TNetDiagWin::FrameMouseEvent(int kind, QPoint client) {
  const QPoint zoomed(int(std::nearbyint(FView.Origin.x() * FView.Zoom)) + client.x(),
                      int(std::nearbyint(FView.Origin.y() * FView.Zoom)) + client.y());
  const QPoint reference(int(std::nearbyint(FMouseRef.x())), int(std::nearbyint(FMouseRef.y())));
  switch (kind) {
  case 1:
    if (FFrameOps) {
      if (!FFrameOps->MouseDownAt(reference.x(), reference.y()))
        EndFrameOperation();
    } else if (FMousePos.x() > FNetwork->Extent.x() || FMousePos.y() > FNetwork->Extent.y()) {
      QApplication::beep();
    } else {
      CreateFrameOps();
      SetMode(ModeBlock);
      FFrameOps->StartFrame(reference.x(), reference.y());
    }
    break;
  case 2:
    if (!FFrameOps)
      break;
    if (FFrameOps->State() == TFrameOps::StatePlaced) {
      FFrameOps->TrackHover(zoomed.x(), zoomed.y());
    } else {
      FDragDelta = FFrameOps->LimitFrameMovement(FDragDelta);
      FFrameOps->DragBy(FDragDelta);
    }
    break;
  case 13:
    if (!FFrameOps)
      break;
    if (FFrameOps->State() == TFrameOps::StatePlaced) {
      EndFrameOperation();
      break;
    }
    if (FFrameOps->State() == TFrameOps::StateDrawing) {
      if (!FFrameOps->CheckFrameSize()) {
        EndFrameOperation();
        break;
      }
      FFrameOps->DrawGrips();
    }
    FFrameOps->SetPlaced();
    FFrameOps->ShowFrameMenu(client);
    break;
  case 14:
    if (FFrameOps)
      FFrameOps->TrackHover(zoomed.x(), zoomed.y());
    break;
  default:
    break;
  }
}

void TNetDiagWin::SelectWholeDiagram() {
  CreateFrameOps();
  SetMode(ModeBlock);
  FFrameOps->SelectWholeDiagram();
}

void TNetDiagWin::BeginFrameMove() {
  SelectWholeDiagram();
  FFrameOps->MoveFrameClick();
}

bool TNetDiagWin::StartBlockPaste(QPoint client) {
  ClearDiagramResults(true);
  CreateFrameOps();
  const QPoint pointer(int(std::nearbyint(FView.Origin.x() * FView.Zoom)) + client.x(),
                       int(std::nearbyint(FView.Origin.y() * FView.Zoom)) + client.y());
  if (!FFrameOps->StartPaste(pointer)) {
    FreeFrameOps();
    return false;
  }
  SetMode(ModeBlock);
  return true;
}
