#include "components/reports/qvMAPIMail.h"

#include "foundation/Utils.h"

#include <QFileInfo>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<int, const char *>, 25> MapiErrorTexts{{
    {1, "User cancelled request"},   {2, "General MAPI failure"},      {3, "Logon failure"},
    {4, "Disk full"},                {5, "Insufficient memory"},       {6, "Access denied"},
    {8, "Too many sessions"},        {9, "Too many files open"},       {10, "Too many recipients"},
    {11, "Attachment not found"},    {12, "Failed to open attachment"}, {13, "Failed to write attachment"},
    {14, "Unknown recipient"},       {15, "Invalid recipient type"},   {16, "No messages"},
    {17, "Invalid message"},         {18, "Text too large."},          {19, "Invalid session"},
    {20, "Type not supported"},      {21, "Ambiguous recipient"},      {22, "Message in use"},
    {23, "Network failure"},         {24, "Invalid edit fields"},      {25, "Invalid recipients"},
    {26, "Not supported"},
}};

QStringList MailListItems(const TDelimitedString &list) {
  QStringList items;
  for (int i = 0; i < list.Count(); ++i) {
    const QString item = list.GetStrField(i).trimmed();
    if (!item.isEmpty())
      items << item;
  }
  return items;
}

TDelimitedString SemicolonList() {
  TDelimitedString list;
  list.SetDelimiter(QLatin1Char(';'));
  return list;
}

[[noreturn]] void RaiseMailError(int code) {
  throw EqvMAPIMail(QStringLiteral("Error sending mail (") + MapiErrorText(code) + QStringLiteral(")."));
}

} // namespace

QString MapiErrorText(int code) {
  if (code == MAPI_NO_MAIL_PROGRAM)
    return QStringLiteral("No mail program could be started");
  for (const auto &[c, text] : MapiErrorTexts)
    if (c == code)
      return QString::fromLatin1(text);
  return QStringLiteral("Unknown Error Code: ") + QString::number(code);
}

TqvMAPIMail::TqvMAPIMail()
    : ToList(SemicolonList()), CCList(SemicolonList()), BCCList(SemicolonList()), AttachmentList(SemicolonList()) {}

QStringList TqvMAPIMail::Arguments() const {
  QStringList args{QStringLiteral("--utf8")};
  for (const QString &address : MailListItems(CCList))
    args << QStringLiteral("--cc") << address;
  for (const QString &address : MailListItems(BCCList))
    args << QStringLiteral("--bcc") << address;
  if (!Subject.isEmpty())
    args << QStringLiteral("--subject") << Subject;
  if (!Body.isEmpty())
    args << QStringLiteral("--body") << Body;
  for (const QString &path : MailListItems(AttachmentList))
    args << QStringLiteral("--attach") << path;
  return args + MailListItems(ToList);
}

void TqvMAPIMail::Send() const {
  // The mail program is started on its own and cannot answer, so what it would refuse is
  // checked here.
  for (const QString &path : MailListItems(AttachmentList))
    if (!QFileInfo(path).isFile())
      RaiseMailError(MAPI_E_ATTACHMENT_NOT_FOUND);
  if (!ShellService().StartProgram(QStringLiteral("xdg-email"), Arguments(), QString()))
    RaiseMailError(MAPI_NO_MAIL_PROGRAM);
}

void SendMapiMail(const QString &ASubject, const QString &ABody, const QString &ATo, const QString &ACC,
                  const QString &ABCC, const QString &AAttachments) {
  TqvMAPIMail mail;
  mail.Subject = ASubject;
  mail.Body = ABody;
  mail.SetTo(ATo);
  mail.SetCC(ACC);
  mail.SetBCC(ABCC);
  mail.SetAttachments(AAttachments);
  mail.Send();
}
