#include "platform/base/WholeFile.h"

#include <QSaveFile>

QString ShortWriteReason(qint64 AWritten, qint64 AGiven) {
  return QStringLiteral("only %1 of %2 bytes could be written (is the disk full?)").arg(qMax<qint64>(AWritten, 0)).arg(AGiven);
}

bool WriteWholeFile(const QString &AFileName, const QByteArray &AData, QString *AReason) {
  // Unbuffered: a buffered device reports the whole of a write it has only taken into its
  // buffer, and a flush cut short at the commit goes unnoticed, so the old file would be
  // replaced by the front of the new one.
  QSaveFile file(AFileName);
  QString reason;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    reason = file.errorString();
  } else if (const qint64 written = file.write(AData); written != AData.size()) {
    reason = written < 0 ? file.errorString() : ShortWriteReason(written, AData.size());
    file.cancelWriting();
  } else if (!file.commit()) {
    reason = file.errorString();
  }
  if (AReason)
    *AReason = reason;
  return reason.isEmpty();
}
