#include "protection/models/core/RelayEquation.h"

#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

#include <QByteArray>
#include <array>
#include <cmath>

namespace {

constexpr int EquationMaxStack = 128;
constexpr int EquationMaxNesting = 64;

using TOp = TRelayEquation::TOp;
using TOpCode = TRelayEquation::TOpCode;

// Recursive descent over the text, writing the operations in postfix order:
//   expression = term { ("+" | "-") term }
//   term       = unary { ("*" | "/") unary }
//   unary      = ("+" | "-") unary | power
//   power      = primary [ "^" unary ]
//   primary    = number | "M" | "TS" | "log10" "(" expression ")" | "(" expression ")"
class RelayEquationParser {
public:
  explicit RelayEquationParser(const QString &text) : FText(text) {}

  std::vector<TOp> Parse(int &stackDepth) {
    SkipBlanks();
    Expression(0);
    SkipBlanks();
    if (FPos < FText.size())
      Fail(IsTokenStart(FText.at(FPos)) ? TExpressionErrorKind::InvalidExpression
                                        : TExpressionErrorKind::UnknownCharacter);
    stackDepth = FMaxDepth;
    return std::move(FProgram);
  }

private:
  [[noreturn]] void Fail(TExpressionErrorKind kind) const { throw EExpression(kind, int(FPos) + 1); }
  [[noreturn]] void FailAt(TExpressionErrorKind kind, qsizetype at) const { throw EExpression(kind, int(at) + 1); }

  static bool IsTokenStart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || QStringLiteral("+-*/^()").contains(c);
  }

  void SkipBlanks() {
    while (FPos < FText.size() && FText.at(FPos).isSpace())
      ++FPos;
  }

  bool Accept(QChar c) {
    SkipBlanks();
    if (FPos < FText.size() && FText.at(FPos) == c) {
      ++FPos;
      return true;
    }
    return false;
  }

  void Emit(TOpCode code, qsizetype at, double value = 0) {
    FProgram.push_back({code, int(at) + 1, value});
    const bool pushes = code == TOpCode::Number || code == TOpCode::M || code == TOpCode::TS;
    const bool pops = code == TOpCode::Add || code == TOpCode::Subtract || code == TOpCode::Multiply ||
                      code == TOpCode::Divide || code == TOpCode::Power;
    FDepth += pushes ? 1 : (pops ? -1 : 0);
    if (FDepth > EquationMaxStack)
      FailAt(TExpressionErrorKind::OperandStackOverflow, at);
    FMaxDepth = std::max(FMaxDepth, FDepth);
  }

  void Expression(int nesting) {
    if (nesting > EquationMaxNesting)
      Fail(TExpressionErrorKind::OperandStackOverflow);
    Term(nesting);
    for (;;) {
      SkipBlanks();
      const qsizetype at = FPos;
      if (Accept(u'+')) {
        Term(nesting);
        Emit(TOpCode::Add, at);
      } else if (Accept(u'-')) {
        Term(nesting);
        Emit(TOpCode::Subtract, at);
      } else {
        return;
      }
    }
  }

  void Term(int nesting) {
    Unary(nesting);
    for (;;) {
      SkipBlanks();
      const qsizetype at = FPos;
      if (Accept(u'*')) {
        Unary(nesting);
        Emit(TOpCode::Multiply, at);
      } else if (Accept(u'/')) {
        Unary(nesting);
        Emit(TOpCode::Divide, at);
      } else {
        return;
      }
    }
  }

  void Unary(int nesting) {
    if (nesting > EquationMaxNesting)
      Fail(TExpressionErrorKind::OperandStackOverflow);
    SkipBlanks();
    const qsizetype at = FPos;
    if (Accept(u'-')) {
      Unary(nesting + 1);
      Emit(TOpCode::Negate, at);
      return;
    }
    if (Accept(u'+')) {
      Unary(nesting + 1);
      return;
    }
    Power(nesting);
  }

  void Power(int nesting) {
    Primary(nesting);
    SkipBlanks();
    const qsizetype at = FPos;
    if (Accept(u'^')) {
      Unary(nesting + 1);
      Emit(TOpCode::Power, at);
    }
  }

  void Primary(int nesting) {
    SkipBlanks();
    if (FPos >= FText.size())
      Fail(TExpressionErrorKind::OperandExpected);
    const QChar c = FText.at(FPos);
    if (c.isDigit() || c == u'.') {
      Number();
    } else if (c.isLetter() || c == u'_') {
      Identifier(nesting);
    } else if (c == u'(') {
      ++FPos;
      Expression(nesting + 1);
      if (!Accept(u')'))
        Fail(TExpressionErrorKind::RightParenthesisExpected);
    } else {
      Fail(IsTokenStart(c) ? TExpressionErrorKind::OperandExpected : TExpressionErrorKind::UnknownCharacter);
    }
  }

  void Number() {
    const qsizetype start = FPos;
    while (FPos < FText.size() && (FText.at(FPos).isDigit() || FText.at(FPos) == u'.'))
      ++FPos;
    if (FPos < FText.size() && (FText.at(FPos) == u'e' || FText.at(FPos) == u'E')) {
      ++FPos;
      if (FPos < FText.size() && (FText.at(FPos) == u'+' || FText.at(FPos) == u'-'))
        ++FPos;
      while (FPos < FText.size() && FText.at(FPos).isDigit())
        ++FPos;
    }
    bool ok = false;
    const double value = FText.mid(start, FPos - start).toDouble(&ok);
    if (!ok || !std::isfinite(value))
      FailAt(TExpressionErrorKind::FloatingPointNumber, start);
    Emit(TOpCode::Number, start, value);
  }

  void Identifier(int nesting) {
    const qsizetype start = FPos;
    while (FPos < FText.size() && (FText.at(FPos).isLetterOrNumber() || FText.at(FPos) == u'_'))
      ++FPos;
    const QString name = FText.mid(start, FPos - start).toUpper();
    if (name == QLatin1String("M")) {
      Emit(TOpCode::M, start);
    } else if (name == QLatin1String("TS")) {
      Emit(TOpCode::TS, start);
    } else if (name == QLatin1String("LOG10")) {
      if (!Accept(u'('))
        Fail(TExpressionErrorKind::LeftParenthesisExpected);
      Expression(nesting + 1);
      if (!Accept(u')'))
        Fail(TExpressionErrorKind::RightParenthesisExpected);
      Emit(TOpCode::Log10, start);
    } else {
      FailAt(TExpressionErrorKind::UnknownFunction, start);
    }
  }

  const QString &FText;
  qsizetype FPos = 0;
  std::vector<TOp> FProgram;
  int FDepth = 0;
  int FMaxDepth = 0;
};

double EquationPop(std::array<double, EquationMaxStack> &stack, int &top) { return stack[size_t(--top)]; }

} // namespace

// --- EExpression ---

QString EExpression::KindText(TExpressionErrorKind kind) {
  static const char *const texts[] = {"Error in floating point number",
                                      "Unknown character",
                                      "Function, number, sign or ( is expected",
                                      "Numeric error",
                                      "Invalid expression",
                                      "Operand stack overflow",
                                      "Unknown function identifier",
                                      "Left parenthesis is expected",
                                      "Right parenthesis is expected",
                                      "Comma is expected",
                                      "Duplicate identifier"};
  return QString::fromLatin1(texts[int(kind)]);
}

EExpression::EExpression(TExpressionErrorKind kind, int position)
    : Exception(KindText(kind) + QStringLiteral(". At character position %1").arg(position)), FKind(kind),
      FPosition(position) {}

// --- TRelayEquation ---

TRelayEquation::TRelayEquation() = default;

TRelayEquation::~TRelayEquation() = default;

void TRelayEquation::SetExpression(const QString &text) {
  FExpression = text;
  FProgram.clear();
  FParsed = false;
  try {
    FProgram = RelayEquationParser(text).Parse(FStackDepth);
    FParsed = true;
  } catch (const EExpression &e) {
    FParseError = e.Kind();
    FParseErrorPosition = e.Position();
  }
}

double TRelayEquation::Evaluate() const {
  if (!FParsed)
    throw EExpression(FParseError, FParseErrorPosition);
  std::array<double, EquationMaxStack> stack;
  int top = 0;
  for (const TOp &op : FProgram) {
    double r = 0;
    switch (op.Code) {
    case TOpCode::Number:
      r = op.Value;
      break;
    case TOpCode::M:
      r = FM;
      break;
    case TOpCode::TS:
      r = FTS;
      break;
    case TOpCode::Negate:
      r = -EquationPop(stack, top);
      break;
    case TOpCode::Log10:
      r = std::log10(EquationPop(stack, top));
      break;
    default: {
      const double b = EquationPop(stack, top);
      const double a = EquationPop(stack, top);
      switch (op.Code) {
      case TOpCode::Add:
        r = a + b;
        break;
      case TOpCode::Subtract:
        r = a - b;
        break;
      case TOpCode::Multiply:
        r = a * b;
        break;
      case TOpCode::Divide:
        r = a / b;
        break;
      default:
        r = std::pow(a, b);
        break;
      }
    }
    }
    if (!std::isfinite(r))
      throw EExpression(TExpressionErrorKind::NumericError, op.Position);
    stack[size_t(top++)] = r;
  }
  return stack[0];
}

QString TRelayEquation::ReadEquationFromBlob(TDataSet &row) {
  QByteArray bytes = row.FieldByName(QStringLiteral("EXTRADATA2")).ReadBlob(0, BlobSize);
  const qsizetype zero = bytes.indexOf('\0');
  if (zero >= 0)
    bytes.truncate(zero);
  return QString::fromLatin1(bytes.left(MaxLength));
}

void TRelayEquation::LoadFromRecord(TDataSet &row) { SetExpression(ReadEquationFromBlob(row)); }

void TRelayEquation::Validate(double minMultiple, double maxMultiple) {
  const QString upper = FExpression.toUpper();
  if (!upper.contains(QLatin1String("TS")))
    throw ERelayEquationError(QStringLiteral("Expression does not contain the Time Setting symbol \"TS\"."));
  if (!upper.contains(QLatin1Char('M')))
    throw ERelayEquationError(QStringLiteral("Expression does not contain the Multiple of Setting symbol \"M\"."));
  const struct {
    double Multiple;
    const char *End;
  } ends[] = {{minMultiple, "minimum"}, {maxMultiple, "maximum"}};
  FTS = 1;
  for (const auto &end : ends) {
    FM = end.Multiple;
    double t = 0;
    try {
      t = Evaluate();
    } catch (const EExpression &e) {
      if (FExpression.trimmed().isEmpty())
        throw ERelayEquationError(QStringLiteral("Expression is empty"));
      throw ERelayEquationError(e.Message());
    }
    if (t < 0)
      throw ERelayEquationError(QStringLiteral("Expression results in negative time at the %1 Multiple of Setting: ")
                                    .arg(QLatin1String(end.End)) +
                                QString::number(t, 'g', 15));
  }
}

double TRelayEquation::OverRange(double low, double high, double timeSetting, bool largest) {
  const double savedM = FM;
  const double savedTS = FTS;
  FTS = timeSetting;
  const float step = float((high - low) / 100);
  double result = largest ? -1 : 9999999;
  try {
    for (int k = 0;; ++k) {
      const double m = low + double(step) * k;
      if (m > high || (k > 0 && !(step > 0)))
        break;
      FM = m;
      const double t = Evaluate();
      result = largest ? std::max(result, t) : std::min(result, t);
    }
  } catch (...) {
    FM = savedM;
    FTS = savedTS;
    throw;
  }
  FM = savedM;
  FTS = savedTS;
  return result;
}

double TRelayEquation::MaxTimeOverRange(double low, double high, double timeSetting) {
  return OverRange(low, high, timeSetting, true);
}

double TRelayEquation::MinTimeOverRange(double low, double high, double timeSetting) {
  return OverRange(low, high, timeSetting, false);
}
