#pragma once

#include "network/Element.h"

// The handler base of elements that sit on another element, their parent, rather than on lines
// of their own: switches at the end of a branch, a winding or a one-busbar element, and tap
// changers on windings. The symbol block is drawn at the element's own position, the element is
// hung into its parent's chain of children, and its rows outlive a deletion while the parent
// lives on, so that the data state keeps the removal.
class TElement_3 : public TElement {
public:
  explicit TElement_3(int32_t typecode, int symbolBlockCount = 0);

  // The block and the direction drawn for the current element; the subclass sets them before
  // each drawing.
  int32_t SymbolBlock = 0;
  int32_t SymbolDirection = 0;

  void PrintElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool black, const QPoint &origin,
                    double zoom, QPainter &canvas) override;
  void DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, const QPoint &origin,
                   double zoom, QPainter &canvas) override;
  void PositionResultLabels(TDrawElementRec &rec) override;
  // The parent places attached elements.
  void SetIDHotspot(const TDrawElementRec &rec, const TElementHeaderRec &header,
                    THotspotCollection &hotspots) override {}
  void ScaleElement(TDrawElementRec &rec, THeaderCollection &headers, THotspotCollection &hotspots, double fx,
                    double fy) override {}
  void AddConnectionHits(THitCollection &hits, int32_t childTypecode, const THeaderCollection &headers,
                         const TDrawRecordCollection &drawn, const TElementKeyRec &key) const override {}
  // Only result label 1 and the document marker may be dragged.
  bool MoveAllowed(const TDrawElementRec &rec, int32_t kind, const TDrawRecordCollection &drawn) const override;
  // Names the new element and hangs its row at the end of its parent's chain, both rows
  // written together or not at all.
  void Rename(TElementLinkRec &link, const QString &name, TTable &ed, THotspotCollection &hotspots) override;
  // While the parent still has a drawn record the removal stays recorded in the data state
  // (CONTROL 1); with the parent gone the rows go with it (CONTROL -1).
  bool DeleteRecords(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                     TDrawRecordCollection &drawn, THotspotCollection &hotspots) override;

  // The busbars, then the parent's sequence number; a parent outside the block fails the paste.
  bool RemapBusbars(TTable &ed, TPasteContext &context) override;
  // The rows of a deletion, without the records: true when they were found.
  bool RetireElementRows(const TElementKeyRec &key, TTable &ed, TTable &gr, const TDrawRecordCollection &drawn);

protected:
  // A pasted attached element has no sub-records; it is hung at the end of its parent's chain.
  void PreparePastedRow(TTable &destEd) override;
  bool PasteSubRecords(TTable &sourceEd, TTable &destEd, TPasteContext &context) override { return true; }
  bool LinkPastedElement(TTable &destEd) override;
  // The label flags of the graphics row: an identifier without a value is hidden, results
  // without one are shown.
  static void ReadLabelFlags(TElementHeaderRec &header, TTable &gr);
  // Takes a new drawn record over, sized to the block, and grows the network extent to it.
  TDrawElementRec *InsertSizedRecord(std::unique_ptr<TDrawElementRec> rec, const TConnectionBlockRec &block,
                                     TDrawRecordCollection &drawn, QPoint &extent) const;
  // The element being placed drawn on the click's canvas and overview; a second call erases it.
  void DrawPlacing(TElementLinkRec &link, const TPlacingClick &click);
  // The position at which the symbol block is drawn.
  static QPoint Position(const TDrawElementRec &rec) { return {rec.SymbolX, rec.SymbolY}; }
};
