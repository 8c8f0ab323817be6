#include "foundation/MessageBoxes.h"
#include "platform/base/Exception.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QTextStream>

// The program block: start-up stages in their fixed order. A failed permission test is
// shown in an error box (not where no one could answer it) and ends the program.
int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KAVRO"));
  QTextStream out(stdout);
  try {
    for (const QString &step : StartupStage1().Steps)
      out << "Kavro: " << step << "\n";
  } catch (const EPermissions &e) {
    QTextStream(stderr) << "Kavro: " << e.Message() << "\n";
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
      ShowErrorMessage(e.Message());
    return 1;
  } catch (const Exception &e) {
    QTextStream(stderr) << "Kavro: " << e.Message() << "\n";
    return 1;
  }
  return 0;
}
