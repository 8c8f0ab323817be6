#include "foundation/Utils.h"

#include "foundation/MessageBoxes.h"
#include "foundation/NaturalTextKey.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/ScopedCLocale.h"
#include "office/foundation/KavroMonitor.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <bit>
#include <iomanip>
#include <cmath>
#include <limits>
#include <random>

namespace {

// The display routines follow the locale's decimal separator; these tests read ".".
class UtilsTest : public ::testing::Test {
  TScopedCLocale FLocale;
};

class RecordedShell : public TShellService {
public:
  RecordedShell() : FPrevious(SetShellService(this)) {}
  ~RecordedShell() override { SetShellService(FPrevious); }
  bool StartProgram(const QString &program, const QStringList &arguments, const QString &folder) override {
    Program = program;
    Arguments = arguments;
    Folder = folder;
    return Succeed;
  }
  bool OpenUrl(const QUrl &url) override {
    Urls.push_back(url);
    return Succeed;
  }
  bool Succeed = true;
  QString Program, Folder;
  QStringList Arguments;
  std::vector<QUrl> Urls;

private:
  TShellService *FPrevious;
};

int Sign(int v) { return (v > 0) - (v < 0); }

} // namespace

TEST_F(UtilsTest, NaturalOrder) {
  const struct {
    const char *A, *B;
    int Expected;
  } cases[] = {
      {"Bus 2", "Bus 10", -1},
      {"Bus 10", "Bus 9", 1},
      {"A1", "A01", 1},   // equal values: the longer run first
      {"A01", "A1", -1},
      {"", "", 0},
      {"", "a", -1},
      {"a", "", 1},
      {"1x", "x", -1},    // a number before a text
      {"x", "1x", 1},
      {"bus 2", "BUS 2", 0},
      {"Line 1.5", "Line 1.25", 1},
      {"T2b", "T2a", 1},
      {"Load", "Loads", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.A) + " vs " + c.B);
    EXPECT_EQ(Sign(NaturalCompareText(c.A, c.B)), c.Expected);
  }
}

TEST_F(UtilsTest, NaturalOrderSortsNamesAsRead) {
  QStringList names{"Bus 10", "Bus 1", "bus 2", "Bus 02", "Feeder", "Bus 9a", "Bus 9"};
  std::sort(names.begin(), names.end(),
            [](const QString &a, const QString &b) { return NaturalCompareText(a, b) < 0; });
  EXPECT_EQ(names, (QStringList{"Bus 1", "Bus 02", "bus 2", "Bus 9", "Bus 9a", "Bus 10", "Feeder"}));
}

// Names sorted by keys made once come out in the order the comparison of the texts gives:
// runs of digits by value, leading zeros (the longer of equal values first), case, spaces
// and decimal numbers, whatever order the names arrive in. A number comes before a text,
// even before the end of a name: "Bus2" before "Bus".
TEST_F(UtilsTest, NaturalKeysSortTrickyNamesAsTheComparisonOrdersThem) {
  const QStringList expected{"",       "00",     "0",       "01",      "1",        "1.25",    "1.5",
                             "2",      "10",     "10a",     " Bus 3",  "Bus2",     "Bus",     "BUS 001",
                             "Bus 01", "bus 1",  "Bus 2",   "Bus 9",   "Bus 9a",   "Bus 10",  "Bus 10 A",
                             "Bus 10a", "Bus 10.5", "Feeder"};
  for (int i = 0; i < expected.size(); ++i)
    for (int j = 0; j < expected.size(); ++j) {
      SCOPED_TRACE((expected[i] + " vs " + expected[j]).toStdString());
      EXPECT_EQ(Sign(NaturalCompareText(expected[i], expected[j])), Sign(i - j));
    }
  std::mt19937 shuffle(7);
  for (int round = 0; round < 5; ++round) {
    QStringList names = expected;
    std::shuffle(names.begin(), names.end(), shuffle);
    std::vector<std::pair<TNaturalTextKey, QString>> keyed;
    for (const QString &name : names)
      keyed.emplace_back(TNaturalTextKey(name), name);
    std::sort(keyed.begin(), keyed.end(),
              [](const auto &a, const auto &b) { return CompareNaturalTextKeys(a.first, b.first) < 0; });
    QStringList sorted;
    for (const auto &[key, name] : keyed)
      sorted << name;
    EXPECT_EQ(sorted, expected);
  }
}

// With a comma for decimals, "1,5" is one and a half and "1.5" two numbers apart.
TEST_F(UtilsTest, NaturalOrderReadsTheLocaleSeparator) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(Sign(NaturalCompareText("L 1,5", "L 1,25")), 1);
  EXPECT_EQ(Sign(NaturalCompareText("L 1.5", "L 1.25")), -1); // 5 against 25
  EXPECT_EQ(Sign(CompareNaturalTextKeys(TNaturalTextKey("L 1,5"), TNaturalTextKey("L 1,25"))), 1);
}

TEST_F(UtilsTest, FloatsEqualTolerances) {
  const struct {
    double X, Y, Tol;
    bool Equal;
  } cases[] = {
      {100, 100.0004, 0, true}, // 0.0004 percent
      {100, 100.0006, 0, false},
      {0, 5e-7, 0, true},
      {0, 2e-6, 0, false},
      {5e-7, 0, 0, true},
      {1e-33, 0, 0, true},
      {1e-33, 1e-40, 0, true},
      {1, 1.2, 0.5, true},
      {1, 1.6, 0.5, false},
      {1, 1.01, 0, false},
      {-7031987, -7031987.01, 0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << " " << c.Y << " " << c.Tol);
    EXPECT_EQ(FloatsEqual(c.X, c.Y, c.Tol), c.Equal);
  }
  EXPECT_TRUE(FloatLessOrEqual(100.0004, 100));
  EXPECT_FALSE(FloatLessOrEqual(101, 100));
  EXPECT_TRUE(FloatGreaterOrEqual(100, 100.0004));
  EXPECT_FALSE(FloatGreaterOrEqual(99, 100));
}

TEST_F(UtilsTest, FormatRealTrimmed) {
  const struct {
    int Decimals;
    double X;
    const char *Text;
  } cases[] = {
      {2, 5.10, "5.1"},
      {2, 5.001, "5.0"},
      {2, 2.0, "2"},
      {2, -40.0, "-40"},
      {2, 0.00001, "0.0"},
      {2, -7031987, "##.###"},
      {3, 123456.789, "123456.7"},
      {3, 1.2344, "1.234"},
      {2, -5.5, "-5.5"},
      {2, 10.001, "10.0"},
      {2, 100.001, "100.0"},
      {2, 1000.001, "1000.0"},
      {2, -20.001, "-20.0"},
      {2, -5.001, "-5.0"},
      // Integer digits are never given up for the column width.
      {1, 123456789.5, "123456789"},
      {2, 12345678.25, "12345678"},
      {2, 1234567.25, "1234567"},
      {2, 123456701.25, "123456701"},
      {2, 12345678901.5, "12345678901"},
      {2, std::numeric_limits<double>::quiet_NaN(), "??.!!!"},
      // Rounded to ten significant digits first: the nines carry into a new leading digit.
      {3, 9.99999999999, "10"},
      {3, 0.99999999999, "1.0"},
      {3, -99.9999999999, "-100"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Decimals << " " << c.X);
    EXPECT_EQ(FormatRealTrimmed(c.Decimals, c.X), QString(c.Text));
  }
}

TEST_F(UtilsTest, FormatRealTrimmedFollowsTheLocaleSeparator) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(FormatRealTrimmed(2, 5.10), "5,1");
  EXPECT_EQ(FormatRealTrimmed(2, -7031987), "##,###");
  EXPECT_EQ(FloatToGeneral5(2.5), "2,5");
  // The separator follows each change of the default locale, back and forth.
  for (const auto &[locale, point] : {std::pair{QLocale::c(), '.'}, std::pair{QLocale(QLocale::French, QLocale::France), ','},
                                      std::pair{QLocale(QLocale::English, QLocale::UnitedStates), '.'},
                                      std::pair{QLocale(QLocale::German, QLocale::Germany), ','}}) {
    QLocale::setDefault(locale);
    EXPECT_EQ(DecimalSeparator(), QLatin1Char(point)) << qPrintable(locale.name());
    EXPECT_EQ(FloatToGeneral5(2.5), QStringLiteral("2") + QLatin1Char(point) + QStringLiteral("5"));
  }
}

TEST_F(UtilsTest, GeneralAndFixedTexts) {
  EXPECT_EQ(FloatToFixed6(3.14159265), "3.141593");
  EXPECT_EQ(FloatToFixed6(-0.5), "-0.500000");
  // Exact halves at the last significant place round away from zero: 10 + 1/128 to eight
  // places, 3 + 9/64 to six.
  EXPECT_EQ(FloatToFixed6(10.0078125), "10.007813");
  EXPECT_EQ(FloatToFixed6(-10.0078125), "-10.007813");
  EXPECT_EQ(TrimmedFixedText(3.140625, 6, 5), "3.14063");
}

// A wide sweep of doubles for the general formats: integers, tenths, every power of ten
// with its neighbours, exact halves at the 15th place, subnormals, random values from a fixed
// seed, and the negatives of them all.
static std::vector<double> GeneralFormatSweep() {
  std::vector<double> values = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::epsilon()};
  for (int i = -100000; i <= 100000; i += 7)
    values.push_back(i);
  for (int i = 0; i <= 20000; ++i)
    values.push_back(i * 0.1);
  // Around the switches to an exponent and at every power of ten, a few doubles either side.
  for (int p = -325; p <= 308; ++p) {
    const double power = std::pow(10.0, p);
    double below = power, above = power;
    for (int k = 0; k < 4; ++k) {
      values.insert(values.end(), {below, above, power * 0.5, power * 9.99999999999999, power * 9.999999999999995});
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, HUGE_VAL);
    }
  }
  // Whole numbers with as many digits as the precision and one more: 10^p - 1, 10^p, 10^p + 1.
  for (double power = 1; power <= 1e17; power *= 10)
    values.insert(values.end(), {power - 1, power + 1, power * 3 + 7});
  // Exact halves at the 15th place, and the doubles either side of them: 16 significant
  // digits ending in 5, from 16-digit integers (...5) to 12 whole digits and 2^-4 (...0625).
  for (int fraction = 0; fraction <= 4; ++fraction)
    for (double start = std::pow(10.0, 15 - std::max(fraction, 1)), whole = start + 3; whole < start + 400; whole += 37)
      for (int odd = 1; odd < (1 << fraction) || odd == 1; odd += 2) {
        const double half = fraction == 0 ? whole * 10 + 5 : whole + std::ldexp(odd, -fraction);
        values.insert(values.end(), {half, std::nextafter(half, 0.0), std::nextafter(half, HUGE_VAL)});
      }
  // Subnormals.
  for (double d = std::numeric_limits<double>::denorm_min(); d < std::numeric_limits<double>::min(); d *= 3.7)
    values.push_back(d);
  std::mt19937_64 random(139);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-320, 305);
  for (int i = 0; i < 100000; ++i) {
    values.push_back(std::bit_cast<double>(random())); // any bit pattern, NaNs included
    values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // Typed values: a few significant digits, the shortest text well inside 15 places.
    values.push_back(std::round(mantissa(random) * 1e4) / std::pow(10.0, exponent(random) % 12));
  }
  const size_t count = values.size();
  for (size_t i = 0; i < count; ++i)
    values.push_back(-values[i]);
  return values;
}

// The exports' reals. Worked by hand: exact halves at the 15th place (2^-1 past a 15-digit
// integer, 2^-n past a 16-digit one) round away from zero, where printf rounds to even.
TEST_F(UtilsTest, RealText15Form) {
  const struct {
    double X;
    const char *Text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-0.000015, "-1.5E-05"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {999999999999999.5, "1E+15"},
      {100000000000000.5, "100000000000001"},
      {100000000000002.5, "100000000000003"},
      {1234567890123445.0, "1.23456789012345E+15"},
      {1.5e300, "1.5E+300"},
      {1.0 / 3.0, "0.333333333333333"},
      {std::ldexp(1.0, -1074), "4.94065645841247E-324"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.X);
    EXPECT_EQ(RealText15(c.X), QString(c.Text));
  }
  EXPECT_EQ(RealText15(1e20, 'e'), "1e+20");
}

// Every value of the sweep is written as Qt writes it: the C locale's 'G' (and
// QString::number's 'g') at 15 significant digits.
TEST_F(UtilsTest, RealText15MatchesQtGeneralFormat) {
  int mismatches = 0;
  for (const double x : GeneralFormatSweep()) {
    const QString expected = QLocale::c().toString(x, 'G', 15);
    const QString lower = QString::number(x, 'g', 15);
    if (RealText15(x) != expected || RealText15(x, 'e') != lower) {
      ADD_FAILURE() << "value " << std::setprecision(17) << x << ": " << RealText15(x).toStdString() << " against "
                    << expected.toStdString();
      if (++mismatches == 20)
        break;
    }
  }
}

// FloatToGeneral writes QString::number's 'g' text with its exponent as a plain "E" number.
TEST_F(UtilsTest, FloatToGeneralMatchesQtGeneralFormat) {
  EXPECT_EQ(FloatToGeneral(1.5e-7, 6), "1.5E-7");
  EXPECT_EQ(FloatToGeneral(-1e20, 6), "-1E20");
  EXPECT_EQ(FloatToGeneral(123456, 5), "1.2346E5");
  const std::vector<double> values = GeneralFormatSweep();
  int mismatches = 0;
  for (int precision = 0; precision <= 18; ++precision)
    for (size_t i = size_t(precision); i < values.size() && mismatches < 20; i += 5) {
      const double x = values[i];
      QString expected = QString::number(x, 'g', precision);
      const qsizetype e = expected.indexOf(QLatin1Char('e'));
      if (e >= 0)
        expected = expected.left(e) + QLatin1Char('E') + QString::number(expected.mid(e + 1).toInt());
      if (FloatToGeneral(x, precision) != expected) {
        ADD_FAILURE() << "value " << std::setprecision(17) << x << " to " << precision << ": "
                      << FloatToGeneral(x, precision).toStdString() << " against " << expected.toStdString();
        ++mismatches;
      }
    }
}

TEST_F(UtilsTest, TextRoutines) {
  EXPECT_EQ(PadRightBlanks("ab", 4), "ab   ");
  EXPECT_EQ(PadRightBlanks("abcdef", 4), "abcdef");
  EXPECT_EQ(DoubleQuoteStr("say \"hi\""), "\"say \"\"hi\"\"\"");
  // Quotes at either end, side by side, or the whole text; nothing at all.
  for (const auto &[text, quoted] : {std::pair{"\"a", "\"\"\"a\""}, {"a\"", "\"a\"\"\""}, {"\"\"", "\"\"\"\"\"\""}, {"", "\"\""}})
    EXPECT_EQ(DoubleQuoteStr(text), quoted) << text;
  QString line = "1,";
  AppendDoubleQuoted(line, u"x\"y");
  EXPECT_EQ(line, "1,\"x\"\"y\"") << "appended after what the line holds";
  EXPECT_EQ(DoubleAmpersands("R&D"), "R&&D");
  EXPECT_EQ(StripAmpersands("&File && Edit"), "File  Edit");
}

TEST_F(UtilsTest, DelimitedFields) {
  const struct {
    const char *Text, *Delims;
    int Count;
    int N;
    const char *Field;
  } cases[] = {
      {"a,,b", ",", 2, 2, "b"},
      {",a", ",", 1, 1, "a"},
      {"a,b,", ",", 2, 3, ""},
      {"\"x,y\",z", ",", 2, 1, "\"x,y\""},
      {"\"x,y\",z", ",", 2, 2, "z"},
      {"name = \"a b\" ; next", " =;", 3, 2, "\"a b\""},
      {"", ",", 0, 1, ""},
      {"a\tb", "\t,", 2, 2, "b"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(CountDelimitedFields(c.Text, c.Delims, '"'), c.Count);
    EXPECT_EQ(GetDelimitedField(c.N, c.Text, c.Delims, '"'), QString(c.Field));
  }
}

TEST_F(UtilsTest, ValidFileNames) {
  const struct {
    const char *Text, *Name;
  } cases[] = {
      {"a:b??c", "a b c"},   {"??**", "Filename"}, {"", "Filename"},
      {"C:\\x\\y", "C \\x\\y"}, {"a\\b", "a b"},   {" report 1/2 ", "report 1 2"},
      {"a  b", "a b"},       {"it's \"x\"", "it s x"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MakeValidFileName(c.Text), QString(c.Name)) << c.Text;
  EXPECT_EQ(MakeValidFileName(QString::fromUtf8("Überträger|1")), QString::fromUtf8("Überträger 1"));
}

TEST_F(UtilsTest, EmailAddresses) {
  const struct {
    const char *Text;
    bool Valid;
  } cases[] = {
      {"", true},          {"   ", true},         {"a@b.cd", false},   {"a@bc.de", true},
      {"a@bcde.f", false}, {"a b@bc.de", false},  {"a+b@bc.de", false}, {"@bc.de", false},
      {"abc", false},      {"a@bcdef", false},    {" x_y.z@mail.example.com ", true},
      {"a@b@c.de", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsValidEmailAddress(c.Text), c.Valid) << c.Text;
  EXPECT_TRUE(IsEmailWordValid(""));
  EXPECT_FALSE(IsEmailWordValid("caf\u00e9"));
}

TEST_F(UtilsTest, CommandLineSwitches) {
  const QStringList params{"-Debug", "/NOSPLASH", "file.net", "--x"};
  const struct {
    const char *Name;
    bool Present;
  } cases[] = {{"debug", true}, {"nosplash", true}, {"file.net", false}, {"x", false}, {"-x", true}, {"Log", false}};
  for (const auto &c : cases)
    EXPECT_EQ(HasCommandLineSwitch(c.Name, params), c.Present) << c.Name;
}

TEST_F(UtilsTest, TrailingSeparators) {
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(AddTrailingBackslash("/data"), "/data/");
  EXPECT_EQ(AddTrailingBackslash("/data/"), "/data/");
  EXPECT_EQ(RemoveTrailingBackslash("/data/"), "/data");
  EXPECT_EQ(RemoveTrailingBackslash("/data"), "/data");
}

TEST_F(UtilsTest, TaskbarFromTheScreenArea) {
  const QRect screen(0, 0, 1920, 1080);
  const struct {
    QRect Available;
    TTaskbarPosition Position;
    QRect Rect;
  } cases[] = {
      {QRect(0, 0, 1920, 1040), tpBottom, QRect(0, 1040, 1920, 40)},
      {QRect(0, 32, 1920, 1048), tpTop, QRect(0, 0, 1920, 32)},
      {QRect(64, 0, 1856, 1080), tpLeft, QRect(0, 0, 64, 1080)},
      {QRect(0, 0, 1870, 1080), tpRight, QRect(1870, 0, 50, 1080)},
      {QRect(0, 0, 1920, 1080), tpNotKnown, QRect()},
  };
  for (const auto &c : cases) {
    const TTaskbarInfo info = TaskbarInfoFromScreen(screen, c.Available);
    EXPECT_EQ(info.Position, c.Position);
    EXPECT_EQ(info.Rect, c.Rect);
    EXPECT_FALSE(info.AutoHide);
  }
}

class QelExceptionTest : public TempEnvTest {};

TEST_F(QelExceptionTest, MessageCarriesTheErrorNumber) {
  const EQelException e("Login refused", 401);
  EXPECT_EQ(e.Message(), "Login refused. Error #401.");
  EXPECT_EQ(e.ErrorNumber(), 401);
  EXPECT_STREQ(e.what(), "Login refused. Error #401.");
}

// The program-wide trace chooses its mode when first used, so this runs in a fresh process
// of its own with the trace going to a file.
TEST_F(QelExceptionTest, MakingOneWritesTheMessageToTheTrace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        qputenv("KavroServerInstall", "yes");
        qputenv("KavroTempPath", Root().toLocal8Bit());
        const EQelException e("Login refused", 401);
        QFile trace(KavroMonitor().MonitorFileName());
        const bool written = trace.open(QIODevice::ReadOnly) && trace.readAll().contains("Login refused. Error #401.");
        std::exit(written ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

class UtilsFileTest : public TempEnvTest {};

TEST_F(UtilsFileTest, FolderNameLengthLimit) {
  TRecordedMessageBoxes boxes;
  EXPECT_FALSE(CheckFolderNameLength(QString(126, 'f')));
  EXPECT_TRUE(boxes.Requests().empty());
  EXPECT_TRUE(CheckFolderNameLength(QString(127, 'f')));
  ASSERT_EQ(boxes.Requests().size(), 1u);
  const QStringList lines = boxes.Texts()[0].split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "The name of the selected folder includes too many characters (127).");
  EXPECT_EQ(lines[1], "Databases cannot be stored in or selected from folders that have more than 126 characters.");
  EXPECT_EQ(lines[2], "Please select another.");
}

TEST_F(UtilsFileTest, FileSizeAndFolders) {
  QFile f(Root() + "/Net_NT.DB");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(1234, 'x'));
  f.close();
  EXPECT_EQ(GetFileSizeByName(Root() + "/Net_NT.DB"), 1234);
  EXPECT_EQ(GetFileSizeByName(Root() + "/*_NT.DB"), 1234);
  EXPECT_EQ(GetFileSizeByName(Root() + "/missing.DB"), 0);

  EnsureFolderExists(Root() + "/made");
  EXPECT_TRUE(QDir(Root() + "/made").exists());
  EnsureFolderExists(Root() + "/made"); // an existing folder is left alone

  EXPECT_EQ(GetConfigurationFolder(), DataDir() + "/Configuration/");
}

TEST_F(UtilsFileTest, StartingProgramsUsesArgumentLists) {
  TRecordedMessageBoxes boxes;
  RecordedShell shell;
  const QString program = Root() + "/tool";
  QFile(program).open(QIODevice::WriteOnly);

  StartApplication(program, "  a file with blanks.net ", " " + Root() + " ");
  EXPECT_EQ(shell.Program, program);
  EXPECT_EQ(shell.Arguments, QStringList{"a file with blanks.net"});
  EXPECT_EQ(shell.Folder, Root());
  EXPECT_TRUE(boxes.Requests().empty());

  StartApplication(program, "", "");
  EXPECT_TRUE(shell.Arguments.isEmpty());

  shell.Succeed = false;
  StartApplication(program, "", "");
  StartApplication(Root() + "/absent", "", "");
  ASSERT_EQ(boxes.Texts().size(), 2u);
  EXPECT_EQ(boxes.Texts()[0], "Sorry. Unable to start application \"" + program + "\".");
  EXPECT_EQ(boxes.Texts()[1], "The application does not exist: \"" + Root() + "/absent\".");
}

TEST_F(UtilsFileTest, OpeningDocumentsFoldersAndAddresses) {
  TRecordedMessageBoxes boxes;
  RecordedShell shell;
  const QString doc = Root() + "/report.pdf";
  QFile(doc).open(QIODevice::WriteOnly);

  OpenWithAssociatedApp(doc);
  OpenWithAssociatedApp("");
  ShowInExplorer(doc, true);
  ShowInExplorer(Root() + "/sub", false);
  OpenMailToSupport("Crash & burn", "support@example.com");
  ASSERT_EQ(shell.Urls.size(), 4u);
  EXPECT_EQ(shell.Urls[0], QUrl::fromLocalFile(doc));
  EXPECT_EQ(shell.Urls[1], QUrl::fromLocalFile(Root()));
  EXPECT_EQ(shell.Urls[2], QUrl::fromLocalFile(Root() + "/sub/"));
  EXPECT_EQ(shell.Urls[3].scheme(), "mailto");
  EXPECT_EQ(shell.Urls[3].path(), "support@example.com");
  EXPECT_EQ(shell.Urls[3].query(QUrl::FullyDecoded), "subject=Crash & burn&body=Dear Software Support");
  EXPECT_TRUE(shell.Urls[3].toEncoded().contains("Crash%20%26%20burn"));
  EXPECT_TRUE(boxes.Requests().empty());

  OpenWithAssociatedApp(Root() + "/gone.pdf");
  shell.Succeed = false;
  OpenWithAssociatedApp(doc);
  OpenUrlInBrowser("https://example.com/");
  OpenMailToSupport("x", "support@example.com");
  EXPECT_EQ(boxes.Texts(), (std::vector<QString>{
                               "The file does not exist: \"" + Root() + "/gone.pdf\".",
                               "Sorry. Unable to start application associated with \"" + doc + "\".",
                               "Sorry. Unable to launch your Web browser.",
                               "Sorry. Unable to launch your e-mail application.",
                           }));
}

// The desktop's opener starts, then finds no program for the file and ends with status 3, as
// xdg-open does: the user is told where the file is and offered its folder, and told again
// when the folder will not open either.
TEST_F(UtilsFileTest, AFileNoProgramOpensIsReportedWithItsFolder) {
  const QString bin = Root() + "/bin";
  QDir().mkpath(bin);
  QFile opener(bin + "/xdg-open");
  ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
  opener.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/asked\"\nexit 3\n");
  opener.close();
  opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.toLocal8Bit() + ":" + path);
  TRecordedMessageBoxes boxes;
  boxes.QueueAnswer(mbYes);
  const QString doc = Root() + "/report.pdf";
  QFile(doc).open(QIODevice::WriteOnly);
  OpenWithAssociatedApp(doc);
  const bool told = QTest::qWaitFor([&] { return boxes.Texts().size() >= 2; }, 30000);
  qputenv("PATH", path);
  ASSERT_TRUE(told) << boxes.Texts().size();
  EXPECT_EQ(boxes.Texts()[0], "No program on this computer opened \"" + doc + "\".\n\nThe file is in the folder \"" +
                                  Root() + "\".\n\nWould you like to open that folder?");
  EXPECT_EQ(boxes.Texts()[1], "No program on this computer opened the folder \"" + Root() + "\".");
  QFile asked(bin + "/asked");
  ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
  const QStringList opened = QString::fromLocal8Bit(asked.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0], doc);
  EXPECT_EQ(QDir::cleanPath(opened[1]), Root());
}
