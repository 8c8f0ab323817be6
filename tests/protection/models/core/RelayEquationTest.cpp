#include "protection/models/core/RelayEquation.h"

#include "tests/support/LibraryDataRow.h"

#include <gtest/gtest.h>

namespace {

QString ValidationMessage(const QString &text, double low = 1.01, double high = 20) {
  TRelayEquation equation;
  equation.SetExpression(text);
  try {
    equation.Validate(low, high);
  } catch (const ERelayEquationError &e) {
    return e.Message();
  }
  return QString();
}

class RelayEquationRowTest : public LibraryDataRowTest {};

} // namespace

TEST(RelayEquation, ValidateNamesWhatIsWrongWithAnEquation) {
  const struct {
    const char *Text;
    const char *Message;
  } cases[] = {
      {"TS * 0.14 / (M^0.02 - 1)", ""},
      {"ts * 0.14 / (m^0.02 - 1)", ""},
      {"0.14 / (M^0.02 - 1)", "Expression does not contain the Time Setting symbol \"TS\"."},
      {"TS * 0.14", "Expression does not contain the Multiple of Setting symbol \"M\"."},
      {"TS * (2 - M)", "Expression results in negative time at the maximum Multiple of Setting: -18"},
      {"TS * (M - 2)", "Expression results in negative time at the minimum Multiple of Setting: -0.99"},
      {"TS*(M^", "Function, number, sign or ( is expected. At character position 7"},
      {"TS*M/0", "Numeric error. At character position 5"},
      {"TS*log10(M-2)", "Numeric error. At character position 4"},
      {"TS*M$", "Unknown character. At character position 5"},
      {"TS*1.2.3*M", "Error in floating point number. At character position 4"},
      {"TS*log10 M", "Left parenthesis is expected. At character position 10"},
      {"TS*(M+1", "Right parenthesis is expected. At character position 8"},
      {"TS*sin(M)", "Unknown function identifier. At character position 4"},
      {"TS*M 2", "Invalid expression. At character position 6"},
      {"TS*M*()", "Function, number, sign or ( is expected. At character position 7"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ValidationMessage(c.Text), c.Message) << c.Text;
  // Nesting beyond what any stored equation can hold is refused rather than followed.
  const QString deep = QString("(").repeated(70) + "TS*M" + QString(")").repeated(70);
  EXPECT_TRUE(ValidationMessage(deep).startsWith("Operand stack overflow")) << ValidationMessage(deep);
}

TEST(RelayEquation, IeeeVeryInverseCurveGivesTheStandardsTimes) {
  // IEEE C37.112 very inverse: t = TD * (19.61 / (M^2 - 1) + 0.491), worked by hand.
  TRelayEquation equation;
  equation.SetExpression("TS * (19.61 / (M^2 - 1) + 0.491)");
  const struct {
    double TS, M, Seconds;
  } cases[] = {{1, 2, 7.027667}, {1, 5, 1.308083}, {1, 10, 0.689081}, {0.5, 5, 0.654042}};
  for (const auto &c : cases) {
    equation.SetTS(c.TS);
    equation.SetM(c.M);
    EXPECT_NEAR(equation.Evaluate(), c.Seconds, 1e-6) << c.M;
  }
  equation.SetExpression("-M^2 + 2^-1 + log10(100) * 3 - 8 / 4 / 2");
  equation.SetM(3);
  EXPECT_DOUBLE_EQ(equation.Evaluate(), -9 + 0.5 + 6 - 1);
}

TEST(RelayEquation, TimesOverARangeRestoreTheVariables) {
  TRelayEquation equation;
  equation.SetExpression("TS * 0.14 / (M^0.02 - 1)");
  equation.SetTS(7);
  equation.SetM(3);
  // 0.14 / (1.01^0.02 - 1) and 0.14 / (20^0.02 - 1), at a time setting of 0.5.
  EXPECT_NEAR(equation.MaxTimeOverRange(1.01, 20, 0.5), 0.5 * 703.4242, 1e-3);
  EXPECT_NEAR(equation.MinTimeOverRange(1.01, 20, 0.5), 0.5 * 2.267356, 1e-3);
  EXPECT_EQ(equation.TS(), 7);
  EXPECT_EQ(equation.M(), 3);
  EXPECT_EQ(equation.MaxTimeOverRange(5, 2, 1), -1);
  EXPECT_EQ(equation.MinTimeOverRange(5, 2, 1), 9999999);
}

TEST_F(RelayEquationRowTest, EquationIsReadFromTheFirst81BytesOfTheRow) {
  QByteArray field(81, '\0');
  const QByteArray text = "TS * 13.5 / (M - 1)";
  std::copy(text.begin(), text.end(), field.begin());
  SetBlob("EXTRADATA2", field + QByteArray("\x01\x02", 2));
  TRelayEquation equation;
  equation.LoadFromRecord(*Row);
  EXPECT_EQ(equation.Expression(), text);

  SetBlob("EXTRADATA2", QByteArray(90, 'M'));
  EXPECT_EQ(TRelayEquation::ReadEquationFromBlob(*Row), QString(80, 'M'));
}
