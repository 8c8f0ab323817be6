#include "blox/BloxStart.h"
#include "blox/MainForm.h"
#include "blox/UserOptions.h"
#include "foundation/KavroApplication.h"
#include "foundation/KavroFolders.h"
#include "foundation/ProgramSettings.h"
#include "office/foundation/FileVersions.h"
#include "platform/base/Exception.h"
#include "platform/base/Folders.h"
#include "platform/base/StartupPolicy.h"

#include <QTextStream>

QEL_VERSION_BLOCK("1.0.0.0", "Copyright (C) Qel Technology Ltd")

// Blox, the block-model editor: started by Kavro with "UseSocket" and an editing code to edit
// one model over the model exchange, or by hand with "BloxStandAlone" and a code to open and
// save model files itself.
int main(int argc, char **argv) {
  ApplyStartupPolicy();
  Folders::SetNames(KavroFolderNames());
  TKavroApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Blox"));
  try {
    LoadRegistryOptions();
  } catch (const std::exception &e) {
    QTextStream(stderr) << "Blox: " << MessageOf(e) << "\n";
  }
  TBloxStart start;
  if (!BloxStartUp(start, true))
    return 1;
  TfrmMainForm window(app.arguments().mid(1));
  if (!window.Valid())
    return 1;
  window.show();
  return app.exec();
}
