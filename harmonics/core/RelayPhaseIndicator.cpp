#include "harmonics/core/RelayPhaseIndicator.h"

#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

namespace {

// Subclasses whose rows say phase or earth in REALVAL29, or in the older rows by INTVAL3
// and INTVAL5.
bool RelayHasPhaseFlag(int subclass) { return subclass == 4 || subclass == 400 || subclass == 4000; }

} // namespace

bool GetRelayPhaseIndicator(TDataSet &row, int subclass) {
  if (!RelayHasPhaseFlag(subclass))
    return row.FieldByName(QStringLiteral("INTVAL2")).AsInteger() == 1;
  const TField &flag = row.FieldByName(QStringLiteral("REALVAL29"));
  if (!flag.IsNull())
    return flag.AsFloat() == 1;
  if (row.FieldByName(QStringLiteral("INTVAL3")).AsInteger() != 1)
    return true;
  return row.FieldByName(QStringLiteral("INTVAL5")).AsInteger() == 0;
}
