// Stands in for one of the suite's tools while it is not built: it shows nothing, answers
// Kavro on its channel and writes what it is asked to its log.
//   KAVRO_STANDIN_MODE  empty: closes when asked; "keep": refuses to close (unsaved work).
#include "foundation/ToolChannel.h"
#include "tests/shell/standins/StandInProgram.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  TStandInBoxes boxes;
  const bool keep = qEnvironmentVariable(StandInModeVariable) == QLatin1String("keep");
  const QString name = QFileInfo(app.applicationFilePath()).fileName();
  TToolChannelResponder responder({[&] { return name; }, [] { StandInLog(QStringLiteral("activate")); },
                                   [&] {
                                     StandInLog(QStringLiteral("close"));
                                     if (!keep)
                                       app.quit();
                                   },
                                   {}});
  if (!responder.Listen(name)) {
    StandInLog(QStringLiteral("channel taken"));
    return 1;
  }
  // Logged once the channel answers, so a test that waits for it can ask at once.
  StandInLog(QStringLiteral("started %1 %2 [%3]")
                 .arg(name)
                 .arg(QCoreApplication::applicationPid())
                 .arg(app.arguments().mid(1).join(QLatin1Char('|'))));
  return app.exec();
}
