#include "blox/Client.h"

#include "blox/SendToMonitor.h"
#include "blox/core/laColls.h"
#include "foundation/MessageBoxes.h"

#include <QHostAddress>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int ClientRetryInterval = 1000;
constexpr int ClientRefusedError = 10061;
constexpr int ClientAddressNotAvailableError = 10049;

} // namespace

TClientForm::TClientForm(quint16 APort, QString AToken, QWidget *AParent)
    : QWidget(AParent), ClientSocket1(new QTcpSocket(this)), Memo1(new QPlainTextEdit(this)),
      TerminateButton(new QPushButton(QStringLiteral("Terminate"), this)), Timer1(new QTimer(this)), FPort(APort),
      FToken(std::move(AToken)) {
  ClientSocket1->setObjectName(QStringLiteral("ClientSocket1"));
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  TerminateButton->setObjectName(QStringLiteral("TerminateButton"));
  Timer1->setObjectName(QStringLiteral("Timer1"));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Memo1);
  layout->addWidget(TerminateButton);
  connect(Timer1, &QTimer::timeout, this, &TClientForm::Timer1Timer);
  connect(ClientSocket1, &QTcpSocket::connected, this, &TClientForm::ClientSocket1Connect);
  connect(ClientSocket1, &QTcpSocket::disconnected, this, &TClientForm::ClientSocket1Disconnect);
  connect(ClientSocket1, &QTcpSocket::readyRead, this, &TClientForm::ClientSocket1Read);
  connect(ClientSocket1, &QTcpSocket::errorOccurred, this, &TClientForm::ClientSocket1Error);
  FExchange.SetSocket(ClientSocket1);
  FormCreate();
}

// The socket dies with the window's children, after the exchange it reports to.
TClientForm::~TClientForm() { ClientSocket1->disconnect(this); }

void TClientForm::FormCreate() {
  FExchange.Log().Clear();
  setWindowTitle(QStringLiteral("Blox Client - Port %1").arg(FPort));
  Timer1->setInterval(ClientRetryInterval);
  Timer1->start();
  FExchange.SetState(ssReadyToReceiveModel);
  ShowLog();
}

void TClientForm::ConnectToServer() { ClientSocket1->connectToHost(QHostAddress(QHostAddress::LocalHost), FPort); }

void TClientForm::Timer1Timer() {
  if (ClientSocket1->state() == QAbstractSocket::ConnectedState) {
    Timer1->stop();
    return;
  }
  // An attempt still under way gets the next tick.
  if (ClientSocket1->state() != QAbstractSocket::UnconnectedState)
    return;
  ConnectToServer();
  Timer1->setInterval(ClientRetryInterval);
  ++FAttempts;
  if (FAttempts % 2 == 0) {
    FExchange.Log().Add(QStringLiteral("Failed to connect - is Server active ?"));
    ShowLog();
  }
}

void TClientForm::ClientSocket1Connect() {
  FExchange.Log().Clear();
  FExchange.Log().Add(QStringLiteral("Connected to Server"));
  SendExchangeLine(ClientSocket1, FToken.isEmpty() ? ClientReadyLine : ClientReadyLine + QLatin1Char(' ') + FToken);
  ShowLog();
}

void TClientForm::ClientSocket1Disconnect() {
  FExchange.Log().Add(QStringLiteral(" ClientSocket1Disconnect received"));
  ShowLog();
}

void TClientForm::ClientSocket1Read() {
  FExchange.ReadArrived();
  ShowLog();
}

void TClientForm::ClientSocket1Error(int AQtError) {
  const int code = WinSockErrorCode(AQtError);
  // Kavro not listening yet is the normal case while Blox starts: the timer tries again.
  if (code == ClientRefusedError)
    return;
  if (code == ClientAddressNotAvailableError) {
    SendToMonitor(QStringLiteral(" 10049 error in ClientSecket1Error"));
    return;
  }
  ShowErrorMessage(QStringLiteral("Asynchronous socket error %1").arg(code));
}

bool TClientForm::SendModelToServer() {
  const int count = FExchange.Records().Count();
  if (ClientSocket1->state() != QAbstractSocket::ConnectedState) {
    ShowErrorMessage(QStringLiteral("Socket not active - cannot send model"));
    return false;
  }
  if (count > MaxModelRecords) {
    ShowErrorMessage(QStringLiteral("The simulation includes too many records and cannot be sent to server."));
    return false;
  }
  FExchange.StartSending(FExchange.LibraryKey(), count);
  ShowLog();
  return true;
}

void TClientForm::Terminate() {
  if (ClientSocket1->state() == QAbstractSocket::ConnectedState)
    SendExchangeLine(ClientSocket1, ClientEndSocketLine);
}

void TClientForm::ShowLog() { Memo1->setPlainText(FExchange.Log().Lines().join(QLatin1Char('\n'))); }
