// Stands in for Blox while it is not built: it takes a model over the exchange, edits it as
// a user would (a byte of each record) and sends it back, then ends.
//   KAVRO_STANDIN_MODE  "edit" (the default): edit, send back and end;
//                       "keep": keep the model, and refuse to close when asked (unsaved work).
#include "blox/Client.h"
#include "blox/core/laColls.h"
#include "foundation/ToolChannel.h"
#include "tests/shell/standins/StandInProgram.h"

#include <QApplication>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {
// The byte of every record the stand-in changes, and what it writes there.
constexpr int StandInEditedByte = 200;
constexpr char StandInEditMark = 'E';
constexpr int StandInSendCheckMs = 20;
} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  TStandInBoxes boxes;
  const bool keep = qEnvironmentVariable(StandInModeVariable) == QLatin1String("keep");
  const int port = qEnvironmentVariableIntValue(StandInPortVariable);
  TBloxRecCollection records;
  QString caption = QStringLiteral("Blox - Waiting");
  std::unique_ptr<TClientForm> client;
  QTimer sendCheck;
  sendCheck.setInterval(StandInSendCheckMs);
  const auto connectWith = [&](const QString &token) {
    client = std::make_unique<TClientForm>(port > 0 ? quint16(port) : ModelExchangePort, token);
    client->Exchange().SetRecords(&records);
    client->Exchange().Events().ModelReceived = [&] {
      StandInLog(QStringLiteral("received %1 %2").arg(records.Count()).arg(client->Exchange().LibraryKey()));
      caption = QStringLiteral("Blox - ") + client->Exchange().LibraryKey();
      if (keep)
        return;
      QTimer::singleShot(0, [&] {
        for (int i = 0; i < records.Count(); ++i)
          records.Item(i).Data()[StandInEditedByte] = StandInEditMark;
        if (client->SendModelToServer())
          sendCheck.start();
      });
    };
  };
  // Once the model is back with Kavro, the user ends Blox.
  QObject::connect(&sendCheck, &QTimer::timeout, [&] {
    if (client->Exchange().State() != ssWaitingForCommand)
      return;
    sendCheck.stop();
    StandInLog(QStringLiteral("sent back"));
    client->Terminate();
    client->ClientSocket()->flush();
    app.quit();
  });
  TToolChannelResponder responder({[&] { return caption; }, [] { StandInLog(QStringLiteral("activate")); },
                                   [&] {
                                     StandInLog(QStringLiteral("close"));
                                     if (!keep)
                                       app.quit();
                                   },
                                   [&](const QString &token) {
                                     StandInLog(QStringLiteral("token"));
                                     connectWith(token);
                                   }});
  if (!responder.Listen(QLatin1String(BloxToolCode))) {
    StandInLog(QStringLiteral("channel taken"));
    return 1;
  }
  // Logged once the channel answers, so a test that waits for it can ask at once.
  StandInLog(QStringLiteral("started ") + app.arguments().mid(1).join(QLatin1Char(' ')));
  connectWith(qEnvironmentVariable(ModelExchangeTokenVariable));
  const int result = app.exec();
  StandInLog(QStringLiteral("ended"));
  return result;
}
