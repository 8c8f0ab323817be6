/*
 * Shows one page of a report in a scroll area, by playing the printer's recorded page onto a child
 * widget sized to the zoom. Changes of printer, page or zoom, and each page the printer announces,
 * go through UpdateView, which resizes that widget and repaints it. The standard preview wraps
 * this control in a window of its own and tells the printer when that window is gone.
 */
#include "platform/reports/QRPreview.h"

#include "platform/reports/QRPrinter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPicture>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

class TQRPreview::TPageView : public QWidget {
public:
  explicit TPageView(TQRPreview &owner) : FOwner(owner) {}

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    TQRPrinter *printer = FOwner.QRPrinter();
    // DrawPage throws for a page that does not exist, so until the page has been recorded the
    // sheet stays blank.
    if (!printer || FOwner.PageNumber() > printer->PageCount())
      return;
    // Pixels for each point: at 150 percent on a 96 dpi screen, 1.5 * 96 / 72 = 2.
    const double scale = FOwner.Zoom() / 100.0 * logicalDpiX() / 72.0;
    painter.scale(scale, scale);
    printer->DrawPage(painter, FOwner.PageNumber());
  }

private:
  TQRPreview &FOwner;
};

TQRPreview::TQRPreview(QWidget *parent) : QScrollArea(parent), FView(new TPageView(*this)) {
  setWidget(FView);
  setAlignment(Qt::AlignCenter);
  setBackgroundRole(QPalette::Dark);
  horizontalScrollBar()->setTracking(true);
  verticalScrollBar()->setTracking(true);
  UpdateView();
}

TQRPreview::~TQRPreview() = default;

void TQRPreview::SetQRPrinter(TQRPrinter *printer) {
  if (FPrinter)
    disconnect(FPrinter, nullptr, this, nullptr);
  FPrinter = printer;
  if (printer) {
    connect(printer, &TQRPrinter::PageAvailable, this, [this](int page) {
      UpdateView();
      emit PageAvailable(page);
    });
    connect(printer, &TQRPrinter::ProgressUpdate, this, &TQRPreview::ProgressUpdate);
  }
  UpdateView();
}

void TQRPreview::SetPageNumber(int pageNumber) {
  const int count = FPrinter ? FPrinter->PageCount() : 0;
  // With no pages the upper bound is still 1, as clamp needs a range that is not reversed.
  FPageNumber = std::clamp(pageNumber, 1, std::max(1, count));
  UpdateView();
}

void TQRPreview::SetZoom(int percent) {
  FZoom = std::max(1, percent);
  UpdateView();
}

QSizeF TQRPreview::PageSizeAtFullZoom() const {
  const QSizeF points = FPrinter ? FPrinter->PageSizePoints() : QSizeF(595, 842);
  return points * (logicalDpiX() / 72.0);
}

void TQRPreview::ZoomToFit() {
  const QSizeF page = PageSizeAtFullZoom();
  const QSize room = maximumViewportSize();
  // Rounded down so that the page stays within the room: 595 x 842 points at 96 dpi in 600 x 800
  // pixels gives 71.
  SetZoom(static_cast<int>(std::floor(100.0 * std::min(room.width() / page.width(), room.height() / page.height()))));
}

void TQRPreview::ZoomToWidth() {
  const QSizeF page = PageSizeAtFullZoom();
  // Leaves room for the vertical scroll bar, which would otherwise cover part of the width and
  // bring up the horizontal one.
  const int room = maximumViewportSize().width() - verticalScrollBar()->sizeHint().width();
  SetZoom(static_cast<int>(std::floor(100.0 * room / page.width())));
}

void TQRPreview::UpdateView() {
  FView->resize((PageSizeAtFullZoom() * (FZoom / 100.0)).toSize());
  // A resize to the same size paints nothing, so a change of page alone needs this.
  FView->update();
}

QWidget *TQRStandardPreviewInterface::Show(TQRPrinter *printer) {
  auto *window = new QWidget(nullptr, Qt::Window);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(printer->Title.isEmpty() ? QString("Report Preview") : printer->Title);
  auto *preview = new TQRPreview(window);
  preview->SetQRPrinter(printer);
  auto *layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(preview);
  window->resize(600, 800);
  window->show();
  // Closing deletes the window, which is what triggers this; the connection ends by itself if the
  // printer is destroyed first.
  QObject::connect(window, &QObject::destroyed, printer, &TQRPrinter::ClosePreview);
  return window;
}
