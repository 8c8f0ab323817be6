#pragma once

#include "elementforms/ElementMain.h"
#include "elementforms/EmbeddedCable.h"

#include <functional>
#include <memory>

class QStackedWidget;
class QTabBar;

// What the induction and synchronous machine forms share: a motor or a generator by subtype,
// the cable each carries to its busbar on the notebook's second page, the start of the
// window's load and the defaults of a new machine's row.
class TElementMachineForm : public TElementMainForm {
public:
  TElementMachineForm(TNetDiagWin *owner, int cableTypecode, int machineTypecode);
  ~TElementMachineForm() override;

  bool IsMotor() const { return Subtype() == 1; }
  TEmbeddedCable &Cable() { return *FCable; }

protected:
  // The cable's page, second in the notebook; onChanged follows each change of the cable.
  void BuildCablePage(std::function<void()> onChanged);
  // A page of the notebook inserted at index, named and captioned (5/8001/caption).
  QWidget *InsertPage(int index, const char *name, int caption);
  // The first page shown, the window loaded, the inertia calculator and the manual page on the
  // tool bar and the cable's documents listed; false when the window did not load.
  bool LoadMachineWindow(int manualPage);
  // The row of a new machine: its subtype, its busbar and at least one in parallel.
  TTable &InitNewMachineRow();
  // The changes noted when the user agrees to a changed machine's new state, or nothing changed.
  bool NoteMachineChanges(bool changed);
  // Refuses the form's data: the machine's page of TabSet1 shown, the control focused.
  bool Refuse(int page, QWidget *control, const QString &message);
  // The rated voltage and frequency of the machine's busbar; false when its row is missing.
  bool FindBusbar(double &kV, double &frequency);

  std::unique_ptr<TEmbeddedCable> FCable;
  // The first page's own tabs and the pages they show.
  QTabBar *TabSet1 = nullptr;
  QStackedWidget *Notebook1 = nullptr;
  QWidget *TabSheet2 = nullptr, *TabSheet3 = nullptr;
  bool FLoading = false;

private:
  int FCableTypecode;
};
