/*
 * Turns picture bytes into images or SVG text, and images back into bytes. The decoders first
 * check signatures, lengths and end markers by reading little-endian fields at fixed offsets, and
 * only then pass the bytes to Qt, libpng, libemf2svg or libwmf. The metafile converters also walk
 * the record chain up to its end record, and return the SVG together with a size in pixels. Damage
 * found on the way is reported through DamagedPicture, which throws EPictureFile. No state is
 * shared between calls.
 */
#include "components/pictures/PictureFiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
#include <png.h>

namespace {

constexpr quint32 EmfHeaderType = 1;
constexpr quint32 EmfEndType = 14;
constexpr quint32 EmfSignature = 0x464D4520; // " EMF"
// This many bytes cover each header field read below, the furthest being the declared length at
// offset 48.
constexpr int EmfHeaderMinSize = 88;
constexpr quint32 PlaceableKey = 0x9AC6CDD7;
constexpr int PlaceableHeaderSize = 22;
constexpr int WmfHeaderSize = 18;
constexpr int WmfRecordMinWords = 3;
// Frames are kept in hundredths of a millimetre; pictures are measured at 96 pixels per inch.
constexpr double HundredthsMmPerInch = 2540.0;
constexpr double PixelsPerInch = 96.0;
// Gives 0.75: a picture 96 pixels wide is 72 points wide.
constexpr double PointsPerPixel = 72.0 / PixelsPerInch;

// Each byte is made unsigned before it is combined, since a plain char above 0x7F could be
// sign-extended and spoil the high bits. The bytes D7 CD give 0xCDD7. The caller must have checked
// that at + 1 lies inside the data.
quint16 PictureLe16(const QByteArray &d, qsizetype at) {
  return static_cast<quint16>(static_cast<quint8>(d[at]) | static_cast<quint8>(d[at + 1]) << 8);
}
quint32 PictureLe32(const QByteArray &d, qsizetype at) {
  return static_cast<quint32>(PictureLe16(d, at)) | static_cast<quint32>(PictureLe16(d, at + 2)) << 16;
}
// Frame and bounds coordinates can be negative, and so can a bitmap's height, so these fields are
// read as signed.
qint32 PictureLeInt(const QByteArray &d, qsizetype at) { return static_cast<qint32>(PictureLe32(d, at)); }

// Being noreturn, it lets a checking function end with this call and no return value after it.
[[noreturn]] void DamagedPicture(const QString &kind, const QString &why) {
  throw EPictureFile(QStringLiteral("The %1 cannot be read: %2.").arg(kind, why));
}

const QString EmfKind = QStringLiteral("enhanced metafile");
const QString WmfKind = QStringLiteral("Windows metafile");

// Every record lies inside the declared length and the last one is the end record, so the
// converter never reads past the buffer.
void CheckEnhancedMetafile(const QByteArray &d) {
  // The format test is content with 44 bytes, but the fields read next need the full header, hence
  // the second condition.
  if (MetafileFormatOf(d) != TMetafileFormat::Enhanced || d.size() < EmfHeaderMinSize)
    DamagedPicture(EmfKind, QStringLiteral("it has no enhanced metafile header"));
  // The declared length, not the buffer size, bounds the walk. Extra bytes after it are tolerated,
  // and ConvertEnhancedMetafile cuts them off.
  const quint32 declared = PictureLe32(d, 48);
  if (declared > static_cast<quint32>(d.size()))
    DamagedPicture(EmfKind, QStringLiteral("it is shorter than its header says (truncated)"));
  const quint32 headerSize = PictureLe32(d, 4);
  if (headerSize < EmfHeaderMinSize || headerSize > declared)
    DamagedPicture(EmfKind, QStringLiteral("its header record is damaged"));
  // The walk starts at the header, which is itself a record. With 108 bytes declared, a header of
  // 88 leads to offset 88, where an end record of 20 bytes exactly fills the rest and the check
  // succeeds.
  for (quint32 at = 0; at + 8 <= declared;) {
    const quint32 type = PictureLe32(d, at);
    const quint32 size = PictureLe32(d, at + 4);
    // A record holds at least its type and size, 8 bytes; a size of 0 would keep the loop in place
    // for ever. Comparing with what is left, rather than adding size to at, avoids an overflow on
    // huge sizes.
    if (size < 8 || size % 4 != 0 || size > declared - at)
      DamagedPicture(EmfKind, QStringLiteral("the record at byte %1 is damaged").arg(at));
    if (type == EmfEndType)
      return;
    at += size;
  }
  DamagedPicture(EmfKind, QStringLiteral("it has no end record (truncated)"));
}

// The offset of the metafile header after an optional placeable header.
qsizetype CheckWindowsMetafile(const QByteArray &d) {
  const TMetafileFormat format = MetafileFormatOf(d);
  if (format != TMetafileFormat::Placeable && format != TMetafileFormat::Standard)
    DamagedPicture(WmfKind, QStringLiteral("it has no Windows metafile header"));
  const qsizetype start = format == TMetafileFormat::Placeable ? PlaceableHeaderSize : 0;
  // The bytes behind a placeable header must themselves start as a standard metafile, so that form
  // needs at least 22 + 18 = 40 bytes.
  if (d.size() < start + WmfHeaderSize || MetafileFormatOf(d.mid(start)) != TMetafileFormat::Standard)
    DamagedPicture(WmfKind, QStringLiteral("its header is damaged"));
  for (qsizetype at = start + WmfHeaderSize; at + 6 <= d.size();) {
    // Record sizes count 16-bit words. The doubling is done in 64 bits because 0x80000000 words
    // would wrap to 0 in 32 bits and pass for a tiny record.
    const quint64 bytes = static_cast<quint64>(PictureLe32(d, at)) * 2;
    if (bytes < WmfRecordMinWords * 2 || bytes > static_cast<quint64>(d.size() - at))
      DamagedPicture(WmfKind, QStringLiteral("the record at byte %1 is damaged").arg(at));
    // Function number 0 marks the end record; its smallest form is 3 words, a four-byte size and
    // this two-byte number.
    if (PictureLe16(d, at + 4) == 0)
      return start;
    at += static_cast<qsizetype>(bytes);
  }
  DamagedPicture(WmfKind, QStringLiteral("it has no end record (truncated)"));
}

// The size comes from the frame rectangle: a frame 5080 hundredths of a millimetre wide is 2
// inches, so 192 pixels. If either side comes out as zero or less, the bounds rectangle is used
// instead. Its edges are inclusive, hence the + 1: bounds from 0 to 99 make 100 pixels.
QSize EnhancedFrameSize(const QByteArray &d) {
  const auto pixels = [](qint32 from, qint32 to) {
    return static_cast<int>(std::lround((static_cast<double>(to) - from) * PixelsPerInch / HundredthsMmPerInch));
  };
  QSize size(pixels(PictureLeInt(d, 24), PictureLeInt(d, 32)), pixels(PictureLeInt(d, 28), PictureLeInt(d, 36)));
  if (size.width() <= 0 || size.height() <= 0)
    size = QSize(PictureLeInt(d, 16) - PictureLeInt(d, 8) + 1, PictureLeInt(d, 20) - PictureLeInt(d, 12) + 1);
  if (size.width() <= 0 || size.height() <= 0)
    DamagedPicture(EmfKind, QStringLiteral("its frame is empty"));
  return size;
}

// Qt's reader fills the rows missing from a truncated bitmap without complaint, so the
// extent of the pixels is worked out from the headers first.
constexpr int BitmapHeadersSize = 54;
// Reads fields up to offset 37, so the caller must have checked for the 54 header bytes. Height is
// negative in a bitmap stored top row first, and its absolute value is taken in 64 bits because
// the lowest qint32 has no positive counterpart.
quint64 BitmapPixelsEnd(const QByteArray &d) {
  const quint64 offset = PictureLe32(d, 10);
  const quint32 compression = PictureLe32(d, 30);
  if (compression != 0 && compression != 3) // run-length coded: the header gives the size
    return offset + PictureLe32(d, 34);
  const quint64 width = static_cast<quint64>(std::abs(static_cast<qint64>(PictureLeInt(d, 18))));
  const quint64 height = static_cast<quint64>(std::abs(static_cast<qint64>(PictureLeInt(d, 22))));
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 units, so 16
  // bytes. Ten such rows after an offset of 54 end at 214.
  const quint64 rowBytes = (width * PictureLe16(d, 28) + 31) / 32 * 4;
  return offset + rowBytes * height;
}

QImage ReadRaster(const QByteArray &data, const char *format, const QString &kind) {
  QBuffer buffer;
  // QBuffer ignores setData once it is open, so the data goes in first.
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // The named format picks the reader, so that the bytes cannot choose a different one by their
  // content.
  reader.setDecideFormatFromContent(false);
  QImage image = reader.read();
  if (image.isNull())
    DamagedPicture(kind, reader.errorString());
  return image;
}

QByteArray WriteRaster(const QImage &image, const char *format, int quality) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  if (!writer.write(image))
    throw EPictureFile(QStringLiteral("The picture cannot be encoded as %1: %2")
                           .arg(QString::fromLatin1(format), writer.errorString()));
  return data;
}

// libwmf's API object, destroyed with every allocation it tracks.
struct TWmfApiDeleter {
  void operator()(wmfAPI *api) const { wmf_api_destroy(api); }
};

} // namespace

// Each test checks the length before it reads, so short or empty data falls through to
// NotMetafile. An enhanced header cut short cannot pass as a standard one: it starts 01 00 00 00,
// and the standard test wants 9 in the second word.
TMetafileFormat MetafileFormatOf(const QByteArray &data) {
  if (data.size() >= 44 && PictureLe32(data, 0) == EmfHeaderType && PictureLe32(data, 40) == EmfSignature)
    return TMetafileFormat::Enhanced;
  if (data.size() >= 4 && PictureLe32(data, 0) == PlaceableKey)
    return TMetafileFormat::Placeable;
  if (data.size() >= 6) {
    const quint16 type = PictureLe16(data, 0);
    const quint16 version = PictureLe16(data, 4);
    if ((type == 1 || type == 2) && PictureLe16(data, 2) == 9 && (version == 0x100 || version == 0x300))
      return TMetafileFormat::Standard;
  }
  return TMetafileFormat::NotMetafile;
}

// The end marker is searched for from the back and may be followed by other bytes. A result below
// 2 covers both a missing marker, which gives -1, and a match inside the start marker.
QImage DecodeJpeg(const QByteArray &data) {
  const QString kind = QStringLiteral("JPEG picture");
  if (!data.startsWith("\xFF\xD8"))
    DamagedPicture(kind, QStringLiteral("it does not start as a JPEG image"));
  // A truncated JPEG decodes to a grey remainder without complaint: its end marker is missing.
  if (data.lastIndexOf("\xFF\xD9") < 2)
    DamagedPicture(kind, QStringLiteral("it has no end marker (truncated)"));
  return ReadRaster(data, "jpeg", kind);
}

QImage DecodeBitmap(const QByteArray &data) {
  const QString kind = QStringLiteral("Windows bitmap");
  // The length test has to come before BitmapPixelsEnd, which reads the header fields without
  // checking.
  if (!data.startsWith("BM") || data.size() < BitmapHeadersSize)
    DamagedPicture(kind, QStringLiteral("it does not start as a Windows bitmap"));
  if (BitmapPixelsEnd(data) > static_cast<quint64>(data.size()))
    DamagedPicture(kind, QStringLiteral("its pixels lie beyond its end (truncated)"));
  return ReadRaster(data, "bmp", kind);
}

QImage DecodePng(const QByteArray &data) {
  const QString kind = QStringLiteral("PNG picture");
  // libpng reads the pixels of a file cut short after them; a whole file ends with its end chunk.
  if (!data.endsWith(QByteArray::fromRawData("IEND\xAE\x42\x60\x82", 8)))
    DamagedPicture(kind, QStringLiteral("it has no end chunk (truncated)"));
  // libpng's simplified interface wants a zeroed structure with the version filled in before the
  // first call.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data.constData(), static_cast<size_t>(data.size())))
    DamagedPicture(kind, QString::fromLatin1(png.message));
  // Set between the two read calls: the first fills in the file's own format, and the second
  // converts the pixels to the one asked for here.
  png.format = PNG_FORMAT_BGRA; // the byte order of QImage::Format_ARGB32 in memory
  QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
  if (image.isNull()) {
    // libpng releases its state itself when a read call fails or finishes. This exit lies between
    // the two calls, so the state must be freed by hand.
    png_image_free(&png);
    DamagedPicture(kind, QStringLiteral("its size of %1 by %2 pixels is too large").arg(png.width).arg(png.height));
  }
  if (!png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()), nullptr))
    DamagedPicture(kind, QString::fromLatin1(png.message));
  return image;
}

QByteArray EncodeJpeg(const QImage &image, int quality) { return WriteRaster(image, "jpeg", quality); }

// A quality of -1 leaves the choice to Qt's default.
QByteArray EncodeBitmap(const QImage &image) { return WriteRaster(image, "bmp", -1); }

// Converting to RGB888 drops the alpha channel. QImage pads its rows to 4 bytes, so libpng is
// given the stride: 5 pixels take 15 bytes, but the rows are 16 apart.
QByteArray EncodePng(const QImage &image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(rgb.width());
  png.height = static_cast<png_uint_32>(rgb.height());
  png.format = PNG_FORMAT_RGB;
  const auto stride = static_cast<png_int_32>(rgb.bytesPerLine());
  png_alloc_size_t size = 0;
  // With no buffer given, this call only works out the size needed; the second call writes the
  // data and sets size to the bytes really used.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgb.constBits(), stride, nullptr))
    throw EPictureFile(QStringLiteral("The picture cannot be encoded as PNG: %1").arg(QString::fromLatin1(png.message)));
  QByteArray data(static_cast<qsizetype>(size), Qt::Uninitialized);
  if (!png_image_write_to_memory(&png, data.data(), &size, 0, rgb.constBits(), stride, nullptr))
    throw EPictureFile(QStringLiteral("The picture cannot be encoded as PNG: %1").arg(QString::fromLatin1(png.message)));
  data.truncate(static_cast<qsizetype>(size));
  return data;
}

TConvertedMetafile ConvertEnhancedMetafile(const QByteArray &emf) {
  CheckEnhancedMetafile(emf);
  generatorOptions options{};
  char noNameSpace[] = "";
  options.nameSpace = noNameSpace;
  options.svgDelimiter = true;
  options.emfplus = true;
  // The declared length can be read here because CheckEnhancedMetafile has already accepted it.
  // Calling data() on this separate QByteArray leaves the caller's bytes untouched.
  QByteArray input = emf.left(static_cast<qsizetype>(PictureLe32(emf, 48)));
  char *svg = nullptr;
  size_t length = 0;
  const int ok = emf2svg(input.data(), static_cast<size_t>(input.size()), &svg, &length, &options);
  // Takes over the converter's buffer before the result is tested, so it is freed on the throwing
  // path as well. The QByteArray returned below holds its own copy.
  const std::unique_ptr<char, decltype(&std::free)> owned(svg, &std::free);
  if (!ok || !svg)
    DamagedPicture(EmfKind, QStringLiteral("its records could not be converted"));
  return {QByteArray(svg, static_cast<qsizetype>(length)), EnhancedFrameSize(emf)};
}

TConvertedMetafile ConvertWindowsMetafile(const QByteArray &wmf) {
  CheckWindowsMetafile(wmf);
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  wmfAPI *raw = nullptr;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  const wmf_error_t created = wmf_api_create(&raw, flags, &options);
  // Owned before the error check, so an API object is destroyed even if creation reported a
  // failure; a null pointer is skipped.
  const std::unique_ptr<wmfAPI, TWmfApiDeleter> api(raw);
  if (created != wmf_E_None || !api)
    throw EPictureFile(QStringLiteral("The Windows metafile reader could not be started."));
  // wmf_mem_open wants a writable pointer and libwmf reads the records from this buffer, so it
  // must stay alive until wmf_play has finished.
  QByteArray input = wmf;
  wmfD_Rect bounds{};
  unsigned int width = 0;
  unsigned int height = 0;
  // The steps run in this order, and the first failure stops the rest. A width or height of zero
  // is refused because no picture could be laid out from it.
  if (wmf_mem_open(api.get(), reinterpret_cast<unsigned char *>(input.data()), static_cast<long>(input.size())) != wmf_E_None ||
      wmf_scan(api.get(), 0, &bounds) != wmf_E_None ||
      wmf_display_size(api.get(), &width, &height, PixelsPerInch, PixelsPerInch) != wmf_E_None || width == 0 || height == 0)
    DamagedPicture(WmfKind, QStringLiteral("its records could not be read"));
  // The SVG output, frame and size have to be set before wmf_play, which draws according to them.
  wmf_svg_t *svg = WMF_SVG_GetData(api.get());
  svg->out = wmf_stream_create(api.get(), nullptr);
  // libwmf plays in points; the whole frame, not just the drawn part, maps onto the picture.
  svg->bbox.TL = {0, 0};
  svg->bbox.BR = {static_cast<float>(width * PointsPerPixel), static_cast<float>(height * PointsPerPixel)};
  svg->width = width;
  svg->height = height;
  const wmf_error_t played = wmf_play(api.get(), 0, &bounds);
  char *text = nullptr;
  unsigned long length = 0;
  // Closes the memory stream and hands over its text, whether or not playing succeeded. The text
  // belongs to the API object, so it is copied into the result before api goes out of scope.
  wmf_stream_destroy(api.get(), svg->out, &text, &length);
  if (played != wmf_E_None || !text)
    DamagedPicture(WmfKind, QStringLiteral("its records could not be converted"));
  return {QByteArray(text, static_cast<qsizetype>(length)), QSize(static_cast<int>(width), static_cast<int>(height))};
}

QByteArray ReadPictureFile(const QString &fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EPictureFile(QStringLiteral("The picture file %1 cannot be read: %2").arg(fileName, file.errorString()));
  return file.readAll();
}

void WritePictureFile(const QString &fileName, const QByteArray &data) {
  QFile file(fileName);
  // Opening for writing empties an existing file, so its old content is gone even if the write
  // then fails. A short write counts as a failure too.
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
    throw EPictureFile(QStringLiteral("The picture file %1 cannot be written: %2").arg(fileName, file.errorString()));
}
