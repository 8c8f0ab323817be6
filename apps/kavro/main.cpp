#include "platform/base/Exception.h"
#include "platform/base/Folders.h"

#include <QApplication>
#include <QTextStream>

// Start-up of the main program. The stages that exist so far run in their fixed order
// and the program reports what each one did.
int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QTextStream out(stdout);
  try {
    out << "Kavro: installation data folder " << Folders::InstallDataFolder() << "\n";
    out << "Kavro: user settings folder " << Folders::UserConfigFolder() << "\n";
    Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
    out << "Kavro: work folder " << Folders::UserWorkFolder() << "\n";
  } catch (const Exception &e) {
    QTextStream(stderr) << "Kavro: " << e.Message() << "\n";
    return 1;
  }
  return 0;
}
