#include "components/pictures/PictureFiles.h"
#include "components/pictures/qvMetafile.h"
#include "tests/support/Throws.h"

#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A placeable Windows metafile of 200 by 100 pixels at 96 per inch holding one rectangle
// filled red from (20, 20) to (120, 70), written record by record as the format lays it out.
QByteArray RedRectangleWmf() {
  QByteArray body;
  const auto word = [&body](quint16 v) { body.append(char(v & 0xFF)).append(char(v >> 8)); };
  const auto record = [&](quint16 function, std::initializer_list<quint16> params) {
    const quint32 words = 3 + static_cast<quint32>(params.size());
    word(words & 0xFFFF);
    word(words >> 16);
    word(function);
    for (quint16 p : params)
      word(p);
  };
  record(0x020B, {0, 0});                   // window origin
  record(0x020C, {100, 200});               // window extent (y, x)
  record(0x02FC, {0, 0x00FF, 0x0000, 0});   // solid brush, red
  record(0x012D, {0});                      // select it
  record(0x041B, {70, 120, 20, 20});        // rectangle: bottom, right, top, left
  record(0x0000, {});                       // end
  QByteArray header;
  const auto hword = [&header](quint16 v) { header.append(char(v & 0xFF)).append(char(v >> 8)); };
  const quint32 totalWords = (18 + static_cast<quint32>(body.size())) / 2;
  for (quint16 v : {quint16(1), quint16(9), quint16(0x0300), quint16(totalWords & 0xFFFF), quint16(totalWords >> 16),
                    quint16(1), quint16(7), quint16(0), quint16(0)})
    hword(v);
  QByteArray placeable;
  const auto pword = [&placeable](quint16 v) { placeable.append(char(v & 0xFF)).append(char(v >> 8)); };
  for (quint16 v : {quint16(0xCDD7), quint16(0x9AC6), quint16(0), quint16(0), quint16(0), quint16(200), quint16(100),
                    quint16(96), quint16(0), quint16(0)})
    pword(v);
  quint16 checksum = 0;
  for (int i = 0; i < 20; i += 2)
    checksum ^= qFromLittleEndian<quint16>(placeable.constData() + i);
  pword(checksum);
  return placeable + header + body;
}

QByteArray RedRectangleEmf() {
  TqvMetafile metafile(1.0);
  metafile.SetWidth(200);
  metafile.SetHeight(100);
  {
    TMetafileCanvas canvas(metafile);
    canvas.fillRect(QRect(20, 20, 100, 50), Qt::red);
    canvas.setPen(QPen(Qt::blue, 3));
    canvas.drawLine(0, 90, 199, 90);
  }
  return metafile.SaveToBytes();
}

QImage Rendered(const TqvMetafile &metafile) {
  QImage image(metafile.Width(), metafile.Height(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  metafile.Draw(painter, QRectF(0, 0, image.width(), image.height()));
  return image;
}

QImage Checkerboard() {
  QImage image(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixelColor(x, y, (x / 10 + y / 10) % 2 ? QColor(Qt::darkGreen) : QColor(Qt::yellow));
  return image;
}

} // namespace

TEST(PictureFilesTest, MetafilesReadBackWithTheirSizeAndDrawing) {
  struct TCase {
    const char *Name;
    QByteArray Bytes;
    bool Enhanced;
  };
  const TCase cases[] = {{"emf written by us", RedRectangleEmf(), true},
                         {"placeable wmf", RedRectangleWmf(), false}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TqvMetafile metafile(1.0);
    metafile.LoadFromBytes(c.Bytes);
    EXPECT_EQ(metafile.Enhanced(), c.Enhanced);
    EXPECT_EQ(metafile.Width(), 200);
    EXPECT_EQ(metafile.Height(), 100);
    const QImage image = Rendered(metafile);
    EXPECT_EQ(image.pixelColor(60, 40), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(160, 40), QColor(Qt::white));
    EXPECT_EQ(metafile.SaveToBytes(), c.Bytes) << "an unchanged metafile saves the bytes it was read from";
  }
}

// A pen written as a plain pen came back one pixel wide whatever its width.
TEST(PictureFilesTest, PenWidthsSurviveAnEnhancedMetafile) {
  for (const int width : {3, 8}) {
    SCOPED_TRACE(width);
    TqvMetafile metafile(1.0);
    metafile.SetWidth(100);
    metafile.SetHeight(60);
    {
      TMetafileCanvas canvas(metafile);
      canvas.setPen(QPen(Qt::blue, width, Qt::SolidLine, Qt::FlatCap));
      canvas.drawLine(10, 30, 90, 30);
    }
    TqvMetafile back(1.0);
    back.LoadFromBytes(metafile.SaveToBytes());
    const QImage image = Rendered(back);
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
      rows += image.pixelColor(50, y).blue() > 200 && image.pixelColor(50, y).red() < 100 ? 1 : 0;
    EXPECT_GE(rows, width - 1);
    EXPECT_LE(rows, width + 2);
  }
}

TEST(PictureFilesTest, AWindowsMetafileDrawnOnCannotBeWritten) {
  TqvMetafile metafile(1.0);
  metafile.LoadFromBytes(RedRectangleWmf());
  { TMetafileCanvas canvas(metafile); }
  const QString thrown = ThrownMessage<EPictureFile>([&] { metafile.SaveToBytes(); });
  EXPECT_TRUE(thrown.contains("Windows Metafile (.wmf) files cannot be written"));
  metafile.SetEnhanced(true);
  EXPECT_EQ(MetafileFormatOf(metafile.SaveToBytes()), TMetafileFormat::Enhanced);
}

TEST(PictureFilesTest, RasterFormsRoundTrip) {
  const QImage original = Checkerboard();
  EXPECT_EQ(DecodePng(EncodePng(original)).convertToFormat(QImage::Format_RGB32), original);
  EXPECT_EQ(DecodeBitmap(EncodeBitmap(original)), original);
  const QImage jpeg = DecodeJpeg(EncodeJpeg(original, 100));
  ASSERT_EQ(jpeg.size(), original.size());
  EXPECT_LT(std::abs(jpeg.pixelColor(5, 5).red() - 255), 8);
  EXPECT_TRUE(EncodePng(original).startsWith("\x89PNG"));
}

// Every decoder of outside bytes refuses truncated and garbage input with EPictureFile.
TEST(PictureFilesTest, DamagedInputIsRefusedWithAClearError) {
  const QImage image = Checkerboard();
  struct TDecoder {
    const char *Name;
    QByteArray Good;
    std::function<void(const QByteArray &)> Decode;
    bool Structured = true; // false: any bytes after a sound header are pixels
  };
  const auto metafile = [](const QByteArray &bytes) { TqvMetafile(1.0).LoadFromBytes(bytes); };
  const TDecoder decoders[] = {
      {"emf", RedRectangleEmf(), metafile},
      {"wmf", RedRectangleWmf(), metafile},
      {"png", EncodePng(image), [](const QByteArray &b) { DecodePng(b); }},
      {"jpeg", EncodeJpeg(image, 90), [](const QByteArray &b) { DecodeJpeg(b); }},
      {"bmp", EncodeBitmap(image), [](const QByteArray &b) { DecodeBitmap(b); }, false},
  };
  QByteArray garbage;
  for (int i = 0; i < 3000; ++i)
    garbage.append(char((i * 7919 + 13) % 251));
  for (const TDecoder &d : decoders) {
    SCOPED_TRACE(d.Name);
    ASSERT_NO_THROW(d.Decode(d.Good));
    for (const qsizetype length : {qsizetype(0), qsizetype(3), qsizetype(30), d.Good.size() / 2, d.Good.size() - 4}) {
      SCOPED_TRACE(length);
      EXPECT_THROW(d.Decode(d.Good.left(length)), EPictureFile);
    }
    EXPECT_THROW(d.Decode(garbage), EPictureFile);
    if (d.Structured)
      EXPECT_THROW(d.Decode(d.Good.left(60) + garbage), EPictureFile) << "a sound header followed by garbage";
  }
}
