#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>

class QTextDocument;

// The rich-text files word processors write, in the subset the suite's documents use: font
// and colour tables, bold, italic, underline, font size, paragraph alignment, bullets,
// 8-bit characters (\'hh, Windows-1252) and Unicode characters (\uN). Unknown destinations
// are skipped. Reading is bounded: a file beyond MaxRtfSize bytes or with groups nested
// beyond MaxRtfDepth is refused rather than followed.
KAVRO_EXCEPTION(ERichText, Exception)

constexpr qsizetype MaxRtfSize = 8 * 1024 * 1024;
constexpr int MaxRtfDepth = 64;

// Replaces the document's content by the text; raises ERichText for bytes that are not a
// rich-text file or that break the bounds.
void ReadRtf(const QByteArray &AText, QTextDocument &ADocument);
// The document in the same subset; reading it back gives the same document.
QByteArray WriteRtf(const QTextDocument &ADocument);
