#include "blox/AddMainBlockForm.h"

#include "components/FormStatePersist.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAddBlockMain::TfrmAddBlockMain(QWidget *AOwner)
    : QDialog(AOwner, Qt::Tool | Qt::WindowStaysOnTopHint),
      Lab_SLabel(new QLabel(QStringLiteral("Label (max. 20 characters):"), this)), Ed_SLabel(new QLineEdit(this)),
      But_OK(new QPushButton(QStringLiteral("&OK"), this)), But_Cancel(new QPushButton(QStringLiteral("&Cancel"), this)),
      FAbove(new QVBoxLayout), FBelow(new QVBoxLayout) {
  setObjectName(QStringLiteral("frmAddBlockMain"));
  setWindowTitle(QStringLiteral("Add Block Main"));
  Lab_SLabel->setObjectName(QStringLiteral("Lab_SLabel"));
  Ed_SLabel->setObjectName(QStringLiteral("Ed_SLabel"));
  Ed_SLabel->setMaxLength(MaxLabelLength);
  Lab_SLabel->setBuddy(Ed_SLabel);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  connect(But_OK, &QPushButton::clicked, this, &TfrmAddBlockMain::accept);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *label = new QHBoxLayout;
  label->addWidget(Lab_SLabel);
  label->addWidget(Ed_SLabel, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(FAbove);
  layout->addLayout(label);
  layout->addLayout(FBelow);
  layout->addStretch();
  layout->addLayout(buttons);
  resize(392, 93);

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->AutoPosition = false;
  FormStatePersist1->Resize = false;
  FormStatePersist1->Loaded();
}

TfrmAddBlockMain::~TfrmAddBlockMain() = default;

void TfrmAddBlockMain::GetLabelText(QString &AText) const { AText = Ed_SLabel->text(); }

void TfrmAddBlockMain::SetLabelText(const QString &AText) { Ed_SLabel->setText(AText.trimmed()); }

void TfrmAddBlockMain::accept() {
  if (FormCloseQuery())
    QDialog::accept();
}
