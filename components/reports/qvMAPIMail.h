#pragma once

#include "office/foundation/DelimitedString.h"
#include "platform/base/Exception.h"

#include <QStringList>

KAVRO_EXCEPTION(EqvMAPIMail, Exception)

// The mail interface's result codes that Send can meet.
constexpr int MAPI_SUCCESS = 0;
constexpr int MAPI_USER_ABORT = 1;
constexpr int MAPI_E_ATTACHMENT_NOT_FOUND = 11;
// Not a code of the mail interface: no mail program could be started at all.
constexpr int MAPI_NO_MAIL_PROGRAM = -1;

// The text of a result code, as the error messages give it.
QString MapiErrorText(int code);

// A mail handed to the desktop's mail program (xdg-email), which opens its own compose
// window with the recipients, subject, body and attachments filled in.
class TqvMAPIMail {
public:
  TqvMAPIMail();

  QString Subject;
  QString Body;
  TDelimitedString ToList, CCList, BCCList, AttachmentList;

  void SetTo(const QString &AText) { ToList.SetText(AText); }
  void SetCC(const QString &AText) { CCList.SetText(AText); }
  void SetBCC(const QString &AText) { BCCList.SetText(AText); }
  void SetAttachments(const QString &AText) { AttachmentList.SetText(AText); }

  // The mail program's arguments: options first, the recipients last.
  QStringList Arguments() const;
  // Starts the mail program; raises EqvMAPIMail when an attachment is missing or no mail
  // program could be started.
  void Send() const;
};

void SendMapiMail(const QString &ASubject, const QString &ABody, const QString &ATo, const QString &ACC,
                  const QString &ABCC, const QString &AAttachments);
