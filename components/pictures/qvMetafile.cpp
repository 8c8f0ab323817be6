/*
 * Holds a drawing as a QPicture with a size in pixels and moves it between metafile bytes, SVG and
 * painters. Both loaders go through RecordSvg, which replays a converted SVG drawing into a
 * picture. FSource links loading with saving: while it still holds the bytes read, SaveToBytes can
 * hand them back, and a new recording empties it. TMetafileCanvas records on the side and delivers
 * its picture to the metafile when it is destroyed.
 */
#include "components/pictures/qvMetafile.h"

#include "components/pictures/EmfWriter.h"
#include "components/pictures/PictureFiles.h"
#include "foundation/WindowsInfo.h"

#include <QGuiApplication>
#include <QRectF>
#include <QScreen>
#include <QSvgRenderer>

#include <cmath>

namespace {

// Worked out once, at the first use, and kept for the life of the process; without a primary
// screen 96 dots per inch are assumed.
double DesktopMetafileScale() {
  static const double factor = [] {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return TqvMetafile::ScaleFactorFor(TWindowsInfo().AppliedDPI(), screen ? screen->logicalDotsPerInch() : 96.0);
  }();
  return factor;
}

QPicture RecordSvg(const TConvertedMetafile &converted) {
  QSvgRenderer renderer(converted.Svg);
  if (!renderer.isValid())
    throw EPictureFile(QStringLiteral("The metafile cannot be read: its drawing could not be converted."));
  QPicture picture;
  QPainter painter(&picture);
  renderer.render(&painter, QRectF(0, 0, converted.Size.width(), converted.Size.height()));
  return picture;
}

} // namespace

TqvMetafile::TqvMetafile() : FScaleFactor(DesktopMetafileScale()) {}

TqvMetafile::TqvMetafile(double AScaleFactor) : FScaleFactor(AScaleFactor) {}

// The screen's resolution is rounded before comparing, so 95.9 counts as 96. An applied 120 on a
// 96 screen gives 96 / 120 = 0.8; zero or less gives 1 and never reaches the division.
double TqvMetafile::ScaleFactorFor(int AAppliedDPI, double AScreenDPI) {
  if (AAppliedDPI <= 0 || AAppliedDPI == static_cast<int>(std::lround(AScreenDPI)))
    return 1;
  return 96.0 / AAppliedDPI;
}

// With a factor of 0.8 a width of 300 is stored as 240. Loading and Assign set FWidth directly,
// without the factor.
void TqvMetafile::SetWidth(int AWidth) { FWidth = static_cast<int>(std::lround(AWidth * FScaleFactor)); }

void TqvMetafile::SetHeight(int AHeight) { FHeight = static_cast<int>(std::lround(AHeight * FScaleFactor)); }

void TqvMetafile::Clear() {
  FPicture = QPicture();
  FWidth = 0;
  FHeight = 0;
  FEnhanced = true;
  FSource.clear();
}

// The scale factor stays the target's own; the sizes are copied as stored, already scaled.
void TqvMetafile::Assign(const TqvMetafile &ASource) {
  FPicture = ASource.FPicture;
  FWidth = ASource.FWidth;
  FHeight = ASource.FHeight;
  FEnhanced = ASource.FEnhanced;
  FSource = ASource.FSource;
}

void TqvMetafile::LoadFromBytes(const QByteArray &AData) {
  const TMetafileFormat format = MetafileFormatOf(AData);
  if (format == TMetafileFormat::NotMetafile)
    throw EPictureFile(QStringLiteral("The picture is not a metafile."));
  const bool enhanced = format == TMetafileFormat::Enhanced;
  const TConvertedMetafile converted = enhanced ? ConvertEnhancedMetafile(AData) : ConvertWindowsMetafile(AData);
  // The steps that can throw come before the first member changes, so a failed load leaves the
  // metafile as it was.
  FPicture = RecordSvg(converted);
  FWidth = converted.Size.width();
  FHeight = converted.Size.height();
  FEnhanced = enhanced;
  FSource = AData;
}

void TqvMetafile::LoadFromSvg(const QByteArray &ASvg) {
  const QSvgRenderer renderer(ASvg);
  if (!renderer.isValid())
    throw EPictureFile(QStringLiteral("The picture is not a readable SVG drawing."));
  // The view box holds the size in pixels; the outer size may be in millimetres.
  const QRectF box = renderer.viewBoxF();
  // Without a usable view box the renderer's default size stands in.
  const QSize size = box.isEmpty() ? renderer.defaultSize() : box.size().toSize();
  const TConvertedMetafile converted{ASvg, size};
  FPicture = RecordSvg(converted);
  FWidth = converted.Size.width();
  FHeight = converted.Size.height();
  FEnhanced = true;
  // The SVG bytes are no metafile, so none are kept and saving encodes the picture.
  FSource.clear();
}

void TqvMetafile::LoadFromFile(const QString &AFileName) { LoadFromBytes(ReadPictureFile(AFileName)); }

QByteArray TqvMetafile::SaveToBytes() const {
  const TMetafileFormat source = MetafileFormatOf(FSource);
  // The format is checked as well as the flag, because SetEnhanced can change the flag after
  // loading: a Windows metafile switched to enhanced is encoded anew.
  if (FEnhanced)
    return source == TMetafileFormat::Enhanced ? FSource : EncodeEnhancedMetafile(FPicture, QSize(FWidth, FHeight));
  if (source == TMetafileFormat::Placeable || source == TMetafileFormat::Standard)
    return FSource;
  throw EPictureFile(QStringLiteral("Windows Metafile (.wmf) files cannot be written. "
                                    "Please save the picture as an Enhanced Metafile (.emf) instead."));
}

void TqvMetafile::SaveToFile(const QString &AFileName) const { WritePictureFile(AFileName, SaveToBytes()); }

void TqvMetafile::Draw(QPainter &APainter, const QRectF &ATarget) const {
  // A zero size would divide by zero in the scaling below. A 200 by 100 picture drawn onto 400 by
  // 50 is scaled by 2 and 0.5.
  if (FWidth <= 0 || FHeight <= 0)
    return;
  APainter.save();
  APainter.translate(ATarget.topLeft());
  APainter.scale(ATarget.width() / FWidth, ATarget.height() / FHeight);
  APainter.drawPicture(0, 0, FPicture);
  APainter.restore();
}

void TqvMetafile::SetRecording(const QPicture &APicture) {
  FPicture = APicture;
  FSource.clear();
}

TMetafileCanvas::TMetafileCanvas(TqvMetafile &AMetafile) : FMetafile(AMetafile) { begin(&FRecording); }

TMetafileCanvas::~TMetafileCanvas() {
  // Recording has to end before the picture is handed over, and while FRecording still exists:
  // members are destroyed before the QPainter base. The metafile must outlive the canvas.
  end();
  FMetafile.SetRecording(FRecording);
}
