#pragma once

#include <QString>
#include <QtGlobal>

// A colour as the tables and blobs store it: 0x00BBGGRR, red in the low byte.
using TColor = qint32;

// The text read as a hexadecimal number; 0 when it does not read.
int HexToInt(const QString &AText);
// "#RRGGBB" to a colour; each pair that does not read gives 0, and any text that is not
// seven characters beginning with "#" gives black.
TColor HtmlHexToColour(const QString &AText);
