#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TLocalChannelSender;

// Blox's trace lines to the monitor program. Every line is offered, with no trace level and no
// trace file, and a line is lost when no monitor listens; sending never waits for the monitor.
class TBloxMonitorLink {
public:
  static constexpr const char *KavroMonitorTitle = "KAVRO Monitor Window";
  static constexpr const char *MlMonitorTitle = "ml Monitor Window";
  static constexpr quint32 LineTag = 3232;
  static constexpr int BufferSize = 512;

  explicit TBloxMonitorLink(const QString &AFirstTitle = QLatin1String(KavroMonitorTitle),
                            const QString &ASecondTitle = QLatin1String(MlMonitorTitle));
  ~TBloxMonitorLink();
  TBloxMonitorLink(const TBloxMonitorLink &) = delete;
  TBloxMonitorLink &operator=(const TBloxMonitorLink &) = delete;

  // Sends the line to the first monitor that listens. The second monitor takes lines only
  // once Blox's main window exists; before, each line is shown in a warning box.
  void Send(const QString &AText);

  // The line as 8-bit text and a zero byte, zero-padded to BufferSize bytes; a line too long
  // for it is replaced by a notice.
  static QByteArray Buffer(const QString &AText);

private:
  std::unique_ptr<TLocalChannelSender> FFirst;
  std::unique_ptr<TLocalChannelSender> FSecond;
};

// Sends one trace line through the program-wide link.
void SendToMonitor(const QString &AText);

// Blox's main window registers itself here when it is made; 0 before.
void SetMainWindowHandle(quintptr AHandle);
quintptr MainWindowHandle();
