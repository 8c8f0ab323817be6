#include "shell/ServerForm.h"

#include "blox/core/ModelExchangeServer.h"

#include <QTimer>

namespace {
constexpr int ServerFormRestartMs = 50;
} // namespace

TServerForm::TServerForm(QString AToken, quint16 APort, const TBloxRecCollection &ARecords, QObject *AParent)
    : QObject(AParent), FRecords(ARecords), FPort(APort),
      FServerSocket1(new TModelExchangeServer(std::move(AToken), this)), DelayTimer(new QTimer(this)) {
  FServerSocket1->Exchange().SetRecords(&FRecords);
  FServerSocket1->Exchange().Events().ModelReceived = [this] {
    if (OnModelReceived)
      OnModelReceived();
  };
  DelayTimer->setInterval(ServerFormRestartMs);
  DelayTimer->setSingleShot(true);
  connect(DelayTimer, &QTimer::timeout, this, [this] { DelayTimerTimer(); });
  FormCreate();
}

TServerForm::~TServerForm() = default;

void TServerForm::FormCreate() {
  FServerSocket1->Exchange().Log().Clear();
  FServerSocket1->SetRecordsToSend(FRecords.Count());
  FCaption = QStringLiteral("Kavro Model Server - Port %1").arg(FPort);
  if (!FServerSocket1->Listen(FPort)) {
    FServerSocket1->Exchange().Log().Add(QStringLiteral("Port %1 is in use - listening again shortly").arg(FPort));
    DelayTimer->start();
  }
}

// The port may be held by a link that is closing; listening goes on as soon as it is free.
void TServerForm::DelayTimerTimer() {
  if (!FServerSocket1->Listen(FPort))
    DelayTimer->start();
}

void TServerForm::SendModelToClient(const QString &ALibraryKey) { FServerSocket1->SendModelToClient(ALibraryKey); }

bool TServerForm::Listening() const { return FServerSocket1->Port() != 0; }

TSocketState TServerForm::State() const { return FServerSocket1->Exchange().State(); }

const TExchangeLog &TServerForm::Log() const { return FServerSocket1->Exchange().Log(); }
