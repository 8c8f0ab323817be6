#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QImage;

// The in-memory records of the elements of an open diagram. Coordinates are diagram units.
// Every record starts zero-filled, as the handlers expect of a new one.

// A point list has at most 50 segments, so it holds at most 51 points.
constexpr int MaxLineSections = 50;
using TPointList = std::array<QPoint, MaxLineSections + 1>;

// The most characters of a diagram text and of the short name kept in a drawn record.
constexpr int MaxDrawTextLength = 160;
constexpr int DrawNameLength = 12;
// A new element's symbol starts this wide and high.
constexpr int32_t NewElementSymbolSize = 48;

// Hotspot kinds. Point k of a point list is kind k + 1; segment k is SegmentHotspotBase + k.
// The markers and decorations beside an element (the handlers' own too) are the kinds from
// FirstMarkerHotspot up to SegmentHotspotBase.
constexpr int32_t hkSymbol = 0;
constexpr int32_t hkIdentifierLabel = 100;
constexpr int32_t hkResultLabel1 = 201; // 202, 203 for labels 2 and 3
constexpr int32_t FirstMarkerHotspot = 301;
constexpr int32_t hkDocumentMarker = 301;
constexpr int32_t hkNetworkKey = 302;
constexpr int32_t hkAvrSymbol = 303;
constexpr int32_t hkGovernorSymbol = 304;
constexpr int32_t hkMechanicalLoadSymbol = 307;
constexpr int32_t hkWithstandSymbol = 309;
constexpr int32_t SegmentHotspotBase = 400;

// Display flags of an element header.
constexpr uint8_t dfOverloaded = 1;
constexpr uint8_t dfFlashElement = 2;
constexpr uint8_t dfFlashResults = 4;
constexpr uint8_t dfGreyedOut = 8;
constexpr uint8_t dfCross = 16;
constexpr uint8_t dfMarker = 32;

// The look of a diagram text: its record type (1 the network's, 2 a data state's, 3 a study's),
// font (name of at most TextFontNameLength characters, size in points, style mask), text and
// background colours (FillColourNotSet: none) and rotation in degrees counterclockwise.
constexpr int TextFontNameLength = 40;
struct TTextAttributes {
  int32_t RecType = 0;
  QString FontName;
  int32_t Size = 0;
  int32_t Style = 0;
  int32_t Colour = 0;
  int32_t BgColour = 0;
  int32_t Rotation = 0;
};

// One element's drawn record in the network's collection, ordered by (type code, sequence
// number). A diagram text (type code 128) uses the fields from SymbolX on in a form of its own.
struct TDrawElementRec {
  int32_t Typecode = 0;
  int32_t SeqNo = 0;
  // The element's variant as its handler reads it.
  int32_t Subtype = 0;
  // A second variant value (22 marks a controlled shunt).
  int32_t ModelKind = 0;
  // GR DocListState, -1 when null; above 0 the element has a document list.
  int32_t DocListState = 0;
  // Direction code of the last segment: 1 down, 2 left, 3 up, 4 right, 0 none.
  uint8_t Orientation = 0;
  // The graphics save writes only changed records.
  uint8_t Changed = 0;
  uint8_t Withstand = 0;
  int32_t Spare = 0;
  // Elements drawn as a line from a busbar have a point list; others have none.
  std::optional<TPointList> PointList;
  // Per kind: the symbol segment of branches that carry their symbol on the line, the core
  // construction of a transformer, the status value of a protection device.
  int32_t SymbolSegment = 0;
  uint8_t AvrFlag = 0;
  uint8_t GovernorFlag = 0;
  // Only a diagram text has one, of at most MaxDrawTextLength characters.
  std::optional<QString> Text;
  // A diagram text's look; Width and Height are then its measured size at zoom 1.
  TTextAttributes TextAttr;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t SymbolX = 0;
  int32_t SymbolY = 0;
  // ELEMENT_NAME cut to DrawNameLength characters.
  QString Name;
  int32_t IdX = 0;
  int32_t IdY = 0;
  // The identifier text's size in pixels at the label font, filled when it is drawn.
  int32_t IdTextWidth = 0;
  int32_t IdTextHeight = 0;
  int32_t ParentTypecode = 0;
  int32_t ParentSeqNo = 0;
  int32_t Busbar1 = 0;
  int32_t Busbar2 = 0;
  // Segments of the point list (GR LINESECTIONS); the list holds LineSections + 1 points.
  int32_t LineSections = 0;
  uint8_t WindingCount = 0;
  // A winding's circle relative to its transformer.
  int32_t WindingOffsetX = 0;
  int32_t WindingOffsetY = 0;
  // Result labels 1 to 3; a label's position counts as set when its x or y is above 0.
  std::array<int32_t, 3> ResX{};
  std::array<int32_t, 3> ResY{};

  bool ResultLabelSet(int label) const { return ResX[label - 1] > 0 || ResY[label - 1] > 0; }
};

// One element's display state in a diagram window's header collection, ordered by (type
// code, sequence number). A diagram text uses it in a form of its own.
struct TElementHeaderRec {
  int32_t Typecode = 0;
  int32_t SeqNo = 0;
  int32_t Subtype = 0;
  // Selects the handler's symbol block.
  int32_t SymbolVariant = 0;
  // Set for an element that has data but no graphics row.
  uint8_t SymbolHidden = 0;
  uint8_t ResultsHidden = 0;
  uint8_t IdentifierHidden = 0;
  // Machines: mechanical load, AVR and governor symbols.
  uint8_t AdditionalSymbolsShown = 0;
  uint8_t DocMarkerShown = 0;
  uint8_t WithstandSymbolShown = 0;
  // dfOverloaded, dfFlashElement, ... combined.
  uint8_t DisplayFlags = 0;
  uint8_t ProtectionByte1 = 0;
  // Kind-specific values of protection devices, among them the arrow index.
  int32_t ArrowIndex = 0;
  std::array<int32_t, 3> ProtectionValues{};
  // RGB line colour, taken from the first busbar's header.
  int32_t Colour = 0;
  // At the first and the last end of the point list: 0 none, 1 or 255 an arrowhead.
  uint8_t DirectionFirst = 0;
  uint8_t DirectionLast = 0;
  uint8_t DashedConnection = 0;
  uint8_t Controlled = 0;
  // Generators: 0 none, 1 solidly earthed, 2 through an impedance.
  int32_t NeutralEarthing = 0;
  uint8_t ResultLineCount = 0;
  // The style of result label 3; labels 1 and 2 keep theirs in DirectionFirst and DirectionLast,
  // whose arrowheads are how those labels' styles are drawn. A clearing leaves it as it is.
  uint8_t ThirdLabelStyle = 0;
  // The stacking byte of protection devices.
  uint8_t ProtectionByte2 = 0;
  // A diagram text's own values: its record type; the data state of state and study texts;
  // the study type, run and stage of a study text.
  int32_t TextRecType = 0, TextStateId = 0, TextStudyType = 0, TextStudySeq = 0, TextStudyStage = 0;
  // Result texts of labels 1 to 3, each possibly absent.
  std::array<std::optional<QStringList>, 3> ResultTexts;
};

// A new element while it is being placed.
struct TElementLinkRec {
  int32_t Typecode = 0;
  int32_t SeqNo = 0;
  int32_t Subtype = 0;
  TDrawElementRec *DrawRec = nullptr;
  TElementHeaderRec *Header = nullptr;
  // -1 until the element has been drawn once, then 0.
  int32_t DragState = 0;
  // One-busbar elements: 0 until connected to a busbar, then 3.
  int32_t PlacementStage = 0;
  std::array<int32_t, 4> BranchValues{};
  // A protection link being drawn (subtype ProtLinkSubtype): 1 when it adds a link, -1 when it
  // removes one; it runs from the element's connection point to the mouse.
  int32_t LinkDirection = 0;
  QPoint LinkStart, LinkCurrent;
};

// The subtype of an add-collection entry that is a protection link being drawn, and the move
// kind of its drag.
constexpr int32_t ProtLinkSubtype = 300;

// Names an element and the part of it that was hit.
struct TElementKeyRec {
  int32_t Typecode = 0;
  int32_t SeqNo = 0;
  int32_t Subtype = 0;
  int32_t HotspotKind = 0;
  friend bool operator==(const TElementKeyRec &, const TElementKeyRec &) = default;
};

struct THotspotRec {
  int32_t Typecode = 0;
  int32_t SeqNo = 0;
  int32_t Kind = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  friend bool operator==(const THotspotRec &, const THotspotRec &) = default;
};

// One element in the move collection of a drag, with full copies to restore from.
struct TMoveEntryRec {
  int32_t Typecode = 0;
  int32_t SeqNo = 0;
  int32_t DrawIndex = 0;
  int32_t HeaderIndex = 0;
  int32_t HotspotKind = 0;
  std::unique_ptr<TDrawElementRec> DrawCopy;
  std::unique_ptr<TElementHeaderRec> HeaderCopy;
  // 0 the element; 100 the identifier label only; for lines and cables 1 or 2 when a switch at
  // the first or last end moves with the line.
  int32_t MoveMode = 0;
};

// One symbol variant of a handler. Images 1 to 4 are for the line directions 1 to 4; image 1
// alone when the symbol does not rotate. An attach offset runs from the end point of the line
// to the symbol's top-left corner when the line arrives from that direction.
struct TConnectionBlockRec {
  std::array<std::shared_ptr<const QImage>, 4> Images;
  std::array<int32_t, 4> AttachX{};
  std::array<int32_t, 4> AttachY{};
  int32_t Rotation = 0;
  uint8_t WipeLine = 0;
  int32_t BitmapWidth = 0;
  int32_t BitmapHeight = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  QRect Rect;
  // A black work image of the block's size.
  std::shared_ptr<QImage> WorkImage;
};

// One item of an element's pop-up menu table (PopupMenuEntries of them).
struct TPopupMenuEntry {
  QString Caption;
  uint8_t Enabled = 0;
  uint8_t Visible = 0;
  std::function<void()> Handler;
};
constexpr int PopupMenuEntries = 58;

// Flags of a renumber entry of a block paste.
constexpr int32_t rfNameExists = 1;
constexpr int32_t rfBusbarNameExists = 4;
constexpr int32_t rfLibraryKeysMissing = 8;

struct TRenumberEntry {
  int32_t Typecode = 0;
  int32_t OldSeqNo = 0;
  int32_t NewSeqNo = 0;
  int32_t Flags = 0;
};

// A library key that a pasted element uses.
struct TLibKeyUseRec {
  int32_t Typecode = 0;
  int32_t StatusValue = 0;
  // The high and the low 16 bits of the key code.
  int32_t KeyId = 0;
  int32_t KeyVersion = 0;
  QString KeyName;
};

// Where a segment leaves a printed page; Side 1 top, 2 right, 3 bottom, 4 left.
struct TPageCrossingRec {
  int32_t Typecode = 0;
  int32_t SeqNo = 0;
  int32_t PointIndex = 0;
  int32_t Colour = 0;
  int32_t X = 0;
  int32_t Y = 0;
  uint8_t Side = 0;
  uint8_t Page = 0;
};
