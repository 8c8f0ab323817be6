#pragma once

#include "network/Element_2.h"

// The handler base of overhead lines and cables: a plain polyline between two busbars with a
// result label at each end.
class TElement_2_1 : public TElement_2 {
public:
  explicit TElement_2_1(int32_t typecode);

  // A line or cable has no symbol.
  void AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int direction, int block,
                         THotspotCollection &hotspots) const override {}
  void DrawSelectionCross(const TDrawElementRec &rec, const TElementHeaderRec &header, const QPoint &origin,
                          double zoom, QPainter &canvas) override {}
  // The box over points 1 to n of the point list.
  QRect GetBoundingRect(const TDrawElementRec &rec) const override;
  bool LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                   TDrawRecordCollection &drawn, THotspotCollection &hotspots) override;
  // Label 1, then label 2 where it was never placed.
  void CheckResultLabelPosition(TDrawElementRec &rec) override;
  bool MoveAllowed(const TDrawElementRec &rec, int32_t kind, const TDrawRecordCollection &drawn) const override;
  // Moves the dragged point, or the end and its join point, and the end's result label.
  void DragElement(TDrawElementRec &rec, const TElementHeaderRec &header, const TCanvasView *overview,
                   const QPoint &origin, double zoom, QPainter &canvas, int dx, int dy,
                   const TMoveEntryRec &entry) override;
  // Reconnects a dropped end to a busbar of the same voltage.
  bool FinishMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                  TMoveEntryRec &entry, TMoveDrop &drop, THotspotCollection &hotspots) override;
  // Refused while a controlled shunt, an AVR or a governor of the data state refers to the
  // line or cable; reason then names the referrer.
  bool CanDelete(const TElementKeyRec &key, int32_t netId, int32_t stateId, const TDrawRecordCollection &drawn,
                 QString &reason) const;
  using TElement_2::CanDelete;
  // The branch drawing, then result label 2.
  void DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, const QPoint &origin,
                   double zoom, QPainter &canvas) override;
};
