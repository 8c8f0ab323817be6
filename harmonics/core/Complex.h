#pragma once

#include "platform/base/Exception.h"

#include <initializer_list>
#include <span>

class QString;

KAVRO_EXCEPTION(EComplex, Exception)

// A complex number kept in rectangular and in polar form at once; every operation leaves both
// forms describing the same number. An angle computed from the rectangular parts lies in
// [0, 360) degrees; an angle that is set keeps its sign and is reduced into (-360, 360).
// The arithmetic stores its result in the object it is called on and leaves the operands alone.
class TComplex {
public:
  TComplex(long double real = 0, long double imaginary = 0);
  // Raises EComplex for a negative magnitude.
  static TComplex CreatePolar(long double angle, long double magnitude);

  long double Real() const { return FReal; }
  long double Imaginary() const { return FImaginary; }
  long double Angle() const { return FAngle; }
  long double AngleRad() const { return FAngleRad; }
  long double Magnitude() const { return FMagnitude; }

  void SetReal(long double value);
  void SetImaginary(long double value);
  void SetAngle(long double degrees);
  // Raises EComplex for a negative value.
  void SetMagnitude(long double value);

  // The magnitude and the angle in degrees, 5 significant digits each, joined by the list
  // separator.
  QString ToText() const;

  // Sum, Subtract and Multiply need two operands at least. Subtract takes the first minus the
  // others; Multiply multiplies the magnitudes and adds the angles.
  void Sum(std::span<const TComplex> items);
  void Sum(std::initializer_list<TComplex> items) { Sum(std::span(items.begin(), items.size())); }
  void Subtract(std::span<const TComplex> items);
  void Subtract(std::initializer_list<TComplex> items) { Subtract(std::span(items.begin(), items.size())); }
  void Multiply(std::span<const TComplex> items);
  void Multiply(std::initializer_list<TComplex> items) { Multiply(std::span(items.begin(), items.size())); }
  // Quotient of the magnitudes, difference of the angles; a divisor whose magnitude is below
  // 1e-10 raises EComplex and leaves this number 0.
  void Divide(const TComplex &dividend, const TComplex &divisor);
  void Conjugate(const TComplex &other);

  // An angle of 360 degrees or more either way loses its whole turns, keeping its sign.
  static long double ReduceAngle(long double degrees);

private:
  void SetRectangular(long double real, long double imaginary);
  void SetPolar(long double degrees, long double magnitude);
  void PolarFromRectangular();
  void RectangularFromPolar();

  long double FReal = 0;
  long double FImaginary = 0;
  long double FAngle = 0;
  long double FAngleRad = 0;
  long double FMagnitude = 0;
};
