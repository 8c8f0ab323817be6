#include "foundation/DialogMessageBoxes.h"

#include "foundation/MessageBoxes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMessageBox>

#include <algorithm>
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

// A box sized to its text only as it is shown: it is placed then, over the window it belongs
// to.
class TPlacedMessageBox : public QMessageBox {
public:
  using QMessageBox::QMessageBox;

protected:
  void showEvent(QShowEvent *event) override {
    QMessageBox::showEvent(event);
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen)
      move(MessageBoxPlace(owner ? owner->frameGeometry() : QRect(), frameGeometry().size(), screen->availableGeometry()));
  }
};

// The form the question comes from: the modal dialog in front, else the active window.
QWidget *BoxOwner() {
  QWidget *modal = QApplication::activeModalWidget();
  return modal ? modal : QApplication::activeWindow();
}

class TDialogMessageBoxes : public TMessageBoxService {
public:
  TMessageButton Ask(const TMessageRequest &request) override {
    const TKindLook look = LookOf(request.Kind);
    TPlacedMessageBox box(look.Icon, request.Caption.isEmpty() ? QString::fromLatin1(look.Caption) : request.Caption,
                          request.Text, QMessageBox::NoButton, BoxOwner());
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

QPoint MessageBoxPlace(const QRect &owner, const QSize &box, const QRect &screen) {
  const QRect around = owner.isValid() && owner.height() >= 2 * box.height() ? owner : screen;
  QRect placed(QPoint(0, 0), box);
  placed.moveCenter(around.center());
  placed.moveLeft(std::clamp(placed.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - box.width())));
  placed.moveTop(std::clamp(placed.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - box.height())));
  return placed.topLeft();
}
