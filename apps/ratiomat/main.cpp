#include "foundation/KavroApplication.h"
#include "foundation/KavroFolders.h"
#include "office/foundation/FileVersions.h"
#include "platform/base/Folders.h"
#include "platform/base/StartupPolicy.h"
#include "tools/common/ToolProgram.h"
#include "tools/ratiomat/Main_Form.h"

QEL_VERSION_BLOCK("1.0.0.0", "Copyright (C) Qel Technology Ltd")

// Ratiomat, the three-winding transformer calculator: one window, which the suite's tool
// launcher starts and then reaches on the tool's channel.
int main(int argc, char **argv) {
  ApplyStartupPolicy();
  Folders::SetNames(KavroFolderNames());
  TKavroApplication app(argc, argv);
  TForm_Transformer window;
  TToolChannelResponder responder(ToolWindowHandlers(window));
  // A second copy started by hand runs without the channel, which the first one keeps.
  responder.Listen(QStringLiteral("ratiomat"));
  window.show();
  return QCoreApplication::exec();
}
