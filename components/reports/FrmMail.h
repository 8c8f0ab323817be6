#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// A mail around one attachment, handed to the mail program by "Create Mail...".
class Tfrm_Mail : public QDialog {
  Q_OBJECT
public:
  explicit Tfrm_Mail(QWidget *AOwner = nullptr);

  QLineEdit *Ed_To;
  QLineEdit *Ed_Subject;
  QPlainTextEdit *Memo_Body;
  QLineEdit *Ed_Attachment;
  QPushButton *But_Attachment;
  QPushButton *but_SendMail;
  QPushButton *But_Cancel;

  void SetAttachmentChangeable(bool AChangeable);

public slots:
  void but_SendMailClick();
  void But_AttachmentClick();
};

// Shows the mail form modally with these values.
void ShowMailForm(const QString &ACaption, const QString &ATo, const QString &ASubject, const QString &ABody,
                  const QString &AAttachment, bool AAttachmentChangeable, QWidget *AOwner);
