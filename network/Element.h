#pragma once

#include "foundation/StepRunner.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"
#include "network/core/SpecialLineDraw.h"
#include "platform/base/Exception.h"
#include "platform/tables/SqlValue.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QImage;
class QPainter;
class TTable;
class THitCollection;
class TSegmentColl;
class THotspotCollection;
class TTransaction;
struct TPasteContext;

KAVRO_EXCEPTION(EElement, Exception)

// How an image is laid onto the canvas: copied, combined by exclusive-or (drawing it twice
// restores the canvas), combined by and (ink on white paper), or copied inverted.
enum class TRasterOp { SrcCopy, SrcInvert, SrcAnd, NotSrcCopy };

// A canvas with its view: the diagram point at its top-left and the pixels per diagram unit.
struct TCanvasView {
  QPainter *Canvas = nullptr;
  QPoint Origin;
  double Zoom = 1.0;
};

// The table of an element's pop-up menu.
using TPopupMenuTable = std::array<TPopupMenuEntry, PopupMenuEntries>;

// What an element's pop-up menu needs of the diagram window that shows it: its selection, its
// records, whether it shows study results, and its actions.
struct TPopupMenuWindow {
  TElementKeyRec Selection;
  const TDrawRecordCollection *Drawn = nullptr;
  const THeaderCollection *Headers = nullptr;
  bool ShowsResults = false;
  // The window's protection links; none when it keeps none.
  const TProtLinkColl *Links = nullptr;
  std::function<void()> DoNothingClick, ElemPropertiesClick, ToggleElementResultsClick,
      ToggleAdditionalSymbolClick, ToggleElementIDClick, SwitchInOutClick, InsertPointClick,
      DeletePointClick, ShowLinksClick, HideLinksClick, NewLinkClick, DeleteLinkClick;
  // A diagram text's "&Edit Text...".
  std::function<void()> EditTextClick;
  // Whether the diagram may be edited; the thickness mode and the busbar flip command; shows
  // the window's own items that turn a node into a bar.
  bool Editable = false;
  std::function<void()> AdjustThicknessClick, FlipBusbarClick, ShowConvertBusbarItems;
};

// A click while a new element is placed, and what the handler reports back.
struct TPlacingClick {
  // Diagram units.
  QPoint Point;
  // What lies under the click; type code 0 when nothing.
  TElementKeyRec Hit;
  TDrawRecordCollection *Drawn = nullptr;
  THeaderCollection *Headers = nullptr;
  THotspotCollection *Hotspots = nullptr;
  // The element rows, for the busbars' voltage and frequency.
  TTable *ElementTable = nullptr;
  TCanvasView View;
  const TCanvasView *Overview = nullptr;
  // Set by the handler: the busbars the first and the second end were connected to.
  int32_t FirstEndBusbar = 0;
  int32_t SecondEndBusbar = 0;
};

// The drop that ends a move, and what the handler reports back.
struct TMoveDrop {
  // What lies under the drop; type code 0 when nothing.
  TElementKeyRec Target;
  // The drop may connect a dragged end to another busbar.
  bool ConnectRequested = false;
  // The busbar of the first entry of the move, the snapping target of its attached elements.
  int32_t SnapBusbar = 0;
  TTable *ElementTable = nullptr;
  // The network's line segments, which follow the moved lines; none when there are none.
  TSegmentColl *Segments = nullptr;
  // Set by the handler: the record changed; which end (1 or 2) took another busbar.
  bool Changed = false;
  int ChangedEnd = 0;
  bool ConnectionChanged = false;
};

// The behaviour of one element kind. A handler owns no element data: the network and the
// diagram windows pass it the records and the table rows of one element at a time.
class TElement {
public:
  static constexpr int MaxSymbolBlocks = 16;

  // A subclass passes the number of symbol blocks of its kind.
  explicit TElement(int32_t typecode, int symbolBlockCount = 0);
  TElement(const TElement &) = delete;
  TElement &operator=(const TElement &) = delete;
  virtual ~TElement();

  // The construction steps that run the subclass's versions of the virtual operations; the
  // handler table calls it once after constructing the handler.
  void Initialise();

  int32_t Typecode() const { return FTypecode; }
  // How many library key pairs (Key<n>Lib, Key<n>Code) the kind's data row carries.
  int32_t LibraryKeyCount() const { return FLibraryKeyCount; }
  const QString &KindName() const { return FKindName; }
  int SymbolBlockCount() const { return FSymbolBlockCount; }
  const TConnectionBlockRec &SymbolBlock(int index) const { return FSymbolBlocks.at(size_t(index)); }
  // The decoration images, following the background colour of the last BuildSymbolBitmaps.
  const QImage &DocMarkerImage() const;
  const QImage &MarkerSymbolImage() const;
  const QImage &WithstandImage() const;

  // Fills the symbol blocks from the symbol table; a missing row leaves its block empty.
  virtual void PrepareConnectionPoints();
  // Rebuilds the screen images of the decorations for the current background colour.
  virtual void BuildSymbolBitmaps();
  // Kind-specific columns of the data and graphics rows into the drawn record.
  virtual void ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) {}
  // Kind-specific columns into the header.
  virtual void LoadExtraData(TElementHeaderRec &header, TTable &ed, TTable &gr) {}
  virtual void LoadLineArray(TDrawElementRec &rec, TTable &ed, TTable &gr);
  // Sets the orientation byte of an element with a line from the line: the direction of its
  // last segment. Run whenever the points change.
  virtual void OrientLine(TDrawElementRec &rec) const;
  virtual TElementHeaderRec *ReadElementHeader(THeaderCollection &headers, TTable &ed, TTable &gr);
  // The busbar at the selected end; false when the selection is not an end of the element.
  virtual bool GetConnectedBusbar(const TDrawRecordCollection &drawn, int32_t &busbar,
                                  const TElementKeyRec &selection) const;
  // Where the marker symbol and the cross of the display flags go.
  virtual QPoint GetDrawOffset(const TDrawElementRec &rec, const TConnectionBlockRec &block) const { return {}; }
  virtual QPoint GetSecondDrawOffset(const TDrawElementRec &rec, const TConnectionBlockRec &block) const {
    return {};
  }
  // Whether a point may go into segment index of the point list (kind is the selected hotspot).
  virtual bool CanInsertLinePoint(const TDrawElementRec &rec, int32_t kind, int index,
                                  const TDrawRecordCollection &drawn) const { return false; }
  // Sets the changed flag, except while a saved network is being loaded.
  void MarkModified(TDrawElementRec &rec);
  // After a switch or protection device fitted to the element's line put its join point into
  // the line: pointAtStart tells whether the point went in at the start of the line.
  virtual void MarkModified(TDrawElementRec &rec, const TElementHeaderRec &header, THotspotCollection &hotspots,
                            bool pointAtStart);
  // Loads one element from its data row and its graphics row; false when nothing was loaded
  // (a deleted row, or a row this program does not accept). extent grows to take it in.
  virtual bool LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew,
                           THeaderCollection &headers, TDrawRecordCollection &drawn,
                           THotspotCollection &hotspots);
  // Writes the graphics row, which must be in edit or insert state; the caller posts it.
  virtual void SaveGraphicsRecord(TTable &gr, const TDrawElementRec &rec, int32_t netId,
                                  const TElementHeaderRec &header);
  // The fields of the graphics row that place the element on the diagram (symbol, identifier,
  // result labels, line), with their values as stored, as SaveGraphicsRecord writes them: all
  // that a block's move changes. Without values, the fields' names alone (their values left
  // null): what records are grouped by.
  void GraphicsPlacement(const TDrawElementRec &rec, std::vector<std::pair<const char *, TSqlValue>> &fields,
                         bool values = true) const;
  // After OnRenamed placed an attached element (switch, protection device) at its parent's
  // end: joins the parent's line to it.
  virtual void RenameDependents(TElementLinkRec &link, TDrawRecordCollection &drawn, THotspotCollection &hotspots,
                                THeaderCollection &headers) {}
  // Placing: the key that turns the element being placed (the first entry of adds).
  virtual void DrawExtras(TAddCollection &adds, const TCanvasView &view, const TCanvasView *overview) {}
  virtual void UpdatePopupMenu() {}
  virtual int CountLinkedDevices() const { return 0; }
  // Puts the element's connected end points onto their busbars.
  virtual void SnapToBusbar(TDrawElementRec &rec, const TDrawRecordCollection &drawn) {}
  // Writes BUSBAR<n> of the element's data row.
  virtual void SetBusbarField(const TElementKeyRec &key, TTable &ed, int n, int32_t seqNo);
  // One placing click; true when the element is placed.
  virtual bool AcceptDrop(TElementLinkRec &link, TPlacingClick &click) { return true; }
  // Places an attached element (tap changer, switch, protection device) on its parent; mode 0
  // when one is named, 1 when a new network is loaded, 2 when a saved one is.
  virtual void OnRenamed(TElementLinkRec &link, TDrawRecordCollection &drawn, int mode, THeaderCollection &headers) {}
  // Refreshes the records after the element's data row (in ed) was edited.
  virtual void AfterEdit(TTable &ed, TTable &gr, const TElementKeyRec &key, bool &redraw, const QString &newName,
                         THeaderCollection &headers, TDrawRecordCollection &drawn);
  virtual int32_t GetSubtype(const TDrawElementRec &rec) const { return rec.Subtype; }
  virtual bool CanDelete(const TElementKeyRec &key) const { return true; }
  virtual bool DeleteElement(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                             TDrawRecordCollection &drawn, THotspotCollection &hotspots);
  // Whether deleting the element is DeleteRecords as given here, its own rows retired and its
  // records dropped, and nothing else: a block of such elements is deleted in one pass over each
  // table. A kind says so only while it overrides neither DeleteElement nor DeleteRecords.
  virtual bool RetiresOwnRowsOnly() const { return false; }
  // Marks the element's rows deleted, or, where a deleted row of the same key exists already,
  // removes them; then drops its records and hotspots. False when its rows cannot be found.
  virtual bool DeleteRecords(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                             TDrawRecordCollection &drawn, THotspotCollection &hotspots);
  // Block paste from another network: copies the element's rows under its new number into the
  // destination, with its busbars, library keys and sub-records remapped, all in one
  // transaction. False when a step fails (shown); the destination tables are then as they were.
  virtual bool PasteElement(TTable &sourceEd, TTable &sourceGr, TTable &destEd, TTable &destGr,
                            TPasteContext &context, THeaderCollection &headers, TDrawRecordCollection &drawn,
                            THotspotCollection &hotspots);
  // Loads the pasted element and shifts it by the paste offset.
  virtual bool LoadPastedElement(TTable &destEd, TTable &destGr, TPasteContext &context, THeaderCollection &headers,
                                 TDrawRecordCollection &drawn, THotspotCollection &hotspots);
  // BUSBAR1 and BUSBAR2 of the pasted row (in edit state) to their new numbers.
  virtual bool RemapBusbars(TTable &ed, TPasteContext &context);
  // Flags the entry when the destination has an element of the kind with the row's name.
  virtual bool CheckElementName(TTable &ed, const TDrawRecordCollection &drawn, TPasteContext &context);
  virtual void ShowLinkedDevices() {}
  // Adds the protection links the element's data row (ed) holds to the window's collection.
  virtual void LoadProtectionLinks(TTable &ed, TProtLinkColl &links) {}
  // Adds the elements of childTypecode fitted at the connections of the element (key) to the
  // reference set.
  virtual void AddConnectionHits(THitCollection &hits, int32_t childTypecode, const THeaderCollection &headers,
                                 const TDrawRecordCollection &drawn, const TElementKeyRec &key) const {}
  virtual void RecalcLayout(TDrawElementRec &rec) {}
  // Whether a data sub-record type code belongs to this kind.
  virtual bool OwnsTypeTag(int32_t typecode) const { return false; }
  virtual int32_t GetStatusValue(TTable &ed) const { return 0; }
  // (symbol x, symbol y) to that plus the size, widened to the points of the point list.
  virtual QRect GetBoundingRect(const TDrawElementRec &rec) const;
  // Widens the diagram's extent (its right and bottom edges, exclusive) to take the element's
  // bounding rectangle in.
  virtual void GrowExtent(const TDrawElementRec &rec, QPoint &extent) const;
  // The symbol-body hotspot, placed for the line direction (0 centres it on its point).
  virtual void AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int direction,
                                 int block, THotspotCollection &hotspots) const;

  // The diagram point at which a protection link meets the element.
  virtual QPoint GetConnectionPoint(const TDrawElementRec &rec) const;

  // Drawing. Screen drawing combines every pixel with the canvas by exclusive-or, so drawing
  // the same element twice restores the canvas; printing draws opaque ink. selected marks a
  // selected element on screen, black asks for black ink in print.
  virtual void DrawLineArray(const TDrawElementRec &rec, const TElementHeaderRec &header, bool dashed,
                             const QPoint &origin, double zoom, QPainter &canvas);
  // The screen drawing of DrawLineArray in the colour, written straight into the canvas's image
  // where that gives the same pixels (XorLines.h); false, with nothing drawn, where the caller
  // must draw through the canvas. A kind that draws its line its own way answers false.
  virtual bool XorLineArray(const TDrawElementRec &rec, const TElementHeaderRec &header, bool dashed, int32_t colour,
                            const QPoint &origin, double zoom, QPainter &canvas);
  // The symbol drawn with vectors, for printing with vectors.
  virtual void DrawSymbol(const TConnectionBlockRec &block, int direction, const QPoint &origin,
                          const QPoint &endPoint, double zoom, QPainter &canvas, const TDrawElementRec &rec,
                          int variant) {}
  virtual void PrintDocMarker(const TDrawElementRec &rec, const TElementHeaderRec &header, bool black,
                              const QPoint &origin, double zoom, QPainter &canvas);
  virtual void DrawDocMarker(const TDrawElementRec &rec, const TElementHeaderRec &header, TRasterOp op,
                             const QImage &glyph, const QImage &marker, const QPoint &origin, double zoom,
                             QPainter &canvas);
  virtual void PrintElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool black, const QPoint &origin,
                            double zoom, QPainter &canvas) {}
  virtual void DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected,
                           const QPoint &origin, double zoom, QPainter &canvas);
  virtual void PrintIdentifierText(TDrawElementRec &rec, const TElementHeaderRec &header, bool black,
                                   const QPoint &origin, double zoom, QPainter &canvas);
  virtual void PrintIdentifierLabel(TDrawElementRec &rec, const TElementHeaderRec &header, bool black,
                                    const QPoint &origin, double zoom, QPainter &canvas);
  virtual void DrawIdentifierLabel(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected,
                                   const QPoint &origin, double zoom, QPainter &canvas);
  virtual void PrintSymbolImage(const TConnectionBlockRec &block, int direction, bool black,
                                const TElementHeaderRec &header, const QPoint &origin, const QPoint &endPoint,
                                double zoom, QPainter &canvas, const TDrawElementRec &rec);
  virtual void DrawSymbolImage(const TConnectionBlockRec &block, int direction, bool selected,
                               const TElementHeaderRec &header, const QPoint &origin, const QPoint &endPoint,
                               double zoom, QPainter &canvas, const TDrawElementRec &rec);
  // Result label 1, 2 or 3.
  virtual void DrawResultLabels(const TDrawElementRec &rec, const TElementHeaderRec &header, bool selected,
                                int label, const QPoint &origin, double zoom, QPainter &canvas);
  virtual void DrawSelectionCross(const TDrawElementRec &rec, const TElementHeaderRec &header,
                                  const QPoint &origin, double zoom, QPainter &canvas);

  // Hotspots, selection and the pop-up menu.
  virtual void PositionResultLabels(TDrawElementRec &rec);
  virtual void DrawExtraMarkers(const TDrawElementRec &rec, const TElementHeaderRec &header,
                                const TDrawRecordCollection &drawn, const THeaderCollection &headers,
                                const QPoint &origin, double zoom, QPainter &canvas) {}
  // Whether the selected point may be deleted.
  virtual bool IsInnerLinePoint(const TDrawElementRec &rec, const TElementKeyRec &selection,
                                const TDrawRecordCollection &drawn) const;
  virtual void SetIDHotspot(const TDrawElementRec &rec, const TElementHeaderRec &header,
                            THotspotCollection &hotspots);
  virtual void SetResultHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int label,
                                 THotspotCollection &hotspots);
  virtual void AddMarkerHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header,
                                 THotspotCollection &hotspots);
  virtual void RefreshHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header,
                               THotspotCollection &hotspots);
  virtual void DeleteLinePointHits(const TDrawElementRec &rec, THotspotCollection &hotspots);
  virtual void DeleteMarkerHotspots(const TDrawElementRec &rec, THotspotCollection &hotspots);
  // Fills the menu table; count is the running count of the entries "PopupItem" + n.
  virtual void BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count);
  virtual void DrawSymbolMarkers(const TConnectionBlockRec &block, int direction, const QPoint &origin,
                                 const QPoint &endPoint, double zoom, QPainter &canvas);

  // Moving. The editor snapshots the element on mouse-down, drags it on mouse-move and
  // finishes the move, or restores the snapshot, on mouse-up. key names the element and the
  // hotspot kind dragged; false refuses the drag.
  virtual bool SnapshotForMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                               const TElementKeyRec &key, THotspotCollection &hotspots);
  virtual void DragElement(TDrawElementRec &rec, const TElementHeaderRec &header, const TCanvasView *overview,
                           const QPoint &origin, double zoom, QPainter &canvas, int dx, int dy,
                           const TMoveEntryRec &entry);
  // Keeps the dragged item at non-negative coordinates.
  virtual void ClampMoveOffset(const TDrawElementRec &rec, int &dx, int &dy, const TMoveEntryRec &entry) const;
  // False refuses the drop ("Cannot finish move yet."); the editor then restores the snapshot.
  virtual bool FinishMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                          TMoveEntryRec &entry, TMoveDrop &drop, THotspotCollection &hotspots);
  virtual void RestoreSnapshot(TDrawRecordCollection &drawn, THeaderCollection &headers, const TMoveEntryRec &entry,
                               THotspotCollection &hotspots);
  // Whether the hotspot kind of the element may be dragged.
  virtual bool MoveAllowed(const TDrawElementRec &rec, int32_t kind, const TDrawRecordCollection &drawn) const;

  // Placing. The new element's records stay with the handler until the network takes them
  // over (TakeNewDrawRecord, TakeNewHeader); its rows are written by the network's save.
  virtual TElementLinkRec *NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click);
  virtual void DragNewElement(TElementLinkRec &link, int dx, int dy, const TCanvasView *overview,
                              const QPoint &origin, double zoom, QPainter &canvas);
  // The name given to a placed element; ed holds its data row where a kind reads it again.
  virtual void Rename(TElementLinkRec &link, const QString &name, TTable &ed, THotspotCollection &hotspots);
  // Result label 1 at the start or 2 at the end of the point list.
  virtual void PositionLineResultLabel(TDrawElementRec &rec, int label);
  virtual void CheckResultLabelPosition(TDrawElementRec &rec);

  // Block move, scaling and line points.
  virtual void Frame_Move(TDrawRecordCollection &drawn, THeaderCollection &headers, const TElementKeyRec &key,
                          const QPoint &offset, THotspotCollection &hotspots);
  virtual void ScaleElement(TDrawElementRec &rec, THeaderCollection &headers, THotspotCollection &hotspots,
                            double fx, double fy);
  // Adds a point beside the selected point (key's hotspot kind); raises EElement when the
  // point list cannot take it, leaving the list unchanged.
  virtual void AddLineSegment(TDrawElementRec &rec, const TElementKeyRec &key, TTable &gr,
                              THotspotCollection &hotspots, const TDrawRecordCollection &drawn);
  // Puts point at index of the point list; raises EElement at the segment limit.
  virtual void InsertLinePoint(TDrawElementRec &rec, const QPoint &point, TTable &gr, int index, int32_t kind,
                               THotspotCollection &hotspots, const TDrawRecordCollection &drawn);
  // Removes the point of hotspot kind.
  virtual void DeleteLinePoint(TDrawElementRec &rec, const TElementHeaderRec &header, TTable &gr, int32_t kind,
                               THotspotCollection &hotspots);

  // Writes the point list into the element's one graphics row.
  void SaveLineArray(TTable &gr, const TDrawElementRec &rec);
  void DeleteHotspots(const TElementKeyRec &key, THotspotCollection &hotspots) const;

  // Drawing building blocks of the handlers.
  void PrintResultLabels(const TDrawElementRec &rec, const TElementHeaderRec &header, TRasterOp op, bool black,
                         int label, const QPoint &origin, double zoom, QPainter &canvas);
  void DrawWithstandSymbol(const TDrawElementRec &rec, const TElementHeaderRec &header, TRasterOp op,
                           const QImage &image, const QPoint &origin, double zoom, QPainter &canvas);
  void DrawMarkerSymbol(const TDrawElementRec &rec, const TElementHeaderRec &header, const TConnectionBlockRec &block,
                        const QPoint &origin, double zoom, QPainter &canvas);
  void DrawCross(const TDrawElementRec &rec, const TElementHeaderRec &header, const TConnectionBlockRec &block,
                 bool black, const QPoint &origin, double zoom, QPainter &canvas);
  void DrawSymbolBox(const TConnectionBlockRec &block, int direction, bool selected, const TElementHeaderRec &header,
                     const QPoint &origin, const QPoint &endPoint, double zoom, QPainter &canvas);
  void PrintSymbolBox(const TConnectionBlockRec &block, int direction, bool black, const TElementHeaderRec &header,
                      const QPoint &origin, const QPoint &endPoint, double zoom, QPainter &canvas);
  // An arrowhead at end 1 or 2 of the point list; marker 1 points into the element, 255 out.
  void DrawDirectionArrow(uint8_t marker, int end, const QPoint &origin, double zoom, QPainter &canvas,
                          const TDrawElementRec &rec);
  // Adds a crossing for every segment that leaves the page rectangle.
  void OnPrintPage(const TDrawElementRec &rec, const THeaderCollection &headers, int page,
                   std::vector<TPageCrossingRec> &crossings, const QRect &pageRect);
  // The 7 by 7 selection marker centred on a diagram point.
  void DrawLineMarker(const QPoint &point, const QPoint &origin, double zoom, QPainter &canvas);
  // Markers on every point of the element's point list and its extra markers.
  void Select(const TElementKeyRec *key, const TDrawRecordCollection &drawn, const QPoint &origin, double zoom,
              QPainter &canvas, const THeaderCollection &headers);
  // A new element's first drag shows it; every later one first erases it where it was.
  void EraseBeforeDrag(TElementLinkRec &link, const TCanvasView *overview, const QPoint &origin, double zoom,
                       QPainter &canvas);
  // A protection link being drawn from the element follows the mouse as a rubber band.
  void DragProtectionLink(TElementLinkRec &link, int dx, int dy, const TCanvasView *overview, const QPoint &origin,
                          double zoom, QPainter &canvas);
  // The element drawn on the canvas and, when given, on the overview window.
  void DrawOnBoth(TDrawElementRec &rec, const TElementHeaderRec &header, const TCanvasView *overview,
                  const QPoint &origin, double zoom, QPainter &canvas);
  void AddResultHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, THotspotCollection &hotspots);
  // After an end point was dragged: snaps it and moves the devices attached at that end along.
  void MoveAttachedDevices(TDrawElementRec &rec, TDrawRecordCollection &drawn, TMoveCollection &moves,
                           const TMoveEntryRec &entry);
  // "Switch In/Out", "Insert Point" and "Delete Point" for the selection.
  void AddLinePointMenuItems(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count);
  std::unique_ptr<TDrawElementRec> TakeNewDrawRecord();
  std::unique_ptr<TElementHeaderRec> TakeNewHeader();

  const QImage &DocMarkerPrintImage() const;
  const QImage &WithstandPrintImage() const;
  // The marker glyphs: black or red on white for print, inverse of the background for screen.
  const QImage &BlackGlyph() const;
  const QImage &RedGlyph() const;
  const QImage &InverseGlyph() const;
  const QImage &SelectionMarker() const;

protected:
  void SetLibraryKeyCount(int32_t count) { FLibraryKeyCount = count; }
  // The rows of a deletion: the live rows are marked deleted (RECTYPE -1) with markControl or,
  // where a deleted row of the key exists already, removed; retireRemaining then gives that
  // deleted row CONTROL -1. False when the live rows are missing; a failure names the step.
  Result<bool> RetireRows(const TElementKeyRec &key, TTable &ed, TTable &gr, int32_t markControl,
                          bool retireRemaining);
  // What RetireRows gave, a failure raised as the deletion's error.
  bool RetiredOrRaise(const TElementKeyRec &key, const Result<bool> &retired) const;
  // Drops the element's header, drawn record and hotspots.
  void DropRecords(const TElementKeyRec &key, THeaderCollection &headers, TDrawRecordCollection &drawn,
                   THotspotCollection &hotspots) const;
  QString DeleteErrorText(const TElementKeyRec &key, const TStepFailure &failure) const;
  // The steps of a paste that differ by kind: the new data row (in edit state) before it is
  // posted, the sub-records after, and the links once the new rows are in place.
  virtual void PreparePastedRow(TTable &destEd) {}
  virtual bool PasteSubRecords(TTable &sourceEd, TTable &destEd, TPasteContext &context);
  virtual bool LinkPastedElement(TTable &destEd) { return true; }
  // Dashed lines of the kind.
  TSpecialLineDraw FLineDraw;
  // The move entry of the element with copies of its records, or the one the moves hold.
  static TMoveEntryRec *HoldMoveEntry(TMoveCollection &moves, const TDrawRecordCollection &drawn,
                                      const THeaderCollection &headers, const TDrawElementRec &rec, int32_t kind);
  // The coordinate check of loading: a negative value is repaired and reported.
  void CheckCoordinate(TDrawElementRec &rec, const QString &name, int32_t &value) const;
  // The screen image of a decoration symbol over the current background colour.
  QImage ScreenSymbolImage(int32_t symbolId) const;
  // The print image (Bitmap2) of a decoration symbol.
  QImage SymbolPrintImage(int32_t symbolId) const;

  // The common columns of the data and graphics rows into a new drawn record.
  void ReadDrawRecord(TDrawElementRec &rec, TTable &ed, TTable &gr);

  // Whether the stored segment count fits a point list; a count that does not is reported.
  bool AcceptsLineSections(TTable &ed, TTable &gr) const;

private:
  int32_t FTypecode;
  int32_t FLibraryKeyCount = 0;
  QString FKindName;
  int FSymbolBlockCount;
  std::array<TConnectionBlockRec, MaxSymbolBlocks> FSymbolBlocks;
  std::unique_ptr<QImage> FDocMarkerImage, FDocMarkerPrintImage, FMarkerSymbolImage, FWithstandImage,
      FWithstandPrintImage, FBlackGlyph, FRedGlyph, FInverseGlyph, FSelectionMarker;
  // The records of the element being placed, until the network takes them over.
  std::unique_ptr<TDrawElementRec> FNewDrawRec;
  std::unique_ptr<TElementHeaderRec> FNewHeader;
};

// Point list hotspots of a record: the end points reach along their segment, inner points are
// 10 by 10 boxes.
void AddLinePointHotspots(const TDrawElementRec &rec, THotspotCollection &hotspots);
// Removes the hotspots of result labels 1 to 3 (the editor does when results are hidden).
void RemoveResultHotspots(const TDrawElementRec &rec, THotspotCollection &hotspots);
// Direction code of the segment ending at point k: 1 down, 2 left, 3 up, 4 right; 0 for k = 0.
int GetDirection(const TPointList &points, int k);
// Aligns nearly vertical and nearly horizontal segments of points s to last; two-ended lines
// are aligned from both ends towards the middle. Nothing while grid snapping is on.
void StraightenLine(TPointList &points, int last, bool twoEnded, int start);
// Puts point index of the record onto the body of the busbar, on the side of its neighbour.
void SnapPointToBusbar(TDrawElementRec &rec, int index, const TDrawElementRec &busbar);
// Adds an enabled, visible entry after the count-th, while the table has room.
void AppendMenuEntry(TPopupMenuTable &table, int &count, const QString &caption, const std::function<void()> &handler);
// The "&Protection Links" submenu of switches and protection devices.
void AddProtectionLinkMenu(TPopupMenuTable &table, const TPopupMenuWindow &window);
