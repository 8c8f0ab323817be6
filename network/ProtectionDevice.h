#pragma once

#include "network/Element_3.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

class TProtLinkColl;

// The handler of protection devices: relays, fuses, breakers with their own release, reclosers,
// moulded case and miniature breakers, and the trip units of a circuit breaker. A device sits at
// one end of its parent next to that end's busbar; up to ten share a place, where the first is
// drawn with the group symbol and a label naming them all and the rest are stacked behind it.
//
// Header fields with a meaning of their own here: ProtectionByte2 is the stacking byte (0 for
// the first device of a place), ProtectionByte1 the largest document state of the place,
// DirectionFirst the device's direction, DirectionLast the place's number of directional
// devices, ArrowIndex the device's arrow; the three result texts of the first device hold the
// label: names, arrow glyphs and two-character state strings. Like a switch it hangs in its
// parent's chain and is pasted with it, so it shares the attached-element base.
class TProtectionDevice : public TElement_3 {
public:
  static constexpr int BlockCount = 8;
  static constexpr int32_t GroupVariant = 6;
  static constexpr int MaxDevicesAtPlace = 10;
  static constexpr int MaxLinks = 10;
  // The links blob: ten (type code, sequence number) pairs, or the older ten switch numbers.
  static constexpr int LinkBlobSize = 80;
  static constexpr int SwitchLinkBlobSize = 40;

  explicit TProtectionDevice(int32_t typecode);

  // Set while a device is placed on its parent: the devices at its place and the point where
  // the parent's line must end to meet the device.
  int32_t DeviceCount = 0;
  QPoint JoinPoint;

  static bool IsRelaySubclass(int32_t subclass);
  // The symbol block of a device subclass.
  static int32_t SymbolIndex(int32_t subclass);
  // The subclass a new device of the addition toolbar's subtype (0 to 7) gets; -1 for the group
  // and for a subtype outside 0 to 7.
  static int32_t SubclassOfToolbarSubtype(int32_t subtype);
  // The arrow (0 none, 1 up, 2 down, 3 left, 4 right) of a device of the direction (0, 1 or 2)
  // at a place whose first device has the orientation.
  static int32_t ArrowIndexOf(int32_t direction, int orientation);
  static QString ArrowGlyph(int32_t arrowIndex);
  // "1"/"0" for the status, then the document state shown ("1", "2") or "0".
  static QString StateString(int32_t status, bool docMarkerShown, int32_t docListState);
  // The colour of a label line: black ink, grey for a device out of its normal state while that
  // is highlighted, else the header colour.
  static int32_t LabelLineColour(const QString &state, int32_t headerColour, bool black);

  using TLinkList = std::vector<std::pair<int32_t, int32_t>>;
  // The (type code, sequence number) links a blob holds: the 80-byte pairs, the 40-byte switch
  // numbers as switch links; a blob of any other size holds none.
  static TLinkList ReadLinks(const QByteArray &blob);
  // The 80-byte blob of up to ten links, the rest zero.
  static QByteArray PackLinks(const TLinkList &links);

  void ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) override;
  bool LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                   TDrawRecordCollection &drawn, THotspotCollection &hotspots) override;
  // A relay's links, not shown; a blob of a size no form has is traced and gives none.
  void LoadProtectionLinks(TTable &ed, TProtLinkColl &links) override;
  void PositionResultLabels(TDrawElementRec &rec) override {}
  void CheckResultLabelPosition(TDrawElementRec &rec) override {}
  void RecalcLayout(TDrawElementRec &rec) override;
  bool CheckElementName(TTable &ed, const TDrawRecordCollection &drawn, TPasteContext &context) override;
  int32_t GetSubtype(const TDrawElementRec &rec) const override { return rec.ModelKind; }

  // The group of the place of the device (key): arrows, label lists, group symbol, maximum
  // document state and the first device's hotspots.
  // Without hotspots only the records change.
  void ShowLinkedDevices(const TElementKeyRec &key, THeaderCollection &headers, const TDrawRecordCollection &drawn,
                         THotspotCollection *hotspots);
  // After the data row (in ed) was edited: the name, direction and status again, and the group.
  void AfterEdit(TTable &ed, TTable &gr, const TElementKeyRec &key, bool &redraw, const QString &newName,
                 THeaderCollection &headers, TDrawRecordCollection &drawn) override;
  // Only the label is dragged; the parent places the symbol.
  bool SnapshotForMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                       const TElementKeyRec &key, THotspotCollection &hotspots) override;
  // The arrow of every device at the place and the directional count of its first device.
  static void RecalcArrows(int32_t parentTypecode, int32_t parentSeqNo, int32_t busbar, THeaderCollection &headers,
                           const TDrawRecordCollection &drawn);

  // Deleting: the rows as the device's own CONTROL asks, then its records; the devices left at
  // the place are stacked again and their group rebuilt, and the links given leave with it.
  bool DeleteRecords(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                     TDrawRecordCollection &drawn, THotspotCollection &hotspots) override;
  bool DeleteRecords(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                     TDrawRecordCollection &drawn, THotspotCollection &hotspots, TProtLinkColl *links);

  // Pasting: busbars and parent, then the links remapped to the pasted elements and packed.
  bool RemapBusbars(TTable &ed, TPasteContext &context) override;

  // Hotspots.
  void AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int direction, int block,
                         THotspotCollection &hotspots) const override;
  void AddMarkerHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header,
                         THotspotCollection &hotspots) override {}
  void DeleteMarkerHotspots(const TDrawElementRec &rec, THotspotCollection &hotspots) override {}
  // The label hotspot of the first device of a place (label 0 or 1, with a names list).
  void SetResultHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int label,
                         THotspotCollection &hotspots) override;
  void RefreshHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header,
                       THotspotCollection &hotspots) override;
  QPoint GetDrawOffset(const TDrawElementRec &rec, const TConnectionBlockRec &block) const override;
  QPoint GetSecondDrawOffset(const TDrawElementRec &rec, const TConnectionBlockRec &block) const override;
  QPoint GetConnectionPoint(const TDrawElementRec &rec) const override;
  bool MoveAllowed(const TDrawElementRec &rec, int32_t kind, const TDrawRecordCollection &drawn) const override {
    return kind == hkIdentifierLabel;
  }

  // Drawing.
  void DrawSymbol(const TConnectionBlockRec &block, int direction, const QPoint &origin, const QPoint &endPoint,
                  double zoom, QPainter &canvas, const TDrawElementRec &rec, int variant) override;
  void PrintElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool black, const QPoint &origin,
                    double zoom, QPainter &canvas) override;
  void DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, const QPoint &origin,
                   double zoom, QPainter &canvas) override;
  void DrawIdentifierLabel(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected,
                           const QPoint &origin, double zoom, QPainter &canvas) override;
  void PrintIdentifierLabel(TDrawElementRec &rec, const TElementHeaderRec &header, bool black,
                            const QPoint &origin, double zoom, QPainter &canvas) override;
  void PrintIdentifierText(TDrawElementRec &rec, const TElementHeaderRec &header, bool black,
                           const QPoint &origin, double zoom, QPainter &canvas) override;
  void DrawDocMarker(const TDrawElementRec &rec, const TElementHeaderRec &header, TRasterOp op, const QImage &glyph,
                     const QImage &marker, const QPoint &origin, double zoom, QPainter &canvas) override;
  void DrawSelectionCross(const TDrawElementRec &rec, const TElementHeaderRec &header, const QPoint &origin,
                          double zoom, QPainter &canvas) override;
  void DrawExtraMarkers(const TDrawElementRec &rec, const TElementHeaderRec &header, const TDrawRecordCollection &drawn,
                        const THeaderCollection &headers, const QPoint &origin, double zoom, QPainter &canvas) override;
  // The base menu without results, and the protection-link entries: a relay's "&Delete" only
  // while it has links, no link entries for other devices.
  void BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count) override;
  // A protection link being drawn from the device follows the mouse as a rubber band.
  void DragNewElement(TElementLinkRec &link, int dx, int dy, const TCanvasView *overview, const QPoint &origin,
                      double zoom, QPainter &canvas) override;
  // After the label was dragged: the device takes its parent's colour again.
  bool FinishMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                  TMoveEntryRec &entry, TMoveDrop &drop, THotspotCollection &hotspots) override;

  // Placing. A new device of the toolbar's subtype.
  TElementLinkRec *NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click) override;
  // The busbar of the place the click names: the clicked end of a branch, a winding or a
  // one-busbar element, the place of a clicked switch or device, an end of a bus section's line.
  // A place holding ten shown devices already is refused with a message.
  bool GetConnectedBusbar(const TDrawRecordCollection &drawn, int32_t &busbar,
                          const TElementKeyRec &selection) const override;
  bool GetConnectedBusbar(const TDrawRecordCollection &drawn, const THeaderCollection *headers, int32_t &busbar,
                          const TElementKeyRec &selection) const;
  bool AcceptDrop(TElementLinkRec &link, TPlacingClick &click) override;
  // The network's repositioning pass and the naming of a new device: placed at its parent's
  // end, then the parent's line joined to it.
  void OnRenamed(TElementLinkRec &link, TDrawRecordCollection &drawn, int mode, THeaderCollection &headers) override;
  void RenameDependents(TElementLinkRec &link, TDrawRecordCollection &drawn, THotspotCollection &hotspots,
                        THeaderCollection &headers) override;
  // Puts the device at its parent's end (mode 0 when it is named; 2 leaves DeviceCount at 2).
  void PlaceOnParent(TDrawElementRec &rec, TElementHeaderRec &header, TDrawRecordCollection &drawn,
                     THeaderCollection &headers, int mode);
  // Ends the parent's line at the join point, while the device is alone at a place without a
  // switch and the line does not end there already.
  void JoinParentLine(const TDrawElementRec &rec, TDrawElementRec &parent, const TDrawRecordCollection &drawn,
                      const THeaderCollection &headers, THotspotCollection &hotspots);
  // Names a placed device: puts it on its place, joins the parent's line, reads its direction and
  // status from its row in ed and rebuilds the group. The network takes over its records here
  // when it has not yet.
  void NameDevice(TElementLinkRec &link, const QString &name, TTable &ed, TDrawRecordCollection &drawn,
                  THeaderCollection &headers, THotspotCollection &hotspots);
  void SetBusbarField(const TElementKeyRec &key, TTable &ed, int n, int32_t seqNo) override;

private:
  const TConnectionBlockRec &BlockOf(int32_t variant) const;
  // The D marker of a place with directional devices.
  void DrawDirectionalMarker(const TDrawElementRec &rec, const TElementHeaderRec &header, bool print, bool black,
                             const QPoint &origin, double zoom, QPainter &canvas);
  // The label of a place: document markers, arrows and names.
  void DrawGroupLabel(const TDrawElementRec &rec, const TElementHeaderRec &header, bool print, bool black,
                      const QPoint &origin, double zoom, QPainter &canvas);
  // The x of the arrow column relative to the label, in diagram units.
  int ArrowColumnOffset(const TElementHeaderRec &header) const;
  // The devices at the place of rec are numbered 0, 1, 2 ... again; one alone takes its own
  // symbol back.
  void Restack(int32_t parentTypecode, int32_t parentSeqNo, int32_t busbar, THeaderCollection &headers,
               const TDrawRecordCollection &drawn, THotspotCollection &hotspots);
  // Whether the device of the header is drawn at the zoom: shown, first at its place.
  static bool IsDrawn(const TElementHeaderRec &header, double zoom);
};

// Every place's group built again from its first device (stacking byte 0); a device whose
// symbol is hidden leaves its place as it is.
void UpdateProtectionGroups(THeaderCollection &headers, const TDrawRecordCollection &drawn,
                            THotspotCollection &hotspots);
