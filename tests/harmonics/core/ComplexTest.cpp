#include "harmonics/core/Complex.h"

#include "office/foundation/DelimitedString.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr long double ComplexTestTol = 1e-12L;

void ExpectBothForms(const TComplex &c, long double re, long double im, long double deg, long double mag) {
  EXPECT_NEAR(double(c.Real()), double(re), double(ComplexTestTol));
  EXPECT_NEAR(double(c.Imaginary()), double(im), double(ComplexTestTol));
  EXPECT_NEAR(double(c.Angle()), double(deg), 1e-9);
  EXPECT_NEAR(double(c.AngleRad()), double(deg * std::acos(-1.0L) / 180), 1e-11);
  EXPECT_NEAR(double(c.Magnitude()), double(mag), double(ComplexTestTol));
}

} // namespace

// Rectangular to polar by the textbook identities: |a + jb| = sqrt(a² + b²) and the angle is
// the quadrant-correct arc tangent, here taken into [0, 360).
TEST(ComplexTest, RectangularPartsGiveThePolarForm) {
  const struct {
    long double Re, Im, Deg, Mag;
  } cases[] = {
      {0, -1, 270, 1},
      {0, 0, 0, 0},
      {1, 1, 45, std::sqrt(2.0L)},
      {3, 4, 53.13010235415598L, 5},  // the 3-4-5 triangle
      {-1, 0, 180, 1},
      {-1, -std::sqrt(3.0L), 240, 2}, // 2∠240° = -1 - j√3
      {1, -1e-30L, 0, 1},             // a tiny negative angle is 0, not a whole turn
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << double(c.Re) << " " << double(c.Im));
    const TComplex z(c.Re, c.Im);
    EXPECT_NEAR(double(z.Angle()), double(c.Deg), 1e-9);
    EXPECT_GE(z.Angle(), 0);
    EXPECT_LT(z.Angle(), 360);
    EXPECT_NEAR(double(z.Magnitude()), double(c.Mag), 1e-15);
  }
  // No overflow on the way to the magnitude.
  EXPECT_NEAR(double(TComplex(3e4000L, 4e4000L).Magnitude() / 1e4000L), 5, 1e-12);
}

TEST(ComplexTest, PolarFormGivesTheRectangularParts) {
  ExpectBothForms(TComplex::CreatePolar(60, 2), 1, std::sqrt(3.0L), 60, 2);
  ExpectBothForms(TComplex::CreatePolar(-90, 3), 0, -3, -90, 3);
  EXPECT_THROW(TComplex::CreatePolar(10, -1), EComplex);

  TComplex z(1, 0);
  z.SetAngle(120);
  ExpectBothForms(z, -0.5L, std::sqrt(3.0L) / 2, 120, 1);
  z.SetMagnitude(4);
  ExpectBothForms(z, -2, 2 * std::sqrt(3.0L), 120, 4);
  z.SetReal(2);
  ExpectBothForms(z, 2, 2 * std::sqrt(3.0L), 60, 4);
  z.SetImaginary(-2);
  ExpectBothForms(z, 2, -2, 315, std::sqrt(8.0L));
  EXPECT_THROW(z.SetMagnitude(-0.1L), EComplex);
  ExpectBothForms(z, 2, -2, 315, std::sqrt(8.0L));
}

TEST(ComplexTest, SetAnglesLoseWholeTurnsAndKeepTheirSign) {
  const struct {
    long double In, Out;
  } cases[] = {{400, 40}, {-400, -40}, {725, 5}, {-725, -5}, {360, 0}, {359.5L, 359.5L}, {-359.5L, -359.5L}};
  for (const auto &c : cases) {
    TComplex z(1, 0);
    z.SetAngle(c.In);
    EXPECT_NEAR(double(z.Angle()), double(c.Out), 1e-12) << double(c.In);
    EXPECT_NEAR(double(z.Real()), std::cos(double(c.Out) * M_PI / 180), 1e-12) << double(c.In);
  }
}

TEST(ComplexTest, ArithmeticFollowsTheTextbookIdentities) {
  TComplex r;
  r.Sum({TComplex(1, 2), TComplex(3, 4)});
  ExpectBothForms(r, 4, 6, std::atan2(6.0L, 4.0L) * 180 / std::acos(-1.0L), std::sqrt(52.0L));
  r.Subtract({TComplex(5, 5), TComplex(1, 2), TComplex(1, 1)});
  EXPECT_NEAR(double(r.Real()), 3, 1e-15);
  EXPECT_NEAR(double(r.Imaginary()), 2, 1e-15);
  // (1 + j)(1 - j) = 2
  r.Multiply({TComplex(1, 1), TComplex(1, -1)});
  EXPECT_NEAR(double(r.Real()), 2, 1e-15);
  EXPECT_NEAR(double(r.Imaginary()), 0, 1e-15);
  // (1 + 2j) / (3 + 4j) = (11 + 2j) / 25
  const TComplex a(1, 2), b(3, 4);
  r.Divide(a, b);
  EXPECT_NEAR(double(r.Real()), 0.44, 1e-15);
  EXPECT_NEAR(double(r.Imaginary()), 0.08, 1e-15);
  EXPECT_EQ(a.Real(), 1);
  EXPECT_EQ(b.Imaginary(), 4);
  // A number divided by itself, passed as both operands and as the result.
  r.Divide(r, r);
  EXPECT_NEAR(double(r.Real()), 1, 1e-15);
  r.Conjugate(TComplex(3, 4));
  ExpectBothForms(r, 3, -4, 360 - 53.13010235415598L, 5);
}

TEST(ComplexTest, RefusedOperationsSayWhy) {
  TComplex r(7, 7);
  const TComplex one(1, 2);
  const struct {
    const char *Text;
    std::function<void()> Run;
  } cases[] = {
      {"Minimum of two parameters needed to perform addition!", [&] { r.Sum({one}); }},
      {"Minimum of two parameters needed to perform subtraction!", [&] { r.Subtract({one}); }},
      {"Minimum of two parameters needed to perform multiplication!", [&] { r.Multiply({}); }},
      {"Unable to divide (magnitude) by zero", [&] { r.Divide(one, TComplex(5e-11L, 0)); }},
  };
  for (const auto &c : cases) {
    try {
      c.Run();
      ADD_FAILURE() << c.Text;
    } catch (const EComplex &e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Text));
    }
  }
  // The refused division leaves 0; a divisor of exactly 1e-10 divides.
  EXPECT_EQ(r.Magnitude(), 0);
  r.Divide(one, TComplex(1e-10L, 0));
  EXPECT_NEAR(double(r.Real() / 1e10L), 1, 1e-9);
}

TEST(ComplexTest, TextIsMagnitudeAndAngleInFiveDigits) {
  const QChar saved = ListSeparator();
  SetListSeparator(u';');
  EXPECT_EQ(TComplex(3, 4).ToText(), QStringLiteral("5;53.13"));
  SetListSeparator(saved);
}
