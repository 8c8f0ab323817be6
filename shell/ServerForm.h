#pragma once

#include "blox/core/laColls.h"
#include "blox/core/soGlobal.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class TModelExchangeServer;

// Kavro's end of the model exchange with one Blox, never shown: the listening socket on the
// loopback address with its log, and the timer that tries again to listen when the port is
// taken. It keeps the records it sends and receives apart from every other link's, so a
// model that comes back lands in the link that owns this server and nowhere else.
class TServerForm : public QObject {
public:
  // ARecords: the model to send, copied.
  TServerForm(QString AToken, quint16 APort, const TBloxRecCollection &ARecords, QObject *AParent = nullptr);
  ~TServerForm() override;

  void FormCreate();
  void DelayTimerTimer();
  void SendModelToClient(const QString &ALibraryKey);

  QString Caption() const { return FCaption; }
  bool Listening() const;
  TSocketState State() const;
  const TExchangeLog &Log() const;
  // The records of the model that came back last (or of the one sent, until one has).
  const TBloxRecCollection &Records() const { return FRecords; }
  // Runs when a whole model has come back.
  std::function<void()> OnModelReceived;
  TModelExchangeServer &ServerSocket1() { return *FServerSocket1; }

private:
  TBloxRecCollection FRecords;
  quint16 FPort;
  QString FCaption;
  TModelExchangeServer *FServerSocket1;
  QTimer *DelayTimer;
};
