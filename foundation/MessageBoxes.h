#pragma once

#include <QString>

// Every modal question of the program goes through one message-box service. The program
// shows Qt dialogs; a test installs a service of its own that records each box and answers
// it at once, so no test ever waits for a person. The service is declared here, beneath the
// widgets: the dialogs live in the foundation's widget library, which makes them the boxes
// of every process that loads it.

enum class TMessageKind { Information, Warning, Error, Confirmation };

enum TMessageButton : unsigned {
  mbNone = 0,
  mbOK = 1u << 0,
  mbCancel = 1u << 1,
  mbYes = 1u << 2,
  mbNo = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  mbYesToAll = 1u << 7,
  mbNoToAll = 1u << 8,
  mbClose = 1u << 9,
};
// A set of buttons: TMessageButton values or-ed together.
using TMessageButtons = unsigned;

struct TMessageRequest {
  TMessageKind Kind = TMessageKind::Information;
  QString Caption; // empty: the caption of the kind ("Information", "Warning", "Error", "Confirm")
  QString Text;
  TMessageButtons Buttons = mbOK;
  TMessageButton DefaultButton = mbNone; // mbNone: the first of the buttons (see DefaultAnswer)
};

class TMessageBoxService {
public:
  virtual ~TMessageBoxService() = default;
  // Shows the box modally and returns the button that closed it; mbNone when the box was
  // closed without one of its buttons.
  virtual TMessageButton Ask(const TMessageRequest &request) = 0;
  // The warning sound of a refused entry; silent where nothing can sound it.
  virtual void Beep() {}
};

// The service in use: the one installed, else the default.
TMessageBoxService &MessageBoxService();
// Installs a service (nullptr: the default again) and returns the one it replaces.
TMessageBoxService *SetMessageBoxService(TMessageBoxService *service);
// The service used when none is installed: the dialogs where the widget library is loaded,
// else the console's boxes.
void SetDefaultMessageBoxService(TMessageBoxService *service);
// Boxes for a process that no one could answer: each text goes to the error output and the
// box takes its default answer.
TMessageBoxService &ConsoleMessageBoxes();
// The warning sound, through the service in use.
void MessageBeep();

// The button Enter would press: the request's default button when it has one among its
// buttons, else the first of its buttons in the order Yes, OK, Yes to all, Retry, No,
// No to all, Ignore, Abort, Cancel, Close.
TMessageButton DefaultAnswer(const TMessageRequest &request);

// A box of any kind through the service.
TMessageButton MessageDialog(TMessageKind kind, const QString &text, TMessageButtons buttons,
                             TMessageButton defaultButton = mbNone, const QString &caption = {});

// The standard boxes.
void ShowInfoMessage(const QString &text);
void ShowErrorMessage(const QString &text);
// True only when Yes is pressed.
bool ConfirmYesNo(const QString &text);
// What exception handlers all over the program call: names the operation (where), what
// was being done when not empty, and the detail (as a rule the exception's message).
void ShowAdviseIssueError(const QString &where, const QString &what, const QString &detail);
QString AdviseIssueText(const QString &where, const QString &what, const QString &detail);
