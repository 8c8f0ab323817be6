#pragma once

#include "foundation/NaturalTextKey.h"

#include <QString>

// Compares two names as the program-wide "Natural Text Comparison" setting says: in natural
// order (numbers by value, 'Bus 2' before 'Bus 10') while it is on, otherwise without regard
// to case. Negative, zero or positive.
int CompareNamesBySortOption(const QString &a, const QString &b);

// A name prepared once for sorting by the setting as it stands when the key is made: two keys
// compare as CompareNamesBySortOption compares their names, without cutting the names into
// runs again at every comparison.
class TNameSortKey {
public:
  TNameSortKey() = default;
  explicit TNameSortKey(const QString &name);
  friend int CompareNameSortKeys(const TNameSortKey &a, const TNameSortKey &b);

private:
  bool FNatural = false;
  QString FName;
  TNaturalTextKey FNaturalKey;
};
int CompareNameSortKeys(const TNameSortKey &a, const TNameSortKey &b);
