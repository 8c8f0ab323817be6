#pragma once

class QString;

// Compares two names as the program-wide "Natural Text Comparison" setting says: in natural
// order (numbers by value, 'Bus 2' before 'Bus 10') while it is on, otherwise without regard
// to case. Negative, zero or positive.
int CompareNamesBySortOption(const QString &a, const QString &b);
