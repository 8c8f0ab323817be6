/*
 * Sets up the bus section's form on top of the switch form, and fills a new record's second busbar
 * from the Value2 of its placement.
 */
#include "elementforms/ElementBusSection.h"

#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

bool TElementBusSectionForm::LoadWindow() {
  if (!TElementSwitch1Form::LoadWindow())
    return false;
  Toolbar()->SetHelpTopic(QStringLiteral("Element_Data_BusSection"));
  Toolbar()->SetManualPage(tcBusSection);
  if (IsNewRecord())
    TableElementData->FieldByName(QStringLiteral("BUSBAR2")).SetAsInteger(Placement().Value2);
  return true;
}
