#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

KAVRO_EXCEPTION(EIniFile, Exception)

// An INI file in memory: "[Section]" lines, each followed by its "Key=Value" lines. Section
// and key names are compared without regard to case and keep the case they were written
// with. Lines that are neither (comments, blank lines, anything else) are kept where they
// stand, so a file written back keeps its layout. The file is Windows-1252 text with CRLF
// line ends; lines ending in a bare LF are read too.
class TIniFile {
public:
  TIniFile() = default;
  // Reads a file; a file that does not exist reads as empty. Raises EIniFile when the file
  // exists but cannot be read.
  static TIniFile Load(const QString &path);
  static TIniFile Parse(const QByteArray &bytes);
  QByteArray Text() const;
  // Replaces the file as a whole (a new file is written and renamed over the old one), so
  // a reader never sees half a file. Raises EIniFile naming the file on failure.
  void Save(const QString &path) const;

  // A file is read-only when its mode lets nobody write it. This is the mark itself, not
  // whether this process could write it (an administrator could).
  static bool IsReadOnly(const QString &path);

  QStringList Sections() const;
  bool SectionExists(const QString &section) const;
  bool ValueExists(const QString &section, const QString &key) const;
  QStringList Keys(const QString &section) const;
  // Surrounding blanks of a value are not part of it, nor is one pair of enclosing quotes.
  QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
  // A value that is not a whole decimal or 0x-hexadecimal number gives the default.
  int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
  void WriteString(const QString &section, const QString &key, const QString &value);
  void WriteInteger(const QString &section, const QString &key, int value);
  void DeleteKey(const QString &section, const QString &key);
  void EraseSection(const QString &section);

private:
  struct TLine {
    QString Key; // empty: a line kept as it stands
    QString Value;
    QString Raw;
  };
  struct TSection {
    QString Name;
    std::vector<TLine> Lines;
  };
  const TSection *Find(const QString &section) const;
  TSection *Find(const QString &section);
  const TLine *FindLine(const QString &section, const QString &key) const;

  std::vector<TLine> FLeading; // lines before the first section
  std::vector<TSection> FSections;
};

// Reads the file, lets change alter it and writes it back, all under a lock that other
// processes (on this computer or, through a shared folder, on another) take around their
// own changes of the same file, so no change is lost between another's read and write.
// The lock is a file beside it, path + ".lock". The file is written only when change
// returns true. Raises EIniFile when the lock cannot be had, the file cannot be read or
// written; whatever change raises passes through, and the file is left as it was.
void UpdateIniFile(const QString &path, const std::function<bool(TIniFile &)> &change);
