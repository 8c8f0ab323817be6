#pragma once

#include "platform/reports/QuickRep.h"

#include <QPointer>
#include <QScrollArea>

class TQRPrinter;

// Shows one page of a report's printer at a zoom in percent (100: actual size on the
// screen), and passes on the printer's page and progress events.
class TQRPreview : public QScrollArea {
  Q_OBJECT
public:
  explicit TQRPreview(QWidget *parent = nullptr);
  ~TQRPreview() override;

  TQRPrinter *QRPrinter() const { return FPrinter; }
  void SetQRPrinter(TQRPrinter *printer);
  int PageNumber() const { return FPageNumber; }
  // Keeps the page within the printer's pages (1 when it has none).
  void SetPageNumber(int pageNumber);
  int Zoom() const { return FZoom; }
  void SetZoom(int percent);
  void ZoomToFit();
  void ZoomToWidth();
  // The page's size on the screen at 100 percent.
  QSizeF PageSizeAtFullZoom() const;

signals:
  void PageAvailable(int pageNumber);
  void ProgressUpdate(int percent);

private:
  class TPageView;
  void UpdateView();

  QPointer<TQRPrinter> FPrinter;
  TPageView *FView;
  int FPageNumber = 1;
  int FZoom = 100;
};

// The preview used until the program registers its own: a window with the preview control.
class TQRStandardPreviewInterface : public TQRPreviewInterface {
public:
  QWidget *Show(TQRPrinter *printer) override;
};
