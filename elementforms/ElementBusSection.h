#pragma once

#include "elementforms/ElementSwitch1.h"

// The switch that joins two busbars.
class TElementBusSectionForm : public TElementSwitch1Form {
public:
  using TElementSwitch1Form::TElementSwitch1Form;
  bool LoadWindow() override;
};
