#include "foundation/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include <array>
#include <utility>

namespace {

struct TButtonMap {
  TMessageButton Button;
  QMessageBox::StandardButton Standard;
};

// In the order in which DefaultAnswer picks a button.
constexpr std::array<TButtonMap, 10> ButtonMap{{
    {mbYes, QMessageBox::Yes},
    {mbOK, QMessageBox::Ok},
    {mbYesToAll, QMessageBox::YesToAll},
    {mbRetry, QMessageBox::Retry},
    {mbNo, QMessageBox::No},
    {mbNoToAll, QMessageBox::NoToAll},
    {mbIgnore, QMessageBox::Ignore},
    {mbAbort, QMessageBox::Abort},
    {mbCancel, QMessageBox::Cancel},
    {mbClose, QMessageBox::Close},
}};

struct TKindLook {
  QMessageBox::Icon Icon;
  const char *Caption;
};

TKindLook LookOf(TMessageKind kind) {
  switch (kind) {
  case TMessageKind::Warning:
    return {QMessageBox::Warning, "Warning"};
  case TMessageKind::Error:
    return {QMessageBox::Critical, "Error"};
  case TMessageKind::Confirmation:
    return {QMessageBox::Question, "Confirm"};
  case TMessageKind::Information:
    break;
  }
  return {QMessageBox::Information, "Information"};
}

class TDialogMessageBoxes : public TMessageBoxService {
public:
  TMessageButton Ask(const TMessageRequest &request) override {
    const TKindLook look = LookOf(request.Kind);
    QMessageBox box(look.Icon, request.Caption.isEmpty() ? QString::fromLatin1(look.Caption) : request.Caption,
                    request.Text, QMessageBox::NoButton, QApplication::activeWindow());
    QMessageBox::StandardButtons standard;
    for (const TButtonMap &m : ButtonMap)
      if (request.Buttons & m.Button)
        standard |= m.Standard;
    box.setStandardButtons(standard);
    const TMessageButton def = DefaultAnswer(request);
    for (const TButtonMap &m : ButtonMap)
      if (m.Button == def)
        box.setDefaultButton(m.Standard);
    const int pressed = box.exec();
    for (const TButtonMap &m : ButtonMap)
      if (m.Standard == pressed)
        return m.Button;
    return mbNone;
  }
};

TDialogMessageBoxes &Dialogs() {
  static TDialogMessageBoxes dialogs;
  return dialogs;
}

TMessageBoxService *&Current() {
  static TMessageBoxService *current = nullptr;
  return current;
}

} // namespace

TMessageBoxService &MessageBoxService() {
  TMessageBoxService *service = Current();
  return service ? *service : Dialogs();
}

TMessageBoxService *SetMessageBoxService(TMessageBoxService *service) {
  return std::exchange(Current(), service);
}

TMessageButton DefaultAnswer(const TMessageRequest &request) {
  if (request.Buttons & request.DefaultButton)
    return request.DefaultButton;
  for (const TButtonMap &m : ButtonMap)
    if (request.Buttons & m.Button)
      return m.Button;
  return mbNone;
}

TMessageButton MessageDialog(TMessageKind kind, const QString &text, TMessageButtons buttons,
                             TMessageButton defaultButton, const QString &caption) {
  TMessageRequest request;
  request.Kind = kind;
  request.Caption = caption;
  request.Text = text;
  request.Buttons = buttons;
  request.DefaultButton = defaultButton;
  return MessageBoxService().Ask(request);
}

void ShowInfoMessage(const QString &text) { MessageDialog(TMessageKind::Information, text, mbOK); }

void ShowErrorMessage(const QString &text) { MessageDialog(TMessageKind::Error, text, mbOK); }

bool ConfirmYesNo(const QString &text) {
  return MessageDialog(TMessageKind::Confirmation, text, mbYes | mbNo) == mbYes;
}

QString AdviseIssueText(const QString &where, const QString &what, const QString &detail) {
  QString text = QStringLiteral("Please advise Quarnel of this issue: ") + where + QStringLiteral(": ");
  if (!what.isEmpty())
    text += what + QStringLiteral(": ");
  return text + detail;
}

void ShowAdviseIssueError(const QString &where, const QString &what, const QString &detail) {
  ShowErrorMessage(AdviseIssueText(where, what, detail));
}
