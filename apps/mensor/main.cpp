#include "components/foundation/QelAppSessionHelper.h"
#include "foundation/KavroApplication.h"
#include "foundation/KavroFolders.h"
#include "office/foundation/FileVersions.h"
#include "platform/base/Folders.h"
#include "platform/base/StartupPolicy.h"
#include "tools/common/ToolProgram.h"
#include "tools/mensor/FrmMain.h"
#include "tools/mensor/MensorFolders.h"

QEL_VERSION_BLOCK("1.0.0.0", "Copyright (C) Qel Technology Ltd")

// Mensor, the unit converter: one window, which the suite's tool launcher starts and then
// reaches on the tool's channel. The suite's settings and table session are taken when the
// suite is installed; the converter works on its own tables without them.
int main(int argc, char **argv) {
  ApplyStartupPolicy();
  Folders::SetNames(KavroFolderNames());
  TKavroApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Mensor"));
  TQelAppSessionHelper session;
  TakeSuiteSession(session, QStringLiteral("Mensor"));
  TFrm_Main window(MensorInstallationFolder(), MensorUserFolder());
  TToolChannelResponder responder(ToolWindowHandlers(window));
  // A second copy started by hand runs without the channel, which the first one keeps.
  responder.Listen(QStringLiteral("mensor"));
  window.show();
  return app.exec();
}
