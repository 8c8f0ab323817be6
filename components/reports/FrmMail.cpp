#include "components/reports/FrmMail.h"

#include "components/reports/qvMAPIMail.h"
#include "foundation/MessageBoxes.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_Mail::Tfrm_Mail(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("frm_Mail"));
  auto named = [this](auto *widget, const char *name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
  };
  Ed_To = named(new QLineEdit(this), "Ed_To");
  Ed_Subject = named(new QLineEdit(this), "Ed_Subject");
  Memo_Body = named(new QPlainTextEdit(this), "Memo_Body");
  Ed_Attachment = named(new QLineEdit(this), "Ed_Attachment");
  But_Attachment = named(new QPushButton(QStringLiteral("..."), this), "But_Attachment");
  but_SendMail = named(new QPushButton(QStringLiteral("Create &Mail..."), this), "but_SendMail");
  but_SendMail->setToolTip(QStringLiteral("Create e-mail using your default e-mail application (e.g. Outlook)"));
  But_Cancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "But_Cancel");

  auto *attachment = new QHBoxLayout;
  attachment->addWidget(Ed_Attachment);
  attachment->addWidget(But_Attachment);
  auto *fields = new QFormLayout;
  fields->addRow(QStringLiteral("To:"), Ed_To);
  fields->addRow(QStringLiteral("Subject:"), Ed_Subject);
  fields->addRow(QStringLiteral("Body:"), Memo_Body);
  fields->addRow(QStringLiteral("File to Attach:"), attachment);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(but_SendMail);
  buttons->addWidget(But_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  connect(but_SendMail, &QPushButton::clicked, this, &Tfrm_Mail::but_SendMailClick);
  connect(But_Attachment, &QPushButton::clicked, this, &Tfrm_Mail::But_AttachmentClick);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm_Mail::SetAttachmentChangeable(bool AChangeable) {
  Ed_Attachment->setReadOnly(!AChangeable);
  But_Attachment->setEnabled(AChangeable);
}

void Tfrm_Mail::but_SendMailClick() {
  if (Ed_To->text().trimmed().isEmpty()) {
    ShowInfoMessage(QStringLiteral("Please set the recipient email address"));
    Ed_To->setFocus();
    return;
  }
  try {
    SendMapiMail(Ed_Subject->text(), Memo_Body->toPlainText(), Ed_To->text(), QString(), QString(),
                 Ed_Attachment->text());
  } catch (const EqvMAPIMail &e) {
    ShowAdviseIssueError(QStringLiteral("Tfrm_Mail.but_SendMailClick"), QString(), e.Message());
    return;
  }
  accept();
}

void Tfrm_Mail::But_AttachmentClick() {
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Choose Attachment File"),
                                                    Ed_Attachment->text(), QStringLiteral("All Files (*)"));
  if (!file.isEmpty())
    Ed_Attachment->setText(file);
}

void ShowMailForm(const QString &ACaption, const QString &ATo, const QString &ASubject, const QString &ABody,
                  const QString &AAttachment, bool AAttachmentChangeable, QWidget *AOwner) {
  Tfrm_Mail form(AOwner);
  form.setWindowTitle(ACaption);
  form.Ed_To->setText(ATo);
  form.Ed_Subject->setText(ASubject);
  form.Memo_Body->setPlainText(ABody);
  form.Ed_Attachment->setText(AAttachment);
  form.SetAttachmentChangeable(AAttachmentChangeable);
  form.exec();
}
