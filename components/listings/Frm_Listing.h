#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QStringList>

#include <memory>

class QAction;
class QMenu;
class QPrinter;
class QStatusBar;
class QTextEdit;
class QToolBar;
class TFormStatePersist;

// A study listing shown read-only: pages of fixed-pitch text, each beginning with a line
// that starts with the product's header text. The listing can be saved as a listing file,
// printed, written as PDF or sent to Word page by page.
class TFrm_Listing : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_Listing(QWidget *AOwner = nullptr);
  ~TFrm_Listing() override;

  QTextEdit *RichEdit1;
  QToolBar *ToolBar1;
  QAction *TBut_Save;
  QAction *TBut_SendToWord;
  QAction *TBut_SendToPdf;
  QAction *TBut_Print;
  QAction *TBut_Close;
  QStatusBar *StatusBar1;
  QMenu *PopupMenu1;
  QAction *Undo1;
  QAction *Cut1;
  QAction *Copy1;
  QAction *Paste1;
  QAction *Delete1;
  QAction *SelectAll1;
  TFormStatePersist *FormStatePersist1;

  // The file's lines read-only, or the line "File not found: " and the name.
  void LoadListing(const QString &ACaption, const QString &AFileName);
  // The editor's text as plain text (printed line by line) rather than rich text.
  void SetPlainText(bool AValue) { FPlainText = AValue; }
  bool PlainText() const { return FPlainText; }
  QPageLayout::Orientation Orientation() const { return FOrientation; }

  // The listing cut into pages, made once when first needed.
  const QStringList &Pages();
  // Each page runs from a line starting with the header to the next such line; text
  // before the first header belongs to no page; without any header the text is one page.
  // Pages lose their leading and trailing blanks and control characters; empty pages go.
  static QStringList CutIntoPages(const QString &AText, const QString &AHeader);

  void SaveToFile(const QString &AFileName) const;
  void PrintTo(QPrinter &APrinter) const;
  // The pages in landscape, 20 mm margins left and right and 15 mm top and bottom, each
  // page starting a new sheet.
  void WritePdf(const QString &AFileName);
  // Into the product's template (AUserDocument empty) or a document of the user's that
  // holds the bookmark "ListingFile"; Word shows the result when it is freed.
  void SendToWord(const QString &AUserDocument);

public slots:
  void TBut_SaveClick();
  void TBut_PrintClick();
  void TBut_SendToPdfClick();
  void TBut_SendToWordClick();
  void PopupMenu1Popup();
  void Undo1Click();
  void Delete1Click();

protected:
  virtual QString GetPageHeaderText() const = 0;
  virtual QString GetTemplateFolder() const = 0;

private:
  void ShowPopupMenu(const QPoint &APos);

  std::unique_ptr<QStringList> FPages;
  std::unique_ptr<QTextEdit> FLayoutEditor;
  QPageLayout::Orientation FOrientation = QPageLayout::Landscape;
  bool FPlainText = false;
};
