/*
 * Opens the data form of a network element for viewing, editing or adding. The type code and
 * subtype select a class name in a fixed table, and that name selects a maker in a registry filled
 * at start-up, so RegisterStandardElementForms has to run before the first form is asked for. The
 * new form is given its key, loaded and then shown. A view form is remembered in its pop-up slot,
 * while in the other modes the remaining windows are disabled and the caller is told through a
 * notification. InstallElementForms connects all this to the diagram window.
 */
#include "elementforms/ShowElementData.h"

#include "diagram/NetDiagWin.h"
#include "diagram/NameSearchForm.h"
#include "diagram/PropertyPopups.h"
#include "elementforms/ElementBusSection.h"
#include "elementforms/ElementBusbar.h"
#include "elementforms/ElementCable.h"
#include "elementforms/ElementCircuitBreaker.h"
#include "elementforms/ElementGridInfeed.h"
#include "elementforms/ElementSwitchCB.h"
#include "elementforms/ElementSynchronous.h"
#include "elementforms/ElementIDMTL.h"
#include "elementforms/ElementInduction.h"
#include "elementforms/ElementLine.h"
#include "elementforms/ElementNonIDMTL.h"
#include "elementforms/ElementSeries.h"
#include "elementforms/ElementShunt.h"
#include "elementforms/ElementTapChanger.h"
#include "elementforms/ElementTransformer.h"
#include "elementforms/ElementWindTurbineGen.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>

#include <array>
#include <set>

namespace {

// One row of the class table: a type code, the subtypes it takes (none: any) and the class.
struct TElementFormRow {
  int Typecode;
  std::set<int> Subtypes;
  const char *ClassName;
};

// Rows sharing a type code have subtypes that do not overlap, so their order does not matter. A
// new row with an empty set would have to come after the specific ones of its type code, because
// the first match wins.
const std::vector<TElementFormRow> &ElementFormRows() {
  static const std::vector<TElementFormRow> rows{
      {tcBusbar, {}, "TElementBusbarForm"},
      {tcLine, {}, "TElementLineForm"},
      {tcCable, {}, "TElementCableForm"},
      {tcTransformer, {}, "TElementTransformerForm"},
      {tcTapChanger, {}, "TElementTapChangerForm"},
      {tcSwitch, {0}, "TElementCircuitBreakerForm"},
      {tcSwitch, {1}, "TElementSwitchCB_ACBForm"},
      {tcSwitch, {2}, "TElementSwitchCB_MCCBForm"},
      {tcSwitch, {3}, "TElementSwitchCB_VCBForm"},
      {tcSwitch, {4}, "TElementSwitchCB_OCBForm"},
      {tcSwitch, {5}, "TElementSwitchCB_SCBForm"},
      {tcSwitch, {6}, "TElementSwitchCB_RMUCBForm"},
      {tcInductionMachine, {1, 2}, "TElementInductionForm"},
      {tcSynchronousMachine, {1, 2}, "TElementSynchronousForm"},
      {tcSynchronousMachine, {GridInfeedVariant}, "TElementGridInfeedForm"},
      {tcShunt, {}, "TElementShuntForm"},
      {tcBusSection, {}, "TElementBusSectionForm"},
      {tcProtectionDevice, {4, 40, 400, 4000}, "TElementIDMTLForm"},
      {tcProtectionDevice, {11}, "TElementNonIDMTLForm_Fuse"},
      {tcProtectionDevice, {12}, "TElementNonIDMTLForm_IR"},
      {tcProtectionDevice, {13}, "TElementNonIDMTLForm_ARC"},
      {tcProtectionDevice, {14}, "TElementNonIDMTLForm_DAR"},
      {tcProtectionDevice, {15}, "TElementNonIDMTLForm_MCCB"},
      {tcProtectionDevice, {16}, "TElementNonIDMTLForm_MCB"},
      {tcSeriesElement, {}, "TElementSeriesForm"},
      {tcWindTurbineGenerator, {}, "TElementWindTurbineGenForm"},
  };
  return rows;
}

// The table is made on first use, so registering does not depend on the order in which static
// objects are set up.
QHash<QString, TElementFormMaker> &ElementFormMakers() {
  static QHash<QString, TElementFormMaker> makers;
  return makers;
}

TElementReportPrinter &ElementReportPrinterSlot() {
  static TElementReportPrinter printer;
  return printer;
}

// The view form of a pop-up slot, when it is an element form.
TElementMainForm *SlotViewForm(int popupSlot) {
  // Slots count from 1 and the table from 0: slot 1 is entry 0. Slot 0, which the diagram window
  // passes, means no pop-up and gives null here, as does a slot holding another kind of form.
  if (popupSlot < 1 || popupSlot > PropertyPopupSlots)
    return nullptr;
  return dynamic_cast<TElementMainForm *>(PropertyPopupTable()[size_t(popupSlot - 1)].DataForm.data());
}

// Closes the view form of the element opened from any pop-up of the same network state.
void CloseElementViewForms(int netId, int stateId, int typecode, int seqNo) {
  for (int slot = 1; slot <= PropertyPopupSlots; ++slot)
    if (TElementMainForm *view = SlotViewForm(slot))
      if (view->NetworkId() == netId && view->DataStateId() == stateId && view->GetTypeCode() == typecode &&
          view->SeqNo() == seqNo)
        view->close();
}

// The form behaves as modal while it stays modeless: every other shown form is disabled
// until it closes.
std::vector<QPointer<QWidget>> DisableShownForms(const QWidget *form) {
  // Only windows disabled here are listed, so enabling the list again leaves alone a window that
  // was already disabled. The QPointers turn null if such a window is destroyed in the meantime.
  std::vector<QPointer<QWidget>> disabled;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w != form && w->isVisible() && w->isEnabled()) {
      w->setEnabled(false);
      disabled.emplace_back(w);
    }
  return disabled;
}

// The subtype that chooses an element's form, from its row: the breaker kind of a switch,
// the use of a machine (a grid infeed is a synchronous machine of use 10), the subclass of a
// protection device.
int ElementFormSubtypeOfRow(int netId, int stateId, int typecode, int seqNo) {
  TTable row(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, netId, stateId));
  row.SetReadOnly(true);
  row.SetIndexName(QStringLiteral("TCIndex"));
  row.Open();
  // A missing row gives 0. For a switch that still selects the circuit breaker form; for a
  // synchronous machine no table row takes 0, so no form opens.
  if (!row.FindKey({typecode, seqNo}))
    return 0;
  const auto value = [&row](const char *field) { return row.FieldByName(QLatin1String(field)).AsInteger(); };
  switch (typecode) {
  case tcSwitch:
    // For example, INTVAL3 of 2 leads to TElementSwitchCB_MCCBForm.
    return value("INTVAL3");
  case tcSynchronousMachine:
    // INTVAL4 is asked first, as a grid infeed has the same type code as other synchronous
    // machines: whatever its INTVAL1, it must not get the synchronous machine's form.
    return value("INTVAL4") == GridInfeedVariant ? GridInfeedVariant : value("INTVAL1");
  case tcInductionMachine:
  case tcProtectionDevice:
  // The series form takes any subtype, so this value does not affect the choice of class; it is
  // still handed to the form with its key.
  case tcSeriesElement:
    return value("INTVAL1");
  default:
    return 0;
  }
}

} // namespace

// Returns the class of the first row that fits, or an empty string when the kind has no form.
QString ElementFormClassName(int typecode, int subtype) {
  for (const TElementFormRow &row : ElementFormRows())
    if (row.Typecode == typecode && (row.Subtypes.empty() || row.Subtypes.count(subtype)))
      return QLatin1String(row.ClassName);
  return {};
}

// Registering a name again replaces its maker, and an empty maker withdraws the class.
void RegisterElementFormClass(const QString &className, TElementFormMaker maker) {
  if (maker)
    ElementFormMakers().insert(className, std::move(maker));
  else
    ElementFormMakers().remove(className);
}

// Until a printer is set the slot holds an empty one, so a caller must test it before use.
void SetElementReportPrinter(TElementReportPrinter printer) { ElementReportPrinterSlot() = std::move(printer); }
const TElementReportPrinter &ElementReportPrinter() { return ElementReportPrinterSlot(); }

bool ShowElementDataForm(int popupSlot, int netId, int stateId, int typecode, int subtype, int seqNo, uint8_t mode,
                         TNetDiagWin *owner, const TElementPlacement &placement, QString &elementName,
                         void *userData, TElementCloseNotification notification) {
  // Waiting events run first, so that a form just being closed is dealt with before the slots are
  // looked at.
  QCoreApplication::processEvents();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // The destructor gives the cursor back on every way out, early returns and exceptions included.
  struct TCursorBack {
    ~TCursorBack() { QGuiApplication::restoreOverrideCursor(); }
  } cursorBack;
  try {
    // A winding is shown by its transformer's form. The last digit is the winding and the rest the
    // type code: by this arithmetic 42 becomes subtype 2 of type 4. The subtype must be taken
    // first, because the next line overwrites the code.
    if (typecode >= tcWinding1 && typecode <= tcWinding4) {
      subtype = typecode % 10;
      typecode = typecode / 10;
    }
    // A slot shows one view form at a time: one already open is brought to the front without
    // comparing its element, and elementName stays as the caller passed it.
    if (mode == TElementMainForm::ModeView)
      if (TElementMainForm *open = SlotViewForm(popupSlot)) {
        open->activateWindow();
        open->raise();
        return true;
      }
    const QString className = ElementFormClassName(typecode, subtype);
    // A kind outside the class table ends quietly, unlike a listed class without a maker, which is
    // reported below.
    if (className.isEmpty())
      return false;
    const auto maker = ElementFormMakers().constFind(className);
    if (maker == ElementFormMakers().constEnd()) {
      // Said, so that an element being added or a double click does not just come to nothing.
      ShowErrorMessage(QStringLiteral("The data form of the element kind \"%1\" is not available in this version: "
                                      "such an element can be neither added nor edited here.")
                           .arg(ElementTypeName(typecode, subtype)));
      return false;
    }
    TElementMainForm *form = (*maker)(owner);
    if (!form)
      return false;
    // The key has to be set before LoadWindow, which takes no arguments and so depends on what the
    // form already holds.
    form->SetElementKey(popupSlot, netId, stateId, typecode, subtype, seqNo, mode, placement);
    if (mode == TElementMainForm::ModeView) {
      // The caller only gets false, so a form that failed to load is deleted here and its slot
      // emptied.
      if (!form->LoadWindow()) {
        if (popupSlot >= 1 && popupSlot <= PropertyPopupSlots)
          PropertyPopupTable()[size_t(popupSlot - 1)].DataForm = nullptr;
        delete form;
        return false;
      }
      form->show();
      // Remembered only once loaded and shown; the next view request for this slot then finds it
      // at the top of the function. A view without a valid slot is shown but not remembered.
      if (popupSlot >= 1 && popupSlot <= PropertyPopupSlots)
        PropertyPopupTable()[size_t(popupSlot - 1)].DataForm = form;
    } else {
      // Views of the element are closed before the editing form loads, so none stays beside it
      // with values about to change. The type code compared is the one after the winding split.
      // The views stay closed even if the load then fails.
      CloseElementViewForms(netId, stateId, typecode, seqNo);
      if (!form->LoadWindow()) {
        form->CloseTables();
        delete form;
        return false;
      }
      // The notification is set after loading, so a failed load is told by the return value alone.
      // The other windows are likewise disabled only now; otherwise a failure would leave them
      // disabled with no form to close.
      form->SetCloseNotification(userData, std::move(notification));
      form->FDisabledForms = DisableShownForms(form);
      // The search steps aside while an element is edited and comes back when the form goes.
      if (TNameSearchForm *search = RunningNameSearch(); search && search->isVisible()) {
        search->hide();
        QObject::connect(form, &QObject::destroyed, search, &QWidget::show);
      }
      form->show();
    }
    // The name is read after loading, when the form has its element's data.
    elementName = form->ElementName();
    return true;
  } catch (const std::exception &e) {
    // Failures end here as a message and false, so callers need not catch standard exceptions
    // themselves.
    ShowAdviseIssueError(QStringLiteral("ShowElementData"), GetMessageText(5, 8001, 33), MessageOf(e));
    return false;
  }
}

// Each name must match the class table's spelling exactly, since the string is the only link
// between the two; a mismatch makes that element kind unavailable when it is opened.
void RegisterStandardElementForms() {
  RegisterElementFormClass(QStringLiteral("TElementBusbarForm"),
                           [](TNetDiagWin *owner) { return new TElementBusbarForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementCircuitBreakerForm"),
                           [](TNetDiagWin *owner) { return new TElementCircuitBreakerForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementBusSectionForm"),
                           [](TNetDiagWin *owner) { return new TElementBusSectionForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementCableForm"),
                           [](TNetDiagWin *owner) { return new TElementCableForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementLineForm"),
                           [](TNetDiagWin *owner) { return new TElementLineForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementSeriesForm"),
                           [](TNetDiagWin *owner) { return new TElementSeriesForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementTransformerForm"),
                           [](TNetDiagWin *owner) { return new TElementTransformerForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementTapChangerForm"),
                           [](TNetDiagWin *owner) { return new TElementTapChangerForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementShuntForm"),
                           [](TNetDiagWin *owner) { return new TElementShuntForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementGridInfeedForm"),
                           [](TNetDiagWin *owner) { return new TElementGridInfeedForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementSynchronousForm"),
                           [](TNetDiagWin *owner) { return new TElementSynchronousForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementInductionForm"),
                           [](TNetDiagWin *owner) { return new TElementInductionForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementWindTurbineGenForm"),
                           [](TNetDiagWin *owner) { return new TElementWindTurbineGenForm(owner); });
  // One form class serves all these breaker kinds and is told its kind when made. The makers keep
  // a reference to the kind, so the list must live as long as they stay registered.
  for (const TCircuitBreakerKind &kind : CircuitBreakerKinds())
    RegisterElementFormClass(QLatin1String(kind.FormClass),
                             [&kind](TNetDiagWin *owner) { return new TElementSwitchCBForm(owner, kind); });
  RegisterElementFormClass(QStringLiteral("TElementIDMTLForm"),
                           [](TNetDiagWin *owner) { return new TElementIDMTLForm(owner); });
  RegisterElementFormClass(QStringLiteral("TElementNonIDMTLForm_Fuse"),
                           [](TNetDiagWin *owner) { return new TElementNonIDMTLForm_Fuse(owner); });
  RegisterElementFormClass(QStringLiteral("TElementNonIDMTLForm_IR"),
                           [](TNetDiagWin *owner) { return new TElementNonIDMTLForm_IR(owner); });
  RegisterElementFormClass(QStringLiteral("TElementNonIDMTLForm_ARC"),
                           [](TNetDiagWin *owner) { return new TElementNonIDMTLForm_ARC(owner); });
  RegisterElementFormClass(QStringLiteral("TElementNonIDMTLForm_DAR"),
                           [](TNetDiagWin *owner) { return new TElementNonIDMTLForm_DAR(owner); });
  RegisterElementFormClass(QStringLiteral("TElementNonIDMTLForm_MCCB"),
                           [](TNetDiagWin *owner) { return new TElementNonIDMTLForm_MCCB(owner); });
  RegisterElementFormClass(QStringLiteral("TElementNonIDMTLForm_MCB"),
                           [](TNetDiagWin *owner) { return new TElementNonIDMTLForm_MCB(owner); });
}

void InstallElementForms() {
  RegisterStandardElementForms();
  // The hook replaces whatever the diagram window had there, and the makers are registered before
  // it can be called.
  DiagramWindowHooks().OpenElementForm = [](TNetDiagWin &window, const TElementFormRequest &request,
                                             TElementFormClosed closed) {
    // This guards the reading of the element's row, which happens before ShowElementDataForm and
    // its own error handling.
    try {
      // An edited element's form is chosen by its row; a new one's by the kind being added.
      const int subtype = request.Mode == TElementMainForm::ModeEdit
                              ? ElementFormSubtypeOfRow(window.NetworkID(), window.DataStateID(), request.Typecode,
                                                        request.SeqNo)
                              : request.Subtype;
      const TElementPlacement placement{request.Place.Busbar, request.Place.ParentTypecode,
                                        request.Place.ParentSeqNo, request.Place.Spare};
      QString name;
      // Slot 0 keeps the form out of the pop-up table. The name returned here is not used, because
      // the closing notification brings the element's name. The callback is captured by value, as
      // the modeless form outlives this call, and it may be empty, hence the test.
      return ShowElementDataForm(0, window.NetworkID(), window.DataStateID(), request.Typecode, subtype,
                                 request.SeqNo, uint8_t(request.Mode), &window, placement, name, nullptr,
                                 [closed](void *, bool ok, const QString &elementName) {
                                   if (closed)
                                     closed(ok, elementName);
                                 });
    } catch (const std::exception &e) {
      ShowAdviseIssueError(QStringLiteral("ShowElementData"), GetMessageText(5, 8001, 33), MessageOf(e));
      return false;
    }
  };
}
