#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <memory>

class QColor;
class QLocale;
class QTextStream;
class TWholeFileWriter;

// Export writers build their XML, HTML and JSON files line by line: each routine returns one
// finished line or fragment, and the writer puts it into its file itself. A nesting level n
// indents by 2 x n blanks. Attributes are one text placed after the element name unchanged.
KAVRO_EXCEPTION(EMarkupWriter, Exception)

QString MarkupIndent(int ALevel);
QString IndentedLine(int ALevel, const QString &AText);
QString MarkupOpenTag(int ALevel, const QString &AName, const QString &AAttributes = QString());
QString MarkupCloseTag(int ALevel, const QString &AName);
QString MarkupEmptyTag(int ALevel, const QString &AName);
QString MarkupComment(const QString &AText);

// A valid element or JSON member name made from any text (a column title, say).
QString SanitizeTagName(const QString &AText);
QString XmlTagName(const QString &AText);
QString MakeJsonName(const QString &AText);

QString HtmlEscape(const QString &AText);
QString HtmlTextElement(int ALevel, const QString &AName, const QString &AText,
                        const QString &AAttributes = QString());
QString XmlEscape(const QString &AText);
// XmlEscape, and every blank as a non-breaking space reference, so that a value keeps its
// spacing where it is shown.
QString XmlEscapeKeepingBlanks(const QString &AText);
QString XmlTextElement(int ALevel, const QString &AName, const QString &AValue,
                       const QString &AAttributes = QString());
QString RawMarkupElement(int ALevel, const QString &AName, const QString &AContent);
QString XmlIntegerElement(int ALevel, const QString &AName, int AValue,
                          const QString &AAttributes = QString());
// Reals in XML always carry a full stop as decimal point, whatever the locale.
QString XmlRealElement(int ALevel, const QString &AName, const QString &AAttributes, double AValue);
// The empty element when AValue equals AReference (relative test), else the text element:
// an export leaves out what still has its reference value.
QString XmlTextElementUnlessEqual(int ALevel, const QString &AName, const QString &AText,
                                  const QString &AAttributes, double AValue, double AReference);
QString XmlBooleanElement(int ALevel, const QString &AName, bool AValue,
                          const QString &AAttributes = QString());

QString ColourToCssRgb(const QColor &AColour);
QString CssBackgroundColour(const QColor &AColour);
void WriteHtmlHead(QStringList &ALines, const QString &ATitle);

QString JsonArrayStart(int ALevel, const QString &AName);
QString JsonArrayEnd(int ALevel, bool ALast);
QString JsonObjectStart(int ALevel, const QString &AName);
QString JsonObjectEnd(int ALevel, bool ALast);
QString JsonValueLine(int ALevel, const QString &AName, const QString &AValue, bool ALast);
QString JsonTextValueLine(int ALevel, const QString &AName, const QString &AValue, bool ALast);
// The indented member name with its colon and blank, for a writer that makes many lines of the
// same member; AppendJsonTextValue then adds the value as JsonTextValueLine writes it: a
// number as it stands, any other text as a JSON string.
QString JsonMemberStart(int ALevel, const QString &AName);
void AppendJsonTextValue(QString &ALine, const QString &AValue);
// A number as JSON writes it: an optional minus, an integer part without leading zeros, an
// optional fraction and an optional exponent, nothing before or after.
bool IsJsonNumber(QStringView AText);

// A text file written line by line, each line ending in CR LF, the last one too, without a
// byte-order mark: in UTF-8, or else in Windows-1252. The file is replaced whole by Commit,
// or not at all. A large export passes its lines through as it makes them, so they never
// stand in memory together. EMarkupWriter names the file when it cannot be written.
class TMarkupLineFile {
public:
  TMarkupLineFile(const QString &AFileName, bool AUtf8);
  ~TMarkupLineFile();
  TMarkupLineFile(const TMarkupLineFile &) = delete;
  TMarkupLineFile &operator=(const TMarkupLineFile &) = delete;
  void Add(const QString &ALine);
  // The lines of XmlTextElement, XmlIntegerElement, XmlRealElement, XmlBooleanElement,
  // MarkupOpenTag, MarkupCloseTag and MarkupEmptyTag without attributes, added without being
  // made as texts first.
  void AddTextElement(int ALevel, QStringView AName, const QString &AValue);
  void AddIntegerElement(int ALevel, QStringView AName, int AValue);
  void AddRealElement(int ALevel, QStringView AName, double AValue);
  void AddBooleanElement(int ALevel, QStringView AName, bool AValue);
  void AddOpenTag(int ALevel, QStringView AName);
  void AddCloseTag(int ALevel, QStringView AName);
  void AddEmptyTag(int ALevel, QStringView AName);
  void Commit();

private:
  void AddTag(int ALevel, QStringView ABefore, QStringView AName, QStringView AAfter);
  // One line "<name>value</name>" with room for AValueRoom bytes of value, the value put by
  // APutValue; a line it cannot finish in ASCII is made as text by AMakeLine.
  template <typename TPutValue, typename TMakeLine>
  void AddElementLine(int ALevel, QStringView AName, qsizetype AValueRoom, TPutValue APutValue, TMakeLine AMakeLine);
  // Where the next line goes, with room for at least ASize bytes.
  char *Room(qsizetype ASize);
  // Ends the line written up to AEnd with CR LF.
  void EndLine(char *AEnd);

  std::unique_ptr<TWholeFileWriter> FFile;
  // The lines converted, handed to the file a piece at a time.
  std::unique_ptr<char[]> FBytes;
  qsizetype FUsed = 0;
  qsizetype FCapacity = 0;
  QString FFileName;
  bool FUtf8;
};

void WriteMarkupLines(const QString &AFileName, const QStringList &ALines, bool AUtf8);

// The web address under whose "xml/" folder the export schemas are published; it ends in "/".
QString XmlSchemaBaseAddress();
void SetXmlSchemaBaseAddress(const QString &AAddress);

// Export mode 1 is XML; in any other mode the frame writes nothing. The file is written in
// UTF-8, as its declaration says; the root names its schema when the user's option asks.
void WriteXmlFileStart(int AMode, QTextStream &AFile, int &ALevel, const QString &ASchemaName,
                       const QString &ARootName);
void WriteXmlFileEnd(int AMode, QTextStream &AFile, int &ALevel, const QString &ARootName);

// Reals follow the default locale; an export to a ".xml" file switches it to one with a full
// stop, and the caller puts ASavedLocale back as the default when the export ends.
void UseDotForXmlFile(const QString &AFileName, bool &AIsXml, QLocale &ASavedLocale);
// The text export format has no blank lines: each becomes a comment line ("!").
void FillEmptyLinesInFile(const QString &AFileName);
