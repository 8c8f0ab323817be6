#pragma once

class QCursor;

// The program's own mouse cursors, kept by the numbers the graph objects' GetCursor returns.
// Number 0 is the system's default arrow.
enum TGraphCursor : int {
  crGraphDefault = 5,
  crGraphMove = 6,
  crGraphSizeEW = 7,
  crGraphSizeNS = 8,
  crGraphZoomIn = 9,
  crGraphZoomOut = 10,
  crGraphMoveGroup = 11,
  crGraphNoEntry = 12,
  crGraphHandOpen = 13,
  crGraphHandClosed = 14,
};

// Draws the ten cursors and keeps them by their numbers; a second call changes nothing.
void LoadGraphCursors();
bool GraphCursorsLoaded();
// The cursor kept by the number; 0, an unknown number, or any number before the cursors are
// loaded gives the default arrow.
QCursor GraphCursor(int number);
