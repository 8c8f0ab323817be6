#pragma once

#include "network/core/DiagramCollections.h"

#include <QPoint>

#include <cstdint>

class QPainter;
class QRect;
class TElement;
class TNetworkKey;
class TViewingOptions;

// Protection links are drawn only from this zoom on.
constexpr double ProtectionLinkMinZoom = 0.6;

// What the drawing walks read of an open network: its drawn records, its viewing options,
// published before every walk, and its voltage-level key (none while it has not been made).
struct TNetworkDrawing {
  const TDrawRecordCollection &DrawRecords;
  const TViewingOptions &ViewingOptions;
  TNetworkKey *Key = nullptr;
};

// The screen drawing of a window, by exclusive-or: every element that has a header in the
// window, then the shown protection links (from ProtectionLinkMinZoom on) and the key. With a
// visible rectangle (diagram units) elements wholly outside it never reach their handlers.
void DrawNetwork(const TNetworkDrawing &network, QPainter &canvas, const THeaderCollection &headers, QPoint origin,
                 double zoom, const TProtLinkColl &links, const QRect *visible = nullptr);
// What an element may cover when drawn: its body and line, its identifier and result labels.
QRect DrawnArea(const TElement &handler, const TDrawElementRec &rec);
// One tick of the flash timer on a canvas in exclusive-or mode: two calls restore the
// picture. The flash marks of each header say whether its element, its result labels or
// both flash.
void FlashDrawNetwork(const TNetworkDrawing &network, QPainter &canvas, const THeaderCollection &headers, QPoint origin,
                      double zoom);
// The opaque drawing for printing and pictures, in layers: protection devices and closed
// switches beneath the element kinds, open switches and the other protection devices above
// them, then texts, result labels, protection links and the key. With a visible rectangle
// (diagram units) elements wholly outside it never reach their handlers.
void DrawNetworkForPrint(const TNetworkDrawing &network, QPainter &canvas, bool monochrome, QPoint origin, double zoom,
                         const TProtLinkColl &links, const THeaderCollection &headers, const QRect *visible = nullptr);
// Whether an element may show inside the rectangle (diagram units); every element may when
// there is none.
bool MayShowIn(const TDrawElementRec &rec, const QRect *visible);

// The per-element routines of the screen walks. A failure is reported for that element and
// the walk goes on.
void WalkDraw(TDrawElementRec &rec, const THeaderCollection &headers, QPoint origin, double zoom,
              QPainter &canvas);
void WalkFlashDraw(TDrawElementRec &rec, const THeaderCollection &headers, QPoint origin, double zoom,
                   QPainter &canvas);
// Every shown link, in the colour given.
void DrawLinks(const TProtLinkColl &links, const TDrawRecordCollection &drawn, QPainter &canvas, int32_t colour,
               double zoom, QPoint origin);
