#include "platform/ini/IniFile.h"

#include "platform/base/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace {

// How long to wait for another process to finish its change of a shared file, and after
// how long a lock that nobody releases is taken to be left by a process that ended.
constexpr int LockWaitMs = 10000;
constexpr int StaleLockMs = 30000;

bool SameName(const QString &a, const QString &b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString Unquoted(const QString &value) {
  const QString v = value.trimmed();
  if (v.size() >= 2 && (v.front() == v.back()) && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')))
    return v.mid(1, v.size() - 2);
  return v;
}

} // namespace

TIniFile TIniFile::Load(const QString &path) {
  QFile file(path);
  if (!file.exists())
    return {};
  if (!file.open(QIODevice::ReadOnly))
    throw EIniFile(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
  return Parse(file.readAll());
}

TIniFile TIniFile::Parse(const QByteArray &bytes) {
  TIniFile ini;
  QStringList lines = FromWindows1252(bytes).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast(); // after the last line end
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
      ini.FSections.push_back({t.mid(1, t.size() - 2).trimmed(), {}});
      continue;
    }
    std::vector<TLine> &target = ini.FSections.empty() ? ini.FLeading : ini.FSections.back().Lines;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const bool comment = t.startsWith(QLatin1Char(';'));
    if (eq > 0 && !comment && !line.left(eq).trimmed().isEmpty())
      target.push_back({line.left(eq).trimmed(), line.mid(eq + 1), line});
    else
      target.push_back({{}, {}, line});
  }
  return ini;
}

QByteArray TIniFile::Text() const {
  QString text;
  const auto put = [&text](const std::vector<TLine> &lines) {
    for (const TLine &l : lines)
      text += (l.Key.isEmpty() ? l.Raw : l.Key + QLatin1Char('=') + l.Value) + QStringLiteral("\r\n");
  };
  put(FLeading);
  for (const TSection &s : FSections) {
    text += QLatin1Char('[') + s.Name + QStringLiteral("]\r\n");
    put(s.Lines);
  }
  return ToWindows1252(text);
}

void TIniFile::Save(const QString &path) const {
  // Replacing the file would get round its read-only mark.
  if (IsReadOnly(path))
    throw EIniFile(QStringLiteral("Cannot write the file %1: it is read-only").arg(path));
  QSaveFile file(path);
  const QByteArray bytes = Text();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EIniFile(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
}

bool TIniFile::IsReadOnly(const QString &path) {
  const QFileInfo info(path);
  return info.exists() && !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

const TIniFile::TSection *TIniFile::Find(const QString &section) const {
  for (const TSection &s : FSections)
    if (SameName(s.Name, section))
      return &s;
  return nullptr;
}

TIniFile::TSection *TIniFile::Find(const QString &section) {
  return const_cast<TSection *>(static_cast<const TIniFile *>(this)->Find(section));
}

const TIniFile::TLine *TIniFile::FindLine(const QString &section, const QString &key) const {
  const TSection *s = Find(section);
  if (!s)
    return nullptr;
  for (const TLine &l : s->Lines)
    if (!l.Key.isEmpty() && SameName(l.Key, key))
      return &l;
  return nullptr;
}

QStringList TIniFile::Sections() const {
  QStringList names;
  for (const TSection &s : FSections)
    if (!names.contains(s.Name, Qt::CaseInsensitive))
      names << s.Name;
  return names;
}

bool TIniFile::SectionExists(const QString &section) const {
  return Find(section) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const {
  return FindLine(section, key) != nullptr;
}

QStringList TIniFile::Keys(const QString &section) const {
  QStringList keys;
  if (const TSection *s = Find(section))
    for (const TLine &l : s->Lines)
      if (!l.Key.isEmpty())
        keys << l.Key;
  return keys;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const {
  const TLine *l = FindLine(section, key);
  return l ? Unquoted(l->Value) : defaultValue;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const {
  const QString text = ReadString(section, key, {});
  bool ok = false;
  const int value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                                                                              : text.toInt(&ok, 10);
  return ok ? value : defaultValue;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
  TSection *s = Find(section);
  if (!s) {
    FSections.push_back({section, {}});
    s = &FSections.back();
  }
  for (TLine &l : s->Lines)
    if (!l.Key.isEmpty() && SameName(l.Key, key)) {
      l.Value = value;
      return;
    }
  // A new key goes after the section's last key, before any blank lines that end it.
  auto at = s->Lines.end();
  while (at != s->Lines.begin() && std::prev(at)->Key.isEmpty() && std::prev(at)->Raw.trimmed().isEmpty())
    --at;
  s->Lines.insert(at, {key, value, {}});
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value) {
  WriteString(section, key, QString::number(value));
}

void TIniFile::DeleteKey(const QString &section, const QString &key) {
  if (TSection *s = Find(section))
    std::erase_if(s->Lines, [&key](const TLine &l) { return !l.Key.isEmpty() && SameName(l.Key, key); });
}

void TIniFile::EraseSection(const QString &section) {
  std::erase_if(FSections, [&section](const TSection &s) { return SameName(s.Name, section); });
}

void UpdateIniFile(const QString &path, const std::function<bool(TIniFile &)> &change) {
  QLockFile lock(path + QStringLiteral(".lock"));
  lock.setStaleLockTime(StaleLockMs);
  if (!lock.tryLock(LockWaitMs))
    throw EIniFile(QStringLiteral("Cannot lock the file %1 for a change: %2")
                       .arg(path, lock.error() == QLockFile::LockFailedError
                                      ? QStringLiteral("another process holds it")
                                      : QStringLiteral("the lock file cannot be made")));
  TIniFile ini = TIniFile::Load(path);
  if (change(ini))
    ini.Save(path);
}
