#pragma once

#include "platform/base/Exception.h"

#include <QObject>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPicture;
class TPdfDocument;

KAVRO_EXCEPTION(EQRPrinter, Exception)

// Where a report's page generation stands: nothing generated yet, generating, all pages there.
enum TQRPrinterStatus { mpReady, mpBusy, mpFinished };

// The generated pages of one report, each a picture laid out in points (1/72 inch), and what
// is shown, printed or written from them. Page numbers count from 1.
class TQRPrinter : public QObject {
  Q_OBJECT
public:
  explicit TQRPrinter(QObject *parent = nullptr);
  ~TQRPrinter() override;

  QString Title;
  // The printer the pages go to by Print(); empty: the system's default printer.
  QString PrinterName;

  TQRPrinterStatus Status() const { return FStatus; }
  // The pages finished so far.
  int PageCount() const { return FPageCount; }
  // The page's picture; its coordinates are in the picture's own pixels (PictureScale). Pages
  // generated straight into a document are not kept.
  const QPicture &Page(int pageNumber) const;
  QSizeF PageSizePoints() const { return FPageSize; }
  // Picture pixels per point.
  double PictureScale() const;

  int Progress() const { return FProgress; }
  void SetProgress(int percent);

  // Draws one page onto a painter whose units are points.
  void DrawPage(QPainter &painter, int pageNumber) const;
  // Every page onto a paged device (a printer, a PDF writer), one device page each.
  void PrintTo(QPagedPaintDevice &device) const;
  // Prints on PrinterName; raises EQRPrinter when the printer cannot be used.
  void Print() const;
  // Writes every page into a PDF file; raises EQRPrinter when it cannot be written.
  void SaveAsPdf(const QString &fileName) const;
  // The preview showing these pages has closed.
  void ClosePreview();

  // Page generation, used by the report. Given a document, each page is drawn straight into it
  // as it is made and none is kept: nothing can show or print those pages again.
  void BeginDocument(const QSizeF &pageSizePoints, TPdfDocument *direct = nullptr);
  // Starts a page and returns a painter in points on it; the previous page is finished.
  QPainter &NewPage();
  void EndDocument();

signals:
  void PageAvailable(int pageNumber);
  void ProgressUpdate(int percent);
  void PreviewClosed();

private:
  void FinishPage();

  TQRPrinterStatus FStatus = mpReady;
  std::vector<std::unique_ptr<QPicture>> FPages;
  std::unique_ptr<QPicture> FCurrent;
  std::unique_ptr<QPainter> FPainter;
  TPdfDocument *FDirect = nullptr;
  QPainter *FDirectPainter = nullptr;
  int FPageCount = 0;
  QSizeF FPageSize;
  int FProgress = 0;
};

// A PDF document written page by page with a painter in points; nothing reaches the file
// until Save, which replaces the file whole.
class TPdfDocument {
public:
  // The resolution is that of the writer's device units, which text is laid out in; the
  // painters given out are in points whatever it is. The document is held in memory.
  explicit TPdfDocument(int resolution = 72);
  // A document for that file: its pages are written as they are made into a temporary file
  // beside it, which takes the file's place at Save; a document not saved leaves the file as
  // it was. Raises EQRPrinter when the temporary file cannot be made.
  TPdfDocument(int resolution, const QString &fileName);
  ~TPdfDocument();
  TPdfDocument(const TPdfDocument &) = delete;
  TPdfDocument &operator=(const TPdfDocument &) = delete;

  // Adds a page of this size in points and returns the painter on it, in points.
  QPainter &AddPage(const QSizeF &sizePoints);
  int PageCount() const { return FPageCount; }
  // Finishes a document for a file and puts the file in place; raises EQRPrinter when it
  // cannot be written (the old file stays).
  void Save();
  // For a document in memory: writes it to a file, or gives its bytes (each finishes it).
  void SaveToFile(const QString &fileName);
  QByteArray Bytes();

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  int FPageCount = 0;
};
