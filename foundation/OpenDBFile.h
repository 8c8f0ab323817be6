#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

class TIniFile;

KAVRO_EXCEPTION(EOpenDBFile, Exception)

// Records, in a small INI file beside a shared database, which computers have it open:
// one section per computer with the user names, the time of the last opening and how many
// times the program on that computer has it open. Each computer writes only its own
// section, under a lock of the file, so openings on several computers at once lose nothing.
// The file is the database name + "_N.INI" for a network database, "_L.INI" for a library.
class TOpenDBFile {
public:
  // A tracker of this program run for the kind "Network" or "Library".
  TOpenDBFile(const QString &AWindowsUser, const QString &AKindName, const QString &AComputerName,
              const QString &AProgramUser);
  // A read-only tracker of one database, for showing who has it open.
  static TOpenDBFile CreateDumbMode(const QString &AFolder, const QString &AKindName, const QString &ADatabaseName);

  void RegisterOpen(const QString &AFolder, const QString &ADatabaseName);
  // Failures are reported and not raised: closing a database must not stop on its tracking.
  void RegisterClose(const QString &AFolder, const QString &ADatabaseName);
  // The number of computers in the tracking file last used.
  int GetUserCount() const;
  // For a network tracker or a read-only one: the user list of the database, shown modally.
  void ShowUserList() const;

  QChar KindLetter() const { return FKindLetter; }
  bool DumbMode() const { return FDumbMode; }
  const QString &IniFileName() const { return FIniFileName; }
  const QStringList &OpenedFiles() const { return FOpenedFiles; }

  static constexpr const char *KeyWindowsUser = "Windows User";
  static constexpr const char *KeyProgramUser = "Kavro User";
  static constexpr const char *KeyOpened = "Date & Time Opened";
  static constexpr const char *KeyUsesCount = "Uses Count";

private:
  void UseDatabase(const QString &AFolder, const QString &ADatabaseName);
  bool WasOpenedByThisRun() const;

  QChar FKindLetter;
  QString FWindowsUser;
  QString FProgramUser;
  QString FSectionName;
  QString FFolder;
  QString FDatabaseName;
  QString FBaseName;
  QString FIniFileName;
  QStringList FOpenedFiles; // upper-cased, sorted, no duplicates
  bool FDumbMode = false;
};
