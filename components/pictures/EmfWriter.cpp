/*
 * Replays a recorded QPicture through a paint engine that issues GDI calls on a libEMF device
 * context, and returns the resulting enhanced metafile as bytes. EncodeEnhancedMetafile opens a
 * context on a memory stream, works out the device units per pixel and paints the picture on a
 * TEmfPaintDevice. QPainter passes state changes and shapes to that device's engine, which maps
 * points through the current transform, scales them to device units and creates pens and brushes
 * only when a shape needs them. Painting has to end before the context is closed, and the context
 * before the stream's bytes are taken.
 */
#include "components/pictures/EmfWriter.h"

#include "components/pictures/PictureFiles.h"

#include <QByteArray>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPixmap>
#include <QSize>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// libEMF's headers define the Windows types and many macros; this unit includes them last
// and is compiled on its own, outside the unity batches.
#include <libEMF/emf.h>

namespace {

constexpr double EmfPixelsPerInch = 96.0;
constexpr double EmfHundredthsMmPerInch = 2540.0;

COLORREF EmfColour(const QColor &colour) {
  const QColor rgb = colour.toRgb();
  return RGB(rgb.red(), rgb.green(), rgb.blue());
}

// The colour a brush fills with; a gradient is drawn in its first colour.
QColor EmfBrushColour(const QBrush &brush) {
  // gradient() is null for solid and pattern brushes, so those use their plain colour; a hatch
  // pattern therefore becomes a solid fill.
  if (const QGradient *gradient = brush.gradient(); gradient && !gradient->stops().isEmpty())
    return gradient->stops().first().second;
  return brush.color();
}

int EmfPenStyle(Qt::PenStyle style) {
  switch (style) {
  case Qt::DashLine:
    return PS_DASH;
  case Qt::DotLine:
    return PS_DOT;
  case Qt::DashDotLine:
    return PS_DASHDOT;
  case Qt::DashDotDotLine:
    return PS_DASHDOTDOT;
  default:
    return PS_SOLID;
  }
}

DWORD EmfCapStyle(Qt::PenCapStyle cap) {
  switch (cap) {
  case Qt::FlatCap:
    return PS_ENDCAP_FLAT;
  case Qt::SquareCap:
    return PS_ENDCAP_SQUARE;
  default:
    return PS_ENDCAP_ROUND;
  }
}

DWORD EmfJoinStyle(Qt::PenJoinStyle join) {
  switch (join) {
  case Qt::MiterJoin:
  case Qt::SvgMiterJoin:
    return PS_JOIN_MITER;
  case Qt::BevelJoin:
    return PS_JOIN_BEVEL;
  default:
    return PS_JOIN_ROUND;
  }
}

// Plays Qt's drawing into a libEMF device context. Everything is flattened to GDI paths,
// polygons and device-independent bitmaps in device units; text arrives as outlines.
class TEmfPaintEngine : public QPaintEngine {
public:
  // AllFeatures tells QPainter that nothing needs emulating, so transforms and brushes arrive as
  // they are and have to be handled here.
  TEmfPaintEngine(HDC dc, double unitsX, double unitsY)
      : QPaintEngine(QPaintEngine::AllFeatures), FDC(dc), FUnitsX(unitsX), FUnitsY(unitsY) {}

  bool begin(QPaintDevice *) override { return true; }
  // Stock objects are selected first because GDI must not delete a pen or brush still in use; the
  // context must therefore be open when painting ends.
  bool end() override {
    SelectObject(FDC, GetStockObject(NULL_PEN));
    SelectObject(FDC, GetStockObject(NULL_BRUSH));
    ReleaseObjects();
    return true;
  }
  Type type() const override { return QPaintEngine::User; }

  // Any change marks the objects stale, a transform too, because the pen width is scaled by the
  // matrix. Nothing is created here, so several changes before one shape cost one pen and one
  // brush.
  void updateState(const QPaintEngineState &state) override {
    if (state.state() & DirtyTransform)
      FMatrix = state.transform();
    if (state.state() & DirtyPen)
      FPen = state.pen();
    if (state.state() & DirtyBrush)
      FBrush = state.brush();
    FObjectsDirty = true;
  }

  void drawPath(const QPainterPath &path) override {
    const QPainterPath mapped = FMatrix.map(path);
    // The objects are chosen before the path starts: readers take its pen and brush there.
    SelectObjects();
    SetPolyFillMode(FDC, path.fillRule() == Qt::OddEvenFill ? ALTERNATE : WINDING);
    BeginPath(FDC);
    for (int i = 0; i < mapped.elementCount(); ++i) {
      const QPainterPath::Element &e = mapped.elementAt(i);
      if (e.isMoveTo()) {
        const POINT p = Device(e);
        MoveToEx(FDC, p.x, p.y, nullptr);
      } else if (e.isLineTo()) {
        const POINT p = Device(e);
        LineTo(FDC, p.x, p.y);
      } else if (e.isCurveTo() && i + 2 < mapped.elementCount()) {
        // Qt stores a cubic curve as three elements in a row, two control points and the end
        // point, with only the first marked as a curve: one at index 4 uses 4, 5 and 6, and the
        // loop goes on at 7.
        const POINT curve[3] = {Device(e), Device(mapped.elementAt(i + 1)), Device(mapped.elementAt(i + 2))};
        PolyBezierTo(FDC, curve, 3);
        i += 2;
      }
    }
    EndPath(FDC);
    const bool stroke = FPen.style() != Qt::NoPen;
    const bool fill = FBrush.style() != Qt::NoBrush;
    if (stroke && fill)
      StrokeAndFillPath(FDC);
    else if (fill)
      FillPath(FDC);
    else
      StrokePath(FDC);
  }

  void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override {
    std::vector<POINT> device;
    device.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      device.push_back(Device(FMatrix.map(points[i])));
    SelectObjects();
    // A polyline stays open and unfilled, so it needs no fill mode; Polygon closes its figure
    // itself.
    if (mode == PolylineMode) {
      Polyline(FDC, device.data(), count);
      return;
    }
    SetPolyFillMode(FDC, mode == OddEvenMode ? ALTERNATE : WINDING);
    Polygon(FDC, device.data(), count);
  }

  void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override {
    drawImage(r, pm.toImage(), sr, Qt::AutoColor);
  }

  // A bottom-up 32-bit device-independent bitmap stretched onto the target.
  void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags) override {
    // Mirroring puts the last row first, as a positive biHeight demands. RGB32 takes four bytes a
    // pixel, so rows need no padding and sizeInBytes is the exact bitmap size.
    const QImage bits = image.copy(sr.toAlignedRect()).convertToFormat(QImage::Format_RGB32).mirrored();
    if (bits.isNull())
      return;
    const QRectF target = FMatrix.mapRect(r);
    // The size passed on is the difference of two rounded corners, not a rounded size, so images
    // that share an edge meet without a gap.
    const POINT topLeft = Device(target.topLeft());
    const POINT bottomRight = Device(target.bottomRight());
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bits.width();
    info.bmiHeader.biHeight = bits.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(bits.sizeInBytes());
    StretchDIBits(FDC, topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y, 0, 0,
                  bits.width(), bits.height(), bits.constBits(), &info, DIB_RGB_COLORS, SRCCOPY);
  }

private:
  // Applies only the pixel-to-device scale; callers map through FMatrix first. At 2.5 units per
  // pixel, x = 3 gives 7.5, which rounds to 8.
  POINT Device(const QPointF &p) const {
    return POINT{static_cast<LONG>(std::lround(p.x() * FUnitsX)), static_cast<LONG>(std::lround(p.y() * FUnitsY))};
  }

  // The null objects selected before the old ones are released stay in place where the state asks
  // for no pen or no brush, which keeps such shapes unstroked or unfilled.
  void SelectObjects() {
    if (!FObjectsDirty)
      return;
    SelectObject(FDC, GetStockObject(NULL_PEN));
    SelectObject(FDC, GetStockObject(NULL_BRUSH));
    ReleaseObjects();
    if (FPen.style() != Qt::NoPen) {
      // A cosmetic pen is one device unit wide whatever the transformation.
      const double scale = FPen.isCosmetic() ? 0 : std::sqrt(std::abs(FMatrix.determinant())) * FUnitsX;
      // A geometric pen: readers take its width in logical units, with its caps and joins.
      const LOGBRUSH brush{BS_SOLID, EmfColour(FPen.color()), 0};
      const DWORD style = PS_GEOMETRIC | static_cast<DWORD>(EmfPenStyle(FPen.style())) | EmfCapStyle(FPen.capStyle()) |
                          EmfJoinStyle(FPen.joinStyle());
      // The width follows the square root of the transform's area scale: doubling both axes gives
      // determinant 4, so a pen of width 3 at 2 units per pixel becomes 3 * 2 * 2 = 12 units.
      FCreatedPen = ExtCreatePen(style, static_cast<DWORD>(std::lround(FPen.widthF() * scale)), &brush, 0, nullptr);
      SelectObject(FDC, FCreatedPen);
    }
    if (FBrush.style() != Qt::NoBrush) {
      FCreatedBrush = CreateSolidBrush(EmfColour(EmfBrushColour(FBrush)));
      SelectObject(FDC, FCreatedBrush);
    }
    FObjectsDirty = false;
  }

  void ReleaseObjects() {
    if (FCreatedPen)
      DeleteObject(FCreatedPen);
    if (FCreatedBrush)
      DeleteObject(FCreatedBrush);
    // Cleared so that the next release does not delete the same handle twice.
    FCreatedPen = {};
    FCreatedBrush = {};
  }

  HDC FDC;
  double FUnitsX;
  double FUnitsY;
  QTransform FMatrix;
  QPen FPen;
  QBrush FBrush;
  HPEN FCreatedPen{};
  HBRUSH FCreatedBrush{};
  bool FObjectsDirty = true;
};

class TEmfPaintDevice : public QPaintDevice {
public:
  TEmfPaintDevice(HDC dc, const QSize &size, double unitsX, double unitsY)
      : FSize(size), FEngine(dc, unitsX, unitsY) {}
  QPaintEngine *paintEngine() const override { return &FEngine; }

protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
    case PdmWidth:
      return FSize.width();
    case PdmHeight:
      return FSize.height();
    case PdmWidthMM:
      // For example, 480 pixels at 96 per inch are 5 inches, or 127 mm.
      return static_cast<int>(std::lround(FSize.width() * 25.4 / EmfPixelsPerInch));
    case PdmHeightMM:
      return static_cast<int>(std::lround(FSize.height() * 25.4 / EmfPixelsPerInch));
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return static_cast<int>(EmfPixelsPerInch);
    case PdmDepth:
      return 32;
    case PdmNumColors:
      return 0x7FFFFFFF;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
  }

private:
  QSize FSize;
  mutable TEmfPaintEngine FEngine;
};

// The memory stream libEMF writes into, freed however the writing ends.
struct TEmfMemoryStream {
  char *Buffer = nullptr;
  size_t Length = 0;
  // Must stay declared after Buffer and Length: members are initialised in order, and their null
  // and zero would otherwise overwrite what open_memstream stores.
  FILE *File = open_memstream(&Buffer, &Length);
  ~TEmfMemoryStream() {
    if (File)
      std::fclose(File);
    std::free(Buffer);
  }
  // Buffer and Length are final only after fclose. File is then nulled so the destructor does not
  // close it again, and the returned array copies the bytes before the destructor frees them.
  QByteArray Close() {
    std::fclose(File);
    File = nullptr;
    return QByteArray(Buffer, static_cast<qsizetype>(Length));
  }
};

} // namespace

QByteArray EncodeEnhancedMetafile(const QPicture &picture, const QSize &size) {
  if (size.width() <= 0 || size.height() <= 0)
    throw EPictureFile(QStringLiteral("An empty picture cannot be saved as an enhanced metafile."));
  TEmfMemoryStream stream;
  const auto hundredths = [](int pixels) {
    // The frame is measured in hundredths of a millimetre: 96 pixels give 2540, 48 give 1270.
    return static_cast<LONG>(std::lround(pixels * EmfHundredthsMmPerInch / EmfPixelsPerInch));
  };
  const RECT frame{0, 0, hundredths(size.width()), hundredths(size.height())};
  HDC dc = stream.File ? CreateEnhMetaFileWithFILEA(HDC{}, stream.File, &frame, nullptr) : HDC{};
  // Covers both a stream that did not open and a context libEMF did not create.
  if (!dc)
    throw EPictureFile(QStringLiteral("The enhanced metafile could not be started."));
  {
    // libEMF's reference device has its own resolution: device units per pixel at 96 per inch.
    const double unitsX = GetDeviceCaps(dc, HORZRES) * 25.4 / (GetDeviceCaps(dc, HORZSIZE) * EmfPixelsPerInch);
    // A device of 1920 units over 254 mm has 1920 * 25.4 / (254 * 96) = 2 units per pixel.
    const double unitsY = GetDeviceCaps(dc, VERTRES) * 25.4 / (GetDeviceCaps(dc, VERTSIZE) * EmfPixelsPerInch);
    // Drawn in device units: readers differ in how they map pen widths through a window
    // and viewport, and none differ on the device's own units.
    TEmfPaintDevice device(dc, size, unitsX, unitsY);
    // Declared after the device so that it is destroyed first, which ends the painting while
    // engine and context still exist.
    QPainter painter(&device);
    painter.drawPicture(0, 0, picture);
  }
  DeleteEnhMetaFile(CloseEnhMetaFileWithFILE(dc));
  return stream.Close();
}
