#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

class QSaveFile;

// Replaces a file with the bytes given once every one of them is written. A write cut short
// (a full disk, a file-size limit) leaves the old file as it was and gives false with the
// reason, as does a file that cannot be made.
bool WriteWholeFile(const QString &AFileName, const QByteArray &AData, QString *AReason = nullptr);

// The reason given for a write that stored fewer bytes than it was given.
QString ShortWriteReason(qint64 AWritten, qint64 AGiven);

// A file written piece by piece (a device, write only, for writers that stream into one) that
// replaces the file of its name whole at Commit, once every piece is written. The pieces go
// to a temporary file beside it in large writes; a write cut short is told at Commit, and a
// file not committed, or one whose writing failed, leaves the old file as it was.
class TWholeFileWriter : public QIODevice {
public:
  // Pieces are gathered up to this size before they are written; a write of at least this
  // size goes to the file as it stands.
  static constexpr qsizetype PieceSize = 1 << 20;

  explicit TWholeFileWriter(const QString &AFileName);
  ~TWholeFileWriter() override;

  // Makes the temporary file and opens the device; false, with the reason, when it cannot.
  bool Start(QString *AReason = nullptr);
  // Writes what is left and puts the file in place; false, with the reason, when a write was
  // cut short or the file could not take its place (the old file stays).
  bool Commit(QString *AReason = nullptr);

  bool isSequential() const override { return true; }

protected:
  qint64 readData(char *AData, qint64 AMaxSize) override;
  qint64 writeData(const char *AData, qint64 ASize) override;

private:
  void WritePiece(const char *AData, qint64 ASize);

  std::unique_ptr<QSaveFile> FFile;
  QByteArray FBuffer;
  QString FShortWrite;
};
