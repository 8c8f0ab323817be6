#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

// Asks whether a listing goes into the product's Word template or into a document of the
// user's holding the bookmark "ListingFile".
class TFrm_ListingToWord : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_ListingToWord(QWidget *AOwner = nullptr);

  QRadioButton *RBut_OurTemplate;
  QRadioButton *RBut_YourDocument;
  QLabel *Lab_Document;
  QPushButton *But_Select;
  QPushButton *But_OK;
  QPushButton *But_Cancel;

  // The path shown, empty while none is chosen.
  QString DocumentPath() const;
  // The open dialog's filter, with ";*.docx" when Word is above version 11.
  const QString &Filter() const { return FFilter; }
  // A chosen document is shown when it holds the bookmark; true then.
  bool ChooseDocument(const QString &APath);
  // Whether the document holds the bookmark "ListingFile"; a box says so when it does not.
  static bool DocumentHasListingBookmark(const QString &APath);

public slots:
  void RBut_Click();
  void But_SelectClick();
  void But_OKClick();

private:
  void UpdateOK();

  QString FFilter;
};
