#include "components/pictures/ImageRoutines.h"

#include "components/pictures/Image.h"
#include "components/pictures/PictureFiles.h"
#include "components/pictures/qvMetafile.h"
#include "foundation/BlobRoutines.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QSize ImageTestDesktop(800, 600);

// Fills the whole image area red with a black frame; records what it was called with.
struct TRecordingDrawProc {
  bool BlackAndWhite = false;
  double Scale = 0;
  QRect Rect;
  TDrawImageProc Proc() {
    return [this](QPainter &canvas, bool bw, double scale) {
      BlackAndWhite = bw;
      Scale = scale;
      canvas.fillRect(QRectF(0, 0, Rect.width() * scale, Rect.height() * scale), Qt::red);
    };
  }
};

TqvMetafile SampleMetafile() {
  TqvMetafile metafile(1.0);
  metafile.SetWidth(120);
  metafile.SetHeight(80);
  TMetafileCanvas canvas(metafile);
  canvas.fillRect(QRect(10, 10, 50, 30), Qt::blue);
  return metafile;
}

QImage SampleBitmap() {
  QImage image(16, 8, QImage::Format_RGB32);
  image.fill(Qt::green);
  image.setPixelColor(3, 2, Qt::magenta);
  return image;
}

class ImageRoutinesTest : public ::testing::Test {
protected:
  QString Path(const QString &name) const { return FDir.filePath(name); }
  QByteArray Read(const QString &name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QTemporaryDir FDir;
};

} // namespace

TEST_F(ImageRoutinesTest, ExportScaleFactorKeepsTheImageWithinTheDesktop) {
  const struct {
    QRect Rect;
    double Scale;
  } cases[] = {
      {QRect(0, 0, 1600, 300), 0.5}, // twice the desktop's width, half its height
      {QRect(0, 0, 400, 300), 1.0},  // smaller than the desktop
      {QRect(0, 0, 800, 2400), 0.25},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Rect.width());
    EXPECT_DOUBLE_EQ(ExportScaleFactor(ImageTestDesktop, c.Rect), c.Scale);
    TRecordingDrawProc draw{false, 0, c.Rect};
    const auto metafile = CreateMetafileAndCopyImageToIt(c.Rect, true, draw.Proc(), ImageTestDesktop);
    EXPECT_DOUBLE_EQ(draw.Scale, c.Scale);
    EXPECT_TRUE(draw.BlackAndWhite);
    EXPECT_EQ(metafile->Width(), qRound(c.Rect.width() * c.Scale));
    EXPECT_EQ(metafile->Height(), qRound(c.Rect.height() * c.Scale));
  }
}

TEST_F(ImageRoutinesTest, SavedFileFormAndSizeFollowTheExtensionAndRatio) {
  const QRect rect(0, 0, 300, 200);
  const struct {
    const char *Name;
    double Ratio;
    const char *Magic;
    QSize Size;
  } cases[] = {
      {"one.bmp", 1.0, "BM", {300, 200}},
      {"two.bmp", 2.0, "BM", {600, 400}},
      {"two.PNG", 2.0, "\x89PNG", {600, 400}},
      {"half.jpg", 0.5, "\xFF\xD8", {150, 100}},
      {"other.tif", 1.0, "BM", {300, 200}}, // any other extension is a bitmap under its name
      {"one.emf", 1.0, "\x01\x00\x00\x00", {300, 200}},
      {"two.emf", 2.0, "\x01\x00\x00\x00", {300, 200}}, // the ratio does not touch metafiles
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingDrawProc draw{false, 0, rect};
    CopyImageToMetafileAndSave(draw.Proc(), rect, false, Path(c.Name), c.Ratio, ImageTestDesktop);
    const QByteArray bytes = Read(c.Name);
    ASSERT_TRUE(bytes.startsWith(QByteArray(c.Magic, qstrlen(c.Magic) ? qstrlen(c.Magic) : 4)));
    QSize size;
    if (bytes.startsWith("BM"))
      size = DecodeBitmap(bytes).size();
    else if (bytes.startsWith("\x89PNG"))
      size = DecodePng(bytes).size();
    else if (bytes.startsWith("\xFF\xD8"))
      size = DecodeJpeg(bytes).size();
    else {
      TqvMetafile metafile(1.0);
      metafile.LoadFromBytes(bytes);
      size = QSize(metafile.Width(), metafile.Height());
    }
    EXPECT_EQ(size, c.Size);
  }
}

TEST_F(ImageRoutinesTest, WmfExportAndAFailingDrawingWriteNothing) {
  const QRect rect(0, 0, 100, 50);
  TRecordingDrawProc draw{false, 0, rect};
  EXPECT_THROW(CopyImageToMetafileAndSave(draw.Proc(), rect, false, Path("x.wmf"), 1, ImageTestDesktop), EPictureFile);
  EXPECT_FALSE(QFile::exists(Path("x.wmf")));
  const TDrawImageProc failing = [](QPainter &, bool, double) { throw EPictureFile("drawing failed"); };
  EXPECT_THROW(CopyImageToMetafileAndSave(failing, rect, false, Path("x.bmp"), 1, ImageTestDesktop), EPictureFile);
  EXPECT_FALSE(QFile::exists(Path("x.bmp")));
}

TEST_F(ImageRoutinesTest, ImageBlobEntriesRoundTripByKind) {
  TImage bitmap;
  bitmap.SetBitmap(SampleBitmap());
  TImage jpeg;
  jpeg.SetJpeg(EncodeJpeg(SampleBitmap(), 100));
  TImage metafile;
  metafile.SetMetafile(SampleMetafile());
  for (const TImage *source : {&bitmap, &jpeg, &metafile}) {
    SCOPED_TRACE(source->Kind());
    QByteArray blob("lead");
    int position = 4;
    WriteImageToBlob(*source, blob, position);
    EXPECT_EQ(position, blob.size());
    TImage target;
    int readAt = 4;
    ReadImageFromBlob(target, blob, readAt);
    EXPECT_EQ(readAt, position);
    EXPECT_EQ(target.Kind(), source->Kind());
    EXPECT_EQ(target.PictureSize(), source->PictureSize());
    EXPECT_EQ(ImageFileForm(target), ImageFileForm(*source));
  }
  TImage empty;
  QByteArray blob;
  int position = 0;
  WriteImageToBlob(empty, blob, position);
  EXPECT_EQ(position, 0) << "an empty control writes nothing";
}

TEST_F(ImageRoutinesTest, ImageBlobEntriesThatLeaveTheControlAlone) {
  const QByteArray bmp = EncodeBitmap(SampleBitmap());
  const auto entry = [](qint32 kind, const QByteArray &data) {
    QByteArray blob;
    int position = 0;
    WriteBlobTag(blob, "Image", 1, position);
    position += WriteIntegerToBlob(blob, kind, position);
    position += WriteIntegerToBlob(blob, static_cast<qint32>(data.size()), position);
    WriteBlobBytes(blob, data.constData(), static_cast<int>(data.size()), position);
    return blob;
  };
  TImage image;
  image.SetBitmap(SampleBitmap());

  int position = 0;
  ReadImageFromBlob(image, entry(0, "abcd"), position);
  EXPECT_EQ(position, BlobTagSize + 8 + 4) << "kind 0 is read past";
  EXPECT_EQ(image.Kind(), ikBitmap);

  QByteArray other;
  position = 0;
  WriteBlobTag(other, "Logo", 1, position);
  position = 0;
  ReadImageFromBlob(image, other, position);
  EXPECT_EQ(position, 0) << "no Image tag: nothing read";

  TImage fresh;
  position = 0;
  ReadImageFromBlob(fresh, entry(0x0102, bmp), position);
  EXPECT_EQ(fresh.Kind(), ikBitmap) << "only the lowest byte of the kind counts";

  position = 0;
  QByteArray cut = entry(2, bmp);
  cut.chop(10);
  EXPECT_THROW(ReadImageFromBlob(fresh, cut, position), EBlobRoutines);
  position = 0;
  EXPECT_THROW(ReadImageFromBlob(fresh, entry(4, bmp), position), EPictureFile);
}

TEST_F(ImageRoutinesTest, PngInterfaceSkipsWhatItCannotDo) {
  const QImage bitmap = SampleBitmap();
  TPngInterface png;
  png.SetBitmap(bitmap);
  png.SaveToFile(Path("no-folder/x.png"));
  EXPECT_FALSE(QFile::exists(Path("no-folder/x.png")));
  png.SaveToFile(Path("shot.PNG"));
  QFile::copy(Path("shot.PNG"), Path("shot.bmp"));

  TPngInterface reader;
  reader.LoadFromFile(Path("shot.bmp"));
  EXPECT_TRUE(reader.Bitmap().isNull()) << "not named .png";
  reader.LoadFromFile(Path("missing.png"));
  EXPECT_TRUE(reader.Bitmap().isNull());
  reader.LoadFromFile(Path("shot.PNG"));
  EXPECT_EQ(reader.Bitmap().convertToFormat(QImage::Format_RGB32), bitmap);
  TImage image;
  reader.AssignTo(image);
  EXPECT_EQ(image.Kind(), ikBitmap);
}

TEST_F(ImageRoutinesTest, ClipboardCarriesMetafilesAsSvgAndPng) {
  TImage source;
  source.SetMetafile(SampleMetafile());
  CopyImageToClipboard(source);
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->hasFormat("image/svg+xml"));
  EXPECT_TRUE(data->hasImage());
  EXPECT_TRUE(ClipboardHasPicture());
  TImage pasted;
  PasteImageFromClipboard(pasted);
  EXPECT_EQ(pasted.Kind(), ikEnhMetafile);
  EXPECT_EQ(pasted.PictureSize(), QSize(120, 80));

  QGuiApplication::clipboard()->setText("not a picture");
  EXPECT_FALSE(ClipboardHasPicture());
}
