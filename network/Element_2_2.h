#pragma once

#include "network/Element_2.h"

// The base of branches that carry a symbol in the middle of one chosen segment of their line,
// the symbol segment (kept in the drawn record's SymbolSegment and the graphics row's STYLE),
// which follows that segment whenever the line is edited.
class TElement_2_2 : public TElement_2 {
public:
  explicit TElement_2_2(int32_t typecode, int symbolBlockCount = 0);

  // The point list, then the symbol segment; a missing or impossible one becomes the middle
  // segment.
  void LoadLineArray(TDrawElementRec &rec, TTable &ed, TTable &gr) override;
  void SaveGraphicsRecord(TTable &gr, const TDrawElementRec &rec, int32_t netId,
                          const TElementHeaderRec &header) override;
  void CentreSymbolSegment(TDrawElementRec &rec) override;
  // A new element's symbol sits on its one segment, in the block of its variant.
  TElementLinkRec *NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click) override;

  // The line rules, and for the symbol body (kind 0) the rules of the symbol segment next to
  // fitted devices.
  bool MoveAllowed(const TDrawElementRec &rec, int32_t kind, const TDrawRecordCollection &drawn) const override;
  // The symbol body keeps both points of its segment inside the diagram.
  void ClampMoveOffset(const TDrawElementRec &rec, int &dx, int &dy, const TMoveEntryRec &entry) const override;

  // Re-places the symbol after a drag step and moves the result labels of the dragged part.
  virtual void AdjustAfterDrag(TDrawElementRec &rec, const TElementHeaderRec &header, int dx, int dy,
                               const TMoveEntryRec &entry) = 0;
  // Moves the dragged point, the symbol's segment, or an end with its join point.
  void DragElement(TDrawElementRec &rec, const TElementHeaderRec &header, const TCanvasView *overview,
                   const QPoint &origin, double zoom, QPainter &canvas, int dx, int dy,
                   const TMoveEntryRec &entry) override;
  bool FinishMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                  TMoveEntryRec &entry, TMoveDrop &drop, THotspotCollection &hotspots) override;

  // The symbol follows its segment when a fitted device put a point into the line.
  void MarkModified(TDrawElementRec &rec, const TElementHeaderRec &header, THotspotCollection &hotspots,
                    bool pointAtStart) override;
  using TElement_2::MarkModified;

  // The line edits keep the symbol on its segment.
  void AddLineSegment(TDrawElementRec &rec, const TElementKeyRec &key, TTable &gr, THotspotCollection &hotspots,
                      const TDrawRecordCollection &drawn) override;
  void InsertLinePoint(TDrawElementRec &rec, const QPoint &point, TTable &gr, int index, int32_t kind,
                       THotspotCollection &hotspots, const TDrawRecordCollection &drawn) override;
  void DeleteLinePoint(TDrawElementRec &rec, const TElementHeaderRec &header, TTable &gr, int32_t kind,
                       THotspotCollection &hotspots) override;

  // The symbol segment after point q was added, after a point was inserted as point i, and
  // after point k was removed.
  void SymbolSegmentAfterAdd(TDrawElementRec &rec, const TElementHeaderRec &header, int q);
  void SymbolSegmentAfterInsert(TDrawElementRec &rec, const TElementHeaderRec &header, int i);
  void SymbolSegmentAfterDelete(TDrawElementRec &rec, const TElementHeaderRec &header, int k);

private:
  // The orientation and the symbol hotspot after the line or the symbol segment changed.
  void RefreshSymbolHotspot(TDrawElementRec &rec, const TElementHeaderRec &header,
                            THotspotCollection &hotspots) const;
};

// Whether the hit part of a branch's line may be dragged: end points always; end segments
// only with a fitted device at that end; the points next to a fitted device never.
bool LineMoveAllowed(const TDrawElementRec &rec, int32_t kind, const TDrawRecordCollection &drawn);
