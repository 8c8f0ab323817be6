#pragma once

#include "elementforms/ElementSwitch.h"

class QGroupBox;
class QLabel;
class TDBEdit;

// A switch with the ratings of a plain breaker: fault ratings, operating time, rated voltage
// and breaking ratings.
class TElementSwitch1Form : public TElementSwitchForm {
public:
  explicit TElementSwitch1Form(TNetDiagWin *owner);
  ~TElementSwitch1Form() override;

  bool LoadWindow() override;
  bool SpecificDataOkay() override;
  bool NoteChanges() override;
  int GetSymbolCode() const override { return SwitchStateIndex(); }

protected:
  TDBEdit *DBEdit_TphMVA, *DBEdit_SphMVA, *DBEdit_Time100, *DBEdit_kVRat, *DBEdit_SymRat, *DBEdit_SymMVARat,
      *DBEdit_AsymRat, *DBEdit_AsymMVARat;

private:
  void CheckRatings();
  double FTimeAtLoad = 0;
  double FBusbarKV = 0;
};
