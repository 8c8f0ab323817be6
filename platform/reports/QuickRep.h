#pragma once

#include "platform/base/Exception.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPageSize>
#include <QPen>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;
class TQRPrinter;
class TQuickRep;
class TPdfDocument;

KAVRO_EXCEPTION(EQuickReport, Exception)

// The kinds of band, in the order a page stacks them.
enum TQRBandType { rbTitle, rbPageHeader, rbColumnHeader, rbGroupHeader, rbDetail, rbChild, rbSummary, rbPageFooter };

// Something a band prints: its geometry is in points, relative to the band's top left.
class TQRPrintable : public QObject {
  Q_OBJECT
public:
  explicit TQRPrintable(QObject *band = nullptr) : QObject(band) {}
  QRectF Geometry;
  bool Enabled = true;
  double Width() const { return Geometry.width(); }
  double Height() const { return Geometry.height(); }
  virtual void Print(QPainter &painter, const QPointF &bandOrigin) const = 0;
};

// A text in a box; the font's size is in points.
class TQRLabel : public TQRPrintable {
  Q_OBJECT
public:
  explicit TQRLabel(QObject *band = nullptr);
  QString Caption;
  QFont Font;
  QColor Color = Qt::black;
  Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
  bool WordWrap = false;
  // A text that does not fit its box prints in a smaller font, half a point at a time down
  // to MinimumPoints, rather than past the box's edges.
  bool ShrinkToFit = false;
  static constexpr double MinimumPoints = 5;
  void Print(QPainter &painter, const QPointF &bandOrigin) const override;
};

enum TQRShapeType { qrsRectangle, qrsEllipse, qrsHorLine, qrsVertLine };

class TQRShape : public TQRPrintable {
  Q_OBJECT
public:
  explicit TQRShape(QObject *band = nullptr) : TQRPrintable(band) {}
  TQRShapeType Shape = qrsRectangle;
  QPen Pen{Qt::black, 1};
  QBrush Brush{Qt::NoBrush};
  void Print(QPainter &painter, const QPointF &bandOrigin) const override;
};

// A picture stretched into its box; an empty picture prints nothing.
class TQRImage : public TQRPrintable {
  Q_OBJECT
public:
  explicit TQRImage(QObject *band = nullptr) : TQRPrintable(band) {}
  QImage Picture;
  void Print(QPainter &painter, const QPointF &bandOrigin) const override;
};

// A horizontal strip of a page. A child band (rbChild) follows its parent band each time
// the parent prints; a group header prints before a detail band whenever its group
// expression changes.
class TQRBand : public QObject {
  Q_OBJECT
public:
  TQRBand(TQRBandType type, double heightPoints, TQuickRep *report);

  TQRBandType BandType;
  double Height;
  bool Enabled = true;
  // The band starts a page of its own unless nothing has printed yet below the page's headers.
  bool ForceNewPage = false;
  // For a child band: the band it follows.
  QPointer<TQRBand> ParentBand;
  // Asked before the band prints; clearing the flag leaves the band (and its children) out.
  std::function<void(TQRBand &band, bool &printBand)> BeforePrint;
  // Free drawing in points after the band's printables, in the band's rectangle.
  std::function<void(QPainter &painter, const QRectF &bandRect)> OnPrint;
  // For a group header: the value that starts a new group when it changes.
  std::function<QString()> GroupExpression;

  void Print(QPainter &painter, const QRectF &bandRect) const;
};

// The report's printer settings.
struct TQRPrinterSettings {
  int PrinterIndex = -1;
  QString PrinterName;
};

// Makes the window of a preview for a printer's pages. A report asks the registered one
// each time it is previewed.
class TQRPreviewInterface {
public:
  virtual ~TQRPreviewInterface() = default;
  virtual QWidget *Show(TQRPrinter *printer) = 0;
};
using TQRPreviewInterfaceFactory = std::function<std::unique_ptr<TQRPreviewInterface>()>;
// Registers the interface every later preview uses (empty: the layer's plain preview window).
void RegisterPreviewInterface(TQRPreviewInterfaceFactory factory);

// A banded report: a page of the given size (points) with margins, bands that are its
// children, and the events that feed it. Bands without a need-data handler print no detail.
class TQuickRep : public QObject {
  Q_OBJECT
public:
  explicit TQuickRep(QObject *parent = nullptr);
  ~TQuickRep() override;

  QString ReportTitle;
  QPageSize PageSize{QPageSize::A4};
  bool Landscape = false;
  QMarginsF Margins{36, 36, 36, 36};
  // Page columns: the detail, group and child bands run down the first column, then down the
  // next, ColumnSpace points apart; titles, headers, footers and the summary span the page.
  int Columns = 1;
  double ColumnSpace = 0;
  TQRPrinterSettings PrinterSettings;

  // Before the pages are generated; clearing the flag generates none.
  std::function<void(TQuickRep &report, bool &printReport)> BeforePrint;
  // Before each detail band: whether a record follows (fill the bands when it does).
  std::function<void(QObject *sender, bool &moreData)> OnNeedData;

  TQRPrinter *QRPrinter() const { return FPrinter.get(); }
  QSizeF PageSizePoints() const;
  // The printable rectangle in points.
  QRectF PageRect() const;

  // Generates the pages without showing or printing them.
  void Prepare();
  // Generates the pages straight into a PDF file, laid out as the kept pages are; none is kept
  // for a preview. Raises EQRPrinter when the file cannot be written.
  void SaveAsPdf(const QString &fileName);
  // Generates the pages and prints them on the printer of the settings.
  void Print();
  // Shows the registered preview, generates the pages into it and returns when its window
  // has closed.
  void Preview();
  // The same without waiting: returns the preview's window (empty when it closed at once).
  // The report must outlive the window; close the window before freeing the report.
  QWidget *ShowPreview();

private:
  struct TLayout;
  void Generate(TPdfDocument *direct);
  std::unique_ptr<TQRPrinter> FPrinter;
};
