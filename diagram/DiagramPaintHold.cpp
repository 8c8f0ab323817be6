#include "diagram/DiagramPaintHold.h"

#include "diagram/NetDiagWin.h"

#include <map>

namespace {

struct THeldPaint {
  int Holds = 0;
  bool Wanted = false;
};

std::map<const TNetDiagWin *, THeldPaint> &HeldPaints() {
  static std::map<const TNetDiagWin *, THeldPaint> held;
  return held;
}

} // namespace

TDiagramPaintHold::TDiagramPaintHold(TNetDiagWin &AWindow) : FWindow(AWindow) { ++HeldPaints()[&FWindow].Holds; }

TDiagramPaintHold::~TDiagramPaintHold() {
  const auto it = HeldPaints().find(&FWindow);
  if (it == HeldPaints().end() || --it->second.Holds > 0)
    return;
  const bool wanted = it->second.Wanted;
  HeldPaints().erase(it);
  if (wanted)
    FWindow.RefreshDiagram();
}

bool DeferDiagramPaint(const TNetDiagWin &AWindow) {
  const auto it = HeldPaints().find(&AWindow);
  if (it == HeldPaints().end())
    return false;
  it->second.Wanted = true;
  return true;
}
