#pragma once

#include "network/Element.h"

// The handler base of elements that join two busbars by a polyline from point 0 on BUSBAR1 to
// the last point on BUSBAR2: lines, cables, bus sections and series elements.
class TElement_2 : public TElement {
public:
  // While a branch is being placed its link record's BranchValues hold the index of the point
  // that follows the mouse and whether the first end is connected.
  static constexpr int CurrentPointValue = 0;
  static constexpr int FirstEndValue = 1;

  explicit TElement_2(int32_t typecode, int symbolBlockCount = 0);

  bool DashedLine() const { return FDashedLine; }
  void SetDashedLine(bool dashed) { FDashedLine = dashed; }

  // Computes the symbol position from the line.
  virtual void PlaceSymbol(TDrawElementRec &rec, const TElementHeaderRec &header) {}
  // Puts the symbol on the middle segment.
  virtual void CentreSymbolSegment(TDrawElementRec &rec) {}

  // A new branch starts as one segment from the click point fifty units down.
  TElementLinkRec *NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click) override;
  // The rubber band: before the first end is connected the whole line follows the mouse, then
  // the point being placed.
  void DragNewElement(TElementLinkRec &link, int dx, int dy, const TCanvasView *overview, const QPoint &origin,
                      double zoom, QPainter &canvas) override;
  // One placing click: the first end only on a busbar, then points, then a busbar of the same
  // voltage and frequency as the first. A refused connection shows its reason and leaves the
  // line as it was; true when both ends are connected.
  bool AcceptDrop(TElementLinkRec &link, TPlacingClick &click) override;
  // Puts point 0 on the BUSBAR1 busbar and the last point on the BUSBAR2 busbar.
  void SnapToBusbar(TDrawElementRec &rec, const TDrawRecordCollection &drawn) override;
  // No new point in an end segment beside a fitted switch or protection device.
  bool CanInsertLinePoint(const TDrawElementRec &rec, int32_t kind, int index,
                          const TDrawRecordCollection &drawn) const override;
  // Result label 1 at the first point and result label 2 at the last.
  void PositionResultLabels(TDrawElementRec &rec) override;
  // Branches get no identifier hotspot.
  void SetIDHotspot(const TDrawElementRec &rec, const TElementHeaderRec &header,
                    THotspotCollection &hotspots) override {}
  void ClampMoveOffset(const TDrawElementRec &rec, int &dx, int &dy, const TMoveEntryRec &entry) const override;
  void BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count) override;
  // The element with the switches and protection devices fitted at its ends, then its child
  // rows and sub-records; false when a step fails.
  bool DeleteElement(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                     TDrawRecordCollection &drawn, THotspotCollection &hotspots) override;

  // The switch or protection device of the kind fitted at each end.
  void AddConnectionHits(THitCollection &hits, int32_t childTypecode, const THeaderCollection &headers,
                         const TDrawRecordCollection &drawn, const TElementKeyRec &key) const override;

  // The polyline, result label 1, the document marker and the withstand symbol: by
  // exclusive-or on screen, opaque in print.
  void DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, const QPoint &origin,
                   double zoom, QPainter &canvas) override;
  void PrintElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool black, const QPoint &origin,
                    double zoom, QPainter &canvas) override;
  // The dragged end takes the devices fitted there along; a point beside a device stays.
  bool SnapshotForMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                       const TElementKeyRec &key, THotspotCollection &hotspots) override;

protected:
  // The dragged point of a hotspot kind: an end segment stands for its end point.
  static int32_t DraggedPoint(const TDrawElementRec &rec, int32_t kind);
  // The move entry of the element and of the devices fitted at a dragged end; false when a
  // device stands beside the dragged point. point is the dragged point's hotspot kind.
  bool SnapshotBranch(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                      const TElementKeyRec &key, int32_t point, THotspotCollection &hotspots);
  // A dropped end goes onto another busbar of the same voltage; the line is straightened
  // and the devices at the dragged end follow. False, with "Cannot finish move yet.", when
  // the drop cannot connect.
  // Shifts what the move entry drags: the end with its device's join point, a label, the
  // symbol segment (kind 0) or one point.
  static void ShiftDraggedPart(TDrawElementRec &rec, int dx, int dy, const TMoveEntryRec &entry);
  bool FinishBranchMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                        TMoveEntryRec &entry, TMoveDrop &drop, THotspotCollection &hotspots);

private:
  // The records' part of a placing click, between erasing and redrawing the element.
  bool Connect(TElementLinkRec &link, TPlacingClick &click);

  bool FDashedLine = false;
};
