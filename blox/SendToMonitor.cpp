#include "blox/SendToMonitor.h"

#include "foundation/MessageBoxes.h"
#include "platform/base/CodePage.h"
#include "platform/ipc/LocalChannel.h"

namespace {

quintptr &BloxMainWindowHandle() {
  static quintptr handle = 0;
  return handle;
}

} // namespace

TBloxMonitorLink::TBloxMonitorLink(const QString &AFirstTitle, const QString &ASecondTitle)
    : FFirst(std::make_unique<TLocalChannelSender>(AFirstTitle)),
      FSecond(std::make_unique<TLocalChannelSender>(ASecondTitle)) {}

TBloxMonitorLink::~TBloxMonitorLink() = default;

QByteArray TBloxMonitorLink::Buffer(const QString &AText) {
  QByteArray buffer = AText.size() > BufferSize - 1 ? QByteArray("Message string too long for buffer")
                                                     : ToWindows1252(AText);
  buffer.append(QByteArray(BufferSize - buffer.size(), '\0'));
  return buffer;
}

void TBloxMonitorLink::Send(const QString &AText) {
  if (FFirst->EnsureConnected()) {
    FFirst->Send(LineTag, Buffer(AText));
    return;
  }
  if (!FSecond->EnsureConnected())
    return;
  if (MainWindowHandle())
    FSecond->Send(LineTag, Buffer(AText));
  else
    MessageDialog(TMessageKind::Warning, QStringLiteral(" UMain window handle not available for Blox Monitor write : ") + AText,
                  mbOK);
}

void SendToMonitor(const QString &AText) {
  static TBloxMonitorLink link;
  link.Send(AText);
}

void SetMainWindowHandle(quintptr AHandle) { BloxMainWindowHandle() = AHandle; }

quintptr MainWindowHandle() { return BloxMainWindowHandle(); }
