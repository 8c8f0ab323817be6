#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file with the bytes given once every one of them is written. A write cut short
// (a full disk, a file-size limit) leaves the old file as it was and gives false with the
// reason, as does a file that cannot be made.
bool WriteWholeFile(const QString &AFileName, const QByteArray &AData, QString *AReason = nullptr);

// The reason given for a write that stored fewer bytes than it was given.
QString ShortWriteReason(qint64 AWritten, qint64 AGiven);
