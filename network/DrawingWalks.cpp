/*
 * Draws a network's records through the handler registered for their typecode, in three passes:
 * screen, flash and print. The screen and flash passes take the records one by one and contain a
 * failure to its element, while the print pass goes through the collection once per layer and adds
 * the result labels in a walk of their own. Each pass publishes the viewing options before it
 * touches a record, and a record without a header in the given collection is left out. The screen
 * and print passes drop records outside the visible rectangle, measured by DrawnArea, before their
 * handler draws them.
 */
#include "network/DrawingWalks.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "network/Element.h"
#include "network/ElementDraw.h"
#include "network/Elements.h"
#include "network/NetworkKey.h"
#include "network/ViewingOptions.h"

#include <QPainter>

#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>

namespace {

// The element kinds printed between the closed and the open switches, bottom first.
constexpr int32_t ElementLayers[] = {tcTapChanger, tcBusbar, 2, 3, 4, 7, 10, 8, 15, 41, 42, 43, 44, 9, 14};
// Protection devices printed beneath the element kinds, and above them.
constexpr int32_t LowerDeviceVariants[] = {0, 1, 6};
// A device whose variant stands in neither list is printed in neither device layer, so a new
// variant has to be added to one of the two.
constexpr int32_t UpperDeviceVariants[] = {2, 3, 4, 5, 7};
// The states in which a switch is printed above the element kinds.
constexpr int32_t OpenSwitchStates[] = {0, 2, 6, 8, 10, 12, 14};

template <size_t N> bool OneOf(int32_t value, const int32_t (&set)[N]) {
  return std::find(std::begin(set), std::end(set), value) != std::end(set);
}

// The result labels a printed element shows: label 1, and label 2 too for lines, cables and
// series elements.
int PrintedResultLabels(int32_t typecode) {
  // The count is also the highest label number the print pass asks for: typecode 3 gives labels 1
  // and 2, typecode 7 label 1, and 0 makes the pass skip the handler and header lookups.
  switch (typecode) {
  case 2:
  case 3:
  case 14:
    return 2;
  case 1:
  case 4:
  case 5:
  case 6:
  case 7:
  case 8:
  case 9:
  case 10:
  case 15:
  case 41:
  case 42:
  case 43:
  case 44:
    return 1;
  default:
    return 0;
  }
}

void ReportFailure(const char *place, const TDrawElementRec &rec, const QString &detail) {
  ShowAdviseIssueError(QLatin1String(place),
                       QStringLiteral("Error in draw iteration procedure, typecode - %1 sequence number - %2")
                           .arg(rec.Typecode)
                           .arg(rec.SeqNo),
                       detail);
}

// Runs one element's drawing; a failure is reported under the place and the walk goes on.
template <typename TDraw> void Guarded(const char *place, const TDrawElementRec &rec, const TDraw &draw) {
  // Exception is caught first so that its own Message() text is used; for other standard
  // exceptions the text comes from what() in the local 8-bit encoding.
  try {
    draw();
  } catch (const Exception &e) {
    ReportFailure(place, rec, e.Message());
  } catch (const std::exception &e) {
    ReportFailure(place, rec, QString::fromLocal8Bit(e.what()));
  }
}

// Calls the routine for each record of the kind that has a header in the window.
void ForEachOfKind(const TDrawRecordCollection &drawn, const THeaderCollection &headers, int32_t typecode,
                   const std::function<void(TDrawElementRec &, const TElementHeaderRec &)> &routine) {
  // Records of one kind lie next to each other in the collection, so the loop starts at the first
  // of them and ends at the first record of another kind.
  const int first = drawn.IndexOfFirstTypeCode(typecode);
  if (first < 0)
    return;
  for (int i = first; i < drawn.Count(); ++i) {
    TDrawElementRec &rec = *drawn.GetItem(i);
    if (rec.Typecode != typecode)
      break;
    if (const TElementHeaderRec *header = headers.FindElement(rec.Typecode, rec.SeqNo))
      routine(rec, *header);
  }
}

void PrintKind(const TDrawRecordCollection &drawn, const THeaderCollection &headers, int32_t typecode,
               const std::function<bool(const TElementHeaderRec &)> &wanted, bool monochrome, QPoint origin,
               double zoom, QPainter &canvas, const QRect *visible) {
  TElement *handler = ElementHandler(typecode);
  if (!handler)
    return;
  // The header test runs first, so the area is measured only for records that belong to this
  // layer.
  ForEachOfKind(drawn, headers, typecode, [&](TDrawElementRec &rec, const TElementHeaderRec &header) {
    if (wanted(header) && MayShowIn(rec, visible))
      handler->PrintElement(rec, header, monochrome, origin, zoom, canvas);
  });
}

// Both device layers ask for this, so a device with a nonzero ProtectionByte2 is printed in
// neither.
bool Unstacked(const TElementHeaderRec &header) { return header.ProtectionByte2 == 0; }

// The headers of a window and the drawn records are both in key order: the header of the next
// record a walk draws is most often the one after the last header found, and is looked for
// there before it is searched for.
class THeaderCursor {
public:
  explicit THeaderCursor(const THeaderCollection &headers) : FHeaders(headers) {}

  // Returns null when the record has no header, and then leaves FAt where it was, so the header
  // waiting there is still the first one compared for the next record.
  const TElementHeaderRec *Find(const TDrawElementRec &rec) {
    // After the last header has been found FAt equals Count(), and there is no item to compare.
    if (FAt < FHeaders.Count()) {
      const TElementHeaderRec *next = FHeaders.GetItem(FAt);
      if (next->Typecode == rec.Typecode && next->SeqNo == rec.SeqNo) {
        ++FAt;
        return next;
      }
    }
    const int at = FHeaders.IndexOf(rec.Typecode, rec.SeqNo);
    if (at < 0)
      return nullptr;
    // A search sets the cursor behind its hit: a header found at index 7 makes index 8 the first
    // guess for the next record.
    FAt = at + 1;
    return FHeaders.GetItem(at);
  }

private:
  const THeaderCollection &FHeaders;
  int FAt = 0;
};

// The header may be null, which lets callers pass a lookup result straight in; a record without
// header or handler draws nothing and reports nothing.
void DrawWithHeader(TDrawElementRec &rec, const TElementHeaderRec *header, QPoint origin, double zoom,
                    QPainter &canvas) {
  TElement *handler = ElementHandler(rec.Typecode);
  if (!header || !handler)
    return;
  Guarded("WalkDraw", rec, [&] { handler->DrawElement(rec, *header, false, origin, zoom, canvas); });
}

} // namespace

void WalkDraw(TDrawElementRec &rec, const THeaderCollection &headers, QPoint origin, double zoom,
              QPainter &canvas) {
  DrawWithHeader(rec, headers.FindElement(rec.Typecode, rec.SeqNo), origin, zoom, canvas);
}

void WalkFlashDraw(TDrawElementRec &rec, const THeaderCollection &headers, QPoint origin, double zoom,
                   QPainter &canvas) {
  const TElementHeaderRec *header = headers.FindElement(rec.Typecode, rec.SeqNo);
  TElement *handler = ElementHandler(rec.Typecode);
  if (!header || !handler)
    return;
  // Other display flags are masked away, so marks is 0, one of the two flags or both, and the
  // comparisons below can test for equality.
  const int marks = header->DisplayFlags & (dfFlashElement | dfFlashResults);
  if (marks == 0)
    return;
  Guarded("WalkFlashDraw", rec, [&] {
    // The symbol layer flashes; the element's name stays to tell the user what flashes.
    if (marks != dfFlashResults) {
      // The name is hidden in a copy, because the header itself belongs to the window and is used
      // by the other walks.
      TElementHeaderRec symbolLayer = *header;
      symbolLayer.IdentifierHidden = 1;
      handler->DrawElement(rec, symbolLayer, false, origin, zoom, canvas);
    }
    // With both marks set the labels are not drawn here, with just one they are. On an
    // exclusive-or canvas drawing the same labels a second time takes them off again, so this
    // condition has to stay in step with what DrawElement draws.
    if (marks == dfFlashElement || marks == dfFlashResults)
      for (int n = 1; n <= 3; ++n)
        if (header->ResultTexts[size_t(n - 1)])
          handler->DrawResultLabels(rec, *header, false, n, origin, zoom, canvas);
  });
}

void DrawLinks(const TProtLinkColl &links, const TDrawRecordCollection &drawn, QPainter &canvas, int32_t colour,
               double zoom, QPoint origin) {
  for (int i = 0; i < links.Count(); ++i)
    if (links.GetItem(i).Shown)
      DrawProtectionLink(links.GetItem(i), drawn, colour, origin, zoom, canvas);
}

// For a line from (100,100) to (300,100) without symbol, text or placed labels, the margin gives x
// from -100 to 500 and y from -100 to 300.
QRect DrawnArea(const TElement &handler, const TDrawElementRec &rec) {
  // Labels and markers are measured at their fonts; a margin takes them in at any zoom, and a
  // diagram text its longest line.
  constexpr int LabelMargin = 200;
  constexpr int TextReach = 2000;
  // An element drawn along its points is where its points are; a symbol without a size (the
  // place of a plain line's symbol) draws nothing of its own.
  QRect area;
  if (rec.PointList && rec.LineSections > 0) {
    const TPointList &points = *rec.PointList;
    QPoint low = points[0], high = points[0];
    // The count is capped at MaxLineSections so that a larger one cannot index past the point
    // list.
    for (int k = 1; k <= std::min(rec.LineSections, MaxLineSections); ++k) {
      low = {std::min(low.x(), points[size_t(k)].x()), std::min(low.y(), points[size_t(k)].y())};
      high = {std::max(high.x(), points[size_t(k)].x()), std::max(high.y(), points[size_t(k)].y())};
    }
    area = QRect(low, high);
    if (rec.Width > 0 || rec.Height > 0)
      area |= QRect(rec.SymbolX, rec.SymbolY, std::max(rec.Width, 1), std::max(rec.Height, 1));
  } else {
    area = handler.GetBoundingRect(rec);
  }
  area.adjust(-LabelMargin, -LabelMargin, LabelMargin, LabelMargin);
  if (rec.Text)
    area.adjust(0, 0, TextReach, LabelMargin);
  // A label counts as placed when either coordinate is positive; (0,0) and the -1 of an unplaced
  // first result label would otherwise stretch the area to the diagram's corner.
  const auto take = [&](int x, int y) {
    if (x > 0 || y > 0)
      area |= QRect(x - LabelMargin, y - LabelMargin, 2 * LabelMargin, 2 * LabelMargin);
  };
  take(rec.IdX, rec.IdY);
  for (size_t n = 0; n < rec.ResX.size(); ++n)
    take(rec.ResX[n], rec.ResY[n]);
  return area;
}

void DrawNetwork(const TNetworkDrawing &network, QPainter &canvas, const THeaderCollection &headers, QPoint origin,
                 double zoom, const TProtLinkColl &links, const QRect *visible) {
  PublishViewingOptions(network.ViewingOptions);
  // The cursor lives outside the callback so that its place carries over from one record to the
  // next.
  THeaderCursor cursor(headers);
  network.DrawRecords.Walk(
      [&](TDrawElementRec &rec) {
        // A skipped record does not move the cursor, so the next visible one may need a search
        // instead of the quick comparison.
        if (!MayShowIn(rec, visible))
          return;
        DrawWithHeader(rec, cursor.Find(rec), origin, zoom, canvas);
      },
      true);
  if (zoom >= ProtectionLinkMinZoom && links.Count() > 0)
    DrawLinks(links, network.DrawRecords, canvas, ProgramSettings.ProtLinkColour, zoom, origin);
  if (network.Key)
    network.Key->Draw(canvas, origin, false, zoom);
}

void FlashDrawNetwork(const TNetworkDrawing &network, QPainter &canvas, const THeaderCollection &headers, QPoint origin,
                      double zoom) {
  PublishViewingOptions(network.ViewingOptions);
  // The flash walk has no visible rectangle and leaves out links and key; records without flash
  // marks drop out in WalkFlashDraw.
  network.DrawRecords.Walk([&](TDrawElementRec &rec) { WalkFlashDraw(rec, headers, origin, zoom, canvas); }, true);
}

bool MayShowIn(const TDrawElementRec &rec, const QRect *visible) {
  if (!visible)
    return true;
  const TElement *handler = ElementHandler(rec.Typecode);
  // A record without a handler cannot be measured and counts as visible; the drawing routines drop
  // it later.
  return !handler || DrawnArea(*handler, rec).intersects(*visible);
}

void DrawNetworkForPrint(const TNetworkDrawing &network, QPainter &canvas, bool monochrome, QPoint origin, double zoom,
                         const TProtLinkColl &links, const THeaderCollection &headers, const QRect *visible) {
  PublishViewingOptions(network.ViewingOptions);
  const TDrawRecordCollection &drawn = network.DrawRecords;
  const auto print = [&](int32_t typecode, const std::function<bool(const TElementHeaderRec &)> &wanted) {
    PrintKind(drawn, headers, typecode, wanted, monochrome, origin, zoom, canvas, visible);
  };
  print(tcProtectionDevice,
        [](const TElementHeaderRec &h) { return Unstacked(h) && OneOf(h.SymbolVariant, LowerDeviceVariants); });
  // This test and the one for the open switches are exact opposites, so each switch falls into one
  // of the two layers: variant 1 is printed here, variant 2 above the element kinds.
  print(tcSwitch, [](const TElementHeaderRec &h) { return !OneOf(h.SymbolVariant, OpenSwitchStates); });
  for (int32_t typecode : ElementLayers)
    print(typecode, [](const TElementHeaderRec &) { return true; });
  print(tcSwitch, [](const TElementHeaderRec &h) { return OneOf(h.SymbolVariant, OpenSwitchStates); });
  print(tcProtectionDevice,
        [](const TElementHeaderRec &h) { return Unstacked(h) && OneOf(h.SymbolVariant, UpperDeviceVariants); });
  print(tcText, [](const TElementHeaderRec &) { return true; });

  // SrcAnd combines label and picture bit by bit, so white label pixels leave what lies beneath;
  // SrcCopy replaces it.
  const TRasterOp op = ProgramSettings.ResultsTransparent ? TRasterOp::SrcAnd : TRasterOp::SrcCopy;
  // The labels get their own walk after all the layers, so that no element printed later covers
  // them.
  drawn.Walk(
      [&](TDrawElementRec &rec) {
        const int labels = MayShowIn(rec, visible) ? PrintedResultLabels(rec.Typecode) : 0;
        TElement *handler = labels > 0 ? ElementHandler(rec.Typecode) : nullptr;
        const TElementHeaderRec *header = handler ? headers.FindElement(rec.Typecode, rec.SeqNo) : nullptr;
        if (header)
          for (int n = 1; n <= labels; ++n)
            handler->PrintResultLabels(rec, *header, op, monochrome, n, origin, zoom, canvas);
      },
      true);
  // Colour 0 is black, which keeps the links within a monochrome print.
  if (zoom >= ProtectionLinkMinZoom)
    DrawLinks(links, drawn, canvas, monochrome ? 0 : ProgramSettings.ProtLinkColour, zoom, origin);
  if (network.Key)
    network.Key->Draw(canvas, origin, monochrome, zoom);
}
