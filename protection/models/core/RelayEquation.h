#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <vector>

class TDataSet;

// The kinds of failure the expression evaluator reports, each with the position of the
// character at which it was found.
enum class TExpressionErrorKind {
  FloatingPointNumber,
  UnknownCharacter,
  OperandExpected,
  NumericError,
  InvalidExpression,
  OperandStackOverflow,
  UnknownFunction,
  LeftParenthesisExpected,
  RightParenthesisExpected,
  CommaExpected,
  DuplicateIdentifier,
};

// The evaluator's own failure: a text it cannot parse, or a result that is not a finite number.
class EExpression : public Exception {
public:
  EExpression(TExpressionErrorKind kind, int position);
  TExpressionErrorKind Kind() const { return FKind; }
  // 1-based; one past the end when the text ended too soon.
  int Position() const { return FPosition; }
  static QString KindText(TExpressionErrorKind kind);

private:
  TExpressionErrorKind FKind;
  int FPosition;
};

KAVRO_EXCEPTION(ERelayEquationError, Exception)

// The operating-time equation of a user-defined relay curve: numbers, the time setting "TS",
// the multiple of setting "M", the function "log10", + - * / ^ (power) and parentheses.
// The text is parsed once when set; each evaluation runs the parsed form. Equations arrive
// in library files from other parties, so the evaluator only computes: it calls nothing else.
class TRelayEquation {
public:
  static constexpr int MaxLength = 80;
  static constexpr int BlobSize = MaxLength + 1;

  TRelayEquation();
  ~TRelayEquation();

  const QString &Expression() const { return FExpression; }
  void SetExpression(const QString &text);
  double M() const { return FM; }
  void SetM(double value) { FM = value; }
  double TS() const { return FTS; }
  void SetTS(double value) { FTS = value; }

  // Raises EExpression for a text that did not parse or a result that is not finite.
  double Evaluate() const;

  void LoadFromRecord(TDataSet &row);
  // The text of the first 81 bytes of EXTRADATA2, up to the first zero byte.
  static QString ReadEquationFromBlob(TDataSet &row);
  // Raises ERelayEquationError when the text lacks its symbols, does not evaluate or gives a
  // negative time at either end of the range. TS and M are left as the checks set them.
  void Validate(double minMultiple, double maxMultiple);
  double MaxTimeOverRange(double low, double high, double timeSetting);
  double MinTimeOverRange(double low, double high, double timeSetting);

  enum class TOpCode : unsigned char { Number, M, TS, Add, Subtract, Multiply, Divide, Power, Negate, Log10 };
  struct TOp {
    TOpCode Code;
    int Position;
    double Value;
  };

private:
  double OverRange(double low, double high, double timeSetting, bool largest);

  QString FExpression;
  double FM = 0;
  double FTS = 0;
  std::vector<TOp> FProgram;
  int FStackDepth = 0;
  bool FParsed = false;
  TExpressionErrorKind FParseError = TExpressionErrorKind::InvalidExpression;
  int FParseErrorPosition = 0;
};
