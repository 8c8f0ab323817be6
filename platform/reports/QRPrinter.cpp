#include "platform/reports/QRPrinter.h"

#include "platform/base/WholeFile.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

QPageSize PageSizeOfPoints(const QSizeF &sizePoints) {
  return QPageSize(sizePoints, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

// Points to the device's own units: paged devices lay out their pages in device pixels.
void ScaleToPoints(QPainter &painter, const QPaintDevice &device) {
  painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
}

// A page recorded for playing at a picture's own resolution, whose fonts are sized as the report
// lays the page out: in points. A font takes its size when the painter is given it, so the
// page counts in points only while it is recorded; once recorded it is a picture like any other.
class TPointFontPicture : public QPicture {
public:
  bool Recording = true;

protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      if (Recording)
        return 72;
      [[fallthrough]];
    default:
      return QPicture::metric(metric);
    }
  }
};

} // namespace

TQRPrinter::TQRPrinter(QObject *parent) : QObject(parent) {}

TQRPrinter::~TQRPrinter() = default;

const QPicture &TQRPrinter::Page(int pageNumber) const {
  if (pageNumber < 1 || pageNumber > static_cast<int>(FPages.size()))
    throw EQRPrinter(QString("The report has no page %1").arg(pageNumber));
  return *FPages[pageNumber - 1];
}

double TQRPrinter::PictureScale() const {
  QPicture probe;
  return probe.logicalDpiX() / 72.0;
}

void TQRPrinter::SetProgress(int percent) {
  FProgress = percent;
  emit ProgressUpdate(percent);
}

void TQRPrinter::DrawPage(QPainter &painter, int pageNumber) const {
  const QPicture &page = Page(pageNumber);
  painter.save();
  // A page records only what it changes: it plays with the pen its recording started with, not
  // the device's own (a widget on a dark background starts with a light pen).
  painter.setPen(QPen());
  // Playing a picture scales it from its resolution to the device's; what is left is the
  // device's units to points.
  const QPaintDevice &device = *painter.device();
  painter.scale(72.0 / device.logicalDpiX(), 72.0 / device.logicalDpiY());
  painter.drawPicture(0, 0, page);
  painter.restore();
}

void TQRPrinter::PrintTo(QPagedPaintDevice &device) const {
  device.setPageMargins(QMarginsF(0, 0, 0, 0));
  device.setPageSize(PageSizeOfPoints(FPageSize));
  QPainter painter;
  if (!painter.begin(&device))
    throw EQRPrinter("The report's pages cannot be drawn on the device");
  for (int page = 1; page <= PageCount(); ++page) {
    if (page > 1)
      device.newPage();
    painter.save();
    ScaleToPoints(painter, device);
    DrawPage(painter, page);
    painter.restore();
  }
  painter.end();
}

void TQRPrinter::Print() const {
  QPrinterInfo info = PrinterName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                            : QPrinterInfo::printerInfo(PrinterName);
  if (info.isNull())
    throw EQRPrinter(PrinterName.isEmpty() ? QString("No printer is installed")
                                           : QString("The printer \"%1\" is not installed").arg(PrinterName));
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setDocName(Title);
  PrintTo(printer);
}

void TQRPrinter::SaveAsPdf(const QString &fileName) const {
  TPdfDocument document(72, fileName);
  for (int page = 1; page <= PageCount(); ++page)
    DrawPage(document.AddPage(FPageSize), page);
  document.Save();
}

void TQRPrinter::ClosePreview() { emit PreviewClosed(); }

void TQRPrinter::BeginDocument(const QSizeF &pageSizePoints, TPdfDocument *direct) {
  FPainter.reset();
  FCurrent.reset();
  FPages.clear();
  FDirect = direct;
  FDirectPainter = nullptr;
  FPageCount = 0;
  FPageSize = pageSizePoints;
  FProgress = 0;
  FStatus = mpBusy;
}

QPainter &TQRPrinter::NewPage() {
  FinishPage();
  if (FDirect) {
    // The document's one painter carries its state from page to page; each page starts from
    // the state a new painter has, as a recorded page does.
    FDirectPainter = &FDirect->AddPage(FPageSize);
    FDirectPainter->save();
    return *FDirectPainter;
  }
  FCurrent = std::make_unique<TPointFontPicture>();
  FPainter = std::make_unique<QPainter>(FCurrent.get());
  // The report lays out in points; the picture records in the pixels it plays in, and sizes
  // the fonts given in points in the same points as the layout.
  const double scale = PictureScale();
  FPainter->scale(scale, scale);
  return *FPainter;
}

void TQRPrinter::FinishPage() {
  if (FDirectPainter) {
    FDirectPainter->restore();
    FDirectPainter = nullptr;
    ++FPageCount;
    emit PageAvailable(PageCount());
    return;
  }
  if (!FCurrent)
    return;
  FPainter->end();
  FPainter.reset();
  if (auto *recorded = dynamic_cast<TPointFontPicture *>(FCurrent.get()))
    recorded->Recording = false;
  // A picture's resolution is the application's, whatever it holds; asked of a recorded page it
  // reads and checks the page's whole recording first.
  const QPicture blank;
  const double sx = blank.logicalDpiX() / 72.0, sy = blank.logicalDpiY() / 72.0;
  FCurrent->setBoundingRect(QRect(0, 0, qRound(FPageSize.width() * sx), qRound(FPageSize.height() * sy)));
  FPages.push_back(std::move(FCurrent));
  ++FPageCount;
  emit PageAvailable(PageCount());
}

void TQRPrinter::EndDocument() {
  FinishPage();
  FDirect = nullptr;
  FStatus = mpFinished;
  emit PageAvailable(PageCount());
}

struct TPdfDocument::TImpl {
  int Resolution = 72;
  QString FileName;
  QByteArray Bytes;
  QBuffer Buffer{&Bytes};
  std::unique_ptr<TWholeFileWriter> File;
  std::unique_ptr<QPdfWriter> Writer;
  QPainter Painter;

  void Start(QIODevice &device) {
    Writer = std::make_unique<QPdfWriter>(&device);
    Writer->setResolution(Resolution);
    Writer->setPageMargins(QMarginsF(0, 0, 0, 0));
  }
  QString CannotWrite(const QString &fileName, const QString &reason) const {
    return QString("The PDF file \"%1\" cannot be written: %2").arg(fileName, reason);
  }
  // Ends the document: the writer puts its tail after the last page.
  void Finish(int pageCount) {
    if (pageCount == 0)
      throw EQRPrinter("The PDF document has no page");
    if (Painter.isActive())
      Painter.end();
  }
};

TPdfDocument::TPdfDocument(int resolution) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Resolution = resolution;
  FImpl->Buffer.open(QIODevice::WriteOnly);
  FImpl->Start(FImpl->Buffer);
}

TPdfDocument::TPdfDocument(int resolution, const QString &fileName) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Resolution = resolution;
  FImpl->FileName = fileName;
  FImpl->File = std::make_unique<TWholeFileWriter>(fileName);
  if (QString reason; !FImpl->File->Start(&reason))
    throw EQRPrinter(FImpl->CannotWrite(fileName, reason));
  FImpl->Start(*FImpl->File);
}

TPdfDocument::~TPdfDocument() {
  if (FImpl->Painter.isActive())
    FImpl->Painter.end();
}

QPainter &TPdfDocument::AddPage(const QSizeF &sizePoints) {
  QPdfWriter &writer = *FImpl->Writer;
  writer.setPageSize(PageSizeOfPoints(sizePoints));
  writer.setPageOrientation(QPageLayout::Portrait);
  if (FPageCount == 0) {
    if (!FImpl->Painter.begin(&writer))
      throw EQRPrinter("The PDF document cannot be started");
  } else {
    writer.newPage();
  }
  ++FPageCount;
  FImpl->Painter.resetTransform();
  if (FImpl->Resolution != 72)
    FImpl->Painter.scale(FImpl->Resolution / 72.0, FImpl->Resolution / 72.0);
  return FImpl->Painter;
}

QByteArray TPdfDocument::Bytes() {
  if (FImpl->File)
    throw EQRPrinter("The PDF document is written to a file");
  FImpl->Finish(FPageCount);
  return FImpl->Bytes;
}

void TPdfDocument::SaveToFile(const QString &fileName) {
  const QByteArray bytes = Bytes();
  if (QString reason; !WriteWholeFile(fileName, bytes, &reason))
    throw EQRPrinter(FImpl->CannotWrite(fileName, reason));
}

void TPdfDocument::Save() {
  if (!FImpl->File)
    throw EQRPrinter("The PDF document is not written to a file");
  FImpl->Finish(FPageCount);
  if (QString reason; !FImpl->File->Commit(&reason))
    throw EQRPrinter(FImpl->CannotWrite(FImpl->FileName, reason));
}
