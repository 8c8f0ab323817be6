#pragma once

// What a shunt type (1 to 22) shows: the catalogue captions (context 8014) of the key's two
// values, its two impedance values and the two multipliers (0: hidden), and whether the
// key's rating is shown. The shunt form and the export's lookup lists read the same table.
struct TShuntTypeLabels {
  int ValP1, ValP2, ValZ1, ValZ2, PMult, QMult;
  bool MVAShown;
  bool ValuesShown;
};
const TShuntTypeLabels &ShuntTypeLabels(int shuntType);
constexpr int ControlledShuntType = 22;
constexpr int ShuntKindCount = 22;
