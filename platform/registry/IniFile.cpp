/*
 * Holds an INI file as lines grouped by section, so that a save gives back comments and blank
 * lines as well as values. Load splits the text once; look-ups scan those lines, and a value is
 * cut out of its line on each read. Writes and erasures edit the lines in memory and set
 * FModified. UpdateFile joins the lines, writes the file whole and clears the flag.
 */
#include "platform/registry/IniFile.h"

#include "platform/base/CodePage.h"
#include "platform/base/WholeFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

bool SameIniName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// One byte sequence that is not UTF-8 switches the whole text to Windows-1252, so the two are not
// mixed within a file.
QString DecodeText(const QByteArray &bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(bytes);
  return utf8.hasError() ? FromWindows1252(bytes) : text;
}

// Cuts at the first '=', so a=b=c gives b=c. Blanks are trimmed before the quotes go, so blanks
// inside the quotes stay. The size check leaves a lone quote as it is.
QString ValueOf(const QString &line) {
  QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
  if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
      value.back() == value.front())
    value = value.mid(1, value.size() - 2);
  return value;
}

} // namespace

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName)) { Load(); }

TIniFile::~TIniFile() {
  if (!FModified)
    return;
  // An exception leaving a destructor would end the program, so a failed write is logged and the
  // changes are lost with the object.
  try {
    UpdateFile();
  } catch (const Exception &e) {
    qWarning().noquote() << e.Message();
  }
}

void TIniFile::Load() {
  // The section without a header exists even when the file cannot be opened, so front() and back()
  // are valid from here on.
  FSections.assign(1, TSection{});
  QFile f(FFileName);
  if (!f.open(QIODevice::ReadOnly))
    return;
  QStringList lines = DecodeText(f.readAll()).split(QLatin1Char('\n'));
  // Text that ends in a line feed splits into one empty string too many; kept, it would add a
  // blank line at each save.
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
      FSections.push_back({trimmed.mid(1, trimmed.size() - 2).trimmed(), {{line, {}, true}}});
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line that starts with '=' has no name, and ;a=1 is a comment despite its '='. Both are
    // kept with an empty Name, which look-ups pass over.
    const bool isValue = eq > 0 && !trimmed.startsWith(QLatin1Char(';'));
    FSections.back().Lines.push_back({line, isValue ? line.left(eq).trimmed() : QString(), false});
  }
}

const TIniFile::TSection *TIniFile::FindSection(const QString &section) const {
  // Starts at 1 because the headerless section has an empty name, which an empty search name would
  // match. Of two sections with the same name, the first is found.
  for (size_t i = 1; i < FSections.size(); ++i)
    if (SameIniName(FSections[i].Name, section))
      return &FSections[i];
  return nullptr;
}

TIniFile::TSection *TIniFile::FindSection(const QString &section) {
  // as_const picks the const overload; without it this method would call itself without end.
  return const_cast<TSection *>(std::as_const(*this).FindSection(section));
}

const TIniFile::TLine *TIniFile::FindValue(const QString &section, const QString &name) const {
  if (const TSection *s = FindSection(section))
    for (const TLine &line : s->Lines)
      if (!line.Name.isEmpty() && SameIniName(line.Name, name))
        return &line;
  return nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &name, const QString &defaultValue) const {
  const TLine *line = FindValue(section, name);
  return line ? ValueOf(line->Text) : defaultValue;
}

qint32 TIniFile::ReadInteger(const QString &section, const QString &name, qint32 defaultValue) const {
  const QString text = ReadString(section, name, QString());
  bool ok = false;
  // Parsed in 64 bits so that the range check can see too large a number: 0xFFFFFFFF becomes
  // 4294967295 and gives the default, not -1. A missing value arrives as empty text, which does
  // not parse.
  qlonglong n = 0;
  if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    n = text.mid(2).toLongLong(&ok, 16);
  else if (text.startsWith(QLatin1Char('$')))
    n = text.mid(1).toLongLong(&ok, 16);
  else
    n = text.toLongLong(&ok, 10);
  return ok && n >= INT32_MIN && n <= INT32_MAX ? static_cast<qint32>(n) : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &name, bool defaultValue) const {
  return ReadInteger(section, name, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &section, const QString &name, const QString &value) {
  // A line break in a name or value would make lines of its own.
  QString cleanName = name.trimmed(), cleanValue = value;
  cleanName.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  cleanValue.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  // Load takes the name up to the first '=', so a name containing one would come back shortened.
  if (cleanName.isEmpty() || cleanName.contains(QLatin1Char('=')))
    throw EIniFileError(QStringLiteral("Invalid value name '%1' for %2").arg(name, QDir::toNativeSeparators(FFileName)));
  TSection *s = FindSection(section);
  if (!s) {
    FSections.push_back({section, {{QLatin1Char('[') + section + QLatin1Char(']'), {}, true}}});
    s = &FSections.back();
  }
  const QString text = cleanName + QLatin1Char('=') + cleanValue;
  for (TLine &line : s->Lines)
    if (!line.Name.isEmpty() && SameIniName(line.Name, cleanName)) {
      line.Text = line.Name + QLatin1Char('=') + cleanValue;
      FModified = true;
      return;
    }
  // After the section's last value, before any blank lines that end it.
  auto at = s->Lines.end();
  while (at != s->Lines.begin() + 1 && (at - 1)->Text.trimmed().isEmpty())
    --at;
  s->Lines.insert(at, {text, cleanName, false});
  FModified = true;
}

void TIniFile::WriteInteger(const QString &section, const QString &name, qint32 value) {
  WriteString(section, name, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &name, bool value) {
  WriteString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString &section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(const QString &section, const QString &name) const {
  return FindValue(section, name) != nullptr;
}

QStringList TIniFile::ReadSections() const {
  QStringList names;
  for (size_t i = 1; i < FSections.size(); ++i)
    names << FSections[i].Name;
  return names;
}

QStringList TIniFile::ReadSection(const QString &section) const {
  QStringList names;
  if (const TSection *s = FindSection(section))
    for (const TLine &line : s->Lines)
      if (!line.Name.isEmpty())
        names << line.Name;
  return names;
}

void TIniFile::EraseSection(const QString &section) {
  const auto before = FSections.size();
  // Removes repeated sections of the name too, not just the one look-ups find. The headerless
  // section is told apart by address, so an empty name cannot remove it.
  std::erase_if(FSections, [&](const TSection &s) { return &s != &FSections.front() && SameIniName(s.Name, section); });
  FModified |= FSections.size() != before;
}

void TIniFile::DeleteKey(const QString &section, const QString &name) {
  if (TSection *s = FindSection(section)) {
    const auto before = s->Lines.size();
    std::erase_if(s->Lines, [&](const TLine &l) { return !l.Name.isEmpty() && SameIniName(l.Name, name); });
    FModified |= s->Lines.size() != before;
  }
}

void TIniFile::UpdateFile() {
  QString text;
  for (const TSection &s : FSections)
    for (const TLine &line : s.Lines)
      text += line.Text + QLatin1Char('\n');
  if (QString reason; !WriteWholeFile(FFileName, text.toUtf8(), &reason))
    throw EIniFileError(QStringLiteral("Cannot write the file %1: %2").arg(QDir::toNativeSeparators(FFileName), reason));
  // Reached only after a successful write; after a failure the flag stays set, so a later call or
  // the destructor tries again.
  FModified = false;
}
