#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

#include <vector>

KAVRO_EXCEPTION(EIniFileError, Exception)

// An INI file in memory: "[Section]" lines and "Name=Value" lines below them. Section and
// value names are compared without regard to case and keep their case; lines that are
// neither (comments, blank lines) stay where they are. Reads follow the system's profile
// routines: names and values lose their surrounding blanks, and a value in matching quotes
// loses the quotes.
//
// Changes are written by UpdateFile (a new file renamed over the old) and, when the object
// is destroyed with changes still unwritten, then. Files are read as UTF-8, or as
// Windows-1252 when they are not valid UTF-8; they are written as UTF-8.
class TIniFile {
public:
  explicit TIniFile(QString fileName);
  ~TIniFile();
  TIniFile(const TIniFile &) = delete;
  TIniFile &operator=(const TIniFile &) = delete;

  const QString &FileName() const { return FFileName; }

  QString ReadString(const QString &section, const QString &name, const QString &defaultValue) const;
  // A value that is not a whole decimal number (or "0x"/"$" hexadecimal) gives the default.
  qint32 ReadInteger(const QString &section, const QString &name, qint32 defaultValue) const;
  bool ReadBool(const QString &section, const QString &name, bool defaultValue) const;
  void WriteString(const QString &section, const QString &name, const QString &value);
  void WriteInteger(const QString &section, const QString &name, qint32 value);
  // Written as "1" or "0".
  void WriteBool(const QString &section, const QString &name, bool value);

  bool SectionExists(const QString &section) const;
  bool ValueExists(const QString &section, const QString &name) const;
  QStringList ReadSections() const;
  // The value names of a section, in file order.
  QStringList ReadSection(const QString &section) const;
  void EraseSection(const QString &section);
  void DeleteKey(const QString &section, const QString &name);

  // Raises EIniFileError naming the file when it cannot be written.
  void UpdateFile();
  bool Modified() const { return FModified; }

private:
  struct TLine {
    QString Text;     // the line as it stands in the file
    QString Name;     // a value line's name, empty otherwise
    bool Header = false;
  };
  struct TSection {
    QString Name;
    std::vector<TLine> Lines;
  };

  const TSection *FindSection(const QString &section) const;
  TSection *FindSection(const QString &section);
  const TLine *FindValue(const QString &section, const QString &name) const;
  void Load();

  QString FFileName;
  std::vector<TSection> FSections; // the first holds the lines before any header
  bool FModified = false;
};
