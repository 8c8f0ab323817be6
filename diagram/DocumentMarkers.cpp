#include "diagram/DocumentMarkers.h"

#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/core/ElementRecords.h"

void ShowDocumentState(TNetDiagWin &window, TDrawElementRec &rec, int level) {
  rec.DocListState = level;
  rec.Changed = 1;
  TElement *handler = ElementHandler(rec.Typecode);
  if (rec.Typecode == tcProtectionDevice && handler)
    handler->ShowLinkedDevices();
  else
    window.UpdateHotSpots(rec);
}
