#pragma once

#include <QMainWindow>

class QPdfDocument;
class QPdfView;

// The suite's own PDF reader window: shows one document, one page at a time, opened at a
// page. It stands in for the desktop's PDF program wherever the suite opens a manual or a
// document at a page.
class TFrm_PdfViewer : public QMainWindow {
  Q_OBJECT
public:
  explicit TFrm_PdfViewer(QWidget *AParent = nullptr);
  ~TFrm_PdfViewer() override;

  // True when the file loads as a PDF document; the window then shows it.
  bool OpenDocument(const QString &AFileName);
  const QString &FileName() const { return FFileName; }
  int PageCount() const;
  // Pages counted from 0; a page outside the document is ignored.
  void GoToPage(int APageIndex);
  int CurrentPage() const;

private:
  QPdfDocument *FDocument;
  QPdfView *FView;
  QString FFileName;
};

// True when the file loads as a PDF document.
bool PdfDocumentReadable(const QString &AFileName);
