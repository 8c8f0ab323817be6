#pragma once

#include "elementforms/ElementSwitch1.h"

// A switch element of breaker kind 0, placed on a branch end.
class TElementCircuitBreakerForm : public TElementSwitch1Form {
public:
  using TElementSwitch1Form::TElementSwitch1Form;
  bool LoadWindow() override;
};
