#pragma once

#include "blox/core/soGlobal.h"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTcpSocket;
class QTimer;

// Blox's hidden window of the model exchange: it connects to Kavro on the loopback address,
// retrying every second without a word until Kavro listens, greets Kavro with the token Kavro
// gave it, receives the model to edit and sends each saved model back.
class TClientForm : public QWidget {
public:
  explicit TClientForm(quint16 APort = ModelExchangePort,
                       QString AToken = qEnvironmentVariable(ModelExchangeTokenVariable),
                       QWidget *AParent = nullptr);
  ~TClientForm() override;

  TModelExchange &Exchange() { return FExchange; }
  int ConnectAttempts() const { return FAttempts; }
  QTcpSocket *ClientSocket() const { return ClientSocket1; }

  void FormCreate();
  void ConnectToServer();
  void Timer1Timer();
  void ClientSocket1Connect();
  void ClientSocket1Disconnect();
  void ClientSocket1Read();
  void ClientSocket1Error(int AQtError);
  // Sends the records back under the library key Kavro gave; false when no transfer starts.
  bool SendModelToServer();
  // Ends the link.
  void Terminate();

private:
  void ShowLog();

  QTcpSocket *ClientSocket1;
  QPlainTextEdit *Memo1;
  QPushButton *TerminateButton;
  QTimer *Timer1;
  TModelExchange FExchange{TExchangeRole::Blox};
  quint16 FPort;
  QString FToken;
  int FAttempts = 0;
};
