/*
 * Works out how much fault current a cable's conductors can carry and for how long, and turns a
 * study's status codes into a colour, a name and an explanation. SetConductor has to run first,
 * because I2t reads the constants and temperatures it fills in. TimeAtCurrent and CurrentAtTime
 * are two ways of solving that one I2t value. The status functions are independent of the cable
 * and share a single table.
 */
#include "protection/models/core/CableWithstand.h"

#include "foundation/Utils.h"
#include "platform/base/Exception.h"

#include <cmath>

void TCableWithstand::SetConductor(double enteredSize, int sizeUnitCode, int materialCode, int insulationCode) {
  // The size becomes mm² before the insulation is chosen, since code 3 compares it with 300: 0.5
  // square inches is 322.58 mm² and so gets 140 °C.
  CrossSection = sizeUnitCode == SquareInchesCode ? enteredSize * SquareInch : enteredSize;
  double qc = 2.5e6, rho20 = 2.8264e-8;
  Beta = 228;
  if (materialCode == CopperCode) {
    Beta = 234.5;
    qc = 3.45e6;
    rho20 = 1.7241e-8;
  }
  // Comes to about 226 for copper and 148 for aluminium.
  K = std::sqrt((Beta + 20) * qc * 1e-12 / rho20);
  switch (insulationCode) {
  case 2:
    InitialTemperature = 80;
    FinalTemperature = 170;
    break;
  case 3:
    InitialTemperature = 70;
    FinalTemperature = CrossSection > 300 ? 140 : 160;
    break;
  default:
    InitialTemperature = 90;
    FinalTemperature = 250;
  }
}

double TCableWithstand::I2t() const {
  // Copper of 100 mm² heated from 90 to 250 °C gives about 2.04e8 A²s, which is some 4,518 A for
  // 10 s.
  const double n = NumberInParallel;
  return n * n * K * K * CrossSection * CrossSection *
         std::log((FinalTemperature + Beta) / (InitialTemperature + Beta));
}

double TCableWithstand::TimeAtCurrent(double current) const {
  if (!FloatGreaterOrEqual(current, CurrentAt10s()))
    return 1e6;
  return I2t() / (current * current);
}

double TCableWithstand::CurrentAtTime(double time) const {
  if (time <= 0)
    throw Exception(QStringLiteral("TCableWithstand.Current: Invalid time:") + QString::number(time));
  return std::sqrt(I2t() / time);
}

namespace {

struct TWithstandStatusRow {
  TColor Colour;
  const char *Name;
  const char *Description;
};

// The position is the code less one, so the order of the rows must not change.
const TWithstandStatusRow WithstandStatusRows[] = {
    {16711680, " Blue ", "Circuit current was less than the circuit rating."},
    {32768, " Green ", "Circuit current exceeded the circuit rating but was less than the circuit withstand."},
    {65535, " Yellow ",
     "Circuit current exceeded the circuit rating and was less than the circuit withstand.\r\n"
     "However, the clearance time exceeded 10 seconds.\r\nWe recommend that you investigate further."},
    {33023, " Orange ",
     "Circuit current was in the withstand region but the clearance time did not cause the withstand to be exceeded."},
    {255, " Red ", "Circuit current and clearance time caused the circuit withstand to be exceeded."},
    {12979649, " Uncleared ",
     "Circuit current exceeded the circuit rating and the fault was not cleared.\r\nWe recommend that you investigate further."},
};

const TWithstandStatusRow *WithstandStatusRow(int code) {
  // Code 0x83 becomes 3, the yellow row; 0x80 becomes 0 and has no row.
  const int plain = code & 0x7F;
  return plain >= 1 && plain <= 6 ? &WithstandStatusRows[plain - 1] : nullptr;
}

} // namespace

TColor WithstandStatusColour(int code) {
  const TWithstandStatusRow *row = WithstandStatusRow(code);
  return row ? row->Colour : clBtnFace;
}

QString WithstandStatusName(int code) {
  const TWithstandStatusRow *row = WithstandStatusRow(code);
  return QString::fromLatin1(row ? row->Name : " Not Set ");
}

QString WithstandStatusDescription(int code) {
  const TWithstandStatusRow *row = WithstandStatusRow(code);
  return row ? QString::fromLatin1(row->Description) : QString();
}

QString WithstandPercentText(double value) {
  if (FloatsEqual(value, 10000, 0))
    return QStringLiteral("Uncleared");
  return QString::number(value, 'f', 2) + QStringLiteral(" %");
}
