#include "harmonics/core/Complex.h"

#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"

#include <cmath>
#include <numbers>

namespace {

constexpr long double ComplexFullTurn = 360.0L;
constexpr long double ComplexDegToRad = std::numbers::pi_v<long double> / 180.0L;
constexpr long double ComplexSmallestDivisor = 1e-10L;

void CheckOperandCount(std::span<const TComplex> items, const char *operation) {
  if (items.size() < 2)
    throw EComplex(QStringLiteral("Minimum of two parameters needed to perform %1!").arg(QLatin1String(operation)));
}

} // namespace

TComplex::TComplex(long double real, long double imaginary) { SetRectangular(real, imaginary); }

TComplex TComplex::CreatePolar(long double angle, long double magnitude) {
  if (magnitude < 0)
    throw EComplex(QStringLiteral("Magnitude (cMag) must have a zero or positive value"));
  TComplex c;
  c.SetPolar(angle, magnitude);
  return c;
}

long double TComplex::ReduceAngle(long double degrees) {
  if (std::fabs(degrees) >= ComplexFullTurn)
    degrees -= ComplexFullTurn * std::trunc(degrees / ComplexFullTurn);
  return degrees;
}

void TComplex::SetReal(long double value) { SetRectangular(value, FImaginary); }

void TComplex::SetImaginary(long double value) { SetRectangular(FReal, value); }

void TComplex::SetAngle(long double degrees) { SetPolar(degrees, FMagnitude); }

void TComplex::SetMagnitude(long double value) {
  if (value < 0)
    throw EComplex(QStringLiteral("Magnitude(Value) cannot be a negative value"));
  SetPolar(FAngle, value);
}

QString TComplex::ToText() const {
  return FloatToGeneral5(double(FMagnitude)) + ListSeparator() + FloatToGeneral5(double(FAngle));
}

void TComplex::Sum(std::span<const TComplex> items) {
  CheckOperandCount(items, "addition");
  long double re = 0, im = 0;
  for (const TComplex &c : items) {
    re += c.FReal;
    im += c.FImaginary;
  }
  SetRectangular(re, im);
}

void TComplex::Subtract(std::span<const TComplex> items) {
  CheckOperandCount(items, "subtraction");
  long double re = items[0].FReal, im = items[0].FImaginary;
  for (const TComplex &c : items.subspan(1)) {
    re -= c.FReal;
    im -= c.FImaginary;
  }
  SetRectangular(re, im);
}

void TComplex::Multiply(std::span<const TComplex> items) {
  CheckOperandCount(items, "multiplication");
  long double magnitude = 1, angle = 0;
  for (const TComplex &c : items) {
    magnitude *= c.FMagnitude;
    angle = ReduceAngle(angle + c.FAngle);
  }
  SetPolar(angle, magnitude);
}

void TComplex::Divide(const TComplex &dividend, const TComplex &divisor) {
  // The operands may be this number itself.
  const TComplex a = dividend, b = divisor;
  SetRectangular(0, 0);
  if (b.FMagnitude < ComplexSmallestDivisor)
    throw EComplex(QStringLiteral("Unable to divide (magnitude) by zero"));
  SetPolar(a.FAngle - b.FAngle, a.FMagnitude / b.FMagnitude);
}

void TComplex::Conjugate(const TComplex &other) { SetRectangular(other.FReal, -other.FImaginary); }

void TComplex::SetRectangular(long double real, long double imaginary) {
  FReal = real;
  FImaginary = imaginary;
  PolarFromRectangular();
}

void TComplex::SetPolar(long double degrees, long double magnitude) {
  FAngle = ReduceAngle(degrees);
  FAngleRad = FAngle * ComplexDegToRad;
  FMagnitude = magnitude;
  RectangularFromPolar();
}

void TComplex::PolarFromRectangular() {
  long double degrees = std::atan2(FImaginary, FReal) / ComplexDegToRad;
  if (degrees < 0)
    degrees += ComplexFullTurn;
  // A tiny negative angle rounds up to a whole turn, which is the angle 0; -0 is shown as 0.
  if (degrees >= ComplexFullTurn || degrees == 0)
    degrees = 0;
  FAngle = degrees;
  FAngleRad = FAngle * ComplexDegToRad;
  FMagnitude = std::hypot(FReal, FImaginary);
}

void TComplex::RectangularFromPolar() {
  FReal = FMagnitude * std::cos(FAngleRad);
  FImaginary = FMagnitude * std::sin(FAngleRad);
}
