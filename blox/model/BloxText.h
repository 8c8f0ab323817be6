#pragma once

#include "office/foundation/DelimitedString.h"

#include <QString>
#include <QStringList>

// The comma-separated text form of models: one line per header, block and connection.

// The fields joined by commas; a field that holds a comma is enclosed in double quotes.
QString JoinBloxTextFields(const QStringList &AFields);
// A line of the text form split at its commas.
TDelimitedString SplitBloxTextLine(const QString &ALine);
// A real as the shortest decimal text that reads back as the same value.
QString BloxTextNumber(double AValue);
