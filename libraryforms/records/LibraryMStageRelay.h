#pragma once

#include "libraryforms/records/LibraryMStageProtDevice.h"

class QCheckBox;
class QFrame;
class QLabel;
class TMsDevice_Relay;
class TqvFloatEdit;
class TqvIntegerEdit;

// The library record form of multi-stage relays: besides the stages, the relay's rating, its
// number of measuring elements and whether it is directional, with the voltage it polarises
// at. Its stages pick up from the relay's CT rating.
class TLibraryMStageRelayForm : public TLibraryMStageProtDeviceForm {
  Q_OBJECT
public:
  explicit TLibraryMStageRelayForm(QWidget *owner = nullptr);
  bool LoadWindow() override;
  void AddPickupChoices() override;
  void ShowDeviceAttributes() override;
  bool ReadDeviceAttributes() override;
  void Chk_DirecClick();

  // The most measuring elements the element flags allow: 4 with a phase and an earth element,
  // 3 with a phase element only, 1 with an earth element only.
  static int MostElements(bool phase, bool earth);

  QCheckBox *Chk_Direc;
  QLabel *Lab_VoltPolar, *Lab_NumElms, *Lab_Rating;
  TqvFloatEdit *Ed_VoltPolar, *Ed_Rating;
  TqvIntegerEdit *Ed_NumElms;
  QFrame *Bevel1, *Bevel2, *Bevel3;

private:
  TMsDevice_Relay &Relay() const;
};
