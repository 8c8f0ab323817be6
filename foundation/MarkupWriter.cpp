#include "foundation/MarkupWriter.h"

#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"
#include "platform/base/WholeFile.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

QString GSchemaBaseAddress = QStringLiteral("https://www.qeltechnology.example/");

// XML 1.0 allows no other control characters than tab, line feed and carriage return, nor
// the two non-characters at the end of the basic plane or halves of a broken surrogate pair.
bool IsXmlForbidden(const QString &AText, qsizetype AIndex) {
  const QChar c = AText.at(AIndex);
  const char16_t code = c.unicode();
  if (code < 0x20)
    return code != 0x09 && code != 0x0A && code != 0x0D;
  if (code == 0xFFFE || code == 0xFFFF)
    return true;
  if (c.isHighSurrogate())
    return AIndex + 1 >= AText.size() || !AText.at(AIndex + 1).isLowSurrogate();
  if (c.isLowSurrogate())
    return AIndex == 0 || !AText.at(AIndex - 1).isHighSurrogate();
  return false;
}

struct TEscape {
  char16_t Code;
  const char *Text;
};

constexpr std::array<TEscape, 5> HtmlEscapes{{
    {u'&', "&amp;"},
    {u'<', "&lt;"},
    {u'>', "&gt;"},
    {0x00B5, "&micro;"},
    {0x00B0, "&deg;"},
}};

// The signs that the exports of engineering values meet most (currency, copyright, degree,
// plus-minus, powers, micro, fractions) go as character references.
constexpr std::array<TEscape, 16> XmlEscapes{{
    {u'&', "&amp;"},
    {u'"', "&quot;"},
    {u'\'', "&apos;"},
    {u'<', "&lt;"},
    {u'>', "&gt;"},
    {163, "&#163;"},
    {169, "&#169;"},
    {176, "&#176;"},
    {177, "&#177;"},
    {178, "&#178;"},
    {179, "&#179;"},
    {181, "&#181;"},
    {185, "&#185;"},
    {188, "&#188;"},
    {189, "&#189;"},
    {190, "&#190;"},
}};

constexpr std::array<TEscape, 7> JsonEscapes{{
    {u'"', "\\\""},
    {u'\\', "\\\\"},
    {u'\b', "\\b"},
    {u'\f', "\\f"},
    {u'\n', "\\n"},
    {u'\r', "\\r"},
    {u'\t', "\\t"},
}};

template <std::size_t N> const char *FindEscape(const std::array<TEscape, N> &ATable, QChar AChar) {
  for (const TEscape &escape : ATable)
    if (escape.Code == AChar.unicode())
      return escape.Text;
  return nullptr;
}

// The printable ASCII characters that a table escapes.
template <std::size_t N> constexpr std::array<bool, 128> EscapedAscii(const std::array<TEscape, N> &ATable) {
  std::array<bool, 128> escaped{};
  for (const TEscape &escape : ATable)
    if (escape.Code < 128)
      escaped[escape.Code] = true;
  return escaped;
}

template <const auto &ATable> QString Escape(const QString &AText, bool ACrLfAsReferences) {
  // Most texts need nothing: they are returned as they are, without a copy. A printable ASCII
  // character that the table leaves needs no further test.
  static constexpr std::array<bool, 128> escapedAscii = EscapedAscii(ATable);
  const auto plain = [&](qsizetype AIndex) {
    const char16_t code = AText.at(AIndex).unicode();
    if (code >= 0x20 && code < 0x80)
      return !escapedAscii[code];
    return !IsXmlForbidden(AText, AIndex) && !(ACrLfAsReferences && code == u'\r') && !FindEscape(ATable, AText.at(AIndex));
  };
  qsizetype first = 0;
  while (first < AText.size() && plain(first))
    ++first;
  if (first == AText.size())
    return AText;
  QString result;
  result.reserve(AText.size());
  for (qsizetype i = 0; i < AText.size(); ++i) {
    if (IsXmlForbidden(AText, i))
      continue;
    if (ACrLfAsReferences && AText.at(i) == u'\r' && i + 1 < AText.size() && AText.at(i + 1) == u'\n') {
      result += QLatin1String("&#xD;&#xA;");
      ++i;
      continue;
    }
    const char *escape = FindEscape(ATable, AText.at(i));
    if (escape)
      result += QLatin1String(escape);
    else
      result += AText.at(i);
  }
  return result;
}

QString ListEnd(const QString &ALine, bool ALast) { return ALast ? ALine : ALine + u','; }

bool NeedsJsonEscape(QChar AChar) { return AChar.unicode() < 0x20 || AChar == u'"' || AChar == u'\\'; }

void AppendJsonString(QString &ALine, QStringView AText) {
  ALine += u'"';
  qsizetype plain = 0;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const QChar c = AText[i];
    if (!NeedsJsonEscape(c))
      continue;
    ALine += AText.sliced(plain, i - plain);
    plain = i + 1;
    if (const char *escape = FindEscape(JsonEscapes, c))
      ALine += QLatin1String(escape);
    else
      ALine += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
  }
  ALine += AText.sliced(plain);
  ALine += u'"';
}

qsizetype SkipDigits(QStringView AText, qsizetype AAt) {
  while (AAt < AText.size() && AText[AAt] >= u'0' && AText[AAt] <= u'9')
    ++AAt;
  return AAt;
}

void WriteLine(QTextStream &AFile, const QString &ALine) {
  AFile << ALine << '\n';
  AFile.flush();
  if (AFile.status() != QTextStream::Ok)
    throw EMarkupWriter(QStringLiteral("Error writing to the XML export file"));
}

} // namespace

bool IsJsonNumber(QStringView AText) {
  qsizetype at = 0;
  if (at < AText.size() && AText[at] == u'-')
    ++at;
  if (at >= AText.size())
    return false;
  if (AText[at] == u'0')
    ++at;
  else if (const qsizetype end = SkipDigits(AText, at); end > at)
    at = end;
  else
    return false;
  if (at < AText.size() && AText[at] == u'.') {
    const qsizetype end = SkipDigits(AText, at + 1);
    if (end == at + 1)
      return false;
    at = end;
  }
  if (at < AText.size() && (AText[at] == u'e' || AText[at] == u'E')) {
    ++at;
    if (at < AText.size() && (AText[at] == u'+' || AText[at] == u'-'))
      ++at;
    const qsizetype end = SkipDigits(AText, at);
    if (end == at)
      return false;
    at = end;
  }
  return at == AText.size();
}


QString MarkupIndent(int ALevel) { return ALevel > 0 ? QString(2 * ALevel, u' ') : QString(); }

namespace {

// The characters of a part after `at`. The parts of a markup line are mostly a few
// characters long: they are copied four at a time and the rest one by one, in place, rather
// than by a call for each part.
QChar *CopyPart(QChar *at, QStringView APart) {
  const QChar *from = APart.data();
  qsizetype left = APart.size();
  for (; left >= 4; left -= 4, from += 4, at += 4)
    std::memcpy(at, from, 4 * sizeof(QChar));
  switch (left) {
  case 3:
    at[2] = from[2];
    [[fallthrough]];
  case 2:
    at[1] = from[1];
    [[fallthrough]];
  case 1:
    at[0] = from[0];
    break;
  default:
    break;
  }
  return at + left;
}

// A line is made in one string of its final size: the indent, then its parts copied one
// after the other.
QString JoinedLine(int ALevel, std::initializer_list<QStringView> AParts) {
  const qsizetype indent = ALevel > 0 ? 2 * qsizetype(ALevel) : 0;
  qsizetype size = indent;
  for (const QStringView part : AParts)
    size += part.size();
  QString line(size, Qt::Uninitialized);
  QChar *at = std::fill_n(line.data(), indent, QChar(u' '));
  for (const QStringView part : AParts)
    at = CopyPart(at, part);
  return line;
}

// A tag's line: "<", the opening (a name, "/" and a name, or a name and "/"), the
// attributes after a blank, ">".
QString TagLine(int ALevel, QStringView ABefore, QStringView AName, QStringView AAfter, QStringView AAttributes) {
  return JoinedLine(ALevel,
                    {u"<", ABefore, AName, AAfter, AAttributes.isEmpty() ? QStringView() : u" ", AAttributes, u">"});
}

// An element on one line: its opening tag, the content as it stands, its closing tag.
QString ElementLine(int ALevel, QStringView AName, QStringView AAttributes, QStringView AContent) {
  return JoinedLine(ALevel, {u"<", AName, AAttributes.isEmpty() ? QStringView() : u" ", AAttributes, u">", AContent,
                             u"</", AName, u">"});
}

QString TextElementLine(int ALevel, QStringView AName, const QString &AValue, QStringView AAttributes) {
  if (AValue.isEmpty() && AAttributes.isEmpty())
    return TagLine(ALevel, {}, AName, u"/", {});
  return ElementLine(ALevel, AName, AAttributes, XmlEscape(AValue));
}

QString IntegerElementLine(int ALevel, QStringView AName, int AValue, QStringView AAttributes) {
  // The digits go into the line from a buffer of their own, not a string made for them.
  char digits[12];
  const char *const end = std::to_chars(digits, digits + sizeof digits, AValue).ptr;
  char16_t text[12];
  const char16_t *const textEnd = std::copy(static_cast<const char *>(digits), end, text);
  return ElementLine(ALevel, AName, AAttributes, QStringView(text, textEnd));
}

QString RealElementLine(int ALevel, QStringView AName, QStringView AAttributes, double AValue) {
  return ElementLine(ALevel, AName, AAttributes, RealText15(AValue));
}

QString BooleanElementLine(int ALevel, QStringView AName, bool AValue, QStringView AAttributes) {
  return ElementLine(ALevel, AName, AAttributes, AValue ? u"true" : u"false");
}

} // namespace

QString IndentedLine(int ALevel, const QString &AText) { return MarkupIndent(ALevel) + AText; }

QString MarkupOpenTag(int ALevel, const QString &AName, const QString &AAttributes) {
  return TagLine(ALevel, {}, AName, {}, AAttributes);
}

QString MarkupCloseTag(int ALevel, const QString &AName) { return TagLine(ALevel, u"/", AName, {}, {}); }

QString MarkupEmptyTag(int ALevel, const QString &AName) { return TagLine(ALevel, {}, AName, u"/", {}); }

QString MarkupComment(const QString &AText) { return QLatin1String("<!--") + AText + QLatin1String("-->"); }

QString SanitizeTagName(const QString &AText) {
  QString text = AText;
  for (QChar &c : text)
    if (c >= u'A' && c <= u'Z')
      c = QChar(c.unicode() + (u'a' - u'A'));
  text = TrimBlanksAndControls(text);
  if (text.isEmpty())
    return QStringLiteral("tag_name_not_set");
  QString result;
  bool lastWasUnderscore = false;
  for (const QChar c : text) {
    const bool kept = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || c == u'_';
    if (kept)
      result += c;
    else if (c == u'%')
      result += QLatin1String("pc");
    else if (!lastWasUnderscore)
      result += u'_';
    lastWasUnderscore = c == u'_' || (!kept && c != u'%');
  }
  if (result.at(0).isDigit())
    result[0] = u'_';
  return result;
}

QString XmlTagName(const QString &AText) { return SanitizeTagName(AText); }

QString MakeJsonName(const QString &AText) { return SanitizeTagName(AText); }

QString HtmlEscape(const QString &AText) {
  const QString escaped = Escape<HtmlEscapes>(AText, false);
  return escaped.isEmpty() ? QStringLiteral("&nbsp;") : escaped;
}

QString HtmlTextElement(int ALevel, const QString &AName, const QString &AText, const QString &AAttributes) {
  return MarkupOpenTag(ALevel, AName, AAttributes) + HtmlEscape(AText) + MarkupCloseTag(0, AName);
}

QString XmlEscape(const QString &AText) { return Escape<XmlEscapes>(AText, true); }

QString XmlEscapeKeepingBlanks(const QString &AText) {
  return XmlEscape(AText).replace(u' ', QStringLiteral("&#160;"));
}

QString XmlTextElement(int ALevel, const QString &AName, const QString &AValue, const QString &AAttributes) {
  return TextElementLine(ALevel, AName, AValue, AAttributes);
}

QString RawMarkupElement(int ALevel, const QString &AName, const QString &AContent) {
  return MarkupOpenTag(ALevel, AName) + AContent + MarkupCloseTag(0, AName);
}

QString XmlIntegerElement(int ALevel, const QString &AName, int AValue, const QString &AAttributes) {
  return IntegerElementLine(ALevel, AName, AValue, AAttributes);
}

QString XmlRealElement(int ALevel, const QString &AName, const QString &AAttributes, double AValue) {
  return RealElementLine(ALevel, AName, AAttributes, AValue);
}

QString XmlTextElementUnlessEqual(int ALevel, const QString &AName, const QString &AText,
                                  const QString &AAttributes, double AValue, double AReference) {
  if (FloatsEqual(AValue, AReference, 0))
    return XmlTextElement(ALevel, AName, QString());
  return XmlTextElement(ALevel, AName, AText, AAttributes);
}

QString XmlBooleanElement(int ALevel, const QString &AName, bool AValue, const QString &AAttributes) {
  return BooleanElementLine(ALevel, AName, AValue, AAttributes);
}

QString ColourToCssRgb(const QColor &AColour) {
  return QStringLiteral("rgb(%1,%2,%3)").arg(AColour.red()).arg(AColour.green()).arg(AColour.blue());
}

QString CssBackgroundColour(const QColor &AColour) {
  return QLatin1String("background-color:") + ColourToCssRgb(AColour);
}

void WriteHtmlHead(QStringList &ALines, const QString &ATitle) {
  ALines.append(MarkupOpenTag(1, QStringLiteral("head")));
  ALines.append(QStringLiteral("    <meta http-equiv=\"content-type\" content=\"text/html\"/>"));
  ALines.append(HtmlTextElement(2, QStringLiteral("title"), ATitle));
  ALines.append({
      QStringLiteral("    <style type=\"text/css\">"),
      QStringLiteral("      body {"),
      QStringLiteral("        font-family:Verdana;"),
      QStringLiteral("        font-size:1em;"),
      QStringLiteral("      }"),
      QStringLiteral("      h1 {"),
      QStringLiteral("        font-size:2em;"),
      QStringLiteral("      }"),
      QStringLiteral("      table {"),
      QStringLiteral("        border-collapse:separate;"),
      QStringLiteral("        border-spacing:1px 1px;"),
      QStringLiteral("        font-size:0.8em;"),
      QStringLiteral("      }"),
      QStringLiteral("      tbody {"),
      QStringLiteral("        white-space:nowrap;"),
      QStringLiteral("      }"),
      QStringLiteral("    </style>"),
  });
  ALines.append(MarkupCloseTag(1, QStringLiteral("head")));
}

QString JsonArrayStart(int ALevel, const QString &AName) { return JsonMemberStart(ALevel, AName) + u'['; }

QString JsonArrayEnd(int ALevel, bool ALast) { return ListEnd(MarkupIndent(ALevel) + u']', ALast); }

QString JsonObjectStart(int ALevel, const QString &AName) {
  if (AName.isEmpty())
    return MarkupIndent(ALevel) + u'{';
  return JsonMemberStart(ALevel, AName) + u'{';
}

QString JsonObjectEnd(int ALevel, bool ALast) { return ListEnd(MarkupIndent(ALevel) + u'}', ALast); }

QString JsonValueLine(int ALevel, const QString &AName, const QString &AValue, bool ALast) {
  return ListEnd(JsonMemberStart(ALevel, AName) + AValue, ALast);
}

QString JsonMemberStart(int ALevel, const QString &AName) {
  QString member = MarkupIndent(ALevel);
  AppendJsonString(member, AName);
  return member + QLatin1String(": ");
}

void AppendJsonTextValue(QString &ALine, const QString &AValue) {
  if (IsJsonNumber(AValue))
    ALine += AValue;
  else
    AppendJsonString(ALine, AValue);
}

QString JsonTextValueLine(int ALevel, const QString &AName, const QString &AValue, bool ALast) {
  QString line = JsonMemberStart(ALevel, AName);
  AppendJsonTextValue(line, AValue);
  if (!ALast)
    line += u',';
  return line;
}

namespace {

// The ASCII characters that an XML text holds as they stand: the printable ones that
// XmlEscape leaves, tab and line feed.
constexpr std::array<bool, 128> XmlPlainAscii = [] {
  std::array<bool, 128> plain{};
  constexpr std::array<bool, 128> escaped = EscapedAscii(XmlEscapes);
  for (std::size_t c = 0x20; c < 128; ++c)
    plain[c] = !escaped[c];
  plain[u'\t'] = plain[u'\n'] = true;
  return plain;
}();

// A markup line put straight into the bytes of a line file, each character as its byte.
// Whether it is finished so is told at its end: a line with a character beyond ASCII, or a
// text that XmlEscape would change, is made as a text by the markup functions instead.
class TAsciiLine {
public:
  explicit TAsciiLine(char *AAt) : FAt(AAt) {}

  // Blanks eight at a time: a line's room holds the few beyond the indent (LineRoom).
  void Indent(int ALevel) {
    const int size = 2 * ALevel;
    for (int k = 0; k < size; k += 8)
      std::memcpy(FAt + k, "        ", 8);
    FAt += std::max(size, 0);
  }
  void Put(char AChar) { *FAt++ = AChar; }
  template <std::size_t N> void Put(const char (&AText)[N]) {
    std::memcpy(FAt, AText, N - 1);
    FAt += N - 1;
  }
  [[gnu::always_inline]] void Chars(QStringView AText) {
    const char16_t *in = AText.utf16();
    const qsizetype size = AText.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight characters at a time, or four, packed to their bytes; the last eight or four
    // overlap the ones before rather than going one by one.
    if (size >= 4) {
      __m128i seen = _mm_setzero_si128();
      if (size >= 8) {
        const auto eight = [&](qsizetype AFrom) {
          const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + AFrom));
          seen = _mm_or_si128(seen, chars);
          _mm_storel_epi64(reinterpret_cast<__m128i *>(FAt + AFrom), _mm_packus_epi16(chars, chars));
        };
        for (; i + 8 <= size; i += 8)
          eight(i);
        if (i < size)
          eight(size - 8);
      } else {
        const auto four = [&](qsizetype AFrom) {
          const __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + AFrom));
          seen = _mm_or_si128(seen, chars);
          const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(chars, chars));
          std::memcpy(FAt + AFrom, &bytes, 4);
        };
        four(0);
        four(size - 4);
      }
      const __m128i high = _mm_and_si128(seen, _mm_set1_epi16(short(0xFF80)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
        FSeen |= 0x80;
      FAt += size;
      return;
    }
#endif
    for (; i < size; ++i) {
      FSeen |= in[i];
      FAt[i] = char(in[i]);
    }
    FAt += size;
  }
  // A text that needs no escaping.
  void Text(QStringView AText) {
    const char16_t *in = AText.utf16();
    const qsizetype size = AText.size();
    for (qsizetype i = 0; i < size; ++i) {
      const char16_t c = in[i];
      if (c >= 0x80 || !XmlPlainAscii[c]) {
        FPlain = false;
        return;
      }
      FAt[i] = char(c);
    }
    FAt += size;
  }
  void Integer(int AValue) { FAt = std::to_chars(FAt, FAt + 11, AValue).ptr; }
  // False for a value RealChars15 does not write.
  void Real(double AValue) {
    const int size = RealChars15(AValue, FAt);
    FPlain = FPlain && size > 0;
    FAt += size;
  }
  bool Finished() const { return FPlain && FSeen < 0x80; }
  char *End() const { return FAt; }

private:
  char *FAt;
  char16_t FSeen = 0;
  bool FPlain = true;
};

// The room a line of the level needs with its CR LF, besides the text of the given size, and
// the blanks that the indent's last eight may write beyond it.
qsizetype LineRoom(int ALevel, qsizetype ASize) { return (ALevel > 0 ? 2 * qsizetype(ALevel) : 0) + ASize + 2 + 8; }

// Room for the bytes gathered before a piece goes to the disk, and a long line beyond.
constexpr qsizetype BufferSize = TWholeFileWriter::PieceSize + 4096;

} // namespace

TMarkupLineFile::TMarkupLineFile(const QString &AFileName, bool AUtf8)
    : FFile(std::make_unique<TWholeFileWriter>(AFileName)), FFileName(AFileName), FUtf8(AUtf8) {
  QString reason;
  if (!FFile->Start(&reason))
    throw EMarkupWriter(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, reason));
}

TMarkupLineFile::~TMarkupLineFile() = default;

// The bytes are never set before they are written: a small file touches little of the room.
inline char *TMarkupLineFile::Room(qsizetype ASize) {
  if (FCapacity - FUsed < ASize) {
    const qsizetype capacity = std::max(FUsed + ASize, BufferSize);
    std::unique_ptr<char[]> bytes(new char[size_t(capacity)]);
    if (FUsed > 0)
      std::memcpy(bytes.get(), FBytes.get(), size_t(FUsed));
    FBytes = std::move(bytes);
    FCapacity = capacity;
  }
  return FBytes.get() + FUsed;
}

// A whole piece goes to the disk as it stands, never copied into the file's own buffer.
inline void TMarkupLineFile::EndLine(char *AEnd) {
  AEnd[0] = '\r';
  AEnd[1] = '\n';
  FUsed = AEnd + 2 - FBytes.get();
  if (FUsed >= TWholeFileWriter::PieceSize) {
    FFile->write(FBytes.get(), FUsed);
    FUsed = 0;
  }
}

// The line's ASCII start goes in as it is, byte for character, without a converted copy; the
// rest, from the first other character, is converted.
void TMarkupLineFile::Add(const QString &ALine) {
  const qsizetype size = ALine.size();
  char *out = Room(size + 2);
  const qsizetype ascii = CopyAsciiPrefix(out, ALine);
  if (ascii == size) {
    EndLine(out + size);
    return;
  }
  QByteArray rest;
  if (FUtf8)
    rest = QStringView(ALine).sliced(ascii).toUtf8();
  else
    AppendWindows1252(rest, QStringView(ALine).sliced(ascii));
  // The room may move for the longer bytes: only the lines ended are taken along, so the
  // ASCII start is put again.
  out = Room(ascii + rest.size() + 2);
  CopyAsciiPrefix(out, QStringView(ALine).first(ascii));
  std::memcpy(out + ascii, rest.constData(), size_t(rest.size()));
  EndLine(out + ascii + rest.size());
}

template <typename TPutValue, typename TMakeLine>
void TMarkupLineFile::AddElementLine(int ALevel, QStringView AName, qsizetype AValueRoom, TPutValue APutValue,
                                     TMakeLine AMakeLine) {
  TAsciiLine line(Room(LineRoom(ALevel, 2 * AName.size() + AValueRoom + 5)));
  line.Indent(ALevel);
  line.Put('<');
  line.Chars(AName);
  line.Put('>');
  APutValue(line);
  line.Put("</");
  line.Chars(AName);
  line.Put('>');
  if (line.Finished())
    EndLine(line.End());
  else
    Add(AMakeLine());
}

void TMarkupLineFile::AddTextElement(int ALevel, QStringView AName, const QString &AValue) {
  if (AValue.isEmpty()) {
    AddEmptyTag(ALevel, AName);
    return;
  }
  AddElementLine(ALevel, AName, AValue.size(), [&](TAsciiLine &line) { line.Text(AValue); },
                 [&] { return TextElementLine(ALevel, AName, AValue, {}); });
}

void TMarkupLineFile::AddIntegerElement(int ALevel, QStringView AName, int AValue) {
  AddElementLine(ALevel, AName, 11, [&](TAsciiLine &line) { line.Integer(AValue); },
                 [&] { return IntegerElementLine(ALevel, AName, AValue, {}); });
}

void TMarkupLineFile::AddRealElement(int ALevel, QStringView AName, double AValue) {
  AddElementLine(ALevel, AName, 32, [&](TAsciiLine &line) { line.Real(AValue); },
                 [&] { return RealElementLine(ALevel, AName, {}, AValue); });
}

void TMarkupLineFile::AddBooleanElement(int ALevel, QStringView AName, bool AValue) {
  AddElementLine(ALevel, AName, 5,
                 [&](TAsciiLine &line) {
                   if (AValue)
                     line.Put("true");
                   else
                     line.Put("false");
                 },
                 [&] { return BooleanElementLine(ALevel, AName, AValue, {}); });
}

// "<", the name between the texts before and after it, ">".
void TMarkupLineFile::AddTag(int ALevel, QStringView ABefore, QStringView AName, QStringView AAfter) {
  TAsciiLine line(Room(LineRoom(ALevel, ABefore.size() + AName.size() + AAfter.size() + 2)));
  line.Indent(ALevel);
  line.Put('<');
  line.Chars(ABefore);
  line.Chars(AName);
  line.Chars(AAfter);
  line.Put('>');
  if (line.Finished())
    EndLine(line.End());
  else
    Add(TagLine(ALevel, ABefore, AName, AAfter, {}));
}

void TMarkupLineFile::AddOpenTag(int ALevel, QStringView AName) { AddTag(ALevel, {}, AName, {}); }

void TMarkupLineFile::AddCloseTag(int ALevel, QStringView AName) { AddTag(ALevel, u"/", AName, {}); }

void TMarkupLineFile::AddEmptyTag(int ALevel, QStringView AName) { AddTag(ALevel, {}, AName, u"/"); }

void TMarkupLineFile::Commit() {
  if (FUsed > 0)
    FFile->write(FBytes.get(), FUsed);
  FBytes.reset();
  FUsed = FCapacity = 0;
  if (QString reason; !FFile->Commit(&reason))
    throw EMarkupWriter(QStringLiteral("Cannot write file \"%1\". %2").arg(FFileName, reason));
}

void WriteMarkupLines(const QString &AFileName, const QStringList &ALines, bool AUtf8) {
  TMarkupLineFile file(AFileName, AUtf8);
  for (const QString &line : ALines)
    file.Add(line);
  file.Commit();
}

QString XmlSchemaBaseAddress() { return GSchemaBaseAddress; }

void SetXmlSchemaBaseAddress(const QString &AAddress) { GSchemaBaseAddress = AAddress; }

void WriteXmlFileStart(int AMode, QTextStream &AFile, int &ALevel, const QString &ASchemaName,
                       const QString &ARootName) {
  ALevel = 0;
  if (AMode != 1)
    return;
  AFile.setEncoding(QStringConverter::Utf8);
  WriteLine(AFile, QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
  QString attributes;
  if (ProgramSettings.IncludeXsdInXmlExport)
    attributes = QStringLiteral("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                "xsi:noNamespaceSchemaLocation=\"") +
                 XmlSchemaBaseAddress() + QLatin1String("xml/") + ASchemaName + QLatin1String(".xsd\"");
  WriteLine(AFile, MarkupOpenTag(0, ARootName, attributes));
  ALevel = 1;
}

void WriteXmlFileEnd(int AMode, QTextStream &AFile, int &ALevel, const QString &ARootName) {
  if (AMode != 1)
    return;
  --ALevel;
  WriteLine(AFile, MarkupCloseTag(ALevel, ARootName));
}

void UseDotForXmlFile(const QString &AFileName, bool &AIsXml, QLocale &ASavedLocale) {
  ASavedLocale = QLocale();
  AIsXml = QFileInfo(AFileName).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
  // A locale of its own cannot take another decimal separator, so an export that needs a
  // point runs under the plain C locale; one that already writes a point keeps its locale.
  if (AIsXml && DecimalSeparator() != u'.')
    QLocale::setDefault(QLocale::c());
}

void FillEmptyLinesInFile(const QString &AFileName) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EMarkupWriter(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
  const QByteArray content = file.readAll();
  file.close();
  // The file is 8-bit text: lines are rewritten byte by byte, each keeping its own line end.
  QByteArray result;
  result.reserve(content.size());
  bool replaced = false;
  qsizetype start = 0;
  while (start < content.size()) {
    qsizetype end = content.indexOf('\n', start);
    end = end < 0 ? content.size() : end + 1;
    const QByteArray line = content.mid(start, end - start);
    const bool blank =
        std::all_of(line.cbegin(), line.cend(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
    if (blank) {
      result += '!';
      result += line.endsWith("\r\n") ? QByteArray("\r\n")
                : line.endsWith('\n') ? QByteArray("\n")
                                      : QByteArray();
      replaced = true;
    } else {
      result += line;
    }
    start = end;
  }
  if (!replaced)
    return;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(result) != result.size())
    throw EMarkupWriter(QStringLiteral("Cannot write file \"%1\". %2").arg(AFileName, file.errorString()));
}
