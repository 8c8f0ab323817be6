#include "components/listings/Frm_Listing.h"

#include "components/FormStatePersist.h"
#include "components/listings/Frm_ListingToWord.h"
#include "components/pictures/qvDialogs.h"
#include "components/reports/FrmPdfSave.h"
#include "foundation/Utils.h"
#include "office/MSApp.h"
#include "office/MSWord.h"
#include "platform/base/WholeFile.h"
#include "platform/richtext/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextStream>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Blanks and control characters: what a page loses at both ends.
QString ListingTrimmed(const QString &APage) {
  qsizetype first = 0;
  qsizetype last = APage.size();
  while (first < last && APage.at(first).unicode() <= 0x20)
    ++first;
  while (last > first && APage.at(last - 1).unicode() <= 0x20)
    --last;
  return APage.mid(first, last - first);
}

// Lays the text out in the font on sheets of the painter's device, starting each on a new
// sheet after the first.
void PaintListingText(QPainter &APainter, QPagedPaintDevice &ADevice, const QString &AText, const QFont &AFont,
                      bool AFirst) {
  QTextDocument document;
  // Laid out at the device's resolution, so that a point on the page is a point of the font.
  document.documentLayout()->setPaintDevice(&ADevice);
  document.setDefaultFont(AFont);
  document.setPlainText(AText);
  document.setDocumentMargin(0);
  const QRectF sheet(QPointF(0, 0), QSizeF(APainter.viewport().size()));
  document.setPageSize(sheet.size());
  const int sheets = std::max(1, document.pageCount());
  for (int i = 0; i < sheets; ++i) {
    if (!AFirst || i > 0)
      ADevice.newPage();
    APainter.save();
    APainter.translate(0, -sheet.height() * i);
    document.drawContents(&APainter, QRectF(0, sheet.height() * i, sheet.width(), sheet.height()));
    APainter.restore();
  }
}

} // namespace

TFrm_Listing::TFrm_Listing(QWidget *AOwner)
    : QDialog(AOwner, Qt::Window | Qt::WindowStaysOnTopHint), FLayoutEditor(std::make_unique<QTextEdit>()) {
  setObjectName(QStringLiteral("Frm_Listing"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  const auto addAction = [this](const char *name, const QString &text) {
    QAction *action = ToolBar1->addAction(text);
    action->setObjectName(QLatin1String(name));
    return action;
  };
  TBut_Save = addAction("TBut_Save", QStringLiteral("Save"));
  TBut_SendToWord = addAction("TBut_SendToWord", QStringLiteral("Send to Word"));
  TBut_SendToPdf = addAction("TBut_SendToPdf", QStringLiteral("Send to PDF"));
  TBut_Print = addAction("TBut_Print", QStringLiteral("Print"));
  TBut_Close = addAction("TBut_Close", QStringLiteral("Close"));
  layout->addWidget(ToolBar1);
  RichEdit1 = new QTextEdit(this);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  RichEdit1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(RichEdit1, 1);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  layout->addWidget(StatusBar1);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  const auto addItem = [this](const char *name, const QString &text) {
    QAction *action = PopupMenu1->addAction(text);
    action->setObjectName(QLatin1String(name));
    return action;
  };
  Undo1 = addItem("Undo1", QStringLiteral("&Undo"));
  PopupMenu1->addSeparator();
  Cut1 = addItem("Cut1", QStringLiteral("Cu&t"));
  Copy1 = addItem("Copy1", QStringLiteral("&Copy"));
  Paste1 = addItem("Paste1", QStringLiteral("&Paste"));
  Delete1 = addItem("Delete1", QStringLiteral("&Delete"));
  PopupMenu1->addSeparator();
  SelectAll1 = addItem("SelectAll1", QStringLiteral("Select &All"));

  // The hidden editor lays out one page at a time in the listing's font.
  FLayoutEditor->setAcceptRichText(false);
  FLayoutEditor->setFont(RichEdit1->font());
  TBut_SendToWord->setEnabled(WordIsInstalled());

  connect(TBut_Save, &QAction::triggered, this, &TFrm_Listing::TBut_SaveClick);
  connect(TBut_Print, &QAction::triggered, this, &TFrm_Listing::TBut_PrintClick);
  connect(TBut_SendToPdf, &QAction::triggered, this, &TFrm_Listing::TBut_SendToPdfClick);
  connect(TBut_SendToWord, &QAction::triggered, this, &TFrm_Listing::TBut_SendToWordClick);
  connect(TBut_Close, &QAction::triggered, this, &QDialog::close);
  connect(RichEdit1, &QWidget::customContextMenuRequested, this, &TFrm_Listing::ShowPopupMenu);
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TFrm_Listing::PopupMenu1Popup);
  connect(Undo1, &QAction::triggered, this, &TFrm_Listing::Undo1Click);
  connect(Cut1, &QAction::triggered, RichEdit1, &QTextEdit::cut);
  connect(Copy1, &QAction::triggered, RichEdit1, &QTextEdit::copy);
  connect(Paste1, &QAction::triggered, RichEdit1, &QTextEdit::paste);
  connect(Delete1, &QAction::triggered, this, &TFrm_Listing::Delete1Click);
  connect(SelectAll1, &QAction::triggered, RichEdit1, &QTextEdit::selectAll);

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->SectionName = QStringLiteral("FrmListing");
  FormStatePersist1->Loaded();
}

TFrm_Listing::~TFrm_Listing() = default;

void TFrm_Listing::LoadListing(const QString &ACaption, const QString &AFileName) {
  setWindowTitle(ACaption);
  QFile file(AFileName);
  if (file.exists() && file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    // The editor shows a rich-text document (notes shipped with the program) as a word
    // processor would, a listing as its lines.
    if (bytes.startsWith("{\\rtf")) {
      try {
        ReadRtf(bytes, *RichEdit1->document());
      } catch (const ERichText &e) {
        RichEdit1->setPlainText(AFileName + QStringLiteral(": ") + e.Message());
      }
      RichEdit1->moveCursor(QTextCursor::Start);
    } else {
      RichEdit1->setPlainText(QString::fromLocal8Bit(bytes));
    }
    RichEdit1->setReadOnly(true);
  } else {
    RichEdit1->setPlainText(QStringLiteral("File not found: ") + AFileName);
  }
}

QStringList TFrm_Listing::CutIntoPages(const QString &AText, const QString &AHeader) {
  QString text = AText;
  text.replace(QLatin1Char('\f'), QLatin1String("\r\n"));
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // A listing may begin with its first header line: the start of the text starts a line.
  text.prepend(QLatin1Char('\n'));
  const QString marker = QLatin1Char('\n') + AHeader;
  qsizetype at = text.indexOf(marker);
  QStringList pages;
  if (at < 0) {
    const QString page = ListingTrimmed(text);
    if (!page.isEmpty())
      pages << page;
    return pages;
  }
  while (at >= 0) {
    const qsizetype start = at + 1;
    at = text.indexOf(marker, start);
    const QString page = ListingTrimmed(text.mid(start, at < 0 ? -1 : at - start));
    if (!page.isEmpty())
      pages << page;
  }
  return pages;
}

const QStringList &TFrm_Listing::Pages() {
  if (!FPages)
    FPages = std::make_unique<QStringList>(CutIntoPages(RichEdit1->toPlainText(), GetPageHeaderText()));
  return *FPages;
}

void TFrm_Listing::SaveToFile(const QString &AFileName) const {
  if (QString reason; !WriteWholeFile(AFileName, RichEdit1->toPlainText().toLocal8Bit(), &reason))
    throw Exception(QStringLiteral("Cannot write the file ") + AFileName + QStringLiteral(": ") + reason);
}

void TFrm_Listing::TBut_SaveClick() {
  TqvSaveDialog dialog(this);
  dialog.SetDefaultExt(QStringLiteral("lst"));
  dialog.SetFilter(QStringLiteral("Listing Files (*.lst)|*.lst"));
  if (dialog.Execute())
    SaveToFile(dialog.FileName());
}

void TFrm_Listing::PrintTo(QPrinter &APrinter) const {
  TWaitCursor wait;
  APrinter.setDocName(QStringLiteral("Listing File"));
  APrinter.setPageOrientation(FOrientation);
  if (!FPlainText) {
    QTextDocument document;
    document.setHtml(RichEdit1->toHtml());
    document.setMetaInformation(QTextDocument::DocumentTitle, windowTitle());
    document.print(&APrinter);
    return;
  }
  QPainter painter(&APrinter);
  painter.setFont(QFont(RichEdit1->font(), &APrinter));
  const int lineHeight = painter.fontMetrics().lineSpacing();
  const int pageHeight = painter.viewport().height();
  int y = lineHeight;
  for (const QString &line : RichEdit1->toPlainText().split(QLatin1Char('\n'))) {
    if (y > pageHeight) {
      APrinter.newPage();
      y = lineHeight;
    }
    painter.drawText(0, y, QStringLiteral("       ") + line);
    y += lineHeight;
  }
}

void TFrm_Listing::TBut_PrintClick() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted)
    PrintTo(printer);
}

void TFrm_Listing::WritePdf(const QString &AFileName) {
  const QStringList &pages = Pages();
  QPdfWriter writer(AFileName);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), FOrientation, QMarginsF(20, 15, 20, 15),
                                   QPageLayout::Millimeter));
  writer.setTitle(windowTitle());
  QPainter painter(&writer);
  FLayoutEditor->setFont(RichEdit1->font());
  bool first = true;
  for (const QString &page : pages) {
    PaintListingText(painter, writer, page, FLayoutEditor->font(), first);
    first = false;
  }
  if (pages.isEmpty())
    PaintListingText(painter, writer, QString(), FLayoutEditor->font(), true);
}

void TFrm_Listing::TBut_SendToPdfClick() {
  Pages();
  SavePdfThroughForm(windowTitle(), [this](const QString &AFileName) { WritePdf(AFileName); });
}

void TFrm_Listing::SendToWord(const QString &AUserDocument) {
  TWaitCursor wait;
  const QStringList &pages = Pages();
  TMSWord word;
  TMSWordDoc &doc = word.ActiveDoc();
  if (!AUserDocument.isEmpty()) {
    if (!word.OpenDoc(AUserDocument))
      return;
    doc.GoToBookmark(QStringLiteral("ListingFile"));
    doc.InsertSectionBreak(mswdSectionBreakNextPage);
    doc.InsertSectionBreak(mswdSectionBreakNextPage);
    doc.MoveUpLine(1);
    doc.SetOrientation(true);
    doc.SetMargin(1.5, 0.5, 2, 2);
    doc.SetFontName(RichEdit1->font().family());
    doc.SetFontSize(RichEdit1->font().pointSizeF());
    doc.SetParagraphSpace(0, 0);
    doc.SetParagraphLineSpace(mswdLineSpaceParagraphSingle, 1);
    doc.SetParagraphAlignment(mswdAlignParagraphLeft);
    for (qsizetype i = 0; i < pages.size(); ++i) {
      if (i > 0)
        doc.InsertPageBreak();
      doc.InsertText(pages[i]);
    }
    return;
  }
  if (!word.OpenDoc(GetTemplateFolder() + QStringLiteral("StudyListing.dotx")))
    return;
  for (qsizetype i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      doc.GoToEnd();
      doc.InsertPageBreak();
    }
    doc.AppendText(pages[i]);
  }
  doc.GoToStart();
}

void TFrm_Listing::TBut_SendToWordClick() {
  TFrm_ListingToWord choice(this);
  if (choice.exec() != QDialog::Accepted)
    return;
  SendToWord(choice.RBut_OurTemplate->isChecked() ? QString() : choice.DocumentPath());
}

void TFrm_Listing::ShowPopupMenu(const QPoint &APos) { PopupMenu1->popup(RichEdit1->mapToGlobal(APos)); }

void TFrm_Listing::PopupMenu1Popup() {
  const bool selection = RichEdit1->textCursor().hasSelection();
  const bool editable = !RichEdit1->isReadOnly();
  const QMimeData *clipboard = QApplication::clipboard()->mimeData();
  Paste1->setEnabled(editable && clipboard && clipboard->hasText());
  Cut1->setEnabled(selection && editable);
  Delete1->setEnabled(selection && editable);
  Copy1->setEnabled(selection);
}

void TFrm_Listing::Undo1Click() { RichEdit1->undo(); }

void TFrm_Listing::Delete1Click() { RichEdit1->textCursor().removeSelectedText(); }
