#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QByteArray;
class QPainter;
class QRect;
class QSize;
class TImage;
class TqvMetafile;

// ---- image controls ------------------------------------------------------------------

qint32 GetImageKind(const TImage &AImage);
// A metafile goes on the clipboard as SVG and as PNG, a raster picture as PNG.
void CopyImageToClipboard(const TImage &AImage);
// True when the clipboard holds a picture that loads; false on any error.
bool ClipboardHasPicture();
void CopyMetafileToClipboard(const TqvMetafile &AMetafile);
void PasteImageFromClipboard(TImage &AImage);
void CopyImagePicture(TImage &ATarget, const TImage &ASource);
void ClearImage(TImage &AImage);
// Reads a picture file into the control: ".png" (any letter case) through the PNG reader,
// a metafile or JPEG image by its first bytes, any other as a bitmap. EPictureFile for a
// file that is none of them or is damaged.
void LoadImageFromFile(TImage &AImage, const QString &AFileName);
// The picture stretched into the rectangle; nothing for an empty control.
void DrawImagePicture(QPainter &ACanvas, const TImage &AImage, const QRect &ATarget);

// The picture of a kind in its file form: JPEG, Windows bitmap, Windows metafile or
// enhanced metafile; empty for no picture.
QByteArray ImageFileForm(const TImage &AImage);
// The "Image" entry at the position of the blob's bytes: the tag, the kind, the size and
// the file form. Nothing is written for an empty control.
void WriteImageToBlob(const TImage &AImage, QByteArray &ABlob, int &APosition);
// Reads an "Image" entry at the position; without one, nothing is read and the position
// stays. Kind 0 is read past and leaves the control alone. EPictureFile or EBlobRoutines
// for a damaged entry.
void ReadImageFromBlob(TImage &AImage, const QByteArray &ABlob, int &APosition);
// Asks for a file with the filter of the picture's kind and saves the picture there.
void SaveImageAs(const TImage &AImage);

// ---- raster saving ---------------------------------------------------------------------

// A white bitmap of the graphic's size times the scale, rounded, with the graphic stretched onto it.
QImage RenderScaled(const TqvMetafile &AGraphic, double AScale);
void SaveGraphicAsBitmap(const TqvMetafile &AGraphic, const QString &AFileName, double AScale);
void SaveGraphicAsJpeg(const TqvMetafile &AGraphic, const QString &AFileName, double AScale);
void SaveGraphicAsPng(const TqvMetafile &AGraphic, const QString &AFileName, double AScale);

// A working bitmap read from and written to PNG files through libpng.
class TPngInterface {
public:
  // Reads the file when it exists and is named ".png" (any letter case); else does nothing.
  void LoadFromFile(const QString &AFileName);
  void AssignTo(TImage &AImage) const;
  void SetBitmap(const QImage &ABitmap) { FBitmap = ABitmap; }
  const QImage &Bitmap() const { return FBitmap; }
  // Writes the file when its folder exists; else does nothing.
  void SaveToFile(const QString &AFileName) const;

private:
  QImage FBitmap;
};

// ---- image export ----------------------------------------------------------------------

// Draws an image on a metafile canvas, in black and white or not, at the scale given.
using TDrawImageProc = std::function<void(QPainter &ACanvas, bool ABlackAndWhite, double AScale)>;

// The smallest of 1, desktop width / rectangle width and desktop height / rectangle height.
double ExportScaleFactor(const QSize &ADesktop, const QRect &ARect);
// The desktop of the primary screen.
QSize DesktopSize();
// A new metafile of the rectangle's size times the export scale factor, with the image
// drawn on it. On any error nothing is made and the error passes on.
std::unique_ptr<TqvMetafile> CreateMetafileAndCopyImageToIt(const QRect &ARect, bool ABlackAndWhite,
                                                            const TDrawImageProc &ADrawProc, const QSize &ADesktop);
// Saves the image by the file's extension: ".emf" as a metafile, ".wmf" refused (nothing
// writes it), ".jpg", ".png", and any other as a bitmap of the rectangle's size times the ratio.
void CopyImageToMetafileAndSave(const TDrawImageProc &ADrawProc, const QRect &ARect, bool ABlackAndWhite,
                                const QString &AFileName, double ARatio, const QSize &ADesktop);
