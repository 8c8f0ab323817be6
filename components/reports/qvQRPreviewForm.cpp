#include "components/reports/qvQRPreviewForm.h"

#include "components/FormStatePersist.h"
#include "components/ValidatedEdits.h"
#include "components/reports/FrmPdfSave.h"
#include "foundation/MessageBoxes.h"
#include "platform/reports/QRPreview.h"
#include "platform/reports/QRPrinter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

struct TCurrentReport {
  QPointer<QWidget> Form;
  QString Name;
};
TCurrentReport &CurrentReport() {
  static TCurrentReport current;
  return current;
}

// The windows a preview disabled, to enable them again when it closes: the modal dialog
// that was active, or every window with whether it was enabled; and the windows it took
// off the top.
struct TPreviewDisabledForms {
  QPointer<QWidget> Modal;
  std::vector<std::pair<QPointer<QWidget>, bool>> Forms;
  std::vector<QPointer<QWidget>> TopMosts;
};
TPreviewDisabledForms &PreviewDisabledForms() {
  static TPreviewDisabledForms record;
  return record;
}

void RecordFormsForPreview() {
  TPreviewDisabledForms &record = PreviewDisabledForms();
  record = {};
  if (QWidget *modal = QApplication::activeModalWidget()) {
    record.Modal = modal;
    return;
  }
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (!w->isWindow() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
      continue;
    record.Forms.emplace_back(w, w->isEnabled());
    if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
      w->setWindowFlag(Qt::WindowStaysOnTopHint, false);
      w->show();
      record.TopMosts.emplace_back(w);
    }
  }
}

void DisableRecordedForms() {
  TPreviewDisabledForms &record = PreviewDisabledForms();
  if (record.Modal) {
    record.Modal->setEnabled(false);
    return;
  }
  for (auto &[form, wasEnabled] : record.Forms)
    if (form && wasEnabled)
      form->setEnabled(false);
}

void EnableRecordedForms() {
  TPreviewDisabledForms &record = PreviewDisabledForms();
  if (record.Modal)
    record.Modal->setEnabled(true);
  for (auto it = record.Forms.rbegin(); it != record.Forms.rend(); ++it)
    if (it->first && it->second)
      it->first->setEnabled(true);
  for (const QPointer<QWidget> &w : record.TopMosts)
    if (w) {
      w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
      w->show();
    }
  record = {};
}

QToolButton *PreviewToolButton(QWidget *owner, const char *name, const char *text, const char *hint) {
  auto *button = new QToolButton(owner);
  button->setObjectName(QLatin1String(name));
  button->setText(QString::fromLatin1(text));
  button->setToolTip(QString::fromLatin1(hint));
  return button;
}

} // namespace

QWidget *CurrentReportForm() { return CurrentReport().Form; }

QString CurrentReportName() { return CurrentReport().Name; }

void SetCurrentReportForm(QWidget *AForm, const QString &AName) {
  CurrentReport().Form = AForm;
  CurrentReport().Name = AName;
}

TFrm_qvQRPreview::TFrm_qvQRPreview(QWidget *AOwner, TQRPrinter *AQRPrinter)
    : QWidget(AOwner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FQRPrinter(AQRPrinter) {
  setObjectName(QStringLiteral("Frm_qvQRPreview"));
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(410, 520);
  resize(411, 555);

  SBut_ZoomIn = PreviewToolButton(this, "SBut_ZoomIn", "+", "Zoom In");
  SBut_ZoomOut = PreviewToolButton(this, "SBut_ZoomOut", "-", "Zoom Out");
  Ed_Zoom = new TqvIntegerEdit(this);
  Ed_Zoom->setObjectName(QStringLiteral("Ed_Zoom"));
  Ed_Zoom->setMaximumWidth(50);
  SBut_Zoom1to1 = PreviewToolButton(this, "SBut_Zoom1to1", "1:1", "Zoom to actual size");
  SBut_ZoomToFit = PreviewToolButton(this, "SBut_ZoomToFit", "Fit", "Zoom to fit page");
  SBut_ZoomToWidth = PreviewToolButton(this, "SBut_ZoomToWidth", "Width", "Zoom to width");
  SBut_Print = PreviewToolButton(this, "SBut_Print", "Print", "Print");
  But_Pdf = new QPushButton(QStringLiteral("PDF"), this);
  But_Pdf->setObjectName(QStringLiteral("But_Pdf"));
  But_Pdf->setToolTip(QStringLiteral("Create PDF"));
  SBut_Close = PreviewToolButton(this, "SBut_Close", "Close", "Close");
  QRPreview1 = new TQRPreview(this);
  QRPreview1->setObjectName(QStringLiteral("QRPreview1"));
  btnFirst = PreviewToolButton(this, "btnFirst", "|<", "First page");
  btnPrev = PreviewToolButton(this, "btnPrev", "<", "Previous page");
  Lab_Page = new QLabel(QStringLiteral("Page:"), this);
  Lab_Page->setObjectName(QStringLiteral("Lab_Page"));
  Ed_PageNumber = new QLineEdit(this);
  Ed_PageNumber->setObjectName(QStringLiteral("Ed_PageNumber"));
  Ed_PageNumber->setReadOnly(true);
  Ed_PageNumber->setMaximumWidth(40);
  Lab_NumPages = new QLabel(QStringLiteral("of"), this);
  Lab_NumPages->setObjectName(QStringLiteral("Lab_NumPages"));
  btnNext = PreviewToolButton(this, "btnNext", ">", "Next page");
  btnLast = PreviewToolButton(this, "btnLast", ">|", "Last page");
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  But_Close = new QPushButton(QStringLiteral("&Close"), this);
  But_Close->setObjectName(QStringLiteral("But_Close"));

  for (QWidget *w : std::initializer_list<QWidget *>{SBut_ZoomIn, SBut_ZoomOut, Ed_Zoom, SBut_Zoom1to1, SBut_ZoomToFit,
                                                     SBut_ZoomToWidth, SBut_Print, btnFirst, btnPrev, btnNext, btnLast})
    w->setEnabled(false);

  auto *toolBar = new QHBoxLayout;
  for (QWidget *w : std::initializer_list<QWidget *>{SBut_ZoomIn, SBut_ZoomOut, Ed_Zoom})
    toolBar->addWidget(w);
  toolBar->addWidget(new QLabel(QStringLiteral("%"), this));
  for (QWidget *w : std::initializer_list<QWidget *>{SBut_Zoom1to1, SBut_ZoomToFit, SBut_ZoomToWidth, SBut_Print, But_Pdf, SBut_Close})
    toolBar->addWidget(w);
  toolBar->addStretch();
  auto *bottomBar = new QHBoxLayout;
  for (QWidget *w : std::initializer_list<QWidget *>{btnFirst, btnPrev, Lab_Page, Ed_PageNumber, Lab_NumPages, btnNext,
                                                     btnLast, ProgressBar1})
    bottomBar->addWidget(w);
  bottomBar->addStretch();
  bottomBar->addWidget(But_Close);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(toolBar);
  layout->addWidget(QRPreview1, 1);
  layout->addLayout(bottomBar);

  connect(SBut_ZoomIn, &QToolButton::clicked, this, &TFrm_qvQRPreview::SBut_ZoomInClick);
  connect(SBut_ZoomOut, &QToolButton::clicked, this, &TFrm_qvQRPreview::SBut_ZoomOutClick);
  connect(SBut_Zoom1to1, &QToolButton::clicked, this, &TFrm_qvQRPreview::SBut_Zoom1to1Click);
  connect(SBut_ZoomToFit, &QToolButton::clicked, this, &TFrm_qvQRPreview::SBut_ZoomToFitClick);
  connect(SBut_ZoomToWidth, &QToolButton::clicked, this, &TFrm_qvQRPreview::SBut_ZoomToWidthClick);
  connect(Ed_Zoom, &QLineEdit::textChanged, this, &TFrm_qvQRPreview::Ed_ZoomChange);
  connect(SBut_Print, &QToolButton::clicked, this, &TFrm_qvQRPreview::SBut_PrintClick);
  connect(But_Pdf, &QPushButton::clicked, this, &TFrm_qvQRPreview::But_PdfClick);
  connect(SBut_Close, &QToolButton::clicked, this, &TFrm_qvQRPreview::But_CloseClick);
  connect(But_Close, &QPushButton::clicked, this, &TFrm_qvQRPreview::But_CloseClick);
  connect(btnFirst, &QToolButton::clicked, this, &TFrm_qvQRPreview::btnFirstClick);
  connect(btnPrev, &QToolButton::clicked, this, &TFrm_qvQRPreview::btnPrevClick);
  connect(btnNext, &QToolButton::clicked, this, &TFrm_qvQRPreview::btnNextClick);
  connect(btnLast, &QToolButton::clicked, this, &TFrm_qvQRPreview::btnLastClick);
  connect(QRPreview1, &TQRPreview::ProgressUpdate, this, &TFrm_qvQRPreview::QRPreview1ProgressUpdate);
  connect(QRPreview1, &TQRPreview::PageAvailable, this, &TFrm_qvQRPreview::QRPreview1PageAvailable);
  QRPreview1->viewport()->installEventFilter(this);

  QRPreview1->SetQRPrinter(AQRPrinter);
  Ed_Zoom->SetValue(QRPreview1->Zoom());
  setWindowTitle(GetPreviewTitle());
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->Loaded();
  DisableRecordedForms();
  // A modal dialog holds the input of every other window, so a preview over one takes
  // its place at the top of the modal windows.
  if (PreviewDisabledForms().Modal)
    setWindowModality(Qt::ApplicationModal);
}

TFrm_qvQRPreview::~TFrm_qvQRPreview() { FormClose(); }

QString TFrm_qvQRPreview::GetPreviewTitle() const {
  return FQRPrinter && !FQRPrinter->Title.isEmpty() ? FQRPrinter->Title : QStringLiteral("Report Preview");
}

void TFrm_qvQRPreview::UpdatePageButtons() {
  const int page = QRPreview1->PageNumber();
  Ed_PageNumber->setText(QString::number(page));
  btnLast->setEnabled(page < FPageCount);
  btnNext->setEnabled(page < FPageCount);
  btnFirst->setEnabled(page > 1);
  btnPrev->setEnabled(page > 1);
}

void TFrm_qvQRPreview::SBut_ZoomInClick() { Ed_Zoom->SetValue(Ed_Zoom->Value() + 10); }

void TFrm_qvQRPreview::SBut_ZoomOutClick() {
  if (Ed_Zoom->Value() >= 20)
    Ed_Zoom->SetValue(Ed_Zoom->Value() - 10);
}

void TFrm_qvQRPreview::SBut_Zoom1to1Click() { Ed_Zoom->SetValue(100); }

void TFrm_qvQRPreview::SBut_ZoomToFitClick() {
  QRPreview1->ZoomToFit();
  Ed_Zoom->SetValue(QRPreview1->Zoom());
}

void TFrm_qvQRPreview::SBut_ZoomToWidthClick() {
  QRPreview1->ZoomToWidth();
  Ed_Zoom->SetValue(QRPreview1->Zoom());
}

void TFrm_qvQRPreview::Ed_ZoomChange() { QRPreview1->SetZoom(Ed_Zoom->Value()); }

void TFrm_qvQRPreview::SBut_PrintClick() {
  if (!FQRPrinter)
    return;
  try {
    FQRPrinter->Print();
  } catch (const EQRPrinter &e) {
    ShowErrorMessage(e.Message());
  }
}

void TFrm_qvQRPreview::But_PdfClick() {
  try {
    SavePreviewAsPdf(*QRPreview1, CurrentReportName());
  } catch (const Exception &e) {
    ShowErrorMessage(e.Message());
  }
}

void TFrm_qvQRPreview::But_CloseClick() { close(); }

void TFrm_qvQRPreview::GoToPage(int APage) {
  QRPreview1->SetPageNumber(APage);
  UpdatePageButtons();
}

void TFrm_qvQRPreview::btnFirstClick() { GoToPage(1); }

void TFrm_qvQRPreview::btnPrevClick() { GoToPage(QRPreview1->PageNumber() - 1); }

void TFrm_qvQRPreview::btnNextClick() { GoToPage(QRPreview1->PageNumber() + 1); }

void TFrm_qvQRPreview::btnLastClick() { GoToPage(FPageCount); }

void TFrm_qvQRPreview::FormMouseWheelDown() {
  QScrollBar *bar = QRPreview1->verticalScrollBar();
  if (bar->isVisible() && bar->value() < bar->maximum())
    bar->setValue(bar->value() + bar->singleStep());
}

void TFrm_qvQRPreview::FormMouseWheelUp() {
  QScrollBar *bar = QRPreview1->verticalScrollBar();
  if (bar->isVisible() && bar->value() > bar->minimum())
    bar->setValue(bar->value() - bar->singleStep());
}

void TFrm_qvQRPreview::QRPreview1ProgressUpdate(int APercent) { ProgressBar1->setValue(APercent); }

void TFrm_qvQRPreview::QRPreview1PageAvailable(int) {
  if (!FQRPrinter)
    return;
  FPageCount = FQRPrinter->PageCount();
  Lab_NumPages->setText(QStringLiteral("of ") + QString::number(FPageCount));
  switch (FQRPrinter->Status()) {
  case mpReady: setWindowTitle(GetPreviewTitle() + QStringLiteral(" **** READY ****")); return;
  case mpBusy: setWindowTitle(GetPreviewTitle() + QStringLiteral(" **** PLEASE WAIT - LOADING ****")); return;
  case mpFinished: break;
  }
  ProgressBar1->hide();
  setWindowTitle(GetPreviewTitle());
  const bool severalPages = FPageCount >= 2;
  for (QWidget *w : std::initializer_list<QWidget *>{btnLast, btnNext, btnPrev, btnFirst, Ed_PageNumber, Lab_Page, Lab_NumPages})
    w->setVisible(severalPages);
  for (QWidget *w : std::initializer_list<QWidget *>{SBut_Print, SBut_ZoomIn, SBut_ZoomOut, SBut_Zoom1to1, SBut_ZoomToFit,
                                                     SBut_ZoomToWidth, Ed_Zoom})
    w->setEnabled(true);
  UpdatePageButtons();
  SBut_ZoomToWidthClick();
}

void TFrm_qvQRPreview::closeEvent(QCloseEvent *event) {
  FormClose();
  QWidget::closeEvent(event);
}

void TFrm_qvQRPreview::FormClose() {
  if (FClosed)
    return;
  FClosed = true;
  EnableRecordedForms();
  if (FQRPrinter)
    FQRPrinter->ClosePreview();
  if (QWidget *form = CurrentReportForm())
    form->close();
}

bool TFrm_qvQRPreview::eventFilter(QObject *watched, QEvent *event) {
  if (watched == QRPreview1->viewport() && event->type() == QEvent::Wheel) {
    if (static_cast<QWheelEvent *>(event)->angleDelta().y() < 0)
      FormMouseWheelDown();
    else
      FormMouseWheelUp();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QWidget *TqvQRPreviewInterface::Show(TQRPrinter *AQRPrinter) {
  RecordFormsForPreview();
  auto *window = new TFrm_qvQRPreview(nullptr, AQRPrinter);
  window->QRPreview1->ZoomToFit();
  window->show();
  SetCurrentReportForm(CurrentReportForm(), QString());
  return window;
}

void AddMetafilePage(const QPicture &AMetafile, TPdfDocument &ADocument) {
  const QRect bounds = AMetafile.boundingRect();
  const int dpiX = AMetafile.logicalDpiX(), dpiY = AMetafile.logicalDpiY();
  // MulDiv rounds halves away from zero.
  const QSizeF page(std::lround(bounds.width() * 72.0 / dpiX), std::lround(bounds.height() * 72.0 / dpiY));
  QPainter &painter = ADocument.AddPage(page);
  painter.save();
  painter.scale(72.0 / dpiX, 72.0 / dpiY);
  painter.drawPicture(0, 0, AMetafile);
  painter.restore();
}

void SaveQuickReportAsPdf(TQRPrinter &AQRPrinter, const QString &AProposedName) {
  SavePdfThroughForm(AProposedName, [&AQRPrinter](const QString &fileName) {
    TPdfDocument document;
    for (int page = 1; page <= AQRPrinter.PageCount(); ++page)
      AddMetafilePage(AQRPrinter.Page(page), document);
    document.SaveToFile(fileName);
  });
}

void SavePreviewAsPdf(TQRPreview &APreview, const QString &AProposedName) {
  if (TQRPrinter *printer = APreview.QRPrinter())
    SaveQuickReportAsPdf(*printer, AProposedName);
}

void SaveReportAsPdf(TQuickRep &AReport) {
  SavePdfThroughForm(QString(), [&AReport](const QString &fileName) { AReport.SaveAsPdf(fileName); });
}

void SaveMetafileAsPdf(const QPicture &AMetafile, const QString &AFileName) {
  TPdfDocument document;
  AddMetafilePage(AMetafile, document);
  document.SaveToFile(AFileName);
}
