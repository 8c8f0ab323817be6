#include "components/foundation/QelAppSessionHelper.h"
#include "foundation/AppInstanceControl.h"
#include "foundation/KavroApplication.h"
#include "foundation/KavroFolders.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/forms/LibImportForm.h"
#include "office/foundation/FileVersions.h"
#include "platform/base/Folders.h"
#include "platform/base/StartupPolicy.h"
#include "tools/common/ToolProgram.h"
#include "tools/motorfit/Motorfit.h"

QEL_VERSION_BLOCK("1.0.0.0", "Copyright (C) Qel Technology Ltd")

// Motorfit, the induction-machine data modeller: one window, one copy a user, started from
// Kavro's Tools menu or on its own. It reads the suite's settings and libraries through the
// suite's table session, and asks about a key name the library holds as the library import does.
int main(int argc, char **argv) {
  ApplyStartupPolicy();
  Folders::SetNames(KavroFolderNames());
  TKavroApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Induction Machine Data Modeller"));
  TQelAppSessionHelper session;
  TakeSuiteSession(session, QStringLiteral("Motorfit"));
  SetLibImportQuestions({&ShowReplaceExistingKey, &ShowReplaceNewKey});
  TFrmMotorfit window;
  TqvAppInstanceControl instance(&window);
  if (!RegisterOnlyCopy(instance, TFrmMotorfit::InstanceMappingName, QStringLiteral("Motorfit")))
    return QCoreApplication::exec();
  TToolChannelResponder responder(ToolWindowHandlers(window));
  responder.Listen(QStringLiteral("motorfit"));
  window.show();
  return QCoreApplication::exec();
}
