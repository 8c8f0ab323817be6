#pragma once

#include "platform/reports/QuickRep.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPicture;
class QProgressBar;
class QPushButton;
class QToolButton;
class TFormStatePersist;
class TPdfDocument;
class TQRPreview;
class TQRPrinter;
class TqvIntegerEdit;

// The report form whose report is being printed or previewed, and the name it is recorded
// under (the PDF button proposes it).
QWidget *CurrentReportForm();
QString CurrentReportName();
void SetCurrentReportForm(QWidget *AForm, const QString &AName);

// The preview window of every report of the program: zoom, page stepping, print and PDF.
// While it shows, the windows that were enabled when it opened are disabled (only the
// modal dialog, when one was active).
class TFrm_qvQRPreview : public QWidget {
  Q_OBJECT
public:
  TFrm_qvQRPreview(QWidget *AOwner, TQRPrinter *AQRPrinter);
  ~TFrm_qvQRPreview() override;

  QToolButton *SBut_ZoomIn;
  QToolButton *SBut_ZoomOut;
  TqvIntegerEdit *Ed_Zoom;
  QToolButton *SBut_Zoom1to1;
  QToolButton *SBut_ZoomToFit;
  QToolButton *SBut_ZoomToWidth;
  QToolButton *SBut_Print;
  QPushButton *But_Pdf;
  QToolButton *SBut_Close;
  TQRPreview *QRPreview1;
  QToolButton *btnFirst;
  QToolButton *btnPrev;
  QLabel *Lab_Page;
  QLineEdit *Ed_PageNumber;
  QLabel *Lab_NumPages;
  QToolButton *btnNext;
  QToolButton *btnLast;
  QProgressBar *ProgressBar1;
  QPushButton *But_Close;
  TFormStatePersist *FormStatePersist1;

  QString GetPreviewTitle() const;
  void UpdatePageButtons();
  int PageCount() const { return FPageCount; }

public slots:
  void SBut_ZoomInClick();
  void SBut_ZoomOutClick();
  void SBut_Zoom1to1Click();
  void SBut_ZoomToFitClick();
  void SBut_ZoomToWidthClick();
  void Ed_ZoomChange();
  void SBut_PrintClick();
  void But_PdfClick();
  void But_CloseClick();
  void btnFirstClick();
  void btnPrevClick();
  void btnNextClick();
  void btnLastClick();
  void FormMouseWheelDown();
  void FormMouseWheelUp();
  void QRPreview1ProgressUpdate(int APercent);
  void QRPreview1PageAvailable(int APageNumber);

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void GoToPage(int APage);
  void FormClose();

  QPointer<TQRPrinter> FQRPrinter;
  int FPageCount = 0;
  bool FClosed = false;
};

// Puts TFrm_qvQRPreview in the place of the report layer's own preview.
class TqvQRPreviewInterface : public TQRPreviewInterface {
public:
  QWidget *Show(TQRPrinter *AQRPrinter) override;
};

// PDF writers. A page the size of the picture (its pixels at its own resolution), the
// picture drawn onto it whole.
void AddMetafilePage(const QPicture &AMetafile, TPdfDocument &ADocument);
// The report printer's pages through the PDF save form.
void SaveQuickReportAsPdf(TQRPrinter &AQRPrinter, const QString &AProposedName);
void SavePreviewAsPdf(TQRPreview &APreview, const QString &AProposedName);
// Asks for the file through the PDF save form, then generates the report's pages straight into it.
void SaveReportAsPdf(TQuickRep &AReport);
// A one-page PDF of the picture, without any dialog.
void SaveMetafileAsPdf(const QPicture &AMetafile, const QString &AFileName);
