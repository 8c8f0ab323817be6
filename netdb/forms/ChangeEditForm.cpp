#include "netdb/forms/ChangeEditForm.h"

#include "foundation/MessageBoxes.h"
#include "netdb/NetworkDBCopy.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The width of a network's name.
constexpr int NetworkNameWidth = 40;

} // namespace

TChangeEditForm::TChangeEditForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ChangeEditForm"));
  setWindowTitle(QStringLiteral("New Network Name"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  Label1 = new QLabel(QStringLiteral("The name of the network you have chosen to copy exists in the target database. "
                                     "Please enter a new name."),
                      this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setStyleSheet(QStringLiteral("color: maroon"));
  Ed_OldName = new QLineEdit(this);
  Ed_OldName->setObjectName(QStringLiteral("Ed_OldName"));
  Ed_OldName->setReadOnly(true);
  Ed_OldName->setMaxLength(NetworkNameWidth);
  Ed_NewName = new QLineEdit(this);
  Ed_NewName->setObjectName(QStringLiteral("Ed_NewName"));
  Ed_NewName->setMaxLength(NetworkNameWidth);
  OKButton = new QPushButton(QStringLiteral("&OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Ed_OldName);
  layout->addWidget(Ed_NewName);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
}

void TChangeEditForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  Ed_NewName->clear();
  Ed_NewName->setFocus();
}

void TChangeEditForm::OKButtonClick() {
  const QString name = Ed_NewName->text().trimmed();
  QString problem;
  if (name.isEmpty())
    problem = QStringLiteral("Please specify a new name.");
  else if (name.compare(Ed_OldName->text().trimmed(), Qt::CaseInsensitive) == 0)
    problem = QStringLiteral("Please ensure that the new name is not the same as the old.");
  if (!problem.isEmpty()) {
    ShowInfoMessage(problem);
    Ed_NewName->setFocus();
    return;
  }
  accept();
}

bool AskNewNetworkName(QString &name) {
  TChangeEditForm form;
  form.Ed_OldName->setText(name);
  if (form.exec() != QDialog::Accepted)
    return false;
  name = form.Ed_NewName->text().trimmed();
  return true;
}

void InstallNetworkCopyDialogs() { TNetworkDBCopyBetween::AskNewNetworkName() = &AskNewNetworkName; }
