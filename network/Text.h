#pragma once

#include "network/Element.h"

class TQelAppProperty;

// The properties whose bracketed names diagram texts show replaced by their values; the main
// window installs its own. Without any a text is shown as it is written.
void SetTextProperties(const TQelAppProperty *properties);
const TQelAppProperty *TextProperties();

// Free texts on the diagram (type code 128). A text has no data row: it lives in the
// network's text table (TX), belongs to the whole network, to one data state or to one study
// run of a data state, and is never removed from the table, only retired (CONTROL -1).
class TText : public TElement {
public:
  explicit TText(int32_t typecode);

  // TEXT (cut to 160), the font, colours and rotation of the TX row into the record, with the
  // expanded text measured at its own font size. A colour equal to the diagram background is
  // kept inverted, so that the text stays visible.
  void ReadTextRecord(TDrawElementRec &rec, TTable &tx) const;
  // The text with each "[Name]" of an application property replaced by its value.
  static QString ExpandText(const QString &text);
  // The record's width and height: its expanded text in its own font, as a load measures it.
  static void MeasureTextRecord(TDrawElementRec &rec);
  // The text's rectangle for its rotation: it turns counterclockwise about (x, y).
  static QRect TextBounds(const TDrawElementRec &rec);
  void UpdateTextHotspot(const TDrawElementRec &rec, THotspotCollection &hotspots) const;
  // The dotted rectangle of a text being dragged, drawn and erased by exclusive-or.
  void DrawMoveOutline(const TDrawElementRec &rec, const QPoint &origin, double zoom, QPainter &canvas) const;
  // A new text with its own content and look at the point, added to the collections.
  TElementLinkRec *NewElementWithText(TDrawRecordCollection &drawn, THeaderCollection &headers, const QString &text,
                                      const TTextAttributes &attributes, const QPoint &point,
                                      const TElementKeyRec &key, TAddCollection &adds);
  // Writes the TX row (positioned or appended by the caller, in edit or insert state).
  static void SaveTextRecord(TTable &tx, const TDrawElementRec &rec, int32_t netId, const TElementHeaderRec &header);

  void PositionResultLabels(TDrawElementRec &) override {}
  void DrawExtraMarkers(const TDrawElementRec &rec, const TElementHeaderRec &header, const TDrawRecordCollection &drawn,
                        const THeaderCollection &headers, const QPoint &origin, double zoom, QPainter &canvas) override;
  TElementHeaderRec *ReadElementHeader(THeaderCollection &headers, TTable &tx, TTable &gr) override;
  bool LoadElement(TTable &tx, TTable &ed, QPoint &extent, bool forceNew, THeaderCollection &headers,
                   TDrawRecordCollection &drawn, THotspotCollection &hotspots) override;
  void SaveGraphicsRecord(TTable &tx, const TDrawElementRec &rec, int32_t netId,
                          const TElementHeaderRec &header) override;
  void PrintElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool black, const QPoint &origin,
                    double zoom, QPainter &canvas) override;
  void DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, const QPoint &origin,
                   double zoom, QPainter &canvas) override;
  void DrawResultLabels(const TDrawElementRec &, const TElementHeaderRec &, bool, int, const QPoint &, double,
                        QPainter &) override {}
  void DrawSelectionCross(const TDrawElementRec &rec, const TElementHeaderRec &header, const QPoint &origin,
                          double zoom, QPainter &canvas) override;
  void AddSymbolHotspots(const TDrawElementRec &, const TElementHeaderRec &, int, int,
                         THotspotCollection &) const override {}
  void SetIDHotspot(const TDrawElementRec &rec, const TElementHeaderRec &header,
                    THotspotCollection &hotspots) override;
  void AddMarkerHotspots(const TDrawElementRec &, const TElementHeaderRec &, THotspotCollection &) override {}
  QRect GetBoundingRect(const TDrawElementRec &rec) const override;
  void BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count) override;
  bool SnapshotForMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                       const TElementKeyRec &key, THotspotCollection &hotspots) override;
  void DragElement(TDrawElementRec &rec, const TElementHeaderRec &header, const TCanvasView *overview,
                   const QPoint &origin, double zoom, QPainter &canvas, int dx, int dy,
                   const TMoveEntryRec &entry) override;
  void ClampMoveOffset(const TDrawElementRec &rec, int &dx, int &dy, const TMoveEntryRec &entry) const override;
  bool FinishMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                  TMoveEntryRec &entry, TMoveDrop &drop, THotspotCollection &hotspots) override;
  void RestoreSnapshot(TDrawRecordCollection &drawn, THeaderCollection &headers, const TMoveEntryRec &entry,
                       THotspotCollection &hotspots) override;
  TElementLinkRec *NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click) override;
  void DragNewElement(TElementLinkRec &link, int dx, int dy, const TCanvasView *overview, const QPoint &origin,
                      double zoom, QPainter &canvas) override;
  void Rename(TElementLinkRec &link, const QString &name, TTable &ed, THotspotCollection &hotspots) override;
  bool DeleteElement(const TElementKeyRec &key, TTable &tx, TTable &gr, THeaderCollection &headers,
                     TDrawRecordCollection &drawn, THotspotCollection &hotspots) override;
  // Retires the TX row (CONTROL -1, posted) found by (NETID, SEQNO); ed is unused.
  bool DeleteRecords(const TElementKeyRec &key, TTable &tx, TTable &ed, THeaderCollection &headers,
                     TDrawRecordCollection &drawn, THotspotCollection &hotspots) override;
  // sourceEd is the source network's TX table; the text is read from its row and saved into
  // the destination by the next graphics save.
  bool PasteElement(TTable &sourceTx, TTable &sourceGr, TTable &destTx, TTable &destGr, TPasteContext &context,
                    THeaderCollection &headers, TDrawRecordCollection &drawn,
                    THotspotCollection &hotspots) override;
  bool LoadPastedElement(TTable &sourceTx, TTable &destGr, TPasteContext &context, THeaderCollection &headers,
                         TDrawRecordCollection &drawn, THotspotCollection &hotspots) override;
  void Frame_Move(TDrawRecordCollection &drawn, THeaderCollection &headers, const TElementKeyRec &key,
                  const QPoint &offset, THotspotCollection &hotspots) override;
  void ScaleElement(TDrawElementRec &rec, THeaderCollection &headers, THotspotCollection &hotspots, double fx,
                    double fy) override;

private:
  // The header of a text with its record type and the study it belongs to.
  static TElementHeaderRec *AddTextHeader(THeaderCollection &headers, int32_t seqNo, TTable &tx, int32_t recType);
  static void DrawText(TDrawElementRec &rec, const TElementHeaderRec &header, bool monochrome, const QPoint &origin,
                       double zoom, QPainter &canvas);
};
