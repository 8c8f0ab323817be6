#include "components/viewers/PdfViewer.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointF>

TFrm_PdfViewer::TFrm_PdfViewer(QWidget *AParent)
    : QMainWindow(AParent), FDocument(new QPdfDocument(this)), FView(new QPdfView(this)) {
  setObjectName(QStringLiteral("Frm_PdfViewer"));
  FView->setObjectName(QStringLiteral("PdfView"));
  FView->setDocument(FDocument);
  FView->setPageMode(QPdfView::PageMode::SinglePage);
  FView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  setCentralWidget(FView);
  resize(800, 1000);
}

TFrm_PdfViewer::~TFrm_PdfViewer() = default;

bool TFrm_PdfViewer::OpenDocument(const QString &AFileName) {
  if (FDocument->load(AFileName) != QPdfDocument::Error::None)
    return false;
  FFileName = AFileName;
  setWindowTitle(QFileInfo(AFileName).fileName());
  return true;
}

int TFrm_PdfViewer::PageCount() const { return FDocument->pageCount(); }

void TFrm_PdfViewer::GoToPage(int APageIndex) {
  if (APageIndex >= 0 && APageIndex < FDocument->pageCount())
    FView->pageNavigator()->jump(APageIndex, QPointF(), FView->pageNavigator()->currentZoom());
}

int TFrm_PdfViewer::CurrentPage() const { return FView->pageNavigator()->currentPage(); }

bool PdfDocumentReadable(const QString &AFileName) {
  QPdfDocument document;
  return document.load(AFileName) == QPdfDocument::Error::None;
}
