/*
 * Orders names by a program-wide setting, either directly or through keys that keep the setting as
 * it was when they were made.
 */
#include "foundation/CompareNames.h"

#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"

int CompareNamesBySortOption(const QString &a, const QString &b) {
  if (ProgramSettings.NaturalTextComparison)
    return NaturalCompareText(a, b);
  return QString::compare(a, b, Qt::CaseInsensitive);
}

TNameSortKey::TNameSortKey(const QString &name) : FNatural(ProgramSettings.NaturalTextComparison), FName(name) {
  if (FNatural)
    FNaturalKey = TNaturalTextKey(name);
}

int CompareNameSortKeys(const TNameSortKey &a, const TNameSortKey &b) {
  // A pair of keys made under different settings falls back to the case-insensitive order.
  if (a.FNatural && b.FNatural)
    return CompareNaturalTextKeys(a.FNaturalKey, b.FNaturalKey);
  return QString::compare(a.FName, b.FName, Qt::CaseInsensitive);
}
