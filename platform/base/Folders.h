#pragma once

#include <QString>

// Where the installation keeps its files on this machine. The program names its folders at
// start-up; each can be moved by an environment variable, which is how tests run in a folder
// of their own:
//   data variable    installation data (configuration database, templates, machine hive);
//                    default $XDG_DATA_HOME/<name>
//   config variable  user settings (user hive, form-state INI files);
//                    default $XDG_CONFIG_HOME/<name>
//   work variable    private work files of the user; default $TMPDIR/<name>-<uid>
// The folders are returned without a trailing separator and are not created.
namespace Folders {
struct TNames {
  const char *DataVariable = nullptr;
  const char *ConfigVariable = nullptr;
  const char *WorkVariable = nullptr;
  QString Name;
};
// Set once, before the first folder is asked for; asking before raises an Exception.
void SetNames(const TNames &names);
const TNames &Names();

QString InstallDataFolder();
QString UserConfigFolder();
QString UserWorkFolder();
// The folder of the running program file (libraries and engines sit beside it).
QString ProgramFolder();
// Creates a folder private to the user (mode 0700). An existing folder is accepted only
// when it is a real folder (not a link) owned by the user with no access for others;
// anything else raises an Exception naming the folder.
void EnsurePrivateFolder(const QString &path);
} // namespace Folders
