#include "platform/richtext/RichText.h"

#include "platform/base/CodePage.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <map>
#include <vector>

namespace {

// Tables beyond these sizes are not real documents; further entries are ignored.
constexpr int MaxTableEntries = 4096;
constexpr int DefaultHalfPoints = 24;
constexpr int MaxHalfPoints = 3276;
constexpr int BulletIndentTwips = 360;

struct TCharState {
  int Font = 0;
  int HalfPoints = DefaultHalfPoints;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  int Colour = 0; // 0: the automatic colour
};

struct TParaState {
  Qt::Alignment Align = Qt::AlignLeft;
  bool Bullet = false;
};

enum class TDest { Text, FontTable, ColourTable, Skip, BulletText, BulletDef };

struct TGroup {
  TCharState Char;
  TDest Dest = TDest::Text;
  int UcSkip = 1;
};

struct TRun {
  QString Text;
  TCharState Char;
};

struct TParagraph {
  TParaState Para;
  std::vector<TRun> Runs;
};

// Destinations whose content is not part of the text.
bool SkippedDestination(const QByteArray &AWord) {
  static const char *const skipped[] = {
      "author",  "buptim",    "category",  "colorschememapping", "comment",  "company", "creatim",
      "datastore", "doccomm", "footer",    "footerf",  "footerl",  "footerr", "footnote", "generator",
      "header",  "headerf",   "headerl",   "headerr",  "info",     "keywords", "latentstyles", "listoverridetable",
      "listtable", "manager", "object",    "operator", "pict",     "printim", "revtim",   "rsidtbl",
      "stylesheet", "subject", "themedata", "title",   "xmlnstbl", "fldinst", "bkmkstart", "bkmkend"};
  for (const char *name : skipped)
    if (AWord == name)
      return true;
  return false;
}

// Words that stand for one character.
QChar SymbolWord(const QByteArray &AWord) {
  static const std::pair<const char *, char16_t> symbols[] = {
      {"tab", u'\t'},        {"line", u'\u2028'},    {"lquote", u'\u2018'},  {"rquote", u'\u2019'},
      {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'}, {"bullet", u'\u2022'}, {"endash", u'\u2013'},
      {"emdash", u'\u2014'}, {"emspace", u'\u2003'}, {"enspace", u'\u2002'}};
  for (const auto &[name, ch] : symbols)
    if (AWord == name)
      return QChar(ch);
  return QChar();
}

QChar ByteChar(char AByte) {
  static const QString table = [] {
    QByteArray bytes(256, 0);
    for (int i = 0; i < 256; ++i)
      bytes[i] = char(i);
    return FromWindows1252(bytes);
  }();
  return table.at(uchar(AByte));
}

class TRtfReader {
public:
  explicit TRtfReader(const QByteArray &AText) : FIn(AText) {}

  std::vector<TParagraph> Read() {
    if (FIn.size() > MaxRtfSize)
      throw ERichText(QStringLiteral("The rich-text file is larger than %1 bytes.").arg(MaxRtfSize));
    if (!FIn.startsWith("{\\rtf"))
      throw ERichText(QStringLiteral("The text is not a rich-text file."));
    FPos = 1;
    while (FPos < FIn.size()) {
      const char c = FIn[FPos++];
      if (c == '{') {
        if (int(FStack.size()) >= MaxRtfDepth)
          throw ERichText(QStringLiteral("The rich-text file nests its groups deeper than %1.").arg(MaxRtfDepth));
        FStack.push_back(FCur);
      } else if (c == '}') {
        if (FStack.empty())
          break;
        EndGroup();
      } else if (c == '\\') {
        Control();
      } else if (c != '\r' && c != '\n') {
        Character(ByteChar(c));
      }
    }
    if (!FParagraph.Runs.empty())
      EndParagraph();
    return std::move(FParagraphs);
  }

  const std::map<int, QString> &Fonts() const { return FFonts; }
  const std::vector<QColor> &Colours() const { return FColours; }
  int DefaultFont() const { return FDefaultFont; }

private:
  void EndGroup() {
    if (FCur.Dest == TDest::FontTable && !FFontName.trimmed().isEmpty())
      AddFont();
    FCur = FStack.back();
    FStack.pop_back();
  }

  void AddFont() {
    if (FFonts.size() < MaxTableEntries)
      FFonts.emplace(FFontNumber, FFontName.trimmed());
    FFontName.clear();
  }

  void Control() {
    if (FPos >= FIn.size())
      return;
    const char c = FIn[FPos];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++FPos;
      Symbol(c);
      return;
    }
    QByteArray word;
    while (FPos < FIn.size() && std::isalpha(static_cast<unsigned char>(FIn[FPos])))
      if (word.size() < 32)
        word += FIn[FPos++];
      else
        ++FPos;
    bool hasParam = false;
    qint64 param = 0;
    bool negative = false;
    if (FPos < FIn.size() && FIn[FPos] == '-') {
      negative = true;
      ++FPos;
    }
    for (int digits = 0; FPos < FIn.size() && std::isdigit(static_cast<unsigned char>(FIn[FPos])); ++FPos)
      if (++digits <= 10) {
        param = param * 10 + (FIn[FPos] - '0');
        hasParam = true;
      }
    if (FPos < FIn.size() && FIn[FPos] == ' ')
      ++FPos;
    param = std::clamp<qint64>(negative ? -param : param, INT32_MIN, INT32_MAX);
    Word(word, hasParam, int(param));
  }

  void Symbol(char c) {
    switch (c) {
    case '\'': {
      const QByteArray hex = FIn.mid(FPos, 2);
      bool ok = false;
      const int value = hex.toInt(&ok, 16);
      if (!ok || hex.size() != 2)
        return;
      FPos += 2;
      Character(ByteChar(char(value)));
      return;
    }
    case '*':
      FIgnorable = true;
      return;
    case '~':
      Character(QChar(0x00A0));
      return;
    case '_':
      Character(QChar(0x2011));
      return;
    case '\r':
    case '\n':
      Word("par", false, 0);
      return;
    case '\\':
    case '{':
    case '}':
      Character(QLatin1Char(c));
      return;
    default:
      return;
    }
  }

  // A destination word opens the group's destination; \* before an unknown one skips it.
  bool Destination(const QByteArray &AWord) {
    const bool ignorable = std::exchange(FIgnorable, false);
    if (FCur.Dest == TDest::Skip)
      return true;
    if (AWord == "fonttbl")
      FCur.Dest = TDest::FontTable;
    else if (AWord == "colortbl")
      FCur.Dest = TDest::ColourTable;
    else if (AWord == "pntext")
      FCur.Dest = TDest::BulletText, FPara.Bullet = true;
    else if (AWord == "pn")
      FCur.Dest = TDest::BulletDef;
    else if (ignorable || SkippedDestination(AWord))
      FCur.Dest = TDest::Skip;
    else
      return false;
    return true;
  }

  void Word(const QByteArray &AWord, bool AHasParam, int AParam) {
    if (Destination(AWord))
      return;
    if (FCur.Dest == TDest::FontTable) {
      if (AWord == "f") {
        if (!FFontName.trimmed().isEmpty())
          AddFont();
        FFontNumber = AParam;
        FFontName.clear();
      }
      return;
    }
    if (FCur.Dest == TDest::ColourTable) {
      if (AWord == "red")
        FColour.setRed(std::clamp(AParam, 0, 255)), FColourSet = true;
      else if (AWord == "green")
        FColour.setGreen(std::clamp(AParam, 0, 255)), FColourSet = true;
      else if (AWord == "blue")
        FColour.setBlue(std::clamp(AParam, 0, 255)), FColourSet = true;
      return;
    }
    if (FCur.Dest == TDest::BulletDef) {
      if (AWord == "pnlvlblt")
        FPara.Bullet = true;
      return;
    }
    const bool on = !AHasParam || AParam != 0;
    TCharState &ch = FCur.Char;
    if (AWord == "par")
      EndParagraph();
    else if (AWord == "pard")
      FPara = TParaState();
    else if (AWord == "plain")
      ch = TCharState{FDefaultFont};
    else if (AWord == "b")
      ch.Bold = on;
    else if (AWord == "i")
      ch.Italic = on;
    else if (AWord == "ul")
      ch.Underline = on;
    else if (AWord == "ulnone")
      ch.Underline = false;
    else if (AWord == "fs")
      ch.HalfPoints = AHasParam ? std::clamp(AParam, 2, MaxHalfPoints) : DefaultHalfPoints;
    else if (AWord == "f")
      ch.Font = AParam;
    else if (AWord == "deff")
      FDefaultFont = ch.Font = AParam;
    else if (AWord == "cf")
      ch.Colour = std::max(0, AParam);
    else if (AWord == "ql")
      FPara.Align = Qt::AlignLeft;
    else if (AWord == "qc")
      FPara.Align = Qt::AlignHCenter;
    else if (AWord == "qr")
      FPara.Align = Qt::AlignRight;
    else if (AWord == "qj")
      FPara.Align = Qt::AlignJustify;
    else if (AWord == "ls")
      FPara.Bullet = true;
    else if (AWord == "uc")
      FCur.UcSkip = std::clamp(AParam, 0, 10);
    else if (AWord == "u") {
      Character(QChar(char16_t(AParam < 0 ? AParam + 65536 : AParam)));
      FSkipChars = FCur.UcSkip;
    } else if (AWord == "bin")
      FPos += std::clamp<qsizetype>(AParam, 0, FIn.size() - FPos);
    else if (const QChar symbol = SymbolWord(AWord); !symbol.isNull())
      Character(symbol);
  }

  void Character(QChar AChar) {
    if (FSkipChars > 0) {
      --FSkipChars;
      return;
    }
    // Control characters and the document's own block and frame marks are not text.
    if ((AChar.unicode() < 0x20 && AChar != QLatin1Char('\t')) || AChar.unicode() == 0xFDD0 ||
        AChar.unicode() == 0xFDD1 || AChar.unicode() == 0xFFFC)
      return;
    if (AChar.unicode() == 0x2029)
      AChar = QChar(0x2028);
    switch (FCur.Dest) {
    case TDest::Text:
      if (FParagraph.Runs.empty() || !SameChar(FParagraph.Runs.back().Char, FCur.Char))
        FParagraph.Runs.push_back({QString(), FCur.Char});
      FParagraph.Runs.back().Text += AChar;
      return;
    case TDest::FontTable:
      if (AChar == QLatin1Char(';'))
        AddFont();
      else if (FFontName.size() < 256)
        FFontName += AChar;
      return;
    case TDest::ColourTable:
      if (AChar == QLatin1Char(';') && FColours.size() < MaxTableEntries) {
        FColours.push_back(FColourSet ? FColour : QColor());
        FColour = QColor(0, 0, 0);
        FColourSet = false;
      }
      return;
    default:
      return;
    }
  }

  static bool SameChar(const TCharState &A, const TCharState &B) {
    return A.Font == B.Font && A.HalfPoints == B.HalfPoints && A.Bold == B.Bold && A.Italic == B.Italic &&
           A.Underline == B.Underline && A.Colour == B.Colour;
  }

  void EndParagraph() {
    FParagraph.Para = FPara;
    FParagraphs.push_back(std::move(FParagraph));
    FParagraph = TParagraph();
  }

  const QByteArray &FIn;
  qsizetype FPos = 0;
  std::vector<TGroup> FStack;
  TGroup FCur;
  TParaState FPara;
  TParagraph FParagraph;
  std::vector<TParagraph> FParagraphs;
  std::map<int, QString> FFonts;
  int FDefaultFont = 0;
  int FFontNumber = 0;
  QString FFontName;
  std::vector<QColor> FColours;
  QColor FColour{0, 0, 0};
  bool FColourSet = false;
  bool FIgnorable = false;
  int FSkipChars = 0;
};

QTextCharFormat CharFormat(const TCharState &AChar, const TRtfReader &AReader) {
  QTextCharFormat format;
  const auto font = AReader.Fonts().find(AChar.Font);
  if (font != AReader.Fonts().end())
    format.setFontFamilies({font->second});
  format.setFontPointSize(AChar.HalfPoints / 2.0);
  format.setFontWeight(AChar.Bold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(AChar.Italic);
  format.setFontUnderline(AChar.Underline);
  if (AChar.Colour > 0 && AChar.Colour < int(AReader.Colours().size()) && AReader.Colours()[AChar.Colour].isValid())
    format.setForeground(AReader.Colours()[AChar.Colour]);
  return format;
}

// The tables the writer numbers fonts and colours by, in order of first use.
template <class T> int TableIndex(std::vector<T> &ATable, const T &AValue) {
  const auto at = std::find(ATable.begin(), ATable.end(), AValue);
  if (at != ATable.end())
    return int(at - ATable.begin());
  ATable.push_back(AValue);
  return int(ATable.size()) - 1;
}

QString FamilyOf(const QTextCharFormat &AFormat, const QTextDocument &ADocument) {
  const QStringList families = AFormat.fontFamilies().toStringList();
  return families.isEmpty() ? ADocument.defaultFont().family() : families.first();
}

void AppendEscaped(QByteArray &AOut, const QString &AText) {
  for (int i = 0; i < AText.size(); ++i) {
    const QChar ch = AText.at(i);
    const char16_t u = ch.unicode();
    if (u == '\\' || u == '{' || u == '}')
      AOut += '\\', AOut += char(u);
    else if (u == '\t')
      AOut += "\\tab ";
    else if (u == 0x2028 || u == 0x2029 || u == '\n')
      AOut += "\\line ";
    else if (u >= 0x20 && u < 0x80)
      AOut += char(u);
    else if (const QByteArray byte = ToWindows1252(QString(ch)); u >= 0x80 && byte != "?")
      AOut += "\\'" + QByteArray::number(uchar(byte[0]), 16).rightJustified(2, '0');
    else if (u >= 0x20)
      AOut += "\\u" + QByteArray::number(int(u) > 32767 ? int(u) - 65536 : int(u)) + '?';
  }
}

const char *AlignmentWord(Qt::Alignment AAlign) {
  if (AAlign & Qt::AlignHCenter)
    return "\\qc";
  if (AAlign & Qt::AlignRight)
    return "\\qr";
  if (AAlign & Qt::AlignJustify)
    return "\\qj";
  return "\\ql";
}

} // namespace

void ReadRtf(const QByteArray &AText, QTextDocument &ADocument) {
  TRtfReader reader(AText);
  const std::vector<TParagraph> paragraphs = reader.Read();
  ADocument.clear();
  QTextCursor cursor(&ADocument);
  QTextList *list = nullptr;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    const TParagraph &p = paragraphs[i];
    QTextBlockFormat block;
    block.setAlignment(p.Para.Align);
    if (i == 0)
      cursor.setBlockFormat(block);
    else
      cursor.insertBlock(block, QTextCharFormat());
    if (!p.Para.Bullet)
      list = nullptr;
    else if (list)
      list->add(cursor.block());
    else
      list = cursor.createList(QTextListFormat::ListDisc);
    for (const TRun &run : p.Runs)
      cursor.insertText(run.Text, CharFormat(run.Char, reader));
  }
}

QByteArray WriteRtf(const QTextDocument &ADocument) {
  std::vector<QString> fonts{ADocument.defaultFont().family()};
  std::vector<QColor> colours{QColor()};
  QByteArray body;
  for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
    body += "\\pard";
    body += AlignmentWord(block.blockFormat().alignment());
    if (block.textList())
      body += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-" + QByteArray::number(BulletIndentTwips) +
              "\\li" + QByteArray::number(2 * BulletIndentTwips);
    body += ' ';
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      const double points = format.fontPointSize() > 0 ? format.fontPointSize() : ADocument.defaultFont().pointSizeF();
      body += "{\\f" + QByteArray::number(TableIndex(fonts, FamilyOf(format, ADocument))) + "\\fs" +
              QByteArray::number(qRound(points * 2));
      if (format.fontWeight() > QFont::Normal)
        body += "\\b";
      if (format.fontItalic())
        body += "\\i";
      if (format.fontUnderline())
        body += "\\ul";
      if (format.hasProperty(QTextFormat::ForegroundBrush))
        body += "\\cf" + QByteArray::number(TableIndex(colours, format.foreground().color()));
      body += ' ';
      AppendEscaped(body, fragment.text());
      body += '}';
    }
    body += "\\par\n";
  }
  QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    out += "{\\f" + QByteArray::number(int(i)) + "\\fnil ";
    AppendEscaped(out, fonts[i]);
    out += ";}";
  }
  out += "}\n{\\colortbl ;";
  for (size_t i = 1; i < colours.size(); ++i)
    out += "\\red" + QByteArray::number(colours[i].red()) + "\\green" + QByteArray::number(colours[i].green()) +
           "\\blue" + QByteArray::number(colours[i].blue()) + ';';
  out += "}\n" + body + "\n}\n";
  return out;
}
