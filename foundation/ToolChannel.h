#pragma once

#include <QObject>
#include <QString>

#include <functional>

class TLocalChannelListener;

// Kavro can neither find, raise nor read the windows of another program on this desktop, so
// Blox and each of the suite's tools listen on a channel of the user named after the tool and
// answer what Kavro asks of their main window there. Every request is answered at once; a
// close request is answered before the program asks its user whether to close.
enum TToolRequest : quint32 {
  trActivate = 1, // restore the main window when minimised, else bring it to the top
  trStatus = 2,   // answered with the main window's caption
  trClose = 3,    // the program closes as its user closes it, asking about unsaved work
  trToken = 4,    // Blox: the token to greet Kavro's model server with from now on
  // Notara: open a file at a line, the text "True,False,\"<file>\",<line>" (plain text, no
  // word wrap); answered "handled" once taken in hand, or "ready" while it cannot take it yet.
  trOpenFile = 5,
};
// How long Kavro waits for an answer before it takes the program as gone.
constexpr int ToolChannelAnswerMs = 500;

// The channel of a tool code ("blox", "76", ...): "kavro-tool-" and the code. A copy of the
// suite that works in a work folder of its own (KAVRO_WORK_DIR) adds a digest of that folder,
// so copies working apart never meet.
QString ToolChannelTitle(const QString &ACode);

// A program's end of its channel: it answers Kavro's requests through the handlers it is
// given; an empty handler leaves the request answered and otherwise ignored.
class TToolChannelResponder : public QObject {
public:
  struct THandlers {
    std::function<QString()> Caption;
    std::function<void()> Activate;
    std::function<void()> Close;
    std::function<void(const QString &)> Token;
  };
  TToolChannelResponder(THandlers AHandlers, QObject *AParent = nullptr);
  ~TToolChannelResponder() override;

  // False when the channel is taken (another copy of the program listens) or cannot be made.
  bool Listen(const QString &ACode);
  // Notara's requests to open a file: true when the request was taken, which is answered
  // "handled", else "ready".
  void SetOpenFileHandler(std::function<bool(const QString &)> AHandler) { FOpenFile = std::move(AHandler); }

private:
  QByteArray Answer(quint32 ATag, const QByteArray &AData);

  THandlers FHandlers;
  std::function<bool(const QString &)> FOpenFile;
  TLocalChannelListener *FListener;
};
