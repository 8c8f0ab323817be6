/*
 * Holds what the element kinds share: reading an element from its data row (ed) and graphics row
 * (gr), preparing symbol images, placing mouse hotspots, writing the graphics back and deleting.
 * LoadElement turns a pair of rows into a header, a draw record and hotspots, kept in three
 * collections under the same typecode and sequence number. The images and symbol blocks come from
 * the symbol table and are filled by Initialise, which has to run before hotspots are built from
 * the blocks. Deleting works on the tables first and removes the entries in memory only when that
 * has succeeded.
 */
#include "network/Element.h"

#include "foundation/StepRunner.h"
#include "network/ElementDraw.h"
#include "network/Elements.h"
#include "network/Network.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/core/HotspotCollection.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/Transaction.h"

#include <QImage>
#include <QPainter>
#include <QVariant>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr int KindNameLength = 24;
constexpr int32_t DocMarkerSymbol = 131;
constexpr int32_t MarkerSymbol = 132;
constexpr int32_t WithstandSymbol = 10002;

// Kinds that keep no point list.
bool HasNoPointList(int32_t typecode) {
  // LoadLineArray leaves PointList unset for these kinds, and the check and the saving of the line
  // fields pass over them; all these places have to agree.
  return typecode == tcTransformer || typecode == tcTapChanger || typecode == tcSwitch ||
         typecode == tcProtectionDevice;
}

// A Windows colour value (red in the low byte) as a Qt colour value.
QRgb RgbOf(int32_t colour) {
  // For example 0xFF8000 has red 0x00, green 0x80 and blue 0xFF.
  return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Bytes that Qt cannot read as an image give a null image, not an exception.
QImage ImageFromBlob(const QByteArray &bytes) {
  QImage image;
  image.loadFromData(bytes);
  return image;
}

// The colour depth a stored bitmap declares (the info header's bit count).
int StoredBitCount(const QByteArray &bytes) {
  // The bit count takes up bytes 28 and 29, hence the minimum of 30 bytes; 0 stands for data that
  // is too short or not a bitmap.
  if (bytes.size() < 30 || !bytes.startsWith("BM"))
    return 0;
  return qFromLittleEndian<quint16>(bytes.constData() + 28);
}

// Moves the symbol table to the row found, and callers read their fields from that current row, so
// nothing may move the table between this call and those reads.
bool FindSymbolRow(int32_t id, int32_t variant) {
  return SymbolTable().FindKey({id, variant, 0});
}

// Stores x then y for the points 0 to LineSections, one point more than there are segments: 2
// segments give 3 points. LoadLineArray expects the same layout of 8 bytes a point. The caller
// makes sure that PointList is set.
QByteArray PointListBytes(const TDrawElementRec &rec) {
  QByteArray blob;
  int offset = 0;
  for (int k = 0; k <= rec.LineSections; ++k) {
    offset += WriteIntegerToBlob(blob, (*rec.PointList)[size_t(k)].x(), offset);
    offset += WriteIntegerToBlob(blob, (*rec.PointList)[size_t(k)].y(), offset);
  }
  return blob;
}

// Turns a stored "shown" field into a "hidden" byte; nullMeans is the shown value a null stands
// for. A null ID_SHOWN, read with false, hides the identifier, while a null RESULT_SHOWN, read
// with true, leaves the results visible.
uint8_t Negated(const TField &f, bool nullMeans) { return (f.IsNull() ? nullMeans : f.AsBoolean()) ? 0 : 1; }

uint8_t ShownOrNull(const TField &f) { return (f.IsNull() || f.AsBoolean()) ? 1 : 0; }

// The fields every kind's load reads of its graphics and element rows, found once per table.
const char *const DrawGraphicsFields[] = {"TYPECODE",   "SEQNO",      "XCOORD",     "YCOORD",    "IDXCOORD",
                                          "IDYCOORD",   "RESXCOORD",  "RES2XCOORD", "RES3XCOORD", "RESYCOORD",
                                          "RES2YCOORD", "RES3YCOORD", "DocListState"};
// Each enumerator is the index of its name in the array above it, as grResX is 6 and names
// RESXCOORD, so a field added to one has to be added at the same place in the other. This holds
// for the three pairs below as well.
enum { grTypecode, grSeqNo, grX, grY, grIdX, grIdY, grResX, grRes2X, grRes3X, grResY, grRes2Y, grRes3Y, grDocListState };
const char *const DrawElementFields[] = {"ELEMENT_NAME", "PARENTTC", "PARENTSEQ", "BUSBAR1", "BUSBAR2"};
enum { edName, edParentTc, edParentSeq, edBusbar1, edBusbar2 };
const char *const HeaderElementFields[] = {"TYPECODE", "SEQNO", "BUSBAR1", "INTVAL1"};
enum { hdTypecode, hdSeqNo, hdBusbar1, hdVariant };
const char *const HeaderGraphicsFields[] = {"ShowDocMarker", "ShowWithstandSymbol", "ID_SHOWN", "RESULT_SHOWN"};
// ReadElementHeader reads the first two of these fields, LoadElement the last two.
enum { hgDocMarker, hgWithstandSymbol, hgIdShown, hgResultShown };

} // namespace

// The image objects exist from here on, so the accessors can return references before Initialise
// has filled them. The red and black glyphs do not depend on the window colour and are finished
// here; the inverse glyph does and is made in BuildSymbolBitmaps.
TElement::TElement(int32_t typecode, int symbolBlockCount)
    : FTypecode(typecode), FSymbolBlockCount(std::clamp(symbolBlockCount, 0, MaxSymbolBlocks)),
      FDocMarkerImage(std::make_unique<QImage>()), FDocMarkerPrintImage(std::make_unique<QImage>()),
      FMarkerSymbolImage(std::make_unique<QImage>()), FWithstandImage(std::make_unique<QImage>()),
      FWithstandPrintImage(std::make_unique<QImage>()), FBlackGlyph(std::make_unique<QImage>()),
      FRedGlyph(std::make_unique<QImage>()), FInverseGlyph(std::make_unique<QImage>()),
      FSelectionMarker(std::make_unique<QImage>()) {
  FKindName = typecode == tcWindTurbineGenerator ? QStringLiteral("Wind Turbine Generator")
                                                  : ElementTypeName(typecode, 0).left(KindNameLength);
  *FRedGlyph = MakeMarkerGlyph(0xFFFFFF, 0x0000FF);
  *FBlackGlyph = MakeMarkerGlyph(0xFFFFFF, 0);
}

// Defined where QImage is a complete type, which unique_ptr needs to destroy its images.
TElement::~TElement() = default;

// Reads the symbol table, so the table has to be available by now, which the constructor does not
// ask for in making its images.
void TElement::Initialise() {
  *FDocMarkerPrintImage = SymbolPrintImage(DocMarkerSymbol);
  *FWithstandPrintImage = SymbolPrintImage(WithstandSymbol);
  BuildSymbolBitmaps();
  PrepareConnectionPoints();
}

const QImage &TElement::DocMarkerImage() const { return *FDocMarkerImage; }
const QImage &TElement::MarkerSymbolImage() const { return *FMarkerSymbolImage; }
const QImage &TElement::WithstandImage() const { return *FWithstandImage; }

// Returns an empty image when the symbol has no row or no bitmap, and throws EElement for a bitmap
// of another depth than 24 bits. The result holds differences from the window colour, not colours
// to show directly.
QImage TElement::ScreenSymbolImage(int32_t symbolId) const {
  if (!FindSymbolRow(symbolId, 0))
    return {};
  const QByteArray bytes = SymbolTable().FieldByName("Bitmap1").AsBytes();
  if (bytes.isEmpty())
    return {};
  if (StoredBitCount(bytes) != 24)
    throw EElement(QStringLiteral("Bitmap must be 24 bit."));
  // In this format pixel() returns full alpha, which makes the comparisons with the qRgb values
  // below exact.
  QImage work = ImageFromBlob(bytes).convertToFormat(QImage::Format_RGB32);
  const QRgb background = RgbOf(ProgramSettings.WindowColour);
  // The bottom left pixel names the transparent colour, so a symbol must not reach into that
  // corner.
  const QRgb transparent = work.pixel(0, work.height() - 1);
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
  // On a black window black lines would differ by nothing and vanish, so black and white change
  // places there.
  const bool blackBackground = (background & 0xFFFFFF) == 0;
  QImage image(work.size(), QImage::Format_RGB32);
  for (int y = 0; y < work.height(); ++y)
    for (int x = 0; x < work.width(); ++x) {
      // Transparency is tested before the swap; a white transparent colour on a black window
      // therefore becomes background and not black detail. On a white window a transparent pixel
      // ends as 0 and changes nothing, a black one as 0xFFFFFF.
      QRgb p = work.pixel(x, y);
      if (p == transparent)
        p = background;
      else if (blackBackground && (p == black || p == white))
        p = p == black ? white : black;
      // Laid over the background by exclusive-or, so that drawing it twice restores the picture.
      image.setPixel(x, y, 0xFF000000 | ((p ^ background) & 0xFFFFFF));
    }
  return image;
}

// Printing uses the second bitmap just as stored, without a depth check and without the
// exclusive-or against the window colour.
QImage TElement::SymbolPrintImage(int32_t symbolId) const {
  if (!FindSymbolRow(symbolId, 0))
    return {};
  return ImageFromBlob(SymbolTable().FieldByName("Bitmap2").AsBytes());
}

// Everything made here depends on ProgramSettings.WindowColour, so it has to run again before a
// changed window colour shows in these images.
void TElement::BuildSymbolBitmaps() {
  *FDocMarkerImage = ScreenSymbolImage(DocMarkerSymbol);
  *FMarkerSymbolImage = ScreenSymbolImage(MarkerSymbol);
  *FWithstandImage = ScreenSymbolImage(WithstandSymbol);
  const int32_t background = ProgramSettings.WindowColour & 0xFFFFFF;
  *FSelectionMarker = QImage(7, 7, QImage::Format_RGB32);
  // The exclusive-or makes the fill differ from the window whatever its colour: white, 0xFFFFFF,
  // gives 0xFF007F.
  FSelectionMarker->fill(QColor::fromRgb(ColourToRgb(background ^ 0xFF80)));
  QPainter painter(FSelectionMarker.get());
  painter.setPen(QColor::fromRgb(ColourToRgb(background)));
  // With a one pixel pen a rectangle of size 6 covers the pixels 0 to 6, the full edge of the 7 by
  // 7 image.
  painter.drawRect(0, 0, 6, 6);
  *FInverseGlyph = MakeMarkerGlyph(0, background ^ 0xFF);
}

// Fills block i from the symbol row of this typecode and variant i; AddSymbolHotspots later takes
// sizes and attachment points from it.
void TElement::PrepareConnectionPoints() {
  TTable &symbols = SymbolTable();
  for (int i = 0; i < FSymbolBlockCount; ++i) {
    TConnectionBlockRec &block = FSymbolBlocks[size_t(i)];
    // Cleared before the lookup, so that a variant without a row ends as an empty block and keeps
    // nothing from an earlier run.
    block = {};
    if (!FindSymbolRow(FTypecode, i))
      continue;
    block.BitmapWidth = block.Width = symbols.FieldByName("BMWidth").AsInteger();
    block.BitmapHeight = block.Height = symbols.FieldByName("BMHeight").AsInteger();
    block.Rotation = symbols.FieldByName("Rotation").AsInteger();
    block.WipeLine = symbols.FieldByName("WipeLine").AsInteger() == 1 ? 1 : 0;
    // The four directions are numbered from 1 in the field names and from 0 in the arrays:
    // direction 3 is AT3X, AT3Y and Bitmap3, held at index 2.
    for (int d = 0; d < 4; ++d) {
      block.AttachX[size_t(d)] = symbols.FieldByName(QStringLiteral("AT%1X").arg(d + 1)).AsInteger();
      block.AttachY[size_t(d)] = symbols.FieldByName(QStringLiteral("AT%1Y").arg(d + 1)).AsInteger();
      const QByteArray bytes = symbols.FieldByName(QStringLiteral("Bitmap%1").arg(d + 1)).AsBytes();
      // A direction without a bitmap keeps a null pointer in Images.
      if (!bytes.isEmpty())
        block.Images[size_t(d)] = std::make_shared<const QImage>(ImageFromBlob(bytes));
    }
    block.Rect = QRect(0, 0, block.Width, block.Height);
    // A QImage with a side of 0 would be null and could not be painted on, hence at least 1 by 1.
    block.WorkImage = std::make_shared<QImage>(std::max(block.Width, 1), std::max(block.Height, 1), QImage::Format_RGB32);
    block.WorkImage->fill(Qt::black);
  }
}

// Changes made while a network is loading are not the user's edits and leave the record unmarked.
void TElement::MarkModified(TDrawElementRec &rec) {
  if (!NetworkLoading())
    rec.Changed = 1;
}

void TElement::MarkModified(TDrawElementRec &rec, const TElementHeaderRec &header, THotspotCollection &hotspots,
                            bool pointAtStart) {
  MarkModified(rec);
}

// Reports a negative coordinate and flips its sign, so -15 becomes 15. Unlike MarkModified it sets
// Changed even during loading, because the record now differs from its row.
void TElement::CheckCoordinate(TDrawElementRec &rec, const QString &name, int32_t &value) const {
  if (value >= 0)
    return;
  // The message is put together before the sign is flipped, so it shows the value as stored.
  KavroMonitor().SendError(-2, name + QStringLiteral(" error: ") +
                                   QString::asprintf("%5d %5d %5d", rec.Typecode, rec.SeqNo, value));
  value = -value;
  rec.Changed = 1;
}

// Checks the count in the current graphics row before a header or record is made for it. Counts
// from 0 to MaxLineSections pass, and kinds without a point list pass unread.
bool TElement::AcceptsLineSections(TTable &ed, TTable &gr) const {
  if (HasNoPointList(FTypecode))
    return true;
  static const char *const SectionsField[] = {"LINESECTIONS"};
  const int32_t sections = gr.FieldsByName(SectionsField)[0]->AsInteger();
  if (sections >= 0 && sections <= MaxLineSections)
    return true;
  KavroMonitor().SendError(-2, QStringLiteral("LINESECTIONS error: ") +
                                   QString::asprintf("%5d %5d %5d", FTypecode, ed.FieldByName("SEQNO").AsInteger(),
                                                     sections) +
                                   QStringLiteral(" (at most %1 segments); the element is not loaded").arg(MaxLineSections));
  return false;
}

// Relies on AcceptsLineSections having passed the same row, since the loop writes LineSections + 1
// points without a check of its own.
void TElement::LoadLineArray(TDrawElementRec &rec, TTable &ed, TTable &gr) {
  if (HasNoPointList(rec.Typecode))
    return;
  static const char *const LineFields[] = {"LINESECTIONS", "LINEARRAY"};
  TField *const *g = gr.FieldsByName(LineFields);
  rec.LineSections = g[0]->AsInteger();
  rec.PointList.emplace();
  const QByteArray blob = g[1]->AsBytes();
  // Point k starts at byte k * 8 with x, and y follows 4 bytes later, so point 2 lies at 16 and
  // 20.
  for (int k = 0; k <= rec.LineSections; ++k) {
    int32_t x = 0, y = 0;
    ReadIntegerFromBlob(blob, x, k * 8);
    ReadIntegerFromBlob(blob, y, k * 8 + 4);
    // The point's name is put together only for a coordinate to correct.
    if (x < 0)
      CheckCoordinate(rec, QStringLiteral("LinePointX%1").arg(k), x);
    if (y < 0)
      CheckCoordinate(rec, QStringLiteral("LinePointY%1").arg(k), y);
    (*rec.PointList)[size_t(k)] = QPoint(x, y);
  }
}

// A direction needs at least one segment; without one the record keeps the orientation it has.
void TElement::OrientLine(TDrawElementRec &rec) const {
  if (rec.PointList && rec.LineSections >= 1 && rec.LineSections <= MaxLineSections)
    rec.Orientation = uint8_t(GetDirection(*rec.PointList, rec.LineSections));
}

// Reads the fields common to all kinds and leaves the rest to ReadTypeFields, which runs last and
// so finds the common fields already filled and corrected. The point list is not read here but by
// LoadLineArray.
void TElement::ReadDrawRecord(TDrawElementRec &rec, TTable &ed, TTable &gr) {
  TField *const *g = gr.FieldsByName(DrawGraphicsFields);
  TField *const *e = ed.FieldsByName(DrawElementFields);
  const auto gi = [&](int field) { return int32_t(g[field]->AsInteger()); };
  const auto ei = [&](int field) { return int32_t(e[field]->AsInteger()); };
  rec.Typecode = gi(grTypecode);
  rec.SeqNo = gi(grSeqNo);
  rec.SymbolX = gi(grX);
  rec.SymbolY = gi(grY);
  rec.IdX = gi(grIdX);
  rec.IdY = gi(grIdY);
  // A first result label never placed is placed by the handler when the element loads, beside
  // its element rather than in the diagram's corner.
  const auto unplaced = [&](int field) { return g[field]->IsNull() ? -1 : gi(field); };
  rec.ResX = {unplaced(grResX), gi(grRes2X), gi(grRes3X)};
  rec.ResY = {unplaced(grResY), gi(grRes2Y), gi(grRes3Y)};
  rec.DocListState = unplaced(grDocListState);
  // Cut to the length AfterEdit uses as well, so a name looks the same after loading and after
  // editing.
  rec.Name = e[edName]->AsString().left(DrawNameLength);
  rec.ParentTypecode = ei(edParentTc);
  rec.ParentSeqNo = ei(edParentSeq);
  rec.Busbar1 = ei(edBusbar1);
  rec.Busbar2 = ei(edBusbar2);
  // Cleared before the coordinates are checked, as a correction there sets it to 1 again.
  rec.Changed = 0;
  CheckCoordinate(rec, QStringLiteral("SymbolX"), rec.SymbolX);
  CheckCoordinate(rec, QStringLiteral("SymbolY"), rec.SymbolY);
  ReadTypeFields(rec, ed, gr);
}

// Only ever enlarges the extent. The right and bottom of a QRect are its last pixels, so 1 is
// added: a symbol at x 100 with width 40 ends at 139 and asks for an extent of 140.
void TElement::GrowExtent(const TDrawElementRec &rec, QPoint &extent) const {
  const QRect bounds = GetBoundingRect(rec);
  extent.setX(std::max(extent.x(), bounds.right() + 1));
  extent.setY(std::max(extent.y(), bounds.bottom() + 1));
}

// Builds the header, hands it to the collection and returns the collection's pointer, which the
// caller does not own.
TElementHeaderRec *TElement::ReadElementHeader(THeaderCollection &headers, TTable &ed, TTable &gr) {
  TField *const *e = ed.FieldsByName(HeaderElementFields);
  auto header = std::make_unique<TElementHeaderRec>();
  header->Typecode = e[hdTypecode]->AsInteger();
  header->SeqNo = e[hdSeqNo]->AsInteger();
  header->Colour = GetBusbarColour(e[hdBusbar1]->AsInteger(), headers);
  header->SymbolVariant = e[hdVariant]->AsInteger();
  // The identifier counts as hidden until LoadElement has read ID_SHOWN.
  header->IdentifierHidden = 1;
  LoadExtraData(*header, ed, gr);
  // The move leaves the local pointer empty, so everything after this line has to go through held.
  TElementHeaderRec *held = headers.Replace(std::move(header));
  TField *const *g = gr.FieldsByName(HeaderGraphicsFields);
  held->DocMarkerShown = ShownOrNull(*g[hgDocMarker]);
  held->WithstandSymbolShown = ShownOrNull(*g[hgWithstandSymbol]);
  return held;
}

// Both tables have to stand on the element's rows. Returns false, with nothing added to the
// collections, for a row with a negative RECTYPE or a segment count out of range. Otherwise the
// header is made anew each time, while the draw record is made only when it is missing or forceNew
// is set.
bool TElement::LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                           TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  if (ed.FieldByName("RECTYPE").AsInteger() < 0)
    return false;
  // A stored count the point list cannot hold would otherwise overrun it.
  if (!AcceptsLineSections(ed, gr))
    return false;
  TElementHeaderRec *header = ReadElementHeader(headers, ed, gr);
  // A record already held is kept, together with any positions changed in memory since it was
  // read; its row is then not read again and the extent not grown.
  TDrawElementRec *rec = drawn.FindElement(header->Typecode, header->SeqNo);
  if (!rec || forceNew) {
    // The record is completed before the collection takes it, so a failure while reading leaves
    // the collection as it was.
    auto fresh = std::make_unique<TDrawElementRec>();
    ReadDrawRecord(*fresh, ed, gr);
    LoadLineArray(*fresh, ed, gr);
    OrientLine(*fresh);
    rec = drawn.Replace(std::move(fresh));
    GrowExtent(*rec, extent);
  }
  TField *const *g = gr.FieldsByName(HeaderGraphicsFields);
  header->IdentifierHidden = Negated(*g[hgIdShown], false);
  header->ResultsHidden = Negated(*g[hgResultShown], true);
  // The hotspots are set on each load, also for a kept record, and so follow its present points.
  // The symbol's hotspot uses block 0, and direction 0 centres it.
  AddLinePointHotspots(*rec, hotspots);
  AddSymbolHotspots(*rec, *header, 0, 0, hotspots);
  return true;
}

// Covers the symbol's box and the line points from the second on. right and bottom are counted one
// past the last pixel until the final line: a symbol at (100,50) of 40 by 20 gives 100 to 139 and
// 50 to 69.
QRect TElement::GetBoundingRect(const TDrawElementRec &rec) const {
  int left = rec.SymbolX, top = rec.SymbolY, right = rec.SymbolX + rec.Width, bottom = rec.SymbolY + rec.Height;
  if (rec.PointList)
    for (int k = 1; k <= std::min(rec.LineSections, MaxLineSections); ++k) {
      const QPoint &p = (*rec.PointList)[size_t(k)];
      left = std::min(left, p.x());
      top = std::min(top, p.y());
      right = std::max(right, p.x());
      bottom = std::max(bottom, p.y());
    }
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TElement::AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int direction,
                                 int block, THotspotCollection &hotspots) const {
  if (rec.Typecode == tcText || block < 0 || block >= MaxSymbolBlocks)
    return;
  const TConnectionBlockRec &b = FSymbolBlocks[size_t(block)];
  // An element with a point list has its symbol at the last point, the others at their symbol
  // position.
  const QPoint reference = rec.PointList ? (*rec.PointList)[size_t(std::clamp(rec.LineSections, 0, MaxLineSections))]
                                         : QPoint(rec.SymbolX, rec.SymbolY);
  // Directions 1 to 4 shift the symbol by that direction's attachment point, and other values
  // centre it on the reference.
  const QPoint offset = direction >= 1 && direction <= 4
                            ? QPoint(b.AttachX[size_t(direction - 1)], b.AttachY[size_t(direction - 1)])
                            : QPoint(-b.Width / 2, -b.Height / 2);
  const QPoint topLeft = reference + offset;
  // One pixel is added on each side: reference (200,100) with a centred block of 40 by 20 gives
  // the top left (180,90) and a hotspot from (179,89) to (221,111).
  hotspots.SetHotspot(rec.Typecode, rec.SeqNo, hkSymbol, topLeft.x() - 1, topLeft.y() - 1,
                      topLeft.x() + b.Width + 1, topLeft.y() + b.Height + 1);
}

void AddLinePointHotspots(const TDrawElementRec &rec, THotspotCollection &hotspots) {
  if (!rec.PointList || HasNoPointList(rec.Typecode) || rec.Typecode == tcText)
    return;
  const int n = std::clamp(rec.LineSections, 0, MaxLineSections);
  const TPointList &pts = *rec.PointList;
  // The hotspot kind is the point's index plus 1, so a line of n segments has the kinds 1 to n +
  // 1. GetConnectedBusbar depends on this numbering to tell the ends apart.
  const auto set = [&](int k, int l, int t, int r, int b) { hotspots.SetHotspot(rec.Typecode, rec.SeqNo, k + 1, l, t, r, b); };
  // An end point's box reaches along its segment towards the neighbouring point.
  const auto endBox = [&](int k, const QPoint &p, const QPoint &q) {
    // On an upright or level segment the box is 6 across and 12 along: p (100,100) with q
    // (100,200) gives (97,100) to (103,112). Two points in the same place fall into this first
    // case and get a box pointing up.
    if (p.x() == q.x())
      q.y() > p.y() ? set(k, p.x() - 3, p.y(), p.x() + 3, p.y() + 12) : set(k, p.x() - 3, p.y() - 12, p.x() + 3, p.y());
    else if (p.y() == q.y())
      q.x() > p.x() ? set(k, p.x(), p.y() - 3, p.x() + 12, p.y() + 3) : set(k, p.x() - 12, p.y() - 3, p.x(), p.y() + 3);
    else {
      // On a slanting segment the box is a 7 by 7 square with p in one corner: for p (100,100) and
      // q to the lower left it runs from (93,100) to (100,107).
      const int l = q.x() > p.x() ? p.x() : p.x() - 7;
      const int t = q.y() > p.y() ? p.y() : p.y() - 7;
      set(k, l, t, l + 7, t + 7);
    }
  };
  // Without segments there is one point and no neighbour to reach towards, so it gets a centred
  // box and the method ends before point 1 is read.
  if (n == 0) {
    set(0, pts[0].x() - 5, pts[0].y() - 5, pts[0].x() + 5, pts[0].y() + 5);
    return;
  }
  endBox(0, pts[0], pts[1]);
  for (int k = 1; k < n; ++k)
    set(k, pts[size_t(k)].x() - 5, pts[size_t(k)].y() - 5, pts[size_t(k)].x() + 5, pts[size_t(k)].y() + 5);
  // The last point looks back to the one before it, which turns its box inwards along the line.
  endBox(n, pts[size_t(n)], pts[size_t(n - 1)]);
}

// Lists the graphics fields that place the element, dropping what the vector held. Without values
// the same names come with default values, so a caller can learn which fields apply to a record.
void TElement::GraphicsPlacement(const TDrawElementRec &rec, std::vector<std::pair<const char *, TSqlValue>> &fields,
                                 bool values) const {
  fields.clear();
  const auto add = [&](const char *name, int value) {
    fields.emplace_back(name, values ? TSqlValue::FromInt(value) : TSqlValue());
  };
  add("IDXCOORD", rec.IdX);
  add("IDYCOORD", rec.IdY);
  add("RESXCOORD", rec.ResX[0]);
  add("RESYCOORD", rec.ResY[0]);
  add("RES2XCOORD", rec.ResX[1]);
  add("RES2YCOORD", rec.ResY[1]);
  add("RES3XCOORD", rec.ResX[2]);
  add("RES3YCOORD", rec.ResY[2]);
  // These kinds have no symbol position to store, so XCOORD and YCOORD are left out of the list.
  const bool lineOnly = FTypecode == tcLine || FTypecode == tcCable || (FTypecode >= tcWinding1 && FTypecode <= tcWinding4);
  if (!lineOnly) {
    add("XCOORD", rec.SymbolX);
    add("YCOORD", rec.SymbolY);
  }
  // A busbar can hold a point list, as LoadLineArray reads one for it, but its line fields are not
  // listed here.
  if (FTypecode != tcBusbar && !HasNoPointList(FTypecode) && rec.PointList) {
    // Count and points go together, since LoadLineArray uses the count to know how far to read the
    // points.
    add("LINESECTIONS", rec.LineSections);
    fields.emplace_back("LINEARRAY", values ? TSqlValue::FromBlob(PointListBytes(rec)) : TSqlValue());
  }
}

// Only fills in the fields: the caller has to put the table into edit or insert state before the
// call and post afterwards. A failure arrives as EElement with the cause in its text.
void TElement::SaveGraphicsRecord(TTable &gr, const TDrawElementRec &rec, int32_t netId, const TElementHeaderRec &header) {
  try {
    const auto si = [&](const char *name, int value) { gr.FieldByName(name).SetAsInteger(value); };
    const auto sb = [&](const char *name, bool value) { gr.FieldByName(name).SetAsBoolean(value); };
    si("NETID", netId);
    si("TYPECODE", FTypecode);
    si("SEQNO", rec.SeqNo);
    // PHASE 0 and RECTYPE 0 are the key of a live row, the one RetireRows and SetBusbarField look
    // for.
    si("PHASE", 0);
    si("RECTYPE", 0);
    std::vector<std::pair<const char *, TSqlValue>> placement;
    GraphicsPlacement(rec, placement);
    for (const auto &[name, value] : placement) {
      TField &field = gr.FieldByName(name);
      value.Kind == TSqlValue::vkBlob ? field.SetAsBytes(value.Bytes) : field.SetAsInteger(int(value.Int));
    }
    si("ORIENTATION", rec.Orientation);
    si("DocListState", rec.DocListState);
    // The table stores what is shown while the header mostly stores what is hidden, hence the
    // negations; the two marker flags have the same sense on both sides.
    sb("SYMBOL_SHOWN", !header.SymbolHidden);
    sb("RESULT_SHOWN", !header.ResultsHidden);
    sb("ShowDocMarker", header.DocMarkerShown);
    sb("ShowWithstandSymbol", header.WithstandSymbolShown);
    sb("ID_SHOWN", !header.IdentifierHidden);
    si("CONTROL", 1);
  } catch (const std::exception &e) {
    throw EElement(QStringLiteral("TElement.Save aborted: ") + QString::fromUtf8(e.what()));
  }
}

// Writes just the line of an existing graphics row and posts it. When no row has the key nothing
// is written and no error raised.
void TElement::SaveLineArray(TTable &gr, const TDrawElementRec &rec) {
  if (!rec.PointList)
    return;
  try {
    // A table that was closed is opened for the write and closed again, so the caller finds it as
    // it was.
    const bool wasOpen = gr.Active();
    if (!wasOpen)
      gr.Open();
    if (gr.Locate(QStringLiteral("TYPECODE;SEQNO"), {rec.Typecode, rec.SeqNo})) {
      gr.Edit();
      gr.FieldByName("LINESECTIONS").SetAsInteger(rec.LineSections);
      gr.FieldByName("LINEARRAY").SetAsBytes(PointListBytes(rec));
      gr.FieldByName("CONTROL").SetAsInteger(1);
      gr.Post();
    }
    if (!wasOpen)
      gr.Close();
  } catch (const std::exception &e) {
    throw EElement(QStringLiteral("TElement.Save aborted: ") + QString::fromUtf8(e.what()));
  }
}

// Returns false and leaves busbar untouched when the kind has no such connection, the record is
// missing or the hotspot is not at an end of the line.
bool TElement::GetConnectedBusbar(const TDrawRecordCollection &drawn, int32_t &busbar,
                                  const TElementKeyRec &selection) const {
  const int32_t tc = selection.Typecode;
  const bool machine = tc == tcInductionMachine || tc == tcSynchronousMachine || tc == tcShunt ||
                       tc == tcWindTurbineGenerator || (tc >= tcWinding1 && tc <= tcWinding4);
  const bool branch = tc == tcLine || tc == tcCable || tc == tcSeriesElement;
  if (!machine && !branch)
    return false;
  const TDrawElementRec *rec = drawn.FindElement(tc, selection.SeqNo);
  if (!rec)
    return false;
  // These kinds have a single busbar, so it does not matter which of their hotspots was selected.
  if (machine) {
    busbar = rec->Busbar1;
    return true;
  }
  const int n = rec->LineSections;
  const int kind = selection.HotspotKind;
  // With 3 segments, kind 1 and segment 1 mean Busbar1, kind 4 and segment 3 mean Busbar2, and the
  // rest lies between the ends. A single segment touches both ends, so with n = 1 only the end
  // points decide.
  const bool firstEnd = kind == 1 || (n > 1 && kind == SegmentHotspotBase + 1);
  const bool lastEnd = kind == n + 1 || (n > 1 && kind == SegmentHotspotBase + n);
  if (!firstEnd && !lastEnd)
    return false;
  busbar = firstEnd ? rec->Busbar1 : rec->Busbar2;
  return true;
}

// n picks the field, BUSBAR1 or BUSBAR2, of the live row. Only the table changes; the draw record
// keeps its own busbar numbers.
void TElement::SetBusbarField(const TElementKeyRec &key, TTable &ed, int n, int32_t seqNo) {
  if (!ed.Locate(QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE"), {key.Typecode, key.SeqNo, 0, 0}))
    throw EElement(QStringLiteral("TElement.SetBusbarField: no data row for %1 %2").arg(key.Typecode).arg(key.SeqNo));
  ed.Edit();
  ed.FieldByName(QStringLiteral("BUSBAR%1").arg(n)).SetAsInteger(seqNo);
  ed.FieldByName("CONTROL").SetAsInteger(1);
  ed.Post();
}

// The base version carries over the new name and asks for no redraw; an element without a draw
// record is passed over.
void TElement::AfterEdit(TTable &ed, TTable &gr, const TElementKeyRec &key, bool &redraw, const QString &newName,
                         THeaderCollection &headers, TDrawRecordCollection &drawn) {
  if (TDrawElementRec *rec = drawn.FindElement(key.Typecode, key.SeqNo))
    rec->Name = newName.left(DrawNameLength);
  redraw = false;
}

bool TElement::DeleteElement(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                             TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  return DeleteRecords(key, ed, gr, headers, drawn, hotspots);
}

// Turns the live rows of an element into retired ones, with RECTYPE -1 and a CONTROL mark. When a
// retired row of the key exists already, the live rows are deleted and the retired ones take the
// mark. Returns false when there is no live row, and the failure with its step number when a step
// fails.
Result<bool> TElement::RetireRows(const TElementKeyRec &key, TTable &ed, TTable &gr, int32_t markControl,
                                  bool retireRemaining) {
  bool found = false;
  bool usedBefore = false;
  int32_t netId = 0;
  // The live rows are found by their exact key, never by their place after the deleted ones.
  const QVariantList edKey = {key.Typecode, key.SeqNo, 0, 0};
  // Built on each use, because netId is known only after the first step has read it.
  const auto grKey = [&] { return QVariantList{netId, key.Typecode, key.SeqNo, 0, 0}; };
  const QString edFields = QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE");
  const QString grFields = QStringLiteral("NETID;TYPECODE;SEQNO;PHASE;RECTYPE");
  const auto setRetired = [](TTable &table, int32_t control) {
    table.Edit();
    table.FieldByName("RECTYPE").SetAsInteger(-1);
    table.FieldByName("CONTROL").SetAsInteger(control);
    table.Post();
  };
  const Result<void> run = RunSteps({
      TStep(1,
            [&]() -> Result<void> {
              // The range by typecode and sequence number needs this index, so it is selected
              // first if another one is active.
              if (ed.IndexName() != ElementIndexName)
                ed.SetIndexName(ElementIndexName);
              ed.SetRange({key.Typecode, key.SeqNo}, {key.Typecode, key.SeqNo});
              ed.First();
              found = !ed.Eof();
              if (found) {
                // Looks at the first row of the range only, and so relies on the index putting a
                // retired row, -1, before the live one, 0.
                usedBefore = ed.FieldByName("RECTYPE").AsInteger() == -1;
                netId = ed.FieldByName("NETID").AsInteger();
              }
              return {};
            },
            {}, [&] { ed.CancelRange(); }),
      RaisingStep(2, [&] { found = found && ed.Locate(edFields, edKey); }),
      RaisingStep(3,
                  [&] {
                    if (!found)
                      return;
                    // Without an earlier retired row the graphics row is marked first and the data
                    // row in the next step; with one, the live data row goes now and its graphics
                    // row next.
                    if (usedBefore) // a deleted row of this key exists already: marking would give a second one
                      ed.Delete();
                    else if (gr.Locate(grFields, grKey()))
                      setRetired(gr, markControl);
                  }),
      RaisingStep(4,
                  [&] {
                    if (!found)
                      return;
                    if (!usedBefore) {
                      ed.Locate(edFields, edKey);
                      setRetired(ed, markControl);
                      return;
                    }
                    if (gr.Locate(grFields, grKey()))
                      gr.Delete();
                    // The deleted row carries the deletion instead: left unmarked, the save
                    // would keep the element that the live row stood for.
                    if (ed.Locate(edFields, {key.Typecode, key.SeqNo, 0, -1})) {
                      const int32_t control = ed.FieldByName("CONTROL").AsInteger();
                      // With retireRemaining a control of 0 or more becomes -1 and a negative one
                      // stays. Without it only 0 is replaced by markControl: under DeleteRecords,
                      // which passes -1, 0 becomes -1 and 1 stays 1.
                      const int32_t mark = retireRemaining ? (control >= 0 ? -1 : control)
                                                           : (control == 0 ? markControl : control);
                      // A mark that would not change is not written; otherwise the retired
                      // graphics row gets the same mark, to keep the two rows in agreement.
                      if (mark != control) {
                        setRetired(ed, mark);
                        if (gr.Locate(grFields, {netId, key.Typecode, key.SeqNo, 0, -1}))
                          setRetired(gr, mark);
                      }
                    }
                  }),
      RaisingStep(5, [&] { ed.CancelRange(); }),
  });
  if (!run)
    return run.Failure();
  return found;
}

// Clears the element from memory only; the tables are dealt with by RetireRows beforehand.
void TElement::DropRecords(const TElementKeyRec &key, THeaderCollection &headers, TDrawRecordCollection &drawn,
                           THotspotCollection &hotspots) const {
  DeleteHotspots(key, hotspots);
  headers.Remove(key.Typecode, key.SeqNo);
  drawn.Remove(key.Typecode, key.SeqNo);
}

QString TElement::DeleteErrorText(const TElementKeyRec &key, const TStepFailure &failure) const {
  return QStringLiteral("%1: delete error at step %2 of %3 %4: %5")
      .arg(FKindName)
      .arg(failure.Step)
      .arg(key.Typecode)
      .arg(key.SeqNo)
      .arg(failure.Text);
}

// Turns a failed step into an exception and passes the plain answer on, so callers have to handle
// just "deleted" and "no live row".
bool TElement::RetiredOrRaise(const TElementKeyRec &key, const Result<bool> &retired) const {
  if (!retired)
    throw EElement(DeleteErrorText(key, retired.Failure()));
  return retired.Value();
}

bool TElement::DeleteRecords(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                             TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  // Has to come before DropRecords: when it throws or finds no live row, the element stays in the
  // collections.
  if (!RetiredOrRaise(key, RetireRows(key, ed, gr, -1, false)))
    return false;
  DropRecords(key, headers, drawn, hotspots);
  return true;
}

void TElement::DeleteHotspots(const TElementKeyRec &key, THotspotCollection &hotspots) const {
  hotspots.RemoveElementHotspots(key.Typecode, key.SeqNo);
}
