#pragma once

class TNetDiagWin;

// Holds a diagram window's redraws while a caller changes its display in several steps: what
// was asked for meanwhile is drawn once, as the window's last hold goes.
class TDiagramPaintHold {
public:
  explicit TDiagramPaintHold(TNetDiagWin &AWindow);
  ~TDiagramPaintHold();
  TDiagramPaintHold(const TDiagramPaintHold &) = delete;
  TDiagramPaintHold &operator=(const TDiagramPaintHold &) = delete;

private:
  TNetDiagWin &FWindow;
};

// True while the window's redraws are held: the redraw asked for is then made as the hold ends.
bool DeferDiagramPaint(const TNetDiagWin &AWindow);
