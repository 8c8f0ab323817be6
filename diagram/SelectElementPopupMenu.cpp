/*
 * Offers a calling form two ways to choose elements, and hands the choice to the window's pick
 * mode or to a modal list form. Execute stores the callbacks and limits of one request, then
 * either starts picking at once or opens the menu, whose actions lead to SelectFromDiagram or
 * SelectFromList. Both read the stored request, so Execute has to run before them.
 */
#include "diagram/SelectElementPopupMenu.h"

#include "foundation/ProgramSettings.h"
#include "network/core/ElementColl.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

TSelectElementPopupMenu::TSelectElementPopupMenu(QWidget *callingForm, TNetDiagWin *window)
    : FCallingForm(callingForm), FWindow(window), FMenu(std::make_unique<QMenu>()),
      FElements(std::make_unique<TElementColl>(16)) {
  FMenu->setObjectName(QStringLiteral("SelectElementPopupMenu"));
  QAction *diagram = FMenu->addAction(QStringLiteral("Select from &Diagram..."));
  diagram->setObjectName(QStringLiteral("SelectFromDiagram"));
  QAction *list = FMenu->addAction(QStringLiteral("Select from &List..."));
  list->setObjectName(QStringLiteral("SelectFromList"));
  // The menu is the context of both connections, so they end with it and the captured this is not
  // used after the menu is gone.
  QObject::connect(diagram, &QAction::triggered, FMenu.get(), [this, diagram] { SelectFromDiagram(diagram); });
  QObject::connect(list, &QAction::triggered, FMenu.get(), [this] { SelectFromList(); });
}

TSelectElementPopupMenu::~TSelectElementPopupMenu() = default;

void TSelectElementPopupMenu::AddElementItem(int32_t typeCode, int32_t seqNo) { FElements->Add(typeCode, seqNo); }

void TSelectElementPopupMenu::Execute(QWidget *callerButton, TNetDiagWin::TPickCallback pick,
                                      TInitialSelectionCallback initial, TDiagramNotification diagramNotification,
                                      TSelectAcceptanceCallback acceptance, TSelectRemovalCallback removal,
                                      int maxNumber, const TElementKindSet &kinds, bool energisedOnly, bool chooseEnd) {
  // popup returns before the user has chosen, so the request is kept in members for the action
  // that runs later.
  FPick = std::move(pick);
  FInitial = std::move(initial);
  FDiagramNotification = std::move(diagramNotification);
  FAcceptance = std::move(acceptance);
  FRemoval = std::move(removal);
  FMaxNumber = maxNumber;
  FKinds = kinds;
  FEnergisedOnly = energisedOnly;
  FChooseEnd = chooseEnd;
  // Without a button there is no place to open the menu, so picking starts directly, as it does
  // when the list option is off.
  if (!ProgramSettings.SelectElementsFromList || !callerButton) {
    SelectFromDiagram(callerButton);
    return;
  }
  FMenu->popup(callerButton->mapToGlobal(QPoint(0, callerButton->height())));
}

void TSelectElementPopupMenu::SelectFromDiagram(QObject *sender) {
  if (FDiagramNotification)
    FDiagramNotification(sender);
  if (FPick && FWindow)
    FWindow->StartElementPick(FCallingForm, FPick, FChooseEnd, FEnergisedOnly, FKinds);
}

void TSelectElementPopupMenu::SelectFromList() {
  // Emptied first, so that elements of an earlier request do not mix with those FInitial adds.
  FElements->Clear();
  if (FInitial)
    FInitial(*this);
  TFrm_SelectElement form(FCallingForm);
  form.Setup(FWindow, FMaxNumber, FChooseEnd, FEnergisedOnly, FRemoval, FAcceptance, *FElements, FKinds);
  // The form lives on the stack, so the pointer is set only while exec runs.
  FListForm = &form;
  form.exec();
  FListForm = nullptr;
}
