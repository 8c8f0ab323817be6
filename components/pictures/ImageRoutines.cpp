/*
 * Moves pictures between image controls, the clipboard, files and blobs, and exports drawn images
 * as metafiles or rasters. Most paths branch on whether the control holds a metafile or a raster,
 * and files and blobs share the bytes that ImageFileForm makes. An export first records the
 * drawing in a metafile no larger than the desktop, through CreateMetafileAndCopyImageToIt;
 * CopyImageToMetafileAndSave then writes that metafile or renders it through RenderScaled. Blob
 * reading and writing advance the caller's position, so entries can follow one another.
 */
#include "components/pictures/ImageRoutines.h"

#include "components/pictures/Image.h"
#include "components/pictures/PictureFiles.h"
#include "components/pictures/qvDialogs.h"
#include "components/pictures/qvMetafile.h"
#include "foundation/BlobRoutines.h"
#include "office/foundation/KavroMonitor.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QRect>
#include <QScreen>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include <cmath>

namespace {

// Written into each blob entry and matched when reading, so a changed name would leave stored
// pictures unread.
const QString ImageTagName = QStringLiteral("Image");
constexpr qint32 ImageTagVersion = 1;
constexpr int ExportTraceLevel = 30;
const QString SvgMime = QStringLiteral("image/svg+xml");

QByteArray MetafileAsSvg(const TqvMetafile &metafile) {
  QByteArray svg;
  QBuffer buffer(&svg);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(metafile.Width(), metafile.Height()));
  generator.setViewBox(QRect(0, 0, metafile.Width(), metafile.Height()));
  QPainter painter(&generator);
  metafile.Draw(painter, QRectF(0, 0, metafile.Width(), metafile.Height()));
  // Ended explicitly because the generator completes the SVG text only when painting ends, and svg
  // is returned before the painter's destructor runs.
  painter.end();
  return svg;
}

// What a save dialog offers for a kind of picture: the filter and the default extension.
struct TImageSaveFilter {
  TImageKind Kind;
  const char *Filter;
  const char *Ext;
};
constexpr TImageSaveFilter ImageSaveFilters[] = {
    {ikBitmap, "Windows Bitmap (*.bmp)|*.BMP", "bmp"},
    {ikMetafile, "Windows Metafile (*.wmf)|*.WMF", "wmf"},
    {ikEnhMetafile, "Enhanced Metafile (*.emf)|*.EMF", "emf"},
    {ikJpeg, "JPEG File (*.jpg)|*.JPG", "jpg"},
};

// Raster file forms of an export, by extension; any other extension writes a bitmap.
using TSaveGraphicProc = void (*)(const TqvMetafile &, const QString &, double);
struct TRasterSaver {
  const char *Ext;
  TSaveGraphicProc Save;
};
constexpr TRasterSaver RasterSavers[] = {{"jpg", SaveGraphicAsJpeg}, {"png", SaveGraphicAsPng}};

// Ends the monitor section on every way out of a scope, exceptions included. Copying is disabled
// because a copy would end the section a second time.
class TTraceSection {
public:
  explicit TTraceSection(const QString &name) { KavroMonitor().StartSection(name); }
  ~TTraceSection() { KavroMonitor().EndSection(); }
  TTraceSection(const TTraceSection &) = delete;
  TTraceSection &operator=(const TTraceSection &) = delete;
};

void TraceSize(const QString &prefix, const TqvMetafile &metafile) {
  KavroMonitor().SendInteger(prefix + QStringLiteral(".Width"), metafile.Width(), ExportTraceLevel);
  KavroMonitor().SendInteger(prefix + QStringLiteral(".Height"), metafile.Height(), ExportTraceLevel);
}

} // namespace

// ---- image controls ------------------------------------------------------------------

qint32 GetImageKind(const TImage &AImage) { return AImage.Kind(); }

// Offers two forms at once, so a program that cannot read SVG can still take the raster, rendered
// at scale 1.
void CopyMetafileToClipboard(const TqvMetafile &AMetafile) {
  auto data = std::make_unique<QMimeData>();
  data->setData(SvgMime, MetafileAsSvg(AMetafile));
  data->setImageData(RenderScaled(AMetafile, 1));
  // The clipboard takes ownership of the data, hence release().
  QGuiApplication::clipboard()->setMimeData(data.release());
}

void CopyImageToClipboard(const TImage &AImage) {
  if (const TqvMetafile *metafile = AImage.Metafile()) {
    CopyMetafileToClipboard(*metafile);
  } else if (!AImage.Raster().isNull()) {
    auto data = std::make_unique<QMimeData>();
    data->setImageData(AImage.Raster());
    QGuiApplication::clipboard()->setMimeData(data.release());
  }
}

bool ClipboardHasPicture() {
  try {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
      return false;
    // An SVG entry that does not parse does not settle the answer; the raster form is still tried.
    if (data->hasFormat(SvgMime) && QSvgRenderer(data->data(SvgMime)).isValid())
      return true;
    return data->hasImage() && !qvariant_cast<QImage>(data->imageData()).isNull();
  } catch (const std::exception &) {
    return false;
  }
}

void PasteImageFromClipboard(TImage &AImage) {
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  if (!data)
    return;
  // SVG comes first because a copied metafile is offered in both forms, and taking the raster
  // would turn it into a bitmap.
  if (data->hasFormat(SvgMime)) {
    TqvMetafile metafile;
    metafile.LoadFromSvg(data->data(SvgMime));
    AImage.SetMetafile(metafile);
  } else if (data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull())
      AImage.SetBitmap(image);
  }
}

void CopyImagePicture(TImage &ATarget, const TImage &ASource) { ATarget.Assign(ASource); }

void ClearImage(TImage &AImage) { AImage.Clear(); }

void LoadImageFromFile(TImage &AImage, const QString &AFileName) {
  // PNG is chosen by file name alone; the formats below are told apart by their content.
  if (QFileInfo(AFileName).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0) {
    TPngInterface png;
    png.LoadFromFile(AFileName);
    png.AssignTo(AImage);
    return;
  }
  const QByteArray data = ReadPictureFile(AFileName);
  if (MetafileFormatOf(data) != TMetafileFormat::NotMetafile) {
    TqvMetafile metafile;
    metafile.LoadFromBytes(data);
    // The control is touched only after loading has succeeded, so an exception from LoadFromBytes
    // leaves its picture as it was.
    AImage.SetMetafile(metafile);
  } else if (data.startsWith("\xFF\xD8")) {
    // FF D8 is the start-of-image marker that opens a JPEG stream. The original bytes are handed
    // over, so the control can store them again without re-encoding.
    AImage.SetJpeg(data);
  } else {
    AImage.SetBitmap(DecodeBitmap(data));
  }
}

void DrawImagePicture(QPainter &ACanvas, const TImage &AImage, const QRect &ATarget) {
  if (const TqvMetafile *metafile = AImage.Metafile())
    metafile->Draw(ACanvas, QRectF(ATarget));
  else if (!AImage.Raster().isNull())
    ACanvas.drawImage(ATarget, AImage.Raster());
}

QByteArray ImageFileForm(const TImage &AImage) {
  switch (AImage.Kind()) {
  case ikJpeg:
    return AImage.JpegData();
  case ikBitmap:
    return EncodeBitmap(AImage.Raster());
  case ikMetafile:
  case ikEnhMetafile:
    return AImage.Metafile()->SaveToBytes();
  case ikNone:
    break;
  }
  return {};
}

// Appends the parts in the order ReadImageFromBlob expects, and each write moves APosition on to
// the next part.
void WriteImageToBlob(const TImage &AImage, QByteArray &ABlob, int &APosition) {
  const qint32 kind = AImage.Kind();
  if (kind == ikNone)
    return;
  // Encoded before the tag is written, so a failure here leaves blob and position unchanged.
  const QByteArray data = ImageFileForm(AImage);
  WriteBlobTag(ABlob, ImageTagName, ImageTagVersion, APosition);
  APosition += WriteIntegerToBlob(ABlob, kind, APosition);
  APosition += WriteIntegerToBlob(ABlob, static_cast<qint32>(data.size()), APosition);
  WriteBlobBytesAdvance(ABlob, data.constData(), static_cast<int>(data.size()), APosition);
}

void ReadImageFromBlob(TImage &AImage, const QByteArray &ABlob, int &APosition) {
  qint32 version = 0;
  if (!ReadBlobTag(ABlob, ImageTagName, version, APosition))
    return;
  qint32 kind = 0;
  qint32 size = 0;
  APosition += ReadIntegerFromBlob(ABlob, kind, APosition);
  APosition += ReadIntegerFromBlob(ABlob, size, APosition);
  // The stored size is checked before it is used, because mid() quietly returns fewer bytes when
  // the blob is too short.
  CheckBlobCount(ABlob, size, 1, APosition, ImageTagName);
  const QByteArray data = ABlob.mid(APosition, size);
  // Moved on before decoding, so the position is already past the entry when kind 0 returns early
  // or decoding throws.
  APosition += size;
  // Only the lowest byte of the stored kind counts.
  switch (static_cast<quint8>(kind & 0xFF)) {
  case ikNone:
    return;
  case ikBitmap:
    AImage.SetBitmap(DecodeBitmap(data));
    return;
  case ikMetafile:
  case ikEnhMetafile: {
    TqvMetafile metafile;
    metafile.LoadFromBytes(data);
    AImage.SetMetafile(metafile);
    return;
  }
  // Takes kind 1 and any low byte without a case of its own; a stored 257 has low byte 1 and is
  // read as JPEG.
  default:
    AImage.SetJpeg(data);
  }
}

// Looks up the row for the picture's kind. An empty control matches none, so no dialog opens, and
// a cancelled dialog writes nothing.
void SaveImageAs(const TImage &AImage) {
  const TImageKind kind = AImage.Kind();
  for (const TImageSaveFilter &f : ImageSaveFilters) {
    if (f.Kind != kind)
      continue;
    TqvSaveDialog dialog;
    dialog.SetFilter(QString::fromLatin1(f.Filter));
    dialog.SetDefaultExt(QString::fromLatin1(f.Ext));
    if (dialog.Execute())
      WritePictureFile(dialog.FileName(), ImageFileForm(AImage));
    return;
  }
}

// ---- raster saving ---------------------------------------------------------------------

QImage RenderScaled(const TqvMetafile &AGraphic, double AScale) {
  // Each side is rounded separately, halves away from zero: 101 by 40 at 0.5 gives 51 by 20.
  QImage bitmap(static_cast<int>(std::lround(AGraphic.Width() * AScale)),
                static_cast<int>(std::lround(AGraphic.Height() * AScale)), QImage::Format_RGB32);
  // QImage is null when a side is zero or the memory cannot be had; a width of 4 at scale 0.1
  // rounds to 0 and ends here.
  if (bitmap.isNull())
    throw EPictureFile(QStringLiteral("A picture of %1 by %2 pixels cannot be made.")
                           .arg(std::lround(AGraphic.Width() * AScale))
                           .arg(std::lround(AGraphic.Height() * AScale)));
  // A new QImage has undefined pixels, so without the fill, areas the graphic leaves blank would
  // show garbage.
  bitmap.fill(Qt::white);
  QPainter painter(&bitmap);
  painter.setRenderHint(QPainter::Antialiasing);
  AGraphic.Draw(painter, QRectF(0, 0, bitmap.width(), bitmap.height()));
  return bitmap;
}

void SaveGraphicAsBitmap(const TqvMetafile &AGraphic, const QString &AFileName, double AScale) {
  WritePictureFile(AFileName, EncodeBitmap(RenderScaled(AGraphic, AScale)));
}

void SaveGraphicAsJpeg(const TqvMetafile &AGraphic, const QString &AFileName, double AScale) {
  WritePictureFile(AFileName, EncodeJpeg(RenderScaled(AGraphic, AScale), 100));
}

void SaveGraphicAsPng(const TqvMetafile &AGraphic, const QString &AFileName, double AScale) {
  TPngInterface png;
  png.SetBitmap(RenderScaled(AGraphic, AScale));
  png.SaveToFile(AFileName);
}

void TPngInterface::LoadFromFile(const QString &AFileName) {
  const QFileInfo info(AFileName);
  // On this return FBitmap keeps what it held before.
  if (!info.exists() || info.suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) != 0)
    return;
  FBitmap = DecodePng(ReadPictureFile(AFileName));
}

void TPngInterface::AssignTo(TImage &AImage) const { AImage.SetBitmap(FBitmap); }

void TPngInterface::SaveToFile(const QString &AFileName) const {
  if (!QFileInfo(AFileName).absoluteDir().exists())
    return;
  WritePictureFile(AFileName, EncodePng(FBitmap));
}

// ---- image export ----------------------------------------------------------------------

double ExportScaleFactor(const QSize &ADesktop, const QRect &ARect) {
  // Starting from 1 means an image is only ever shrunk. For a 1024 by 768 desktop and a 2048 by
  // 960 rectangle the candidates are 1, 0.5 and 0.8, so the result is 0.5. A side of zero or less
  // is passed over, which also avoids dividing by zero.
  double scale = 1;
  if (ARect.width() > 0)
    scale = std::min(scale, static_cast<double>(ADesktop.width()) / ARect.width());
  if (ARect.height() > 0)
    scale = std::min(scale, static_cast<double>(ADesktop.height()) / ARect.height());
  return scale;
}

QSize DesktopSize() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  // Without a primary screen a fixed size stands in, so the scale can still be worked out.
  return screen ? screen->geometry().size() : QSize(1024, 768);
}

// Records the drawing in a temporary metafile, then replays it into the result clipped to the
// picture's bounds, so strokes beyond the rectangle do not show.
std::unique_ptr<TqvMetafile> CreateMetafileAndCopyImageToIt(const QRect &ARect, bool ABlackAndWhite,
                                                            const TDrawImageProc &ADrawProc, const QSize &ADesktop) {
  TTraceSection section(QStringLiteral("BitmapSize.CreateMetafileAndCopyImageToIt"));
  auto metafile = std::make_unique<TqvMetafile>();
  const double scale = ExportScaleFactor(ADesktop, ARect);
  KavroMonitor().SendInteger(QStringLiteral("DesktopWidth"), ADesktop.width(), ExportTraceLevel);
  KavroMonitor().SendInteger(QStringLiteral("DesktopHeight"), ADesktop.height(), ExportTraceLevel);
  KavroMonitor().SendRect(QStringLiteral("ARect"), ARect, ExportTraceLevel);
  KavroMonitor().SendString(QStringLiteral("scaleFac = %1").arg(scale), ExportTraceLevel);
  // Without a drawing procedure the caller still gets a metafile, never null, but with no size set
  // and nothing drawn.
  if (!ADrawProc)
    return metafile;
  TqvMetafile temporary;
  TraceSize(QStringLiteral("1.mTmp"), temporary);
  temporary.SetWidth(static_cast<int>(std::lround(ARect.width() * scale)));
  temporary.SetHeight(static_cast<int>(std::lround(ARect.height() * scale)));
  {
    TMetafileCanvas canvas(temporary);
    // The procedure receives the scale and has to apply it itself; the canvas is only sized to
    // match. The block ends the painting before the recording is read below.
    ADrawProc(canvas, ABlackAndWhite, scale);
  }
  TraceSize(QStringLiteral("2.mTmp"), temporary);
  TraceSize(QStringLiteral("1.AMetaFile"), *metafile);
  metafile->SetWidth(temporary.Width());
  metafile->SetHeight(temporary.Height());
  {
    TMetafileCanvas canvas(*metafile);
    // The clip is set before the replay, since it affects only what is drawn after it.
    canvas.setClipRect(QRect(0, 0, temporary.Width(), temporary.Height()));
    canvas.drawPicture(0, 0, temporary.Picture());
  }
  TraceSize(QStringLiteral("2.AMetaFile"), *metafile);
  return metafile;
}

void CopyImageToMetafileAndSave(const TDrawImageProc &ADrawProc, const QRect &ARect, bool ABlackAndWhite,
                                const QString &AFileName, double ARatio, const QSize &ADesktop) {
  TTraceSection section(QStringLiteral("BitmapSize.CopyImageToMetafileAndSave"));
  const std::unique_ptr<TqvMetafile> metafile =
      CreateMetafileAndCopyImageToIt(ARect, ABlackAndWhite, ADrawProc, ADesktop);
  TraceSize(QStringLiteral("mf"), *metafile);
  const QString ext = QFileInfo(AFileName).suffix().toLower();
  if (ext == QLatin1String("wmf") || ext == QLatin1String("emf")) {
    // Metafiles are saved at the size they were recorded; ARatio applies only to the raster forms
    // below.
    metafile->SetEnhanced(ext == QLatin1String("emf"));
    metafile->SaveToFile(AFileName);
    return;
  }
  // Undoes the desktop shrinking so that the ratio refers to the original rectangle: 2048 wide,
  // recorded at 1024, with ratio 0.5 gives 2048 / 1024 * 0.5 = 1, a picture 1024 wide. A metafile
  // of zero width would divide by zero, so the bare ratio is used.
  const double scale = metafile->Width() > 0 ? static_cast<double>(ARect.width()) / metafile->Width() * ARatio : ARatio;
  for (const TRasterSaver &saver : RasterSavers)
    if (ext == QLatin1String(saver.Ext)) {
      saver.Save(*metafile, AFileName, scale);
      return;
    }
  SaveGraphicAsBitmap(*metafile, AFileName, scale);
}
