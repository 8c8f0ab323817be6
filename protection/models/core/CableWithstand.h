#pragma once

#include "components/foundation/ColourConversions.h"

#include <QString>

// The adiabatic short-circuit withstand of a cable's conductors: I²t = n² K² S² ln((θf + β) /
// (θi + β)), with K = sqrt((β + 20) Qc 1e-12 / ρ20) of the conductor material.
class TCableWithstand {
public:
  static constexpr int CopperCode = 2;
  static constexpr int SquareInchesCode = 2;
  static constexpr double SquareInch = 645.16; // mm²

  int NumberInParallel = 1;
  double CrossSection = 0; // mm²
  double Beta = 0, K = 0;
  double InitialTemperature = 0, FinalTemperature = 0;

  // The cross-section as entered in the size unit of the code, the conductor-material code
  // (2 copper, else aluminium) and the insulation code (2: 80 to 170 °C; 3: 70 to 160 °C, or
  // to 140 °C above 300 mm²; else 90 to 250 °C).
  void SetConductor(double enteredSize, int sizeUnitCode, int materialCode, int insulationCode);
  double I2t() const;
  // The current that the conductors carry for 10 s; smaller currents never damage them.
  double CurrentAt10s() const { return CurrentAtTime(10); }
  // 1,000,000 s below the 10-second current.
  double TimeAtCurrent(double current) const;
  // A time of zero or less raises.
  double CurrentAtTime(double time) const;
};

// The withstand statuses of a protection study's phases; the top bit of a code is a flag and
// is ignored here.
TColor WithstandStatusColour(int code);
QString WithstandStatusName(int code);
QString WithstandStatusDescription(int code);
// "Uncleared" for the used-withstand value 10000 that marks a fault never cleared.
QString WithstandPercentText(double value);
