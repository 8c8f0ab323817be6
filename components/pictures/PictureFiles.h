#pragma once

#include "platform/base/Exception.h"

#include <QSize>

class QByteArray;
class QImage;
class QString;

// A picture file or blob that cannot be read or written. Bytes from outside (a file, a blob,
// the clipboard) are checked before a decoder sees them, so damaged input ends here with a
// message that says what was wrong, never in a decoder reading past its buffer.
KAVRO_EXCEPTION(EPictureFile, Exception)

enum class TMetafileFormat { NotMetafile, Enhanced, Placeable, Standard };

// The metafile form of the bytes by their headers alone; NotMetafile for anything else.
TMetafileFormat MetafileFormatOf(const QByteArray &data);

// The raster decoders and encoders of the picture file forms. JPEG and BMP go through
// Qt's image readers, PNG through libpng.
QImage DecodeJpeg(const QByteArray &data);
QImage DecodeBitmap(const QByteArray &data);
QImage DecodePng(const QByteArray &data);
QByteArray EncodeJpeg(const QImage &image, int quality);
QByteArray EncodeBitmap(const QImage &image);
// Opaque: a PNG without a transparent colour.
QByteArray EncodePng(const QImage &image);

// A vector picture converted for drawing: an SVG document and the size the metafile
// declares, in pixels at 96 per inch.
struct TConvertedMetafile {
  QByteArray Svg;
  QSize Size;
};
// An enhanced metafile, checked record by record, converted through libemf2svg.
TConvertedMetafile ConvertEnhancedMetafile(const QByteArray &emf);
// A placeable or standard Windows metafile, checked record by record, converted through libwmf.
TConvertedMetafile ConvertWindowsMetafile(const QByteArray &wmf);

// The whole of a file, or EPictureFile naming it.
QByteArray ReadPictureFile(const QString &fileName);
void WritePictureFile(const QString &fileName, const QByteArray &data);
