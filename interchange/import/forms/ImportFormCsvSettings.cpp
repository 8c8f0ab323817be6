#include "interchange/import/forms/ImportFormCsvSettings.h"

#include "components/FormStatePersist.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QChar FirstChar(const QComboBox *box) {
  const QString text = box->currentText();
  return text.isEmpty() ? QChar() : text.at(0);
}

} // namespace

TFrm_ImportCsvSettings::TFrm_ImportCsvSettings(QWidget *AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("Frm_ImportCsvSettings"));
  setWindowTitle(QStringLiteral("Import Settings"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  FListSeparator = new QComboBox(this);
  FListSeparator->setObjectName(QStringLiteral("Cmb_ListSeparator"));
  FListSeparator->addItems({QStringLiteral(","), QStringLiteral(";"), QStringLiteral(":")});
  FDecimalSymbol = new QComboBox(this);
  FDecimalSymbol->setObjectName(QStringLiteral("Cmb_DecimalSymbol"));
  FDecimalSymbol->addItems({QStringLiteral("."), QStringLiteral(",")});
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("List Separator:"), FListSeparator);
  form->addRow(QStringLiteral("Decimal Symbol:"), FDecimalSymbol);
  FBut_OK = new QPushButton(QStringLiteral("&OK"), this);
  FBut_OK->setObjectName(QStringLiteral("But_OK"));
  FBut_OK->setDefault(true);
  auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel->setObjectName(QStringLiteral("But_Cancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(FBut_OK);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(FBut_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *persist = new TFormStatePersist(this);
  persist->setObjectName(QStringLiteral("FormStatePersist1"));
  persist->AutoPosition = false;
  persist->Resize = false;
  persist->AutoCenterInOwner = true;
  persist->Loaded();
  for (QComboBox *box : {FListSeparator, FDecimalSymbol})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { UpdateOK(); });
}

void TFrm_ImportCsvSettings::SelectComboChar(QComboBox *ABox, QChar AChar) {
  ABox->setCurrentIndex(-1);
  const int found = ABox->findText(QString(AChar), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (found >= 0) {
    ABox->setCurrentIndex(found);
    return;
  }
  ABox->addItem(QString(AChar));
  ABox->setCurrentIndex(ABox->count() - 1);
}

void TFrm_ImportCsvSettings::UpdateOK() { FBut_OK->setEnabled(ListSeparator() != DecimalSymbol()); }

QChar TFrm_ImportCsvSettings::ListSeparator() const { return FirstChar(FListSeparator); }

QChar TFrm_ImportCsvSettings::DecimalSymbol() const { return FirstChar(FDecimalSymbol); }
