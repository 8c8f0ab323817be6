#include "foundation/CompareNames.h"

#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"

#include <QString>

int CompareNamesBySortOption(const QString &a, const QString &b) {
  if (ProgramSettings.NaturalTextComparison)
    return NaturalCompareText(a, b);
  return QString::compare(a, b, Qt::CaseInsensitive);
}
