#pragma once

#include <QByteArray>
#include <QString>

// Eight-bit texts in files, blobs and buffers are in the Windows-1252 code page whatever the
// locale of the machine, so they are converted explicitly, never through the local 8-bit codec.

// Every byte maps to one character; the five bytes the code page leaves undefined (81, 8D, 8F,
// 90, 9D) map to the control characters of the same value, so any byte string survives a round
// trip.
QString FromWindows1252(const char *data, qsizetype size);
QString FromWindows1252(const QByteArray &bytes);

// One byte per character; a character the code page cannot hold becomes '?' (one for each
// character, also for one outside the basic plane).
QByteArray ToWindows1252(const QString &text);
void AppendWindows1252(QByteArray &bytes, QStringView text);

// Copies the characters from the start of the text up to the first one outside ASCII, each as
// its byte, to out (room for the whole text); gives how many were copied. ASCII is the same in
// Windows-1252 and UTF-8, and most of what the program writes is ASCII.
qsizetype CopyAsciiPrefix(char *out, QStringView text);
