#include "foundation/AppInstanceControl.h"
#include "foundation/KavroApplication.h"
#include "foundation/KavroFolders.h"
#include "office/foundation/FileVersions.h"
#include "platform/base/Folders.h"
#include "platform/base/StartupPolicy.h"
#include "tools/common/ToolProgram.h"
#include "tools/notara/Notara.h"

QEL_VERSION_BLOCK("1.0.0.0", "Copyright (C) Qel Technology Ltd")

// Notara, the text editor: one window, one copy a user. A second start brings the first copy's
// window forward and ends. Kavro starts it from its Tools menu, names a file on its command line
// or asks the running copy, on the tool's channel, to open a file at a line.
int main(int argc, char **argv) {
  ApplyStartupPolicy();
  Folders::SetNames(KavroFolderNames());
  TKavroApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Notara"));
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  TFrmNotara window(arguments.size() == 1 ? arguments.first() : QString());
  TqvAppInstanceControl instance(&window);
  if (!RegisterOnlyCopy(instance, TFrmNotara::InstanceMappingName, QStringLiteral("Notara")))
    return QCoreApplication::exec();
  TToolChannelResponder responder(ToolWindowHandlers(window));
  responder.SetOpenFileHandler([&window](const QString &text) { return window.TakeOpenRequest(text); });
  responder.Listen(QStringLiteral("notara"));
  window.show();
  return QCoreApplication::exec();
}
