/*
 * Holds one picture for a widget, either as a raster or as an owned metafile, and paints it from
 * the top left corner. The setters go through Clear, so the forms never mix, and finish with
 * PictureChanged to refresh layout and display.
 */
#include "components/pictures/Image.h"

#include "components/pictures/PictureFiles.h"
#include "components/pictures/qvMetafile.h"

#include <QPainter>

TImage::TImage(QWidget *AParent) : QWidget(AParent) {}

// Defined here because the unique_ptr needs the complete TqvMetafile, which the header only
// declares.
TImage::~TImage() = default;

TImageKind TImage::Kind() const {
  if (FMetafile)
    return FMetafile->Enhanced() ? ikEnhMetafile : ikMetafile;
  if (FRaster.isNull())
    return ikNone;
  return FJpegData.isEmpty() ? ikBitmap : ikJpeg;
}

void TImage::Clear() {
  FRaster = QImage();
  FJpegData.clear();
  FMetafile.reset();
  PictureChanged();
}

void TImage::SetBitmap(const QImage &ABitmap) {
  Clear();
  FRaster = ABitmap;
  PictureChanged();
}

void TImage::SetJpeg(const QByteArray &AData) {
  // Decoded before Clear, so damaged data leaves the current picture in place.
  QImage decoded = DecodeJpeg(AData);
  Clear();
  FRaster = std::move(decoded);
  FJpegData = AData;
  PictureChanged();
}

void TImage::SetMetafile(const TqvMetafile &AMetafile) {
  // Copied before Clear, which would destroy AMetafile if it were this control's own.
  auto copy = std::make_unique<TqvMetafile>(AMetafile.ScaleFactor());
  copy->Assign(AMetafile);
  Clear();
  FMetafile = std::move(copy);
  PictureChanged();
}

void TImage::Assign(const TImage &ASource) {
  if (ASource.FMetafile) {
    SetMetafile(*ASource.FMetafile);
    return;
  }
  Clear();
  FRaster = ASource.FRaster;
  FJpegData = ASource.FJpegData;
  PictureChanged();
}

QSize TImage::PictureSize() const {
  if (FMetafile)
    return QSize(FMetafile->Width(), FMetafile->Height());
  return FRaster.size();
}

void TImage::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  if (FMetafile)
    FMetafile->Draw(painter, QRectF(QPointF(0, 0), QSizeF(PictureSize())));
  else if (!FRaster.isNull())
    painter.drawImage(0, 0, FRaster);
}

void TImage::PictureChanged() {
  updateGeometry();
  update();
}
