#pragma once

#include "diagram/ElementKindSet.h"
#include "diagram/Frm_SelectElement.h"
#include "diagram/NetDiagWin.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QObject;
class QWidget;
class TElementColl;

// How a form lets the user choose elements: by pointing at them on the diagram (the window's
// pick mode) or by ticking them in the list form, as the user option "Select Elements from
// List" offers. The calling form hears of every change through its callbacks.
class TSelectElementPopupMenu {
public:
  // Fills the (emptied) set with the caller's current elements, usually through AddElementItem.
  using TInitialSelectionCallback = std::function<void(TSelectElementPopupMenu &menu)>;
  // Told before picking on the diagram starts.
  using TDiagramNotification = std::function<void(QObject *sender)>;

  TSelectElementPopupMenu(QWidget *callingForm, TNetDiagWin *window);
  ~TSelectElementPopupMenu();
  TSelectElementPopupMenu(const TSelectElementPopupMenu &) = delete;
  TSelectElementPopupMenu &operator=(const TSelectElementPopupMenu &) = delete;

  void AddElementItem(int32_t typeCode, int32_t seqNo);
  void Execute(QWidget *callerButton, TNetDiagWin::TPickCallback pick, TInitialSelectionCallback initial,
               TDiagramNotification diagramNotification, TSelectAcceptanceCallback acceptance,
               TSelectRemovalCallback removal, int maxNumber, const TElementKindSet &kinds, bool energisedOnly,
               bool chooseEnd);
  void SelectFromDiagram(QObject *sender);
  void SelectFromList();

  QMenu *Menu() const { return FMenu.get(); }
  const TElementColl &Elements() const { return *FElements; }
  // The list form while it is shown; none otherwise.
  TFrm_SelectElement *ListForm() const { return FListForm; }

private:
  QPointer<QWidget> FCallingForm;
  QPointer<TNetDiagWin> FWindow;
  std::unique_ptr<QMenu> FMenu;
  std::unique_ptr<TElementColl> FElements;
  TNetDiagWin::TPickCallback FPick;
  TInitialSelectionCallback FInitial;
  TDiagramNotification FDiagramNotification;
  TSelectAcceptanceCallback FAcceptance;
  TSelectRemovalCallback FRemoval;
  int FMaxNumber = 0;
  TElementKindSet FKinds{};
  bool FEnergisedOnly = false;
  bool FChooseEnd = false;
  TFrm_SelectElement *FListForm = nullptr;
};
