#pragma once

#include "platform/base/Exception.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

class QUrl;

// Free routines that every window, dialog and study calls. Texts are returned new; the
// input is never changed. Character positions are 1-based, as the callers count them.
// Paths use "/" as their separator: where a routine speaks of the trailing separator of a
// folder, it is "/".

// Stored value widths, in bytes, of the blob encoding.
constexpr int SizeOfInteger = 4;
constexpr int SizeOfSingle = 4;
constexpr int SizeOfColour = 4;
constexpr int SizeOfBoolean = 1;
constexpr int SizeOfDouble = 8;

// The missing real value; shown as "##" + decimal separator + "###".
constexpr double MissingRealValue = -7031987.0;

// Raised when printing fails.
KAVRO_EXCEPTION(EInOutError, Exception)

// The exception of the web-service clients: carries an error number, which the message
// repeats (message + ". Error #" + number + "."). Making one writes its message to the
// diagnostic trace, so that a failure is on record even where the caller swallows it.
class EQelException : public Exception {
public:
  EQelException(const QString &message, qint32 errorNumber);
  qint32 ErrorNumber() const { return FErrorNumber; }

private:
  qint32 FErrorNumber;
};

// --- Text ---
QString PadRightBlanks(const QString &text, int width);
// Orders names as a person reads them: 'Bus 2' before 'Bus 10', a number before a text,
// and of two equal numbers the one written longer first ('01' before '1').
int NaturalCompareText(const QString &a, const QString &b);
// The text between double quotes, a quote inside it doubled: a name as messages show it, a
// field of a delimited line. Never for SQL, where names go through SqlIdentifier.
QString DoubleQuoteStr(const QString &text);
// DoubleQuoteStr's text appended to the line in place.
void AppendDoubleQuoted(QString &line, QStringView text);
QString StripAmpersands(const QString &text);
QString DoubleAmpersands(const QString &text);
QString BoolToTrueFalse(bool b);

// --- Delimited fields ---
// A delimiter between two quote characters does not separate fields; runs of delimiters
// count as one separator and leading delimiters are skipped. Fields count from 1.
int CountDelimitedFields(const QString &text, const QString &delims, QChar quote);
QString GetDelimitedField(int n, const QString &text, const QString &delims, QChar quote);

// --- Numbers ---
// The decimal separator of the locale in use.
QChar DecimalSeparator();
// Tol > 0: an absolute tolerance; Tol <= 0: a difference below 0.0005 % of X.
// Magnitudes below 1e-32 count as zero; a zero equals any magnitude below 1e-6.
bool FloatsEqual(double X, double Y, double Tol);
bool FloatLessOrEqual(double X, double Y);
bool FloatGreaterOrEqual(double X, double Y);
// The display text of a result value: at most 8 characters unless the integer part needs
// more (integer digits are never dropped), trailing decimal zeros trimmed.
QString FormatRealTrimmed(int decimals, double X);
// The same with the separator given, for callers that format many values at a time.
QString FormatRealTrimmed(int decimals, double X, QChar sep);
// FormatRealTrimmed's text with '.' for the separator, held in the string's own space.
std::string RealTrimmedChars(int decimals, double X);
// Appends characters written with '.' for the separator, the separator given in its place.
void AppendWithSeparator(QString &text, std::string_view chars, QChar sep);
// X in fixed notation with the decimals (precision significant digits, all integer digits
// kept), cut to 8 characters by giving up decimals only, then trailing decimal zeros
// dropped down to a minimum length that grows with the size of X.
QString TrimmedFixedText(double X, int precision, int decimals);
// X as the C locale writes it in general format with 15 significant digits, the way the
// exports write reals: trailing zeros dropped, an exponent from 1E-05 down and 1E+15 up
// ("0.0001", "1.5E-07", "1E+15"), zero unsigned. exponentLetter 'e' gives QString::number's
// text instead ("1e+15", "inf").
QString RealText15(double X, char exponentLetter = 'E');
// The characters of RealText15 (with 'E') of a finite X in a buffer of 32; gives their count,
// 0 for a value that is not finite.
int RealChars15(double X, char *chars);
QString FloatToGeneral5(double X);
// The shortest text with at most precision significant digits, in the locale's format.
QString FloatToGeneral(double X, int precision);
QString FloatToFixed6(double X);
// The same with the separator given, for callers that format many values at a time.
QString FloatToFixed6(double X, QChar sep);
// A size designed at 96 pixels per inch at the resolution, halves rounded to even.
int ScaleToDpi(int pixels, double dpi);
int ScaleToScreenDpi(int pixels);

// --- Folders, files and the shell ---
QString AddTrailingBackslash(const QString &path);
QString RemoveTrailingBackslash(const QString &path);
void EnsureFolderExists(const QString &folder);
// The folder of the configuration tables and the message catalogue, in the installation
// data folder, with its trailing separator.
QString GetConfigurationFolder();
// The size of the first file matching path (wildcards allowed in its name), 0 when none.
qint64 GetFileSizeByName(const QString &path);
QString MakeValidFileName(const QString &text);
// Database folders are limited to 126 characters; a longer one is refused with a box (true).
bool CheckFolderNameLength(const QString &folder);

// How programs and documents are started. The program's launcher starts programs detached
// with argument lists (never through a shell) and opens documents, folders and addresses
// with the desktop's associated programs; tests install one that records.
class TShellService {
public:
  virtual ~TShellService() = default;
  virtual bool StartProgram(const QString &program, const QStringList &arguments, const QString &folder) = 0;
  virtual bool OpenUrl(const QUrl &url) = 0;
};
TShellService &ShellService();
// Installs a launcher (nullptr: the program's own again) and returns the one it replaces.
TShellService *SetShellService(TShellService *service);

// The hourglass while it lives, restored however the work ends.
class TWaitCursor {
public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor &) = delete;
  TWaitCursor &operator=(const TWaitCursor &) = delete;
};

void StartApplication(const QString &program, const QString &parameters, const QString &folder);
void OpenWithAssociatedApp(const QString &fileName);
// Opens the folder of path in the file manager (a path without an extension is taken as a
// folder). File managers cannot be asked to select a file, so select opens its folder too.
void ShowInExplorer(const QString &path, bool select);
void OpenUrlInBrowser(const QString &url);
void OpenMailToSupport(const QString &subject, const QString &address);
bool HasCommandLineSwitch(const QString &name);
// The same test over the given parameters (the program name not among them).
bool HasCommandLineSwitch(const QString &name, const QStringList &parameters);
bool IsEmailWordValid(const QString &text);
bool IsValidEmailAddress(const QString &text);

// --- Windows and controls ---
enum TTaskbarPosition { tpNotKnown, tpLeft, tpTop, tpRight, tpBottom };

struct TTaskbarInfo {
  bool AutoHide = false;
  QRect Rect; // in screen pixels
  TTaskbarPosition Position = tpNotKnown;
};
// The desktop panel is the part of the primary screen that windows may not cover; when
// the whole screen is available everything is zero and the position is not known.
void ReadTaskbarInfo(TTaskbarInfo &info);
// The same from a screen's full and available rectangles.
TTaskbarInfo TaskbarInfoFromScreen(const QRect &screen, const QRect &available);
