#include "platform/base/WholeFile.h"

#include <QSaveFile>

QString ShortWriteReason(qint64 AWritten, qint64 AGiven) {
  return QStringLiteral("only %1 of %2 bytes could be written (is the disk full?)").arg(qMax<qint64>(AWritten, 0)).arg(AGiven);
}

bool WriteWholeFile(const QString &AFileName, const QByteArray &AData, QString *AReason) {
  TWholeFileWriter file(AFileName);
  if (!file.Start(AReason))
    return false;
  file.write(AData);
  return file.Commit(AReason);
}

TWholeFileWriter::TWholeFileWriter(const QString &AFileName) : FFile(std::make_unique<QSaveFile>(AFileName)) {}

TWholeFileWriter::~TWholeFileWriter() {
  if (FFile->isOpen())
    FFile->cancelWriting();
}

bool TWholeFileWriter::Start(QString *AReason) {
  // Unbuffered: a buffered device reports the whole of a write it has only taken into its
  // buffer, and a flush cut short at the commit goes unnoticed, so the old file would be
  // replaced by the front of the new one. The pieces are gathered here instead.
  if (!FFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    if (AReason)
      *AReason = FFile->errorString();
    return false;
  }
  open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  return true;
}

qint64 TWholeFileWriter::readData(char *, qint64) { return -1; }

qint64 TWholeFileWriter::writeData(const char *AData, qint64 ASize) {
  if (FBuffer.size() + ASize > PieceSize) {
    WritePiece(FBuffer.constData(), FBuffer.size());
    // The buffer keeps its memory for the next piece: memory taken afresh is touched afresh.
    FBuffer.resize(0);
  }
  if (ASize >= PieceSize)
    WritePiece(AData, ASize);
  else
    FBuffer.append(AData, ASize);
  return ASize;
}

void TWholeFileWriter::WritePiece(const char *AData, qint64 ASize) {
  if (ASize == 0 || !FShortWrite.isEmpty())
    return;
  if (const qint64 written = FFile->write(AData, ASize); written != ASize)
    FShortWrite = written < 0 ? FFile->errorString() : ShortWriteReason(written, ASize);
}

bool TWholeFileWriter::Commit(QString *AReason) {
  QString reason;
  if (!FFile->isOpen()) {
    reason = QStringLiteral("the file was not started");
  } else {
    WritePiece(FBuffer.constData(), FBuffer.size());
    FBuffer = QByteArray();
    close();
    if (!FShortWrite.isEmpty()) {
      reason = FShortWrite;
      FFile->cancelWriting();
    } else if (!FFile->commit()) {
      reason = FFile->errorString();
    }
  }
  if (AReason)
    *AReason = reason;
  return reason.isEmpty();
}
