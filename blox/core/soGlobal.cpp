#include "blox/core/soGlobal.h"

#include "blox/core/laColls.h"
#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"

#include <QAbstractSocket>

#include <array>
#include <cstring>

const QString ClientReadyLine = QStringLiteral("Client ready to receive model");
const QString NumberOfRecordsLine = QStringLiteral("Number of records = ");
const QString ReadyToReceiveRecordLine = QStringLiteral("Ready to receive record no.");
const QString ReceivedAllOfModelLine = QStringLiteral("Received all of model");
const QString ReadProblemLine = QStringLiteral("Read problem - abort");
const QString SenderModelSavedLine = QStringLiteral("Sender Model saved");
const QString ClientProblemsLine = QStringLiteral("Client Problems encountered");
const QString SenderProblemsLine = QStringLiteral("Sender Problems encountered");
const QString ClientEndSocketLine = QStringLiteral("Client End socket");

namespace {

constexpr std::array<const char *, 11> SocketStateNames{
    "ssNotDefined",          "ssWaitingForCommand", "ssWaitingForClient", "ssSendingModel",
    "ssReceivingModel",      "ssFinishedSending",   "ssFinishedReceiving", "ssReadyToReceiveModel",
    "ssProblemEcountered",   "ssTerminated",        "ssAborted"};

struct TWinSockErrorMap {
  QAbstractSocket::SocketError Qt;
  int WinSock;
};
constexpr std::array<TWinSockErrorMap, 11> WinSockErrors{{
    {QAbstractSocket::ConnectionRefusedError, 10061},
    {QAbstractSocket::RemoteHostClosedError, 10054},
    {QAbstractSocket::HostNotFoundError, 11001},
    {QAbstractSocket::SocketAccessError, 10013},
    {QAbstractSocket::SocketResourceError, 10055},
    {QAbstractSocket::SocketTimeoutError, 10060},
    {QAbstractSocket::DatagramTooLargeError, 10040},
    {QAbstractSocket::NetworkError, 10050},
    {QAbstractSocket::AddressInUseError, 10048},
    {QAbstractSocket::SocketAddressNotAvailableError, 10049},
    {QAbstractSocket::UnsupportedSocketOperationError, 10045},
}};
constexpr int WinSockBaseError = 10000;

// The record and its number; the number text runs to the first zero byte.
constexpr int ExchangeFrameNumberOffset = RecObjSize;
constexpr int ExchangeFrameNumberSize = ModelFrameSize - RecObjSize;
// The opening line's first field as the delimited line gives it back, trimmed.
const QString ExchangeOpeningField = QStringLiteral("Number of records =");
const QString ExchangeFailedToSend = QStringLiteral("Failed to send model - please close this application");
const QString ExchangeFailedToReceive = QStringLiteral("Failed to receive model - please close this application");

bool ExchangeSocketConnected(const QAbstractSocket *ASocket) {
  return ASocket && ASocket->state() == QAbstractSocket::ConnectedState;
}

// The frame's number; false when its text is no decimal number.
bool ExchangeFrameNumber(const QByteArray &AFrame, QString &AText, int32_t &ANumber) {
  QByteArray digits = AFrame.mid(ExchangeFrameNumberOffset, ExchangeFrameNumberSize);
  const qsizetype end = digits.indexOf('\0');
  if (end >= 0)
    digits.truncate(end);
  AText = FromWindows1252(digits);
  bool ok = false;
  ANumber = AText.toInt(&ok);
  return ok;
}

} // namespace

QString SocketStateName(TSocketState AState) {
  return AState < SocketStateNames.size() ? QLatin1String(SocketStateNames[AState]) : QString::number(AState);
}

void TExchangeLog::Add(const QString &ALine) {
  if (FLines.size() >= MaxLines)
    FLines.removeFirst();
  FLines.append(ALine);
}

bool TExchangeLog::Contains(const QString &AText) const {
  for (const QString &line : FLines)
    if (line.contains(AText))
      return true;
  return false;
}

void SendExchangeLine(QAbstractSocket *ASocket, const QString &ALine) {
  if (!ASocket)
    return;
  QByteArray bytes = ToWindows1252(ALine);
  bytes.append('\0');
  ASocket->write(bytes);
}

int WinSockErrorCode(int AQtSocketError) {
  for (const TWinSockErrorMap &m : WinSockErrors)
    if (m.Qt == AQtSocketError)
      return m.WinSock;
  return WinSockBaseError;
}

void BloxGetRecord(const TBloxRecCollection &ARecords, QByteArray &ABuffer, int32_t AK) {
  ABuffer.fill('\0', ModelFrameBufferSize);
  const int count = ARecords.Count();
  if (AK < 1 || AK > count) {
    ShowErrorMessage(QStringLiteral("Problem in BloxGetRecord: (RecNum = %1 > = (Count = %2)").arg(AK).arg(count));
    return;
  }
  std::memcpy(ABuffer.data(), ARecords.Item(AK - 1).Data(), RecObjSize);
  const QByteArray digits = QByteArray::number(AK);
  std::memcpy(ABuffer.data() + ExchangeFrameNumberOffset, digits.constData(), digits.size());
}

void BloxPutRecord(TBloxRecCollection &ARecords, const QByteArray &ABuffer) {
  ARecords.AddBytes(ABuffer.constData());
}

void StartSendingModel(TExchangeLog &ALog, TSocketState &AState, const QString &ALibraryKey,
                       QAbstractSocket *ASocket, int32_t AN) {
  ALog.Clear();
  ALog.Add(QStringLiteral("Starting transmission"));
  if (ExchangeSocketConnected(ASocket))
    SendExchangeLine(ASocket, QStringLiteral("%1,%2,%3").arg(NumberOfRecordsLine).arg(AN).arg(ALibraryKey));
  else
    ShowErrorMessage(QStringLiteral("Cannot save model - socket disconnected"));
  AState = ssSendingModel;
}

void SendModeReceiveMessage(TExchangeLog &ALog, bool &AFailed, bool &AFinished, QAbstractSocket *ASocket,
                            const QString &AText, const TBloxRecCollection &ARecords) {
  AFailed = false;
  AFinished = false;
  if (AText.contains(ReadyToReceiveRecordLine)) {
    const QString number = AText.mid(ReadyToReceiveRecordLine.size());
    bool ok = false;
    const int32_t k = number.toInt(&ok);
    if (!ok) {
      ALog.Add(AText);
      ALog.Add(QStringLiteral("Problem reading number in record : \"%1\"").arg(number));
      AFailed = true;
      return;
    }
    QByteArray buffer;
    BloxGetRecord(ARecords, buffer, k);
    ASocket->write(buffer.constData(), ModelFrameSize);
    ALog.Add(QStringLiteral("Sending Record %1").arg(k));
  } else if (AText.contains(ReceivedAllOfModelLine)) {
    AFinished = true;
  } else if (AText.contains(ReadProblemLine)) {
    AFailed = true;
  } else {
    ALog.Add(AText);
    ALog.Add(QStringLiteral("Failed to interpret line : Error = Eso2000 "));
  }
}

void ReceiveModeReceiveMessage(TExchangeLog &ALog, bool &AFailed, bool &AFinished, QAbstractSocket *ASocket,
                               const QByteArray &AFrame, int32_t &ARecordsExpected, int32_t &ARecordsReceived,
                               TBloxRecCollection &ARecords) {
  AFailed = false;
  AFinished = false;
  QString text;
  int32_t number = 0;
  if (!ExchangeFrameNumber(AFrame, text, number)) {
    ALog.Add(QStringLiteral("Problem reading record number: \"%1\"").arg(text));
    SendExchangeLine(ASocket, ReadProblemLine);
    AFailed = true;
    return;
  }
  ++ARecordsReceived;
  if (number != ARecordsReceived) {
    const QString message = QStringLiteral("Record number mismatch in ReceiveModeReeciveMessage : %1 <> %2")
                                .arg(ARecordsReceived)
                                .arg(number);
    ALog.Add(message);
    ShowErrorMessage(message);
    SendExchangeLine(ASocket, ReadProblemLine);
    AFailed = true;
    return;
  }
  BloxPutRecord(ARecords, AFrame);
  if (ARecordsReceived == ARecordsExpected) {
    SendExchangeLine(ASocket, ReceivedAllOfModelLine);
    AFinished = true;
    ARecordsReceived = 0;
  } else if (ARecordsReceived < ARecordsExpected) {
    SendExchangeLine(ASocket, ReadyToReceiveRecordLine + QString::number(ARecordsReceived + 1));
  } else {
    ALog.Add(QStringLiteral(" Error RecordsReceived greater RecordsExpected"));
  }
}

void ProcessFirstRecord(TExchangeLog &ALog, TSocketState &AState, QString &ALibraryKey, QAbstractSocket *ASocket,
                        const QString &ALine, int32_t &ARecordsExpected) {
  TDelimitedString line;
  line.SetDelimiter(QLatin1Char(','));
  line.SetText(ALine);
  const QString heading = line.GetStrField(0);
  ALibraryKey = line.GetStrField(2);
  if (heading != ExchangeOpeningField) {
    ALog.Add(QStringLiteral("Problem recognising first record : ") + ALine);
    AState = ssProblemEcountered;
    return;
  }
  int32_t n = -1;
  try {
    n = line.GetIntField(1);
  } catch (const EDelimitedString &) {
    n = -1;
  }
  // A negative count would leave both ends waiting for ever, a huge one grow without end.
  if (n < 0 || n > MaxModelRecords) {
    ALog.Add(QStringLiteral("Problem reading number in first record : \"%1\"").arg(line.GetStrField(1)));
    ARecordsExpected = -1;
    SendExchangeLine(ASocket, ReadProblemLine);
    AState = ssProblemEcountered;
    return;
  }
  if (ALibraryKey.isEmpty() || ALibraryKey.size() > MaxLibraryKeyLength) {
    ShowErrorMessage(QStringLiteral("Invalid library key name in ProcessFirstRecord: \"%1\"").arg(ALibraryKey));
    AState = ssProblemEcountered;
    return;
  }
  ALog.Clear();
  if (n == 0) {
    SendExchangeLine(ASocket, ReceivedAllOfModelLine);
    AState = ssWaitingForCommand;
    return;
  }
  ARecordsExpected = n;
  ALog.Add(QStringLiteral("Expecting %1 records").arg(n));
  SendExchangeLine(ASocket, ReadyToReceiveRecordLine + QLatin1Char('1'));
  AState = ssReceivingModel;
}

// --- TModelExchange ---

TModelExchange::TModelExchange(TExchangeRole ARole)
    : FRole(ARole), FState(ARole == TExchangeRole::Blox ? ssReadyToReceiveModel : ssWaitingForClient) {}

TBloxRecCollection &TModelExchange::Records() {
  if (FRecords)
    return *FRecords;
  if (!BloxRecCollection())
    CreateOrClearBloxRecCollection();
  return *BloxRecCollection();
}

void TModelExchange::SetSocket(QAbstractSocket *ASocket) {
  FSocket = ASocket;
  FPending.clear();
}

void TModelExchange::StartSending(const QString &ALibraryKey, int32_t ARecordsToSend) {
  StartSendingModel(FLog, FState, ALibraryKey, FSocket, ARecordsToSend);
}

void TModelExchange::ReadArrived() {
  if (FSocket)
    FPending += FSocket->readAll();
  QByteArray unit;
  bool isFrame = false;
  while (!FStopFlag && TakeUnit(unit, isFrame))
    Handle(unit, isFrame);
  // Once an end has given up, whatever arrives is read and thrown away.
  if (FStopFlag)
    FPending.clear();
}

bool TModelExchange::TakeUnit(QByteArray &AUnit, bool &AIsFrame) {
  AIsFrame = FState == ssReceivingModel;
  qsizetype size = 0;
  qsizetype skip = 0;
  if (AIsFrame) {
    // A sender that gave up sends its problem line in place of the frame; taken as a frame it
    // fails on its number, as a short frame would.
    const bool problemLine = FPending.endsWith('\0') &&
                             (FPending.chopped(1) == SenderProblemsLine.toLatin1() ||
                              FPending.chopped(1) == ClientProblemsLine.toLatin1());
    size = FPending.size() >= ModelFrameSize ? ModelFrameSize : problemLine ? FPending.size() : 0;
  } else {
    const qsizetype end = FPending.indexOf('\0');
    size = end >= 0 ? end : FPending.size() >= ModelFrameBufferSize ? ModelFrameBufferSize : 0;
    skip = end >= 0 ? 1 : 0;
  }
  if (size == 0 && skip == 0)
    return false;
  AUnit = FPending.left(size);
  FPending.remove(0, size + skip);
  return true;
}

void TModelExchange::Handle(const QByteArray &AUnit, bool AIsFrame) {
  try {
    if (AIsFrame)
      HandleReceived(AUnit);
    else
      HandleLine(FromWindows1252(AUnit));
  } catch (const Exception &e) {
    ShowErrorMessage(e.Message());
  }
  if (FState == ssProblemEcountered)
    StopAfterProblem();
}

// A transfer's lines are handled alike at both ends; the other states differ.
void TModelExchange::HandleLine(const QString &AText) {
  if (FState == ssReadyToReceiveModel)
    ProcessOpeningLine(AText);
  else if (FState == ssSendingModel)
    HandleSendLine(AText);
  else if (FRole == TExchangeRole::Blox)
    HandleBloxLine(AText);
  else
    HandleKavroLine(AText);
}

void TModelExchange::HandleBloxLine(const QString &AText) {
  switch (FState) {
  case ssWaitingForCommand:
    if (AText.contains(SenderProblemsLine)) {
      FState = ssTerminated;
      if (FEvents.AbortBlox)
        FEvents.AbortBlox();
      else
        ShowErrorMessage(QStringLiteral("AbortBloxEvent not implemented"));
    }
    break;
  default:
    HandleUnexpected(AText);
  }
}

void TModelExchange::HandleKavroLine(const QString &AText) {
  switch (FState) {
  case ssWaitingForClient:
    FLog.Add(AText);
    if (AText.contains(ClientReadyLine)) {
      FState = ssWaitingForCommand;
      if (FEvents.ClientReady)
        FEvents.ClientReady();
    } else {
      FLog.Add(QStringLiteral("Problem recognising above message - terminating"));
      FState = ssProblemEcountered;
    }
    break;
  case ssWaitingForCommand:
    if (AText.contains(NumberOfRecordsLine)) {
      FLog.Add(AText);
      FState = ssReadyToReceiveModel;
      ProcessOpeningLine(AText);
    } else if (AText.contains(ClientEndSocketLine)) {
      FLog.Add(AText);
      FState = ssTerminated;
      if (FEvents.Terminated)
        FEvents.Terminated();
    }
    break;
  case ssTerminated:
    FLog.Add(QStringLiteral("Terminated but received line : ") + AText);
    break;
  default:
    HandleUnexpected(AText);
  }
}

void TModelExchange::ProcessOpeningLine(const QString &AText) {
  ProcessFirstRecord(FLog, FState, FLibraryKey, FSocket, AText, FRecordsExpected);
  FRecordsReceived = 0;
  if (FState != ssReceivingModel)
    return;
  if (FRecords)
    FRecords->Clear();
  else
    CreateOrClearBloxRecCollection();
}

void TModelExchange::HandleSendLine(const QString &AText) {
  bool failed = false;
  bool finished = false;
  SendModeReceiveMessage(FLog, failed, finished, FSocket, AText, Records());
  if (finished) {
    FState = ssWaitingForCommand;
    FLog.Add(QStringLiteral("Finished sending model"));
  } else if (failed) {
    FLog.Add(ExchangeFailedToSend);
    ShowErrorMessage(ExchangeFailedToSend);
    FState = ssProblemEcountered;
  }
}

void TModelExchange::HandleReceived(const QByteArray &AFrame) {
  bool failed = false;
  bool finished = false;
  ReceiveModeReceiveMessage(FLog, failed, finished, FSocket, AFrame, FRecordsExpected, FRecordsReceived,
                            Records());
  if (finished) {
    if (FRole == TExchangeRole::Kavro)
      SendExchangeLine(FSocket, SenderModelSavedLine);
    FState = ssWaitingForCommand;
    FLog.Add(QStringLiteral("Finished receiving model"));
    if (FEvents.ModelReceived)
      FEvents.ModelReceived();
  } else if (failed) {
    FLog.Add(ExchangeFailedToReceive);
    ShowErrorMessage(ExchangeFailedToReceive);
    FState = ssProblemEcountered;
  }
}

void TModelExchange::HandleUnexpected(const QString &AText) {
  FLog.Add(QStringLiteral("Error Eso1000 : Unexpected message in State : ") + SocketStateName(FState));
  FLog.Add(QStringLiteral("Line = ") + AText);
  FState = ssProblemEcountered;
}

void TModelExchange::StopAfterProblem() {
  if (ExchangeSocketConnected(FSocket))
    SendExchangeLine(FSocket, FRole == TExchangeRole::Blox ? ClientProblemsLine : SenderProblemsLine);
  FStopFlag = true;
  if (FEvents.Aborted)
    FEvents.Aborted();
}
