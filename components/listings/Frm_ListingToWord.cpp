#include "components/listings/Frm_ListingToWord.h"

#include "components/pictures/qvDialogs.h"
#include "foundation/MessageBoxes.h"
#include "office/MSWord.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString ListingToWordNoDocument = QStringLiteral("Select your document.........................>>>");
}

TFrm_ListingToWord::TFrm_ListingToWord(QWidget *AOwner) : QDialog(AOwner, Qt::Tool) {
  setObjectName(QStringLiteral("Frm_ListingToWord"));
  setWindowTitle(QStringLiteral("Send Listing to Microsoft Word"));
  auto *layout = new QGridLayout(this);
  RBut_OurTemplate = new QRadioButton(QStringLiteral("Our template"), this);
  RBut_OurTemplate->setObjectName(QStringLiteral("RBut_OurTemplate"));
  RBut_YourDocument = new QRadioButton(QStringLiteral("One of your documents..."), this);
  RBut_YourDocument->setObjectName(QStringLiteral("RBut_YourDocument"));
  Lab_Document = new QLabel(ListingToWordNoDocument, this);
  Lab_Document->setObjectName(QStringLiteral("Lab_Document"));
  But_Select = new QPushButton(QStringLiteral("Select..."), this);
  But_Select->setObjectName(QStringLiteral("But_Select"));
  But_OK = new QPushButton(QStringLiteral("OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  layout->addWidget(RBut_OurTemplate, 0, 0, 1, 2);
  layout->addWidget(RBut_YourDocument, 1, 0, 1, 2);
  layout->addWidget(Lab_Document, 2, 0);
  layout->addWidget(But_Select, 2, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  layout->addLayout(buttons, 3, 0, 1, 2);

  connect(RBut_OurTemplate, &QRadioButton::toggled, this, &TFrm_ListingToWord::RBut_Click);
  connect(RBut_YourDocument, &QRadioButton::toggled, this, &TFrm_ListingToWord::RBut_Click);
  connect(But_Select, &QPushButton::clicked, this, &TFrm_ListingToWord::But_SelectClick);
  connect(But_OK, &QPushButton::clicked, this, &TFrm_ListingToWord::But_OKClick);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Word is asked its version once, and let go again without being shown.
  {
    TMSWord word;
    word.SetShowOnDestroy(false);
    FFilter = QStringLiteral("All Microsoft Word Documents|*.doc");
    if (word.MajorVersionNumber() > 11)
      FFilter += QStringLiteral(";*.docx");
  }
  RBut_OurTemplate->setChecked(true);
  RBut_Click();
}

QString TFrm_ListingToWord::DocumentPath() const {
  return Lab_Document->text() == ListingToWordNoDocument ? QString() : Lab_Document->text();
}

void TFrm_ListingToWord::UpdateOK() {
  But_OK->setEnabled(RBut_OurTemplate->isChecked() || QFileInfo(DocumentPath()).isFile());
}

void TFrm_ListingToWord::RBut_Click() {
  const bool yours = RBut_YourDocument->isChecked();
  But_Select->setEnabled(yours);
  Lab_Document->setEnabled(yours);
  UpdateOK();
}

bool TFrm_ListingToWord::DocumentHasListingBookmark(const QString &APath) {
  bool found = false;
  try {
    TMSWord word;
    word.SetShowOnDestroy(false);
    if (word.OpenDoc(APath)) {
      found = word.ActiveDoc().BookmarkExists(QStringLiteral("ListingFile"));
      word.ActiveDoc().Close();
    }
  } catch (const Exception &e) {
    ShowErrorMessage(e.Message());
    return false;
  }
  if (!found)
    ShowInfoMessage(QStringLiteral("The document you have selected does not contain the bookmark placeholder called "
                                   "ListingFile. Please select another document."));
  return found;
}

bool TFrm_ListingToWord::ChooseDocument(const QString &APath) {
  const bool accepted = DocumentHasListingBookmark(APath);
  if (accepted)
    Lab_Document->setText(APath);
  UpdateOK();
  return accepted;
}

void TFrm_ListingToWord::But_SelectClick() {
  TqvOpenDialog dialog(this);
  dialog.SetFilter(FFilter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (QFileInfo::exists(DocumentPath()))
    dialog.SetFileName(DocumentPath());
  if (dialog.Execute())
    ChooseDocument(dialog.FileName());
}

void TFrm_ListingToWord::But_OKClick() {
  if (RBut_OurTemplate->isChecked()) {
    accept();
    return;
  }
  if (DocumentPath().isEmpty()) {
    ShowInfoMessage(QStringLiteral("Please select a Microsoft Word document."));
    return;
  }
  if (DocumentHasListingBookmark(DocumentPath()))
    accept();
}
