#include "tools/common/ToolWindowChannel.h"

#include <QWidget>

TToolChannelResponder::THandlers ToolWindowHandlers(QWidget &AWindow) {
  TToolChannelResponder::THandlers handlers;
  handlers.Caption = [&AWindow] { return AWindow.windowTitle(); };
  handlers.Activate = [&AWindow] {
    if (AWindow.isMinimized())
      AWindow.showNormal();
    AWindow.raise();
    AWindow.activateWindow();
  };
  handlers.Close = [&AWindow] { AWindow.close(); };
  return handlers;
}
