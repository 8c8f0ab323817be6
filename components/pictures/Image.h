#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <memory>

class TqvMetafile;

// The kind of picture an image control holds, the code stored with it in a blob.
enum TImageKind : qint32 { ikNone = 0, ikJpeg = 1, ikBitmap = 2, ikMetafile = 3, ikEnhMetafile = 4 };

// An image control: shows one picture (a JPEG image, a bitmap or a metafile) at its
// natural size. A JPEG image keeps the bytes it was read from, so storing it again does
// not lose quality.
class TImage : public QWidget {
  Q_OBJECT
public:
  explicit TImage(QWidget *AParent = nullptr);
  ~TImage() override;

  TImageKind Kind() const;
  bool Empty() const { return Kind() == ikNone; }
  void Clear();
  void SetBitmap(const QImage &ABitmap);
  // Decodes the bytes; EPictureFile when they are not a sound JPEG image.
  void SetJpeg(const QByteArray &AData);
  void SetMetafile(const TqvMetafile &AMetafile);
  void Assign(const TImage &ASource);

  // The raster picture (bitmap or JPEG); null for a metafile or none.
  const QImage &Raster() const { return FRaster; }
  const QByteArray &JpegData() const { return FJpegData; }
  // The metafile; nullptr unless the kind is a metafile.
  const TqvMetafile *Metafile() const { return FMetafile.get(); }
  QSize PictureSize() const;

  QSize sizeHint() const override { return PictureSize(); }

protected:
  void paintEvent(QPaintEvent *AEvent) override;

private:
  void PictureChanged();

  QImage FRaster;
  QByteArray FJpegData;
  std::unique_ptr<TqvMetafile> FMetafile;
};
