#pragma once

#include "elementforms/ElementMain.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class TGroupComboBox;

// What every switch has: its open or closed state, its switch group and the symbol code its
// header takes; the base of the breaker forms.
class TElementSwitchForm : public TElementMainForm {
public:
  explicit TElementSwitchForm(TNetDiagWin *owner);
  ~TElementSwitchForm() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  void StoreFormValues() override;
  void RefreshFormValues() override;
  // The drawn-symbol code of the element's header when the form saves.
  virtual int GetSymbolCode() const = 0;

  void Rg_SwitchStateClick();
  // 0 open, 1 closed.
  int SwitchStateIndex() const;
  void SetSwitchStateIndex(int index);
  TGroupComboBox *GroupComboBox() const { return FGroupComboBox; }

protected:
  // The place of the group box's edit, which the concrete form remembers at creation.
  struct TGroupPlace {
    int Left = 8, Top = 20, Width = 80;
  };
  TGroupPlace FGroupPlace;
  int FStateAtLoad = 0;

  QGroupBox *Rg_SwitchState;
  QButtonGroup *FStateButtons;
  QGroupBox *GroupBox3;
  QLabel *Label_Swgrp;

private:
  void ShowSwitchState();
  TGroupComboBox *FGroupComboBox = nullptr;
};

// The diagram windows of the network state redraw an element's switch symbol after its state
// changed; the window that opened the form marks the change.
void TellSwitchStateChanged(TNetDiagWin &owner, int typecode, int seqNo, int symbolCode);
