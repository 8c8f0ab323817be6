/*
 * Adds to the common element form what a rotating machine needs around its embedded cable. The
 * constructor creates the cable, BuildCablePage has it build its sheet in the notebook, and
 * LoadMachineWindow runs the common loading first and then lists the cable's documents. The checks
 * and row defaults work on the element row that the common form has loaded, so they may be called
 * only after a successful load.
 */
#include "elementforms/ElementMachine.h"

#include "elementforms/DocTableRow.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/MessageTable.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

TElementMachineForm::TElementMachineForm(TNetDiagWin *owner, int cableTypecode, int machineTypecode)
    : TElementMainForm(owner), FCableTypecode(cableTypecode) {
  FCable = std::make_unique<TEmbeddedCable>(*this, QStringLiteral("Cable"), cableTypecode, machineTypecode);
}

TElementMachineForm::~TElementMachineForm() = default;

void TElementMachineForm::BuildCablePage(std::function<void()> onChanged) {
  TabSheet2 = FCable->BuildSheet(*PageControl1, 1);
  FCable->OnChanged = std::move(onChanged);
}

QWidget *TElementMachineForm::InsertPage(int index, const char *name, int caption) {
  auto *page = new QWidget;
  page->setObjectName(QLatin1String(name));
  PageControl1->insertTab(index, page, GetMessageText(5, 8001, caption));
  return page;
}

bool TElementMachineForm::LoadMachineWindow(int manualPage) {
  PageControl1->setCurrentWidget(TabSheet1);
  if (!TElementMainForm::LoadWindow())
    return false;
  // The document list exists only after the common LoadWindow has succeeded, so this cannot move
  // above that call.
  AddDocTable([this](TDocTableRow &row) { return FCable->DocRow(row); }, FCableTypecode);
  Toolbar()->AddInertiaCalculator();
  Toolbar()->SetManualPage(manualPage);
  return true;
}

TTable &TElementMachineForm::InitNewMachineRow() {
  TTable &edited = EditElementRow();
  edited.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(Subtype());
  edited.FieldByName(QStringLiteral("BUSBAR1")).SetAsInteger(Placement().Busbar);
  // A count copied from the defaults, such as 3, is kept; 0 or a negative value becomes 1.
  if (edited.FieldByName(QStringLiteral("INTVAL2")).AsInteger() <= 0)
    edited.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(1);
  return edited;
}

bool TElementMachineForm::NoteMachineChanges(bool changed) {
  // An unchanged machine skips the question. A false result makes Accept cancel the edits.
  if (changed && !ConfirmStateChange())
    return false;
  return TElementMainForm::NoteChanges();
}

bool TElementMachineForm::Refuse(int page, QWidget *control, const QString &message) {
  PageControl1->setCurrentWidget(TabSheet1);
  TabSet1->setCurrentIndex(page);
  return RefuseOnPage(TabSheet1, control, message);
}

bool TElementMachineForm::FindBusbar(double &kV, double &frequency) {
  return FindBusbarRatings(TableElementData->FieldByName(QStringLiteral("BUSBAR1")).AsInteger(), kV, frequency);
}
