#include "foundation/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include <array>

namespace {

struct TButtonMap {
  TMessageButton Button;
  QMessageBox::StandardButton Standard;
};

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

  void Beep() override { QApplication::beep(); }
};

// Loading the widget library makes the dialogs the boxes of the process.
[[maybe_unused]] const bool DialogsInstalled = [] {
  static TDialogMessageBoxes dialogs;
  SetDefaultMessageBoxService(&dialogs);
  return true;
}();

} // namespace
