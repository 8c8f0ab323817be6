#pragma once

#include "network/Element.h"

#include <memory>

class QImage;
class TMoveCollection;

// Hotspot kinds of a busbar besides the common ones.
constexpr int32_t hkBusbarStart = -1;
constexpr int32_t hkBusbarEnd = -2;
constexpr int32_t hkMvdSymbol = 308;

// The handler of busbars: thick horizontal or vertical bars, or small square nodes. A bar
// runs from its symbol position along its centre line; a node's symbol position is the
// middle of its top edge.
class TBusbar : public TElement {
public:
  explicit TBusbar(int32_t typecode);
  ~TBusbar() override;

  // The measured-voltage-distortion symbol: the screen image laid over the background by
  // exclusive-or, and the print image.
  const QImage &MvdSymbol() const;
  const QImage &MvdSymbolPlain() const;

  bool RetiresOwnRowsOnly() const override { return true; }
  void BuildSymbolBitmaps() override;
  void ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) override;
  void LoadExtraData(TElementHeaderRec &header, TTable &ed, TTable &gr) override;
  // A busbar keeps no point list.
  void LoadLineArray(TDrawElementRec &rec, TTable &ed, TTable &gr) override {}
  TElementHeaderRec *ReadElementHeader(THeaderCollection &headers, TTable &ed, TTable &gr) override;
  // Besides the records, gives a row that never had arc-flash values the typical ones.
  bool LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                   TDrawRecordCollection &drawn, THotspotCollection &hotspots) override;
  void SaveGraphicsRecord(TTable &gr, const TDrawElementRec &rec, int32_t netId,
                          const TElementHeaderRec &header) override;
  // Puts an identifier label that was never placed left of the bar's start.
  void RecalcLayout(TDrawElementRec &rec) override;
  QRect GetBoundingRect(const TDrawElementRec &rec) const override;
  // Measures the identifier only where its widest possible text could reach past the extent.
  void GrowExtent(const TDrawElementRec &rec, QPoint &extent) const override;
  // The body between the two end handles, the handles, and the distortion symbol.
  void AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int direction, int block,
                         THotspotCollection &hotspots) const override;
  // Refreshes the colour from the busbar's voltage after its data was edited; the diagram must
  // be redrawn.
  void AfterEdit(TTable &ed, TTable &gr, const TElementKeyRec &key, bool &redraw, const QString &newName,
                 THeaderCollection &headers, TDrawRecordCollection &drawn) override;
  // A new busbar takes the colour of the voltage its data row was given.
  void Rename(TElementLinkRec &link, const QString &name, TTable &ed, THotspotCollection &hotspots) override;

  // The identifier label left of the bar's start, result label 1 under it.
  void PositionResultLabels(TDrawElementRec &rec) override;
  void AddMarkerHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header,
                         THotspotCollection &hotspots) override;
  void DeleteMarkerHotspots(const TDrawElementRec &rec, THotspotCollection &hotspots) override;

  // The bar by exclusive-or on screen, opaque in print, with its labels and decorations.
  void DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, const QPoint &origin,
                   double zoom, QPainter &canvas) override;
  void PrintElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool black, const QPoint &origin,
                    double zoom, QPainter &canvas) override;
  // Result label 1 brings the distortion symbol along.
  void DrawResultLabels(const TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, int label,
                        const QPoint &origin, double zoom, QPainter &canvas) override;
  // Markers at the four corners of the bar's outline, 3 units outside it.
  void DrawExtraMarkers(const TDrawElementRec &rec, const TElementHeaderRec &header, const TDrawRecordCollection &drawn,
                        const THeaderCollection &headers, const QPoint &origin, double zoom, QPainter &canvas) override;

  // A drag of the bar takes the ends of the connected elements along; a drag of a label or
  // marker moves nothing else.
  bool SnapshotForMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                       const TElementKeyRec &key, THotspotCollection &hotspots) override;
  // The distortion symbol moves with result label 1, beside which it sits.
  void DragElement(TDrawElementRec &rec, const TElementHeaderRec &header, const TCanvasView *overview,
                   const QPoint &origin, double zoom, QPainter &canvas, int dx, int dy,
                   const TMoveEntryRec &entry) override;
  // Where the distortion symbol sits: beside result label 1, below the document marker and
  // the withstand symbol when those are shown.
  QRect MvdSymbolRect(const TDrawElementRec &rec, const TElementHeaderRec &header) const;

  // A new bar of the toolbar's variant (the key's subtype) in the network's default size.
  TElementLinkRec *NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click) override;
  // Shapes a new busbar of the addition toolbar's variant: 2 a vertical bar, 3 a node, any
  // other a horizontal bar. The default length and thickness are the network's.
  static void ShapeNewBusbar(TDrawElementRec &rec, TElementHeaderRec &header, int variant, int32_t defaultLength,
                             int32_t defaultThickness);
  // The quarter turn of a bar being placed; a node does not turn.
  static void TurnWhilePlacing(TDrawElementRec &rec);

  // Refused while anything refers to the busbar; reason names the first reference in the
  // order of the drawn records. The machines' data rows are read from ed.
  bool CanDelete(const TElementKeyRec &key, const TDrawRecordCollection &drawn, TTable &ed, QString &reason) const;
  using TElement::CanDelete;

  // The base entries, then the distortion symbol and identifier toggles, the thickness mode on
  // an editable diagram, and a node's conversion or an unconnected bar's flip.
  void BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count) override;

  // The elements connected to the busbar.
  static int CountConnections(const TDrawElementRec &busbar, const TDrawRecordCollection &drawn);
  // Snapshots the busbar for a resize and lists every connected element, so that the resize
  // steps can find their connection points.
  void BeginResize(const TDrawRecordCollection &drawn, const THeaderCollection &headers, TMoveCollection &moves,
                   const TElementKeyRec &busbar, THotspotCollection &hotspots) const;
  // The edits of the diagram editor's busbar modes erase the bar's picture on the view first
  // and draw it again at the end; without a view they draw nothing.
  //
  // One resize step at the start (hkBusbarStart) or end (hkBusbarEnd) handle by the requested
  // offsets. On return dx and dy are the offsets by which the caller moves the connected ends:
  // both 0 when the step is refused.
  void ResizeStep(TDrawElementRec &busbar, const TElementHeaderRec &header, int32_t &dx, int32_t &dy, int32_t handle,
                  const TDrawRecordCollection &drawn, const TMoveCollection &moves, const TCanvasView *view);
  // Gives the bar the new thickness; dx and dy return how far the connected ends move.
  void SetThickness(TDrawElementRec &busbar, const TElementHeaderRec &header, int32_t &dy, int32_t &dx,
                    int32_t thickness, const TCanvasView *view);
  // Mode 0 flips a bar, 1 and 2 make a node a horizontal and a vertical bar.
  void ChangeShape(TDrawElementRec &busbar, const TElementHeaderRec &header, THotspotCollection &hotspots, int mode,
                   const TCanvasView *view);
  // A bar being placed turns a quarter turn, on the canvas and the overview window.
  void DrawExtras(TAddCollection &adds, const TCanvasView &view, const TCanvasView *overview) override;
  // A bar is stretched along its axis; a node keeps its size, its middle scaled.
  void ScaleElement(TDrawElementRec &busbar, THeaderCollection &headers, THotspotCollection &hotspots, double fx,
                    double fy) override;

private:
  static void ResizeBar(TDrawElementRec &busbar, int32_t &dx, int32_t &dy, int32_t handle,
                        const TDrawRecordCollection &drawn, const TMoveCollection &moves);
  static void ThickenBar(TDrawElementRec &busbar, int32_t &dy, int32_t &dx, int32_t thickness);
  void Reshape(TDrawElementRec &busbar, const TElementHeaderRec &header, THotspotCollection &hotspots,
               int mode) const;
  // Runs the change between erasing the bar's picture on the view and drawing it again.
  void Redrawn(TDrawElementRec &busbar, const TElementHeaderRec &header, const TCanvasView *view,
               const std::function<void()> &change);
  // The bar as a line of a pen width, in pixels.
  struct TBarLine {
    QPoint From, To;
    int Width;
  };
  static TBarLine BarLine(const TDrawElementRec &rec, const QPoint &origin, double zoom);
  // The bar's line, in the canvas's mode.
  static void DrawBar(const TDrawElementRec &rec, int32_t colour, const QPoint &origin, double zoom, QPainter &canvas);

  std::unique_ptr<QImage> FMvdSymbol, FMvdSymbolPlain;
};

bool IsBusbarNode(const TDrawElementRec &rec);
bool IsHorizontalBusbar(const TDrawElementRec &rec);
