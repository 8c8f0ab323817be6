#pragma once

#include <QString>

#include <iosfwd>

// Test failures show Qt strings as their text, in assertions' values and in the messages
// streamed after them.
void PrintTo(const QString &text, std::ostream *os);
std::ostream &operator<<(std::ostream &os, const QString &text);
