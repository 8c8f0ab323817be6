#include "tools/common/ToolProgram.h"

#include "foundation/AppInstanceControl.h"

#include <QTextStream>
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

bool RegisterOnlyCopy(TqvAppInstanceControl &AControl, const char *AMappingName, const QString &AProgram) {
  AControl.MappingName = QLatin1String(AMappingName);
  AControl.MaxInstances = 1;
  try {
    AControl.Loaded();
    return AControl.Registered();
  } catch (const std::exception &e) {
    QTextStream(stderr) << AProgram << ": " << MessageOf(e) << "\n";
    return true;
  }
}
