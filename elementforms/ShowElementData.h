#pragma once

#include "elementforms/ElementMain.h"

#include <QString>

#include <cstdint>
#include <functional>

class TNetDiagWin;

// Opens the data form of one element: from the diagram window (pop-up slot 0) or from the
// property pop-up of a slot 1 to 10; mode 0 views, 1 a new element, 2 a pasted one, 3 edits.
// Windings 41 to 44 open their transformer's form with the winding as the subtype. The name
// is the form's at the moment it opens (empty); callers take it from the notification. True
// when the form was loaded and shown; a kind without a form opens nothing, silently.
bool ShowElementDataForm(int popupSlot, int netId, int stateId, int typecode, int subtype, int seqNo, uint8_t mode,
                         TNetDiagWin *owner, const TElementPlacement &placement, QString &elementName,
                         void *userData, TElementCloseNotification notification);

// The form class of a kind (windings already made type code 4); empty when none opens.
QString ElementFormClassName(int typecode, int subtype);

// The forms register their class under its name; a class with no maker opens nothing.
using TElementFormMaker = std::function<TElementMainForm *(TNetDiagWin *owner)>;
void RegisterElementFormClass(const QString &className, TElementFormMaker maker);
// The forms built so far.
void RegisterStandardElementForms();
// The forms, and the diagram window's edit command opening them.
void InstallElementForms();

// The element data report of a form (0 print, 1 preview, 2 PDF); the report layer installs it.
using TElementReportPrinter = std::function<void(TElementMainForm &form, int mode)>;
void SetElementReportPrinter(TElementReportPrinter printer);
const TElementReportPrinter &ElementReportPrinter();
