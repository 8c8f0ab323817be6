#pragma once

#include "harmonics/core/IMProfiles.h"

// A small induction motor in per unit whose profiles are worked out by hand in the tests:
// Rs 0.01, Xs 0.1, Xm 3, rotor 0.02 + j0.1 running and 0.05 + j0.15 locked, so its breakpoint
// slip is 0.02 / (0.1 + 0.1) = 0.1; its torque turns negative above synchronous speed.
inline TIMEquivalentCircuit HandInductionMotor() {
  TIMEquivalentCircuit circuit;
  circuit.Rs = 0.01;
  circuit.Xs = 0.1;
  circuit.Xm = 3;
  circuit.R2Running = 0.02;
  circuit.X2Running = 0.1;
  circuit.R2Locked = 0.05;
  circuit.X2Locked = 0.15;
  return circuit;
}
