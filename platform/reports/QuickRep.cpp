#include "platform/reports/QuickRep.h"

#include "platform/reports/BoxedText.h"
#include "platform/reports/QRPreview.h"
#include "platform/reports/QRPrinter.h"

#include <QEventLoop>
#include <QPainter>
#include <QPicture>
#include <QWidget>

#include <algorithm>

TQRLabel::TQRLabel(QObject *band) : TQRPrintable(band) { Font.setPointSizeF(10); }

void TQRLabel::Print(QPainter &painter, const QPointF &bandOrigin) const {
  const QRectF box = Geometry.translated(bandOrigin);
  int flags = static_cast<int>(Alignment);
  if (WordWrap)
    flags |= Qt::TextWordWrap;
  QFont font = Font;
  painter.setFont(font);
  const auto overflows = [&] {
    const QRectF needed = painter.boundingRect(box, flags, Caption);
    return needed.width() > box.width() + 1e-3 || needed.height() > box.height() + 1e-3;
  };
  while (ShrinkToFit && font.pointSizeF() - 0.5 >= MinimumPoints && overflows()) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
    painter.setFont(font);
  }
  painter.setPen(Color);
  DrawBoxedText(painter, box, flags, Caption);
}

void TQRShape::Print(QPainter &painter, const QPointF &bandOrigin) const {
  const QRectF r = Geometry.translated(bandOrigin);
  painter.setPen(Pen);
  painter.setBrush(Brush);
  switch (Shape) {
  case qrsRectangle: painter.drawRect(r); break;
  case qrsEllipse: painter.drawEllipse(r); break;
  case qrsHorLine: painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y())); break;
  case qrsVertLine: painter.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom())); break;
  }
}

void TQRImage::Print(QPainter &painter, const QPointF &bandOrigin) const {
  if (!Picture.isNull())
    painter.drawImage(Geometry.translated(bandOrigin), Picture);
}

TQRBand::TQRBand(TQRBandType type, double heightPoints, TQuickRep *report)
    : QObject(report), BandType(type), Height(heightPoints) {}

void TQRBand::Print(QPainter &painter, const QRectF &bandRect) const {
  for (const TQRPrintable *item : findChildren<TQRPrintable *>(Qt::FindDirectChildrenOnly))
    if (item->Enabled)
      item->Print(painter, bandRect.topLeft());
  if (OnPrint)
    OnPrint(painter, bandRect);
}

namespace {

TQRPreviewInterfaceFactory &RegisteredPreviewFactory() {
  static TQRPreviewInterfaceFactory factory;
  return factory;
}

} // namespace

void RegisterPreviewInterface(TQRPreviewInterfaceFactory factory) { RegisteredPreviewFactory() = std::move(factory); }

// One generation of the pages: where the next band goes and which groups are open.
struct TQuickRep::TLayout {
  TQuickRep &Report;
  TQRPrinter &Printer;
  std::vector<TQRBand *> Bands;
  QRectF Area;
  QPainter *Painter = nullptr;
  double Y = 0;
  int Column = 0;
  bool FirstPage = true;
  bool Starting = false;
  double BodyTop = 0;
  std::vector<std::pair<TQRBand *, QString>> Groups;

  TLayout(TQuickRep &report)
      : Report(report), Printer(*report.FPrinter),
        Area(report.PageRect()) {
    const QList<TQRBand *> bands = report.findChildren<TQRBand *>(Qt::FindDirectChildrenOnly);
    Bands.assign(bands.begin(), bands.end());
  }

  std::vector<TQRBand *> OfType(TQRBandType type) const {
    std::vector<TQRBand *> result;
    for (TQRBand *band : Bands)
      if (band->BandType == type && band->Enabled)
        result.push_back(band);
    return result;
  }
  double FooterHeight() const {
    double h = 0;
    for (TQRBand *band : OfType(rbPageFooter))
      h += band->Height;
    return h;
  }
  static bool SpansPage(const TQRBand &band) {
    return band.BandType == rbTitle || band.BandType == rbPageHeader || band.BandType == rbColumnHeader ||
           band.BandType == rbSummary || band.BandType == rbPageFooter;
  }
  double ColumnWidth() const {
    const int columns = std::max(1, Report.Columns);
    return (Area.width() - (columns - 1) * Report.ColumnSpace) / columns;
  }
  QRectF BandRect(const TQRBand &band) const {
    if (SpansPage(band))
      return QRectF(Area.left(), Y, Area.width(), band.Height);
    return QRectF(Area.left() + Column * (ColumnWidth() + Report.ColumnSpace), Y, ColumnWidth(), band.Height);
  }
  void StartPage() {
    Painter = &Printer.NewPage();
    Y = Area.top();
    Column = 0;
    Starting = true;
    if (FirstPage)
      for (TQRBand *band : OfType(rbTitle))
        PrintBand(*band);
    FirstPage = false;
    for (TQRBandType type : {rbPageHeader, rbColumnHeader})
      for (TQRBand *band : OfType(type))
        PrintBand(*band);
    Starting = false;
    BodyTop = Y;
  }
  // The footers keep their place at the foot of the page, whether or not they print.
  void EndPage() {
    Y = Area.bottom() - FooterHeight();
    for (TQRBand *band : OfType(rbPageFooter)) {
      bool printBand = true;
      if (band->BeforePrint)
        band->BeforePrint(*band, printBand);
      if (printBand)
        Draw(*band);
      else
        Y += band->Height;
    }
  }
  void Draw(const TQRBand &band) {
    band.Print(*Painter, BandRect(band));
    Y += band.Height;
  }
  // The next column of the page, when there is one.
  bool NextColumn() {
    if (Column + 1 >= Report.Columns)
      return false;
    ++Column;
    Y = BodyTop;
    return true;
  }
  // A band that does not fit above the footer goes to a new page (one that would not fit
  // on an empty page either is printed where it is, so that generation always ends).
  void PrintBand(TQRBand &band) {
    bool printBand = true;
    if (band.BeforePrint)
      band.BeforePrint(band, printBand);
    if (!printBand)
      return;
    const double limit = Area.bottom() - FooterHeight();
    // A millionth of a point spares bands that fill a column exactly from rounding.
    if (!Starting && (band.ForceNewPage || Y + band.Height > limit + 1e-6) && Y > BodyTop + 1e-9) {
      if (band.ForceNewPage || SpansPage(band) || !NextColumn()) {
        EndPage();
        StartPage();
      }
    }
    Draw(band);
    for (TQRBand *child : Bands)
      if (child->BandType == rbChild && child->Enabled && child->ParentBand == &band)
        PrintBand(*child);
  }
  void PrintGroupHeaders() {
    for (TQRBand *band : OfType(rbGroupHeader)) {
      const QString value = band->GroupExpression ? band->GroupExpression() : QString();
      auto open = std::find_if(Groups.begin(), Groups.end(), [band](const auto &g) { return g.first == band; });
      if (open != Groups.end() && open->second == value)
        continue;
      if (open == Groups.end())
        Groups.emplace_back(band, value);
      else
        open->second = value;
      PrintBand(*band);
    }
  }
  void Run() {
    StartPage();
    const std::vector<TQRBand *> details = OfType(rbDetail);
    bool more = static_cast<bool>(Report.OnNeedData);
    while (more) {
      more = false;
      Report.OnNeedData(&Report, more);
      if (!more)
        break;
      PrintGroupHeaders();
      for (TQRBand *band : details)
        PrintBand(*band);
    }
    for (TQRBand *band : OfType(rbSummary))
      PrintBand(*band);
    EndPage();
  }
};

TQuickRep::TQuickRep(QObject *parent) : QObject(parent), FPrinter(std::make_unique<TQRPrinter>()) {}

TQuickRep::~TQuickRep() = default;

QSizeF TQuickRep::PageSizePoints() const {
  const QSizeF size = PageSize.sizePoints(); // whole points, as the page sizes are known
  return Landscape ? size.transposed() : size;
}

QRectF TQuickRep::PageRect() const {
  return QRectF(QPointF(0, 0), PageSizePoints()).marginsRemoved(Margins);
}

void TQuickRep::Prepare() { Generate(nullptr); }

void TQuickRep::SaveAsPdf(const QString &fileName) {
  // Laid out in points, as the kept pages size their fonts, so that texts fit and break as
  // they do in the preview.
  TPdfDocument document(72, fileName);
  try {
    Generate(&document);
  } catch (...) {
    // The printer lets go of the document before it goes.
    FPrinter->EndDocument();
    ClearBoxedTextLayouts();
    throw;
  }
  // The texts laid out for this report are not kept past it.
  ClearBoxedTextLayouts();
  document.Save();
}

void TQuickRep::Generate(TPdfDocument *direct) {
  FPrinter->Title = ReportTitle;
  FPrinter->PrinterName = PrinterSettings.PrinterName;
  FPrinter->BeginDocument(PageSizePoints(), direct);
  bool printReport = true;
  if (BeforePrint)
    BeforePrint(*this, printReport);
  if (printReport) {
    TLayout layout(*this);
    layout.Run();
  }
  FPrinter->EndDocument();
}

void TQuickRep::Print() {
  Prepare();
  FPrinter->Print();
}

QWidget *TQuickRep::ShowPreview() {
  std::unique_ptr<TQRPreviewInterface> preview =
      RegisteredPreviewFactory() ? RegisteredPreviewFactory()() : std::make_unique<TQRStandardPreviewInterface>();
  FPrinter->Title = ReportTitle;
  QPointer<QWidget> window = preview->Show(FPrinter.get());
  preview.reset();
  // A report that fails while its pages are made takes its preview window with it.
  try {
    Prepare();
  } catch (...) {
    if (window)
      window->close();
    delete window.data();
    throw;
  }
  return window;
}

void TQuickRep::Preview() {
  QPointer<QWidget> window = ShowPreview();
  if (!window)
    return;
  QEventLoop loop;
  connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  loop.exec();
}
