#include "foundation/Utils.h"

#include "foundation/MessageBoxes.h"
#include "foundation/NaturalTextKey.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Folders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QCursor>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <limits>
#include <utility>

EQelException::EQelException(const QString &message, qint32 errorNumber)
    : Exception(message + QStringLiteral(". Error #") + QString::number(errorNumber) + QStringLiteral(".")),
      FErrorNumber(errorNumber) {
  KavroMonitor().SendString(Message(), 0);
}

// --- Text ---

QString PadRightBlanks(const QString &text, int width) {
  if (text.length() > width)
    return text;
  return text + QString(width - text.length() + 1, QLatin1Char(' '));
}

namespace {

bool IsDigit09(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Reads a real written with the locale's decimal separator (or "." when sep is ".").
bool ReadReal(const QString &text, QChar sep, double &value) {
  QString t = text.trimmed();
  if (t.isEmpty())
    return false;
  if (sep != QLatin1Char('.')) {
    if (t.contains(QLatin1Char('.')))
      return false;
    t.replace(sep, QLatin1Char('.'));
  }
  bool ok = false;
  value = t.toDouble(&ok);
  return ok;
}

// The length of the leading run of digits with at most one decimal separator.
qsizetype NumericRunLength(QStringView s, QChar sep) {
  qsizetype n = 0;
  bool seenSep = false;
  for (; n < s.length(); ++n) {
    const QChar c = s.at(n);
    if (c == sep && !seenSep)
      seenSep = true;
    else if (!IsDigit09(c))
      break;
  }
  return n;
}

qsizetype TextRunLength(QStringView s) {
  qsizetype n = 0;
  while (n < s.length() && !IsDigit09(s.at(n)))
    ++n;
  return n;
}

int Sign(int v) { return (v > 0) - (v < 0); }

// A run that reads as a number comes before one that does not; two numbers by value, and of
// equal values the one written longer first; two others by the locale's collation. A missing
// run (the text ended, or the other run is a number where this one is not) is an empty one.
int CompareRuns(const TNaturalTextKey::TRun *a, const TNaturalTextKey::TRun *b) {
  const bool aReads = a && a->Reads;
  const bool bReads = b && b->Reads;
  if (aReads && bReads) {
    if (a->Value != b->Value)
      return a->Value > b->Value ? 1 : -1;
    return a->Length == b->Length ? 0 : (a->Length > b->Length ? -1 : 1);
  }
  if (aReads)
    return -1;
  if (bReads)
    return 1;
  const QString empty;
  const QString &ta = a ? a->Folded : empty;
  const QString &tb = b ? b->Folded : empty;
  // Equal texts collate equal; the collation itself is the costly part of a comparison.
  if (ta == tb)
    return 0;
  return Sign(QString::localeAwareCompare(ta, tb));
}

} // namespace

TNaturalTextKey::TNaturalTextKey(const QString &text) {
  const QChar sep = DecimalSeparator();
  QStringView rest(text);
  while (!rest.isEmpty()) {
    TRun run;
    qsizetype n = NumericRunLength(rest, sep);
    run.Numeric = n > 0;
    if (!run.Numeric)
      n = TextRunLength(rest);
    const QString taken = rest.left(n).toString();
    rest = rest.mid(n);
    run.Length = n;
    run.Reads = run.Numeric && ReadReal(taken, sep, run.Value);
    if (!run.Reads)
      run.Folded = taken.toCaseFolded();
    FRuns.push_back(std::move(run));
  }
}

int CompareNaturalTextKeys(const TNaturalTextKey &a, const TNaturalTextKey &b) {
  if (a.FRuns.empty() || b.FRuns.empty())
    return a.FRuns.empty() ? (b.FRuns.empty() ? 0 : -1) : 1;
  for (size_t i = 0;; ++i) {
    const TNaturalTextKey::TRun *ra = i < a.FRuns.size() ? &a.FRuns[i] : nullptr;
    const TNaturalTextKey::TRun *rb = i < b.FRuns.size() ? &b.FRuns[i] : nullptr;
    if (!ra && !rb)
      return 0;
    // Where one text goes on with a number and the other with a text, the number is set
    // against nothing.
    if (ra && rb && ra->Numeric != rb->Numeric)
      (ra->Numeric ? rb : ra) = nullptr;
    if (const int result = CompareRuns(ra, rb))
      return result;
  }
}

int NaturalCompareText(const QString &a, const QString &b) {
  return CompareNaturalTextKeys(TNaturalTextKey(a), TNaturalTextKey(b));
}

QString DoubleQuoteStr(const QString &text) {
  QString quoted;
  quoted.reserve(text.size() + 2);
  AppendDoubleQuoted(quoted, text);
  return quoted;
}

void AppendDoubleQuoted(QString &line, QStringView text) {
  line += QLatin1Char('"');
  for (qsizetype from = 0;;) {
    const qsizetype quote = text.indexOf(QLatin1Char('"'), from);
    if (quote < 0) {
      line += text.sliced(from);
      break;
    }
    line += text.sliced(from, quote + 1 - from);
    line += QLatin1Char('"');
    from = quote + 1;
  }
  line += QLatin1Char('"');
}

QString StripAmpersands(const QString &text) {
  QString result = text;
  return result.remove(QLatin1Char('&'));
}

QString DoubleAmpersands(const QString &text) {
  QString result = text;
  return result.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString BoolToTrueFalse(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// --- Delimited fields ---

namespace {

// Walks the fields; calls visit(start, end) with 0-based bounds until it returns false.
template <typename Visit>
void WalkFields(const QString &text, const QString &delims, QChar quote, Visit visit) {
  const qsizetype len = text.length();
  qsizetype i = 0;
  for (;;) {
    while (i < len && text.at(i) != quote && delims.contains(text.at(i)))
      ++i;
    if (i >= len)
      return;
    const qsizetype start = i;
    bool quoted = false;
    for (; i < len; ++i) {
      const QChar c = text.at(i);
      if (c == quote)
        quoted = !quoted;
      else if (!quoted && delims.contains(c))
        break;
    }
    if (!visit(start, i))
      return;
  }
}

} // namespace

int CountDelimitedFields(const QString &text, const QString &delims, QChar quote) {
  int count = 0;
  WalkFields(text, delims, quote, [&](qsizetype, qsizetype) {
    ++count;
    return true;
  });
  return count;
}

QString GetDelimitedField(int n, const QString &text, const QString &delims, QChar quote) {
  int field = 0;
  QString result;
  if (n < 1)
    return result;
  WalkFields(text, delims, quote, [&](qsizetype start, qsizetype end) {
    if (++field < n)
      return true;
    result = text.mid(start, end - start);
    return false;
  });
  return result;
}

// --- Numbers ---

QChar DecimalSeparator() {
  // Numbers are written by the ten thousand: the locale's point is looked up again only when
  // the default locale is another than at the last call (an XML file sets the C locale).
  thread_local QLocale known = QLocale::c();
  thread_local QChar point = QLatin1Char('.');
  if (const QLocale current; current != known) {
    const QString text = current.decimalPoint();
    point = text.isEmpty() ? QLatin1Char('.') : text.at(0);
    known = current;
  }
  return point;
}

bool FloatsEqual(double X, double Y, double Tol) {
  constexpr double Zero = 1e-32;
  constexpr double NearZero = 1e-6;
  const bool xZero = std::fabs(X) < Zero;
  const bool yZero = std::fabs(Y) < Zero;
  if (xZero)
    return yZero || std::fabs(Y) < NearZero;
  if (yZero)
    return std::fabs(X) < NearZero;
  if (Tol > 0)
    return std::fabs(X - Y) < Tol;
  return std::fabs((X - Y) / X * 100) < 0.0005;
}

bool FloatLessOrEqual(double X, double Y) { return X < Y || FloatsEqual(X, Y, 0); }

bool FloatGreaterOrEqual(double X, double Y) { return X > Y || FloatsEqual(X, Y, 0); }

namespace {

// The most significant digits worked; a double holds 17.
constexpr int MaxSignificantDigits = 40;

// Significant digits in a buffer of their own: formatting a value asks nothing of the heap.
struct TDigits {
  char Text[MaxSignificantDigits + 1];
  int Size = 0;
  int Exponent = 0;
};

// The significant digits of |x| rounded to precision places, halves away from zero, and the
// decimal exponent of the first: 2.5 to one place is "3", exponent 0. The shortest text that
// reads back as x decides the rounding unless it ends in a 5 just past the last place; then x
// itself may lie on the half, which only an exact conversion tells, and Qt's is used.
void SignificantDigits(double x, int precision, TDigits &d) {
  precision = std::clamp(precision, 1, MaxSignificantDigits);
  const double a = std::fabs(x);
  char buf[64];
  const std::to_chars_result shortest = std::isfinite(a) && precision <= 17
                                            ? std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific)
                                            : std::to_chars_result{buf, std::errc::invalid_argument};
  const char *e = shortest.ec == std::errc() ? std::find(buf, shortest.ptr, 'e') : shortest.ptr;
  d.Size = 0;
  if (e != shortest.ptr) {
    for (const char *c = buf; c != e; ++c)
      if (*c != '.')
        d.Text[d.Size++] = *c;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), shortest.ptr, d.Exponent);
  }
  // Padding the shortest text with zeros is only right while the gap between doubles stays
  // below half a unit of the last place kept: not so past 15 places, nor for subnormals.
  const bool padOutOfReach = d.Size <= precision && a != 0 && (precision > 15 || !std::isnormal(a));
  if (e == shortest.ptr || padOutOfReach || (d.Size == precision + 1 && d.Text[d.Size - 1] == '5')) {
    const QString sci = QString::number(a, 'e', precision - 1);
    const qsizetype at = sci.indexOf(QLatin1Char('e'));
    d.Size = 0;
    for (qsizetype i = 0; i < at && d.Size < MaxSignificantDigits; ++i)
      if (i != 1)
        d.Text[d.Size++] = char(sci.at(i).unicode());
    d.Exponent = QStringView(sci).mid(at + 1).toInt();
    return;
  }
  if (d.Size > precision) {
    const bool up = d.Text[precision] >= '5';
    d.Size = precision;
    for (int i = precision - 1; up; --i) {
      if (i < 0) { // all nines: one place more before the point
        std::memmove(d.Text + 1, d.Text, size_t(precision - 1));
        d.Text[0] = '1';
        ++d.Exponent;
        break;
      }
      if (d.Text[i] != '9') {
        ++d.Text[i];
        break;
      }
      d.Text[i] = '0';
    }
  }
  std::fill(d.Text + d.Size, d.Text + precision, '0');
  d.Size = precision;
}

// Up to 15 significant digits of a finite x in general format, as QString::number writes
// them in 'g' format (the exponent written from 1e-05 down and from 1e+<precision> up) or, with
// plainExponent, as "1.5E-7" and "1E20". The text goes to a buffer of 32 characters; returns
// its length.
int GeneralChars(double x, int precision, char exponentLetter, bool plainExponent, char *text) {
  if (x == 0) {
    text[0] = '0';
    return 1;
  }
  // A whole number of at most precision digits is written as its digits: most values the
  // exports meet are such.
  static constexpr double Powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (precision <= 15 && std::fabs(x) < Powers[precision] && std::trunc(x) == x)
    return int(std::to_chars(text, text + 32, static_cast<long long>(x)).ptr - text);
  TDigits d;
  SignificantDigits(x, precision, d);
  int size = precision;
  while (size > 1 && d.Text[size - 1] == '0')
    --size;
  // Sign, at most 15 digits, a point and either 4 leading zeros or an exponent of 3 digits.
  char *out = text;
  if (x < 0)
    *out++ = '-';
  const int exponent = d.Exponent;
  if (exponent >= -4 && exponent < precision) {
    if (exponent < 0) {
      *out++ = '0';
      *out++ = '.';
      out = std::fill_n(out, -exponent - 1, '0');
      out = std::copy_n(d.Text, size, out);
    } else {
      const int whole = exponent + 1;
      out = std::copy_n(d.Text, std::min(size, whole), out);
      if (size > whole) {
        *out++ = '.';
        out = std::copy(d.Text + whole, d.Text + size, out);
      } else {
        out = std::fill_n(out, whole - size, '0');
      }
    }
  } else {
    *out++ = d.Text[0];
    if (size > 1) {
      *out++ = '.';
      out = std::copy(d.Text + 1, d.Text + size, out);
    }
    *out++ = exponentLetter;
    if (plainExponent) {
      out = std::to_chars(out, text + 32, exponent).ptr;
    } else {
      *out++ = exponent < 0 ? '-' : '+';
      const int magnitude = std::abs(exponent);
      if (magnitude < 10)
        *out++ = '0';
      out = std::to_chars(out, text + 32, magnitude).ptr;
    }
  }
  return int(out - text);
}

// Whether GeneralChars writes x as Qt would at the precision.
bool GeneralCharsServe(double x, int precision) { return std::isfinite(x) && precision >= 1 && precision <= 15; }

// Fixed format as the reports have always shown it: the value is first rounded to
// precision significant digits, then to the given decimals with halves away from zero.
// Integer digits beyond the precision are written out rather than turned into an exponent.
// Worked in a character buffer with '.' as the separator: result labels format tens of
// thousands of values at a time, and a label's text stays within the string's own space.
std::string FixedChars(double x, int precision, int decimals) {
  decimals = std::max(decimals, 0);
  TDigits d;
  SignificantDigits(x, precision, d);
  int intDigits = d.Exponent + 1;
  std::string text;
  if (intDigits > precision) {
    text = QString::number(std::fabs(x), 'f', decimals).toStdString();
  } else {
    // The digits kept: a leading carry and the zeros before the first significant digit
    // come on top of them.
    std::string digits;
    digits.reserve(size_t(std::max(intDigits, 0) + decimals + 2 - std::min(intDigits, 0)));
    const int keep = intDigits + decimals;
    if (keep >= 0) {
      digits.assign(d.Text, size_t(std::min(keep, d.Size)));
      if (keep < d.Size && d.Text[keep] >= '5') {
        int i = keep - 1;
        for (; i >= 0 && digits[size_t(i)] == '9'; --i)
          digits[size_t(i)] = '0';
        if (i >= 0) {
          ++digits[size_t(i)];
        } else {
          digits.insert(digits.begin(), '1');
          ++intDigits;
        }
      }
    }
    if (intDigits <= 0) {
      digits.insert(0, size_t(-intDigits), '0');
      intDigits = 0;
    }
    if (digits.size() < size_t(intDigits + decimals))
      digits.resize(size_t(intDigits + decimals), '0');
    if (intDigits == 0)
      text.push_back('0');
    else
      text.append(digits, 0, size_t(intDigits));
    if (decimals > 0) {
      text.push_back('.');
      text.append(digits, size_t(intDigits), size_t(decimals));
    }
  }
  const bool allZero = std::all_of(text.cbegin(), text.cend(), [](char c) { return c == '0' || c == '.'; });
  if (x < 0 && !allZero)
    text.insert(text.begin(), '-');
  return text;
}

QString WithSeparator(const std::string &text, QChar sep) {
  QString out;
  AppendWithSeparator(out, text, sep);
  return out;
}

QString FixedText(double x, int precision, int decimals, QChar sep) {
  return WithSeparator(FixedChars(x, precision, decimals), sep);
}

// General format: the shortest text with at most precision significant digits; an
// exponent, when needed, is written "E" followed by its value ("1E20", "1.5E-7").
QString GeneralText(double x, int precision, QChar sep) {
  if (GeneralCharsServe(x, precision)) {
    char chars[32];
    const int size = GeneralChars(x, precision, 'E', true, chars);
    QString text = QString::fromLatin1(chars, size);
    return sep == QLatin1Char('.') ? text : text.replace(QLatin1Char('.'), sep);
  }
  QString text = QString::number(x, 'g', precision);
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  if (e >= 0) {
    const int exponent = text.mid(e + 1).toInt();
    text = text.left(e) + QLatin1Char('E') + QString::number(exponent);
  }
  return text.replace(QLatin1Char('.'), sep);
}

int MinimumTrimmedLength(double X) {
  if (X < -10)
    return 5;
  if (X < 0)
    return 4;
  if (X < 10)
    return 3;
  if (X < 100)
    return 4;
  if (X < 1000)
    return 5;
  return 6;
}

std::string TrimmedFixedChars(double X, int precision, int decimals) {
  std::string text = FixedChars(X, precision, decimals);
  const size_t sepAt = text.find('.');
  if (sepAt == std::string::npos)
    return text;
  // Eight characters fit the result columns; only decimals are given up for them.
  if (text.size() > std::max<size_t>(8, sepAt))
    text.resize(std::max<size_t>(8, sepAt));
  const size_t minimum = size_t(MinimumTrimmedLength(X));
  while (text.size() > minimum && text.size() > sepAt + 1 && text.back() == '0')
    text.pop_back();
  if (!text.empty() && text.back() == '.')
    text.pop_back();
  return text;
}

} // namespace

QString RealText15(double X, char exponentLetter) {
  constexpr int Precision = 15;
  if (!GeneralCharsServe(X, Precision))
    return exponentLetter == 'E' ? QLocale::c().toString(X, 'G', Precision) : QString::number(X, 'g', Precision);
  char chars[32];
  return QString::fromLatin1(chars, GeneralChars(X, Precision, exponentLetter, false, chars));
}

int RealChars15(double X, char *chars) {
  return GeneralCharsServe(X, 15) ? GeneralChars(X, 15, 'E', false, chars) : 0;
}

void AppendWithSeparator(QString &text, std::string_view chars, QChar sep) {
  const qsizetype at = text.size();
  text.resize(at + qsizetype(chars.size()));
  QChar *out = text.data() + at;
  for (const char c : chars)
    *out++ = c == '.' ? sep : QChar(QLatin1Char(c));
}

std::string RealTrimmedChars(int decimals, double X) {
  if (!std::isfinite(X))
    return "??.!!!";
  if (FloatsEqual(X, MissingRealValue, 0))
    return "##.###";
  if (std::trunc(X) == X) {
    // Below 1e15 the general format of a whole number is its digits.
    if (std::fabs(X) < 1e15) {
      char buf[24];
      return std::string(buf, std::to_chars(buf, buf + sizeof buf, static_cast<long long>(X)).ptr);
    }
    return GeneralText(X, 15, QLatin1Char('.')).toStdString();
  }
  if (std::fabs(X) < 0.0001)
    return "0.0";
  return TrimmedFixedChars(X, 10, decimals);
}

QString FormatRealTrimmed(int decimals, double X, QChar sep) { return WithSeparator(RealTrimmedChars(decimals, X), sep); }

QString FormatRealTrimmed(int decimals, double X) { return FormatRealTrimmed(decimals, X, DecimalSeparator()); }

QString TrimmedFixedText(double X, int precision, int decimals) {
  return WithSeparator(TrimmedFixedChars(X, precision, decimals), DecimalSeparator());
}

QString FloatToGeneral5(double X) { return GeneralText(X, 5, DecimalSeparator()); }

QString FloatToGeneral(double X, int precision) { return GeneralText(X, precision, DecimalSeparator()); }

QString FloatToFixed6(double X) { return FloatToFixed6(X, DecimalSeparator()); }

QString FloatToFixed6(double X, QChar sep) {
  if (!std::isfinite(X))
    return GeneralText(X, 15, sep);
  return FixedText(X, 8, 6, sep);
}

int ScaleToDpi(int pixels, double dpi) {
  if (dpi == 96.0)
    return pixels;
  return static_cast<int>(std::nearbyint(pixels * dpi / 96.0));
}

int ScaleToScreenDpi(int pixels) {
  const QScreen *screen = QGuiApplication::primaryScreen();
  return ScaleToDpi(pixels, screen ? screen->logicalDotsPerInch() : 96.0);
}

// --- Folders, files and the shell ---

QString AddTrailingBackslash(const QString &path) {
  if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
    return path;
  return path + QLatin1Char('/');
}

QString RemoveTrailingBackslash(const QString &path) {
  return path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

void EnsureFolderExists(const QString &folder) {
  if (!QFileInfo(folder).isDir())
    QDir().mkdir(folder);
}

QString GetConfigurationFolder() { return Folders::InstallDataFolder() + QStringLiteral("/Configuration/"); }

qint64 GetFileSizeByName(const QString &path) {
  const QFileInfo info(path);
  const QStringList found = info.dir().entryList({info.fileName()},
                                                 QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  return found.isEmpty() ? 0 : QFileInfo(info.dir().filePath(found.first())).size();
}

QString MakeValidFileName(const QString &text) {
  static const QString AlwaysRefused = QChar(0) + QStringLiteral("\t\n\r \"'*/:?|");
  const bool hasDrive = text.length() >= 2 && text.at(0).isLetter() && text.at(1) == QLatin1Char(':');
  auto refused = [&](QChar c) { return AlwaysRefused.contains(c) || (c == QLatin1Char('\\') && !hasDrive); };
  QString s = text;
  for (qsizetype i = 0; i < s.length(); ++i) {
    if (!refused(s.at(i)))
      continue;
    const bool afterGap = i > 0 && (s.at(i - 1) == QLatin1Char(' ') || s.at(i - 1) == QLatin1Char('*'));
    s[i] = afterGap ? QLatin1Char('*') : QLatin1Char(' ');
  }
  s.remove(QLatin1Char('*'));
  s = s.trimmed();
  return s.isEmpty() ? QStringLiteral("Filename") : s;
}

bool CheckFolderNameLength(const QString &folder) {
  constexpr int MaxFolderLength = 126;
  if (folder.length() <= MaxFolderLength)
    return false;
  MessageBeep();
  ShowInfoMessage(QStringLiteral("The name of the selected folder includes too many characters (%1).\n"
                                 "Databases cannot be stored in or selected from folders that have more than "
                                 "%2 characters.\nPlease select another.")
                      .arg(folder.length())
                      .arg(MaxFolderLength));
  return true;
}

namespace {

// No program took the file: the user learns where it is and may have its folder opened. No
// program for a folder leaves the user with its name.
void NoProgramOpened(const QString &path) {
  if (QFileInfo(path).isDir()) {
    ShowInfoMessage(
        QStringLiteral("No program on this computer opened the folder %1.").arg(DoubleQuoteStr(QDir::cleanPath(path))));
    return;
  }
  const QString folder = QFileInfo(path).absolutePath();
  if (ConfirmYesNo(QStringLiteral("No program on this computer opened %1.\n\nThe file is in the folder %2.\n\n"
                                  "Would you like to open that folder?")
                       .arg(DoubleQuoteStr(path), DoubleQuoteStr(folder))))
    ShowInExplorer(folder, false);
}

constexpr int OpenerStartMs = 5000;

// What the opener said on its error output, on one line, to go with the box.
QString OpenerComplaint(QProcess &opener) {
  const QString said = QString::fromLocal8Bit(opener.readAllStandardError()).trimmed();
  return said.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + said.section(QLatin1Char('\n'), 0, 0);
}

// The desktop's opener is watched to its end: it exits with a failure of its own when there is
// no browser, or no program for the kind of file, and that failure is said. It runs the program
// it starts as its child, so it is left running, never waited for.
bool OpenWithDesktopOpener(const QUrl &url) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty() || !QCoreApplication::instance())
    return QDesktopServices::openUrl(url);
  auto *process = new QProcess(QCoreApplication::instance());
  process->setProgram(opener);
  process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
  process->setStandardOutputFile(QProcess::nullDevice());
  const QString shown = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toDisplayString();
  QObject::connect(process, &QProcess::finished, process, [process, shown, url](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    // An opener still running when the program ends is stopped with it: nobody is left to tell.
    if (QCoreApplication::closingDown() || (status == QProcess::NormalExit && code == 0))
      return;
    // A file or folder of this computer: the user learns where it is and may open its folder.
    if (url.isLocalFile())
      NoProgramOpened(url.toLocalFile());
    else
      ShowInfoMessage(QStringLiteral("Sorry. The desktop could not open %1.").arg(DoubleQuoteStr(shown)) +
                      OpenerComplaint(*process));
  });
  process->start();
  if (process->waitForStarted(OpenerStartMs))
    return true;
  delete process;
  return false;
}

class TDesktopShell : public TShellService {
public:
  bool StartProgram(const QString &program, const QStringList &arguments, const QString &folder) override {
    return QProcess::startDetached(program, arguments, folder);
  }
  bool OpenUrl(const QUrl &url) override { return OpenWithDesktopOpener(url); }
};

TShellService *&CurrentShell() {
  static TShellService *current = nullptr;
  return current;
}


} // namespace

TShellService &ShellService() {
  static TDesktopShell desktop;
  TShellService *service = CurrentShell();
  return service ? *service : desktop;
}

TShellService *SetShellService(TShellService *service) { return std::exchange(CurrentShell(), service); }

void StartApplication(const QString &program, const QString &parameters, const QString &folder) {
  if (!QFileInfo::exists(program)) {
    ShowInfoMessage(QStringLiteral("The application does not exist: ") + DoubleQuoteStr(program) +
                    QLatin1Char('.'));
    return;
  }
  // The parameters are one argument, as they were one quoted argument on a command line.
  QStringList arguments;
  if (!parameters.trimmed().isEmpty())
    arguments << parameters.trimmed();
  bool started = false;
  {
    TWaitCursor wait;
    started = ShellService().StartProgram(program, arguments, folder.trimmed());
  }
  if (!started)
    ShowInfoMessage(QStringLiteral("Sorry. Unable to start application ") + DoubleQuoteStr(program) +
                    QLatin1Char('.'));
}

namespace {
// A program without a window system (a command-line run) has no cursor to change.
bool UtilsHasCursor() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }
} // namespace

TWaitCursor::TWaitCursor() {
  if (UtilsHasCursor())
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
TWaitCursor::~TWaitCursor() {
  if (UtilsHasCursor())
    QGuiApplication::restoreOverrideCursor();
}

void OpenWithAssociatedApp(const QString &fileName) {
  if (fileName.isEmpty())
    return;
  if (!QFileInfo::exists(fileName)) {
    ShowInfoMessage(QStringLiteral("The file does not exist: ") + DoubleQuoteStr(fileName) + QLatin1Char('.'));
    return;
  }
  bool opened = false;
  {
    TWaitCursor wait;
    opened = ShellService().OpenUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
  }
  if (!opened)
    ShowInfoMessage(QStringLiteral("Sorry. Unable to start application associated with ") +
                    DoubleQuoteStr(fileName) + QLatin1Char('.'));
}

void ShowInExplorer(const QString &path, bool select) {
  const QString target = QFileInfo(path).suffix().isEmpty() ? AddTrailingBackslash(path) : path;
  const QString folder = target.endsWith(QLatin1Char('/')) ? target : QFileInfo(target).path();
  ShellService().OpenUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
}

void OpenUrlInBrowser(const QString &url) {
  const QUrl address(url);
  if (!address.isValid() || !ShellService().OpenUrl(address))
    ShowInfoMessage(QStringLiteral("Sorry. Unable to launch your Web browser."));
}

void OpenMailToSupport(const QString &subject, const QString &address) {
  QUrl mail;
  mail.setScheme(QStringLiteral("mailto"));
  mail.setPath(address);
  mail.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)) +
                QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Dear Software Support"))));
  if (!ShellService().OpenUrl(mail))
    ShowInfoMessage(QStringLiteral("Sorry. Unable to launch your e-mail application."));
}

bool HasCommandLineSwitch(const QString &name, const QStringList &parameters) {
  for (const QString &p : parameters)
    if (p.compare(QLatin1Char('/') + name, Qt::CaseInsensitive) == 0 ||
        p.compare(QLatin1Char('-') + name, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

bool HasCommandLineSwitch(const QString &name) {
  return HasCommandLineSwitch(name, QCoreApplication::arguments().mid(1));
}

bool IsEmailWordValid(const QString &text) {
  for (const QChar c : text) {
    const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                    (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || IsDigit09(c) ||
                    c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_');
    if (!ok)
      return false;
  }
  return true;
}

bool IsValidEmailAddress(const QString &text) {
  const QString t = text.trimmed();
  if (t.isEmpty())
    return true;
  const qsizetype at = t.indexOf(QLatin1Char('@'));
  if (at < 0)
    return false;
  const QString local = t.left(at).trimmed();
  const QString domain = t.mid(at + 1).trimmed();
  if (local.isEmpty() || domain.length() <= 4)
    return false;
  const qsizetype dot = domain.indexOf(QLatin1Char('.'));
  if (dot < 0 || domain.length() - dot - 1 < 2)
    return false;
  return IsEmailWordValid(local) && IsEmailWordValid(domain);
}

// --- Windows and controls ---

TTaskbarInfo TaskbarInfoFromScreen(const QRect &screen, const QRect &available) {
  struct TEdge {
    int Size;
    TTaskbarPosition Position;
    QRect Rect;
  };
  const TEdge edges[] = {
      {available.left() - screen.left(), tpLeft,
       QRect(screen.left(), screen.top(), available.left() - screen.left(), screen.height())},
      {available.top() - screen.top(), tpTop,
       QRect(screen.left(), screen.top(), screen.width(), available.top() - screen.top())},
      {screen.right() - available.right(), tpRight,
       QRect(available.right() + 1, screen.top(), screen.right() - available.right(), screen.height())},
      {screen.bottom() - available.bottom(), tpBottom,
       QRect(screen.left(), available.bottom() + 1, screen.width(), screen.bottom() - available.bottom())},
  };
  TTaskbarInfo info;
  int largest = 0;
  for (const TEdge &edge : edges)
    if (edge.Size > largest) {
      largest = edge.Size;
      info.Position = edge.Position;
      info.Rect = edge.Rect;
    }
  return info;
}

void ReadTaskbarInfo(TTaskbarInfo &info) {
  const QScreen *screen = QGuiApplication::primaryScreen();
  info = screen ? TaskbarInfoFromScreen(screen->geometry(), screen->availableGeometry()) : TTaskbarInfo{};
}
