#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QAbstractSocket;
class TBloxRecCollection;

// The exchange of a block model between Kavro and Blox over a TCP link on the local machine.
// Kavro listens, Blox connects; a model travels as its 256-byte records, one frame per
// request of the receiver, after a short exchange of text lines. Both programs run the same
// routines; where they differ, the end's role says how.
//
// TCP splits and joins what is sent, so an end keeps what has arrived until it makes a whole
// frame (ModelFrameSize bytes) or a whole line (a text ended by a zero byte) and leaves the
// rest for the next arrival.

enum TSocketState : uint8_t {
  ssNotDefined,
  ssWaitingForCommand,
  ssWaitingForClient,
  ssSendingModel,
  ssReceivingModel,
  ssFinishedSending,
  ssFinishedReceiving,
  ssReadyToReceiveModel,
  ssProblemEcountered,
  ssTerminated,
  ssAborted,
};
QString SocketStateName(TSocketState AState);

constexpr quint16 ModelExchangePort = 7200;
// A model record and its number as decimal digits, zero-padded.
constexpr int ModelFrameSize = 264;
// Frames are built in a buffer of this size; a line that grows to it without its end is taken
// as it stands.
constexpr int ModelFrameBufferSize = 4096;
constexpr int32_t MaxModelRecords = 9999999;
constexpr int MaxLibraryKeyLength = 12;
// Kavro makes a fresh token for each start of Blox and hands it over in Blox's environment;
// Kavro takes as its peer only the connection whose greeting shows it.
constexpr const char *ModelExchangeTokenVariable = "KAVRO_BLOX_TOKEN";
// The editing code that follows "UseSocket" on Blox's command line; they are the model modes
// the first record carries while Blox has the model.
constexpr int BloxEditCode = 1;
constexpr int BloxViewOnlyCode = 2;
// The tool code Blox's channel is named after.
constexpr const char *BloxToolCode = "blox";

// The lines of the exchange.
extern const QString ClientReadyLine;
extern const QString NumberOfRecordsLine;
extern const QString ReadyToReceiveRecordLine;
extern const QString ReceivedAllOfModelLine;
extern const QString ReadProblemLine;
extern const QString SenderModelSavedLine;
extern const QString ClientProblemsLine;
extern const QString SenderProblemsLine;
extern const QString ClientEndSocketLine;

// The window log of an end; it keeps the latest lines only, since a long transfer logs a
// line per record.
class TExchangeLog {
public:
  static constexpr int MaxLines = 1000;
  void Clear() { FLines.clear(); }
  void Add(const QString &ALine);
  const QStringList &Lines() const { return FLines; }
  bool Contains(const QString &AText) const;

private:
  QStringList FLines;
};

// Sends one line of the exchange.
void SendExchangeLine(QAbstractSocket *ASocket, const QString &ALine);
// The number of the Windows socket error that stands for a Qt socket error.
int WinSockErrorCode(int AQtSocketError);

// Fills the frame buffer with record AK (counted from 1) of the records and its number; a
// record that is not there gives an all-zero buffer and an error box.
void BloxGetRecord(const TBloxRecCollection &ARecords, QByteArray &ABuffer, int32_t AK);
// Appends the record of a received frame to the records.
void BloxPutRecord(TBloxRecCollection &ARecords, const QByteArray &ABuffer);
// Sends the opening line of a transfer of AN records; the end is then sending.
void StartSendingModel(TExchangeLog &ALog, TSocketState &AState, const QString &ALibraryKey,
                       QAbstractSocket *ASocket, int32_t AN);
// The sender's handling of a line from the receiver.
void SendModeReceiveMessage(TExchangeLog &ALog, bool &AFailed, bool &AFinished, QAbstractSocket *ASocket,
                            const QString &AText, const TBloxRecCollection &ARecords);
// The receiver's handling of a frame.
void ReceiveModeReceiveMessage(TExchangeLog &ALog, bool &AFailed, bool &AFinished, QAbstractSocket *ASocket,
                               const QByteArray &AFrame, int32_t &ARecordsExpected, int32_t &ARecordsReceived,
                               TBloxRecCollection &ARecords);
// The receiver's handling of the opening line of a transfer; the receiver empties its records
// when it goes on to receive them. A line that does not split into
// three fields raises EDelimitedString.
void ProcessFirstRecord(TExchangeLog &ALog, TSocketState &AState, QString &ALibraryKey, QAbstractSocket *ASocket,
                        const QString &ALine, int32_t &ARecordsExpected);

enum class TExchangeRole { Blox, Kavro };

// What an end's owner does at the turns of the exchange; an empty hook does nothing.
struct TExchangeEvents {
  std::function<void()> ClientReady;   // Kavro: Blox has greeted
  std::function<void()> ModelReceived; // a whole model is in the shared record collection
  std::function<void()> Terminated;    // Kavro: Blox ended the link
  std::function<void()> Aborted;       // the end had a problem and has gone silent
  std::function<void()> AbortBlox;     // Blox: Kavro reported a problem between transfers
};

// One end of the link: its exchange state, its log and the read dispatcher of its role.
class TModelExchange {
public:
  explicit TModelExchange(TExchangeRole ARole);

  TExchangeRole Role() const { return FRole; }
  TSocketState State() const { return FState; }
  void SetState(TSocketState AState) { FState = AState; }
  bool Stopped() const { return FStopFlag; }
  const QString &LibraryKey() const { return FLibraryKey; }
  int32_t RecordsExpected() const { return FRecordsExpected; }
  int32_t RecordsReceived() const { return FRecordsReceived; }
  TExchangeLog &Log() { return FLog; }
  const TExchangeLog &Log() const { return FLog; }
  TExchangeEvents &Events() { return FEvents; }

  // The records the end sends from and receives into: the shared record collection unless
  // others are given (both ends of a link in one process need their own).
  void SetRecords(TBloxRecCollection *ARecords) { FRecords = ARecords; }
  TBloxRecCollection &Records();

  // The link's socket, or none; what arrived from a socket before stays with it.
  void SetSocket(QAbstractSocket *ASocket);
  QAbstractSocket *Socket() const { return FSocket; }
  // Bytes of the peer that were read before the link was handed over.
  void PrependArrived(const QByteArray &ABytes) { FPending.prepend(ABytes); }

  // Starts sending the shared record collection under the library key. Kavro passes the key
  // of the model it hands over; Blox sends back under the key it received.
  void StartSending(const QString &ALibraryKey, int32_t ARecordsToSend);
  // Reads what has arrived and handles each whole frame and line of it.
  void ReadArrived();

private:
  bool TakeUnit(QByteArray &AUnit, bool &AIsFrame);
  void Handle(const QByteArray &AUnit, bool AIsFrame);
  void HandleLine(const QString &AText);
  void HandleBloxLine(const QString &AText);
  void HandleKavroLine(const QString &AText);
  void HandleReceived(const QByteArray &AFrame);
  void HandleSendLine(const QString &AText);
  void HandleUnexpected(const QString &AText);
  void ProcessOpeningLine(const QString &AText);
  void StopAfterProblem();

  TExchangeRole FRole;
  TSocketState FState;
  int32_t FRecordsExpected = 0;
  int32_t FRecordsReceived = 0;
  bool FStopFlag = false;
  QString FLibraryKey;
  QByteArray FPending;
  QAbstractSocket *FSocket = nullptr;
  TBloxRecCollection *FRecords = nullptr;
  TExchangeLog FLog;
  TExchangeEvents FEvents;
};
