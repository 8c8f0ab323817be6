/*
 * Loads as the switch form does, then sets the breaker's own help and, for a new row only, takes
 * PARENTTC and PARENTSEQ from the placement; a saved row keeps its own.
 */
#include "elementforms/ElementCircuitBreaker.h"

#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

bool TElementCircuitBreakerForm::LoadWindow() {
  if (!TElementSwitch1Form::LoadWindow())
    return false;
  Toolbar()->SetHelpTopic(QStringLiteral("Element_Data_CircuitBreaker"));
  Toolbar()->SetManualPage(tcSwitch);
  if (IsNewRecord()) {
    TableElementData->FieldByName(QStringLiteral("PARENTTC")).SetAsInteger(Placement().Value2);
    TableElementData->FieldByName(QStringLiteral("PARENTSEQ")).SetAsInteger(Placement().Value3);
  }
  return true;
}
