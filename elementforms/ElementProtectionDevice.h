#pragma once

#include "elementforms/ElementMain.h"

#include <array>

// The manual's page of the protection devices, and the catalogue context of their forms.
inline constexpr int ProtectionManualPage = 11;
inline constexpr int ProtectionDeviceContext = 8017;
// A message of that context (type 5).
QString ProtectionDeviceText(int number);
// A caption as the check messages name it: without its accelerator and colon.
QString PlainCaption(QString text);

class QButtonGroup;
class QCheckBox;
class QGroupBox;

// What the forms of relays, fuses and the breaker-like devices share: the device hangs in the
// child chain of the switch it protects, reads the voltage of its busbar, has an in-service
// status, picks its single-stage settings on the grading graph and shows its identifier on the
// diagram by choice.
class TElementProtectionDeviceForm : public TElementMainForm {
public:
  explicit TElementProtectionDeviceForm(TNetDiagWin *owner);
  ~TElementProtectionDeviceForm() override;

  void StoreFormValues() override;
  bool NoteChanges() override;
  void ShowAppearance() override;
  void StoreAppearance(bool &changed) override;

  void RadioGroup_StatusClick();
  void Chk_ShowIDClick() { SetDataChanged(true); }
  // The voltage of the device's busbar as the form read it.
  double BusbarVoltage() const { return FBusbarKV; }

protected:
  // The status from INTVAL2 (item 0 in service), not written back.
  void ShowStatus();
  // A new device's placement into its row: busbar, parent and the subtype as its subclass.
  void PlaceNewDevice();
  // REALVAL1 of the busbar's row, in single precision; 0 when the busbar is not there.
  double ReadBusbarVoltage(int busbar);
  // The grading graph for this device with the settings block; true when it closed with OK.
  bool EditSettingsOnGraph(int subclass, std::array<double, 40> &settings);
  // Forces the identifier to be redrawn at the next StoreAppearance.
  bool FForceRename = false;
  // Set while the form fills its controls: their handlers then leave the row alone.
  bool FLoading = false;

  QGroupBox *RadioGroup_Status;
  QButtonGroup *FStatusButtons;
  QCheckBox *Chk_ShowID;

private:
  double FBusbarKV = 0;
};
