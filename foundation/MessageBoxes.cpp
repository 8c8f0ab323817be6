/*
 * Turns the program's message boxes into TMessageRequest records and hands them to one replaceable
 * service. MessageBoxService picks the installed service first and the default one otherwise, so a
 * change of either pointer takes effect at the next box. Until something else is set, the console
 * service writes the text to stderr and answers through DefaultAnswer without waiting.
 */
#include "foundation/MessageBoxes.h"

#include <QTextStream>

#include <array>
#include <utility>

namespace {

// The order in which DefaultAnswer picks a button.
constexpr std::array<TMessageButton, 10> AnswerOrder{mbYes,     mbOK,   mbYesToAll, mbRetry,  mbNo,
                                                     mbNoToAll, mbIgnore, mbAbort,  mbCancel, mbClose};

class TConsoleMessageBoxes : public TMessageBoxService {
public:
  TMessageButton Ask(const TMessageRequest &request) override {
    QTextStream(stderr) << "Kavro: " << request.Text << "\n";
    return DefaultAnswer(request);
  }
};

// Returned by reference so that SetMessageBoxService can exchange the pointer in place. Null means
// that none is installed.
TMessageBoxService *&Current() {
  static TMessageBoxService *current = nullptr;
  return current;
}

// Not null at any time: it starts at the console service, and SetDefaultMessageBoxService puts
// that back when given null. MessageBoxService relies on this when it dereferences it.
TMessageBoxService *&Default() {
  static TMessageBoxService *fallback = &ConsoleMessageBoxes();
  return fallback;
}

} // namespace

TMessageBoxService &ConsoleMessageBoxes() {
  static TConsoleMessageBoxes console;
  return console;
}

void SetDefaultMessageBoxService(TMessageBoxService *service) {
  Default() = service ? service : &ConsoleMessageBoxes();
}

void MessageBeep() { MessageBoxService().Beep(); }

TMessageBoxService &MessageBoxService() {
  TMessageBoxService *service = Current();
  return service ? *service : *Default();
}

// The pointer is stored without ownership, so a service must outlive its installation. The result
// may be null; passing it back later restores the earlier state.
TMessageBoxService *SetMessageBoxService(TMessageBoxService *service) {
  return std::exchange(Current(), service);
}

TMessageButton DefaultAnswer(const TMessageRequest &request) {
  // With mbNone the test gives 0 and the order decides: mbYes | mbNo yields mbYes. A default that
  // is not among the buttons is passed over in the same way.
  if (request.Buttons & request.DefaultButton)
    return request.DefaultButton;
  for (const TMessageButton button : AnswerOrder)
    if (request.Buttons & button)
      return button;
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

// A box closed without a button gives mbNone and so counts as a refusal. With the console service
// the answer is true, as Yes comes first in the order.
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
